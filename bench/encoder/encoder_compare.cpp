// Prints PSNR (luma) and bits per pixel of the encoder at several qualities beside
// per-frame JPEG, for synthetic 640x480 clips and for a slow pan and zoom across each
// photograph given, and the encode speed.
// Usage: encoder_compare [frames] [photo.jpg ...]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/photo_view.h"
#include "veld/enc/encoder_video.h"

// The JPEG header needs size_t and FILE declared first.
#include <jpeglib.h>

namespace {

constexpr int W = 640, H = 480;

struct Pic {
  std::vector<uint8_t> y, cb, cr;
};

// A detailed still picture: smooth shading, edges, fine texture and a little grain.
double Scene(double x, double y) {
  double v = 110 + 50 * std::sin(x * 0.011) * std::cos(y * 0.017) + 25 * std::sin((x + 2 * y) * 0.05);
  // Adds 30 to every second cell of a checkerboard with cells 90 wide and 70 high, which gives the
  // picture hard edges.
  if (std::fmod(std::floor(x / 90) + std::floor(y / 70), 2.0) == 0) v += 30;
  v += 12 * std::sin(x * 0.7) * std::sin(y * 0.5);
  uint32_t h = static_cast<uint32_t>(static_cast<int>(x) * 73856093) ^ static_cast<uint32_t>(static_cast<int>(y) * 19349663);
  h = h * 2654435761u;
  // Three bits of the hash give grain from -3.5 to 3.5. With all terms at their limits the result
  // lies between 19.5 and 230.5, so the clamp to 16..235 in Make does not cut into the scene.
  v += static_cast<double>((h >> 24) & 7) - 3.5;
  return v;
}

// Frame i of a clip: 0 a slow pan and zoom over the scene, 1 objects moving over a flat
// background with a noisy ticker.
Pic Make(int clip, int i) {
  Pic p;
  p.y.resize(W * H);
  p.cb.resize(W * H / 4);
  p.cr.resize(W * H / 4);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      double v;
      if (clip == 0) {
        // At frame 10 the scale is 0.98 and the origin has moved by 15 and 7, so pixel x = 100
        // shows scene position 113.
        double s = 1.0 - 0.002 * i;
        v = Scene(x * s + 1.5 * i, y * s + 0.7 * i);
      } else {
        // Later shapes paint over earlier ones: the flat background, a textured 160x120 box, a
        // disc of radius 60, then the ticker in the bottom 40 rows.
        v = 70;
        int bx = 100 + 4 * i, by = 120 + 2 * i;
        // The scene is sampled relative to the corner of the box, so the texture travels with it
        // and whole-pixel motion can predict it exactly.
        if (x >= bx && x < bx + 160 && y >= by && y < by + 120) v = Scene(x - bx, y - by);
        int cx = 500 - 3 * i;
        if ((x - cx) * (x - cx) + (y - 300) * (y - 300) < 60 * 60) v = 200;
        // Bars of 8 pixels move left by 5 a frame. The added term of 0 to 16 depends on the frame
        // number too, so the ticker is not a pure shift of the frame before.
        if (y >= 440) v = 128 + ((x + 5 * i) % 16 < 8 ? 60 : -60) + ((x * 7 + y * 13 + i) % 5) * 4;
      }
      p.y[y * W + x] = static_cast<uint8_t>(std::lround(std::fmin(235, std::fmax(16, v))));
    }
  for (int y = 0; y < H / 2; ++y)
    for (int x = 0; x < W / 2; ++x) {
      p.cb[y * W / 2 + x] = static_cast<uint8_t>(128 + 20 * std::sin((x + i) * 0.02));
      // Cr follows the top left luma sample of its 2x2 group, so the luma loop has to run first.
      // Luma of 16..235 adds -14 to 13, which keeps the sum well inside a byte.
      p.cr[y * W / 2 + x] = static_cast<uint8_t>(128 + 15 * std::cos((y + i) * 0.03) + (p.y[2 * y * W + 2 * x] - 128) / 8);
    }
  return p;
}

using benchsupport::Photo;

