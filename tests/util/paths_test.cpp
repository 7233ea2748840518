/*
 * Exercises the path helpers against literal expectations. Many of them rewrite the caller's
 * buffer in place, so those cases copy the input into a local array, make the call and compare
 * what the array then holds. Cases that need real files put them in a TempDir.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>

#include "tests/support/temp_files.h"
#include "util/paths.h"
#include "util/tempname.h"

namespace {

std::string Cwd() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? buf : "";
}

TEST(Paths, ExtensionAndSeparator) {
  struct Case {
    const char* name;
    long dot;  // -1: none
  } cases[] = {{"movie.avi", 5}, {"a.b/c", -1}, {"/x/y.tar.gz", 8}, {"noext", -1}, {"dir.d/", -1}};
  for (const Case& c : cases) {
    // The result points into the name itself, so subtracting gives the dot's index; in "a.b/c" the
    // dot belongs to a folder and does not count.
    const char* dot = HasExtension(c.name);
    EXPECT_EQ(dot ? dot - c.name : -1, c.dot) << c.name;
  }
  char a[16] = " dir ";
  AddBackslash(a);
  EXPECT_STREQ(a, "dir/");
  AddBackslash(a);
  EXPECT_STREQ(a, "dir/");
  // A blank name becomes empty and gets no slash, which would have turned it into the root.
  char e[16] = "  ";
  AddBackslash(e);
  EXPECT_STREQ(e, "");
}

TEST(Paths, ExpandResolvesRelativeNamesAndDots) {
  const std::string cwd = Cwd();
  struct Case {
    const char* in;
    std::string out;
  } cases[] = {
      {"a.avi", cwd + "/a.avi"},
      {"/x/./y/../z.bmp", "/x/z.bmp"},
      {"/../..", "/"},
      {"//x//y/", "/x/y/"},
  };
  for (const Case& c : cases) {
    char buf[256];
    std::strcpy(buf, c.in);
    ExpandFileName(buf);
    EXPECT_EQ(std::string(buf), c.out) << c.in;
  }
  char drive[256] = "b.bmp";
  // The return value is not the only effect: the name is expanded in place too.
  EXPECT_EQ(GetDrive(drive), 0);
  EXPECT_EQ(std::string(drive), cwd + "/b.bmp");

  // A result that does not fit leaves the name as it was.
  char longname[256];
  // With a working directory of ten characters the full name would need 10 + 1 + 250 + 1 = 262
  // bytes, more than the 256 here.
  std::memset(longname, 'n', 250);
  longname[250] = 0;
  const std::string before = longname;
  ExpandFileName(longname);
  EXPECT_EQ(before, longname);
}

TEST(Paths, IsDirectoryLeavesExpandedPath) {
  testsupport::TempDir tmp;
  testsupport::WriteBytes(tmp.File("f.txt"), "x");
  char path[256];
  std::snprintf(path, sizeof path, " %s/./ ", tmp.path().c_str());
  EXPECT_EQ(IsDirectory(path, 0), 1);
  EXPECT_EQ(std::string(path), tmp.path());
  std::snprintf(path, sizeof path, "%s", tmp.File("f.txt").c_str());
  EXPECT_EQ(IsDirectory(path, 0), 0);
  std::snprintf(path, sizeof path, "%s", tmp.File("missing").c_str());
  EXPECT_EQ(IsDirectory(path, 1), 0);
  char root[256] = "/";
  EXPECT_EQ(IsDirectory(root, 0), 1);
  EXPECT_STREQ(root, "/");

  const std::string cwd = Cwd();
  std::snprintf(path, sizeof path, "%s", tmp.path().c_str());
  // A second argument of 1 also enters the folder. That changes the whole process, so the old
  // directory is restored below before the TempDir goes away.
  EXPECT_EQ(IsDirectory(path, 1), 1);
  EXPECT_EQ(Cwd(), tmp.path());
  ASSERT_EQ(chdir(cwd.c_str()), 0);
}

TEST(Paths, FilePieces) {
  testsupport::TempDir tmp;
  const std::string file = tmp.File("clip.final.avi");
  testsupport::WriteBytes(file, "x");
  struct Case {
    std::string in;
    int drive, dir, name, ext;
    std::string out;
  } cases[] = {
      {file, 0, 0, 1, 1, "clip.final.avi"},
      {file, 1, 1, 0, 0, tmp.path() + "/"},
      {file, 0, 0, 1, 0, "clip.final"},
      {file, 0, 0, 0, 1, ".avi"},
      {tmp.path(), 1, 1, 1, 1, tmp.path() + "/"},  // a folder keeps no name
      {" ", 1, 1, 1, 1, ""},
  };
  for (const Case& c : cases) {
    char buf[256];
    std::strcpy(buf, c.in.c_str());
    GetFilePieces(buf, c.drive, c.dir, c.name, c.ext);
    EXPECT_EQ(std::string(buf), c.out) << c.in << " " << c.dir << c.name << c.ext;
  }
}

TEST(Paths, TempNames) {
  char buf[64];
  // The number's hex digits become letters A to P, lowest first, and the prefix overwrites the
  // front: 0x1234 gives EDCBAAAA, then TV makes it TVCBAAAA.
  EXPECT_EQ(GetTempName(buf, "/tmp/T/", "TV", 0x1234), buf);
  EXPECT_STREQ(buf, "/tmp/T/TVCBAAAA.AAA");
  GetTempName(buf, "", "", 0xFEDCBA98);
  EXPECT_STREQ(buf, "IJKLMNOP.AAA");
  GetTempName(buf, "d/", "PREFIXTOOLONG", 0);
  EXPECT_STREQ(buf, "d/PREFIXTO.AAA");
}

TEST(Paths, FileSize) {
  testsupport::TempDir tmp;
  testsupport::WriteBytes(tmp.File("seven"), "1234567");
  EXPECT_EQ(tovfilesize(tmp.File("seven").c_str()), 7u);
  // Zero stands for a missing file and for a folder alike.
  EXPECT_EQ(tovfilesize(tmp.File("none").c_str()), 0u);
  EXPECT_EQ(tovfilesize(tmp.path().c_str()), 0u);
}

}  // namespace
