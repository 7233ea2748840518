// AV1 pictures through libdav1d, one picture out for each sample in.
#include <dav1d/dav1d.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "input/movie/media.h"
#include "input/movie/yuv.h"

namespace input {
namespace {

// Wraps one dav1d context: Start opens it, Decode feeds it a sample and collects the picture, and
// the destructor closes it. Take is the one place where pictures leave the library; it checks the
// size, converts the planes and gives the library's reference back. Reset drops what the context
// holds, so decoding can resume at a key sample.
class Av1Decoder : public VideoDecoder {
 public:
  ~Av1Decoder() override { Close(); }

  bool Start() {
    Dav1dSettings s;
    dav1d_default_settings(&s);
    s.n_threads = 2;
    s.max_frame_delay = 1;  // a picture for every sample, in order
    s.frame_size_limit = unsigned(kMaxMoviePixels);
    s.logger.callback = [](void*, const char*, va_list) {};  // damage is reported by the result
    return dav1d_open(&ctx_, &s) == 0;
  }

  bool Decode(const uint8_t* data, size_t size, MoviePicture* out) override {
    if (!ctx_ || size == 0) return false;
    Dav1dData in = {};
    uint8_t* buf = dav1d_data_create(&in, size);
    if (!buf) return false;
    // The library needs a buffer of its own that it can hold on to, as the caller's bytes may be
    // reused after this call.
    std::memcpy(buf, data, size);
    bool shown = false;
    int guard = 0;
    // EAGAIN means the data was not taken until a picture has been fetched, so sending and taking
    // alternate. The guard ends the loop after 64 rounds if the library makes no progress.
    while (in.sz > 0 && guard++ < 64) {
      const int r = dav1d_send_data(ctx_, &in);
      if (r < 0 && r != DAV1D_ERR(EAGAIN)) {
        dav1d_data_unref(&in);
        return false;
      }
      shown |= Take(out);
    }
    dav1d_data_unref(&in);
    for (int i = 0; i < 4 && !shown; ++i) shown = Take(out);
    // When this sample gave no picture, one already in `out` from before still counts as success.
    return shown || out->width > 0;
  }

  void Reset() override {
    if (ctx_) dav1d_flush(ctx_);
  }

 private:
  bool Take(MoviePicture* out) {
    Dav1dPicture pic = {};
    if (dav1d_get_picture(ctx_, &pic) != 0) return false;
    const bool fits = MovieSizeOk(pic.p.w, pic.p.h);
    if (fits) {
      YuvPlanes p;
      for (int i = 0; i < 3; ++i) p.plane[i] = pic.data[i];
      p.stride[0] = pic.stride[0];
      p.stride[1] = p.stride[2] = pic.stride[1];
      p.width = pic.p.w;
      p.height = pic.p.h;
      p.bit_depth = pic.p.bpc;
      p.monochrome = pic.p.layout == DAV1D_PIXEL_LAYOUT_I400;
      // The shifts halve the chroma size: 4:2:0 gives 1 and 1, 4:2:2 gives 1 and 0, 4:4:4 gives 0
      // and 0.
      p.shift_x = pic.p.layout == DAV1D_PIXEL_LAYOUT_I444 ? 0 : 1;
      p.shift_y = pic.p.layout == DAV1D_PIXEL_LAYOUT_I420 ? 1 : 0;
      YuvToPicture(p, out);
    }
    // The planes belong to the library, so the reference is dropped only after the conversion, and
    // also for a picture of unfit size.
    dav1d_picture_unref(&pic);
    return fits;
  }
  void Close() {
    if (ctx_) dav1d_close(&ctx_);
    ctx_ = nullptr;
  }
  Dav1dContext* ctx_ = nullptr;
};

}  // namespace

std::unique_ptr<VideoDecoder> MakeAv1Decoder(std::string* error) {
  auto d = std::make_unique<Av1Decoder>();
  // On failure the destructor still runs, and Close skips a context that was never opened.
  if (!d->Start()) {
    *error = "the AV1 decoder could not be started";
    return nullptr;
  }
  return d;
}

}  // namespace input
