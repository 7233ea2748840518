// Real FFT and DCT of power-of-two lengths in 32-bit floats, with tables built once per length.
#pragma once
#include <cstdint>
#include <vector>

namespace veld::audio {

struct TransformTables {
  uint32_t n = 0;  // real length N
  uint32_t m = 0;  // complex FFT length N / 2
  std::vector<uint32_t> bit_reverse;  // m entries
  std::vector<float> fft_twiddle;     // e^(-2 pi i k / m), k < m / 2, as (re, im)
  std::vector<float> real_twiddle;    // e^(-2 pi i j / N), j <= m / 2
  std::vector<float> dct_twiddle;     // e^(+pi i j / 2N), j <= m
};

// Tables for length n (a power of two from 4 to 65536), built on first use and kept for the
// life of the process. Null for other lengths or when memory runs out. Thread-safe.
const TransformTables* TransformTablesFor(uint32_t n);

// The scratch buffers below hold N + 2 floats.

// Forward real DFT: x (N samples, may alias buf) -> c with c[0] = X[0], c[1] = X[N/2],
// c[2j] = Re X[j], c[2j+1] = -Im X[j] for 0 < j < N/2.
void ForwardRealTransform(const TransformTables& t, const float* x, float* c, float* buf);
// Inverse of the above up to a factor N / 2: y[k] = (c0 + c1 cos(pi k)) / 2
//   + sum_j (c[2j] cos(2 pi j k / N) + c[2j+1] sin(2 pi j k / N)). c and y may be the same array.
void InverseRealTransform(const TransformTables& t, const float* c, float* y, float* buf);

// Forward DCT: c[j] = sum_k x[k] cos(pi j (k + 1/2) / N); x and c may be the same array.
void ForwardCosineTransform(const TransformTables& t, const float* x, float* c, float* buf);
// y[k] = sum_j c[j] cos(pi j (k + 1/2) / N) (c[0] with weight 1); c and y may be the same array.
void InverseCosineTransform(const TransformTables& t, const float* c, float* y, float* buf);

// In-place complex FFT of length t.m on interleaved (re, im) floats, unnormalised; inverse
// uses e^(+2 pi i / m).
void ComplexFft(const TransformTables& t, float* z, bool inverse);

}  // namespace veld::audio
