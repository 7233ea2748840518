// GFileOpen end to end: every kind it opens, default extensions, errors, lists, numbered
// names, movies appended to programs, and large OpenDML files.
#include <tovutil.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "input/rla.h"
#include "player/settings_block.h"
#include "tests/input/avi_writer.h"
#include "tests/input/image_writers.h"
#include "tests/support/temp_files.h"
#include "util/endian.h"
#include "veld/format/movie_writer.h"

namespace {

using testimg::Bytes;

// Shared by the tests in this file and filled by Collect in arrival order. SetUp empties it, and a
// test that checks several opens in turn clears it between them, because the comparisons cover the
// whole sequence.
std::vector<std::string> g_messages;

// Stores the kind in front of the text, so "2:Error opening: x" checks both in one string. A null
// text is stored as an empty one, since building a string from a null pointer is undefined.
int32_t Collect(const char* text, int32_t kind) {
  g_messages.push_back(std::to_string(kind) + ":" + (text ? text : ""));
  return 0;
}

class GFileOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::MakeTempDir("gfile");
    ASSERT_FALSE(dir_.empty());
    g_messages.clear();
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // The stream is a temporary, so it is flushed and closed at the end of the statement, before the
  // path is returned and opened. An existing file of that name is replaced.
  std::string Write(const std::string& name, const Bytes& bytes) const {
    std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    return Path(name);
  }
  // The name is passed on as it stands, so callers give a full path from Path. Collect receives
  // the messages. The result may be null, and a record that was opened must be closed by the
  // caller.
  GFile* Open(const std::string& name, uint32_t flags = 0, int32_t w = 0, int32_t h = 0, int32_t first = 0,
              int32_t last = 0, int32_t out_num = 0, int32_t out_den = 0) {
    return GFileOpen(name.c_str(), flags, 0, 0, out_num, out_den, w, h, 0, 0, 0, 0, first, last, 0, 0, 256, 0, 0, 0,
                     nullptr, nullptr, Collect);
  }
  std::string dir_;
};

// Builds a movie at 25 frames a second in memory. Each frame is 16 bytes filled with its own
// number, and sound adds one 16-bit track at 22050 Hz, whose rate and width flag share one field.
Bytes VeldMovie(uint32_t frames, uint32_t w = 32, uint32_t h = 16, bool sound = false) {
  veld::MovieSpec spec;
  spec.Width = w;
  spec.Height = h;
  spec.RateNum = 25;
  spec.RateDen = 1;
  if (sound) spec.Tracks.push_back(veld::WriterTrack{4096, 22050 | veld::kTrack16Bit, 7});
  veld::MovieWriter writer(spec);
  for (uint32_t i = 0; i < frames; ++i) writer.AddFrame(Bytes(16, uint8_t(i)));
  return writer.Build();
}

// Builds an RLA header followed by a table of h line offsets, with no line data after it. The
// default revision of -2 is the one that opens; the test below passes -1 to see it refused.
Bytes Rla(int32_t w, int32_t h, const char* program, int16_t revision = -2) {
  Bytes b(input::kRlaHeaderBytes + size_t(h) * 4, 0);
  // Fields are 16-bit big-endian. The cast to uint16_t comes before the shift so that a negative
  // value keeps its two's complement bytes: -2 is stored as FF FE.
  auto put = [&](size_t at, int32_t v) {
    b[at] = uint8_t(uint16_t(v) >> 8);
    b[at + 1] = uint8_t(v);
  };
  put(8, 0);        // active left
  // The window edges are inclusive, hence the minus one: a width of 20 gives 0 to 19.
  put(10, w - 1);   // active right
  put(12, 0);       // active bottom
  put(14, h - 1);   // active top
  put(20, 3);       // colour channels
  put(22, 1);       // mattes
  put(26, revision);
  // The terminator is not copied; the zero-filled buffer supplies it.
  std::memcpy(&b[400], program, std::strlen(program));
  put(658, 8);
  put(662, 8);
  for (int32_t i = 0; i < h; ++i) {
    // Every line gets a different offset, so a reader's ordering of the table can be seen. With h
    // = 8 the table runs from 1000 to 1007.
    const uint32_t off = uint32_t(1000 + i);
    // Most significant byte first: 1000 is written as 00 00 03 E8.
    for (int k = 0; k < 4; ++k) b[input::kRlaHeaderBytes + size_t(i) * 4 + k] = uint8_t(off >> (24 - 8 * k));
  }
  return b;
}

