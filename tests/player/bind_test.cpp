// The binding tool on a stand-in player file: where the movie and the settings go.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "player/settings_block.h"
#include "tests/support/player_fixture.h"

namespace veldplay_test {
namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Bind, AppendsTheMovieAndWritesItsOffsetIntoTheSettings) {
  TestDir dir("player_bind_layout");
  const std::string marker = VELD_SETTINGS_MARKER;
  const std::string program = std::string(1000, 'p') + marker + std::string(512, '~') + std::string(77, 'q');
  std::ofstream(dir / "player", std::ios::binary) << program;
  std::string movie = "VELi" + std::string(60, '\x01');
  std::ofstream(dir / "m.vel", std::ios::binary) << movie;

  const RunResult r = RunProgram(VELDBIND_PATH, {dir / "m.vel", dir / "out", "--player", dir / "player",
                                                 "--settings", "/S /L2"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string out = Slurp(dir / "out");
  // The settings overwrite the filler in place, so the file grows by the movie alone and the
  // movie's offset equals the old program size.
  ASSERT_EQ(out.size(), program.size() + movie.size());
  EXPECT_EQ(out.substr(program.size()), movie);
  const std::string text = ":" + std::to_string(program.size()) + " /S /L2";
  // The text is a colon, the offset in decimal and the given settings; the rest of the 512 bytes
  // stays '~'.
  EXPECT_EQ(out.substr(1000 + marker.size(), 512), text + std::string(512 - text.size(), '~'));

  // Refusals: no marker, two markers, not a movie, settings too long.
  std::ofstream(dir / "twice", std::ios::binary) << program + marker + std::string(512, '~');
  std::ofstream(dir / "text.vel") << std::string(100, 't');
  // The first case passes the movie as the player, which has no marker. 600 characters exceed the
  // 512-byte area, and the last case names no output file.
  const std::vector<std::vector<std::string>> bad = {
      {dir / "m.vel", dir / "o1", "--player", dir / "m.vel"},
      {dir / "m.vel", dir / "o2", "--player", dir / "twice"},
      {dir / "text.vel", dir / "o3", "--player", dir / "player"},
      {dir / "m.vel", dir / "o4", "--player", dir / "player", "--settings", std::string(600, 'x')},
      {dir / "m.vel"},
  };
  for (const auto& args : bad) EXPECT_EQ(RunProgram(VELDBIND_PATH, args).exit_code, 1) << args.back();
}

}  // namespace
}  // namespace veldplay_test
