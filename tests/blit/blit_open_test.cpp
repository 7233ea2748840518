// Style choice, capability checks, error texts and display-mode changes of BlitOpen.
#include <string>
#include <vector>

#include "tests/blit/blit_fixture.h"

namespace {

struct Expect {
  int32_t style;
  const char* name;
  int32_t format;  // -1: the open fails
  uint32_t extra;  // flags beside the format
};

}  // namespace

// Every explicit style. Overlays are the YUV layouts the renderer shows itself (none with
// the headless driver's software renderer); a missing one is not replaced by another style.
TEST_F(BlitWindowTest, ExplicitStyles) {
  const Expect cases[] = {
      {1, "SDL window surface", 3, BLIT_FLAG_DIRECT},
      {2, "SDL texture section", 3, 0},
      {3, "SDL YV12 texture overlay", 15, BLIT_FLAG_DIRECT},
      {4, "SDL YUY2 texture overlay", 13, BLIT_FLAG_DIRECT},
      {5, "SDL UYVY texture overlay", 14, BLIT_FLAG_DIRECT},
      {6, "SDL YV12 off-screen texture", 15, 0},
      {7, "SDL YUY2 off-screen texture", 13, 0},
      {8, "SDL UYVY off-screen texture", 14, 0},
      {9, "SDL RGB off-screen video texture", 3, 0},
      {10, "SDL RGB off-screen system texture", 3, 0},
  };
  const uint32_t yuv[3] = {SDL_PIXELFORMAT_YV12, SDL_PIXELFORMAT_YUY2, SDL_PIXELFORMAT_UYVY};
  bool native[3];
  SDL_Renderer* r = veld::platform::RendererAcquire(window_);
  ASSERT_NE(r, nullptr);
  for (int i = 0; i < 3; ++i) native[i] = veld::platform::RendererHasNativeFormat(r, yuv[i]);
  veld::platform::RendererRelease(window_);
  if (std::string(SDL_GetCurrentVideoDriver()) == "dummy") {
    EXPECT_FALSE(native[0] || native[1] || native[2]);
  }
  for (const Expect& c : cases) {
    SCOPED_TRACE(c.style);
    BlitSurface* s = BlitOpen(window_, 176, 144, static_cast<uint32_t>(c.style));
    if (c.style >= 3 && c.style <= 5 && !native[c.style - 3]) {
      EXPECT_EQ(s, nullptr);
      EXPECT_STREQ(BlitGetError(), "No capable blitting style available.");
      BlitClose(s);
      continue;
    }
    ASSERT_NE(s, nullptr) << BlitGetError();
    EXPECT_EQ(s->Style, c.style);
    EXPECT_STREQ(BlitStyleName(s), c.name);
    EXPECT_EQ(s->Flags & ~BLIT_FLAG_REDRAW, static_cast<uint32_t>(c.format) | c.extra);
    EXPECT_EQ(s->DestWidth, 176);
    EXPECT_EQ(s->DestHeight, 144);
    veld::platform::DisplayInfo info;
    ASSERT_TRUE(veld::platform::DisplayGetInfo(window_, &info));
    EXPECT_EQ(s->ScreenWidth, info.Width);
    EXPECT_EQ(s->ScreenBits, info.Bits);
    BlitClose(s);
  }
}

TEST_F(BlitWindowTest, AutomaticChoiceOrder) {
  // No stretching: the window surface.
  BlitSurface* s = BlitOpen(window_, 320, 240, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Style, BLIT_STYLE_WINDOW_SURFACE);
  BlitClose(s);
  // Stretching rules out the window surface: the memory section, marked as stretched.
  s = BlitOpen(window_, 320, 240, BLIT_W_ENLARGE_INT | BLIT_H_ENLARGE_INT);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Style, BLIT_STYLE_SECTION);
  EXPECT_EQ(s->Flags & ~BLIT_FLAG_REDRAW, 3u | BLIT_FLAG_STRETCHED);
  BlitClose(s);

  const struct {
    uint32_t display;
    int32_t bits;
    bool primary, overlays, offscreen;
    int32_t style, format;
  } cases[] = {
      // 16-bit displays without a usable window surface end with the section in 16 bits.
      {SDL_PIXELFORMAT_RGB565, 16, false, true, true, 2, 10},
      {SDL_PIXELFORMAT_RGB555, 16, false, true, true, 2, 9},
      {SDL_PIXELFORMAT_BGR565, 16, false, true, true, 2, 9},
      // 8-bit displays never use the window surface or the section.
      {SDL_PIXELFORMAT_INDEX8, 8, true, true, true, 3, 15},
      {SDL_PIXELFORMAT_INDEX8, 8, true, false, true, 6, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(SDL_GetPixelFormatName(c.display));
    veld::blit::DeviceOverride o = Display(c.display, c.bits);
    o.device.PrimaryUsable = c.primary;
    for (int i = 0; i < 3; ++i) {
      o.device.OverlayFormats[i] = c.overlays;
      o.device.OffscreenFormats[i] = c.offscreen;
    }
    veld::blit::SetDeviceOverride(&o);
    s = BlitOpen(window_, 320, 240, 0);
    ASSERT_NE(s, nullptr) << BlitGetError();
    EXPECT_EQ(s->Style, c.style);
    EXPECT_EQ(static_cast<int32_t>(s->Flags & BLIT_FLAG_FORMAT), c.format);
    EXPECT_EQ(s->ScreenBits, c.bits);
    BlitClose(s);
  }
}

