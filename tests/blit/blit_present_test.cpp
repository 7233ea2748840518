// Locking, writing, clearing and presenting surfaces on the headless display.
#include <cstring>

#include "tests/blit/blit_fixture.h"

namespace {

// Reads one pixel of what the renderer last showed, as 0xRRGGBB.
uint32_t Shown(BlitSurface* s, int x, int y) {
  // The mask drops the unused top byte of the 32-bit pixel. A failed read returns 0xDEADBEEF,
  // whose top byte is set, so it can't equal a 24-bit colour and the comparison in the test fails.
  SDL_Rect r{x, y, 1, 1};
  uint32_t px = 0;
  if (SDL_RenderReadPixels(s->Renderer, &r, SDL_PIXELFORMAT_RGB888, &px, 4) != 0) return 0xDEADBEEF;
  return px & 0xFFFFFF;
}

// Pitch counts bytes, so the row address is worked out on the byte pointer before the cast.
// Nothing is clipped here: call it between lock and unlock, on a 32-bit surface, with a rectangle
// inside the buffer.
void FillRgb32(BlitSurface* s, int x0, int y0, int w, int h, uint32_t value) {
  for (int y = y0; y < y0 + h; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(s->Buffer + int64_t{y} * s->Pitch);
    for (int x = x0; x < x0 + w; ++x) row[x] = value;
  }
}

}  // namespace

TEST_F(BlitWindowTest, ClearGivesBlackOfEachFormat) {
  veld::blit::DeviceOverride o = Display(SDL_PIXELFORMAT_RGB565, 16);
  veld::blit::SetDeviceOverride(&o);
  for (int32_t style = 2; style <= 10; ++style) {
    SCOPED_TRACE(style);
    BlitSurface* s = BlitOpen(window_, 37, 21, static_cast<uint32_t>(style));
    ASSERT_NE(s, nullptr) << BlitGetError();
    // The format bits decide which layout the rest of the loop checks: 15 is planar, 13 and 14 are
    // packed with two bytes per pixel, 10 is 16-bit RGB.
    const int32_t format = static_cast<int32_t>(s->Flags & BLIT_FLAG_FORMAT);
    // Dirty the buffer, clear it, and look at the first and last pixel of every row.
    ASSERT_TRUE(BlitLock(s));
    const int32_t rows = s->BufferHeight;
    // Format 15 has two chroma planes of half pitch and half height after the luma plane, which
    // adds half again. With a pitch of 64 and 22 rows that is 1408 + 704 = 2112 bytes.
    const int64_t bytes = format == 15 ? int64_t{s->Pitch} * rows * 3 / 2 : int64_t{s->Pitch} * rows;
    std::memset(s->Buffer, 0x5A, static_cast<size_t>(bytes));
    BlitUnlock(s);
    BlitClear(s);
    ASSERT_TRUE(BlitLock(s));
    for (int32_t y = 0; y < 21; ++y) {
      const uint8_t* row = s->Buffer + int64_t{y} * s->Pitch;
      if (format == 15) {
        EXPECT_EQ(row[0], 16);
        EXPECT_EQ(row[36], 16);
        // The chroma planes start after all buffer rows, not after the 21 movie rows, so the
        // offsets use BufferHeight. V comes first, then U. Width 37 needs 19 chroma columns, which
        // makes index 18 the last one.
        const uint8_t* v = s->Buffer + int64_t{s->Pitch} * rows + (y / 2) * (s->Pitch / 2);
        const uint8_t* u = v + int64_t{s->Pitch / 2} * (rows / 2);
        EXPECT_EQ(v[18], 128);
        EXPECT_EQ(u[18], 128);
      } else if (format == 13 || format == 14) {
        // The words are put together low byte first. Format 13 keeps luma in the even bytes and
        // format 14 in the odd ones, so both values mean luma 0 and chroma 128. The last pixel,
        // column 36, starts at byte 72.
        const uint16_t black = format == 13 ? 0x8000 : 0x0080;
        EXPECT_EQ(row[0] | row[1] << 8, black);
        EXPECT_EQ(row[72] | row[73] << 8, black);
      } else {
        // Only styles 2, 9 and 10 may reach this branch, and only with format 10. Another style
        // landing here is compared with -1 and fails.
        EXPECT_EQ(format, style == 9 || style == 10 || style == 2 ? 10 : -1);
        EXPECT_EQ(row[0] | row[73], 0);
      }
    }
    BlitUnlock(s);
    EXPECT_TRUE(BlitPresent(s, nullptr, 0));
    // Cleared YUV bytes are not all zero, so the check on the buffer doesn't prove that the
    // converted picture is black.
    if (format == 13 || format == 14 || format == 15) {
      EXPECT_EQ(Shown(s, 5, 5), 0u) << "black on screen";
    }
    BlitClose(s);
  }
}