TEST_F(GFileOpenTest, StillImagesOfEveryKind) {
  const input::Picture p8 = testimg::Pattern8(20, 10), p24 = testimg::Pattern24(20, 10);
  // kind, depth and alpha are the values expected in the record. The TGA and TIFF are written with
  // an alpha channel, so their colour depth stays 24 and alpha is reported apart from it.
  struct Case { std::string file; Bytes bytes; int32_t kind; const char* name; int32_t depth, alpha; } cases[] = {
      {"a.bmp", testimg::Bmp(p8), 3, "BMP still image", 8, 0},
      {"a.pcx", testimg::Pcx(p24), 9, "PCX still image", 24, 0},
      {"a.tga", testimg::Tga(p24, true, false, true), 7, "TGA still image", 24, 1},
      {"a.gif", testimg::Gif(p8, 1, false), 4, "GIF still image", 8, 0},
      {"a.tif", testimg::Tiff(p24, true, false), 5, "TIF still image", 24, 1},
      {"a.jpg", testimg::Jpeg(p24), 6, "JPEG still image", 24, 0},
      {"a.png", testimg::Png(p8, false), 8, "PNG still image", 8, 0},
  };
  for (const auto& c : cases) {
    GFile* g = Open(Write(c.file, c.bytes));
    ASSERT_NE(g, nullptr) << c.file;
    EXPECT_EQ(g->kind, c.kind) << c.file;
    EXPECT_STREQ(g->kind_name, c.name);
    EXPECT_EQ(g->source_width, 20);
    EXPECT_EQ(g->source_height, 10);
    EXPECT_EQ(g->colour_depth, c.depth) << c.file;
    EXPECT_EQ(g->has_alpha, c.alpha) << c.file;
    EXPECT_EQ(g->total_frames, 1);
    // A still has no rate of its own, and all seven formats report 15 here.
    EXPECT_EQ(g->source_rate_num, 15);
    EXPECT_EQ(g->file_size, c.bytes.size());
    EXPECT_EQ(g->true_colour, 1);
    GFileClose(g);
  }
  // Opening a single still sends no message at all, unlike the members of a list, which are
  // announced one by one.
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(GFileOpenTest, StillImageRefusals) {
  const input::Picture p8 = testimg::Pattern8(20, 10);
  // Several pictures make a GIF a movie; no movie reader here takes it.
  Write("multi.gif", testimg::Gif(p8, 2, false));
  EXPECT_EQ(Open(Path("multi.gif")), nullptr);
  // A JPEG of 1.5 MB or more is not a still image.
  Bytes big = testimg::Jpeg(testimg::Pattern24(64, 64));
  // The last two bytes of a JPEG are its end marker, so the padding goes in front of them and the
  // file still ends as a JPEG should. The 1600000 bytes alone take it past the limit.
  big.insert(big.end() - 2, 1600000, 0);  // filler before the end marker
  Write("big.jpg", big);
  EXPECT_EQ(Open(Path("big.jpg")), nullptr);
  // A name with an extension that does not exist.
  EXPECT_EQ(Open(Path("missing.bmp")), nullptr);
  // Comparing the whole vector shows that each refusal sends exactly one message of kind 2, in the
  // order of the opens, with the path as it was given.
  EXPECT_EQ(g_messages, (std::vector<std::string>{"2:Error opening: " + Path("multi.gif"),
                                                  "2:Error opening: " + Path("big.jpg"),
                                                  "2:Error opening: " + Path("missing.bmp")}));
}

TEST_F(GFileOpenTest, DefaultExtensionsAndGeometry) {
  Write("pic.bmp", testimg::Bmp(testimg::Pattern24(640, 480)));
  // Called directly because the Open helper has no parameters for the position and window
  // arguments. The name lacks its extension, so finding pic.bmp is part of the check.
  GFile* g = GFileOpen(Path("pic").c_str(), 0x400 | 0x4000, 0, 0, 0, 0, -1500, -1, -10, 20, 400, 0, 0, 0, 0, 0,
                       256, 0, 0, 0, nullptr, "Scaling", Collect);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(std::string(g->name), Path("pic.bmp"));
  EXPECT_EQ(g->scaled_width, 160);  // half of 640, then halved by the flag
  EXPECT_EQ(g->scaled_height, 240);
  EXPECT_EQ(g->window_width, 400);
  EXPECT_EQ(g->offset_left, -10);
  EXPECT_EQ(g->visible_width, 160);
  // The horizontal values add up to the window: 10 to the left, 160 of picture and 230 to the
  // right make 400.
  EXPECT_EQ(g->overhang_right, 230);
  EXPECT_EQ(g->window_y, 20);
  EXPECT_EQ(g->visible_height, 220);
  // 220 visible lines and 20 beyond them make up the scaled height of 240.
  EXPECT_EQ(g->overhang_bottom, 20);
  EXPECT_EQ(g->colour_depth, 32);
  EXPECT_EQ(g->source_colour_depth, 24);
  // The expression comes to 0x4000: of the two flags passed in, 0x400 is not kept in the record.
  EXPECT_EQ(g->flags, 0x4400u & 0x4000u);
  GFileClose(g);
}

TEST_F(GFileOpenTest, RawRlaAndVeld) {
  Bytes raw{'R', 'A', 'W', 'B'};
  // The header is 20 bytes: the tag, then frame count, width, height and frame time. The count of
  // 5 is deliberately more than the data holds.
  veld::AppendLE32(raw, 5);
  veld::AppendLE32(raw, 10);
  veld::AppendLE32(raw, 3);
  veld::AppendLE32(raw, uint32_t(-40));  // 40 ms a frame
  // Three frames of 3 rows, each row padded from 10 to 12 bytes, add 108 bytes. Counted as 10 * 3
  // bytes plus a 4-byte tag, 108 / 34 also gives 3, so this file cannot tell the two ways of
  // counting apart; the narrow one below can.
  raw.resize(20 + 3 * 12 * 3, 1);      // only three frames are there
  GFile* g = Open(Write("frames.raw", raw));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->kind, 130);
  EXPECT_STREQ(g->kind_name, "");
  EXPECT_EQ(g->total_frames, 3);
  // 40 ms a frame is 1000 / 40 = 25 frames a second.
  EXPECT_EQ(g->source_rate_num, 25);
  EXPECT_EQ(g->source_rate_den, 1);
  EXPECT_EQ(g->colour_depth, 8);
  GFileClose(g);

  // A narrow, tall source: frames are counted by their unpadded size and tag.
  Bytes narrow{'R', 'A', 'W', 'B'};
  for (uint32_t v : {5u, 1u, 8u, 4000u}) veld::AppendLE32(narrow, v);
  // Each frame takes 4 + 8 = 12 bytes, 60 in total. Rows padded to 4 bytes would make a frame 32
  // bytes, and only one would be found instead of five.
  for (int i = 0; i < 5; ++i) {
    veld::AppendLE32(narrow, 1);
    narrow.insert(narrow.end(), 8, uint8_t(i));
  }
  g = Open(Write("narrow.raw", narrow));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->total_frames, 5);
  GFileClose(g);

  g = Open(Write("shot.rla", Rla(20, 8, "render (ZU)")));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->kind, 132);
  EXPECT_EQ(g->source_width, 80);  // depth and coverage: four panels
  EXPECT_EQ(g->source_height, 8);
  EXPECT_EQ(g->has_alpha, 1);
  EXPECT_EQ(g->colour_depth, 32);
  GFileClose(g);
  input::RlaInfo info;
  ASSERT_TRUE(input::ReadRlaFile(Path("shot.rla"), &info));
  // The table was written as 1000 to 1007, so a first entry of 1007 shows that the reader reverses
  // it.
  EXPECT_EQ(info.offsets.front(), 1007u);  // the bottom line came first in the file
  // The second argument is the length of the text. Z alone gives bit 0.
  EXPECT_EQ(input::RlaChannelMask("x (Z)", 5), 1u);
  Write("old.rla", Rla(20, 8, "render", -1));
  EXPECT_EQ(Open(Path("old.rla")), nullptr);

  const Bytes movie = VeldMovie(12, 32, 16, true);
  Write("clip.vel", movie);
  // The range 3 to 7 counts from one and includes both ends. The record counts from zero, so
  // first_frame is 2 and frame_count is 7 - 3 + 1 = 5, while total_frames remains 12.
  g = Open(Path("clip"), 0, 0, 0, 3, 7);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->kind, 131);
  EXPECT_STREQ(g->kind_name, "Veld");
  EXPECT_EQ(g->total_frames, 12);
  EXPECT_EQ(g->first_frame, 2);
  EXPECT_EQ(g->frame_count, 5);
  EXPECT_EQ(g->source_rate_num, 25);
  EXPECT_EQ(g->has_sound, 1);
  EXPECT_EQ(g->colour_depth, 32);
  GFileClose(g);
}

