// The graphics output's image sequences and Flic files, written from small frames and read
// back through our inputs; the kind chosen from the name; what is left behind on failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "include/tovutil_flic.h"
#include "input/image/picture.h"
#include "output/ogfile_names.h"
#include "platform/ask.h"
#include "platform/profile.h"
#include "tests/output/ogfile_fixture.h"
#include "tests/support/temp_files.h"

namespace {

using ogtest::Bytes;
namespace fs = std::filesystem;

// Sorted because the order of directory_iterator is unspecified, while callers compare the result
// with a literal list. A subdirectory would be listed too, so a count covers every entry directly
// in the directory.
std::vector<std::string> Files(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The extension is matched without regard to case, and a name without one counts as a Flic. Flic,
// PCX and GIF need 8-bit frames and give -1 otherwise, as does an unknown extension. In "dir.d/f"
// the dot belongs to the directory, so the name still has no extension.
TEST(OGFileNames, KindFromNameAndDepth) {
  struct Case {
    const char* name;
    bool eight;
    int32_t kind;
  } cases[] = {
      {"clip.flc", true, OGFILE_KIND_FLIC},   {"clip", true, OGFILE_KIND_FLIC},
      {"clip.flc", false, -1},                {"clip", false, -1},
      {"a.AVI", false, OGFILE_KIND_AVI},      {"a.avi", true, OGFILE_KIND_AVI},
      {"f.bmp", false, OGFILE_KIND_BMP},      {"f.JPG", false, OGFILE_KIND_JPEG},
      {"f.png", true, OGFILE_KIND_PNG},       {"a.tga", true, OGFILE_KIND_TGA},
      {"f.tif", false, OGFILE_KIND_TIFF},     {"f.pcx", true, OGFILE_KIND_PCX},
      {"f.pcx", false, -1},                   {"f.gif", true, OGFILE_KIND_GIF},
      {"f.gif", false, -1},                   {"f.xyz", true, -1},
      {"dir.d/f", true, OGFILE_KIND_FLIC},
  };
  for (const Case& c : cases) EXPECT_EQ(veld::output::OutputKindForName(c.name, c.eight), c.kind) << c.name;
}

// The number is as wide as the count itself, not as the last index: 10 pictures run from 00 to 09
// and 1000 pictures get four digits. A count of 1 adds no number, so Name(0) and Name(1) are the
// same. Only the last extension is split off, which keeps the inner ".BMP" of "x.BMP.bmp".
TEST(OGFileNames, NumberedNames) {
  struct Case {
    const char* name;
    int32_t count;
    const char* first;
    const char* second;
    const char* pattern;
  } cases[] = {
      {"f.bmp", 250, "f000.bmp", "f001.bmp", "f%03i.bmp"},
      {"f.bmp", 1, "f.bmp", "f.bmp", "f.bmp"},
      {"f.bmp", 5, "f0.bmp", "f1.bmp", "f%01i.bmp"},
      {"f.bmp", 10, "f00.bmp", "f01.bmp", "f%02i.bmp"},
      {"f.bmp", 12000, "f00000.bmp", "f00001.bmp", "f%05i.bmp"},
      {"x.BMP.bmp", 3, "x.BMP0.bmp", "x.BMP1.bmp", "x.BMP%01i.bmp"},
      {"d/shot.png", 1000, "d/shot0000.png", "d/shot0001.png", "d/shot%04i.png"},
  };
  for (const Case& c : cases) {
    const auto n = veld::output::MakeImageNames(c.name, c.count);
    EXPECT_EQ(n.Name(0), c.first) << c.name << " " << c.count;
    EXPECT_EQ(n.Name(1), c.second) << c.name << " " << c.count;
    EXPECT_EQ(n.pattern, c.pattern) << c.name << " " << c.count;
  }
}

struct Sequence {
  const char* ext;
  bool eight;
  // Selects the comparison: a PSNR above 30 for JPEG, equality of every byte for the rest.
  bool lossy;
};

// Every still format from 32-bit and from 8-bit frames: three pictures, read back through
// the image layer with the same pixels (JPEG within a PSNR bound).
TEST(OGFileImages, WrittenAndReadBack) {
  testsupport::TempDir dir("og_images");
  // The pitch is wider than the picture, so a writer that took rows as tightly packed would shear
  // the image. The odd width also makes file rows need padding: a 24-bit BMP row is 21 * 3 = 63
  // bytes, stored as 64.
  const int w = 21, h = 13, pitch = 24;
  const Sequence kinds[] = {{"bmp", false, false}, {"png", false, false}, {"tga", false, false},
                            {"tif", false, false}, {"jpg", false, true},  {"bmp", true, false},
                            {"png", true, false},  {"tga", true, false},  {"tif", true, false},
                            {"pcx", true, false},  {"gif", true, false},  {"jpg", true, true}};
  for (const Sequence& k : kinds) {
    SCOPED_TRACE(std::string(k.ext) + (k.eight ? " 8-bit" : " 32-bit"));
    // Most extensions occur at both depths and would write the same pic0 to pic2 names. A
    // directory for each case keeps them apart and lets the file count below stand for this case
    // alone.
    const std::string sub = dir.File(std::string(k.ext) + (k.eight ? "8" : "32"));
    fs::create_directory(sub);
    const std::string name = sub + "/pic." + k.ext;
    OGFile* f = OGFileCreate(nullptr, name.c_str(), 3, 25, 1, w, h, pitch, ogtest::Record,
                             OGFILE_NO_QUESTION | OGFILE_QUALITY(95),
                             k.eight ? 1 : 0);
    ASSERT_NE(f, nullptr);
    // TGA is written with 24 bits even from 8-bit frames; the other formats keep 8 bits for them.
    EXPECT_EQ(f->output_bits, (!k.eight || std::string(k.ext) == "tga") ? 24 : 8);
    std::vector<Bytes> expect;
    for (int n = 0; n < 3; ++n) {
      if (k.eight) {
        const Bytes px = ogtest::Frame8(w, h, pitch, n), pal = ogtest::Palette(n);
        OGFilePut(f, px.data(), pal.data());
        // The expected picture is expanded to RGB with the palette handed over for this very
        // frame, so 8-bit and 24-bit files can be compared in the same form.
        expect.push_back(ogtest::Rgb8(px, pal, w, h, pitch));
      } else {
        const Bytes px = ogtest::Frame32(w, h, pitch, n);
        OGFilePut(f, px.data(), nullptr);
        expect.push_back(ogtest::Rgb32(px, w, h, pitch));
      }
    }
    EXPECT_EQ(f->error, 0);
    EXPECT_STREQ(f->first_name, (std::string("pic0.") + k.ext).c_str());
    EXPECT_STREQ(f->display_name, (std::string("pic0.") + k.ext + " to pic2." + k.ext).c_str());
    uint64_t total = 0;
    // Measured before the close, so each picture must already be complete under its final name
    // once its frame has been put. The close then only has to report the sum.
    for (int n = 0; n < 3; ++n) total += fs::file_size(sub + "/pic" + std::to_string(n) + "." + k.ext);
    EXPECT_EQ(OGFileClose(f), total);
    EXPECT_EQ(Files(sub).size(), 3u);  // no part files left
    for (int n = 0; n < 3; ++n) {
      const auto got = ogtest::ReadFrames(sub + "/pic" + std::to_string(n) + "." + k.ext);
      // Must stop here on failure, as got[0] is read next.
      ASSERT_EQ(got.size(), 1u) << n;
      if (k.lossy)
        EXPECT_GT(ogtest::Psnr(got[0], expect[size_t(n)]), 30.0) << n;
      else
        EXPECT_EQ(got[0], expect[size_t(n)]) << n;
    }
  }
}

TEST(OGFileImages, OnePictureHasNoNumberAndQualityComesFromTheFlags) {
  testsupport::TempDir dir("og_one");
  const int w = 64, h = 48;
  const Bytes px = ogtest::Frame32(w, h, w, 0);
  uint64_t sizes[2] = {};
  for (int q : {20, 95}) {
    const std::string name = dir.File("q" + std::to_string(q) + ".jpg");
    OGFile* f = OGFileCreate(nullptr, name.c_str(), 1, 25, 1, w, h, w, ogtest::Record,
                             OGFILE_NO_QUESTION | OGFILE_QUALITY(q), 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->jpeg_quality, q);
    OGFilePut(f, px.data(), nullptr);
    // A single picture shows the full path it was created with, unlike a sequence, whose display
    // name is a range of bare file names.
    EXPECT_STREQ(f->display_name, name.c_str());
    // The comparison serves as the index: quality 20 goes to slot 0 and 95 to slot 1, which the
    // size check after the loop relies on.
    sizes[q == 95] = OGFileClose(f);
    EXPECT_EQ(sizes[q == 95], fs::file_size(name));
  }
  EXPECT_LT(sizes[0], sizes[1]);
}

// Without flags the JPEG quality and the AVI compressor come from the profile.
TEST(OGFileProfile, QualityAndCompressorKeys) {
  testsupport::TempDir dir("og_profile");
  ASSERT_TRUE(veld::platform::ProfileSetInt("TOV Video Tools", "JPEGLevel", 37));
  ASSERT_TRUE(veld::platform::ProfileSetString("TOV Video Tools", "AVICompressor", "mjpeg"));
  const Bytes px = ogtest::Frame32(16, 16, 16, 0);
  // The flags carry neither a quality nor a codec, so both have to come from the two profile keys
  // set above.
  OGFile* f = OGFileCreate(nullptr, dir.File("p.avi").c_str(), 1, 25, 1, 16, 16, 16, ogtest::Record,
                           OGFILE_NO_QUESTION, 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->jpeg_quality, 37);
  OGFilePut(f, px.data(), nullptr);
  OGFileClose(f);
  std::ifstream in(dir.File("p.avi"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // AVI tags the compressed pictures of stream 0 as 00dc and uncompressed ones as 00db, so a
  // search of the raw bytes shows which kind of codec ran without parsing the file.
  EXPECT_NE(bytes.find("00dc"), std::string::npos);  // compressed frames
  // The flags win over the profile.
  f = OGFileCreate(nullptr, dir.File("d.avi").c_str(), 1, 25, 1, 16, 16, 16, ogtest::Record,
                   OGFILE_NO_QUESTION | OGFILE_CODEC_DIB | OGFILE_QUALITY(80), 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->jpeg_quality, 80);
  OGFilePut(f, px.data(), nullptr);
  OGFileClose(f);
  // Equality of every pixel is possible only because the flag chose uncompressed frames; the
  // profile still names mjpeg, which would have changed them.
  EXPECT_EQ(ogtest::ReadFrames(dir.File("d.avi")).at(0), ogtest::Rgb32(px, 16, 16, 16));
  veld::platform::ProfileSetString("TOV Video Tools", "JPEGLevel", nullptr);
  veld::platform::ProfileSetString("TOV Video Tools", "AVICompressor", nullptr);
}

// A Flic of 8-bit frames whose width is no multiple of 4: read back by the Flic reader at
// the padded width, palettes changing.
TEST(OGFileFlic, WrittenAndReadBack) {
  testsupport::TempDir dir("og_flic");
  const int w = 30, h = 10;
  const std::string name = dir.File("anim");  // no extension: ".flc" is added
  OGFile* f = OGFileCreate(nullptr, name.c_str(), 4, 15, 1, w, h, w, ogtest::Record, OGFILE_NO_QUESTION, 1);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->output_kind, OGFILE_KIND_FLIC);
  // A Flic holds no sound: the amount wanted is 0, and putting sound returns the output kind
  // without setting the error field.
  EXPECT_EQ(OGFilePutSoundAmount(f, 22050, 16, 1), 0u);
  EXPECT_EQ(OGFilePutSound(f, nullptr, 0), OGFILE_KIND_FLIC);
  for (int n = 0; n < 4; ++n) {
    // With n / 2, frames 0 and 1 share one palette and frames 2 and 3 the next, so the writer
    // meets both a repeated and a changed palette.
    const Bytes px = ogtest::Frame8(w, h, w, n), pal = ogtest::Palette(n / 2);
    OGFilePut(f, px.data(), pal.data());
  }
  EXPECT_EQ(f->error, 0);
  const uint64_t size = OGFileClose(f);
  ASSERT_TRUE(fs::exists(name + ".flc"));
  EXPECT_EQ(size, fs::file_size(name + ".flc"));
  EXPECT_EQ(Files(dir.path()).size(), 1u);
  TOVFlic* flic = TOVFlicOpen((name + ".flc").c_str());
  ASSERT_NE(flic, nullptr);
  // 30 is rounded up to the next multiple of 4.
  EXPECT_EQ(flic->width, 32);
  EXPECT_EQ(flic->height, h);
  // Integer division truncates towards zero, so 15 frames a second give -6666.
  EXPECT_EQ(flic->frame_duration_code, -100000 / 15);
  // Sized from the reader's own pitch and padded height, which can exceed the w and h given to the
  // writer.
  Bytes buf(size_t(flic->pitch) * flic->padded_height);
  for (int n = 0; n < 4; ++n) {
    // The same buffer goes into every call and must not be cleared in between, since a Flic frame
    // may store only the changes from the picture before it.
    ASSERT_NE(TOVFlicGetNext(flic, buf.data()), 0);
    const Bytes px = ogtest::Frame8(w, h, w, n), pal = ogtest::Palette(n / 2);
    // Compares the 30 columns that were supplied; the two padding columns are left out because the
    // source has no pixels for them.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(buf[size_t(y) * flic->pitch + x], px[size_t(y) * w + x]) << n;
    EXPECT_EQ(Bytes(flic->palette, flic->palette + 768), pal) << n;
  }
  TOVFlicClose(flic);
}

// Set by the test before each create call and returned by the ask handler below.
bool g_answer = false;
// Counts the questions, so that a case can also prove that none was asked.
int g_asked = 0;
bool Answer(const char*, const char*, bool, void*) {
  ++g_asked;
  return g_answer;
}

// The overwrite question: declined leaves the old file and reports kind 3; yes and the
// no-question flag replace it.
TEST(OGFileOverwrite, DeclinedAcceptedAndForced) {
  testsupport::TempDir dir("og_over");
  const std::string name = dir.File("old.avi");
  testsupport::WriteBytes(name, "old contents");
  veld::platform::SetAskHandler(Answer, nullptr);
  const Bytes px = ogtest::Frame32(8, 8, 8, 0);
  struct Case {
    uint32_t flags;
    bool answer;
    bool replaced;
    int asked;
  } cases[] = {{0, false, false, 1}, {OGFILE_ASK_IN_BOX, false, false, 1}, {0, true, true, 1},
               {OGFILE_NO_QUESTION, false, true, 0}};
  for (const Case& c : cases) {
    // Written anew for each case, because an accepted overwrite replaces the file that the next
    // case needs.
    testsupport::WriteBytes(name, "old contents");
    g_answer = c.answer;
    g_asked = 0;
    ogtest::Messages().clear();
    OGFile* f = OGFileCreate(nullptr, name.c_str(), 1, 25, 1, 8, 8, 8, ogtest::Record, c.flags, 0);
    EXPECT_EQ(g_asked, c.asked) << c.flags;
    if (!c.replaced) {
      EXPECT_EQ(f, nullptr);
      // The report is the kind, a colon and the text; here the text is empty.
      EXPECT_EQ(ogtest::Messages(), std::vector<std::string>{"3:"});
      // "old contents" is 12 bytes long, so this size means the old file is still in place. The
      // accepted cases below must exceed it.
      EXPECT_EQ(fs::file_size(name), 12u);
      continue;
    }
    ASSERT_NE(f, nullptr);
    OGFilePut(f, px.data(), nullptr);
    EXPECT_GT(OGFileClose(f), 12u);
    EXPECT_EQ(ogtest::ReadFrames(name).size(), 1u);
  }
  veld::platform::SetAskHandler(nullptr, nullptr);
  // One name in the directory shows that neither the declined nor the accepted cases left a
  // temporary file.
  EXPECT_EQ(Files(dir.path()), std::vector<std::string>{"old.avi"});
}

// Failures report the texts and leave nothing behind.
TEST(OGFileFailures, ReportedWithoutLeftovers) {
  testsupport::TempDir dir("og_fail");
  struct Case {
    std::string name;
    // 0 stands for 32-bit frames and 1 for 8-bit ones. The .flc and .pcx cases fail on depth
    // alone, while .doc fails although its frames are 8-bit.
    int32_t input_kind;
    const char* message;
  } cases[] = {
      {dir.File("c.flc"), 0, "2:Unsupported output file type or color depth."},
      {dir.File("c.pcx"), 0, "2:Unsupported output file type or color depth."},
      {dir.File("c.doc"), 1, "2:Unsupported output file type or color depth."},
      {dir.File("none/c.avi"), 0, "2:Error creating the output AVI file."},
      {dir.File("none/c.flc"), 1, "2:Error creating the output flic."},
  };
  // The directory "none" is never created, which is what makes the last two cases fail at opening
  // the file rather than at choosing the kind.
  for (const Case& c : cases) {
    ogtest::Messages().clear();
    EXPECT_EQ(OGFileCreate(nullptr, c.name.c_str(), 5, 25, 1, 8, 8, 8, ogtest::Record, OGFILE_NO_QUESTION,
                           c.input_kind),
              nullptr);
    EXPECT_EQ(ogtest::Messages(), std::vector<std::string>{c.message}) << c.name;
  }
  // Flag bit 0 keeps the unsupported-kind message back.
  ogtest::Messages().clear();
  EXPECT_EQ(OGFileCreate(nullptr, dir.File("c.doc").c_str(), 5, 25, 1, 8, 8, 8, ogtest::Record,
                         OGFILE_NO_QUESTION | OGFILE_ASK_IN_BOX, 0),
            nullptr);
  EXPECT_TRUE(ogtest::Messages().empty());
  // Pictures that cannot be written set the error field, frame after frame.
  OGFile* f = OGFileCreate(nullptr, dir.File("none/p.png").c_str(), 2, 25, 1, 8, 8, 8, ogtest::Record,
                           OGFILE_NO_QUESTION, 0);
  // Unlike AVI and Flic, a picture sequence is created successfully in a missing directory; the
  // failure shows only when a frame is put, so callers have to look at the error field.
  ASSERT_NE(f, nullptr);
  const Bytes px = ogtest::Frame32(8, 8, 8, 0);
  OGFilePut(f, px.data(), nullptr);
  EXPECT_EQ(f->error, 1);
  // No picture reached the disk, so the total is 0.
  EXPECT_EQ(OGFileClose(f), 0u);
  EXPECT_TRUE(Files(dir.path()).empty());
}

}  // namespace
