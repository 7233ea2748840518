// VP8 and VP9 pictures through libvpx.
#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>

#include "input/movie/media.h"
#include "input/movie/yuv.h"

namespace input {
namespace {

class VpxDecoder : public VideoDecoder {
 public:
  explicit VpxDecoder(bool vp9) : vp9_(vp9) {}
  ~VpxDecoder() override { Close(); }

  // Also run by Reset. If it fails, open_ stays false and Decode refuses each sample.
  bool Start() {
    vpx_codec_dec_cfg_t cfg = {};
    cfg.threads = 2;
    open_ = vpx_codec_dec_init(&codec_, vp9_ ? vpx_codec_vp9_dx() : vpx_codec_vp8_dx(), &cfg, 0) == VPX_CODEC_OK;
    return open_;
  }

  bool Decode(const uint8_t* data, size_t size, MoviePicture* out) override {
    // libvpx takes the size as an unsigned int, so a larger one would be cut short.
    if (!open_ || size == 0 || size > UINT32_MAX) return false;
    // A key frame says its size before anything is allocated for it.
    vpx_codec_stream_info_t info = {};
    // libvpx expects the caller to fill in the size of the structure.
    info.sz = sizeof info;
    if (vpx_codec_peek_stream_info(vp9_ ? vpx_codec_vp9_dx() : vpx_codec_vp8_dx(), data, unsigned(size), &info) ==
            VPX_CODEC_OK &&
        info.is_kf && !MovieSizeOk(info.w, info.h))
      return false;
    if (vpx_codec_decode(&codec_, data, unsigned(size), nullptr, 0) != VPX_CODEC_OK) return false;
    vpx_codec_iter_t iter = nullptr;
    bool shown = false;
    // One packet can yield several pictures; each overwrites the output, so the last one is what
    // remains.
    while (vpx_image_t* img = vpx_codec_get_frame(&codec_, &iter)) {
      // The check above covers key frames only, so the size of each decoded picture is tested too.
      if (!MovieSizeOk(img->d_w, img->d_h)) return false;
      YuvPlanes p;
      for (int i = 0; i < 3; ++i) {
        p.plane[i] = img->planes[i];
        p.stride[i] = img->stride[i];
      }
      p.width = int32_t(img->d_w);
      p.height = int32_t(img->d_h);
      p.shift_x = int32_t(img->x_chroma_shift);
      p.shift_y = int32_t(img->y_chroma_shift);
      // Without the high-bit-depth flag the planes hold one byte per value.
      p.bit_depth = (img->fmt & VPX_IMG_FMT_HIGHBITDEPTH) ? int32_t(img->bit_depth) : 8;
      YuvToPicture(p, out);
      shown = true;
    }
    // A packet without a picture to show (an alternate reference) keeps the last one.
    return shown || out->width > 0;
  }

  // A new context has no reference pictures, so the next sample must be a key frame;
  // VideoStepper::Show starts from one after a reset.
  void Reset() override {
    Close();
    Start();
  }

 private:
  void Close() {
    // The flag keeps a context from being destroyed twice, or when it never opened.
    if (open_) vpx_codec_destroy(&codec_);
    open_ = false;
  }
  bool vp9_;
  bool open_ = false;
  vpx_codec_ctx_t codec_ = {};
};

}  // namespace

std::unique_ptr<VideoDecoder> MakeVpxDecoder(bool vp9, std::string* error) {
  auto d = std::make_unique<VpxDecoder>(vp9);
  if (!d->Start()) {
    *error = vp9 ? "the VP9 decoder could not be started" : "the VP8 decoder could not be started";
    return nullptr;
  }
  return d;
}

}  // namespace input