TEST_F(BlitWindowTest, ErrorTexts) {
  const struct {
    uint32_t display;
    int32_t bits;
    bool available, yuv;
    uint32_t flags;
    const char* text;
  } cases[] = {
      {SDL_PIXELFORMAT_INDEX8, 8, true, false, 0, "256 color mode not supported."},
      {SDL_PIXELFORMAT_INDEX8, 8, true, true, 2, "256 color mode not supported."},
      {SDL_PIXELFORMAT_RGB888, 32, false, true, 1, "SDL renderer is not available"},
      {SDL_PIXELFORMAT_RGB888, 32, false, true, 7, "SDL renderer is not available"},
      {SDL_PIXELFORMAT_RGB888, 32, true, false, 4, "No capable blitting style available."},
      {SDL_PIXELFORMAT_RGBA8888, 32, true, true, 10, "Video mode not supported."},
      // Stretching beyond what the off-screen textures may do.
      {SDL_PIXELFORMAT_RGB888, 32, true, true, 6 | BLIT_W_REDUCE, "No capable blitting style available."},
      {SDL_PIXELFORMAT_RGB888, 32, true, true, 31, "No capable blitting style available."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    veld::blit::DeviceOverride o = Display(c.display, c.bits);
    o.device.Available = c.available;
    o.device.PrimaryUsable = false;
    o.device.BlitCaps = BLIT_W_ENLARGE | BLIT_H_ENLARGE;
    for (int i = 0; i < 3; ++i) o.device.OverlayFormats[i] = o.device.OffscreenFormats[i] = c.yuv;
    veld::blit::SetDeviceOverride(&o);
    EXPECT_EQ(BlitOpen(window_, 320, 240, c.flags), nullptr);
    EXPECT_STREQ(BlitGetError(), c.text);
  }
  // A device that cannot start leaves the automatic choice with the section.
  veld::blit::DeviceOverride o = Display(SDL_PIXELFORMAT_RGB888, 32);
  o.device.Available = false;
  veld::blit::SetDeviceOverride(&o);
  BlitSurface* s = BlitOpen(window_, 320, 240, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Style, BLIT_STYLE_SECTION);
  EXPECT_EQ(s->StartedDevice, 0);
  BlitClose(s);
  // Nonsense sizes and a missing window.
  EXPECT_EQ(BlitOpen(window_, 0, 240, 0), nullptr);
  EXPECT_EQ(BlitOpen(window_, 320, 100000, 2), nullptr);
  EXPECT_EQ(BlitOpen(nullptr, 320, 240, 2), nullptr);
}

TEST_F(BlitWindowTest, DestinationSizeFollowsTheStyleCapabilities) {
  veld::blit::DeviceOverride o = Display(SDL_PIXELFORMAT_RGB888, 32);
  o.device.BlitCaps = BLIT_W_ENLARGE | BLIT_H_ENLARGE | BLIT_H_ENLARGE_INT;  // no integer in x
  veld::blit::SetDeviceOverride(&o);
  BlitSurface* s = BlitOpen(window_, 320, 240, BLIT_STYLE_OFFSCREEN_SYSTEM);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(BlitSetDestSize(s, 640, 480), 0);  // twice the width: refused, height taken
  EXPECT_EQ(s->DestWidth, 320);
  EXPECT_EQ(s->DestHeight, 480);
  EXPECT_EQ(BlitSetDestSize(s, 500, 300), 1);
  EXPECT_EQ(s->DestWidth, 500);
  EXPECT_EQ(BlitSetDestSize(s, 160, 240), 0);  // reduction not offered
  EXPECT_EQ(s->DestWidth, 500);
  BlitClose(s);

  // The section stretches any way; 0 means the screen's size.
  s = BlitOpen(window_, 320, 240, BLIT_STYLE_SECTION);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(BlitSetDestSize(s, 0, 0), 1);
  EXPECT_EQ(s->DestWidth, 1024);
  EXPECT_EQ(s->DestHeight, 768);
  EXPECT_EQ(BlitSetDestSize(s, -5, 100), 0);
  EXPECT_EQ(s->DestWidth, 1024);
  BlitClose(s);

  // The window surface only draws one to one.
  s = BlitOpen(window_, 320, 240, BLIT_STYLE_WINDOW_SURFACE);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->StretchCaps, 0u);
  EXPECT_EQ(BlitSetDestSize(s, 640, 240), 0);
  EXPECT_EQ(s->DestWidth, 320);
  EXPECT_EQ(BlitSetDestSize(s, 320, 240), 1);
  BlitClose(s);
}

