#include "player/settings_block.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_files.h"

namespace veldplay {
namespace {

namespace fs = std::filesystem;

TEST(SettingsBlock, FoundAcrossChunkBordersAndRead) {
  const testsupport::TempDir temp("player_settings_block");
  ASSERT_FALSE(temp.path().empty());
  const fs::path dir = temp.path();
  const std::string marker = VELD_SETTINGS_MARKER;
  std::string block;
  ASSERT_TRUE(MakeSettingsBlock(":115200 /r", &block));
  EXPECT_EQ(block.size(), kSettingsBlockChars);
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
  EXPECT_EQ(ReadSettingsBlock((dir / "absent").string(), marker.data(), marker.size()), "");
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
