// The test Matroska writer and sound encoders.
#include "tests/movie/mkv_writer.h"
#include "util/endian.h"

#include <opus/opus.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace mkvw {
namespace {

// Matroska ids carry their own length marker, so they are written high byte first without leading
// zero bytes: 0x4282 becomes 42 82 and 0xAE a single byte. The test for s == 0 makes sure that at
// least one byte is written.
void Id(Bytes& b, uint32_t id) {
  for (int s = 24; s >= 0; s -= 8)
    if ((id >> s) || s == 0) b.push_back(uint8_t(id >> s));
}
// An element with an eight-byte size.
void Element(Bytes& b, uint32_t id, const Bytes& payload) {
  Id(b, id);
  // A first size byte of 0x01 says that seven more bytes hold the size. A payload of 300 bytes
  // gets 01 00 00 00 00 00 01 2C.
  b.push_back(0x01);
  for (int s = 48; s >= 0; s -= 8) b.push_back(uint8_t(uint64_t(payload.size()) >> s));
  b.insert(b.end(), payload.begin(), payload.end());
}
// The value takes eight bytes however small it is. Matroska allows the leading zeros, and Float
// relies on the full width.
void Uint(Bytes& b, uint32_t id, uint64_t v) {
  Bytes p;
  for (int s = 56; s >= 0; s -= 8) p.push_back(uint8_t(v >> s));
  Element(b, id, p);
}
// Copies the bits of the double into an integer, so that Uint puts them out as an eight-byte
// big-endian float.
void Float(Bytes& b, uint32_t id, double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  Uint(b, id, u);
}
void Text(Bytes& b, uint32_t id, const std::string& s) { Element(b, id, Bytes(s.begin(), s.end())); }

}  // namespace

// An element's size comes before its content, so the file is built from the inside out: each child
// is finished in its own buffer before its parent wraps it. The header element comes first, then
// one segment with the info, the tracks and the clusters.
Bytes Write(const std::vector<Track>& tracks, double duration_ms) {
  Bytes out, head;
  Text(head, 0x4282, "webm");
  Uint(head, 0x4287, 2);
  Uint(head, 0x4285, 2);
  Element(out, 0x1A45DFA3, head);
  Bytes seg, info, tr;
  // One tick is 1000000 ns, which makes the duration, the cluster times and the block times below
  // plain milliseconds.
  Uint(info, 0x2AD7B1, 1000000);
  Float(info, 0x4489, duration_ms);
  Element(seg, 0x1549A966, info);
  for (size_t i = 0; i < tracks.size(); ++i) {
    const Track& t = tracks[i];
    Bytes e;
    // Track numbers start at 1, and the block headers below must use the same index + 1 or the
    // frames lose their track.
    Uint(e, 0xD7, i + 1);
    Uint(e, 0x73C5, i + 100);
    // Only the first letter of the codec name decides; whatever does not begin with V is written
    // as sound.
    const bool video = t.codec[0] == 'V';
    Uint(e, 0x83, video ? 1 : 2);
    Text(e, 0x86, t.codec);
    if (!t.codec_private.empty()) Element(e, 0x63A2, t.codec_private);
    Bytes sub;
    if (video) {
      Uint(sub, 0xB0, uint64_t(t.width));
      Uint(sub, 0xBA, uint64_t(t.height));
      Element(e, 0xE0, sub);
    } else {
      Float(sub, 0xB5, t.rate);
      Uint(sub, 0x9F, uint64_t(t.channels));
      if (t.bits) Uint(sub, 0x6264, uint64_t(t.bits));
      Element(e, 0xE1, sub);
    }
    Element(tr, 0xAE, e);
  }
  Element(seg, 0x1654AE6B, tr);
  // All frames in time order, a cluster for each second.
  struct Ref {
    int64_t t;
    size_t track, frame;
  };
  std::vector<Ref> all;
  for (size_t i = 0; i < tracks.size(); ++i)
    for (size_t f = 0; f < tracks[i].frames.size(); ++f) all.push_back({tracks[i].frames[f].time_ms, i, f});
  // Being stable, the sort keeps frames with equal times in track order and, within a track, in
  // their stored order, which a decoder depends on.
  std::stable_sort(all.begin(), all.end(), [](const Ref& a, const Ref& b) { return a.t < b.t; });
  size_t at = 0;
  while (at < all.size()) {
    // Rounds down to the whole second: a frame at 2345 ms opens a cluster at 2000 that takes
    // frames up to 2999. Relative times therefore stay below 1000 and fit the signed 16-bit field,
    // and a second without frames gets no cluster.
    const int64_t base = all[at].t / 1000 * 1000;
    Bytes cl;
    Uint(cl, 0xE7, uint64_t(base));
    for (; at < all.size() && all[at].t < base + 1000; ++at) {
      const Frame& f = tracks[all[at].track].frames[all[at].frame];
      Bytes blk;
      // The track number is a one-byte variable-length integer with its marker in the top bit,
      // which is enough for numbers up to 126.
      blk.push_back(uint8_t(0x80 | (all[at].track + 1)));
      const int16_t rel = int16_t(f.time_ms - base);
      blk.push_back(uint8_t(uint16_t(rel) >> 8));
      blk.push_back(uint8_t(uint16_t(rel)));
      // The top bit marks a key frame. The lacing bits stay zero, so a block holds exactly one
      // frame.
      blk.push_back(f.key ? 0x80 : 0x00);
      blk.insert(blk.end(), f.data.begin(), f.data.end());
      Element(cl, 0xA3, blk);
    }
    Element(seg, 0x1F43B675, cl);
  }
  Element(out, 0x18538067, seg);
  return out;
}

