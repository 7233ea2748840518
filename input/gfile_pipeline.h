// The processing stages a source frame goes through before it is delivered: separable
// scaling (cubic, triangle, box), field handling, gamma, black threshold, levels,
// brightness, median and the smooth-area dither. Frames are 32-bit 0xAARRGGBB words.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace input {

struct Frame32 {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;  // rows top to bottom, width words each
  void Resize(int32_t w, int32_t h) {
    width = w;
    height = h;
    pixels.assign(size_t(w) * size_t(h), 0);
  }
};

enum class ScaleFilter { kCubic, kTriangle, kBox };

// Precomputed taps of one dimension: for each output position the first tap index into the
// list and the count; indices are already mirrored into the row.
struct ScaleTaps {
  int32_t n = 0, m = 0;
  ScaleFilter filter = ScaleFilter::kCubic;
  std::vector<int32_t> start, count;
  std::vector<int32_t> index;
  std::vector<double> weight;
};

void BuildTaps(int32_t n, int32_t m, ScaleFilter filter, ScaleTaps* taps);
// A channel sum to a byte: 254.5 or more gives 255, 0 or less gives 0, else sum + 0.499999
// rounded with the current rounding mode.
uint8_t RoundChannel(double sum);
// Rows, then columns. The taps are rebuilt only when the sizes or filter change. Uses the
// AVX2 passes where the processor has them; the bytes are those of ScaleFramePlain.
void ScaleFrame(const Frame32& in, Frame32* out, int32_t width, int32_t height, ScaleFilter filter,
                ScaleTaps* row_taps, ScaleTaps* column_taps);
// The same with the plain double-precision passes only.
void ScaleFramePlain(const Frame32& in, Frame32* out, int32_t width, int32_t height, ScaleFilter filter,
                     ScaleTaps* row_taps, ScaleTaps* column_taps);

// The AVX2 passes (gfile_scale_avx2.cpp): the same sums in the same order, four channels a
// vector. HaveScaleAvx2 is false where they are not built.
bool HaveScaleAvx2();
void ScaleRowsAvx2(const uint32_t* in, int32_t in_width, int32_t rows, uint32_t* out, int32_t width,
                   const ScaleTaps& taps);
void ScaleColumnsAvx2(const uint32_t* mid, int32_t width, uint32_t* out, int32_t height, const ScaleTaps& taps);

// Field option: 1 keep the first field, 2 the second; +8 blends kept with dropped rows.
void ApplyFields(Frame32* f, int32_t option);
void ApplyGamma(Frame32* f, float gamma);
void ApplyBlackThreshold(Frame32* f, int32_t threshold);
void ApplyLevels(Frame32* f, int32_t amount);
void ApplyBrightness(Frame32* f, int32_t percent);
void ApplyMedian(Frame32* f);
// Rewrites the frame as 24-bit pixels (alpha cleared).
void ApplySmoothDither(Frame32* f);

}  // namespace input
