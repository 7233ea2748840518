// Transform-block sound decoder: coefficients in critical bands, inverse real FFT or DCT,
// 16-bit PCM with a short linear cross-fade between blocks.
#include "veld/audio/audio_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "veld/audio/audio_bit_reader.h"
#include "veld/audio/audio_coefficients.h"
#include "veld/audio/audio_pcm.h"
#include "veld/audio/audio_tables.h"
#include "veld/audio/audio_transform.h"

struct VeldAudioDecoder {
  veld::audio::BlockLayout layout;
  float scale;
  const veld::audio::TransformTables* tables;
  std::vector<float> coefficients;  // N per transform, then N + 2 of transform scratch
  std::vector<float> scratch;
  std::vector<int16_t> pcm;         // one output block
  std::vector<int16_t> tail;        // last overlap samples of the previous block
  bool first_block;
};

extern "C" VeldAudioDecoder* CreateAudioDecoder(uint32_t sample_rate, uint32_t channels, uint32_t dct) {
  try {
    auto* d = new VeldAudioDecoder();
    d->layout = veld::audio::MakeBlockLayout(sample_rate, channels, dct != 0);
    const uint32_t n = d->layout.length;
    d->scale = static_cast<float>(2.0 / std::sqrt(static_cast<double>(n)));
    d->tables = veld::audio::TransformTablesFor(n);
    if (!d->tables) {
      delete d;
      return nullptr;
    }
    d->coefficients.assign(static_cast<size_t>(n) * d->layout.transforms, 0.0f);
    d->scratch.assign(n + 2, 0.0f);
    d->pcm.assign(d->layout.block_samples, 0);
    d->tail.assign(d->layout.overlap_samples, 0);
    d->first_block = true;
    return d;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

extern "C" void FreeAudioDecoder(VeldAudioDecoder* decoder) { delete decoder; }

extern "C" const int16_t* DecodeAudioBlock(VeldAudioDecoder* decoder, const uint8_t* block, const uint8_t* end,
                                           uint32_t* deliver_bytes, const uint8_t** next) {
  if (!decoder) {
    if (deliver_bytes) *deliver_bytes = 0;
    if (next) *next = block;
    return nullptr;
  }
  const veld::audio::BlockLayout& l = decoder->layout;
  const uint32_t n = l.length;
  veld::audio::BlockBitReader reader(block, end);
  if (l.dct) reader.Read(2);  // two unused bits

  for (uint32_t t = 0; t < l.transforms; ++t) {
    float* c = decoder->coefficients.data() + static_cast<size_t>(t) * n;
    veld::audio::ReadBlockCoefficients(reader, l, c);
    if (l.dct)
      veld::audio::InverseCosineTransform(*decoder->tables, c, c, decoder->scratch.data());
    else
      veld::audio::InverseRealTransform(*decoder->tables, c, c, decoder->scratch.data());
  }

  int16_t* pcm = decoder->pcm.data();
  const float* c = decoder->coefficients.data();
  if (l.transforms == 2) {
    veld::audio::FloatsToPcm(c, decoder->scale, n, pcm, 2);
    veld::audio::FloatsToPcm(c + n, decoder->scale, n, pcm + 1, 2);
  } else {
    veld::audio::FloatsToPcm(c, decoder->scale, n, pcm, 1);
  }

  const uint32_t overlap = l.overlap_samples;
  if (!decoder->first_block) veld::audio::CrossFade(decoder->tail.data(), pcm, overlap);
  std::memcpy(decoder->tail.data(), pcm + (l.block_samples - overlap), overlap * sizeof(int16_t));
  decoder->first_block = false;

  if (deliver_bytes) *deliver_bytes = (l.block_samples - overlap) * 2;
  if (next) {
    // Computed on the address so that a block running past its buffer yields an address
    // past the end without forming an out-of-range pointer from the block pointer.
    const uintptr_t a = reinterpret_cast<uintptr_t>(block) + reader.WordsUsed() * 4;
    *next = reinterpret_cast<const uint8_t*>(a);
  }
  return pcm;
}
