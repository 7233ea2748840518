// Showing one frame, the statistics line and taking the playback totals.
#include <SDL.h>

#include <cstring>
#include <vector>

#include "platform/video_sdl.h"
#include "player/app/app_state.h"
#include "platform/bitmap_font.h"

namespace veldplay {

static_assert(sizeof(BlitRect) == sizeof(int32_t[4]), "a dirty rectangle of the movie is a BlitRect");

void ShowNextFrame(PlayerApp& app) {
  VeldMovie* m = app.movie;
  app.black_fill = true;
  if (VeldDecodeFrame(m) != 0) {
    // The movie cannot go on (its file ends early or a read failed): what was there has
    // been shown; say why it stops and end with an error.
    const std::string why = VeldLastError();
    ShowError(app, why.empty() ? "Error reading the movie." : why);
    app.exit_code = 1;
    app.ended = true;
    app.loop_count = 1;
    app.list.clear();
    app.list_loop_count = 1;
    return;
  }
  BlitSurface* s = app.surface;
  if (s && BlitLock(s)) {
    VeldConvertFrame(m, s->Buffer, s->Pitch, s->BufferHeight, app.frame_x, app.frame_y, 0, 0,
                     m->OutWidth, m->OutHeight, s->Flags | app.settings.copy_flags);
    app.settings.copy_flags &= ~kCopyFullRedraw;
    BlitUnlock(s);
  }
  if (s) {
    const int32_t n = VeldChangedRects(s->Flags, m);
    // Rectangles are in frame coordinates; a frame placed inside the buffer is shown whole.
    const bool whole = n <= 0 || app.frame_x != 0 || app.frame_y != 0;
    BlitPresent(s, whole ? nullptr : reinterpret_cast<const BlitRect*>(m->DirtyRects), whole ? 0 : n);
  }
  if (m->CurrentFrame == static_cast<int32_t>(m->FrameCount)) {
    if (app.loop_count == 1) {
      app.ended = true;
    } else {
      if (app.loop_count > 1) --app.loop_count;
      VeldAdvanceFrame(m);
    }
  } else {
    VeldAdvanceFrame(m);
  }
  if (app.statistics) DrawStatistics(app);
  if (app.user_paused) VeldSetPause(m, 1);
}

void DrawStatistics(PlayerApp& app) {
  BlitSurface* s = app.surface;
  if (!s || !app.movie || app.stats_width <= 0 || app.stats_height <= 0) return;
  VeldRecentStats recent{};
  VeldFillRecentStats(0, app.movie, &recent);
  RecentNumbers numbers{};
  static_assert(sizeof(recent) == sizeof(numbers), "recent statistics record layout");
  std::memcpy(&numbers, &recent, sizeof numbers);
  const std::string line = BuildStatisticsLine(numbers);

  // Yellow on black, centred on the line, shown on top of the window's next frame.
  const int32_t w = app.stats_width, h = app.stats_height;
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, 0x000000u);
  veld::platform::FontDrawText(pixels.data(), w, h, w, w / 2 - veld::platform::FontTextWidth(line) / 2, 1, line, 0xFFFF00u, 0x000000u);
  veld::platform::WindowSetPicture(s->Window, app.stats_x, app.stats_y, w, h, pixels.data(), w * 4);
  if (!s->Renderer) veld::platform::WindowDrawPicture(s->Window, nullptr, false);
}

void TakeSummary(PlayerApp& app) {
  if (!app.movie) return;
  VeldPlaybackStats stats{};
  VeldFillPlaybackStats(&stats, app.movie);
  static_assert(sizeof(stats) == sizeof(app.summary), "playback statistics record layout");
  std::memcpy(&app.summary, &stats, sizeof app.summary);
  if (app.surface) {
    app.summary_display.style_name = BlitStyleName(app.surface);
    app.summary_display.screen_width = app.surface->ScreenWidth;
    app.summary_display.screen_height = app.surface->ScreenHeight;
    app.summary_display.screen_bits = app.surface->ScreenBits;
  }
  // Tells Finish that the totals are already stored, as the movie they came from may be closed by
  // then.
  app.summary_taken = true;
}

}  // namespace veldplay
