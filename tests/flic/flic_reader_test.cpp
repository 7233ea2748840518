#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "include/tovutil_flic.h"
#include "tests/flic/flic_fixture.h"
#include "tests/support/temp_files.h"

namespace {

using flictest::Bytes;
using flictest::Chunk;
using flictest::Frame;
using flictest::Header;

class FlicReader : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = dir_.File(name);
    testsupport::WriteBytes(path, flictest::AsString(bytes));
    return path;
  }
  TOVFlic* OpenBytes(const Bytes& bytes) { return TOVFlicOpen(Write("t.flc", bytes).c_str()); }
  testsupport::TempDir dir_{"flic_reader"};
};

Bytes Row(std::initializer_list<int> v) { return Bytes(v.begin(), v.end()); }

TEST_F(FlicReader, DurationCodes) {
  struct Case {
    uint16_t type;
    uint32_t speed;
    int32_t creator;
    int32_t code;
  } cases[] = {
      {0xAF11, 5, 0, -7142},      {0xAF11, 0, 0, -20000},      {0xAF12, 0, 0, -20000},
      {0xAF12, 40000, 0, -20000}, {0xAF12, 33, -3333, -3333},  {0xAF12, 33, -3400, -3300},
      {0xAF12, 40, 0, -4000},
  };
  for (const Case& c : cases) {
    Header h;
    h.type = c.type;
    h.speed = c.speed;
    h.creator = c.creator;
    TOVFlic* f = OpenBytes(flictest::File(h, {}));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->frame_duration_code, c.code) << c.type << " speed " << c.speed;
    TOVFlicClose(f);
  }
}

TEST_F(FlicReader, RefusesWhatItCannotRead) {
  Header bad_type, deep, wide, tall;
  bad_type.type = 0x1234;
  deep.depth = 16;
  wide.width = 8193;
  tall.height = 8193;
  for (const Header& h : {bad_type, deep, wide, tall}) EXPECT_EQ(OpenBytes(flictest::File(h, {})), nullptr);
  Bytes short_header = flictest::File(Header{}, {});
  short_header.resize(127);
  EXPECT_EQ(OpenBytes(short_header), nullptr);
  EXPECT_EQ(TOVFlicOpen(dir_.File("missing.flc").c_str()), nullptr);
  EXPECT_EQ(TOVFlicGetNext(nullptr, nullptr), 0);
  EXPECT_EQ(TOVFlicGoto(nullptr, 1, nullptr), 0);
  EXPECT_EQ(TOVFlicGetName(nullptr, nullptr), nullptr);
}

TEST_F(FlicReader, NameWithoutExtensionTriesFlcThenFli) {
  Header fli;
  fli.type = 0xAF11;
  Write("a.fli", flictest::File(fli, {}));
  Write("b.fli", flictest::File(fli, {}));
  Write("b.flc", flictest::File(Header{}, {}));
  for (auto [base, opened] : {std::pair{"a", "a.fli"}, std::pair{"b", "b.flc"}}) {
    TOVFlic* f = TOVFlicOpen(dir_.File(base).c_str());
    ASSERT_NE(f, nullptr) << base;
    char name[260];
    EXPECT_EQ(std::string(TOVFlicGetName(f, name)), dir_.File(opened));
    EXPECT_EQ(std::string(name), dir_.File(opened));
    TOVFlicClose(f);
  }
  // A name with an extension is used as it stands.
  EXPECT_EQ(TOVFlicOpen(dir_.File("a.flc").c_str()), nullptr);
}

