// Lookup tables of the table-driven arithmetic, built once.
#include "veld/convert/convert_arith.h"

namespace veld::convert {

namespace {

TableArith Build() {
  TableArith t{};
  for (int i = 0; i < 256; ++i) {
    if (i < 16) t.Y[i] = 0;
    else if (i >= 235) t.Y[i] = 255;
    else t.Y[i] = int16_t(((i - 16) * 76392) >> 16);
    // Arithmetic shift of a negative product rounds towards minus infinity, as floor does.
    t.C[i] = int16_t((int32_t(i - 128) * 26572) >> 16);
  }
  return t;
}

}  // namespace

const TableArith& Tables() {
  static const TableArith t = Build();
  return t;
}

}  // namespace veld::convert
