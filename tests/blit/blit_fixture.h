// A hidden window on the headless video driver, and a described display for BlitOpen.
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/video_sdl.h"
#include "veld/blit/blit.h"
#include "veld/blit/blit_internal.h"

class BlitWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = veld::platform::WindowCreate("blit test", 0, 0, 640, 480, veld::platform::WINDOW_HIDDEN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
  }
  void TearDown() override {
    veld::blit::SetDeviceOverride(nullptr);
    BlitRequestDisplayMode(0, 0, 0);
    veld::platform::WindowDestroy(window_);
  }

  // A display of the given layout that can do everything unless told otherwise.
  static veld::blit::DeviceOverride Display(uint32_t format, int32_t bits) {
    veld::blit::DeviceOverride o;
    o.device.Available = true;
    o.device.DisplayFormat = format;
    o.device.ScreenWidth = 1024;
    o.device.ScreenHeight = 768;
    o.device.ScreenBits = bits;
    o.device.PrimaryUsable = true;
    o.device.OverlayCaps = BLIT_STRETCH_MASK;
    o.device.BlitCaps = BLIT_STRETCH_MASK;
    o.device.FormatsGiven = true;
    for (int i = 0; i < 3; ++i) o.device.OverlayFormats[i] = o.device.OffscreenFormats[i] = true;
    return o;
  }

  SDL_Window* window_ = nullptr;
};
