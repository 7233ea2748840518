// The colour reduction's quality beside a general-purpose quantiser: each photograph given
// on the command line is reduced to 236 colours by our box splitting (pixels mapped to the
// nearest entry as 8-bit output does) and by the quantiser without and with dithering;
// the table shows PSNR over red, green and blue and the time each took.
#include <libimagequant.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "input/image/picture.h"
#include "input/palette_reduce.h"

namespace {

// Scores two ways of reducing a photograph to few colours. Each JPEG is decoded once into
// interleaved RGB, and that buffer goes to Ours and to Quantiser, which both return a picture of
// the same byte count, so Psnr can compare source and result byte by byte. The statics mode of
// Ours and the dithering level of Quantiser give four runs per photograph, printed as one row. No
// state passes from one run or photograph to the next.
double Psnr(const std::vector<uint8_t>& rgb, const std::vector<uint8_t>& out) {
  double se = 0;
  for (size_t i = 0; i < rgb.size(); ++i) {
    const double d = double(rgb[i]) - double(out[i]);
    se += d * d;
  }
  const double mse = se / double(rgb.size());
  // A perfect match would divide by zero, so it is reported as 99 dB. For scale, a mean squared
  // error of 1 gives about 48.13 dB.
  return mse <= 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Our reduction into `size` entries from `first`, with the static colours reserved when
// `statics`; returns the mapped picture.
std::vector<uint8_t> Ours(const std::vector<uint8_t>& rgb, bool statics) {
  std::vector<uint32_t> histogram(input::kHistogramCells, 0);
  for (size_t i = 0; i < rgb.size(); i += 3) ++histogram[input::CellOf(rgb[i], rgb[i + 1], rgb[i + 2])];
  uint8_t palette[256][3] = {};
  int32_t first = 0, size = 236, reserved = 0;
  // With static colours the palette grows to 256 entries and 10 is passed for each of the two
  // reserve arguments. That leaves 256 - 2 * 10 = 236 entries, the same number as without them.
  if (statics) {
    input::PutStaticColours(palette);
    size = 256;
    reserved = 10;
  }
  const int32_t n = input::ReduceColours(histogram.data(), palette, first, size, reserved, reserved, nullptr, nullptr);
  (void)n;
  // Remembers the nearest entry for each cell, so the palette search runs once per distinct cell
  // and not once per pixel. Zero means not searched yet, which is why entries are stored as 256 +
  // index: entry 0 becomes 256 and entry 255 becomes 511, too large for a byte.
  std::vector<uint16_t> cache(input::kHistogramCells, 0);
  std::vector<uint8_t> out(rgb.size());
  for (size_t i = 0; i < rgb.size(); i += 3) {
    const uint32_t cell = input::CellOf(rgb[i], rgb[i + 1], rgb[i + 2]);
    if (!cache[cell]) {
      const int r = int(cell >> 12) & 63, g = int(cell >> 6) & 63, b = int(cell) & 63;
      int best = 0, best_d = -1;
      for (int e = 0; e < size; ++e) {
        // Palette bytes are cut to six bits to match the cell's scale. Values 200 and 203 both
        // become 50, so entries that differ only in their low two bits tie, and the strict
        // comparison below keeps the lower index.
        const int dr = r - (palette[e][0] >> 2), dg = g - (palette[e][1] >> 2), db = b - (palette[e][2] >> 2);
        const int d = dr * dr + dg * dg + db * db;
        if (best_d < 0 || d < best_d) best = e, best_d = d;
        if (d == 0) break;
      }
      cache[cell] = uint16_t(256 + best);
    }
    // The full 8-bit entry is written out, so the six-bit rounding affects which entry is chosen
    // but not the colour that is measured.
    const uint8_t* c = palette[cache[cell] - 256];
    out[i] = c[0], out[i + 1] = c[1], out[i + 2] = c[2];
  }
  return out;
}

std::vector<uint8_t> Quantiser(const std::vector<uint8_t>& rgb, int32_t w, int32_t h, float dither) {
  // The library's image refers to this buffer without copying it, so it must outlive the image
  // destroyed below. Alpha is 255 throughout.
  std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
  for (size_t i = 0, j = 0; i < rgb.size(); i += 3, j += 4)
    rgba[j] = rgb[i], rgba[j + 1] = rgb[i + 1], rgba[j + 2] = rgb[i + 2], rgba[j + 3] = 255;
  std::vector<uint8_t> out(rgb.size());
  liq_attr* attr = liq_attr_create();
  liq_set_max_colors(attr, 236);
  liq_image* image = liq_image_create_rgba(attr, rgba.data(), w, h, 0);
  liq_result* result = nullptr;
  // When quantising fails, the output stays all zero and is scored as a black picture.
  if (liq_image_quantize(image, attr, &result) == LIQ_OK) {
    liq_set_dithering_level(result, dither);
    std::vector<uint8_t> index(size_t(w) * size_t(h));
    liq_write_remapped_image(result, image, index.data(), index.size());
    // Fetched after remapping, because remapping can still adjust the palette. The result owns it,
    // so the colours are copied out before the result is destroyed.
    const liq_palette* pal = liq_get_palette(result);
    for (size_t i = 0; i < index.size(); ++i) {
      const liq_color c = pal->entries[index[i]];
      out[i * 3] = c.r, out[i * 3 + 1] = c.g, out[i * 3 + 2] = c.b;
    }
    liq_result_destroy(result);
  }
  liq_image_destroy(image);
  liq_attr_destroy(attr);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: palette_yardstick PHOTO.jpg...\n");
    return 2;
  }
  std::printf("%-14s %11s | %-22s | %-22s | %-22s | %-22s\n", "photo", "size", "ours 236 (PSNR, s)",
              "ours 236+20 static", "quantiser 236 no dither", "quantiser 236 dither");
  for (int a = 1; a < argc; ++a) {
    const std::vector<uint8_t> bytes = input::ReadWholeFile(argv[a], uint64_t{256} << 20);
    input::Picture pic;
    std::string error;
    // A photograph that cannot be read or decoded is reported and skipped; the remaining ones
    // still run and the exit code stays 0.
    if (bytes.empty() || !input::LoadPicture(input::PictureFormat::kJpeg, bytes.data(), bytes.size(), false, &pic,
                                             &error)) {
      std::fprintf(stderr, "%s: %s\n", argv[a], error.c_str());
      continue;
    }
    std::vector<uint8_t> rgb;
    // Eight-bit pictures hold palette indices, which are expanded to three bytes a pixel. Other
    // depths are taken as RGB bytes already.
    if (pic.depth == 8) {
      for (uint8_t v : pic.pixels) rgb.insert(rgb.end(), pic.palette[v], pic.palette[v] + 3);
    } else {
      rgb = pic.pixels;
    }
    std::string name = argv[a];
    // Without a slash the search gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    name = name.substr(name.find_last_of('/') + 1);
    auto t = std::chrono::steady_clock::now();
    // The clock is read after Psnr returns, so the time covers the reduction, the mapping and the
    // error sum. The other three runs are timed the same way.
    const double ours = Psnr(rgb, Ours(rgb, false));
    const double ours_s = Seconds(t);
    t = std::chrono::steady_clock::now();
    const double ours_static = Psnr(rgb, Ours(rgb, true));
    const double ours_static_s = Seconds(t);
    t = std::chrono::steady_clock::now();
    const double q0 = Psnr(rgb, Quantiser(rgb, pic.width, pic.height, 0.0f));
    const double q0_s = Seconds(t);
    t = std::chrono::steady_clock::now();
    const double q1 = Psnr(rgb, Quantiser(rgb, pic.width, pic.height, 1.0f));
    const double q1_s = Seconds(t);
    std::printf("%-14s %5dx%-5d | %6.2f dB %9.3f s | %6.2f dB %9.3f s | %6.2f dB %9.3f s | %6.2f dB %9.3f s\n",
                name.c_str(), pic.width, pic.height, ours, ours_s, ours_static, ours_static_s, q0, q0_s, q1, q1_s);
  }
  return 0;
}
