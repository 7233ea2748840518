// veldplay: plays Veld movies. See PlayerMain for what the program does; this file only
// gathers the command line, the program's own file and its settings block.
#include <sys/stat.h>

#include <string>

#include "platform/self_file.h"
#include "player/app/player_app.h"
#include "player/player_settings.h"
#include "player/settings_block.h"

extern "C" const char VeldPlayerSettingsBlock[];

namespace {

// The marker is read from the block in memory, so the program file holds it only once.
std::string Marker() {
  const char* volatile block = VeldPlayerSettingsBlock;
  std::string marker(veldplay::kSettingsMarkerLength, '\0');
  for (size_t i = 0; i < marker.size(); ++i) marker[i] = block[i];
  return marker;
}

// The block's characters as loaded with the program, used when the file cannot be read.
std::string BlockInMemory() {
  const char* volatile block = VeldPlayerSettingsBlock;
  std::string text(veldplay::kSettingsBlockChars, '\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = block[veldplay::kSettingsMarkerLength + i];
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  veldplay::PlayerLaunch launch;
  launch.program_path = platform::SelfExecutablePath();
  if (launch.program_path.empty() && argc > 0) launch.program_path = argv[0];
  launch.command_line = veldplay::JoinArguments(argc - 1, argv + 1, [](const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
  });
  const std::string marker = Marker();
  launch.settings_block = veldplay::ReadSettingsBlock(launch.program_path, marker.data(), marker.size());
  if (launch.settings_block.empty()) launch.settings_block = BlockInMemory();
  return veldplay::PlayerMain(launch);
}
