/*
 * Checks how a list of movie names is cut into single names and how each name becomes a file, a
 * place inside a file, or a place in the player's own file.
 */
#include "player/movie_list.h"

#include <gtest/gtest.h>

namespace veldplay {
namespace {

TEST(MovieList, NamesComeOffTheFrontOneByOne) {
  // A comma separates only with a space beside it, so "third,fourth" stays one name, while quotes
  // protect the inner space.
  std::string list = "  first.vel ,  \"my movie.vel\" third,fourth ";
  EXPECT_EQ(TakeNextMovie(&list), "first.vel");
  EXPECT_EQ(TakeNextMovie(&list), "my movie.vel");
  EXPECT_EQ(TakeNextMovie(&list), "third,fourth");
  EXPECT_EQ(TakeNextMovie(&list), "");
  EXPECT_EQ(list, "");
}

TEST(MovieList, NamesResolveToSources) {
  // The dot in "dir.x" belongs to the folder, so ".vel" is still added.
  struct Case {
    const char* name;
    MovieSourceKind kind;
    const char* path;
    uint64_t offset;
  } cases[] = {
      {"movie", MovieSourceKind::kFileName, "movie.vel", 0},
      {"dir.x\\movie", MovieSourceKind::kFileName, "dir.x\\movie.vel", 0},
      {"dir.x/movie", MovieSourceKind::kFileName, "dir.x/movie.vel", 0},
      {"movie.dat", MovieSourceKind::kFileName, "movie.dat", 0},
      {":115200", MovieSourceKind::kOwnFile, "", 115200},
      {"big.bin|4096", MovieSourceKind::kFileAt, "big.bin", 4096},
  };
  for (const Case& c : cases) {
    const MovieSource s = ResolveMovieName(c.name);
    EXPECT_EQ(s.kind, c.kind) << c.name;
    EXPECT_EQ(s.path, c.path) << c.name;
    EXPECT_EQ(s.offset, c.offset) << c.name;
  }
}

}  // namespace
}  // namespace veldplay
