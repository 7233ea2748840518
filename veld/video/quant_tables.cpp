/*
 * Builds the 16 intra and 16 inter multiplier tables at compile time and hands out pointers into
 * them. Each entry is a base value in thousandths, scaled by the fraction of its quantiser index
 * and rounded; a short list of exceptions then overwrites single entries. The accessors only pick
 * a row, so no set-up call is needed.
 */
#include "veld/video/quant_tables.h"

#include <array>
#include <cstddef>

namespace veld::video {

namespace {

// Base multipliers in thousandths, natural position order.
constexpr int64_t kIntraBase[64] = {
    65536000, 90901049, 85626914, 91511347, 65536000, 61145923, 48768266, 24861847,
    124988940, 173364640, 192997886, 160332487, 147714200, 98203179, 67643528, 42321726,
    144495414, 200420897, 181800049, 163615726, 139143737, 121938909, 83992974, 42819244,
    130042442, 180374049, 169908640, 147250256, 163757147, 128663166, 88624726, 38536305,
    118784000, 164758147, 144495414, 130042442, 151552000, 109419026, 75369140, 36162682,
    102982616, 129449640, 121938909, 143800000, 119073653, 88498506, 60958834, 30188640,
    77585881, 122988226, 115852379, 104264392, 84236095, 66183864, 57585153, 29356653,
    51983862, 72103682, 85638494, 74414935, 63284698, 61265179, 42200192, 25878528,
};
constexpr int64_t kInterBase[64] = {
    65536000, 96582360, 90978596, 86694962, 73728000, 57927718, 42118049, 21471596,
    107944994, 149724000, 148459929, 133610404, 113626308, 89275621, 61494119, 32916899,
    112385327, 155882923, 146838506, 132151159, 112385327, 92505371, 63718811, 32483565,
    105960506, 146971445, 138444077, 124596386, 110776892, 87036847, 59952026, 30563274,
    94208000, 130670256, 123088689, 110776892, 98304000, 77236962, 53201744, 28252095,
    77236962, 107130744, 100914951, 94605274, 83673371, 65741744, 45283702, 23085429,
    55418484, 83017055, 78200360, 70378462, 59851962, 47025384, 33591339, 17124718,
    31642347, 43889200, 44295774, 39865140, 33902516, 27524940, 18959506, 10289049,
};

// Scale factor of each quantiser index as a fraction.
constexpr int64_t kNum[16] = {1, 4, 5, 2, 8, 7, 4, 5, 6, 8, 12, 17, 22, 28, 34, 44};
// Index 1 stands for 4/3 and index 5 for 7/2. Keeping the two parts separate leaves the rounding
// as the only inexact step.
constexpr int64_t kDen[16] = {1, 3, 3, 1, 3, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// Replacement for entry n of table q, one away from the rounded product. For {2, 21} the product
// 121938.909 x 5 / 3 = 203231.515 rounds to 203232, while the table holds 203231.
struct Exception {
  int q, n;
  uint32_t value;
};
constexpr Exception kIntraExceptions[] = {
    {2, 21, 203231},  {2, 42, 203231},   {6, 53, 264736},   {7, 10, 964990},
    {11, 28, 2783872}, {11, 33, 2800889}, {12, 10, 4245954}, {14, 10, 6561929},
    {14, 17, 6814311}, {14, 53, 2250252},
};
constexpr Exception kInterExceptions[] = {
    {6, 27, 498385},    {10, 27, 1495156}, {11, 27, 2118138},
    {12, 19, 2907326}, {13, 27, 3488698}, {14, 19, 4493140},
};

using Set = std::array<std::array<uint32_t, 64>, 16>;

// base x f rounded to the nearest integer, halves upward, in exact integer arithmetic.
template <std::size_t N>
constexpr Set BuildSet(const int64_t (&base)[64], const Exception (&ex)[N]) {
  Set s{};
  // Adding half the divisor does the rounding: 85626914 at index 0 gives (171253828 + 1000) / 2000
  // = 85627. The products need 64 bits; the quotients fit in 32.
  for (int q = 0; q < 16; ++q)
    for (int n = 0; n < 64; ++n)
      s[q][n] = static_cast<uint32_t>((2 * base[n] * kNum[q] + 1000 * kDen[q]) / (2000 * kDen[q]));
  // Must follow the loop, which would otherwise overwrite these values.
  for (const Exception& e : ex) s[e.q][e.n] = e.value;
  return s;
}

constexpr Set kIntra = BuildSet(kIntraBase, kIntraExceptions);
constexpr Set kInter = BuildSet(kInterBase, kInterExceptions);

static_assert(kIntra[0][0] == 65536 && kIntra[0][1] == 90901 && kIntra[0][2] == 85627 &&
              kIntra[0][3] == 91511);
static_assert(kInter[0][0] == 65536 && kInter[0][1] == 96582 && kInter[0][2] == 90979 &&
              kInter[0][3] == 86695);

}  // namespace

// The mask wraps q into range: 16 selects table 0 and -1 selects table 15. The pointer stays valid
// for the whole program.
const uint32_t* QuantIntraTable(int q) { return kIntra[static_cast<unsigned>(q) & 15u].data(); }
const uint32_t* QuantInterTable(int q) { return kInter[static_cast<unsigned>(q) & 15u].data(); }

}  // namespace veld::video
