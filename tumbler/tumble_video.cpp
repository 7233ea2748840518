// Video decoding: the frame's 4x4 blocks in raster order, in runs of one kind taken from
// the block-type tree, written into the destination with the movie's row placement.
// Writes that would fall outside the destination are dropped.
#include <algorithm>
#include <cstring>

#include "tumbler/tumble_internal.h"

namespace veld::tumbler {
namespace {

// Where a block's pixels go.
struct Placer {
  uint8_t* dest;
  int64_t left, top, pitch, height;
  // 0 writes each coded row once, 1 writes it to two rows in succession, and 2 writes it to every
  // second row, leaving the rows between untouched.
  int placement;

  void PutRow(int64_t row, int64_t col, const uint8_t px[4]) const {
    if (row < 0 || row >= height) return;
    uint8_t* line = dest + row * pitch;
    // Blocks wholly inside the row are copied at once; others are clipped pixel by pixel. With a
    // pitch of 320 and col 318, only the first two pixels are written.
    if (col >= 0 && col + 4 <= pitch) {
      std::memcpy(line + col, px, 4);
      return;
    }
    for (int x = 0; x < 4; ++x)
      if (col + x >= 0 && col + x < pitch) line[col + x] = px[x];
  }
  void Put(uint64_t bx, uint64_t by, const uint8_t px[4][4]) const {
    const int64_t col = left + int64_t(bx) * 4;
    for (int y = 0; y < 4; ++y) {
      // Row 1 of a block with by = 2 is coded row 9; when rows are doubled it lands on rows 18 and
      // 19 below top.
      const int64_t r = int64_t(by) * 4 + y;
      switch (placement) {
        case 0:
          PutRow(top + r, col, px[y]);
          break;
        case 1:
          PutRow(top + 2 * r, col, px[y]);
          PutRow(top + 2 * r + 1, col, px[y]);
          break;
        default:
          PutRow(top + 2 * r, col, px[y]);
          break;
      }
    }
  }
};

// The value decoded first, a, fills the right half, and each value has its left pixel in the low
// byte: a = 0x0403 and b = 0x0201 give 1, 2, 3, 4.
void SetRow(uint8_t row[4], uint32_t a, uint32_t b) {
  row[0] = uint8_t(b);
  row[1] = uint8_t(b >> 8);
  row[2] = uint8_t(a);
  row[3] = uint8_t(a >> 8);
}

}  // namespace

void DecodeVideo(TumbleMovie* m, TumbleState* s) {
  if (!s->dest || !s->video.data || s->pitch <= 0 || s->dest_height <= 0) return;
  // The trees last as long as the movie and their cache cells change while decoding, so values
  // left from another frame would give wrong pixels.
  for (BigTree& t : s->trees) t.ResetCache();
  BigTree& map = s->trees[kTreeMap];
  BigTree& colour = s->trees[kTreeColour];
  BigTree& full = s->trees[kTreeFull];
  BigTree& type = s->trees[kTreeType];
  const Placer out{s->dest, s->left, s->top, s->pitch, s->dest_height, s->placement};
  BitReader br(s->video.data, s->video.size);
  const uint64_t across = m->Width / 4;
  // If either side is under 4 the total is 0, so the loop does not run and the division by across
  // below is never reached with 0.
  const uint64_t total = across * (s->coded_height / 4);
  uint64_t b = 0;
  uint8_t px[4][4];
  while (b < total) {
    // Past the end of the data nothing more can be decoded.
    if (br.Overrun()) break;
    // Bits 0-1 are the kind, bits 2-7 the run length index and the high byte the solid colour:
    // 0x3705 is kind 1, index 1, colour 0x37.
    const uint32_t t = type.Decode(br);
    const uint32_t kind = t & 3;
    const uint64_t end = std::min<uint64_t>(total, b + RunLength((t >> 2) & 63));
    bool twice = false, half = false;
    if (kind == kBlockFull && s->version4) {
      // Both mode bits are read once for the run.
      twice = br.Bit() != 0;
      // This bit is read even when twice is set and takes precedence, or the following bits would
      // be out of step.
      half = br.Bit() != 0;
    }
    if (kind == kBlockSkip) {
      b = end;
      continue;
    }
    if (kind == kBlockSolid) std::memset(px, int(t >> 8) & 0xFF, sizeof px);
    for (; b < end; ++b) {
      if (kind == kBlockMono) {
        const uint32_t c = colour.Decode(br);
        const uint32_t bits = map.Decode(br);
        // Bit 0 is the top-left pixel, going right and then down; a set bit picks the high byte of
        // c, a clear one the low byte.
        for (int i = 0; i < 16; ++i) px[i / 4][i % 4] = uint8_t((bits >> i) & 1 ? c >> 8 : c);
      } else if (kind == kBlockFull) {
        if (twice) {
          // Two values cover the block as four 2x2 squares.
          const uint32_t a = full.Decode(br);
          const uint32_t c = full.Decode(br);
          const uint8_t top_row[4] = {uint8_t(a), uint8_t(a), uint8_t(a >> 8), uint8_t(a >> 8)};
          const uint8_t low_row[4] = {uint8_t(c), uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 8)};
          std::memcpy(px[0], top_row, 4);
          std::memcpy(px[1], top_row, 4);
          std::memcpy(px[2], low_row, 4);
          std::memcpy(px[3], low_row, 4);
        } else if (half) {
          // Four values give two full rows, each used twice.
          for (int y = 0; y < 4; y += 2) {
            const uint32_t a = full.Decode(br);
            const uint32_t c = full.Decode(br);
            SetRow(px[y], a, c);
            std::memcpy(px[y + 1], px[y], 4);
          }
        } else {
          for (int y = 0; y < 4; ++y) {
            const uint32_t a = full.Decode(br);
            const uint32_t c = full.Decode(br);
            SetRow(px[y], a, c);
          }
        }
      }
      out.Put(b % across, b / across, px);
    }
  }
}

}  // namespace veld::tumbler