TEST_F(GFileOpenTest, AviWithSoundAndRates) {
  testavi::Spec s;
  s.width = 8;
  s.height = 6;
  s.rate = 30;
  s.sound = true;
  s.sound_length = 8000;
  std::vector<testavi::Chunk> chunks;
  // A row of 8 pixels is 24 bytes, already a multiple of four, so the frame needs no row padding.
  for (int i = 0; i < 100; ++i) chunks.push_back({"00db", Bytes(8 * 6 * 3, uint8_t(i))});
  testavi::WriteFile(Path("movie.avi"), s, chunks);
  // The last two arguments ask for 15/1 frames a second from a 30 a second source, so 100 source
  // frames become 50 output frames.
  GFile* g = Open(Path("movie"), 0, 0, 0, 0, 0, 15, 1);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->kind, 32);
  EXPECT_STREQ(g->kind_name, "AVI");
  EXPECT_EQ(g->frame_count, 100);
  EXPECT_EQ(g->output_frame_count, 50);
  EXPECT_EQ(g->colour_depth, 24);
  EXPECT_EQ(g->has_sound, 1);
  // One frame at 15 a second lasts 6666.67 units of 10 microseconds; the value is cut to 6666 and
  // held as a negative number.
  EXPECT_EQ(g->frame_time_code, -6666);
  GFileClose(g);
}

