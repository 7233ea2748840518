#include "tools/tovconv/to_tumbler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "include/tovutil_huff.h"
#include "output/ogfile_names.h"
#include "tools/common/tool_common.h"
#include "tools/tovconv/convert.h"
#include "tools/tovconv/frame_store.h"
#include "tumbler/tumble_format.h"
#include "tumbler/tumble_writer.h"

namespace tovconv {
namespace {

using veld::tumbler::kMaxSide;

// A stored frame: a byte saying whether its palette is new, the palette (256 x red, green,
// blue), then the picture at the movie's size.
constexpr size_t kPaletteFlag = 0, kPaletteAt = 1, kPixelsAt = 1 + 768;

uint32_t RoundUp4(int32_t v) { return (uint32_t(v) + 3u) & ~3u; }

// The frame buffer's picture at the movie's size: sides not a multiple of 4 are padded by
// repeating the last column and row, which shows least and codes as runs.
void Pad(const GFile* g, uint32_t width, uint32_t height, uint8_t* out) {
  const uint32_t w = uint32_t(g->window_width), h = uint32_t(g->window_height);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* in = g->frame_buffer + size_t(y < h ? y : h - 1) * size_t(g->frame_pitch);
    uint8_t* row = out + size_t(y) * width;
    std::memcpy(row, in, w);
    std::memset(row + w, in[w - 1], width - w);
  }
}

class StoredFrames : public veld::tumbler::FrameSource {
 public:
  StoredFrames(const FrameStore& store, uint32_t width, uint32_t height, Progress& progress)
      : store_(store), record_(store.RecordBytes()), progress_(progress) {
    frame_.pixels.resize(size_t(width) * height);
  }
  uint32_t Count() const override { return uint32_t(store_.Count()); }
  // The writer goes over the frames twice: coding them for the trees, then writing them
  // with their sound.
  const veld::tumbler::WriterFrame* Frame(uint32_t index) override {
    if (index == 0) progress_.StartStage();
    progress_.Update(uint64_t(index) + 1, store_.Count(), calls_++ < store_.Count() ? "Coding frame" : "Writing frame");
    if (progress_.Cancelled() || !store_.Read(index, record_.data())) return nullptr;
    std::memcpy(frame_.pixels.data(), &record_[kPixelsAt], frame_.pixels.size());
    if (record_[kPaletteFlag]) frame_.palette.assign(&record_[kPaletteAt], &record_[kPaletteAt] + 768);
    else frame_.palette.clear();
    return &frame_;
  }

 private:
  const FrameStore& store_;
  std::vector<uint8_t> record_;
  veld::tumbler::WriterFrame frame_;
  Progress& progress_;
  uint64_t calls_ = 0;
};

// The header's track descriptor of the chunks the compressed sound writer makes.
uint32_t Descriptor(const CSFile* cs, int32_t level) {
  using namespace veld::tumbler;
  const SFile* in = cs->input;
  uint32_t d = (uint32_t(in->output_rate) & kTrackRateMask) | kTrackHasSound;
  if (in->output_channels == 2) d |= kTrackStereo;
  if (in->output_bits == 16) d |= kTrack16Bit;
  if (!cs->raw) d |= kTrackCompressed;
  if (cs->transform_encoder) d |= level < 200 ? kTrackTransformDct : kTrackTransformFft;
  return d;
}

// The sound bytes of each frame: frame k ends at sample frame R x (k + 1) / rate, so that
// the sound keeps pace with the pictures over any length.
std::vector<uint32_t> FrameBytes(const CSFile* cs, uint32_t count, uint32_t num, uint32_t den) {
  const uint64_t r = uint64_t(cs->input->output_rate);
  const uint64_t a = uint64_t(cs->input->output_frame_size);
  std::vector<uint32_t> bytes(count);
  unsigned __int128 before = 0;
  for (uint32_t k = 0; k < count; ++k) {
    const unsigned __int128 end = (unsigned __int128)r * (k + 1ull) * den / num;
    const unsigned __int128 n = (end - before) * a;
    bytes[k] = n > 0x7FFFFFF0u ? 0x7FFFFFF0u / uint32_t(a) * uint32_t(a) : uint32_t(n);
    before = end;
  }
  return bytes;
}

}  // namespace

