// veldbind MOVIE.vel OUT [--settings TEXT] [--player PATH] [-y]
//
// Makes a self-playing copy of the player: copies the player program to OUT, appends the
// movie to it and writes ":OFFSET TEXT" into the copy's settings block, so that the copy
// plays the movie (with the extra switches in TEXT) when it starts.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/self_file.h"
#include "player/player_settings.h"
#include "player/settings_block.h"
#include "tools/common/tool_common.h"

namespace {

const char kUsage[] =
    "usage: veldbind MOVIE.vel OUT [--settings TEXT] [--player PATH] [-y]\n"
    "  MOVIE.vel        the movie the copy plays\n"
    "  OUT              the self-playing copy to make\n"
    "  --settings TEXT  player switches stored in the copy (checked with the player's own reading)\n"
    "  --player PATH    the player to copy (default: veldplay beside this program)\n"
    "  -y, --force      replace an existing OUT without asking\n"
    "  -h, --help       this text;  --version  the toolkit's version\n";

// Returns the exit status, so a caller can report and leave main in one statement.
int Fail(const std::string& text) {
  std::fprintf(stderr, "veldbind: %s\n", text.c_str());
  return 1;
}

// Reads a whole file with plain reads (errors come back as text, never as exceptions).
bool ReadFile(const std::string& path, std::vector<char>* out, std::string* error) {
  *error = tools::CheckInputFile(path);
  if (!error->empty()) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  out->clear();
  char chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) out->insert(out->end(), chunk, chunk + got);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) *error = path + ": cannot be read";
  return !failed;
}

std::string DefaultPlayer() {
  const std::string self = veld::platform::SelfExecutablePath();
  const size_t cut = self.find_last_of('/');
  if (cut != std::string::npos) {
    const std::string beside = self.substr(0, cut + 1) + "veldplay";
    if (::access(beside.c_str(), R_OK) == 0) return beside;
  }
#ifdef VELD_PLAYER_DEFAULT
  return VELD_PLAYER_DEFAULT;
#else
  return "veldplay";
#endif
}

// The copy reads its stored settings with the player's switch reader when it starts; a
// switch that reader leaves unread would make the copy show its help instead of playing.
// Returns the first such switch, or an empty text when every switch is read.
std::string UnreadSwitch(const std::string& settings_text, const std::string& copy_path) {
  veldplay::StartupInput in;
  in.settings_block = settings_text;
  in.program_path = copy_path;
  const veldplay::StartupResult r = veldplay::ParseStartup(in);
  const size_t slash = r.movies.find('/');
  if (slash == std::string::npos) return std::string();
  const size_t end = r.movies.find_first_of(" \t", slash);
  return r.movies.substr(slash, end == std::string::npos ? std::string::npos : end - slash);
}

bool WriteAll(std::FILE* f, const std::vector<char>& bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> plain;
  std::string settings, player;
  bool force = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--settings" && i + 1 < argc) {
      settings = argv[++i];
    } else if (a == "--player" && i + 1 < argc) {
      player = argv[++i];
    } else if (a == "-y" || a == "--force") {
      force = true;
    } else if (a == "-h" || a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--version") {
      return tools::PrintVersion("veldbind");
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "veldbind: unknown option %s\n%s", a.c_str(), kUsage);
      return 1;
    } else {
      plain.push_back(a);
    }
  }
  if (plain.size() != 2) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  const std::string& movie_path = plain[0];
  const std::string& out_path = plain[1];
  if (player.empty()) player = DefaultPlayer();

  std::vector<char> program, movie;
  std::string error;
  if (!ReadFile(player, &program, &error)) return Fail("the player: " + error);
  if (!ReadFile(movie_path, &movie, &error)) return Fail(error);
  if (movie.size() < 44 || std::memcmp(movie.data(), "VEL", 3) != 0)
    return Fail(movie_path + " is not a Veld movie");

  const std::vector<uint64_t> at =
      veldplay::FindMarker(player, VELD_SETTINGS_MARKER, veldplay::kSettingsMarkerLength, 2);
  if (at.size() != 1 ||
      at[0] + veldplay::kSettingsMarkerLength + veldplay::kSettingsBlockChars > program.size())
    return Fail(player + ": the player's settings block was not found exactly once");

  const uint64_t offset = program.size();
  std::string text = ":" + std::to_string(offset);
  if (!settings.empty()) text += " " + settings;
  const std::string unread = UnreadSwitch(text, out_path);
  if (!unread.empty())
    return Fail("--settings: the player would not take " + unread +
                " (an unknown switch, a repeated one or a bad value); the copy would only show its help");
  std::string block;
  if (!veldplay::MakeSettingsBlock(text, &block))
    return Fail("--settings: the settings text is too long or holds '~'");
  std::memcpy(program.data() + at[0] + veldplay::kSettingsMarkerLength, block.data(), block.size());

  {
    const std::string problem = tools::CheckOutputFile(out_path, {movie_path, player}, force);
    if (!problem.empty()) return Fail(problem);
  }
  // Written beside the target and renamed, so that a failure leaves nothing half-written
  // and an existing file is replaced only by a whole copy.
  const std::string tmp = out_path + ".part" + std::to_string(::getpid());
  std::FILE* out = std::fopen(tmp.c_str(), "wb");
  if (!out) return Fail(out_path + ": cannot be created: " + std::strerror(errno));
  const bool written = WriteAll(out, program) && WriteAll(out, movie);
  if (std::fclose(out) != 0 || !written || ::chmod(tmp.c_str(), 0755) != 0 ||
      std::rename(tmp.c_str(), out_path.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    std::remove(tmp.c_str());
    return Fail(out_path + ": cannot be written: " + why);
  }
  std::printf("%s: self-playing copy of %s, movie at offset %llu\n", out_path.c_str(),
              movie_path.c_str(), static_cast<unsigned long long>(offset));
  return 0;
}
