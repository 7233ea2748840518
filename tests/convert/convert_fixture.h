// A frame of decoded planes with its conversion context, for the conversion tests.
#pragma once
#include <cstdint>
#include <random>
#include <vector>

#include "veld/convert/convert_context.h"

struct TestFrame {
  TestFrame(int32_t width, int32_t height, bool alpha, uint32_t mode = 0);
  TestFrame(const TestFrame&) = delete;
  TestFrame& operator=(const TestFrame&) = delete;

  void Fill(uint8_t y, uint8_t u, uint8_t v, uint8_t a = 255);
  void Randomise(uint32_t seed);
  uint8_t* Plane(int slot) { return planes[slot].data(); }

  int32_t width, height;
  std::vector<uint8_t> planes[4];
  std::vector<uint8_t> map;
  VeldPlaneSet set{};
  VeldConvertContext ctx{};
};

// Destination buffer filled with a marker byte.
struct TestBuffer {
  TestBuffer(int32_t pitch, int32_t rows, uint8_t marker = 0xA5)
      : pitch(pitch), rows(rows), bytes(size_t(pitch) * rows + 64, marker) {}
  uint8_t* Row(int32_t r) { return bytes.data() + size_t(r) * pitch; }
  int32_t pitch, rows;
  std::vector<uint8_t> bytes;
};

// Kernels available on this processor, the plain lane reference first.
std::vector<VeldKernels> LaneKernels();
