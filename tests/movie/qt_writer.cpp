// The test writer of QuickTime movie files.
#include "tests/movie/qt_writer.h"

#include <cstring>
#include <fstream>

namespace qtw {
namespace {

// Values are cut to their low 16 bits, highest byte first, as QuickTime stores its numbers. Be32
// builds on this.
void Be16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
void Be32(Bytes& b, uint32_t v) {
  Be16(b, v >> 16);
  Be16(b, v & 0xFFFF);
}
void Code(Bytes& b, const std::string& c) {
  // Codes are exactly four bytes: shorter ones are filled with spaces, longer ones cut.
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(i < int(c.size()) ? c[size_t(i)] : ' '));
}
void Zeros(Bytes& b, size_t n) { b.insert(b.end(), n, 0); }
void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// A track's tables as written: chunk offsets are patched once the data's place is known.
struct TrackData {
  std::string handler;
  uint32_t timescale = 0;
  uint64_t duration = 0;
  Bytes description;               // one sample description entry
  std::vector<std::pair<uint32_t, uint32_t>> stts;
  // Each entry holds from its first chunk, counted from 1, until the next entry's first chunk.
  std::vector<std::pair<uint32_t, uint32_t>> stsc;  // first chunk, samples per chunk
  // When not 0, `sizes` is left out of the file and the sample count comes from `stts`.
  uint32_t constant_size = 0;
  std::vector<uint32_t> sizes;
  // One element per chunk, in file order; the offsets handed to TrackBox must match it one to one.
  std::vector<Bytes> chunks;
  std::vector<uint32_t> sync;
  int width = 0, height = 0;
};

Bytes FullBox(const char* code, const Bytes& payload) {
  // Four zero bytes stand for version 0 and no flags, so the payloads that follow use the 32-bit
  // field layouts.
  Bytes p(4, 0);
  Append(p, payload);
  return MakeBox(code, p);
}

// Builds the track from the inside out, because a box's size is only known once its payload is
// complete. The offsets affect the values in "stco" but not its length, which Write relies on.
Bytes TrackBox(const TrackData& t, uint32_t id, const std::vector<uint32_t>& offsets) {
  Bytes tkhd;
  Zeros(tkhd, 8);
  Be32(tkhd, id);
  Zeros(tkhd, 4);
  Be32(tkhd, uint32_t(t.duration));
  Zeros(tkhd, 52);
  // Width and height are 16.16 fixed point, so the whole pixels go in the upper half.
  Be32(tkhd, uint32_t(t.width) << 16);
  Be32(tkhd, uint32_t(t.height) << 16);
  Bytes mdhd;
  Zeros(mdhd, 8);
  Be32(mdhd, t.timescale);
  Be32(mdhd, uint32_t(t.duration));
  Zeros(mdhd, 4);
  Bytes hdlr;
  Code(hdlr, "mhlr");
  Code(hdlr, t.handler);
  // Twelve bytes of unused fields and a zero length byte for an empty name.
  Zeros(hdlr, 13);
  Bytes stsd;
  Be32(stsd, 1);
  Append(stsd, t.description);
  Bytes stts;
  Be32(stts, uint32_t(t.stts.size()));
  for (auto& e : t.stts) {
    Be32(stts, e.first);
    Be32(stts, e.second);
  }
  Bytes stsc;
  Be32(stsc, uint32_t(t.stsc.size()));
  for (auto& e : t.stsc) {
    Be32(stsc, e.first);
    Be32(stsc, e.second);
    // Each run of chunks refers to sample description 1, the only one written.
    Be32(stsc, 1);
  }
  Bytes stsz;
  Be32(stsz, t.constant_size);
  uint32_t count = t.constant_size ? 0 : uint32_t(t.sizes.size());
  if (t.constant_size)
    for (auto& e : t.stts) count += e.first;
  Be32(stsz, count);
  if (!t.constant_size)
    for (uint32_t s : t.sizes) Be32(stsz, s);
  Bytes stco;
  Be32(stco, uint32_t(offsets.size()));
  for (uint32_t o : offsets) Be32(stco, o);
  Bytes stbl = FullBox("stsd", stsd);
  Append(stbl, FullBox("stts", stts));
  Append(stbl, FullBox("stsc", stsc));
  Append(stbl, FullBox("stsz", stsz));
  Append(stbl, FullBox("stco", stco));
  // Leaving the box out means every sample is a key sample, whereas an empty table would mean none
  // is.
  if (!t.sync.empty()) {
    Bytes stss;
    Be32(stss, uint32_t(t.sync.size()));
    for (uint32_t s : t.sync) Be32(stss, s);
    Append(stbl, FullBox("stss", stss));
  }
  Bytes minf = MakeBox("stbl", stbl);
  Bytes mdia = FullBox("mdhd", mdhd);
  Append(mdia, FullBox("hdlr", hdlr));
  Append(mdia, MakeBox("minf", minf));
  Bytes trak = FullBox("tkhd", tkhd);
  Append(trak, MakeBox("mdia", mdia));
  return MakeBox("trak", trak);
}

TrackData FromVideo(const VideoTrack& v) {
  TrackData t;
  t.handler = "vide";
  t.timescale = v.timescale;
  t.width = v.width;
  t.height = v.height;
  const uint32_t delta = v.timed ? v.delta : 0;
  t.duration = uint64_t(v.delta) * v.samples.size();  // the length stays when the deltas are 0
  Bytes& d = t.description;
  Bytes e;
  Zeros(e, 6);
  Be16(e, 1);
  Zeros(e, 16);
  Be16(e, uint32_t(v.width));
  Be16(e, uint32_t(v.height));
  // 72 dots an inch in 16.16 fixed point, across and down.
  Be32(e, 72u << 16);
  Be32(e, 72u << 16);
  Zeros(e, 4);
  Be16(e, 1);
  Zeros(e, 32);
  Be16(e, uint32_t(v.depth));
  // The value -1 says that no colour table follows.
  Be16(e, 0xFFFF);
  Append(e, v.extension);
  // The entry's size includes its own size and code, hence 8 more than the fields: 86 bytes
  // without an extension.
  Be32(d, uint32_t(e.size() + 8));
  Code(d, v.format);
  Append(d, e);
  t.stts.push_back({uint32_t(v.samples.size()), delta});
  // One sample in each chunk, from chunk 1 on, so a single entry covers the whole track and each
  // sample gets its own offset.
  t.stsc.push_back({1, 1});
  for (const Bytes& s : v.samples) {
    t.sizes.push_back(uint32_t(s.size()));
    t.chunks.push_back(s);
  }
  t.sync = v.sync;
  return t;
}

TrackData FromSound(const SoundTrack& s) {
  TrackData t;
  t.handler = "soun";
  t.timescale = uint32_t(s.rate);
  Bytes e;
  Zeros(e, 6);
  Be16(e, 1);
  const uint32_t frame_bytes = uint32_t(s.channels * s.bits / 8);
  if (s.version == 2) {
    Be16(e, 2);
    Zeros(e, 6);
    Be16(e, 3);
    Be16(e, 16);
    Be16(e, 0xFFFE);
    Be16(e, 0);
    Be32(e, 65536);
    Be32(e, 72);
    double rate = s.rate;
    uint64_t bits;
    // The rate is stored as the bits of a double, upper half first: 8000 becomes 0x40BF4000 and
    // then 0.
    std::memcpy(&bits, &rate, 8);
    Be32(e, uint32_t(bits >> 32));
    Be32(e, uint32_t(bits));
    Be32(e, uint32_t(s.channels));
    Be32(e, 0x7F000000);
    Be32(e, uint32_t(s.bits));
    Be32(e, s.lpcm_flags);
    Be32(e, frame_bytes);
    Be32(e, 1);
  } else {
    Be16(e, uint32_t(s.version));
    Zeros(e, 6);
    Be16(e, uint32_t(s.channels));
    Be16(e, uint32_t(s.bits));
    Zeros(e, 4);
    // 16.16 fixed point leaves 16 bits for the rate, so it must be below 65536; 44100 is written
    // as 0xAC440000.
    Be32(e, uint32_t(s.rate) << 16);
    if (s.version == 1) {
      // Version 1 adds samples per packet, bytes per packet for one channel, bytes per frame and
      // bytes per sample; stereo 24-bit gives 1, 3, 6, 3.
      Be32(e, 1);
      Be32(e, uint32_t(s.bits / 8));
      Be32(e, frame_bytes);
      Be32(e, uint32_t(s.bits / 8));
    }
  }
  Append(e, s.extension);
  Be32(t.description, uint32_t(e.size() + 8));
  Code(t.description, s.format);
  Append(t.description, e);
  if (s.packets.empty()) {
    // A partial frame at the end of the bytes is dropped, and a frame size of 0 gives no frames
    // instead of a division by zero.
    const uint32_t frames = frame_bytes ? uint32_t(s.pcm.size() / frame_bytes) : 0;
    t.duration = frames;
    t.stts.push_back({frames, 1});
    // In uncompressed sound a sample is one frame and its size is written as 1; the real frame
    // size follows from the description.
    t.constant_size = 1;
    uint32_t done = 0;
    while (done < frames) {
      // `frames_per_chunk` must be above 0, or `done` would never advance.
      const uint32_t n = std::min(s.frames_per_chunk, frames - done);
      t.chunks.emplace_back(s.pcm.begin() + long(done) * frame_bytes, s.pcm.begin() + long(done + n) * frame_bytes);
      // A new entry is added only when the chunk length changes: 16 frames in chunks of 5 give {1,
      // 5} and {4, 1}. The chunk is stored first, so the list's size is already its number counted
      // from 1.
      if (t.stsc.empty() || t.stsc.back().second != n) t.stsc.push_back({uint32_t(t.chunks.size()), n});
      done += n;
    }
  } else {
    // Packets are timed at 48000 units a second whatever `rate` says, so the default 960 frames
    // last 20 ms.
    t.timescale = 48000;
    t.duration = uint64_t(s.packet_frames) * s.packets.size();
    t.stts.push_back({uint32_t(s.packets.size()), s.packet_frames});
    t.stsc.push_back({1, 1});
    for (const Bytes& p : s.packets) {
      t.sizes.push_back(uint32_t(p.size()));
      t.chunks.push_back(p);
    }
  }
  return t;
}

}  // namespace

