// The compressed sound writer: sound from the sound input, with leading silence, cut or
// padded to a length, looped or repeated, written one chunk per call as raw samples, a
// Huffman-delta stream or blocks of the Veld audio transform encoder.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "include/tovutil_huff.h"
#include "output/audio_encoder.h"
#include "util/alloc.h"
#include "util/tovfile.h"

namespace veld::output {
namespace {

// CSFileOpen builds a CSFile whose counters, kept in bytes of delivered sound, carry the position
// from one call to the next. Each CSFilePut then goes through Put, which draws sound from Produce,
// writes it in the form that Open settled on, and ends in PadAndClose, which goes back to fill in
// the size left blank at the chunk's start. Transform blocks do not line up with chunks, so that
// path also keeps bytes over between calls. CSFileSetOutput has to come before the first put, as a
// put without an output returns without reading any sound.
constexpr uint32_t kMask8[10] = {0xFF, 0xFE, 0xFE, 0xFC, 0xFC, 0xF8, 0xF8, 0xF0, 0xF0, 0xE0};
// Masks have one entry per ten quality steps; limits have one more, because Open interpolates
// between entry k and entry k + 1. Qualities 0 to 9 use the full mask, so their deltas stay exact.
constexpr uint32_t kLimit8[11] = {0, 1, 2, 2, 3, 6, 8, 12, 16, 24, 32};
constexpr uint32_t kMask16[10] = {0xFFFF, 0xFFFC, 0xFFF8, 0xFFF0, 0xFFC0, 0xFF80, 0xFF00, 0xFE00, 0xFC00, 0xF800};
constexpr uint32_t kLimit16[11] = {0, 4, 8, 16, 64, 128, 256, 512, 1024, 2048, 3072};

// Held through a pointer because CSFile itself is zeroed raw memory, where a vector would never be
// constructed.
struct CSState {
  std::vector<uint8_t> pending;  // sound read for the transform encoder but not yet given to it
};

CSState* StateOf(CSFile* cs) { return static_cast<CSState*>(cs->state); }
// At least 1, since callers divide by it.
uint32_t FrameBytes(const CSFile* cs) { return uint32_t(std::max(cs->input->output_frame_size, 1)); }

// Caps at the largest multiple of a that fits 32 bits, so that a huge length still ends on a whole
// frame. With a = 4, 10 bytes become 12.
uint32_t RoundUpFrames(uint64_t bytes, uint32_t a) {
  return uint32_t(std::min<uint64_t>((a + bytes - 1) / a * a, uint64_t(UINT32_MAX) / a * a));
}

void FillSilence(const CSFile* cs, uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) p[i] = uint8_t(cs->fill_pattern >> (8 * (i & 3)));
}

// Produces up to n bytes of the sound into dst (already holding silence): the lead-in,
// then the input (looped, or followed by silence up to the length), starting over when
// the length is used up and repeat is set. Returns the bytes produced.
uint32_t Produce(CSFile* cs, uint8_t* dst, uint32_t n) {
  // Silence costs no writes here: lead-in and padding only step over bytes that the caller has
  // already filled.
  const uint32_t a = FrameBytes(cs);
  uint32_t done = 0;
  bool just_reset = false;
  while (done < n) {
    if (cs->lead_in_left) {
      const uint32_t take = std::min(n - done, cs->lead_in_left);
      cs->lead_in_left -= take;
      // The lead-in counts against the length: with 1000 bytes of length and 200 of lead-in, 800
      // are left for the input. A lead-in longer than the length still plays out in full.
      cs->length_left -= std::min(take, cs->length_left);
      done += take;
      continue;
    }
    if (cs->length_left == 0) {
      // A zero length must stop here even with repeat set, or the loop would restart forever
      // without producing anything.
      if (!cs->repeat || cs->length == 0) break;
      SFileReset(cs->input);
      cs->lead_in_left = cs->lead_in_length;
      cs->length_left = cs->length;
      // After a restart the call yields at most one more length, cut to whole frames.
      n = done + std::min((n - done) / a * a, cs->length);
      continue;
    }
    const uint32_t want = std::min(n - done, cs->length_left);
    // A negative result counts as nothing read, so a read error is handled like the end of the
    // input.
    const int32_t got = std::max(SFileGet(cs->input, dst + done, int32_t(std::min<uint32_t>(want, INT32_MAX))), 0);
    done += uint32_t(got);
    cs->length_left -= uint32_t(got);
    if (uint32_t(got) < want) {
      // The input ended before the length: read it again, or pad with silence.
      if (cs->loop_input && !(just_reset && got == 0)) {
        SFileReset(cs->input);
        // Remembers that the input was just rewound. If the next read still gives nothing, the
        // input is empty and silence is used instead of rewinding endlessly.
        just_reset = true;
        continue;
      }
      const uint32_t pad = std::min(n - done, cs->length_left);
      done += pad;
      cs->length_left -= pad;
    }
    just_reset = false;
  }
  return done;
}

// `start` is the position of the chunk's size word. The size covers that word itself, the data and
// the padding to a multiple of 4 counted from `start`.
void PadAndClose(CSFile* cs, uint64_t start, bool transform, uint32_t decoded, uint32_t sound) {
  TOVFile* f = cs->output;
  // The Huffman stream can end inside a byte, so this has to come before positions are measured.
  TOVFileByteAlign(f);
  while ((TOVFileGetPos(f) - start) % 4) TOVFilePut8(f, 0);
  const uint64_t end = TOVFileGetPos(f);
  const uint32_t size = uint32_t(end - start);
  TOVFileSetPos(f, uint32_t(start), uint32_t(start >> 32));
  TOVFilePut32(f, size);
  if (transform) TOVFilePut32(f, decoded);
  // Back to the end, or the next chunk would overwrite this one.
  TOVFileSetPos(f, uint32_t(end), uint32_t(end >> 32));
  cs->last_sound_bytes = sound;
  cs->last_chunk_bytes = size;
  cs->total_sound_bytes += sound;
  cs->total_chunk_bytes += size;
}

void PutTransformChunk(CSFile* cs, uint32_t n) {
  CSState* st = StateOf(cs);
  VeldAudioEncoder* e = cs->transform_encoder;
  std::vector<uint8_t> fresh(n);
  FillSilence(cs, fresh.data(), n);
  const uint32_t got = Produce(cs, fresh.data(), n);
  // Bytes left from the previous chunk are enough to go on; without them and without new sound, no
  // chunk is started.
  if (got == 0 && st->pending.empty()) return;
  st->pending.insert(st->pending.end(), fresh.begin(), fresh.begin() + got);
  TOVFile* f = cs->output;
  const uint64_t start = TOVFileGetPos(f);
  // Placeholders for the chunk size and the decoded byte count, both filled in by PadAndClose.
  TOVFilePut32(f, 0);
  TOVFilePut32(f, 0);
  uint32_t decoded = 0;
  while (decoded < n) {
    // The first block fills the whole window; later ones write only behind the overlap at its
    // front.
    const uint32_t from = e->FirstBlock ? 0 : e->OverlapBytes;
    const uint32_t room = e->BlockBytes - from;
    if (st->pending.size() < room) {
      // A block reaches into the sound of the next chunk.
      const uint32_t more = uint32_t(room - st->pending.size());
      std::vector<uint8_t> extra(more);
      FillSilence(cs, extra.data(), more);
      const uint32_t read = Produce(cs, extra.data(), more);
      st->pending.insert(st->pending.end(), extra.begin(), extra.begin() + read);
    }
    const uint32_t take = uint32_t(std::min<size_t>(room, st->pending.size()));
    uint8_t* window = reinterpret_cast<uint8_t*>(e->Window) + from;
    for (uint32_t i = 0; i + 1 < take; i += 2) {
      const int16_t v = int16_t(uint16_t(st->pending[i] | (st->pending[i + 1] << 8)));
      std::memcpy(window + i, &v, 2);
    }
    st->pending.erase(st->pending.begin(), st->pending.begin() + take);
    const uint8_t* out = nullptr;
    uint32_t block_decoded = 0;
    // `take` falls below `room` only when Produce had too little left, which tells the encoder how
    // much of the block is real sound.
    const uint32_t bytes = EncodeAudioBlock(e, uint32_t(cs->quality), take, &out, &block_decoded);
    if (block_decoded == 0) break;
    TOVFilePut(f, out, bytes);
    decoded += block_decoded;
  }
  PadAndClose(cs, start, true, decoded, decoded);
}

// The coded deltas of a stretch of samples, per sample position and channel, after the
// first position (sent raw); lossy above quality 0.
std::vector<uint32_t> Deltas(const CSFile* cs, const uint8_t* p, uint32_t frames, uint32_t channels, bool sixteen) {
  std::vector<uint32_t> out;
  if (frames < 2) return out;
  out.reserve(size_t(frames - 1) * channels);
  const uint32_t bps = sixteen ? 2 : 1;
  auto sample = [&](uint32_t i, uint32_t ch) {
    const uint8_t* s = p + (size_t(i) * channels + ch) * bps;
    return sixteen ? uint32_t(s[0] | (s[1] << 8)) : uint32_t(s[0]);
  };
  const uint32_t wrap = sixteen ? 0xFFFF : 0xFF;
  // `prev` follows the decoder's rebuilt value, not the source sample, so rounding errors do not
  // add up.
  uint32_t prev[2] = {sample(0, 0), channels > 1 ? sample(0, 1) : 0};
  for (uint32_t i = 1; i < frames; ++i) {
    for (uint32_t ch = 0; ch < channels; ++ch) {
      const uint32_t x = sample(i, ch);
      const uint32_t d = (x - prev[ch]) & wrap;
      // With mask 0xFC and limit 2, going from 100 to 106 gives delta 6, coded as 4; the result
      // 104 is off by 2 and passes. Going to 107 would be off by 3, so the exact 7 is sent.
      uint32_t coded = d & cs->delta_mask;
      const uint32_t r = (prev[ch] + coded) & wrap;
      const int64_t error = sixteen ? int64_t(int16_t(uint16_t(r))) - int64_t(int16_t(uint16_t(x)))
                                    : int64_t(r) - int64_t(x);
      // This also catches wrap-around: from 2 to 1 the masked 8-bit delta would land on 254, far
      // off, so the exact one is used.
      if (uint64_t(std::llabs(error)) > cs->error_limit) coded = d;
      prev[ch] = (prev[ch] + coded) & wrap;
      out.push_back(coded);
    }
  }
  return out;
}

// Works in two passes, because the statistics of all deltas must be in before the encoders start.
// Encoder 2 * ch takes the low bytes of a channel and 2 * ch + 1 the high bytes.
void PutDeltaStream(CSFile* cs, const uint8_t* p, uint32_t bytes) {
  TOVFile* f = cs->output;
  const uint32_t channels = uint32_t(cs->input->output_channels);
  const bool sixteen = cs->input->output_bits == 16;
  const uint32_t frames = bytes / FrameBytes(cs);
  TOVFilePut32(f, bytes);
  TOVFilePutBits(f, 1u | (channels == 2 ? 2u : 0u) | (sixteen ? 4u : 0u), 3);
  const std::vector<uint32_t> deltas = Deltas(cs, p, frames, channels, sixteen);
  for (HuffEncoder* h : cs->encoders) HuffInitStats(h);
  for (size_t i = 0; i < deltas.size(); ++i) {
    const uint32_t ch = uint32_t(i % channels);
    HuffAddStat(cs->encoders[2 * ch], deltas[i] & 0xFF);
    if (sixteen) HuffAddStat(cs->encoders[2 * ch + 1], deltas[i] >> 8);
  }
  for (uint32_t ch = 0; ch < channels; ++ch) {
    HuffStartEncode(cs->encoders[2 * ch]);
    if (sixteen) HuffStartEncode(cs->encoders[2 * ch + 1]);
  }
  // The first sample of each channel goes out raw, last channel first and high byte before low.
  for (uint32_t ch = channels; ch-- > 0;) {
    const uint8_t* s = p + ch * (sixteen ? 2 : 1);
    if (sixteen) {
      TOVFilePutBits(f, s[1], 8);
      TOVFilePutBits(f, s[0], 8);
    } else {
      TOVFilePutBits(f, s[0], 8);
    }
  }
  for (size_t i = 0; i < deltas.size(); ++i) {
    const uint32_t ch = uint32_t(i % channels);
    HuffEncode(cs->encoders[2 * ch], deltas[i] & 0xFF);
    if (sixteen) HuffEncode(cs->encoders[2 * ch + 1], deltas[i] >> 8);
  }
}

void Put(CSFile* cs, int32_t requested) {
  const uint32_t a = FrameBytes(cs);
  uint32_t n = uint32_t(std::max(requested, 0)) / a * a;
  // Without repeat the request is cut to what the length still allows; with it, Produce may start
  // over.
  if (cs->length_left < n && !cs->repeat) n = cs->length_left;
  if (n == 0 || !cs->output) return;
  if (cs->transform_encoder) {
    PutTransformChunk(cs, n);
    return;
  }
  std::vector<uint8_t> sound(n);
  FillSilence(cs, sound.data(), n);
  const uint32_t got = Produce(cs, sound.data(), n);
  if (got == 0) return;
  TOVFile* f = cs->output;
  const uint64_t start = TOVFileGetPos(f);
  TOVFilePut32(f, 0);
  if (cs->raw) TOVFilePut(f, sound.data(), got);
  else PutDeltaStream(cs, sound.data(), got);
  PadAndClose(cs, start, false, got, got);
}

void Free(CSFile* cs) {
  if (!cs) return;
  SFileClose(cs->input);
  if (cs->transform_encoder) FreeAudioEncoder(cs->transform_encoder);
  for (HuffEncoder* h : cs->encoders) HuffClose(h);
  // Must precede the memset, which wipes the pointer.
  delete StateOf(cs);
  std::memset(cs, 0, sizeof *cs);
  utilfree(cs);
}

CSFile* Open(const char* name, int32_t level, int32_t loop_input, int32_t repeat, int32_t lead_in_ms, int32_t length_ms,
             int32_t rate, int32_t bits, int32_t channels, int32_t start, int32_t end, int32_t track,
             int32_t raw_format, uint32_t raw_offset, TOVMessageCallback message) {
  auto* cs = static_cast<CSFile*>(utilmalloc(sizeof(CSFile)));
  if (!cs) return nullptr;
  std::memset(cs, 0, sizeof *cs);
  cs->state = new (std::nothrow) CSState;
  if (!cs->state) {
    utilfree(cs);
    return nullptr;
  }
  if (raw_format != 0) {
    // A raw input keeps its own bits and channels.
    rate = raw_format / 8;
    bits = channels = 0;
    cs->raw = raw_format >= 4 ? 1 : 0;
  }
  cs->input = SFileOpen(name, rate, bits, channels, start, end, track, raw_format, raw_offset, 0, message);
  if (!cs->input) {
    Free(cs);
    return nullptr;
  }
  const SFile* in = cs->input;
  const uint32_t a = FrameBytes(cs);
  const uint64_t r = uint64_t(std::max(in->output_rate, 0));
  const bool sixteen = in->output_bits == 16;
  cs->fill_pattern = sixteen ? 0 : 0x80808080u;
  // At 22050 Hz with 4-byte frames, 15 ms come to 1323 bytes, rounded up to 1324.
  cs->lead_in_length = RoundUpFrames(a * r * uint64_t(std::max(lead_in_ms, 0)) / 1000, a);
  if (length_ms <= 0 || cs->raw) {
    // The input's whole length, in delivered bytes.
    const uint64_t source_frames = in->source_frame_size > 0 ? in->total / uint64_t(in->source_frame_size) : 0;
    // Scales the frame count to the delivered rate; the 128-bit product cannot overflow.
    const uint64_t frames = in->source_rate > 0 ? uint64_t((unsigned __int128)source_frames * r / uint64_t(in->source_rate)) : 0;
    cs->length = uint32_t(std::min<uint64_t>(frames * a, uint64_t(UINT32_MAX) / a * a));
  } else {
    cs->length = RoundUpFrames(r * a * uint64_t(length_ms) / 1000, a);
  }
  cs->lead_in_left = cs->lead_in_length;
  cs->length_left = cs->length;
  cs->loop_input = loop_input ? 1 : 0;
  cs->repeat = repeat ? 1 : 0;
  // The last two digits of the level are the quality and the hundreds pick the coder: 104 means
  // quality 4 with the encoder's dct variant, 204 the same quality without it.
  const int32_t q = std::abs(level % 100);
  cs->quality = q;
  const int k = q / 10, fraction = q % 10;
  const uint32_t* limit = sixteen ? kLimit16 : kLimit8;
  cs->delta_mask = sixteen ? kMask16[k] : kMask8[k];
  // For 16-bit sound at quality 25, k is 2 and the limit is 8 + (16 - 8) * 5 / 10 = 12.
  cs->error_limit = limit[k] + (limit[k + 1] - limit[k]) * uint32_t(fraction) / 10;
  if (level / 100 >= 1 && !cs->raw && sixteen && r >= 16000)
    cs->transform_encoder = CreateAudioEncoder(uint32_t(r), uint32_t(in->output_channels), level < 200 ? 1 : 0);
  // Also reached when the transform encoder was wanted but could not be created; the sound then
  // falls back to Huffman deltas.
  if (!cs->transform_encoder) {
    for (HuffEncoder*& h : cs->encoders) {
      h = HuffOpen(1);
      if (!h) {
        Free(cs);
        return nullptr;
      }
    }
  }
  return cs;
}

}  // namespace
}  // namespace veld::output