namespace {
std::vector<int32_t> g_mode_calls;
int32_t g_restores = 0;
int32_t g_accept_depth = 0;  // the depth the fake display ends up in when a mode is accepted

int32_t FakeSetMode(SDL_Window*, int32_t, int32_t, int32_t bits) {
  g_mode_calls.push_back(bits);
  if (g_accept_depth == 0) return 0;
  return bits == 0 || bits >= 24 ? g_accept_depth : 0;
}
void FakeRestore(SDL_Window*) { ++g_restores; }
}  // namespace

TEST_F(BlitWindowTest, DisplayModeChangesTryTheDepthsAndAreUndone) {
  veld::blit::DeviceOverride o = Display(SDL_PIXELFORMAT_RGB888, 32);
  o.SetMode = FakeSetMode;
  o.RestoreMode = FakeRestore;
  veld::blit::SetDeviceOverride(&o);
  const struct {
    int32_t code, accept;
    uint32_t flags;
    std::vector<int32_t> calls;
    bool changed;
  } cases[] = {
      // The device path stops when the display reports the depth it was asked for...
      {2, 32, BLIT_STYLE_OFFSCREEN_SYSTEM, {32}, true},
      // ...and goes on when it reports another one.
      {2, 24, BLIT_STYLE_OFFSCREEN_SYSTEM, {32, 24}, true},
      {1, 24, BLIT_STYLE_OFFSCREEN_SYSTEM, {16, 32, 24}, true},
      {1, 0, BLIT_STYLE_OFFSCREEN_SYSTEM, {16, 32, 24}, false},
      // The section's path ends with one try at any depth.
      {1, 0, BLIT_STYLE_SECTION, {16, 32, 24, 0}, false},
      {16, 24, BLIT_STYLE_SECTION, {16, 0}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    g_mode_calls.clear();
    g_restores = 0;
    g_accept_depth = c.accept;
    BlitRequestDisplayMode(800, 600, c.code);
    BlitSurface* s = BlitOpen(window_, 320, 240, c.flags | BLIT_REQ_CHANGE_MODE);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(g_mode_calls, c.calls);
    EXPECT_EQ(s->ChangedMode, c.changed ? 1 : 0);
    // A second surface neither changes the mode again nor restores it when closed first.
    BlitSurface* second = BlitOpen(window_, 64, 64, c.flags | BLIT_REQ_CHANGE_MODE);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(g_mode_calls.size(), c.calls.size());
    BlitClose(second);
    EXPECT_EQ(g_restores, 0);
    BlitClose(s);
    EXPECT_EQ(g_restores, c.changed ? 1 : 0);
  }
  // A failed open undoes the change it made.
  g_mode_calls.clear();
  g_restores = 0;
  g_accept_depth = 32;
  BlitRequestDisplayMode(800, 600, 32);
  o.device.BlitCaps = 0;
  veld::blit::SetDeviceOverride(&o);
  EXPECT_EQ(BlitOpen(window_, 320, 240, BLIT_STYLE_OFFSCREEN_SYSTEM | BLIT_REQ_CHANGE_MODE | BLIT_W_ENLARGE), nullptr);
  EXPECT_EQ(g_mode_calls.size(), 1u);
  EXPECT_EQ(g_restores, 1);
}

TEST_F(BlitWindowTest, RealFullScreenModeIsLeftWhenTheLastSurfaceCloses) {
  veld::platform::DisplayInfo info;
  ASSERT_TRUE(veld::platform::DisplayGetInfo(window_, &info));
  BlitRequestDisplayMode(info.Width, info.Height, 2);
  BlitSurface* s = BlitOpen(window_, 320, 240, BLIT_STYLE_OFFSCREEN_SYSTEM | BLIT_REQ_CHANGE_MODE);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->ChangedMode, 1);
  EXPECT_TRUE(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN);
  EXPECT_EQ(s->ScreenBits, info.Bits);
  BlitClose(s);
  EXPECT_FALSE(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN);
  // A mode the display does not have leaves the window as it was.
  BlitRequestDisplayMode(123, 45, 2);
  s = BlitOpen(window_, 320, 240, BLIT_STYLE_OFFSCREEN_SYSTEM | BLIT_REQ_CHANGE_MODE);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->ChangedMode, 0);
  EXPECT_FALSE(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN);
  BlitClose(s);
}