// An 8 x 4 FLI through every chunk type of that format.
TEST_F(FlicReader, DecodesFliChunks) {
  Bytes color64 = Row({1, 0, 0, 2, 63, 0, 32, 1, 2, 3});
  Bytes brun = Row({2, 3, 5, 0xFB, 1, 2, 3, 4, 6});
  for (int y = 1; y < 4; ++y) flictest::Append(brun, Row({1, 8, y}));
  Bytes lc = Row({1, 0, 2, 0, 2, 2, 2, 9, 9, 1, 0xFD, 7, 0});
  Bytes copy;
  for (int i = 0; i < 32; ++i) copy.push_back(static_cast<uint8_t>(i));
  Header h;
  h.type = 0xAF11;
  h.frames = 4;
  const Bytes file = flictest::File(h, {Frame({Chunk(11, color64), Chunk(15, brun)}), Frame({Chunk(12, lc)}),
                                        Frame({Chunk(13, {})}), Frame({Chunk(16, copy)})});
  TOVFlic* f = OpenBytes(file);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->pitch, 8);
  ASSERT_EQ(f->padded_height, 4);
  std::vector<uint8_t> frame(32, 0xEE);

  EXPECT_EQ(TOVFlicGetNext(f, frame.data()), 2);
  const uint8_t* pal = TOVFlicGetPalette(f);
  EXPECT_EQ(Bytes(pal, pal + 6), Row({255, 0, 130, 4, 8, 12}));
  Bytes want = Row({5, 5, 5, 1, 2, 3, 4, 6, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3});
  EXPECT_EQ(frame, want);

  EXPECT_EQ(TOVFlicGetNext(f, frame.data()), 1);
  std::memcpy(want.data() + 8, Row({1, 1, 9, 9, 1, 7, 7, 7}).data(), 8);
  EXPECT_EQ(frame, want);

  EXPECT_EQ(TOVFlicGetNext(f, frame.data()), 1);
  EXPECT_EQ(frame, Bytes(32, 0));

  EXPECT_EQ(TOVFlicGetNext(f, frame.data()), 1);
  EXPECT_EQ(frame, copy);
  TOVFlicClose(f);
}

// A 7 x 5 FLC: palette packets with skips, and a word delta with a row skip, the odd
// last pixel and a repeat running past the picture's right edge.
TEST_F(FlicReader, DecodesFlcChunksInsideThePicture) {
  const Bytes color256 = Row({2, 0, 1, 1, 10, 20, 30, 2, 1, 40, 50, 60});
  const Bytes ss2 = Row({2, 0,                                      // two coded rows
                         0xFF, 0xFF, 0xAB, 0x80, 2, 0,              // skip a row; last pixel; 2 packets
                         0, 1, 1, 2, 2, 0xFF, 3, 4,                 // copy a word; skip 2, repeat once
                         1, 0, 0, 0xFC, 5, 6});                     // next row: repeat 4 times
  Header h;
  h.width = 7;
  h.height = 5;
  h.frames = 2;
  TOVFlic* f = OpenBytes(flictest::File(h, {Frame({Chunk(4, color256), Chunk(7, ss2)}), Frame({})}));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->pitch, 8);
  EXPECT_EQ(f->padded_height, 8);
  std::vector<uint8_t> frame(64, 0xEE);
  EXPECT_EQ(TOVFlicGetNext(f, frame.data()), 2);
  const uint8_t* pal = TOVFlicGetPalette(f);
  EXPECT_EQ(Bytes(pal, pal + 15), Row({0, 0, 0, 10, 20, 30, 0, 0, 0, 0, 0, 0, 40, 50, 60}));
  Bytes want(64, 0);
  std::memcpy(want.data() + 8, Row({1, 2, 0, 0, 3, 4, 0xAB}).data(), 7);
  std::memcpy(want.data() + 16, Row({5, 6, 5, 6, 5, 6, 5}).data(), 7);
  EXPECT_EQ(frame, want);
  EXPECT_EQ(TOVFlicGetNext(f, frame.data()), 1);  // an empty frame changes nothing
  EXPECT_EQ(frame, want);
  TOVFlicClose(f);
}

TEST_F(FlicReader, LoopsAndGoesToFrames) {
  Header h;
  h.frames = 3;
  h.width = 4;
  h.height = 1;
  auto fill = [](int v) { return Chunk(15, Row({0, 4, v})); };
  const Bytes file = flictest::File(h, {Frame({Chunk(4, Row({1, 0, 1, 9, 9, 9})), fill(1)}), Frame({fill(2)}),
                                        Frame({fill(3)})});
  TOVFlic* f = OpenBytes(file);
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> frame(16);
  for (int round = 0; round < 2; ++round)
    for (int i = 1; i <= 3; ++i) {
      EXPECT_EQ(TOVFlicGetNext(f, frame.data()), i == 1 ? 2 : 1);
      EXPECT_EQ(frame[0], i);
      EXPECT_EQ(f->current_frame, i);
    }
  EXPECT_EQ(TOVFlicGoto(f, 2, frame.data()), 2);  // back to the start: frame 1 sets the palette
  EXPECT_EQ(frame[0], 2);
  EXPECT_EQ(TOVFlicGoto(f, 3, frame.data()), 1);  // forward: only frame 3 is decoded
  EXPECT_EQ(frame[0], 3);
  EXPECT_EQ(TOVFlicGoto(f, 3, frame.data()), 2);  // the current frame: decoded again from the start
  EXPECT_EQ(TOVFlicGoto(f, 99, frame.data()), 2);
  EXPECT_EQ(f->current_frame, 3);
  EXPECT_EQ(TOVFlicGoto(f, 0, frame.data()), 1);
  EXPECT_EQ(f->current_frame, 0);
  TOVFlicClose(f);
}

