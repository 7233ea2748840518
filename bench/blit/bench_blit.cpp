// One frame through each blitting style at 1280x720: lock, write every pixel, unlock and
// present the whole movie (or a quarter of it as one changed rectangle).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "platform/video_sdl.h"
#include "veld/blit/blit.h"

namespace {

constexpr int32_t kWidth = 1280, kHeight = 720;

void Frame(benchmark::State& state, bool quarter) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);  // headless unless a display is asked for
  const int32_t style = static_cast<int32_t>(state.range(0));
  SDL_Window* w = veld::platform::WindowCreate("bench", 0, 0, kWidth, kHeight, veld::platform::WINDOW_HIDDEN);
  BlitSurface* s = w ? BlitOpen(w, kWidth, kHeight, static_cast<uint32_t>(style)) : nullptr;
  if (!s) {
    state.SkipWithError(w ? BlitGetError() : SDL_GetError());
    veld::platform::WindowDestroy(w);
    return;
  }
  state.SetLabel(BlitStyleName(s));
  const int32_t format = static_cast<int32_t>(s->Flags & BLIT_FLAG_FORMAT);
  const int32_t row_bytes = format == 15 ? kWidth : format == 13 || format == 14 ? kWidth * 2
                                                                               : kWidth * SDL_BYTESPERPIXEL(s->PixelFormat);
  const BlitRect q{0, 0, kWidth / 2, kHeight / 2};
  uint8_t value = 0;
  for (auto _ : state) {
    if (!BlitLock(s)) {
      state.SkipWithError("lock failed");
      break;
    }
    // YV12: the two chroma planes after the luma rows take as many bytes as half the rows.
    const int32_t rows = format == 15 ? s->BufferHeight * 3 / 2 : s->BufferHeight;
    for (int32_t y = 0; y < rows; ++y) {
      std::memset(s->Buffer + int64_t{y} * s->Pitch, value, y < s->BufferHeight ? row_bytes : row_bytes / 2);
    }
    ++value;
    BlitUnlock(s);
    BlitPresent(s, quarter ? &q : nullptr, quarter ? 1 : 0);
  }
  state.SetItemsProcessed(state.iterations());
  BlitClose(s);
  veld::platform::WindowDestroy(w);
}

void BM_BlitWholeFrame(benchmark::State& state) { Frame(state, false); }
void BM_BlitQuarterRect(benchmark::State& state) { Frame(state, true); }

}  // namespace

BENCHMARK(BM_BlitWholeFrame)->DenseRange(1, 10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlitQuarterRect)->Arg(2)->Arg(6)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();
