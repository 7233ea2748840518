/*
 * Tests the ini-style settings store through its public calls and through the exact bytes of its
 * file. The fixture points XDG_CONFIG_HOME at a fresh folder before a test and puts the old value
 * back afterwards, so the user's own settings stay untouched. The tests then cover lookup,
 * editing, refusal of bad names, replacement of the file and parallel writers.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "platform/profile.h"
#include "tests/support/temp_files.h"

namespace {

// Each test gets its own configuration folder.
struct Profile : ::testing::Test {
  testsupport::TempDir tmp;
  std::string saved;
  // Tells a variable that was unset from one that was set but empty, since the two are restored
  // differently.
  bool had = false;
  void SetUp() override {
    if (const char* v = std::getenv("XDG_CONFIG_HOME")) {
      had = true;
      // Copied, because the setenv below may invalidate the pointer from getenv.
      saved = v;
    }
    setenv("XDG_CONFIG_HOME", tmp.path().c_str(), 1);
  }
  void TearDown() override {
    if (had) {
      setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
  }
};

TEST_F(Profile, LivesUnderTheConfigFolder) {
  EXPECT_EQ(veld::platform::ProfilePath(), tmp.path() + "/tov/profile.ini");
  unsetenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  if (home) {
    EXPECT_EQ(veld::platform::ProfilePath(), std::string(home) + "/.config/tov/profile.ini");
  }
}

TEST_F(Profile, RoundTripOfSectionsAndKeys) {
  using namespace veld::platform;
  EXPECT_EQ(ProfileGetString("TOV Video Tools", "JPEGLevel", "100"), "100");
  EXPECT_EQ(ProfileGetInt("TOV Video Tools", "JPEGLevel", 100), 100);
  ASSERT_TRUE(ProfileSetString("TOV Video Tools", "VeldQuickPlay", "/L /S"));
  ASSERT_TRUE(ProfileSetInt("TOV Video Tools", "JPEGLevel", 85));
  ASSERT_TRUE(ProfileSetInt("Tumbler", "Debug", -1));
  // Section names match whatever their case, so this key joins the first section, which keeps its
  // original spelling in the file.
  ASSERT_TRUE(ProfileSetString("tov video tools", "LastVersionCheckDate", "2005-07-22"));
  EXPECT_EQ(ProfileGetString("TOV VIDEO TOOLS", "veldquickplay", ""), "/L /S");
  EXPECT_EQ(ProfileGetInt("TOV Video Tools", "JPEGLevel", 100), 85);
  EXPECT_EQ(ProfileGetInt("Tumbler", "Debug", 0), -1);
  EXPECT_EQ(ProfileGetString("Tumbler", "JPEGLevel", "none"), "none");  // keys belong to a section
  ASSERT_TRUE(ProfileSetString("TOV Video Tools", "JPEGLevel", "high"));
  // Text that is not a number reads as 0; the default is for a missing key, as after the removal
  // with nullptr below.
  EXPECT_EQ(ProfileGetInt("TOV Video Tools", "JPEGLevel", 100), 0);
  ASSERT_TRUE(ProfileSetString("TOV Video Tools", "JPEGLevel", nullptr));
  EXPECT_EQ(ProfileGetInt("TOV Video Tools", "JPEGLevel", 100), 100);
  EXPECT_EQ(testsupport::ReadBytes(ProfilePath()),
            "[TOV Video Tools]\nVeldQuickPlay=/L /S\nLastVersionCheckDate=2005-07-22\n\n[Tumbler]\nDebug=-1\n");
}

TEST_F(Profile, KeepsForeignLinesAndRefusesUnstorableNames) {
  using namespace veld::platform;
  std::filesystem::create_directories(tmp.path() + "/tov");
  testsupport::WriteBytes(ProfilePath(), "; my notes\n[A]\n  k = v  \nother line\n\n[B]\nx=1\n");
  EXPECT_EQ(ProfileGetString("A", "K", ""), "v");
  // The new key goes after the section's last line but before the blank line that separates it
  // from [B].
  ASSERT_TRUE(ProfileSetString("A", "new", "2"));
  EXPECT_EQ(testsupport::ReadBytes(ProfilePath()), "; my notes\n[A]\n  k = v  \nother line\nnew=2\n\n[B]\nx=1\n");
  const std::string before = testsupport::ReadBytes(ProfilePath());
  // A line break, an equals sign in a key or a bracket in a section name would read back as
  // something else, so the call fails and the file stays as it was.
  EXPECT_FALSE(ProfileSetString("A", "k", "two\nlines"));
  EXPECT_FALSE(ProfileSetString("A", "a=b", "1"));
  EXPECT_FALSE(ProfileSetString("A]", "k", "1"));
  EXPECT_FALSE(ProfileSetString("", "k", "1"));
  EXPECT_FALSE(ProfileSetString("A", "", "1"));
  EXPECT_EQ(testsupport::ReadBytes(ProfilePath()), before);
}

TEST_F(Profile, WritesReplaceTheFileWholeAndLeaveNoTemporaries) {
  using namespace veld::platform;
  ASSERT_TRUE(ProfileSetString("S", "k", "old"));
  struct stat first;
  ASSERT_EQ(stat(ProfilePath().c_str(), &first), 0);
  // A reader that opened the old file keeps seeing it complete.
  std::ifstream reader(ProfilePath(), std::ios::binary);
  ASSERT_TRUE(ProfileSetString("S", "k", "new"));
  struct stat second;
  ASSERT_EQ(stat(ProfilePath().c_str(), &second), 0);
  // The open reader keeps the old inode in use, so its number cannot be given to the new file and
  // a difference proves a replacement.
  EXPECT_NE(first.st_ino, second.st_ino);
  std::string old_text((std::istreambuf_iterator<char>(reader)), std::istreambuf_iterator<char>());
  EXPECT_EQ(old_text, "[S]\nk=old\n");
  EXPECT_EQ(ProfileGetString("S", "k", ""), "new");
  for (const auto& entry : std::filesystem::directory_iterator(tmp.path() + "/tov")) {
    const std::string leaf = entry.path().filename().string();
    EXPECT_TRUE(leaf == "profile.ini" || leaf == "profile.ini.lock") << leaf;
  }
}

std::string Key(int n) {
  std::string key = "k";
  key += std::to_string(n);
  return key;
}

TEST_F(Profile, ConcurrentWritersLoseNothing) {
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([t] {
      // Keys never overlap: thread 2 at i = 7 writes k207. A writer that saved a stale copy of the
      // file would drop another's key, which then reads as -1 below.
      for (int i = 0; i < 25; ++i) veld::platform::ProfileSetInt("W", Key(t * 100 + i).c_str(), i);
    });
  }
  for (auto& w : writers) w.join();
  for (int t = 0; t < 4; ++t) {
    for (int i = 0; i < 25; ++i) EXPECT_EQ(veld::platform::ProfileGetInt("W", Key(t * 100 + i).c_str(), -1), i);
  }
}

}  // namespace
