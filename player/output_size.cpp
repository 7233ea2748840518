/*
 * Turns the requested width and height into pixels, then compares them with the movie's size to
 * choose stretch bits or decoder doubling. Both describe the same enlargement, so choosing
 * doubling clears the bits; otherwise the picture would be enlarged twice.
 */
#include "player/output_size.h"

#include <algorithm>

#include "player/player_settings.h"

namespace veldplay {
namespace {

int32_t Clamp(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, 1, INT32_MAX));
}

int32_t AxisSize(int32_t num, int32_t den, int32_t movie, int32_t screen) {
  if (den == 0) den = 1;
  if (num > 0) return Clamp(static_cast<int64_t>(num) / den);
  if (num == 0) return movie;
  if (num == -1 && den == 1) return screen;
  // A negative ratio scales the movie: -3/2 on 320 gives 320 * 3 / 2 = 480. The product is taken
  // in 64 bits because it can exceed int32_t before the division.
  return Clamp(static_cast<int64_t>(movie) * -static_cast<int64_t>(num) / den);
}

// Flags for one axis, in the width layout; the height flags are these shifted down by 4.
uint32_t AxisFlags(int32_t out, int32_t movie) {
  if (out == movie || movie <= 0 || out <= 0) return 0;
  if (out > movie) return (out % movie == 0) ? kSurfaceWidthIntStretch : kSurfaceWidthStretch;
  return (movie % out == 0) ? kSurfaceWidthIntShrink : kSurfaceWidthShrink;
}

}  // namespace

OutputSize ComputeOutputSize(const OutputRequest& r) {
  OutputSize o{};
  const int32_t mw = std::max(r.movie_width, 1), mh = std::max(r.movie_height, 1);
  if (r.w_num == -1 && r.w_den == 1 && r.h_num == -1 && r.h_den == 1) {
    // Full screen keeping the movie's aspect.
    const int64_t w = static_cast<int64_t>(mw) * r.screen_height / mh;
    // A 320x200 movie on a 1024x768 screen would need 320 * 768 / 200 = 1228 columns, so the width
    // is fixed at 1024 and the height becomes 200 * 1024 / 320 = 640.
    if (w > r.screen_width) {
      o.width = Clamp(r.screen_width);
      o.height = Clamp(static_cast<int64_t>(mh) * r.screen_width / mw);
    } else {
      o.width = Clamp(w);
      o.height = Clamp(r.screen_height);
    }
  } else {
    o.width = AxisSize(r.w_num, r.w_den, mw, r.screen_width);
    o.height = AxisSize(r.h_num, r.h_den, mh, r.screen_height);
  }
  o.stretch_flags = AxisFlags(o.width, mw) | (AxisFlags(o.height, mh) >> 4);

  if (r.display_option == 0) {
    if (o.width == mw && o.height == 2 * mh) o.doubling = 1;
    else if (o.width == 2 * mw && o.height == mh) o.doubling = 3;
    else if (o.width == 2 * mw && o.height == 2 * mh) o.doubling = 4;
    if (o.doubling != 0) o.stretch_flags = 0;
  }
  return o;
}

}  // namespace veldplay