TEST_F(GFileOpenTest, OpenDmlFramesBeyondFourGigabytes) {
  testavi::Spec s;
  s.width = 4;
  s.height = 2;
  s.index = testavi::Index::kOpenDml;
  // The gap is larger than 32 bits can express. An offset cut to 32 bits would lose the 4 GB and
  // point near the start of the file.
  s.opendml_gap = (uint64_t{1} << 32) + 12345;  // a sparse file: the gap takes no space
  Bytes frame(4 * 2 * 3, 0);
  frame[0] = 200;  // bottom-left blue
  // Asserted because the file system must accept a file this long; without it the open below would
  // test nothing.
  ASSERT_TRUE(testavi::WriteFile(Path("huge.avi"), s, {{"00dc", frame}, {"00dc", frame}}));
  GFile* g = Open(Path("huge.avi"));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->kind, 32);
  EXPECT_EQ(g->total_frames, 2);
  EXPECT_GT(g->file_size, uint64_t{1} << 32);
  GFileClose(g);
  EXPECT_TRUE(g_messages.empty());  // no warning: such files read correctly
  ::unlink(Path("huge.avi").c_str());
}

TEST_F(GFileOpenTest, ListsAndNumberedNames) {
  const Bytes bmp = testimg::Bmp(testimg::Pattern8(8, 4));
  // Creates frame05 to frame07 and no frame08, which the run without an end relies on to stop.
  for (int i = 5; i <= 7; ++i) Write("frame0" + std::to_string(i) + ".bmp", bmp);
  Write("big.bmp", testimg::Bmp(testimg::Pattern24(12, 6)));
  testavi::Spec s;
  std::vector<testavi::Chunk> chunks(30, testavi::Chunk{"00db", Bytes(8 * 6 * 3, 9)});
  testavi::WriteFile(Path("clip.avi"), s, chunks);

  // The number fills the question marks with leading zeros, so 5 becomes frame05. The part after
  // the star is the first and last number.
  GFile* g = Open(Path("frame??.bmp*5-7"));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->kind, 256);
  EXPECT_STREQ(g->kind_name, "List");
  EXPECT_EQ(g->frame_count, 3);
  // The size of a list is the sum over its members, here three copies of the same bitmap.
  EXPECT_EQ(g->file_size, 3 * bmp.size());
  GFileClose(g);
  const std::vector<std::string> order{"0:Opening " + Path("frame05.bmp") + "...", "0:Opening " + Path("frame06.bmp") + "...",
                                       "0:Opening " + Path("frame07.bmp") + "..."};
  EXPECT_EQ(g_messages, order);

  // Counting down gives the same members in reverse order.
  g_messages.clear();
  GFileClose(Open(Path("frame??.bmp*7-5")));
  EXPECT_EQ(g_messages, (std::vector<std::string>{order[2], order[1], order[0]}));

  // Without an end the run goes on until a member cannot be opened, which fails the open.
  g_messages.clear();
  EXPECT_EQ(Open(Path("frame??.bmp*5")), nullptr);
  EXPECT_EQ(g_messages.back(), "2:Error opening: " + Path("frame08.bmp"));

  // The comment line and the blank line are skipped. /S10 /E20 takes 20 - 10 + 1 = 11 frames, /L3
  // repeats them to 33, and the still adds one, giving 34.
  std::ofstream(Path("all.lst")) << "# members\n" << Path("clip.avi") << " /S10 /E20 /L3\n\n"
                                 << Path("big.bmp") << "\n";
  g_messages.clear();
  g = Open(Path("ALL.LST").substr(0, 0) + Path("all.lst"));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->frame_count, 3 * 11 + 1);
  EXPECT_EQ(g->source_width, 12);
  EXPECT_EQ(g->source_height, 6);
  EXPECT_EQ(g->colour_depth, 24);
  EXPECT_EQ(g->source_rate_num, 25);
  // A repeated line is opened (and announced) once and counted three times.
  EXPECT_EQ(g_messages, (std::vector<std::string>{"0:Opening " + Path("clip.avi") + "...",
                                                  "0:Opening " + Path("big.bmp") + "..."}));
  GFileClose(g);

  // Huge repeat counts cost one open of each member, of a single name as of a run, and the
  // frame count stops where the range limits it.
  std::ofstream(Path("many.lst")) << Path("big.bmp") << " /L1000000000\n"
                                  << Path("frame??.bmp*5-6") << " /L500000000\n";
  g_messages.clear();
  g = Open(Path("many.lst"));
  ASSERT_NE(g, nullptr);
  // 1000000000 for the single name plus 2 * 500000000 for the run of two. The sum still fits a
  // signed 32-bit number, whose limit is 2147483647.
  EXPECT_EQ(g->total_frames, 2000000000);
  EXPECT_EQ(g->frame_count, 0xFFFFFF);
  // One message for big.bmp and one for each of the two numbered files, whatever the repeat
  // counts.
  EXPECT_EQ(g_messages.size(), 3u);
  GFileClose(g);

  std::ofstream(Path("empty.lst")) << "# nothing here\n\n";
  g_messages.clear();
  EXPECT_EQ(Open(Path("empty.lst")), nullptr);
  EXPECT_EQ(g_messages, (std::vector<std::string>{"2:No files in the list file."}));

  // A list that names itself ends at the nesting limit instead of recursing for ever.
  std::ofstream(Path("self.lst")) << Path("self.lst") << "\n";
  EXPECT_EQ(Open(Path("self.lst")), nullptr);
}