TEST_F(BlitWindowTest, SectionShowsWrittenPixelsScaledAndOnlyPresentedRectangles) {
  BlitSurface* s = BlitOpen(window_, 64, 32, BLIT_STYLE_SECTION | BLIT_W_ENLARGE_INT | BLIT_H_ENLARGE_INT);
  ASSERT_NE(s, nullptr);
  // The target is exactly twice 64 x 32, so movie pixel (x, y) covers screen pixels from (10 + 2x,
  // 20 + 2y) after the move below.
  ASSERT_EQ(BlitSetDestSize(s, 128, 64), 1);
  BlitMove(s, 10, 20);
  EXPECT_TRUE(s->Flags & BLIT_FLAG_REDRAW);
  ASSERT_TRUE(BlitLock(s));
  EXPECT_EQ(s->Pitch % 32, 0);
  FillRgb32(s, 0, 0, 64, 32, 0xFF0000);
  BlitUnlock(s);
  EXPECT_FALSE(s->Flags & BLIT_FLAG_REDRAW);
  ASSERT_TRUE(BlitPresent(s, nullptr, 0));
  EXPECT_EQ(Shown(s, 10, 20), 0xFF0000u);
  EXPECT_EQ(Shown(s, 10 + 127, 20 + 63), 0xFF0000u);  // drawn at twice the size
  EXPECT_EQ(Shown(s, 9, 20), 0u);                     // outside the movie: black
  EXPECT_EQ(Shown(s, 10 + 128, 20), 0u);

  // Only the presented rectangle is brought over.
  ASSERT_TRUE(BlitLock(s));
  // The whole buffer turns blue, but only columns 0 to 15 are presented, which are screen columns
  // 10 to 41. Screen column 110 is movie column 50 and must still show the red of the first frame.
  FillRgb32(s, 0, 0, 64, 32, 0x0000FF);
  BlitUnlock(s);
  BlitRect left{0, 0, 16, 32};
  ASSERT_TRUE(BlitPresent(s, &left, 1));
  EXPECT_EQ(Shown(s, 10, 20), 0x0000FFu);
  EXPECT_EQ(Shown(s, 10 + 100, 20 + 10), 0xFF0000u);

  // Two frames written without a present in between: the next present brings everything.
  ASSERT_TRUE(BlitLock(s));
  // These columns are never named in a present. Column 50 turns green on screen only if the second
  // lock remembers that the first frame was not brought over.
  FillRgb32(s, 40, 0, 24, 32, 0x00FF00);
  BlitUnlock(s);
  ASSERT_TRUE(BlitLock(s));
  FillRgb32(s, 0, 0, 8, 8, 0x00FF00);
  BlitUnlock(s);
  BlitRect corner{0, 0, 8, 8};
  ASSERT_TRUE(BlitPresent(s, &corner, 1));
  EXPECT_EQ(Shown(s, 10 + 100, 20 + 10), 0x00FF00u);
  // Rectangles partly or wholly outside the movie are cut.
  BlitRect odd[2] = {{-10, -10, 20, 20}, {500, 500, 10, 10}};
  // The first rectangle is cut to the 10 x 10 corner and the second to nothing. Neither makes the
  // present fail.
  EXPECT_TRUE(BlitPresent(s, odd, 2));
  BlitClose(s);
}

TEST_F(BlitWindowTest, YuvOffscreenTexturesShowTheirPixels) {
  // The loop counts on the YUV off-screen styles having consecutive values.
  for (int32_t style = BLIT_STYLE_OFFSCREEN_YV12; style <= BLIT_STYLE_OFFSCREEN_UYVY; ++style) {
    SCOPED_TRACE(style);
    BlitSurface* s = BlitOpen(window_, 31, 17, static_cast<uint32_t>(style));
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(BlitLock(s));
    const int32_t format = static_cast<int32_t>(s->Flags & BLIT_FLAG_FORMAT);
    // White (Y 235) in the right part of the frame, from column 16 on.
    for (int32_t y = 0; y < 17; ++y) {
      uint8_t* row = s->Buffer + int64_t{y} * s->Pitch;
      for (int32_t x = 16; x < 31; ++x) {
        // Only luma is written, and there is no clear before it. The pure white expected below
        // therefore also requires a new buffer to start with neutral chroma.
        if (format == 15) row[x] = 235;
        if (format == 13) row[2 * x] = 235;
        if (format == 14) row[2 * x + 1] = 235;
      }
    }
    BlitUnlock(s);
    // The rectangle covers columns 15 to 30 and rows 3 to 16, up to the last pixel of the 31 x 17
    // frame. Two neighbouring pixels share chroma, so the left edge has to move to column 14.
    BlitRect changed{15, 3, 16, 14};  // odd left edge: widened to the pixel pair
    ASSERT_TRUE(BlitPresent(s, &changed, 1));
    EXPECT_EQ(Shown(s, 20, 10), 0xFFFFFFu);
    EXPECT_EQ(Shown(s, 30, 16), 0xFFFFFFu);  // last column and row of odd sizes
    EXPECT_EQ(Shown(s, 4, 4), 0u);
    BlitClose(s);
  }
}

