// The sound of a frame: each track's chunk is raw samples, a Huffman-delta stream or
// blocks of the Veld audio transform codec.
#include <algorithm>
#include <cstring>

#include "tumbler/tumble_internal.h"
#include "veld/audio/audio_decoder.h"

namespace veld::tumbler {
namespace {

// Hands out the sound chunk that the current frame holds for one track, as a size or as decoded
// bytes. Both public calls find the chunk through ChunkOf and let the track's format bits choose
// between plain copying, HuffmanDelta and the transform codec. Raw and Huffman-delta chunks are
// decoded on their own, while a transform track keeps its decoder in TumbleState from frame to
// frame, so its chunks should be fetched once each and in frame order.
int TrackOf(uint32_t mask) {
  // If several track bits are set, the lowest track is taken.
  for (uint32_t t = 0; t < kTrackCount; ++t)
    if (mask & (1u << (kTrackMaskShift + t))) return int(t);
  return -1;
}

// The chunk of the track in the current frame, or null.
const Chunk* ChunkOf(uint32_t mask, TumbleMovie* m, int* track) {
  if (!m || m->ReadError) return nullptr;
  const int t = TrackOf(mask);
  if (t < 0 || !m->State->tracks[t].data) return nullptr;
  *track = t;
  return &m->State->tracks[t];
}

bool Transform(uint32_t d) { return (d & kTrackCompressed) && (d & (kTrackTransformDct | kTrackTransformFft)); }

// Bytes of one decoded transform block at the track's rate and channel count.
uint32_t TransformBlockBytes(uint32_t d) {
  const uint32_t rate = d & kTrackRateMask;
  // At 22050 Hz in stereo the base is 1024 samples, which gives 2 * 1024 * 2 = 4096 bytes with
  // 16-bit samples.
  const uint32_t base = rate < 22050 ? 512 : rate < 44100 ? 1024 : 2048;
  return 2 * base * ((d & kTrackStereo) ? 2 : 1);
}

uint32_t HuffmanDelta(const Chunk& c, uint32_t count, uint8_t* out, size_t capacity, uint32_t* written) {
  // The first eight bytes are the chunk length and the decoded count; the caller has checked that
  // they are there.
  BitReader br(c.data + 8, c.size - 8);
  if (!br.Bit()) return count;  // no samples
  const uint32_t channels = br.Bit() ? 2 : 1;
  const bool sixteen = br.Bit() != 0;
  ByteTree trees[2][2];  // per channel: deltas (8-bit), or low and high deltas
  for (uint32_t ch = 0; ch < channels; ++ch)
    for (int k = 0; k < (sixteen ? 2 : 1); ++k)
      if (br.Bit() && !trees[ch][k].Read(br)) return 0;
  uint32_t s[2] = {};
  // The starting values are stored with the last channel first, although the output begins with
  // channel 0.
  for (uint32_t ch = channels; ch-- > 0;) {
    if (sixteen) {
      const uint32_t high = br.Get(8);
      s[ch] = (high << 8) | br.Get(8);
    } else {
      s[ch] = br.Get(8);
    }
  }
  // The stream may hold more than either bound allows; put drops what lies beyond, even in the
  // middle of a 16-bit sample.
  const size_t limit = std::min<size_t>(count, capacity);
  size_t written_bytes = 0;
  auto put = [&](uint32_t v) {
    if (written_bytes < limit) out[written_bytes++] = uint8_t(v);
    if (sixteen && written_bytes < limit) out[written_bytes++] = uint8_t(v >> 8);
  };
  // The starting values are themselves the first samples.
  for (uint32_t ch = 0; ch < channels; ++ch) put(s[ch]);
  while (written_bytes < limit && !br.Overrun()) {
    for (uint32_t ch = 0; ch < channels; ++ch) {
      if (sixteen) {
        const uint32_t low = trees[ch][0].Decode(br);
        const uint32_t high = trees[ch][1].Decode(br);
        // The mask makes the sum wrap, which is how negative steps work: low 255 and high 255 add
        // 65535, turning 5 into 4. The low tree must be decoded before the high one.
        s[ch] = (s[ch] + high * 256 + low) & 0xFFFF;
      } else {
        s[ch] = (s[ch] + trees[ch][0].Decode(br)) & 0xFF;
      }
      put(s[ch]);
    }
  }
  *written = uint32_t(written_bytes);
  return *written;
}

}  // namespace

size_t TumbleTrackSoundSize(uint32_t track_mask, TumbleMovie* movie) {
  int t = 0;
  const Chunk* c = ChunkOf(track_mask, movie, &t);
  if (!c) return 0;
  const uint32_t d = movie->TrackFormats[t];
  if (!(d & kTrackCompressed)) return c->size - 4;
  if (c->size < 8) return 0;
  const uint32_t count = LoadLE32(c->data + 4);
  if (count == 0 || count == kNoOutput) return 0;
  // The transform loop runs until count is reached and writes whole blocks, so its last block may
  // go past count.
  return size_t(count) + (Transform(d) ? TransformBlockBytes(d) : 0);
}

uint32_t TumbleGetTrackSound(uint32_t track_mask, TumbleMovie* movie, uint8_t* buffer, size_t capacity,
                             uint32_t* written) {
  uint32_t none = 0;
  uint32_t& out = written ? *written : none;
  out = 0;
  int t = 0;
  const Chunk* c = ChunkOf(track_mask, movie, &t);
  if (!c || !buffer) return 0;
  const uint32_t d = movie->TrackFormats[t];
  if (!(d & kTrackCompressed)) {
    const size_t n = std::min(c->size - 4, capacity);
    std::memcpy(buffer, c->data + 4, n);
    out = uint32_t(n);
    return out;
  }
  if (c->size < 8) return 0;
  const uint32_t count = LoadLE32(c->data + 4);
  if (count == 0 || count == kNoOutput) return count;
  if (!Transform(d)) return HuffmanDelta(*c, count, buffer, capacity, &out);

  TumbleState* s = movie->State;
  // The decoder is created at the first chunk fetched and then kept, until SeekFirst or closing
  // frees it.
  if (!s->audio[t]) {
    s->audio[t] = CreateAudioDecoder(d & kTrackRateMask, (d & kTrackStereo) ? 2 : 1, (d & kTrackTransformDct) ? 1 : 0);
    if (!s->audio[t]) return 0;
  }
  const uint8_t* p = c->data + 8;
  const uint8_t* const end = c->data + c->size;
  size_t produced = 0;
  while (produced < count) {
    uint32_t deliver = 0;
    const uint8_t* next = end;
    const int16_t* pcm = DecodeAudioBlock(s->audio[t], p, end, &deliver, &next);
    // A block that does not fit is left out whole. produced stays within capacity, so the
    // subtraction cannot wrap.
    if (!pcm || deliver == 0 || deliver > capacity - produced) break;
    for (uint32_t i = 0; i < deliver / 2; ++i) {
      const uint16_t v = uint16_t(pcm[i]);
      buffer[produced + 2 * i] = uint8_t(v);
      buffer[produced + 2 * i + 1] = uint8_t(v >> 8);
    }
    produced += deliver;
    // If the decoder reports no progress, the rest of the chunk is given up rather than the same
    // block decoded again.
    p = next < end && next > p ? next : end;
  }
  out = uint32_t(produced);
  return out;
}

}  // namespace veld::tumbler
