// Movies made by the writer decode back to the pictures and palettes they were made from,
// with every block kind and mode, each row placement and both kinds of wrap.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fcntl.h>

#include <functional>
#include <random>

#include "tests/support/temp_files.h"
#include "tests/tumbler/tumbler_fixture.h"
#include "tumbler/tumble_internal.h"
#include "util/endian.h"

namespace {

using namespace tumblertest;
using namespace veld::tumbler;

std::vector<WriterFrame> Sequence(uint32_t w, uint32_t h, uint32_t count, uint32_t seed) {
  std::vector<WriterFrame> frames(count);
  frames[0].pixels = MixedPicture(w, h, seed);
  frames[0].palette = RandomPalette(seed);
  for (uint32_t i = 1; i < count; ++i) {
    frames[i].pixels = ChangeSome(frames[i - 1].pixels, w, h, seed + i);
    if (i % 2 == 0) {
      frames[i].palette = frames[i - 1].palette.empty() ? frames[i - 2].palette : frames[i - 1].palette;
      for (int k = 30; k < 90; ++k) frames[i].palette[k] = uint8_t(frames[i].palette[k] + 37 * i);
    }
  }
  return frames;
}

// The palette in force at each frame.
std::vector<std::array<uint8_t, 768>> PalettesOf(const std::vector<WriterFrame>& frames) {
  std::vector<std::array<uint8_t, 768>> out;
  std::array<uint8_t, 768> cur{};
  for (const WriterFrame& f : frames) {
    if (!f.palette.empty()) cur = Stored(f.palette);
    out.push_back(cur);
  }
  return out;
}

struct RoundTrip {
  const char* name;
  bool version4;
  uint32_t flags;
  bool only_full;  // no skip, solid or mono blocks
  bool overshoot;
};

class WriterRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(WriterRoundTrip, FramesAndPalettesComeBack) {
  const RoundTrip& c = GetParam();
  testsupport::TempDir dir("tumbler");
  const uint32_t w = 64, h = 48, count = 6;
  WriterOptions o;
  o.version4 = c.version4;
  o.width = w;
  o.height = h;
  o.flags = c.flags;
  o.overshoot_last_run = c.overshoot;
  if (c.only_full) o.use_skip = o.use_solid = o.use_mono = false;
  const std::vector<WriterFrame> frames = Sequence(w, h, count, 11);
  const std::string path = dir.File("m.tbr");
  ASSERT_TRUE(Write(path, o, frames));

