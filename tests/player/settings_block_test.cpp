/*
 * Writes a settings block behind its marker into a dummy program file and reads it back from disk,
 * then checks which texts a block accepts.
 */
#include "player/settings_block.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace veldplay {
namespace {

namespace fs = std::filesystem;

fs::path TestDir(const char* name) {
  const char* tmp = std::getenv("VELD_TEST_TMP");
  fs::path dir = fs::path(tmp ? tmp : fs::temp_directory_path().string()) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

TEST(SettingsBlock, FoundAcrossChunkBordersAndRead) {
  const fs::path dir = TestDir("player_settings_block");
  const std::string marker = VELD_SETTINGS_MARKER;
  std::string block;
  ASSERT_TRUE(MakeSettingsBlock(":115200 /r", &block));
  EXPECT_EQ(block.size(), kSettingsBlockChars);
  // The text ":115200 /r" is 10 characters long, so everything from index 10 to the end of the
  // block must be tilde padding.
  EXPECT_EQ(block.find_first_not_of('~', 10), std::string::npos);
  // Put the marker across the scanner's 64 KiB chunk border.
  std::string file(65536 - 5, 'x');
  file += marker + block + std::string(1000, 'y');
  const std::string path = (dir / "program").string();
  std::ofstream(path, std::ios::binary) << file;
  const auto at = FindMarker(path, marker.data(), marker.size(), 2);
  ASSERT_EQ(at.size(), 1u);
  EXPECT_EQ(at[0], 65536u - 5);
  EXPECT_EQ(ReadSettingsBlock(path, marker.data(), marker.size()), block);
  // A file that does not exist reads as empty settings text, not as an error.
  EXPECT_EQ(ReadSettingsBlock((dir / "absent").string(), marker.data(), marker.size()), "");
  fs::remove_all(dir);
}

TEST(SettingsBlock, TextMustLeaveRoomForATilde) {
  std::string block;
  EXPECT_TRUE(MakeSettingsBlock(std::string(511, 'a'), &block));
  // The block holds 512 characters, so 511 leave room for one closing tilde and 512 leave none. A
  // tilde inside the text is refused because tildes mark the unused rest.
  EXPECT_FALSE(MakeSettingsBlock(std::string(512, 'a'), &block));
  EXPECT_FALSE(MakeSettingsBlock("/L2 ~x", &block));
}

}  // namespace
}  // namespace veldplay
