/*
 * Writes a whole movie file from pictures, palettes and sound in two passes over the same frames.
 * Each picture is cut into 4x4 blocks, each block gets a coding choice, and runs of equal choices
 * become a list of tree values and raw bits. The first pass only counts those values; the trees
 * are then built and written, and the second pass makes the same lists again and encodes them.
 * Both passes must see the same pixels in the same order. The header and frame tables are reserved
 * as zeros and filled in last, once the sizes are known.
 */
#include "tumbler/tumble_writer.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "tumbler/tumble_format.h"
#include "util/endian.h"
#include "util/tovfile.h"

namespace veld::tumbler {
namespace {

// One item of a frame's video stream: a value of one of the four trees, or raw bits.
struct Op {
  uint32_t tree;  // TreeId, or kRawBits
  uint32_t value;
  uint32_t bits;
};
constexpr uint32_t kRawBits = kTreeCount;

struct Block {
  uint8_t px[4][4];
  bool operator==(const Block& o) const { return std::memcmp(px, o.px, 16) == 0; }
};

Block BlockAt(const std::vector<uint8_t>& pic, uint32_t width, uint32_t bx, uint32_t by) {
  Block b;
  for (uint32_t y = 0; y < 4; ++y) std::memcpy(b.px[y], &pic[size_t(by * 4 + y) * width + bx * 4], 4);
  return b;
}

// How a block is coded: its kind, and the full-block mode or the solid colour.
struct Choice {
  uint32_t kind;
  uint32_t detail;  // full: 0 normal, 1 double, 2 half; solid: the colour
  bool operator==(const Choice& o) const { return kind == o.kind && detail == o.detail; }
};

// Tries skip, solid, mono and then the full-block modes, and returns the first that is allowed and
// reproduces the block exactly. A null previous, as for the first entry, rules out skip.
Choice Choose(const WriterOptions& o, const Block& b, const Block* previous) {
  if (o.use_skip && previous && b == *previous) return {kBlockSkip, 0};
  const uint8_t first = b.px[0][0];
  uint8_t other = first;
  bool two = true, one = true;
  for (int i = 0; i < 16; ++i) {
    const uint8_t v = b.px[i / 4][i % 4];
    if (v == first) continue;
    one = false;
    if (other == first) other = v;
    else if (v != other) two = false;
  }
  if (one && o.use_solid) return {kBlockSolid, first};
  // A block of one colour also gets here when solid is not allowed; BlockOps then codes it with
  // both colours equal and an empty map.
  if (two && o.use_mono) return {kBlockMono, 0};
  if (o.version4) {
    const bool rows = std::memcmp(b.px[0], b.px[1], 4) == 0 && std::memcmp(b.px[2], b.px[3], 4) == 0;
    // With `rows` this means that each 2x2 quarter has a single value. Rows 1 and 3 need no test
    // of their own because they equal rows 0 and 2.
    const bool pairs = b.px[0][0] == b.px[0][1] && b.px[0][2] == b.px[0][3] && b.px[2][0] == b.px[2][1] &&
                       b.px[2][2] == b.px[2][3];
    if (rows && pairs && o.use_double) return {kBlockFull, 1};
    if (rows && o.use_half) return {kBlockFull, 2};
  }
  return {kBlockFull, 0};
}

uint32_t Pair(uint8_t low, uint8_t high) { return uint32_t(low) | uint32_t(high) << 8; }

// Appends the values that follow the type value for one block, in stream order. Skip and solid
// blocks add nothing, since their type value already says it all.
void BlockOps(const WriterOptions& o, const Choice& c, const Block& b, std::vector<Op>& ops) {
  if (c.kind == kBlockMono) {
    const uint8_t low = b.px[0][0];
    uint8_t high = low;
    for (int i = 0; i < 16; ++i)
      if (b.px[i / 4][i % 4] != low) high = b.px[i / 4][i % 4];
    // Bit i stands for row i / 4, column i % 4, and is set where the pixel differs from the low
    // colour. A lone high pixel in row 1, column 2 sets bit 6, a map of 64.
    uint32_t map = 0;
    for (int i = 0; i < 16; ++i)
      if (b.px[i / 4][i % 4] != low) map |= 1u << i;
    ops.push_back({kTreeColour, Pair(low, high), 0});
    ops.push_back({kTreeMap, map, 0});
  } else if (c.kind == kBlockFull) {
    if (c.detail == 1) {
      ops.push_back({kTreeFull, Pair(b.px[0][0], b.px[0][2]), 0});
      ops.push_back({kTreeFull, Pair(b.px[2][0], b.px[2][2]), 0});
    } else {
      // Half mode sends rows 0 and 2 only, because Choose found rows 1 and 3 to be copies. In each
      // row the right-hand pair goes before the left-hand one.
      for (int y = 0; y < 4; y += (c.detail == 2 ? 2 : 1)) {
        ops.push_back({kTreeFull, Pair(b.px[y][2], b.px[y][3]), 0});
        ops.push_back({kTreeFull, Pair(b.px[y][0], b.px[y][1]), 0});
      }
    }
  }
}

// The video of one frame as a list of tree values and raw bits.
std::vector<Op> FrameOps(const WriterOptions& o, const std::vector<uint8_t>& pic, const std::vector<uint8_t>* previous) {
  const uint32_t across = o.width / 4, down = o.height / 4;
  const uint64_t total = uint64_t(across) * down;
  std::vector<Block> blocks(total);
  std::vector<Choice> choices(total);
  for (uint64_t i = 0; i < total; ++i) {
    const uint32_t bx = uint32_t(i % across), by = uint32_t(i / across);
    blocks[i] = BlockAt(pic, o.width, bx, by);
    Block prev;
    if (previous) prev = BlockAt(*previous, o.width, bx, by);
    choices[i] = Choose(o, blocks[i], previous ? &prev : nullptr);
  }
  std::vector<Op> ops;
  uint64_t i = 0;
  while (i < total) {
    // Choices compare their detail too, so a run also ends where the solid colour or the
    // full-block mode changes.
    uint64_t run = 1;
    while (i + run < total && choices[i + run] == choices[i]) ++run;
    const Choice c = choices[i];
    const bool last = i + run == total;
    while (run > 0) {
      uint32_t index = 0;
      for (uint32_t k = 0; k < kRunIndexCount; ++k)
        if (RunLength(k) <= run) index = k;
      // Only skip and solid may overshoot, as they carry no values per block. If no length covers
      // the rest, the index found above stands.
      if (last && o.overshoot_last_run && (c.kind == kBlockSkip || c.kind == kBlockSolid) && RunLength(index) < run) {
        // The smallest run that covers the rest, reaching past the end of the frame.
        for (uint32_t k = kRunIndexCount; k-- > 0;)
          if (RunLength(k) >= run) index = k;
      }
      // An overshooting run is cut to the blocks that are left, so that blocks[i + k] stays in
      // range and `run` cannot wrap below zero.
      const uint64_t covered = std::min<uint64_t>(RunLength(index), run);
      ops.push_back({kTreeType, BlockType(c.kind, index, c.kind == kBlockSolid ? c.detail : 0), 0});
      if (c.kind == kBlockFull && o.version4) {
        // Two mode bits follow each type value of a full run: 0 0 for normal, 1 0 for double, 0 1
        // for half.
        ops.push_back({kRawBits, c.detail == 1 ? 1u : 0u, 1});
        ops.push_back({kRawBits, c.detail == 2 ? 1u : 0u, 1});
      }
      for (uint64_t k = 0; k < covered; ++k) BlockOps(o, c, blocks[i + k], ops);
      i += covered;
      run -= covered;
    }
  }
  return ops;
}

// Pads to a multiple of four counted from `start`, not from the beginning of the file. Loose bits
// are completed to a byte first, so that the position counts whole bytes.
void Pad4(TOVFile* f, uint64_t start) {
  TOVFileByteAlign(f);
  while ((TOVFileGetPos(f) - start) % 4) TOVFilePut8(f, 0);
}

struct Closer {
  void operator()(HuffEncoder* h) const { HuffClose(h); }
};

}  // namespace

// Walks the 256 entries and gives each stretch one command: keep, copy from the old palette, or a
// literal colour. Copies read `before`, not entries this chunk has already changed. No entry costs
// more than three bytes, so the chunk is at most 772 bytes long and its length, 193 units of four,
// fits the first byte.
std::vector<uint8_t> PaletteChunk(const uint8_t before[768], const uint8_t after[768]) {
  std::vector<uint8_t> c{0};
  auto same = [&](uint32_t i, uint32_t j) { return std::memcmp(after + 3 * i, before + 3 * j, 3) == 0; };
  uint32_t i = 0;
  while (i < 256) {
    if (same(i, i)) {
      uint32_t k = 1;
      while (i + k < 256 && k < 128 && same(i + k, i + k)) ++k;
      // The top bit marks unchanged entries, with their count less one below it: three entries
      // give 0x82.
      c.push_back(uint8_t(0x80 | (k - 1)));
      i += k;
      continue;
    }
    uint32_t best = 0, from = 0;
    for (uint32_t j = 0; j < 256; ++j) {
      uint32_t k = 0;
      while (i + k < 256 && j + k < 256 && k < 64 && same(i + k, j + k)) ++k;
      if (k > best) best = k, from = j;
    }
    if (best >= 2) {
      // Bit 6 marks a copy, and the limit of 64 keeps its count in six bits. Two entries from old
      // entry 10 give 0x41, 0x0A.
      c.push_back(uint8_t(0x40 | (best - 1)));
      c.push_back(uint8_t(from));
      i += best;
      continue;
    }
    // Six-bit values leave the top two bits clear, which tells a literal colour from the two
    // commands above.
    c.push_back(after[3 * i] & 63);
    c.push_back(after[3 * i + 1] & 63);
    c.push_back(after[3 * i + 2] & 63);
    ++i;
  }
  while (c.size() % 4) c.push_back(0);
  c[0] = uint8_t(c.size() / 4);
  return c;
}

namespace {

class VectorSource : public FrameSource {
 public:
  explicit VectorSource(const std::vector<WriterFrame>& frames) : frames_(frames) {}
  uint32_t Count() const override { return uint32_t(frames_.size()); }
  const WriterFrame* Frame(uint32_t index) override { return index < frames_.size() ? &frames_[index] : nullptr; }

