// veldplay: plays Veld movies. See PlayerMain for what the program does; this file only
// gathers the command line, the program's own file and its settings block.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/message_box_sdl.h"
#include "platform/self_file.h"
#include "platform/stop_signal.h"
#include "player/app/player_app.h"
#include "player/player_settings.h"
#include "player/settings_block.h"
#include "player/texts.h"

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
  veld::platform::StopSignalsInstall();
  // The usual long options of command-line programs answer on standard output.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      for (const std::string& line : veld::platform::MessageBoxLines(veldplay::kHelpText)) std::printf("%s\n", line.c_str());
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("veldplay %s\n", veldplay::kVersionText);
      return 0;
    }
  }
  veldplay::PlayerLaunch launch;
  launch.program_path = veld::platform::SelfExecutablePath();
  if (launch.program_path.empty() && argc > 0) launch.program_path = argv[0];
  launch.command_line = veldplay::JoinArguments(argc - 1, argv + 1, [](const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
  });
  const std::string marker = Marker();
  launch.settings_block = veldplay::ReadSettingsBlock(launch.program_path, marker.data(), marker.size());
  if (launch.settings_block.empty()) launch.settings_block = BlockInMemory();
  const int code = veldplay::PlayerMain(launch);
  // Stopped by a signal: end the way the signal asks, now that everything is closed.
  veld::platform::StopSignalRaiseAgain();
  return code;
}