// The input must already be at 48000 Hz, and channels must be 1 or 2, the only layouts that the
// mapping family 0 written below can describe.
Track EncodeOpus(const std::vector<int16_t>& pcm, int channels, Bytes* iso_dops) {
  Track t;
  t.codec = "A_OPUS";
  t.rate = 48000;
  t.channels = channels;
  int err = 0;
  OpusEncoder* enc = opus_encoder_create(48000, channels, OPUS_APPLICATION_AUDIO, &err);
  opus_encoder_ctl(enc, OPUS_SET_BITRATE(128000));
  opus_int32 lookahead = 0;
  opus_encoder_ctl(enc, OPUS_GET_LOOKAHEAD(&lookahead));
  const std::string magic = "OpusHead";
  t.codec_private.assign(magic.begin(), magic.end());
  t.codec_private.push_back(1);
  t.codec_private.push_back(uint8_t(channels));
  // The pre-skip tells a decoder how many leading samples to drop, which lines its output up with
  // the original sound.
  veld::AppendLE16(t.codec_private, uint32_t(lookahead));
  veld::AppendLE16(t.codec_private, 48000 & 0xFFFF);
  veld::AppendLE16(t.codec_private, 48000 >> 16);
  veld::AppendLE16(t.codec_private, 0);
  t.codec_private.push_back(0);
  if (iso_dops) {
    // The ISO box: version 0, channels, pre-skip, rate, gain (big-endian), family.
    *iso_dops = {0, uint8_t(channels), uint8_t(lookahead >> 8), uint8_t(lookahead), 0, 0, 0xBB, 0x80, 0, 0, 0};
  }
  // The stream is padded so that the lead-in and the last packet are whole.
  std::vector<int16_t> in(pcm);
  const size_t frames = in.size() / size_t(channels);
  size_t padded = frames + size_t(lookahead);
  // Rounds up to whole packets of 960. With 24000 frames and a lookahead of, say, 312, 24312
  // becomes 24960, or 26 packets.
  padded = (padded + 959) / 960 * 960;
  in.resize(padded * size_t(channels), 0);
  unsigned char packet[4000];
  for (size_t f = 0; f < padded; f += 960) {
    const int n = opus_encode(enc, &in[f * size_t(channels)], 960, packet, sizeof packet);
    Frame fr;
    // A failed encode returns a negative code; the clamp turns it into an empty frame instead of a
    // backwards range.
    fr.data.assign(packet, packet + std::max(n, 0));
    fr.time_ms = int64_t(f / 48);
    t.frames.push_back(fr);
  }
  opus_encoder_destroy(enc);
  return t;
}

Track EncodeVorbis(const std::vector<int16_t>& pcm, int channels, int rate) {
  Track t;
  t.codec = "A_VORBIS";
  t.rate = rate;
  t.channels = channels;
  vorbis_info vi;
  vorbis_info_init(&vi);
  vorbis_encode_init_vbr(&vi, channels, rate, 0.6f);
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_packet h[3];
  vorbis_analysis_headerout(&vd, &vc, &h[0], &h[1], &h[2]);
  // Matroska's layout for the three Vorbis headers: the packet count less one, the laced sizes of
  // the first two, then the data. The third size is whatever remains. A size of 600 is written
  // 255, 255, 90, and one of exactly 255 needs a closing 0.
  t.codec_private.push_back(2);
  for (int i = 0; i < 2; ++i) {
    long n = h[i].bytes;
    while (n >= 255) {
      t.codec_private.push_back(255);
      n -= 255;
    }
    t.codec_private.push_back(uint8_t(n));
  }
  for (int i = 0; i < 3; ++i) t.codec_private.insert(t.codec_private.end(), h[i].packet, h[i].packet + h[i].bytes);
  const size_t frames = pcm.size() / size_t(channels);
  size_t done = 0;
  // One write may complete no block or several, so both loops run until the library has nothing
  // more to give.
  auto drain = [&]() {
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        Frame fr;
        // The packet points into memory that the library reuses, so it is copied before the next
        // call.
        fr.data.assign(op.packet, op.packet + op.bytes);
        fr.time_ms = op.granulepos > 0 ? op.granulepos * 1000 / rate : 0;
        t.frames.push_back(fr);
      }
    }
  };
  while (done < frames) {
    const size_t n = std::min<size_t>(1024, frames - done);
    float** buf = vorbis_analysis_buffer(&vd, int(n));
    // The library wants one array per channel with samples from -1 up to just under 1; -32768
    // becomes -1.0.
    for (size_t i = 0; i < n; ++i)
      for (int c = 0; c < channels; ++c) buf[c][i] = pcm[(done + i) * size_t(channels) + size_t(c)] / 32768.0f;
    vorbis_analysis_wrote(&vd, int(n));
    done += n;
    drain();
  }
  // Writing zero samples marks the end of the sound. The drain after it collects the blocks still
  // held back, without which the tail would be missing.
  vorbis_analysis_wrote(&vd, 0);
  drain();
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return t;
}

std::vector<Bytes> ReadIvf(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  Bytes b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<Bytes> frames;
  if (b.size() < 32 || std::memcmp(b.data(), "DKIF", 4) != 0) return frames;
  // The header gives its own length in bytes 6 and 7, low byte first.
  size_t at = b[6] | (b[7] << 8);
  // Each frame has a 12-byte header: a four-byte little-endian size and a time, which is skipped.
  while (at + 12 <= b.size()) {
    const size_t n = b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (size_t(b[at + 3]) << 24);
    at += 12;
    // Compared with the bytes that are left, so a huge size cannot wrap the sum. A cut-off last
    // frame is dropped and the earlier ones are kept.
    if (n > b.size() - at) break;
    frames.emplace_back(b.begin() + long(at), b.begin() + long(at + n));
    at += n;
  }
  return frames;
}

}  // namespace mkvw