// What older programs wrote: a prefix chunk and a first-frame offset left 0 (or pointing
// into the header or past the file), chunk types this reader does not know, a chunk whose
// size runs past its frame.
TEST_F(FlicReader, TakesFilesFromOtherPrograms) {
  for (uint32_t offset : {0u, 60u, 0x10000000u}) {
    SCOPED_TRACE(offset);
    Header h;
    h.first_frame = offset;
    h.width = 4;
    h.height = 2;
    h.frames = 2;
    Bytes prefix = Frame({Chunk(3, Row({1, 2, 3, 4}))}, 0xF100);
    Bytes overlong = Chunk(15, Row({0, 4, 7, 0, 4, 8}));
    overlong[0] = 200;  // the chunk claims more than its frame holds
    const Bytes file =
        flictest::File(h, {prefix, Frame({Chunk(18, Row({9, 9, 9, 9, 9, 9, 9})), Chunk(0x1234, {}), overlong}),
                           Frame({Chunk(16, Row({1, 2, 3, 4, 5, 6, 7, 8}))})});
    TOVFlic* f = OpenBytes(file);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->first_frame_offset, 128);
    std::vector<uint8_t> frame(16, 0xEE);
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(TOVFlicGetNext(f, frame.data()), 1);
      EXPECT_EQ(frame, Row({7, 7, 7, 7, 8, 8, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0}));
      EXPECT_EQ(TOVFlicGetNext(f, frame.data()), 1);
      EXPECT_EQ(frame, Row({1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0}));
    }
    TOVFlicClose(f);
  }
}

// Counts that point outside the picture or the chunk: the decoders stop at the edges,
// the padding stays 0, and a frame larger than the rest of the file changes nothing.
TEST_F(FlicReader, HostileCountsStayInsideTheBuffer) {
  const Bytes chunks[] = {
      Chunk(15, Row({0, 127, 1, 0x81, 1})),                   // runs far past the row
      Chunk(12, Row({0xFF, 0xFF, 0xFF, 0xFF, 200, 255, 127})), // rows beyond the picture
      Chunk(12, Row({0, 0, 3, 0, 255, 250, 0x7F, 1})),         // skip past the row; copy past the data
      Chunk(7, Row({0xFF, 0x7F, 0x00, 0xC0, 1, 0, 0, 0x81, 1, 2})),
      Chunk(7, Row({1, 0, 0xFF, 0x7F, 255, 127, 1})),
      Chunk(4, [] {  // palette entries past 255
        Bytes b = Row({1, 0, 250, 10});
        b.resize(b.size() + 30, 7);
        return b;
      }()),
      Chunk(16, Row({1, 2, 3})),
  };
  Header h;
  h.width = 6;
  h.height = 3;
  h.frames = 1;
  for (const Bytes& c : chunks) {
    TOVFlic* f = OpenBytes(flictest::File(h, {Frame({c})}));
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> frame(size_t(f->pitch) * f->padded_height + 16, 0xEE);
    TOVFlicGetNext(f, frame.data());
    for (size_t i = 0; i < 32; ++i)
      if (i % 8 >= 6 || i >= 24) {
        EXPECT_EQ(frame[i], 0) << i;
      }
    for (size_t i = 32; i < frame.size(); ++i) EXPECT_EQ(frame[i], 0xEE) << "wrote past the buffer";
    TOVFlicClose(f);
  }
  Header empty;
  empty.width = empty.height = 0;
  TOVFlic* nothing = OpenBytes(flictest::File(empty, {Frame({Chunk(15, Row({0, 1, 1}))})}));
  ASSERT_NE(nothing, nullptr);
  EXPECT_EQ(TOVFlicGetNext(nothing, nullptr), 1);  // an empty picture needs no buffer
  TOVFlicClose(nothing);

  Bytes truncated = flictest::File(h, {Frame({Chunk(16, Bytes(18, 5))})});
  truncated.resize(truncated.size() - 1);
  TOVFlic* f = OpenBytes(truncated);
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> frame(32, 0xEE);
  EXPECT_EQ(TOVFlicGetNext(f, frame.data()), 1);
  EXPECT_EQ(frame, Bytes(32, 0));
  EXPECT_EQ(f->current_frame, 1);
  TOVFlicClose(f);
}

}  // namespace
