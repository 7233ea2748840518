// Every still format the graphics output writes, decoded by an independent reader (the
// Python imaging library): the same pixels (JPEG within a PSNR bound).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/output/ogfile_fixture.h"
#include "tests/support/temp_files.h"

namespace {

using ogtest::Bytes;

// One frame is written in each still format and source depth, and a single Python run then decodes
// all the files, leaving raw RGB bytes beside each as its name plus .rgb. Those bytes are compared
// with the colours the source frame stands for. The test is skipped when no interpreter can import
// the library.
const char kScript[] = R"(import sys
from PIL import Image
for name in sys.argv[1:]:
    im = Image.open(name)
    with open(name + '.rgb', 'wb') as out:
        out.write(im.convert('RGB').tobytes())
)";

// The system's interpreter first: the Debian package installs the library for it.
std::string PythonWithPil() {
  // The import itself is the probe: exit status 0 means that both the interpreter and the library
  // are present.
  for (const char* python : {"/usr/bin/python3", "python3"})
    if (std::system((std::string(python) + " -c 'import PIL' >/dev/null 2>&1").c_str()) == 0) return python;
  return "";
}

TEST(OGFileIndependentReader, SamePixels) {
  const std::string python = PythonWithPil();
  if (python.empty()) GTEST_SKIP() << "python3-pil is not installed (scripts/install-deps installs it)";
  testsupport::TempDir dir("og_pil");
  const std::string script = dir.File("dump.py");
  testsupport::WriteBytes(script, kScript);
  // 37 is no multiple of 4, so a format that pads its rows to 4 bytes has padding to get right.
  const int w = 37, h = 19;
  struct Out {
    std::string name;
    Bytes expect;
    bool lossy;
  };
  std::vector<Out> outs;
  for (const char* ext : {"bmp", "png", "tga", "tif", "jpg", "pcx", "gif"})
    for (bool eight : {false, true}) {
      const std::string e = ext;
      // PCX and GIF are tried from 8-bit frames only, which makes twelve files in all.
      if (!eight && (e == "pcx" || e == "gif")) continue;
      const std::string name = dir.File(std::string(eight ? "p8." : "p32.") + ext);
      OGFile* f = OGFileCreate(nullptr, name.c_str(), 1, 25, 1, w, h, w, ogtest::Record, OGFILE_NO_QUESTION | OGFILE_QUALITY(95),
                               eight ? 1 : 0);
      ASSERT_NE(f, nullptr) << name;
      Bytes expect;
      if (eight) {
        const Bytes px = ogtest::Frame8(w, h, w, 2), pal = ogtest::Palette(1);
        OGFilePut(f, px.data(), pal.data());
        expect = ogtest::Rgb8(px, pal, w, h, w);
      } else {
        const Bytes px = ogtest::Frame32(w, h, w, 2);
        OGFilePut(f, px.data(), nullptr);
        expect = ogtest::Rgb32(px, w, h, w);
      }
      EXPECT_EQ(f->error, 0) << name;
      // Closed before the decoder runs, so that it sees finished files.
      OGFileClose(f);
      outs.push_back({name, expect, e == "jpg"});
    }
  std::string command = python + " " + script;
  for (const Out& o : outs) command += " " + o.name;
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (const Out& o : outs) {
    const Bytes got = testsupport::ReadAll(o.name + ".rgb");
    // Psnr gives 0 when the sizes differ, so a JPEG of the wrong dimensions fails here too.
    if (o.lossy)
      EXPECT_GT(ogtest::Psnr(got, o.expect), 30.0) << o.name;
    else
      EXPECT_EQ(got, o.expect) << o.name;
  }
}

}  // namespace