Bytes MakeBox(const char* code, const Bytes& payload) {
  Bytes b;
  Be32(b, uint32_t(payload.size() + 8));
  Code(b, code);
  Append(b, payload);
  return b;
}

Bytes Write(const Movie& m) {
  std::vector<TrackData> tracks;
  if (m.has_video) tracks.push_back(FromVideo(m.video));
  for (const SoundTrack& s : m.sounds) tracks.push_back(FromSound(s));
  Bytes ftyp;
  Code(ftyp, "qt  ");
  Be32(ftyp, 0);
  Code(ftyp, "qt  ");
  Bytes out = MakeBox("ftyp", ftyp);
  // The movie box's size does not depend on the offsets, so it is built twice.
  auto build_moov = [&](const std::vector<std::vector<uint32_t>>& offsets) {
    Bytes mvhd;
    Zeros(mvhd, 8);
    Be32(mvhd, 600);
    uint64_t longest = 0;
    // Track lengths are turned into the movie's 600 units a second before comparing: 1000 frames
    // at 1000 Hz are 600. The check keeps a timescale of 0 from dividing.
    for (const TrackData& t : tracks) longest = std::max(longest, t.timescale ? t.duration * 600 / t.timescale : 0);
    Be32(mvhd, uint32_t(longest));
    Zeros(mvhd, 80);
    Be32(mvhd, uint32_t(tracks.size() + 1));
    Bytes moov = FullBox("mvhd", mvhd);
    for (size_t i = 0; i < tracks.size(); ++i) Append(moov, TrackBox(tracks[i], uint32_t(i + 1), offsets[i]));
    return MakeBox("moov", moov);
  };
  std::vector<std::vector<uint32_t>> offsets(tracks.size());
  // The placeholders need the final number of entries, since the measured size has to include the
  // complete offset tables.
  for (size_t i = 0; i < tracks.size(); ++i) offsets[i].assign(tracks[i].chunks.size(), 0);
  const size_t moov_size = build_moov(offsets).size();
  // The position of the first data byte: after "ftyp", the movie box if it comes first, and the
  // 8-byte header of "mdat". With the movie box last that is 28.
  uint64_t at = out.size() + (m.moov_first ? moov_size : 0) + 8;
  Bytes mdat;
  for (size_t i = 0; i < tracks.size(); ++i)
    for (size_t c = 0; c < tracks[i].chunks.size(); ++c) {
      // Taken before the chunk is appended, so it marks the chunk's start. Offsets have 32 bits,
      // so the file must stay below 4 GiB.
      offsets[i][c] = uint32_t(at + mdat.size());
      Append(mdat, tracks[i].chunks[c]);
    }
  if (m.moov_first) {
    Append(out, build_moov(offsets));
    Append(out, MakeBox("mdat", mdat));
  } else {
    Append(out, MakeBox("mdat", mdat));
    Append(out, build_moov(offsets));
  }
  return out;
}

bool SaveFile(const std::string& path, const Bytes& bytes) {
  // Opening empties an existing file, so a shorter movie saved over a longer one leaves no old
  // bytes behind.
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(f);
}

}  // namespace qtw
