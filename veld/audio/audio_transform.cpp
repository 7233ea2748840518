/*
 * Computes real and cosine transforms of length N with a complex FFT of half that length. Even
 * samples travel in the real parts and odd ones in the imaginary parts; a merge step after the
 * forward FFT, or a split step before the inverse one, converts between that packing and the true
 * spectrum. The cosine transforms add a reordering of the samples and a rotation of each bin. Work
 * happens in buf, which needs N + 2 floats. The inverses are not normalised, so scaling is left to
 * the caller.
 */
#include "veld/audio/audio_transform.h"

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace veld::audio {

namespace {

std::unique_ptr<TransformTables> BuildTables(uint32_t n) {
  auto t = std::make_unique<TransformTables>();
  t->n = n;
  t->m = n / 2;
  const uint32_t m = t->m;
  uint32_t bits = 0;
  while ((1u << bits) < m) ++bits;
  t->bit_reverse.resize(m);
  // Mirrors the index bits: for m = 8, index 1 (001) maps to 4 (100).
  for (uint32_t i = 0; i < m; ++i) {
    uint32_t r = 0;
    for (uint32_t b = 0; b < bits; ++b)
      if (i & (1u << b)) r |= 1u << (bits - 1 - b);
    t->bit_reverse[i] = r;
  }
  const double pi = 3.14159265358979323846;
  t->fft_twiddle.resize(m > 1 ? m : 2);
  for (uint32_t k = 0; k < m / 2; ++k) {
    double a = -2.0 * pi * k / m;
    t->fft_twiddle[2 * k] = static_cast<float>(std::cos(a));
    t->fft_twiddle[2 * k + 1] = static_cast<float>(std::sin(a));
  }
  // Runs up to and including m / 2, because the split and merge loops both reach that middle bin.
  t->real_twiddle.resize(2 * (m / 2 + 1));
  for (uint32_t j = 0; j <= m / 2; ++j) {
    double a = -2.0 * pi * j / n;
    t->real_twiddle[2 * j] = static_cast<float>(std::cos(a));
    t->real_twiddle[2 * j + 1] = static_cast<float>(std::sin(a));
  }
  t->dct_twiddle.resize(2 * (m + 1));
  for (uint32_t j = 0; j <= m; ++j) {
    double a = pi * j / (2.0 * n);
    t->dct_twiddle[2 * j] = static_cast<float>(std::cos(a));
    t->dct_twiddle[2 * j + 1] = static_cast<float>(std::sin(a));
  }
  return t;
}

// Hermitian spectrum X[0..m] (interleaved, in buf) -> Z[0..m-1] whose inverse complex FFT
// gives the even samples in the real parts and the odd samples in the imaginary parts.
void SplitForInverse(const TransformTables& t, float* buf) {
  const uint32_t m = t.m;
  const float* w = t.real_twiddle.data();
  float x0 = buf[0], xm = buf[2 * m];
  buf[0] = 0.5f * (x0 + xm);  // Z[0] = E0 + i O0
  buf[1] = 0.5f * (x0 - xm);
  for (uint32_t j = 1; j <= m / 2; ++j) {
    // Bins j and m - j each depend on both old values, so they are read together before either is
    // written. At j = m / 2 they are the same bin, and the second write is skipped.
    const uint32_t k = m - j;
    float ar = buf[2 * j], ai = buf[2 * j + 1];
    float br = buf[2 * k], bi = -buf[2 * k + 1];  // conj X[m - j]
    float er = 0.5f * (ar + br), ei = 0.5f * (ai + bi);
    float dr = 0.5f * (ar - br), di = 0.5f * (ai - bi);
    // O = d * conj(W^j)
    float wr = w[2 * j], wi = w[2 * j + 1];
    float orr = dr * wr + di * wi, oi = di * wr - dr * wi;
    // Z[j] = E + i O; Z[m - j] = conj(E) + i conj(O)
    buf[2 * j] = er - oi;
    buf[2 * j + 1] = ei + orr;
    if (k != j) {
      buf[2 * k] = er + oi;
      buf[2 * k + 1] = -ei + orr;
    }
  }
}

// Z = FFT of the packed real signal, in buf[0..2m) -> X[0..m] in buf[0..2m+2).
void MergeAfterForward(const TransformTables& t, float* buf) {
  const uint32_t m = t.m;
  const float* w = t.real_twiddle.data();
  float z0r = buf[0], z0i = buf[1];
  for (uint32_t j = 1; j <= m / 2; ++j) {
    const uint32_t k = m - j;
    float ar = buf[2 * j], ai = buf[2 * j + 1];
    float br = buf[2 * k], bi = -buf[2 * k + 1];  // conj Z[m - j]
    float er = 0.5f * (ar + br), ei = 0.5f * (ai + bi);
    // O = -i (Z[j] - conj Z[m-j]) / 2
    float orr = 0.5f * (ai - bi), oi = -0.5f * (ar - br);
    float wr = w[2 * j], wi = w[2 * j + 1];
    float pr = wr * orr - wi * oi, pi = wr * oi + wi * orr;  // W^j O
    // X[j] = E + W^j O; X[m - j] = conj(E - W^j O)
    buf[2 * j] = er + pr;
    buf[2 * j + 1] = ei + pi;
    if (k != j) {
      buf[2 * k] = er - pr;
      buf[2 * k + 1] = -(ei - pi);
    }
  }
  // X[0] and X[m] are the sum and difference of the even and odd totals, both real. X[m] lies past
  // the packed input, which is why buf needs two extra floats.
  buf[0] = z0r + z0i;
  buf[1] = 0.0f;
  buf[2 * m] = z0r - z0i;
  buf[2 * m + 1] = 0.0f;
}

}  // namespace

const TransformTables* TransformTablesFor(uint32_t n) {
  // Only powers of two from 4 to 65536 are accepted; their logarithm, at most 16, is the cache
  // index.
  if (n < 4 || n > 65536 || (n & (n - 1)) != 0) return nullptr;
  static std::mutex lock;
  static std::array<std::unique_ptr<TransformTables>, 17> cache;
  uint32_t bits = 0;
  while ((1u << bits) < n) ++bits;
  std::lock_guard<std::mutex> guard(lock);
  // A filled slot is never replaced, so the returned pointer stays valid after the lock is
  // released. When memory runs out the slot stays empty, and a later call tries again.
  if (!cache[bits]) {
    try {
      cache[bits] = BuildTables(n);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  return cache[bits].get();
}

void ComplexFft(const TransformTables& t, float* z, bool inverse) {
  const uint32_t m = t.m;
  const uint32_t* rev = t.bit_reverse.data();
  for (uint32_t i = 0; i < m; ++i) {
    uint32_t r = rev[i];
    // Swapping only when r > i exchanges each pair once; a second swap would undo the first.
    if (r > i) {
      float a = z[2 * i], b = z[2 * i + 1];
      z[2 * i] = z[2 * r];
      z[2 * i + 1] = z[2 * r + 1];
      z[2 * r] = a;
      z[2 * r + 1] = b;
    }
  }
  // First stage: butterflies of length 2 need no twiddles.
  for (uint32_t i = 0; i + 1 < m; i += 2) {
    float ar = z[2 * i], ai = z[2 * i + 1], br = z[2 * i + 2], bi = z[2 * i + 3];
    z[2 * i] = ar + br;
    z[2 * i + 1] = ai + bi;
    z[2 * i + 2] = ar - br;
    z[2 * i + 3] = ai - bi;
  }
  const float* tw = t.fft_twiddle.data();
  // Negating the sines conjugates the twiddles, which turns the forward transform into the
  // inverse, without the division by m.
  const float sign = inverse ? -1.0f : 1.0f;
  for (uint32_t half = 2; half < m; half *= 2) {
    // The table is spaced for the full length m, so shorter stages skip through it. With m = 16
    // and half = 2 the stride is 4, and k = 1 picks entry 4, a turn of -90 degrees.
    const uint32_t stride = m / (2 * half);
    for (uint32_t start = 0; start < m; start += 2 * half) {
      float* a = z + 2 * start;
      float* b = a + 2 * half;
      for (uint32_t k = 0; k < half; ++k) {
        const float wr = tw[2 * k * stride], wi = sign * tw[2 * k * stride + 1];
        const float br = b[2 * k], bi = b[2 * k + 1];
        const float pr = br * wr - bi * wi, pi = br * wi + bi * wr;
        const float ar = a[2 * k], ai = a[2 * k + 1];
        a[2 * k] = ar + pr;
        a[2 * k + 1] = ai + pi;
        b[2 * k] = ar - pr;
        b[2 * k + 1] = ai - pi;
      }
    }
  }
}

void ForwardRealTransform(const TransformTables& t, const float* x, float* c, float* buf) {
  const uint32_t n = t.n, m = t.m;
  if (buf != x) std::memmove(buf, x, n * sizeof(float));
  ComplexFft(t, buf, false);
  MergeAfterForward(t, buf);
  c[0] = buf[0];
  c[1] = buf[2 * m];
  for (uint32_t j = 1; j < m; ++j) {
    c[2 * j] = buf[2 * j];
    c[2 * j + 1] = -buf[2 * j + 1];
  }
}

void InverseRealTransform(const TransformTables& t, const float* c, float* y, float* buf) {
  const uint32_t n = t.n, m = t.m;
  // Both are saved before buf is written, so c and buf may be the same array. The output may also
  // replace c, as y is filled last.
  const float c0 = c[0], c1 = c[1];
  for (uint32_t j = 1; j < m; ++j) {
    buf[2 * j] = c[2 * j];
    buf[2 * j + 1] = -c[2 * j + 1];
  }
  buf[0] = c0;
  buf[1] = 0.0f;
  buf[2 * m] = c1;
  buf[2 * m + 1] = 0.0f;
  SplitForInverse(t, buf);
  ComplexFft(t, buf, true);
  if (y != buf) std::memcpy(y, buf, n * sizeof(float));
}

void ForwardCosineTransform(const TransformTables& t, const float* x, float* c, float* buf) {
  const uint32_t n = t.n, m = t.m;
  // Even samples ascending, then odd samples descending.
  for (uint32_t i = 0; i < m; ++i) {
    // For n = 8 the order becomes x0 x2 x4 x6 x7 x5 x3 x1. x and buf must not overlap, since
    // writes at the far end come before those inputs are read.
    buf[i] = x[2 * i];
    buf[n - 1 - i] = x[2 * i + 1];
  }
  ComplexFft(t, buf, false);
  MergeAfterForward(t, buf);
  const float* d = t.dct_twiddle.data();
  c[0] = buf[0];
  for (uint32_t j = 1; j <= m; ++j) {
    // U = conj(T^j) V[j]; C[j] = Re U, C[N - j] = -Im U
    const float vr = buf[2 * j], vi = buf[2 * j + 1];
    const float tr = d[2 * j], ti = d[2 * j + 1];
    const float ur = vr * tr + vi * ti, ui = vi * tr - vr * ti;
    c[j] = ur;
    // At j = m both indices name the same coefficient, which is already stored.
    if (j < m) c[n - j] = -ui;
  }
}

void InverseCosineTransform(const TransformTables& t, const float* c, float* y, float* buf) {
  const uint32_t n = t.n, m = t.m;
  const float* d = t.dct_twiddle.data();
  // V[j] = T^j (C[j] - i C[N - j]) with C[0] = 2 c[0] and C[N] = 0.
  buf[0] = 2.0f * c[0];
  buf[1] = 0.0f;
  for (uint32_t j = 1; j <= m; ++j) {
    const float a = c[j], b = -c[n - j];
    const float tr = d[2 * j], ti = d[2 * j + 1];
    buf[2 * j] = a * tr - b * ti;
    buf[2 * j + 1] = a * ti + b * tr;
  }
  buf[2 * m + 1] = 0.0f;  // the middle bin is real: C[m] sqrt(2)
  SplitForInverse(t, buf);
  ComplexFft(t, buf, true);
  for (uint32_t i = 0; i < m; ++i) {
    // Undoes the forward reordering: the first half of buf gives the even samples, the second
    // half, read backwards, the odd ones.
    y[2 * i] = buf[i];
    y[2 * i + 1] = buf[n - 1 - i];
  }
}

}  // namespace veld::audio
