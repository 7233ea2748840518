// The window helpers under the blit layer: the picture on top, black fill, other drivers.
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/blit/blit_fixture.h"

namespace {

uint32_t SurfacePixel(SDL_Window* w, int x, int y) {
  SDL_Surface* ws = SDL_GetWindowSurface(w);
  if (!ws) return 0xDEADBEEF;
  return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(ws->pixels) + y * ws->pitch)[x] & 0xFFFFFF;
}

uint32_t RendererPixel(SDL_Renderer* r, int x, int y) {
  SDL_Rect rect{x, y, 1, 1};
  uint32_t px = 0;
  if (SDL_RenderReadPixels(r, &rect, SDL_PIXELFORMAT_RGB888, &px, 4) != 0) return 0xDEADBEEF;
  return px & 0xFFFFFF;
}

}  // namespace

TEST_F(BlitWindowTest, PictureStaysOnTopWithEitherKindOfSurface) {
  std::vector<uint32_t> line(200 * 10, 0xFFFF00);
  veld::platform::WindowSetPicture(window_, 0, 0, 200, 10, line.data(), 200 * 4);

  // Window surface: the movie sits below the picture; both reach the framebuffer.
  BlitSurface* s = BlitOpen(window_, 64, 64, BLIT_STYLE_WINDOW_SURFACE);
  ASSERT_NE(s, nullptr);
  BlitMove(s, 0, 10);
  BlitClear(s);
  ASSERT_TRUE(BlitPresent(s, nullptr, 0));
  EXPECT_EQ(SurfacePixel(window_, 5, 5), 0xFFFF00u);
  EXPECT_EQ(SurfacePixel(window_, 5, 15), 0u);
  veld::platform::WindowFillBlack(window_);
  EXPECT_EQ(SurfacePixel(window_, 5, 5), 0u);
  BlitRect r{0, 0, 8, 8};
  ASSERT_TRUE(BlitPresent(s, &r, 1));  // the picture comes back after a fill
  EXPECT_EQ(SurfacePixel(window_, 5, 5), 0xFFFF00u);
  BlitClose(s);

  // Renderer: drawn again with every present.
  s = BlitOpen(window_, 64, 64, BLIT_STYLE_SECTION);
  ASSERT_NE(s, nullptr);
  BlitMove(s, 0, 10);
  ASSERT_TRUE(BlitPresent(s, nullptr, 0));
  EXPECT_EQ(RendererPixel(s->Renderer, 5, 5), 0xFFFF00u);
  EXPECT_EQ(RendererPixel(s->Renderer, 5, 15), 0u);
  std::vector<uint32_t> red(20 * 4, 0xFF0000);
  veld::platform::WindowSetPicture(window_, 100, 100, 20, 4, red.data(), 20 * 4);
  ASSERT_TRUE(BlitPresent(s, &r, 1));
  EXPECT_EQ(RendererPixel(s->Renderer, 101, 101), 0xFF0000u);
  EXPECT_EQ(RendererPixel(s->Renderer, 5, 5), 0u);
  veld::platform::WindowRemovePicture(window_);
  ASSERT_TRUE(BlitPresent(s, &r, 1));
  EXPECT_EQ(RendererPixel(s->Renderer, 101, 101), 0u);
  BlitClose(s);
}

// The same surfaces on SDL's offscreen driver, when this SDL has it. Runs only in a process
// where video is not started yet (each test runs in its own process under CTest).
TEST(BlitOtherDriver, OffscreenDriverShowsSurfaces) {
  if (SDL_WasInit(SDL_INIT_VIDEO)) GTEST_SKIP() << "video already started in this process";
  bool have = false;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) have = have || std::string(SDL_GetVideoDriver(i)) == "offscreen";
  if (!have) GTEST_SKIP() << "no offscreen driver";
  const char* old = std::getenv("SDL_VIDEODRIVER");
  std::string saved = old ? old : "";
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_Window* w = veld::platform::WindowCreate("offscreen", 0, 0, 320, 240, veld::platform::WINDOW_HIDDEN);
  if (old) {
    setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
  } else {
    unsetenv("SDL_VIDEODRIVER");
  }
  if (!w) {
    veld::platform::VideoShutdown();
    GTEST_SKIP() << "offscreen driver does not start here: " << SDL_GetError();
  }
  EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "offscreen");
  for (int32_t style : {BLIT_STYLE_WINDOW_SURFACE, BLIT_STYLE_SECTION, BLIT_STYLE_OFFSCREEN_YV12, BLIT_STYLE_OFFSCREEN_VIDEO}) {
    SCOPED_TRACE(style);
    BlitSurface* s = BlitOpen(w, 96, 64, static_cast<uint32_t>(style));
    ASSERT_NE(s, nullptr) << BlitGetError();
    BlitClear(s);
    EXPECT_TRUE(BlitPresent(s, nullptr, 0));
    BlitClose(s);
  }
  veld::platform::WindowDestroy(w);
  veld::platform::VideoShutdown();  // later tests of this process start the usual driver
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, nullptr);
}

TEST_F(BlitWindowTest, WindowDestroyedBeforeItsSurfacesAreClosed) {
  // The player's exit path: the window goes first, the surfaces are closed afterwards.
  SDL_Window* w = veld::platform::WindowCreate("short-lived", 0, 0, 320, 240, veld::platform::WINDOW_HIDDEN);
  ASSERT_NE(w, nullptr);
  veld::platform::DisplayInfo info;
  ASSERT_TRUE(veld::platform::DisplayGetInfo(w, &info));
  BlitRequestDisplayMode(info.Width, info.Height, 2);
  BlitSurface* a = BlitOpen(w, 64, 64, BLIT_STYLE_OFFSCREEN_SYSTEM | BLIT_REQ_CHANGE_MODE);
  BlitSurface* b = BlitOpen(w, 64, 64, BLIT_STYLE_SECTION);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->ChangedMode, 1);
  ASSERT_TRUE(BlitLock(b));  // even while locked
  veld::platform::WindowDestroy(w);
  EXPECT_EQ(a->Window, nullptr);
  EXPECT_FALSE(veld::blit::GlobalState().mode_changed);  // full screen left with the window
  EXPECT_STREQ(BlitStyleName(a), "SDL RGB off-screen system texture");
  EXPECT_STREQ(BlitStyleName(b), "SDL texture section");
  EXPECT_EQ(BlitLock(a), 0);
  EXPECT_EQ(BlitPresent(b, nullptr, 0), 0);
  BlitMove(a, 1, 1);
  BlitClear(a);
  BlitClose(b);
  BlitClose(a);
  // The window on the fixture still works after all this.
  BlitSurface* c = BlitOpen(window_, 64, 64, 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Style, BLIT_STYLE_WINDOW_SURFACE);
  BlitClose(c);
}
