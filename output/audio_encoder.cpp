// Audio encoder: per block, window and fade, analysis spectrum, perceptual model, quantiser
// choice, coding transform and bit packing.
#include "output/audio_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "output/audio_block_coder.h"
#include "output/audio_model.h"
#include "util/lsb_bit_writer.h"
#include "veld/audio/audio_tables.h"
#include "veld/audio/audio_transform.h"

struct VeldAudioEncoderState {
  veld::audio::BlockLayout layout;
  veld::audio::ModelTables model;
  veld::audio::ModelHistory history[2];
  const veld::audio::TransformTables* tables;
  float analysis_scale;
  std::vector<int16_t> window;
  std::vector<uint8_t> output;
  std::vector<float> signal, spectrum, coding, scratch;
  std::vector<int32_t> values;
};

extern "C" VeldAudioEncoder* CreateAudioEncoder(uint32_t sample_rate, uint32_t channels, uint32_t dct) {
  VeldAudioEncoder* e = nullptr;
  try {
    e = new VeldAudioEncoder{};
    e->State = new VeldAudioEncoderState();
    VeldAudioEncoderState& s = *e->State;
    s.layout = veld::audio::MakeBlockLayout(sample_rate, channels, dct != 0);
    const veld::audio::BlockLayout& l = s.layout;
    const uint32_t n = l.length;
    s.tables = veld::audio::TransformTablesFor(n);
    if (!s.tables) {
      FreeAudioEncoder(e);
      return nullptr;
    }
    s.analysis_scale = static_cast<float>(1.0 / std::sqrt(static_cast<double>(n)));
    veld::audio::BuildModelTables(l, s.model);
    for (uint32_t t = 0; t < l.transforms; ++t) veld::audio::ResetModelHistory(l, s.history[t]);
    e->BlockBytes = l.block_samples * 2;
    e->OverlapBytes = e->BlockBytes / 16;
    s.window.assign(l.block_samples, 0);
    s.output.assign(e->BlockBytes + e->BlockBytes / 2, 0);
    s.signal.assign(n, 0.0f);
    s.spectrum.assign(n + 2, 0.0f);
    s.coding.assign(n + 2, 0.0f);
    s.scratch.assign(n + 2, 0.0f);
    s.values.assign(n, 0);
    e->Window = s.window.data();
    e->FirstBlock = 1;
    return e;
  } catch (const std::bad_alloc&) {
    FreeAudioEncoder(e);
    return nullptr;
  }
}

extern "C" void FreeAudioEncoder(VeldAudioEncoder* encoder) {
  if (!encoder) return;
  delete encoder->State;
  delete encoder;
}

namespace {

// Fills the part of the window after `held` samples, which is coded but never delivered
// (the end of the sound): each channel's samples (DCT variant) or the interleaved samples (FFT
// variant) go from their last value smoothly down to 0 within a thirty-second of the block,
// then stay 0. Holding the last value instead would fill a short final block with a large
// constant whose coarse coding spreads over the few real samples.
void PadWindow(const veld::audio::BlockLayout& l, int16_t* window, uint32_t held) {
  const uint32_t total = l.block_samples;
  if (held >= total) return;
  const uint32_t lanes = l.dct ? l.channels : 1;  // separate sequences in the window
  const uint32_t ramp = l.length / 32;
  for (uint32_t ch = 0; ch < lanes; ++ch) {
    const uint32_t have = held > ch ? (held - 1 - ch) / lanes + 1 : 0;  // this sequence's held samples
    const float last = have ? window[(have - 1) * lanes + ch] : 0.0f;
    for (uint32_t at = have; at * lanes + ch < total; ++at) {
      const uint32_t k = at - have + 1;  // 1 .. : steps into the padding
      float v = 0.0f;
      if (k < ramp) {
        const float c = 1.0f - static_cast<float>(k) / static_cast<float>(ramp);
        v = last * (3.0f * c * c - 2.0f * c * c * c);
      }
      window[at * lanes + ch] = static_cast<int16_t>(std::lround(v));
    }
  }
}

// Smooth ramp over n / 32 samples at each end, 64 for n = 2048, from 0 at the outermost to 1 at
// the innermost. A ramp of one sample gets weight 1, which avoids dividing by zero. Values within
// 0.001 of zero then become exactly 0.
void FadeEdges(float* x, uint32_t n) {
  const uint32_t f = n / 32;
  for (uint32_t i = 0; i < f; ++i) {
    const float c = f > 1 ? static_cast<float>(i) / static_cast<float>(f - 1) : 1.0f;
    const float w = 3.0f * c * c - 2.0f * c * c * c;
    x[i] *= w;
    x[n - 1 - i] *= w;
  }
  for (uint32_t i = 0; i < n; ++i)
    if (x[i] > -0.001f && x[i] < 0.001f) x[i] = 0.0f;
}

}  // namespace