  const bool doubled = (c.flags & kFlagYDoubled) && !(c.flags & kFlagYInterlaced);
  const bool interlaced = (c.flags & kFlagYInterlaced) && !(c.flags & kFlagYDoubled);
  const Decoded d = DecodeSteps(path, count, 0xEE);
  ASSERT_EQ(d.frames.size(), count);
  EXPECT_EQ(d.width, w);
  EXPECT_EQ(d.height, doubled || interlaced ? 2 * h : h);
  const auto palettes = PalettesOf(frames);
  for (uint32_t k = 0; k < count; ++k) {
    EXPECT_EQ(d.palettes[k], palettes[k]) << "frame " << k;
    EXPECT_EQ(d.new_palette[k], frames[k].palette.empty() ? 0 : 1) << "frame " << k;
    for (uint32_t row = 0; row < d.height; ++row) {
      const uint8_t* got = &d.frames[k][size_t(row) * w];
      if (interlaced && row % 2) {
        // Rows between the coded ones are never written.
        EXPECT_EQ(std::vector<uint8_t>(got, got + w), std::vector<uint8_t>(w, 0xEE)) << "frame " << k << " row " << row;
        continue;
      }
      const uint32_t coded = (doubled || interlaced) ? row / 2 : row;
      const uint8_t* want = &frames[k].pixels[size_t(coded) * w];
      ASSERT_EQ(std::vector<uint8_t>(got, got + w), std::vector<uint8_t>(want, want + w))
          << "frame " << k << " row " << row;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, WriterRoundTrip,
    ::testing::Values(RoundTrip{"Version4", true, 0, false, false}, RoundTrip{"Version2", false, 0, false, false},
                      RoundTrip{"FullBlocksOnly4", true, 0, true, false},
                      RoundTrip{"FullBlocksOnly2", false, 0, true, false},
                      RoundTrip{"YDoubled", true, kFlagYDoubled, false, false},
                      RoundTrip{"YInterlaced", true, kFlagYInterlaced, false, false},
                      RoundTrip{"BothYFlagsMeanNeither", true, kFlagYDoubled | kFlagYInterlaced, false, false},
                      RoundTrip{"RunsPastTheLastBlock", true, 0, false, true}),
    [](const ::testing::TestParamInfo<RoundTrip>& i) { return std::string(i.param.name); });

// Wrapping: with a ring frame the ring frame stands in for frame 0 and play goes on at
// frame 1; without one frame 0 is decoded again from a cleared palette.
TEST(TumblerWrap, RingFrameAndRestart) {
  testsupport::TempDir dir("tumbler");
  const uint32_t w = 32, h = 16, count = 3;
  for (const bool ring : {true, false}) {
    WriterOptions o;
    o.width = w;
    o.height = h;
    o.flags = ring ? kFlagRingFrame : 0;
    std::vector<WriterFrame> frames = Sequence(w, h, count, 5);
    // Frame 0's palette chunk sets entry 0 only; the rest come from before it.
    frames[0].palette_chunk = {2, 0x3F, 0x00, 0x20, 0xFF, 0xFF, 0xFE, 0};  // entry 0 set, the rest kept
    frames[1].palette = RandomPalette(9);
    const std::string path = dir.File(ring ? "ring.tbr" : "plain.tbr");
    ASSERT_TRUE(Write(path, o, frames));
    const Decoded d = DecodeSteps(path, 2 * count + 2);
    const std::vector<uint32_t> want_numbers =
        ring ? std::vector<uint32_t>{0, 1, 2, 3, 1, 2, 3, 1} : std::vector<uint32_t>{0, 1, 2, 0, 1, 2, 0, 1};
    EXPECT_EQ(d.frame_numbers, want_numbers) << ring;
    for (size_t k = 0; k < d.frames.size(); ++k) {
      const uint32_t source = d.frame_numbers[k] % count;
      EXPECT_EQ(d.frames[k], frames[source].pixels) << "ring " << ring << " step " << k;
    }
    // Frame 0 sets entry 0 to 3F 00 20 = 255, 0, 130 and keeps the rest: zeros at first.
    EXPECT_EQ(d.palettes[0][0], 255);
    EXPECT_EQ(d.palettes[0][1], 0);
    EXPECT_EQ(d.palettes[0][2], 130);
    EXPECT_EQ(d.palettes[0][3 * 200], 0);
    const auto last = PalettesOf(frames)[count - 1];
    const std::array<uint8_t, 768>& wrapped = d.palettes[count];
    if (ring) {
      // The ring frame keeps what the last frame had, as frame 0's chunk keeps entries.
      EXPECT_EQ(wrapped[3 * 200], last[3 * 200]);
    } else {
      EXPECT_EQ(wrapped[3 * 200], 0) << "the palette is cleared when frame 0 is sought";
    }
    EXPECT_EQ(wrapped[0], 255);
  }
}

// The palette commands: keep, copy from the old palette, and set entries.
TEST(TumblerPalette, Commands) {
  testsupport::TempDir dir("tumbler");
  WriterOptions o;
  o.width = o.height = 4;
  std::vector<WriterFrame> frames(2);
  frames[0].pixels.assign(16, 1);
  frames[1].pixels.assign(16, 2);
  frames[0].palette = RandomPalette(3);
  // 0x85 keeps entries 0-5; 0x41 0x10 copies old entries 16 and 17 to 6 and 7; 3F 00 20
  // sets entry 8; 0xFF 0xF6 keep the remaining 247 entries; one byte of padding.
  frames[1].palette_chunk = {3, 0x85, 0x41, 0x10, 0x3F, 0x00, 0x20, 0xFF, 0xF6, 0, 0, 0};
  const std::string path = dir.File("p.tbr");
  ASSERT_TRUE(Write(path, o, frames));
  const Decoded d = DecodeSteps(path, 2);
  ASSERT_EQ(d.palettes.size(), 2u);
  const auto& before = d.palettes[0];
  const auto& after = d.palettes[1];
  for (int i = 0; i < 6 * 3; ++i) EXPECT_EQ(after[i], before[i]);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(after[18 + i], before[48 + i]);
  EXPECT_EQ(after[24], 255);
  EXPECT_EQ(after[25], 0);
  EXPECT_EQ(after[26], 130);
  for (int i = 27; i < 768; ++i) EXPECT_EQ(after[i], before[i]) << i;
  EXPECT_EQ(d.new_palette[1], 1);
}

// Long runs: 128 identical blocks in a row are one run, and runs cross block rows.
TEST(TumblerRuns, LongRunsAcrossRows) {
  testsupport::TempDir dir("tumbler");
  WriterOptions o;
  o.width = 512;
  o.height = 12;
  std::vector<WriterFrame> frames(1);
  frames[0].pixels.assign(size_t(o.width) * o.height, 9);
  for (size_t i = 0; i < frames[0].pixels.size(); i += 7) frames[0].pixels[size_t(o.width) * 8 + i % o.width] = 4;
  frames[0].palette = RandomPalette(1);
  // Then whole frames of full blocks in one mode each: runs of double-mode blocks (four
  // colours in 2 x 2 squares) and of half-mode blocks (row pairs), then normal ones.
  std::mt19937 rng(2);
  for (int mode = 0; mode < 3; ++mode) {
    std::vector<uint8_t> p(frames[0].pixels.size());
    for (uint32_t y = 0; y < o.height; ++y)
      for (uint32_t x = 0; x < o.width; ++x) {
        const uint32_t bx = x / 4, by = y / 4;
        const uint32_t key = mode == 0 ? (x % 4) / 2 + 2 * ((y % 4) / 2) : mode == 1 ? x % 4 + 4 * ((y % 4) / 2) : x % 4 + 4 * (y % 4);
        p[size_t(y) * o.width + x] = uint8_t(bx * 7 + by * 13 + key * 29 + mode);
      }
    frames.push_back({p, {}, {}});
  }
  const std::string path = dir.File("r.tbr");
  ASSERT_TRUE(Write(path, o, frames));
  const Decoded d = DecodeSteps(path, 4);
  ASSERT_EQ(d.frames.size(), 4u);
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(d.frames[k], frames[k].pixels) << k;
  // The double and half frames are smaller than the normal one: their modes were used.
  TumbleMovie* m = TumbleOpen(path.c_str(), 0, 0);
  ASSERT_NE(m, nullptr);
  uint32_t sizes[4];
  for (int k = 0; k < 4; ++k) {
    if (k) TumbleAdvanceFrame(m);
    sizes[k] = m->CurrentFrameSize;
  }
  TumbleClose(m);
  EXPECT_LT(sizes[1], sizes[2]);
  EXPECT_LT(sizes[2], sizes[3]);
}

// A destination smaller than the frame, and one placed off its corner, take only the
// pixels that fall inside them.
TEST(TumblerDestination, ClipsToTheBuffer) {
  testsupport::TempDir dir("tumbler");
  WriterOptions o;
  o.width = 32;
  o.height = 16;
  std::vector<WriterFrame> frames(1);
  frames[0].pixels = MixedPicture(32, 16, 4);
  const std::string path = dir.File("c.tbr");
  ASSERT_TRUE(Write(path, o, frames));
  TumbleMovie* m = TumbleOpen(path.c_str(), 0, 0);
  ASSERT_NE(m, nullptr);
  std::vector<uint8_t> small(10 * 7 + 16, 0xAB);  // 10 x 7, then a guard area
  TumbleSetDestination(m, -3, 2, 10, 7, small.data(), 0);
  TumbleDecodeFrame(m);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 10; ++x) {
      const int sx = x + 3, sy = y - 2;
      const uint8_t want = sy >= 0 ? frames[0].pixels[size_t(sy) * 32 + sx] : 0xAB;
      EXPECT_EQ(small[size_t(y) * 10 + x], want) << x << "," << y;
    }
  for (size_t i = 70; i < small.size(); ++i) EXPECT_EQ(small[i], 0xAB);
  TumbleSetDestination(m, 0, 0, 0, 0, nullptr, 0);
  TumbleDecodeFrame(m);  // nothing to write into
  TumbleClose(m);
}

// Opening: the signature, files too short for their tables, a movie after other bytes in
// an open file, reading whole or frame by frame, and frames cut off.
TEST(TumblerOpen, SignaturesHandlesAndReadingModes) {
  testsupport::TempDir dir("tumbler");
  WriterOptions o;
  o.width = 64;
  o.height = 64;
  std::vector<WriterFrame> big(5);  // noise: several KB a frame
  std::mt19937 rng(21);
  for (WriterFrame& f : big) {
    f.pixels.resize(64 * 64);
    for (uint8_t& v : f.pixels) v = uint8_t(rng() % 200);
  }
  const std::string path = dir.File("big.tbr");
  ASSERT_TRUE(Write(path, o, big));
  std::vector<uint8_t> bytes = testsupport::ReadAll(path);

  auto write = [&](const std::string& name, const std::vector<uint8_t>& b) {
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    return name;
  };
  std::vector<uint8_t> three = bytes;
  three[3] = '3';
  EXPECT_EQ(TumbleOpen(write(dir.File("v3.tbr"), three).c_str(), 0, 0), nullptr);
  EXPECT_EQ(TumbleOpen(write(dir.File("short.tbr"), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 110)).c_str(), 0, 0),
            nullptr);
  EXPECT_EQ(TumbleOpen(dir.File("missing.tbr").c_str(), 0, 0), nullptr);