TEST_F(BlitWindowTest, VideoTextureIsRedrawnWholeAtEveryLock) {
  BlitSurface* s = BlitOpen(window_, 40, 30, BLIT_STYLE_OFFSCREEN_VIDEO);
  ASSERT_NE(s, nullptr);
  BlitMove(s, 0, 0);
  ASSERT_TRUE(BlitLock(s));
  FillRgb32(s, 0, 0, 40, 30, 0x123456);
  BlitUnlock(s);
  EXPECT_FALSE(s->Flags & BLIT_FLAG_REDRAW);
  ASSERT_TRUE(BlitPresent(s, nullptr, 0));
  EXPECT_EQ(Shown(s, 39, 29), 0x123456u);
  ASSERT_TRUE(BlitLock(s));
  // The flag went away with the previous unlock, and nothing was moved or resized since. It comes
  // back with the lock itself, so a caller has to write the full picture for each frame of this
  // style.
  EXPECT_TRUE(s->Flags & BLIT_FLAG_REDRAW);
  EXPECT_FALSE(BlitPresent(s, nullptr, 0));  // not while locked
  BlitUnlock(s);
  BlitClose(s);
}

TEST_F(BlitWindowTest, OverlayIsShownAfterItsFirstUnlock) {
  veld::blit::DeviceOverride o = Display(SDL_PIXELFORMAT_RGB888, 32);
  veld::blit::SetDeviceOverride(&o);
  BlitSurface* s = BlitOpen(window_, 32, 32, BLIT_STYLE_OVERLAY_YUY2 | BLIT_W_ENLARGE);
  ASSERT_NE(s, nullptr);
  // With the redraw bit masked out, the flags must be exactly format 13 plus the direct bit; any
  // further flag fails the test.
  EXPECT_EQ(s->Flags & ~BLIT_FLAG_REDRAW, 13u | BLIT_FLAG_DIRECT);
  ASSERT_TRUE(BlitLock(s));
  for (int32_t y = 0; y < 32; ++y) {
    // Format 13 has its luma in the even bytes, hence 2 * x.
    for (int32_t x = 0; x < 32; ++x) s->Buffer[y * s->Pitch + 2 * x] = 235;
  }
  ASSERT_TRUE(BlitPresent(s, nullptr, 0) == 0);  // locked
  BlitUnlock(s);
  EXPECT_EQ(s->OverlayShown, 1);
  ASSERT_TRUE(BlitPresent(s, nullptr, 0));
  EXPECT_EQ(Shown(s, 3, 3), 0xFFFFFFu);
  BlitClose(s);
}

TEST_F(BlitWindowTest, WindowSurfaceIsWrittenInPlaceAtTheMoviePosition) {
  BlitSurface* s = BlitOpen(window_, 64, 48, BLIT_STYLE_WINDOW_SURFACE);
  ASSERT_NE(s, nullptr);
  BlitMove(s, 8, 4);
  ASSERT_TRUE(BlitLock(s));
  EXPECT_TRUE(s->Flags & BLIT_FLAG_REDRAW);
  EXPECT_EQ(s->BufferHeight, 48);
  FillRgb32(s, 0, 0, 64, 48, 0x00FF00);
  BlitUnlock(s);
  BlitRect r{0, 0, 64, 48};
  ASSERT_TRUE(BlitPresent(s, &r, 1));
  SDL_Surface* ws = SDL_GetWindowSurface(window_);
  ASSERT_NE(ws, nullptr);
  // This style is checked in the window's own framebuffer, as Shown needs a renderer. The lambda
  // reads through ws, so it is only good until the window is resized.
  auto at = [&](int x, int y) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(ws->pixels) + y * ws->pitch)[x] & 0xFFFFFF;
  };
  EXPECT_EQ(at(8, 4), 0x00FF00u);
  EXPECT_EQ(at(8 + 63, 4 + 47), 0x00FF00u);
  EXPECT_NE(at(7, 4), 0x00FF00u);
  EXPECT_NE(at(8 + 64, 4), 0x00FF00u);

  // The whole movie must lie inside the window, or the frame is not drawn.
  BlitMove(s, 640 - 63, 0);
  EXPECT_FALSE(BlitLock(s));
  BlitMove(s, -1, 0);
  EXPECT_FALSE(BlitLock(s));
  // A new framebuffer after a resize means redrawing everything.
  BlitMove(s, 0, 0);
  // This lock and unlock use up the redraw caused by the move, so the flag seen after the resize
  // comes from the new framebuffer.
  ASSERT_TRUE(BlitLock(s));
  BlitUnlock(s);
  SDL_SetWindowSize(window_, 320, 200);
  ASSERT_TRUE(BlitLock(s));
  EXPECT_TRUE(s->Flags & BLIT_FLAG_REDRAW);
  BlitUnlock(s);
  BlitClear(s);
  EXPECT_TRUE(BlitPresent(s, nullptr, 0));
  BlitClose(s);
}