extern "C" uint32_t EncodeAudioBlock(VeldAudioEncoder* encoder, uint32_t level, uint32_t new_bytes,
                                     const uint8_t** output, uint32_t* decoded_bytes) {
  if (!encoder || !encoder->State) {
    if (output) *output = nullptr;
    if (decoded_bytes) *decoded_bytes = 0;
    return 0;
  }
  VeldAudioEncoderState& s = *encoder->State;
  const veld::audio::BlockLayout& l = s.layout;
  const uint32_t n = l.length;
  const uint32_t frame_bytes = 2 * l.channels;
  const uint32_t room = encoder->FirstBlock ? encoder->BlockBytes : encoder->BlockBytes - encoder->OverlapBytes;
  new_bytes = std::min(new_bytes, room) / frame_bytes * frame_bytes;
  const uint32_t held = (encoder->FirstBlock ? 0 : l.overlap_samples) + new_bytes / 2;
  int16_t* window = s.window.data();
  PadWindow(l, window, held);

  const double m = veld::audio::LevelToModel(level);
  veld::FixedBitWriter writer(s.output.data(), s.output.size());
  if (l.dct) writer.Put(0, 2);
  const uint32_t step = l.dct ? l.channels : 1;
  for (uint32_t t = 0; t < l.transforms; ++t) {
    float* x = s.signal.data();
    for (uint32_t i = 0; i < n; ++i) x[i] = window[t + i * step];

    // Analysis spectrum of the faded signal, for the model only.
    float* spec = s.spectrum.data();
    std::memcpy(spec, x, n * sizeof(float));
    FadeEdges(spec, n);
    veld::audio::ForwardRealTransform(*s.tables, spec, spec, s.scratch.data());
    for (uint32_t i = 0; i < n; ++i) spec[i] *= s.analysis_scale;
    spec[0] = 1.0f;
    spec[1] = 0.0f;

    double allowed[veld::audio::kCriticalCount];
    uint32_t index[veld::audio::kCriticalCount];
    veld::audio::AllowedNoise(l, s.model, s.history[t], spec, m, allowed, held < l.block_samples);
    veld::audio::SearchQuantisers(l, spec, allowed, index);
    veld::audio::ApplyThresholdFloor(l, s.model, m, index);

    // Coding coefficients of the unfaded signal: the decoder's inverse gives it back.
    float* c = s.coding.data();
    if (l.dct) {
      veld::audio::ForwardCosineTransform(*s.tables, x, c, s.scratch.data());
      c[0] *= 0.5f;
    } else {
      veld::audio::ForwardRealTransform(*s.tables, x, c, s.scratch.data());
    }
    for (uint32_t i = 0; i < n; ++i) c[i] *= s.analysis_scale;

    veld::audio::QuantiseCoefficients(l, s.model, c, index, m, s.values.data());
    veld::audio::WriteTransform(writer, l, c, index, s.values.data());
  }
  const uint32_t bytes = static_cast<uint32_t>(writer.Finish());

  encoder->InputBytes += new_bytes;
  const uint32_t owed = encoder->InputBytes - encoder->DecodedBytes;
  const uint32_t decoded = std::min(encoder->BlockBytes - encoder->OverlapBytes, owed);
  encoder->DecodedBytes += decoded;
  std::memmove(window, window + (l.block_samples - l.overlap_samples), l.overlap_samples * sizeof(int16_t));
  encoder->FirstBlock = 0;

  if (output) *output = s.output.data();
  if (decoded_bytes) *decoded_bytes = decoded;
  return bytes;
}
