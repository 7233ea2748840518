// Headless playback as fast as possible (/F) of a 1280x720 movie through each blitting
// style: frames per second of decode, convert and present together.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "player/app/player_app.h"
#include "player/assets/movie_maker.h"
#include "player/player_settings.h"
#include "tests/support/temp_files.h"

namespace {

// Plays a generated movie through the complete player once per blitting style and derives the
// speed from the player's own turns. MoviePath makes the 60-frame movie on first use and keeps its
// path. BM_PlayFast hands the player a command line and a hook; the hook notes when the first and
// last new frames appear, so start-up and shutdown stay out of the result.
const std::string& MoviePath() {
  static const std::string path = [] {
    const std::string p = (testsupport::TempRoot() / ("bench_player_" + std::to_string(::getpid()) + ".vel")).string();
    veldplay::MovieRecipe r;
    r.width = 1280;
    r.height = 720;
    r.frames = 60;
    r.quality = -1;  // hand-made key frames, as the benchmark has always measured
    r.flat_limit = 48;
    r.draw = [](int32_t i) { return veldplay::DrawDemoFrame(1280, 720, i, 60); };
    const std::vector<uint8_t> bytes = veldplay::MakeMovie(r);
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
    return p;
  }();
  return path;
}

void BM_PlayFast(benchmark::State& state) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 0);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  const std::string style = "/B" + std::to_string(state.range(0));
  std::string movie = MoviePath();
  for (auto _ : state) {
    int32_t frames = 0;
    std::chrono::steady_clock::time_point first, last;
    veldplay::PlayerHooks hooks;
    // Starts at -1 so that frame 0 counts as new.
    int32_t previous = -1;
    hooks.on_turn = [&](int32_t frame, bool logo) {
      // Logo turns and repeated turns on the same frame are ignored, so only changes of frame are
      // counted.
      if (logo || frame == previous) return;
      const auto now = std::chrono::steady_clock::now();
      if (frames == 0) first = now;
      last = now;
      ++frames;
      previous = frame;
    };
    const char* args[] = {movie.c_str(), "/F", "/N", style.c_str()};
    veldplay::PlayerLaunch launch;
    launch.command_line = veldplay::JoinArguments(4, args);
    launch.program_path = "/nonexistent/veldplay";
    launch.settings_block = std::string(512, '~');
    launch.hooks = &hooks;
    if (veldplay::PlayerMain(launch) != 0) {
      state.SkipWithError("the style cannot be used here");
      return;
    }
    const double secs = std::chrono::duration<double>(last - first).count();
    // Frames are counted but intervals are timed, hence the minus one: 60 frames over 2 s are 59 /
    // 2 = 29.5 a second. With one frame or none the span is 0 and the result is 0.
    state.counters["fps"] = secs > 0 ? (frames - 1) / secs : 0;
  }
}
BENCHMARK(BM_PlayFast)->DenseRange(1, 10)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