 private:
  const std::vector<WriterFrame>& frames_;
};

}  // namespace

bool WriteTumblerMovie(const std::string& path, const WriterOptions& o, const std::vector<WriterFrame>& frames,
                       std::vector<WriterTrack>& tracks, std::string* error) {
  VectorSource source(frames);
  return WriteTumblerMovie(path, o, source, tracks, error);
}

bool WriteTumblerMovie(const std::string& path, const WriterOptions& o, FrameSource& source,
                       std::vector<WriterTrack>& tracks, std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  if (o.width % 4 || o.height % 4 || tracks.size() > kTrackCount) return fail("bad picture size or track count");
  const uint32_t count = source.Count();
  const bool ring = (o.flags & kFlagRingFrame) && count > 0;
  const uint32_t entries = count + (ring ? 1 : 0);
  const size_t area = size_t(o.width) * o.height;

  // The pictures in coding order: the ring frame is frame 0 again, after the last. Each is
  // coded against the one before, which is kept.
  std::vector<uint8_t> previous;
  const char* why = nullptr;
  // Maps the entry after the last frame to frame 0, and checks the sizes before anything reads the
  // pixels or the palette.
  auto picture = [&](uint32_t e) -> const WriterFrame* {
    const WriterFrame* f = source.Frame(e < count ? e : 0);
    if (!f) why = "a frame could not be had";
    else if (f->pixels.size() != area || (!f->palette.empty() && f->palette.size() != 768))
      why = "a frame of the wrong size";
    return why ? nullptr : f;
  };

  std::unique_ptr<HuffEncoder, Closer> trees[kTreeCount];
  for (auto& t : trees) {
    t.reset(HuffOpen(0));
    if (!t) return fail("out of memory");
    HuffInitStats(t.get());
  }
  for (uint32_t e = 0; e < entries; ++e) {
    const WriterFrame* frame = picture(e);
    if (!frame) return fail(why);
    const std::vector<Op> frame_ops = FrameOps(o, frame->pixels, e == 0 ? nullptr : &previous);
    previous = frame->pixels;
    // The trees' last values start afresh with every frame, here and in the encoding loop. The two
    // must match, or the counts would not fit the values encoded later.
    for (auto& t : trees) HuffInitLasts(t.get());
    for (const Op& op : frame_ops)
      if (op.tree != kRawBits) HuffAddStat(trees[op.tree].get(), op.value);
  }

  TOVFile* f = TOVFileCreate(65536, path.c_str());
  if (!f) return fail("cannot create the file");
  const uint64_t tables_at = kHeaderBytes;
  // Each entry needs five bytes, four for its size and one for its type. Ten frames and a ring
  // frame make 11 entries, so 55 bytes.
  for (uint64_t i = 0; i < kHeaderBytes + 5ull * entries; ++i) TOVFilePut8(f, 0);
  int32_t tree_sizes[kTreeCount];
  for (uint32_t t = 0; t < kTreeCount; ++t) {
    HuffSetOutput(trees[t].get(), f);
    tree_sizes[t] = HuffStartEncode(trees[t].get());
    if (tree_sizes[t] < 0) {
      TOVFileClose(f);
      return fail("a tree could not be built");
    }
  }
  const uint64_t trees_at = tables_at + 5ull * entries;
  Pad4(f, trees_at);
  const uint64_t trees_size = TOVFileGetPos(f) - trees_at;

  std::vector<uint32_t> sizes(entries);
  std::vector<uint8_t> types(entries);
  uint32_t track_sizes[kTrackCount] = {};
  uint64_t targets[kTrackCount] = {};  // the sound bytes due by the end of this frame
  uint8_t palette[768] = {};  // the decoder's palette, six-bit
  for (uint32_t e = 0; e < entries; ++e) {
    const uint64_t start = TOVFileGetPos(f);
    const WriterFrame* frame = picture(e);
    if (!frame) {
      TOVFileClose(f);
      return fail(why);
    }
    if (e == 0) std::memset(palette, 0, sizeof palette);
    if (!frame->palette_chunk.empty()) {
      TOVFilePut(f, frame->palette_chunk.data(), uint32_t(frame->palette_chunk.size()));
      types[e] |= kTypePalette;
    } else if (!frame->palette.empty()) {
      uint8_t next[768];
      for (int i = 0; i < 768; ++i) next[i] = frame->palette[size_t(i)] >> 2;
      const std::vector<uint8_t> chunk = PaletteChunk(palette, next);
      TOVFilePut(f, chunk.data(), uint32_t(chunk.size()));
      std::memcpy(palette, next, sizeof palette);
      types[e] |= kTypePalette;
    }
    for (uint32_t t = 0; t < tracks.size() && e < count; ++t) {
      WriterTrack& track = tracks[t];
      const uint64_t before = TOVFileGetPos(f);
      if (track.source) {
        CSFileSetOutput(track.source, f);
        if (track.frame_bytes.empty()) {
          CSFilePut(track.source, int32_t(track.bytes_per_frame));
        } else if (e < track.frame_bytes.size()) {
          // Transform-coded chunks hold whole blocks, so a chunk may give more than it was
          // asked for; the next asks for that much less.
          targets[t] += track.frame_bytes[e];
          // If 1000 bytes are due each frame and the first chunk gave 1024, the second frame asks
          // for 2000 - 1024 = 976. When nothing more is due, the frame gets no chunk.
          const uint64_t given = track.source->total_sound_bytes;
          if (targets[t] > given) CSFilePut(track.source, int32_t(std::min<uint64_t>(targets[t] - given, INT32_MAX)));
        }
      } else if (e < track.chunks.size()) {
        const std::vector<uint8_t>& data = track.chunks[e];
        TOVFilePut32(f, uint32_t(4 + data.size()));
        TOVFilePut(f, data.data(), uint32_t(data.size()));
      }
      const uint64_t after = TOVFileGetPos(f);
      if (after > before) {
        types[e] |= TypeTrackBit(t);
        track_sizes[t] += uint32_t(after - before);
      }
    }
    const std::vector<Op> frame_ops = FrameOps(o, frame->pixels, e == 0 ? nullptr : &previous);
    previous = frame->pixels;
    for (auto& t : trees) HuffInitLasts(t.get());
    for (const Op& op : frame_ops) {
      if (op.tree == kRawBits) TOVFilePutBits(f, op.value, op.bits);
      else HuffEncode(trees[op.tree].get(), op.value);
    }
    Pad4(f, start);
    sizes[e] = uint32_t(TOVFileGetPos(f) - start);
  }

  uint8_t header[kHeaderBytes] = {};
  std::memcpy(header, o.version4 ? "TBR4" : "TBR2", 4);
  StoreLE32(header + kOffWidth, o.width);
  StoreLE32(header + kOffHeight, o.height);
  StoreLE32(header + kOffFrameCount, count);
  StoreLE32(header + kOffFrameRate, uint32_t(o.frame_rate));
  // With no frames there is no ring entry in the tables, so the flag is cleared.
  StoreLE32(header + kOffFlags, ring ? o.flags : (o.flags & ~kFlagRingFrame));
  for (uint32_t t = 0; t < kTrackCount; ++t) {
    StoreLE32(header + kOffTrackSizes + 4 * t, track_sizes[t]);
    StoreLE32(header + kOffTrackFormats + 4 * t, t < tracks.size() ? tracks[t].descriptor : 0);
  }
  StoreLE32(header + kOffTreesSize, uint32_t(trees_size));
  // Indexed like `trees`, so the offsets must stay in the order of the tree ids.
  const uint32_t offsets[kTreeCount] = {kOffMapTreeSize, kOffColourTreeSize, kOffFullTreeSize, kOffTypeTreeSize};
  for (uint32_t t = 0; t < kTreeCount; ++t) StoreLE32(header + offsets[t], uint32_t(tree_sizes[t]));
  TOVFileSetPos(f, 0, 0);
  TOVFilePut(f, header, kHeaderBytes);
  for (uint32_t e = 0; e < entries; ++e) TOVFilePut32(f, sizes[e]);
  TOVFilePut(f, types.data(), entries);
  const bool ok = f->write_error == 0;
  TOVFileClose(f);
  return ok ? true : fail("the file could not be written");
}

}  // namespace veld::tumbler
