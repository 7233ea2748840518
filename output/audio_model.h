// Perceptual model of the audio encoder: absolute threshold of hearing, tonality from the two
// previous blocks, spreading between critical bands, and the per-band quantiser choice.
#pragma once
#include <cstdint>
#include <vector>

#include "veld/audio/audio_tables.h"

namespace veld::audio {

struct ModelTables {
  std::vector<double> threshold;         // A[k] in dB for every coefficient index (A[0] infinite)
  std::vector<double> threshold_energy;  // 10^(A[k] / 10)
  double band_minimum[kCriticalCount];   // Amin[b]
  double spread_norm[kCriticalCount];    // S[b]
  double offset;                         // G
};

// Magnitudes and phases of every coefficient pair one and two blocks back.
struct ModelHistory {
  std::vector<float> r1, phase1, r2, phase2;
  uint32_t blocks = 0;  // blocks seen, counted up to 2: below 2 there is nothing to predict from
};

// Spreading weight for band distance d = receiving - sending.
double SpreadWeight(int d);

void BuildModelTables(const BlockLayout& layout, ModelTables& tables);
void ResetModelHistory(const BlockLayout& layout, ModelHistory& history);

// Model value m of a quality level (0..99; larger levels are taken as 99).
double LevelToModel(uint32_t level);

// spectrum: pairs (re, im) in s[2j], s[2j+1], pair 0 already (1, 0). Writes the allowed
// noise X[b] for every band and moves the history on. `partial`: the block holds the end of
// the sound followed by padding, so that nothing predicts it; its bands are taken as tonal,
// as are those of the first two blocks.
void AllowedNoise(const BlockLayout& layout, const ModelTables& tables, ModelHistory& history, const float* spectrum,
                  double m, double* allowed, bool partial = false);

// Bisection over the quantiser indices: the coarsest index whose noise stays within the
// allowed noise, per band.
void SearchQuantisers(const BlockLayout& layout, const float* spectrum, const double* allowed, uint32_t* index);

// Raises indices to the level's floor over the band's lowest threshold (at most 255).
void ApplyThresholdFloor(const BlockLayout& layout, const ModelTables& tables, double m, uint32_t* index);

}  // namespace veld::audio