// A photograph that holds a whole frame.
bool LoadFramePhoto(const char* path, Photo* out) { return benchsupport::LoadPhoto(path, out) && out->w >= W && out->h >= H; }

// Frame i of a slow pan and zoom across the photograph: the view starts at 1.5 times the
// frame size, shrinks by 0.2 % a frame and drifts right and down, sampled bilinearly.
Pic PhotoFrame(const Photo& ph, int i) {
  Pic p;
  p.y.resize(W * H);
  p.cb.resize(W * H / 4);
  p.cr.resize(W * H / 4);
  const double scale = std::fmin(1.5, std::fmin(ph.w / (W + 4.0 * i), ph.h / (H + 4.0 * i))) * (1.0 - 0.002 * i);
  const double ox = std::fmin(ph.w - W * scale - 1, 1.2 * i), oy = std::fmin(ph.h - H * scale - 1, 0.6 * i);
  benchsupport::ViewPlanes(ph, ox, oy, scale, W, H, p.y.data(), p.cb.data(), p.cr.data());
  return p;
}

// n is the number of samples behind sse. A mean squared error of 65.025 gives 30 dB. A perfect
// match would divide by zero, so it is reported as 99.
double Psnr(double sse, double n) { return sse > 0 ? 10 * std::log10(255.0 * 255.0 * n / sse) : 99; }