TEST_F(BlitWindowTest, ClampKeepsTheWindowSurfaceMovieOnScreenAndAligned) {
  BlitSurface* s = BlitOpen(window_, 100, 50, BLIT_STYLE_WINDOW_SURFACE);
  ASSERT_NE(s, nullptr);
  // The largest positions are 1024 - 100 = 924 and 768 - 50 = 718. Only x is aligned: 13 drops to
  // 12 while y stays at 7.
  const struct {
    int32_t x, y, cx, cy;
  } cases[] = {{13, 7, 12, 7}, {-20, -3, 0, 0}, {2000, 900, 924, 718}, {925, 10, 924, 10}};
  for (const auto& c : cases) {
    int32_t x = c.x, y = c.y;
    BlitClampPosition(s, &x, &y);
    EXPECT_EQ(x, c.cx);
    EXPECT_EQ(y, c.cy);
  }
  BlitClose(s);
  s = BlitOpen(window_, 100, 50, BLIT_STYLE_SECTION);
  ASSERT_NE(s, nullptr);
  // A section is drawn through the renderer and may hang over the edge, so both values must come
  // back as they were.
  int32_t x = -13, y = 5000;
  BlitClampPosition(s, &x, &y);
  EXPECT_EQ(x, -13);
  EXPECT_EQ(y, 5000);
  BlitClose(s);
}

TEST_F(BlitWindowTest, SurfacesOfBothKindsFollowEachOtherOnOneWindow) {
  // The player keeps one surface while opening the next; a renderer on the window stops
  // the window surface from being used until the renderer's last user is gone.
  BlitSurface* a = BlitOpen(window_, 64, 64, BLIT_STYLE_SECTION);
  ASSERT_NE(a, nullptr);
  // Style 0 leaves the choice to the blit layer. While a keeps a renderer on the window the answer
  // is a section; once both are closed, the same request gives a window surface.
  BlitSurface* b = BlitOpen(window_, 64, 64, 0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Style, BLIT_STYLE_SECTION);
  BlitClose(a);
  BlitClose(b);
  EXPECT_EQ(veld::platform::RendererUsers(window_), 0);
  EXPECT_EQ(SDL_GetRenderer(window_), nullptr);
  BlitSurface* c = BlitOpen(window_, 64, 64, 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Style, BLIT_STYLE_WINDOW_SURFACE);
  // Opening d puts a renderer on the window while c is still open. From then on c can't be locked,
  // but it can still be closed, and d goes on working.
  BlitSurface* d = BlitOpen(window_, 64, 64, BLIT_STYLE_OFFSCREEN_SYSTEM);
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(BlitLock(c));  // the window is drawn by a renderer now
  BlitClose(c);
  ASSERT_TRUE(BlitLock(d));
  BlitUnlock(d);
  EXPECT_TRUE(BlitPresent(d, nullptr, 0));
  BlitClose(d);
}

TEST_F(BlitWindowTest, PresentingChangedRectanglesBringsOverOnlyThose) {
  BlitSurface* s = BlitOpen(window_, 48, 40, BLIT_STYLE_OFFSCREEN_SYSTEM);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->MovieWidth, 48);
  EXPECT_EQ(s->MovieHeight, 40);
  // A new surface still owes a whole transfer. Presenting it first settles that, so the later
  // present with one rectangle really is partial.
  ASSERT_TRUE(BlitPresent(s, nullptr, 0));
  ASSERT_TRUE(BlitLock(s));
  FillRgb32(s, 0, 0, 48, 40, 0xFFFFFF);
  BlitUnlock(s);
  // Columns 16 to 31 change on screen. Column 5 is white in the buffer too, but stays black on
  // screen.
  const BlitRect changed{16, 0, 16, 40};
  ASSERT_TRUE(BlitPresent(s, &changed, 1));
  EXPECT_EQ(Shown(s, 20, 20), 0xFFFFFFu);  // inside the changed rectangle
  EXPECT_EQ(Shown(s, 5, 20), 0u);          // outside: not brought over yet
  BlitClose(s);
}
