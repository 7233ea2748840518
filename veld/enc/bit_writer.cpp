/*
 * Joins one writer's bits onto another and copies out the bytes, with a partly filled last byte
 * taken from acc_.
 */
#include "veld/enc/bit_writer.h"

namespace veld::enc {

void BitWriter::Append(const BitWriter& other) {
  for (uint8_t b : other.bytes_) Put(b, 8);
  Put(static_cast<uint32_t>(other.acc_), other.fill_);
}

std::vector<uint8_t> BitWriter::Bytes() const {
  std::vector<uint8_t> out = bytes_;
  if (fill_) out.push_back(static_cast<uint8_t>(acc_));
  return out;
}

}  // namespace veld::enc
