/*
 * Codes one plane of 8x8 block decisions and draws the same result into the model plane.
 * EncWritePlane first walks the blocks, sorting their parameters into value streams and per-row
 * raw bits. It then plans refills, the batches in which each stream's values are sent, so that a
 * batch is in place before the row that needs it. Finally it emits the batches twice through Sink,
 * once to count symbols for choosing the trees and once to write them. A nonzero seed replaces the
 * default choices with random ones that follow the same limits.
 */
#include "veld/enc/plane_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "veld/enc/coef_writer.h"
#include "veld/enc/tree_writer.h"
#include "veld/video/quant_tables.h"
#include "veld/video/scan_tables.h"
#include "veld/video/transform.h"
#include "veld/video/video_decoder.h"
#include "veld/video/video_levels.h"

using namespace veld::video;

namespace veld::enc {

namespace {

// Old revisions store colours as a wrapped offset: shown 200 becomes 72 and shown 100 becomes 156.
// Shown 0 would give 0, the code of 128, so EncColourShown must have turned it into 1 beforehand.
uint8_t CodedColour(uint8_t shown, bool old) {
  if (!old) return shown;
  if (shown >= 128) return static_cast<uint8_t>(shown - 128);
  return static_cast<uint8_t>(256 - shown);  // shown 1 to 127
}

// Symbols and raw bits of the value streams: counted on the first run, written on the
// second, so that trees can be chosen before anything is written.
struct Sink {
  bool counting = true;
  uint32_t freq[kTreeCount][16] = {};
  EncTree trees[kTreeCount];
  BitWriter* w = nullptr;
  void Sym(int tree, uint32_t v) {
    if (counting)
      ++freq[tree][v & 15];
    else
      EncWriteSymbol(*w, trees[tree], v);
  }
  void Bits(uint32_t v, uint32_t n) {
    if (!counting) w->Put(v, n);
  }
};

struct Refill {
  int stream;
  uint32_t from, count;  // values [from, from + count); count 0 closes the stream
  bool flag;             // repeat path (all values equal)
  bool runs;             // block types: use run codes
};

struct Writer {
  const EncPlaneOptions* opt;
  EncRng rng{1};
  bool random = false;
  bool old = false;
  // Values pile up here for the whole plane, in block order, and are cut into refills only after
  // the walk.
  std::vector<uint32_t> vals[VELD_STREAM_COUNT];
  // Bits that belong to no stream, such as coefficients, residues and scan numbers; they follow
  // the row's refills in the output.
  std::vector<BitList> row_bits;
  uint32_t count = 0;
};

uint32_t SignedOffset(int32_t v) { return static_cast<uint32_t>(v < 0 ? -v : v); }

// The magnitude must be at most 15, which the motion clamp in EncWritePlane ensures. A sign bit
// follows only when the value is not zero.
void EmitOffset(Sink& k, int tree, int32_t v, bool symbol) {
  uint32_t m = SignedOffset(v);
  if (symbol)
    k.Sym(tree, m);
  else
    k.Bits(m, 4);
  if (m) k.Bits(v < 0 ? 1 : 0, 1);
}

// Must make the same Sym calls in the counting and the writing pass, or a symbol could meet a tree
// that was never told of it. prev_high carries over from one colour refill to the next.
void EmitRefill(Sink& k, const Refill& r, const std::vector<uint32_t>& v, uint32_t width,
                uint32_t& prev_high) {
  k.Bits(r.count, width);
  if (r.count == 0) return;
  const uint32_t* a = v.data() + r.from;
  const uint32_t n = r.count;
  switch (r.stream) {
    case kStreamTypes:
    case kStreamSubTypes: {
      int tree = r.stream == kStreamTypes ? kTreeTypes : kTreeSubTypes;
      k.Bits(r.flag, 1);
      if (r.flag) {
        k.Bits(a[0], 4);
        break;
      }
      // Run codes repeat the last type sent, taken as 0 at the start of each refill, so a leading
      // run of type 0 needs no plain symbol first. A rest shorter than the run lengths goes out as
      // plain symbols.
      uint32_t last = 0;
      for (uint32_t i = 0; i < n;) {
        if (r.runs && a[i] == last) {
          uint32_t rep = 0;
          while (i + rep < n && a[i + rep] == last) ++rep;
          int j = 3;  // the longest run code that fits
          while (j >= 0 && kTypeRunLengths[j] > rep) --j;
          if (j >= 0) {
            k.Sym(tree, kTypeRunSymbol + static_cast<uint32_t>(j));
            i += kTypeRunLengths[j];
            continue;
          }
        }
        k.Sym(tree, a[i]);
        last = a[i];
        ++i;
      }
      break;
    }
    case kStreamColours: {
      // The tree for the high half is picked by the previous colour's high half. After 0x3F,
      // colour 0x4A sends 4 with the fourth high tree and then 10 with the shared low tree.
      auto colour = [&](uint32_t c) {
        k.Sym(kTreeColourHigh + static_cast<int>(prev_high), c >> 4);
        k.Sym(kTreeColourLow, c & 15);
        prev_high = c >> 4;
      };
      k.Bits(r.flag, 1);
      if (r.flag) {
        colour(a[0]);
      } else {
        for (uint32_t i = 0; i < n; ++i) colour(a[i]);
      }
      break;
    }
    case kStreamPatterns:
      for (uint32_t i = 0; i < n; ++i) {
        // The low half goes first, so 0x2C sends 12 and then 2.
        k.Sym(kTreePatterns, a[i] & 15);
        k.Sym(kTreePatterns, a[i] >> 4);
      }
      break;
    case kStreamDx:
    case kStreamDy: {
      int tree = r.stream == kStreamDx ? kTreeDx : kTreeDy;
      k.Bits(r.flag, 1);
      if (r.flag) {
        EmitOffset(k, tree, static_cast<int8_t>(a[0]), false);
      } else {
        for (uint32_t i = 0; i < n; ++i) EmitOffset(k, tree, static_cast<int8_t>(a[i]), true);
      }
      break;
    }
    case kStreamIntraDc:
    case kStreamInterDc: {
      // The first DC value is sent whole, in the ranges CanStart checks; the others follow as
      // differences from their neighbour.
      if (r.stream == kStreamIntraDc) {
        k.Bits(a[0], 11);
      } else {
        int32_t f = static_cast<int16_t>(a[0]);
        k.Bits(SignedOffset(f), 10);
        if (f) k.Bits(f < 0 ? 1 : 0, 1);
      }
      for (uint32_t i = 1; i < n;) {
        // Up to eight differences share one bit width. For 100, 103, 98 the differences are 3 and
        // -5, so the width is 3 and each takes three bits and a sign. Width 0 means all are zero
        // and nothing follows.
        uint32_t end = std::min(n, i + 8);
        uint32_t len = 0;
        for (uint32_t j = i; j < end; ++j)
          len = std::max(len, uint32_t(std::bit_width(SignedOffset(static_cast<int16_t>(a[j] - a[j - 1])))));
        k.Bits(len, 4);
        for (uint32_t j = i; j < end; ++j) {
          if (!len) continue;
          int32_t d = static_cast<int16_t>(a[j] - a[j - 1]);
          k.Bits(SignedOffset(d), len);
          if (d) k.Bits(d < 0 ? 1 : 0, 1);
        }
        i = end;
      }
      break;
    }
    default:
      k.Bits(r.flag, 1);
      if (r.flag) {
        k.Bits(a[0], 4);
      } else {
        for (uint32_t i = 0; i < n; ++i) k.Sym(kTreeRuns, a[i]);
      }
      break;
  }
}

// Whether a refill can start at value index i of stream s.
bool CanStart(int s, const std::vector<uint32_t>& v, size_t i) {
  // Ending at the last value is fine, because no later refill has to send a first value.
  if (i >= v.size()) return true;
  if (s == kStreamIntraDc) return v[i] <= 2047;
  if (s == kStreamInterDc) {
    int32_t f = static_cast<int16_t>(v[i]);
    return f >= -1023 && f <= 1023;
  }
  return true;
}

// Whether values [from, from + n) can be coded in one refill.
bool CanCode(int s, const std::vector<uint32_t>& v, size_t from, size_t n) {
  if (s != kStreamIntraDc && s != kStreamInterDc) return true;
  // A difference of -32768 has a magnitude 16 bits wide, and the 4-bit width field stops at 15.
  for (size_t j = from + 1; j < from + n; ++j)
    if (static_cast<uint16_t>(v[j] - v[j - 1]) == 0x8000) return false;
  return true;
}

// Run-fill bits and stream values for 64 shown samples (row-major).
void RunFillOut(Writer& wr, BitList& bits, const EncBlock& b, uint8_t out[64]) {
  const uint8_t* scan = kRunScan[b.scan & 15];
  uint8_t seq[64];
  for (int i = 0; i < 64; ++i) seq[i] = b.colours[scan[i]];
  bits.Put(b.scan & 15u, 4);
  int i = 0;
  while (i < 63) {
    int rep = 1;
    while (i + rep < 64 && rep < 16 && seq[i + rep] == seq[i]) ++rep;
    int n;
    bool fill;
    if (wr.random) {
      // A random fill may be shorter than the repeat but never longer, so the samples stay the
      // same.
      fill = wr.rng.Below(2) == 0;
      n = fill ? 1 + static_cast<int>(wr.rng.Below(static_cast<uint32_t>(rep)))
               : 1 + static_cast<int>(wr.rng.Below(static_cast<uint32_t>(std::min(16, 64 - i))));
    } else if (rep >= 2) {
      fill = true;
      n = rep;
    } else {
      fill = false;
      // The literal stops before the next equal pair, leaving that pair to a fill.
      n = 1;
      while (i + n < 64 && n < 16 && !(i + n + 1 < 64 && seq[i + n] == seq[i + n + 1])) ++n;
    }
    bits.PutBit(fill ? 1 : 0);
    wr.vals[kStreamRuns].push_back(static_cast<uint32_t>(n - 1));
    if (fill) {
      wr.vals[kStreamColours].push_back(CodedColour(seq[i], wr.old));
    } else {
      for (int k = 0; k < n; ++k) wr.vals[kStreamColours].push_back(CodedColour(seq[i + k], wr.old));
    }
    i += n;
  }
  // A single sample left over has no fill bit or run length, only its colour.
  if (i == 63) wr.vals[kStreamColours].push_back(CodedColour(seq[63], wr.old));
  for (int k = 0; k < 64; ++k) out[k] = b.colours[k];
}

void PatternOut(Writer& wr, const EncBlock& b, uint8_t out[64]) {
  wr.vals[kStreamColours].push_back(CodedColour(b.colours[0], wr.old));
  wr.vals[kStreamColours].push_back(CodedColour(b.colours[1], wr.old));
  for (int r = 0; r < 8; ++r) {
    wr.vals[kStreamPatterns].push_back(b.patterns[r]);
    // The lowest bit is the leftmost sample: pattern 0x03 gives the first two columns colours[1]
    // and the other six colours[0].
    for (int j = 0; j < 8; ++j) out[r * 8 + j] = b.colours[(b.patterns[r] >> j) & 1];
  }
}

void RawOut(Writer& wr, const EncBlock& b, uint8_t out[64]) {
  for (int k = 0; k < 64; ++k) {
    wr.vals[kStreamColours].push_back(CodedColour(b.colours[k], wr.old));
    out[k] = b.colours[k];
  }
}

// The DC value goes to its stream, while the other coefficients and the quantiser go to the row
// bits. b.coef is in scan order and coef in block order, ready for the transform.
void IntraOut(Writer& wr, BitList& bits, const EncBlock& b, int16_t coef[64]) {
  wr.vals[kStreamIntraDc].push_back(b.dc);
  std::memset(coef, 0, 64 * sizeof(int16_t));
  coef[0] = static_cast<int16_t>(b.dc);
  int16_t scan_coef[64] = {};
  for (int k = 1; k < 64; ++k) {
    // -32768 is raised by one because its magnitude does not fit in int16_t.
    scan_coef[k] = std::max<int16_t>(b.coef[k], -32767);
    coef[kCoefScan[k]] = scan_coef[k];
  }
  EncWriteCoefficients(bits, scan_coef);
  bits.Put(b.q & 15u, 4);
}

EncBlock Shown(const EncBlock& b, uint32_t flags) {
  EncBlock s = b;
  for (auto& c : s.colours) c = EncColourShown(c, flags);
  return s;
}

}  // namespace

uint8_t EncColourShown(uint8_t c, uint32_t movie_flags) {
  return (movie_flags & VELD_REV_OLDCODES) && c == 0 ? 1 : c;
}

bool EncWritePlane(BitWriter& out, const EncBlock* blocks, int32_t width, int32_t height,
                   uint8_t* dst, const uint8_t* ref, int32_t pitch, uint8_t* map, int32_t map_stride,
                   int32_t cell_step, const uint32_t stream_sizes[VELD_STREAM_COUNT], uint32_t movie_flags,
                   const EncPlaneOptions& options, uint32_t* out_count) {
  Writer wr;
  wr.opt = &options;
  wr.random = options.seed != 0;
  wr.rng = EncRng(options.seed);
  wr.old = (movie_flags & VELD_REV_OLDCODES) != 0;
  const int32_t cols = width / 8, rows = height / 8;
  const int32_t cells = MapCells(cols, cell_step);
  const bool same_set = dst == ref;
  std::vector<size_t> row_end[VELD_STREAM_COUNT];
  wr.row_bits.resize(static_cast<size_t>(rows));
  uint8_t* map_row = map;
  uint32_t count = 0;

  // Walk the blocks as the decoder will: collect stream values and raw bits per row and
  // update the model.
  for (int32_t row = 0; row < rows; ++row) {
    const int32_t y = row * 8;
    const bool odd_row = (y & 8) != 0;
    BitList& bits = wr.row_bits[static_cast<size_t>(row)];
    for (int32_t c = 0; c < cols;) {
      // Colours are adjusted before use so that the stream and the model carry the same value.
      const EncBlock b = Shown(blocks[row * cols + c], movie_flags);
      const int32_t x = c * 8;
      const int32_t cell = MapCell(c, cell_step);
      uint8_t* d = dst + static_cast<intptr_t>(y) * pitch + x;
      uint8_t tmp[64];
      int16_t coef[64];
      wr.vals[kStreamTypes].push_back(b.type);
      switch (b.type) {
        case kBlockSkip:
          // With a single plane set the samples are already in place.
          if (!same_set)
            for (int r = 0; r < 8; ++r) std::memcpy(d + r * pitch, ref + (y + r) * pitch + x, 8);
          // A skipped block counts only if no block so far in this frame, in this plane or an
          // earlier one sharing the map, has marked its cell.
          if (map[map_row - map + cell] == 0) ++count;
          break;
        case kBlockScaled: {
          // A scaled block spans two rows. Its entry on the odd row sends only the type, since the
          // even row has already sent the parameters and drawn all 16 lines.
          if (!odd_row) {
            wr.vals[kStreamSubTypes].push_back(b.sub);
            bool draws = true;
            switch (b.sub) {
              case kBlockRun: RunFillOut(wr, bits, b, tmp); break;
              case kBlockIntra:
                IntraOut(wr, bits, b, coef);
                TransformBlock(coef, QuantIntraTable(b.q & 15), tmp);
                break;
              case kBlockFill:
                wr.vals[kStreamColours].push_back(CodedColour(b.colours[0], wr.old));
                std::memset(tmp, b.colours[0], 64);
                break;
              case kBlockPattern: PatternOut(wr, b, tmp); break;
              case kBlockRaw: RawOut(wr, b, tmp); break;
              // Other subtypes send their number and leave the model's samples as they were.
              default: draws = false; break;
            }
            // The doubled block is cut off at the right and bottom edges of the plane.
            if (draws) PutDoubled(tmp, d, pitch, std::min(16, width - x), std::min(16, height - y));
          }
          MarkScaledBlock(map_row, c, cell_step, cells);
          c += 2;
          continue;
        }
        case kBlockMotion:
        case kBlockResidue:
        case kBlockInter: {
          int32_t dx = std::clamp<int32_t>(b.dx, -15, 15), dy = std::clamp<int32_t>(b.dy, -15, 15);
          wr.vals[kStreamDx].push_back(static_cast<uint8_t>(dx));
          wr.vals[kStreamDy].push_back(static_cast<uint8_t>(dy));
          // Only the source position is held inside the plane; the vector is sent as it is. At x =
          // 0 with dx = -5 the stream gets -5 and the copy starts at column 0.
          int32_t sx = std::clamp(x + dx, 0, width - 8), sy = std::clamp(y + dy, 0, height - 8);
          // The source is copied out first because it may overlap the block being drawn when dst
          // and ref are the same plane.
          uint8_t src[64];
          for (int r = 0; r < 8; ++r) std::memcpy(src + r * 8, ref + (sy + r) * pitch + sx, 8);
          if (b.type == kBlockMotion) {
            for (int r = 0; r < 8; ++r) std::memcpy(d + r * pitch, src + r * 8, 8);
          } else if (b.type == kBlockResidue) {
            int32_t res[64], decoded[64];
            for (int k = 0; k < 64; ++k) res[k] = std::clamp(b.residue[k], -255, 255);
            EncWriteResidue(bits, res, decoded, wr.random ? &wr.rng : nullptr);
            uint8_t add[64];
            // The model adds the residue as coded, not as asked for. Sums wrap at 256: -3 is
            // stored as 253, and 10 + 253 gives 7.
            for (int k = 0; k < 64; ++k) add[kCoefScan[k]] = static_cast<uint8_t>(decoded[k]);
            for (int r = 0; r < 8; ++r)
              for (int k = 0; k < 8; ++k)
                d[r * pitch + k] = static_cast<uint8_t>(src[r * 8 + k] + add[r * 8 + k]);
          } else {
            wr.vals[kStreamInterDc].push_back(b.dc);
            int16_t scan_coef[64] = {};
            std::memset(coef, 0, sizeof(coef));
            coef[0] = static_cast<int16_t>(b.dc);
            for (int k = 1; k < 64; ++k) {
              scan_coef[k] = std::max<int16_t>(b.coef[k], -32767);
              coef[kCoefScan[k]] = scan_coef[k];
            }
            EncWriteCoefficients(bits, scan_coef);
            bits.Put(b.q & 15u, 4);
            uint8_t add[64];
            TransformBlock(coef, QuantInterTable(b.q & 15), add);
            for (int r = 0; r < 8; ++r)
              for (int k = 0; k < 8; ++k)
                d[r * pitch + k] = static_cast<uint8_t>(src[r * 8 + k] + add[r * 8 + k]);
          }
          map_row[cell] = 1;
          break;
        }
        case kBlockRun:
          RunFillOut(wr, bits, b, tmp);
          for (int r = 0; r < 8; ++r) std::memcpy(d + r * pitch, tmp + r * 8, 8);
          map_row[cell] = 1;
          break;
        case kBlockIntra:
          IntraOut(wr, bits, b, coef);
          TransformIntraPut(coef, QuantIntraTable(b.q & 15), d, pitch);
          map_row[cell] = 1;
          break;
        case kBlockFill:
          wr.vals[kStreamColours].push_back(CodedColour(b.colours[0], wr.old));
          for (int r = 0; r < 8; ++r) std::memset(d + r * pitch, b.colours[0], 8);
          map_row[cell] = 1;
          break;
        case kBlockPattern:
          PatternOut(wr, b, tmp);
          for (int r = 0; r < 8; ++r) std::memcpy(d + r * pitch, tmp + r * 8, 8);
          map_row[cell] = 1;
          break;
        case kBlockRaw:
          RawOut(wr, b, tmp);
          for (int r = 0; r < 8; ++r) std::memcpy(d + r * pitch, tmp + r * 8, 8);
          map_row[cell] = 1;
          break;
        // Any other type sends only its number and leaves both the samples and the map alone. With
        // two plane sets those samples are older than the reference picture. Numbers from
        // kBlockTypeCount up make the planning below fail.
        default:
          break;
      }
      ++c;
    }
    // Running totals: the entry for a row is the number of values used up to and including that
    // row.
    for (int s = 0; s < VELD_STREAM_COUNT; ++s) row_end[s].push_back(wr.vals[s].size());
    if (MapRowDone(row, cell_step)) map_row += map_stride;
  }
  if (out_count) *out_count = count;

  // Plan the refills row by row: a stream is refilled when its values are used up, and
  // each refill must end where some row's needs end (values may carry to later rows).
  std::vector<std::vector<Refill>> plan(static_cast<size_t>(rows));
  uint32_t field_width[VELD_STREAM_COUNT];
  for (int s = 0; s < VELD_STREAM_COUNT; ++s) {
    const std::vector<uint32_t>& v = wr.vals[s];
    field_width[s] = static_cast<uint32_t>(veld::video::CountFieldWidth(s, width));
    const uint32_t cap = IsDcStream(s) ? stream_sizes[s] / 2 : stream_sizes[s];
    // A refill is limited by the stream's buffer and by its count field; a 9-bit field allows at
    // most 511 values.
    const uint32_t max_count = std::min(cap, (1u << field_width[s]) - 1u);
    if ((s == kStreamTypes || s == kStreamSubTypes) && std::any_of(v.begin(), v.end(), [](uint32_t x) { return x >= kBlockTypeCount; }))
      return false;
    if (!CanStart(s, v, 0)) return false;
    size_t provided = 0;
    bool closed = false;
    for (int32_t row = 0; row < rows && !closed; ++row) {
      size_t before = row == 0 ? 0 : row_end[s][static_cast<size_t>(row - 1)];
      // Earlier refills still cover this row. Suppose four rows need 3, 0, 5 and 4 values and the
      // limit is 8: the totals are 3, 3, 8, 12, row 0 fetches 8, rows 1 and 2 fetch nothing, and
      // row 3 fetches the last 4.
      if (provided > before) continue;
      // Rows remain but no values do, so one empty refill closes the stream; a stream with no
      // values closes at row 0.
      if (provided == v.size()) {
        plan[static_cast<size_t>(row)].push_back({s, static_cast<uint32_t>(provided), 0, false, false});
        closed = true;
        continue;
      }
      std::vector<size_t> cand;
      for (int32_t k = row; k < rows; ++k) {
        size_t e = row_end[s][static_cast<size_t>(k)];
        if (e <= provided || (!cand.empty() && cand.back() == e)) continue;
        if (e - provided > max_count) break;
        // The value at e will open the next refill, so it must be one that can be sent whole.
        if (CanStart(s, v, e) && CanCode(s, v, provided, e - provided)) cand.push_back(e);
      }
      // This happens, for example, when one row needs more values than a refill can hold.
      if (cand.empty()) return false;
      // The longest refill is the default, which keeps the number of count fields low.
      size_t e = wr.random ? cand[wr.rng.Below(static_cast<uint32_t>(cand.size()))] : cand.back();
      Refill r{s, static_cast<uint32_t>(provided), static_cast<uint32_t>(e - provided), false, true};
      bool same = std::all_of(v.begin() + static_cast<ptrdiff_t>(provided), v.begin() + static_cast<ptrdiff_t>(e),
                              [&](uint32_t x) { return x == v[provided]; });
      // Pattern and DC refills have no flag bit, so their repeats are not shortened this way.
      bool has_flag = s != kStreamPatterns && s != kStreamIntraDc && s != kStreamInterDc;
      r.flag = has_flag && same && (!wr.random || wr.rng.Below(2) == 0);
      r.runs = !wr.random || wr.rng.Below(2) == 0;
      plan[static_cast<size_t>(row)].push_back(r);
      provided = e;
    }
  }
  for (auto& row_plan : plan)
    std::sort(row_plan.begin(), row_plan.end(), [](const Refill& a, const Refill& b) { return a.stream < b.stream; });

  // Count the symbols, choose the trees, then write.
  Sink sink;
  uint32_t prev_high = 0;
  for (auto& row_plan : plan)
    for (const Refill& r : row_plan) EmitRefill(sink, r, wr.vals[r.stream], field_width[r.stream], prev_high);
  // The trees come before all the data they code, so the counting pass has to be complete here.
  for (int t = 0; t < kTreeCount; ++t) sink.trees[t] = EncChooseTree(sink.freq[t], wr.random ? &wr.rng : nullptr);
  for (int t = 0; t < kTreeCount; ++t) EncWriteTree(out, sink.trees[t], wr.random ? &wr.rng : nullptr);
  sink.counting = false;
  sink.w = &out;
  // Starting again from 0 makes the second pass pick the same colour trees as the first.
  prev_high = 0;
  for (int32_t row = 0; row < rows; ++row) {
    for (const Refill& r : plan[static_cast<size_t>(row)])
      EmitRefill(sink, r, wr.vals[r.stream], field_width[r.stream], prev_high);
    // The raw bits of a row come after its refills, so its stream values are at hand when they are
    // read.
    wr.row_bits[static_cast<size_t>(row)].WriteTo(out);
  }
  out.AlignWord();
  return true;
}

}  // namespace veld::enc