int ToTumbler(const Options& o, Progress& progress) {
  GFile* g = OpenPictures(o, true);
  if (!g) return 1;
  std::unique_ptr<GFile, void (*)(GFile*)> g_closer(g, GFileClose);
  const int32_t w = g->window_width, h = g->window_height;
  const uint32_t width = RoundUp4(w), height = RoundUp4(h);
  if (w < 1 || h < 1 || width > kMaxSide || height > kMaxSide) {
    Say(o.output + ": a Tumbler movie is 1 to " + std::to_string(kMaxSide) + " pixels a side, not " +
        std::to_string(w) + "x" + std::to_string(h) + " (--size and --scale change it)");
    return 1;
  }
  const uint32_t count = uint32_t(g->output_frame_count);
  const uint32_t num = uint32_t(g->output_rate_num), den = uint32_t(g->output_rate_den);
  if (!OutputAllowed(o, o.output)) return 1;

  // The sound, cut or padded with silence to the movie's length (and with --loop-sound read
  // again from its start to fill it).
  const int32_t level = o.audio_level >= 0 ? o.audio_level : o.tumbler_level;
  CSFile* cs = nullptr;
  const std::string sound_name = SoundSource(o, g->has_sound != 0);
  if (!sound_name.empty()) {
    const SoundArgs& s = o.sound_args;
    const unsigned __int128 ms = ((unsigned __int128)count * den * 1000 + num - 1) / num;
    cs = CSFileOpen(sound_name.c_str(), level, o.loop_sound ? 1 : 0, 0, 0,
                    int32_t(ms > INT32_MAX ? INT32_MAX : uint64_t(ms)),
                    s.rate, s.bits, s.channels, s.start, s.end, s.track, s.raw_format, uint32_t(s.raw_offset), Message);
    if (!cs) {
      if (!o.sound.empty()) return 1;
      Say("warning: the sound of " + o.input + " cannot be read; the movie has none");
    } else if (cs->input->output_frame_size < 1 || cs->input->output_rate < 1 ||
               uint32_t(cs->input->output_rate) > veld::tumbler::kTrackRateMask) {
      Say("the sound of " + sound_name + " cannot go into a Tumbler movie (rate " +
          std::to_string(cs->input->output_rate) + ")");
      CSFileClose(cs);
      return 1;
    }
  }
  std::unique_ptr<CSFile, void (*)(CSFile*)> cs_closer(cs, CSFileClose);

  // The frames are gathered first (the writer goes over them twice: the trees it codes
  // them with are made from all of them).
  FrameStore store;
  if (!store.Open(o.output, kPixelsAt + size_t(width) * height)) {
    Say(o.output + ": no room for the frames beside it");
    return 1;
  }
  std::vector<uint8_t> record(store.RecordBytes());
  for (uint32_t k = 0; k < count; ++k) {
    if (progress.Cancelled()) {
      Say("cancelled; " + o.output + " is not written");
      return 1;
    }
    if (!GetFrame(g, o)) {
      if (progress.Cancelled()) Say("cancelled; " + o.output + " is not written");
      else Say("frame " + std::to_string(k + 1) + " of " + o.input + " cannot be read");
      return 1;
    }
    record[kPaletteFlag] = k == 0 || g->palette_changed ? 1 : 0;
    std::memcpy(&record[kPaletteAt], &g->palette[0][0], 768);
    Pad(g, width, height, &record[kPixelsAt]);
    if (!store.Append(record.data())) {
      Say(o.output + ": no room for the frames beside it");
      return 1;
    }
    progress.Update(uint64_t(k + 1), uint64_t(count));
  }

  veld::tumbler::WriterOptions wo;
  wo.width = width;
  wo.height = height;
  wo.frame_rate = g->frame_time_code < 0 ? g->frame_time_code : -1;
  std::vector<veld::tumbler::WriterTrack> tracks;
  if (cs) {
    tracks.resize(1);
    tracks[0].descriptor = Descriptor(cs, level);
    tracks[0].source = cs;
    tracks[0].frame_bytes = FrameBytes(cs, count, num, den);
  }
  StoredFrames frames(store, width, height, progress);
  const std::string part = veld::output::PartName(o.output);
  std::string error;
  if (!veld::tumbler::WriteTumblerMovie(part, wo, frames, tracks, &error) || !Publish(part, o.output)) {
    std::remove(part.c_str());
    if (progress.Cancelled()) Say("cancelled; " + o.output + " is not written");
    else Say(o.output + ": cannot be written" + (error.empty() ? "" : " (" + error + ")"));
    return 1;
  }
  char what[300];
  std::snprintf(what, sizeof what, "%u frames %ux%u%s at %u/%u%s, %llu bytes", count, width, height,
                width != uint32_t(w) || height != uint32_t(h) ? (" (padded from " + std::to_string(w) + "x" +
                                                                 std::to_string(h) + ")").c_str() : "",
                num, den, cs ? " with sound" : "", (unsigned long long)FileBytes(o.output));
  Summary(o, what, uint64_t(count), progress.Seconds());
  return 0;
}

}  // namespace tovconv