// Builds a minimal 32-bit Windows program of 1024 bytes: headers in the first 512, a resource
// section in the rest. The string block starts at 600 and takes 32 bytes plus two per character,
// so settings may have at most 196 characters.
Bytes PeProgram(const std::string& settings) {
  Bytes pe(1024, 0);
  pe[0] = 'M';
  pe[1] = 'Z';
  // The DOS header holds the position of the PE signature at offset 60.
  pe[60] = 64;
  std::memcpy(&pe[64], "PE\0\0", 4);
  auto put16 = [&](size_t at, uint32_t v) { pe[at] = uint8_t(v); pe[at + 1] = uint8_t(v >> 8); };
  auto put32 = [&](size_t at, uint32_t v) { put16(at, v & 0xFFFF); put16(at + 2, v >> 16); };
  put16(68, 0x14C);
  put16(70, 1);    // sections
  put16(84, 224);  // optional header size
  const size_t opt = 88;
  put16(opt, 0x10B);
  put32(opt + 92, 16);
  put32(opt + 96 + 16, 0x1000);  // resource directory
  put32(opt + 96 + 20, 512);
  // The section table follows the optional header, at 88 + 224 = 312. The size written at 84 must
  // agree with this.
  const size_t sec = opt + 224;
  std::memcpy(&pe[sec], ".rsrc", 5);
  put32(sec + 8, 512);
  // The section is loaded at 0x1000 and stored at 512, so address 0x1000 + n is file offset 512 +
  // n.
  put32(sec + 12, 0x1000);
  put32(sec + 16, 512);
  put32(sec + 20, 512);
  const size_t r = 512;
  put16(r + 14, 1);
  // Resources form three levels: type, name, language. Type 6 is a string table.
  put32(r + 16, 6);
  // The high bit marks an offset to another directory, counted from the section start. A directory
  // with one entry takes 16 + 8 bytes, which places the levels at 0, 24 and 48.
  put32(r + 20, 0x80000000u | 24);
  put16(r + 24 + 14, 1);
  // String blocks hold sixteen strings each and are numbered from one, so block 2 starts with
  // string 16.
  put32(r + 24 + 16, 2);
  put32(r + 24 + 20, 0x80000000u | 48);
  put16(r + 48 + 14, 1);
  put32(r + 48 + 16, 0x409);
  // Without the high bit the offset leads to the data entry, at 48 + 24 = 72.
  put32(r + 48 + 20, 72);
  // String block: string 16 holds the settings, the other fifteen are empty.
  Bytes block;
  veld::AppendLE16(block, uint32_t(settings.size()));
  for (char c : settings) veld::AppendLE16(block, uint8_t(c));
  // An empty string is just its 16-bit length of zero, so fifteen of them take 30 bytes.
  block.resize(block.size() + 30, 0);
  // The data entry holds an address, not a section offset. It is 16 bytes long, so the strings
  // begin at 72 + 16 = 88.
  put32(r + 72, 0x1000 + 88);
  put32(r + 76, uint32_t(block.size()));
  std::memcpy(&pe[r + 88], block.data(), block.size());
  return pe;
}