// One JPEG of the picture (4:2:0 from the same planes); returns its size, adds the luma
// squared error of the decoded picture to *sse.
size_t Jpeg(const Pic& p, int quality, double* sse) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  // Starting from a null buffer makes libjpeg allocate the output. buf and size are final only
  // after jpeg_finish_compress, and the caller has to free buf.
  jpeg_mem_dest(&c, &buf, &size);
  c.image_width = W;
  c.image_height = H;
  c.input_components = 3;
  c.in_color_space = JCS_YCbCr;
  jpeg_set_defaults(&c);
  jpeg_set_colorspace(&c, JCS_YCbCr);
  jpeg_set_quality(&c, quality, TRUE);
  // Raw input skips libjpeg's own colour conversion and downsampling, so both coders start from
  // identical planes. It has to follow jpeg_set_defaults, which clears the flag.
  c.raw_data_in = TRUE;
  // Twice the chroma sampling in both directions means 4:2:0. jpeg_set_colorspace writes these
  // factors too, so they are set after it.
  c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 2;
  for (int k = 1; k < 3; ++k) c.comp_info[k].h_samp_factor = c.comp_info[k].v_samp_factor = 1;
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPROW> ry(16), rb(8), rr(8);
  // Each turn hands over 16 luma rows and 8 rows of each chroma plane, and the write moves
  // next_scanline on by 16. H = 480 gives exactly 30 turns, so no row pointer leaves a plane; a
  // height that is not a multiple of 16 would need padding.
  while (c.next_scanline < c.image_height) {
    for (int k = 0; k < 16; ++k) ry[k] = const_cast<uint8_t*>(&p.y[(c.next_scanline + k) * W]);
    for (int k = 0; k < 8; ++k) {
      rb[k] = const_cast<uint8_t*>(&p.cb[(c.next_scanline / 2 + k) * W / 2]);
      rr[k] = const_cast<uint8_t*>(&p.cr[(c.next_scanline / 2 + k) * W / 2]);
    }
    JSAMPARRAY planes[3] = {ry.data(), rb.data(), rr.data()};
    jpeg_write_raw_data(&c, planes, 16);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);

  jpeg_decompress_struct d;
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, buf, size);
  jpeg_read_header(&d, TRUE);
  // Staying in YCbCr lets the luma be compared directly, without rounding from a trip through RGB.
  d.out_color_space = JCS_YCbCr;
  jpeg_start_decompress(&d);
  std::vector<uint8_t> row(W * 3);
  while (d.output_scanline < d.output_height) {
    JSAMPROW r = row.data();
    // Saved before the read, because jpeg_read_scanlines advances output_scanline.
    int y = static_cast<int>(d.output_scanline);
    jpeg_read_scanlines(&d, &r, 1);
    for (int x = 0; x < W; ++x) {
      double e = row[x * 3] - p.y[y * W + x];
      *sse += e * e;
    }
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  // The decoder reads from buf, so it is released only after decompression has ended.
  std::free(buf);
  return size;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 30;
  const int clips = 2 + std::max(0, argc - 2);
  for (int clip = 0; clip < clips; ++clip) {
    std::vector<Pic> pics;
    std::string name = clip == 0 ? "pan and zoom" : "moving objects";
    if (clip >= 2) {
      Photo ph;
      if (!LoadFramePhoto(argv[clip], &ph)) {
        std::fprintf(stderr, "%s: not a JPEG photograph of at least %dx%d\n", argv[clip], W, H);
        return 1;
      }
      for (int i = 0; i < frames; ++i) pics.push_back(PhotoFrame(ph, i));
      name = std::string("photograph ") + argv[clip];
    } else {
      for (int i = 0; i < frames; ++i) pics.push_back(Make(clip, i));
    }
    std::printf("%s, %dx%d, %d frames\n", name.c_str(), W, H, frames);
    std::printf("  %-14s %8s %10s %8s\n", "coder", "bpp", "PSNR-Y dB", "fps");
    for (int quality : {30, 50, 75, 90}) {
      veld::MovieSpec spec;
      spec.Width = W;
      spec.Height = H;
      veld::enc::EncMovie movie(spec);
      veld::enc::EncVideoSettings set;
      set.quality = quality;
      veld::enc::EncVideoEncoder enc(movie, W, H, set);
      double sse = 0;
      auto t0 = std::chrono::steady_clock::now();
      for (const Pic& p : pics) {
        veld::enc::EncFrameStats st;
        if (!enc.Encode({p.y.data(), p.cb.data(), p.cr.data(), W, W / 2}, {}, &st)) return 1;
        sse += static_cast<double>(st.sse[0]);
      }
      double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      size_t bytes = movie.Build().size();
      std::printf("  veld q%-3d      %8.3f %10.2f %8.1f\n", quality, bytes * 8.0 / (double(W) * H * frames),
                  Psnr(sse, double(W) * H * frames), frames / secs);
    }
    for (int quality : {30, 50, 75, 90}) {
      double sse = 0;
      size_t bytes = 0;
      for (const Pic& p : pics) bytes += Jpeg(p, quality, &sse);
      std::printf("  jpeg q%-3d      %8.3f %10.2f\n", quality, bytes * 8.0 / (double(W) * H * frames),
                  Psnr(sse, double(W) * H * frames));
    }
    // Bit-rate targets: the rate obtained over the clip and over its costliest second.
    std::printf("  %-14s %10s %10s %10s\n", "target kbit/s", "obtained", "peak 1 s", "PSNR-Y dB");
    for (uint32_t kbits : {250u, 1000u, 4000u}) {
      veld::MovieSpec spec;
      spec.Width = W;
      spec.Height = H;
      veld::enc::EncMovie movie(spec);
      veld::enc::EncVideoSettings set;
      set.bitrate = kbits * 1000;
      set.fps = 30;
      veld::enc::EncVideoEncoder enc(movie, W, H, set);
      double sse = 0;
      std::vector<double> frame_bits;
      for (const Pic& p : pics) {
        veld::enc::EncFrameStats st;
        if (!enc.Encode({p.y.data(), p.cb.data(), p.cr.data(), W, W / 2}, {}, &st)) return 1;
        sse += static_cast<double>(st.sse[0]);
        frame_bits.push_back(static_cast<double>(movie.LastVideoBytes()) * 8);
      }
      double total = 0, peak = 0, window = 0;
      for (size_t i = 0; i < frame_bits.size(); ++i) {
        total += frame_bits[i];
        window += frame_bits[i] - (i >= 30 ? frame_bits[i - 30] : 0);
        if (i + 1 >= std::min<size_t>(30, frame_bits.size())) peak = std::max(peak, window);
      }
      std::printf("  %-14u %10.0f %10.0f %10.2f\n", kbits, total * 30 / 1000 / frames,
                  peak * 30 / 1000 / std::min(30, frames), Psnr(sse, double(W) * H * frames));
    }
  }
  return 0;
}