  // Large: read frame by frame, the file kept open.
  TumbleMovie* m = TumbleOpen(path.c_str(), 0, 0);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->State->whole, nullptr);
  EXPECT_GE(m->State->fd, 0);
  TumbleClose(m);

  // Small: read whole at open and the file closed.
  std::vector<WriterFrame> tiny(2);
  tiny[0].pixels.assign(16 * 16, 3);
  tiny[1].pixels.assign(16 * 16, 5);
  o.width = o.height = 16;
  const std::string small = dir.File("small.tbr");
  ASSERT_TRUE(Write(small, o, tiny));
  m = TumbleOpen(small.c_str(), 0, 0);
  ASSERT_NE(m, nullptr);
  EXPECT_NE(m->State->whole, nullptr);
  EXPECT_EQ(m->State->fd, -1);
  TumbleClose(m);

  // After other bytes, from a descriptor positioned at the movie, which stays open.
  std::vector<uint8_t> joined(1000, 0x5A);
  joined.insert(joined.end(), bytes.begin(), bytes.end());
  const std::string glued = write(dir.File("glued.bin"), joined);
  const int fd = ::open(glued.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::lseek(fd, 1000, SEEK_SET), 1000);
  const Decoded plain = DecodeSteps(path, 5);
  m = TumbleOpen(reinterpret_cast<const void*>(intptr_t(fd)), kTumbleFromHandle, 0);
  ASSERT_NE(m, nullptr);
  std::vector<uint8_t> buffer(64 * 64);
  TumbleSetDestination(m, 0, 0, 64, 64, buffer.data(), 0);
  for (int k = 0; k < 5; ++k) {
    if (k) TumbleAdvanceFrame(m);
    TumbleDecodeFrame(m);
    EXPECT_EQ(buffer, plain.frames[size_t(k)]) << k;
  }
  TumbleClose(m);
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR) >= 0, true) << "the descriptor is still open";
  ::close(fd);

  // Cut inside frame 3: the frames before it decode, then ReadError stops everything.
  const uint32_t first = kHeaderBytes + 5 * 5 + veld::LoadLE32(bytes.data() + kOffTreesSize);
  uint64_t cut = first;
  for (int k = 0; k < 3; ++k) cut += veld::LoadLE32(bytes.data() + kHeaderBytes + 4 * k) & kSizeMask;
  const std::string cut_name = write(dir.File("cut.tbr"), std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut + 10)));
  m = TumbleOpen(cut_name.c_str(), 0, 0);
  ASSERT_NE(m, nullptr);
  std::fill(buffer.begin(), buffer.end(), 0);
  TumbleSetDestination(m, 0, 0, 64, 64, buffer.data(), 0);
  for (int k = 0; k < 3; ++k) {
    if (k) TumbleAdvanceFrame(m);
    TumbleDecodeFrame(m);
    EXPECT_EQ(m->ReadError, 0);
    EXPECT_EQ(buffer, plain.frames[size_t(k)]);
  }
  TumbleAdvanceFrame(m);
  EXPECT_EQ(m->ReadError, 1);
  const std::vector<uint8_t> kept = buffer;
  TumbleDecodeFrame(m);
  TumbleAdvanceFrame(m);
  EXPECT_EQ(m->CurrentFrame, 4u);
  EXPECT_EQ(buffer, kept);
  TumbleClose(m);
}