TEST_F(GFileOpenTest, MoviesAppendedToPrograms) {
  const Bytes movie = VeldMovie(4);
  // A Windows program with the offset in its string table.
  Bytes exe = PeProgram(":1024 /S");
  exe.insert(exe.end(), movie.begin(), movie.end());
  GFile* g = Open(Write("player.exe", exe));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->kind, 131);
  EXPECT_EQ(g->total_frames, 4);
  GFileClose(g);

  // One of our player copies: the settings block after its marker.
  Bytes elf{0x7F, 'E', 'L', 'F'};
  elf.resize(300, 0);
  const std::string marker(VELD_SETTINGS_MARKER);
  elf.insert(elf.end(), marker.begin(), marker.end());
  std::string block;
  // Taken after the marker is in place and before the block is added: the movie starts one block
  // length further on. The block must have this fixed length or the offset would miss the movie.
  const size_t offset = elf.size() + veldplay::kSettingsBlockChars;
  ASSERT_TRUE(veldplay::MakeSettingsBlock(":" + std::to_string(offset) + " /L2", &block));
  elf.insert(elf.end(), block.begin(), block.end());
  elf.insert(elf.end(), movie.begin(), movie.end());
  g = Open(Write("selfplay", elf));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->kind, 131);
  EXPECT_EQ(g->source_width, 32);
  GFileClose(g);

  // A program without a movie is no source.
  Write("plain.exe", PeProgram("no offset here"));
  EXPECT_EQ(Open(Path("plain.exe")), nullptr);
}

}  // namespace
