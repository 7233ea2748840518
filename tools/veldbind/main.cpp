// veldbind MOVIE.vel OUT [--settings TEXT] [--player PATH]
//
// Makes a self-playing copy of the player: copies the player program to OUT, appends the
// movie to it and writes ":OFFSET TEXT" into the copy's settings block, so that the copy
// plays the movie (with the extra switches in TEXT) when it starts.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/self_file.h"
#include "player/settings_block.h"

namespace {

// Returns the exit status, so a caller can report and leave main in one statement.
int Fail(const std::string& text) {
  std::fprintf(stderr, "veldbind: %s\n", text.c_str());
  return 1;
}

bool ReadFile(const std::string& path, std::vector<char>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Prefers a player next to this program's own executable, then the path fixed at build time, then
// a plain relative name.
std::string DefaultPlayer() {
  const std::string self = platform::SelfExecutablePath();
  const size_t cut = self.find_last_of('/');
  if (cut != std::string::npos) {
    const std::string beside = self.substr(0, cut + 1) + "veldplay";
    // Read permission is enough, since the player is copied here and not run.
    if (::access(beside.c_str(), R_OK) == 0) return beside;
  }
#ifdef VELD_PLAYER_DEFAULT
  return VELD_PLAYER_DEFAULT;
#else
  return "veldplay";
#endif
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> plain;
  std::string settings, player;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--settings" && i + 1 < argc) {
      settings = argv[++i];
    } else if (a == "--player" && i + 1 < argc) {
      player = argv[++i];
    } else {
      plain.push_back(a);
    }
  }
  if (plain.size() != 2) {
    std::fprintf(stderr, "usage: veldbind MOVIE.vel OUT [--settings TEXT] [--player PATH]\n");
    return 1;
  }
  const std::string& movie_path = plain[0];
  const std::string& out_path = plain[1];
  if (player.empty()) player = DefaultPlayer();

  std::vector<char> program, movie;
  if (!ReadFile(player, &program)) return Fail("cannot read the player " + player);
  if (!ReadFile(movie_path, &movie)) return Fail("cannot read " + movie_path);
  // The size test comes first so that the comparison never reads past a short file.
  if (movie.size() < 44 || std::memcmp(movie.data(), "VEL", 3) != 0)
    return Fail(movie_path + " is not a Veld movie");

  const std::vector<uint64_t> at =
      veldplay::FindMarker(player, VELD_SETTINGS_MARKER, veldplay::kSettingsMarkerLength, 2);
  // The count is tested before at[0] is used. Two matches would leave it unclear which block to
  // change, and the end check keeps the write below inside the program buffer.
  if (at.size() != 1 ||
      at[0] + veldplay::kSettingsMarkerLength + veldplay::kSettingsBlockChars > program.size())
    return Fail("the player's settings block was not found exactly once");

  // The movie goes directly behind the program, so its offset is the program's size. A 500000-byte
  // player with settings "-x" gives ":500000 -x".
  const uint64_t offset = program.size();
  std::string text = ":" + std::to_string(offset);
  if (!settings.empty()) text += " " + settings;
  std::string block;
  if (!veldplay::MakeSettingsBlock(text, &block))
    return Fail("the settings text is too long or holds '~'");
  // Overwrites bytes in place. Inserting would lengthen the program and make the offset just
  // written wrong.
  std::memcpy(program.data() + at[0] + veldplay::kSettingsMarkerLength, block.data(), block.size());

  // Opened after the input checks, because truncation would otherwise destroy an existing OUT when
  // an input is refused.
  std::ofstream out(out_path, std::ios::binary | std::ios::trunc);
  if (!out) return Fail("cannot create " + out_path);
  out.write(program.data(), static_cast<std::streamsize>(program.size()));
  out.write(movie.data(), static_cast<std::streamsize>(movie.size()));
  // Closing flushes the buffered bytes, so a failed last write shows up in the test that follows.
  out.close();
  if (!out) return Fail("cannot write " + out_path);
  ::chmod(out_path.c_str(), 0755);
  std::printf("%s: self-playing copy of %s, movie at offset %llu\n", out_path.c_str(),
              movie_path.c_str(), static_cast<unsigned long long>(offset));
  return 0;
}