// Rewinding from any frame starts over at frame 0 with a cleared palette.
TEST(TumblerOpen, Rewind) {
  testsupport::TempDir dir("tumbler");
  WriterOptions o;
  o.width = o.height = 16;
  std::vector<WriterFrame> frames = Sequence(16, 16, 4, 8);
  frames[0].palette_chunk = {1, 0x3F, 0x01, 0x02};  // entry 0 only; the index never reaches 256
  const std::string path = dir.File("w.tbr");
  ASSERT_TRUE(Write(path, o, frames));
  TumbleMovie* m = TumbleOpen(path.c_str(), 0, 0);
  ASSERT_NE(m, nullptr);
  std::vector<uint8_t> buffer(256);
  TumbleSetDestination(m, 0, 0, 16, 16, buffer.data(), 0);
  TumbleDecodeFrame(m);
  TumbleAdvanceFrame(m);
  TumbleAdvanceFrame(m);
  EXPECT_NE(m->Palette[100][0] | m->Palette[100][1] | m->Palette[100][2], 0);
  TumbleRewind(m);
  EXPECT_EQ(m->CurrentFrame, 0u);
  EXPECT_EQ(m->NewPalette, 1);
  EXPECT_EQ(m->Palette[0][0], 255);
  EXPECT_EQ(m->Palette[100][0] | m->Palette[100][1] | m->Palette[100][2], 0);
  TumbleDecodeFrame(m);
  EXPECT_EQ(buffer, frames[0].pixels);
  TumbleClose(m);
}

}  // namespace