extern "C" {

CSFile* CSFileOpen(const char* name, int32_t level, int32_t loop_input, int32_t repeat, int32_t lead_in_ms,
                   int32_t length_ms, int32_t output_rate, int32_t output_bits, int32_t output_channels,
                   int32_t start, int32_t end, int32_t track, int32_t raw_format, uint32_t raw_offset,
                   TOVMessageCallback message) {
  // Exceptions must not cross the C interface, so running out of memory becomes a null result.
  try {
    return veld::output::Open(name, level, loop_input, repeat, lead_in_ms, length_ms, output_rate, output_bits,
                              output_channels, start, end, track, raw_format, raw_offset, message);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void CSFileSetOutput(CSFile* cs, TOVFile* output) {
  if (!cs) return;
  cs->output = output;
  // The Huffman encoders write through their own output setting, so they have to be switched along
  // with the CSFile.
  for (HuffEncoder* h : cs->encoders) HuffSetOutput(h, output);
}

// `bytes` counts sound, not file bytes; it is rounded down to whole frames, and a negative count
// writes nothing.
void CSFilePut(CSFile* cs, int32_t bytes) {
  if (!cs) return;
  try {
    veld::output::Put(cs, bytes);
  } catch (const std::bad_alloc&) {
    // No chunk when the buffer cannot be had.
  }
}

void CSFileClose(CSFile* cs) { veld::output::Free(cs); }

void CSFileCommandline(char* line, int32_t* level, int32_t* p_flag, int32_t* output_rate, int32_t* output_bits,
                       int32_t* output_channels, int32_t* start, int32_t* end, int32_t* track, int32_t* raw_format,
                       uint64_t* raw_offset) {
  if (!line) return;
  const int32_t l = GetSwitchNum(line, 'L', 104);
  if (level) *level = l;
  const int p = GetSwitch(line, 'P');
  if (p_flag) *p_flag = p ? 1 : 0;
  SFileCommandLine(line, output_rate, output_bits, output_channels, start, end, track, raw_format, raw_offset);
}

}