namespace {

using namespace tumblertest;
using namespace veld::tumbler;

// Damaged movies open and play without leaving their buffers, or fail to open: tables the
// file cannot hold, oversized pictures, trees deeper than any coder makes, chunk lengths
// that leave the frame, frame sizes past the end of the file.
TEST(TumblerDamage, DamagedMoviesStaySafe) {
  testsupport::TempDir dir("tumbler");
  WriterOptions o;
  o.width = 16;
  o.height = 8;
  std::vector<WriterFrame> frames(3);
  for (uint32_t i = 0; i < 3; ++i) {
    frames[i].pixels = MixedPicture(16, 8, i);
    frames[i].palette = RandomPalette(i);
  }
  std::vector<WriterTrack> tracks(1);
  tracks[0].descriptor = 8000 | kTrackHasSound;
  tracks[0].chunks = {{1, 2, 3}, {4, 5, 6, 7}, {8}};
  std::string error;
  ASSERT_TRUE(WriteTumblerMovie(dir.File("m.tbr"), o, frames, tracks, &error));
  const std::vector<uint8_t> good = testsupport::ReadAll(dir.File("m.tbr"));
  const uint32_t entries = 3;
  const uint32_t trees = veld::LoadLE32(good.data() + kOffTreesSize);
  const size_t first = kHeaderBytes + 5 * entries + trees;

  struct Damage {
    const char* what;
    bool opens;
    std::function<void(std::vector<uint8_t>&)> apply;
  };
  const std::vector<Damage> cases = {
      {"frame count past the file", false, [](auto& b) { veld::StoreLE32(b.data() + kOffFrameCount, 0x40000000); }},
      {"tree block past the file", false, [](auto& b) { veld::StoreLE32(b.data() + kOffTreesSize, 1u << 30); }},
      {"picture too wide", false, [](auto& b) { veld::StoreLE32(b.data() + kOffWidth, 1u << 20); }},
      {"trees of 1 bits", false, [&](auto& b) { std::fill(b.begin() + kHeaderBytes + 5 * entries, b.begin() + long(first), 0xFF); }},
      {"palette chunk length 0", true, [&](auto& b) { b[first] = 0; }},
      {"palette chunk past the frame", true, [&](auto& b) { b[first] = 0xFF; }},
      {"sound chunk length 2", true, [&](auto& b) { veld::StoreLE32(b.data() + first + 4 * b[first], 2); }},
      {"sound chunk past the frame", true, [&](auto& b) { veld::StoreLE32(b.data() + first + 4 * b[first], 1u << 30); }},
      {"frame size past the file", true, [](auto& b) { veld::StoreLE32(b.data() + kHeaderBytes + 4, 0xFFFFFF00u); }},
      {"video bits of noise", true, [&](auto& b) {
         for (size_t i = first + 4 * b[first] + 8; i < b.size(); ++i) b[i] = uint8_t(i * 131);
       }},
      {"every descriptor compressed", true, [](auto& b) {
         for (uint32_t t = 0; t < kTrackCount; ++t)
           veld::StoreLE32(b.data() + kOffTrackFormats + 4 * t, 0xFFFFFFFFu - (t & 1) * kTrackTransformDct);
       }},
  };
  for (const Damage& d : cases) {
    std::vector<uint8_t> bytes = good;
    d.apply(bytes);
    const std::string path = dir.File("bad.tbr");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    TumbleMovie* m = TumbleOpen(path.c_str(), 0, 0);
    EXPECT_EQ(m != nullptr, d.opens) << d.what;
    if (!m) continue;
    std::vector<uint8_t> picture(size_t(m->Width) * m->Height);
    TumbleSetDestination(m, 0, 0, int32_t(m->Width), int32_t(m->Height), picture.data(), 0);
    for (int k = 0; k < 5; ++k) {
      if (k) TumbleAdvanceFrame(m);
      TumbleDecodeFrame(m);
      for (uint32_t t = 0; t < kTrackCount; ++t) {
        const uint32_t mask = 1u << (kTrackMaskShift + t);
        std::vector<uint8_t> sound(std::min<size_t>(TumbleTrackSoundSize(mask, m), 1 << 20));
        uint32_t written = 0;
        TumbleGetTrackSound(mask, m, sound.data(), sound.size(), &written);
        EXPECT_LE(written, sound.size()) << d.what;
      }
    }
    TumbleClose(m);
  }
}

}  // namespace
