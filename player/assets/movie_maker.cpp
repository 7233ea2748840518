/*
 * Turns a recipe's drawn pictures into the bytes of a movie by one of two routes, chosen in
 * MakeMovie by the sign of the quality. EncodeMovie hands planes of the picture's own size to the
 * video encoder, while HandMadeMovie pads them to an allocated plane layout and cuts them into 8x8
 * blocks itself. Both add the tone track to the writer's track list before the first frame, then
 * pass each frame's sound packets along with its picture. A picture that cannot be coded makes the
 * whole result empty; a tone that cannot be coded only leaves the movie silent.
 */
#include "player/assets/movie_maker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "veld/enc/encoder_video.h"
#include "veld/enc/payload_writer.h"
#include "veld/format/movie_writer.h"
#include "veld/video/plane_alloc.h"
#include "veld/video/video_decoder.h"
#include "output/audio_track_encoder.h"

namespace veldplay {
namespace {

// The planes have no gaps between rows, so lw and cw serve as both width and pitch.
struct Planes {
  int32_t lw, lh, cw, ch;
  std::vector<uint8_t> y, cr, cb;
};

uint8_t Clamp8(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// Limited-range luma and colour differences of the pictures, edges repeated into the padding.
Planes ToPlanes(const Picture& p, const VeldPlaneSet& layout) {
  Planes o{layout.LumaWidth, layout.LumaHeight, layout.ChromaWidth, layout.ChromaHeight, {}, {}, {}};
  o.y.resize(static_cast<size_t>(o.lw) * o.lh);
  o.cr.resize(static_cast<size_t>(o.cw) * o.ch);
  o.cb.resize(o.cr.size());
  auto rgb = [&](int32_t x, int32_t y) {
    return p.At(std::min(x, p.width - 1), std::min(y, p.height - 1));
  };
  for (int32_t y = 0; y < o.lh; ++y)
    for (int32_t x = 0; x < o.lw; ++x) {
      const uint32_t c = rgb(x, y);
      const int32_t r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
      // The weights map black to 16 and white to 235: for white, (4096 + 220 * 255 + 128) >> 8 =
      // 235. The 128 rounds to nearest.
      o.y[static_cast<size_t>(y) * o.lw + x] = Clamp8((16 * 256 + 66 * r + 129 * g + 25 * b + 128) >> 8);
    }
  for (int32_t y = 0; y < o.ch; ++y)
    for (int32_t x = 0; x < o.cw; ++x) {
      int32_t r = 0, g = 0, b = 0;
      for (int32_t k = 0; k < 4; ++k) {
        // k walks the 2x2 pixels under one chroma sample: bit 0 is the column, bit 1 the row. At
        // an odd right or bottom edge the lambda repeats the last pixel.
        const uint32_t c = rgb(2 * x + (k & 1), 2 * y + (k >> 1));
        r += (c >> 16) & 255;
        g += (c >> 8) & 255;
        b += c & 255;
      }
      r /= 4;
      g /= 4;
      b /= 4;
      // Each row of weights sums to zero, so any grey gives exactly 128. Full red gives a cr of
      // 240, and the sum stays positive before the shift.
      o.cr[static_cast<size_t>(y) * o.cw + x] = Clamp8((128 * 256 + 112 * r - 94 * g - 18 * b + 128) >> 8);
      o.cb[static_cast<size_t>(y) * o.cw + x] = Clamp8((128 * 256 - 38 * r - 74 * g + 112 * b + 128) >> 8);
    }
  return o;
}

// The same colours at the picture's own size, as the video encoder takes them.
struct EncoderPlanes {
  std::vector<uint8_t> y, cb, cr;
  int32_t pitch = 0, chroma_pitch = 0;
};

EncoderPlanes ToEncoderPlanes(const Picture& p) {
  // Only the four sizes are filled in, since ToPlanes reads nothing else from the layout. Chroma
  // rounds up, so a picture 5 pixels wide gets 3 chroma columns.
  VeldPlaneSet exact{};
  exact.LumaWidth = p.width;
  exact.LumaHeight = p.height;
  exact.ChromaWidth = (p.width + 1) / 2;
  exact.ChromaHeight = (p.height + 1) / 2;
  Planes planes = ToPlanes(p, exact);
  EncoderPlanes o;
  // Planes and EncoderPlanes list cb and cr in opposite orders, so they are moved by name;
  // swapping them would exchange the two colour differences.
  o.y = std::move(planes.y);
  o.cb = std::move(planes.cb);
  o.cr = std::move(planes.cr);
  o.pitch = planes.lw;
  o.chroma_pitch = planes.cw;
  return o;
}

// Cuts a plane into 8x8 blocks, row by row. Only whole blocks are taken, so samples beyond the
// last multiple of 8 are left out.
std::vector<veld::enc::EncBlock> Blocks(const std::vector<uint8_t>& plane, int32_t w, int32_t h, int32_t flat_limit) {
  std::vector<veld::enc::EncBlock> blocks(static_cast<size_t>(w / 8) * (h / 8));
  for (int32_t by = 0; by < h / 8; ++by)
    for (int32_t bx = 0; bx < w / 8; ++bx) {
      veld::enc::EncBlock& b = blocks[static_cast<size_t>(by) * (w / 8) + bx];
      uint32_t sum = 0;
      int32_t low = 255, high = 0;
      for (int32_t j = 0; j < 8; ++j)
        for (int32_t i = 0; i < 8; ++i) {
          const uint8_t v = plane[static_cast<size_t>(by * 8 + j) * w + bx * 8 + i];
          b.colours[j * 8 + i] = v;
          sum += v;
          low = std::min<int32_t>(low, v);
          high = std::max<int32_t>(high, v);
        }
      // The spread is at least 0, so a limit of -1 sends every block to the exact form. A limit of
      // 0 flattens only blocks of a single value.
      if (high - low > flat_limit) {
        b.type = 9;
      } else {
        b.type = 6;
        // A flat block carries its mean in the first entry, rounded to nearest: a sum of 6432
        // (mean 100.5) becomes 101.
        b.colours[0] = static_cast<uint8_t>((sum + 32) / 64);
      }
    }
  return blocks;
}

// A sine tone of the movie's length, faded in over the first eighth of a second.
veld::output::WaveSound Tone(uint32_t rate, uint32_t hz, uint64_t samples) {
  veld::output::WaveSound sound;
  sound.sample_rate = rate;
  sound.channels = 1;
  sound.samples.resize(samples);
  for (uint64_t i = 0; i < samples; ++i) {
    const double t = static_cast<double>(i) / rate;
    const double fade = std::min(1.0, t * 8.0);
    // The peak of 6000 fits 16 bits with room to spare. Halfway through the fade, at 1/16 second,
    // it is 3000.
    sound.samples[i] = static_cast<int16_t>(std::lround(6000.0 * fade * std::sin(2.0 * M_PI * hz * t)));
  }
  return sound;
}

// The tone track of a recipe, running ahead of the pictures by the usual lead; false when
// the recipe has none or it cannot be coded.
bool ToneTrack(const MovieRecipe& r, veld::output::EncodedAudioTrack& track) {
  // A zero rate_num is refused here because the next line divides by it.
  if (r.tone_hz == 0 || r.rate_num == 0) return false;
  // The cast makes the whole product 64-bit, and dividing last keeps precision: 90 frames at 30 a
  // second and 22050 Hz give 66150 samples.
  const uint64_t samples = static_cast<uint64_t>(r.frames) * r.sample_rate * r.rate_den / r.rate_num;
  return veld::output::EncodeAudioTrack(Tone(r.sample_rate, r.tone_hz, samples), 10, true, r.rate_num, r.rate_den, track,
                                  veld::output::kSoundLeadMs);
}

// Frame `i`'s packets: the tone's, when the movie has it.
struct Sound {
  veld::output::EncodedAudioTrack track;
  bool on = false;
  // With the tone on, each frame gets exactly one packet, an empty one once the track has run out,
  // so the list matches the single track declared. Without it the list is empty.
  std::vector<std::vector<uint8_t>> Packets(int32_t i) const {
    std::vector<std::vector<uint8_t>> packets;
    if (on)
      packets.push_back(static_cast<size_t>(i) < track.packets.size() ? track.packets[static_cast<size_t>(i)]
                                                                     : std::vector<uint8_t>());
    return packets;
  }
};

Sound MakeSound(const MovieRecipe& r, std::vector<veld::WriterTrack>& tracks) {
  Sound sound;
  sound.on = ToneTrack(r, sound.track);
  if (sound.on) tracks.push_back(veld::WriterTrack{sound.track.largest_packet_bytes, sound.track.descriptor, 0});
  return sound;
}

std::vector<uint8_t> EncodeMovie(const MovieRecipe& r) {
  veld::MovieSpec spec;
  spec.Width = r.width;
  spec.Height = r.height;
  spec.RateNum = r.rate_num;
  spec.RateDen = r.rate_den;
  veld::enc::EncMovie movie(spec);
  if (!movie.ok()) return {};
  // The movie already exists at this point, so the track goes into its writer's own spec rather
  // than the local one.
  const Sound sound = MakeSound(r, movie.Writer().Spec().Tracks);
  veld::enc::EncVideoSettings settings;
  settings.quality = std::clamp(r.quality, 0, 100);
  settings.keyint = std::max(r.keyint, 1);
  // A rate with a zero part falls back to 30, which also avoids a division by zero.
  settings.fps = r.rate_num && r.rate_den ? static_cast<double>(r.rate_num) / r.rate_den : 30.0;
  veld::enc::EncVideoEncoder encoder(movie, r.width, r.height, settings);
  for (int32_t i = 0; i < r.frames; ++i) {
    const EncoderPlanes p = ToEncoderPlanes(r.draw(i));
    // The picture only points into p's planes, so p must stay alive until Encode returns.
    const veld::enc::EncPicture pic{p.y.data(), p.cb.data(), p.cr.data(), p.pitch, p.chroma_pitch, nullptr, 0};
    veld::enc::EncFrameStats stats;
    if (!encoder.Encode(pic, sound.Packets(i), &stats)) return {};
  }
  return movie.Build();
}

std::vector<uint8_t> HandMadeMovie(const MovieRecipe& r) {
  VeldPlaneSet model{};
  if (!veld::video::PlaneSetAlloc(&model, r.width, r.height, 1, false)) return {};
  uint32_t sizes[VELD_STREAM_COUNT];
  veld::video::StreamBufferSizes(r.width, sizes);
  // Rounds up to whole 16-pixel columns: a width of 100 gives 7. The map below has a zeroed byte
  // for each 16x16 cell and 16 more.
  const int32_t columns = (r.width + 15) / 16;
  std::vector<uint8_t> map(static_cast<size_t>(columns) * ((model.LumaHeight + 15) / 16) + 16);

  veld::MovieSpec spec;
  spec.Revision = 'i';
  spec.Width = static_cast<uint32_t>(r.width);
  spec.Height = static_cast<uint32_t>(r.height);
  spec.RateNum = r.rate_num;
  spec.RateDen = r.rate_den;
  spec.VideoFlags = r.video_flags;
  // The track must be in the spec before the writer is constructed from it on the next line.
  const Sound sound = MakeSound(r, spec.Tracks);
  veld::MovieWriter writer(spec);
  // A failure ends the loop through this flag instead of a return, so the plane set is still freed
  // below.
  bool ok = true;
  for (int32_t i = 0; i < r.frames && ok; ++i) {
    const Planes p = ToPlanes(r.draw(i), model);
    const std::vector<veld::enc::EncBlock> y = Blocks(p.y, p.lw, p.lh, r.flat_limit);
    const std::vector<veld::enc::EncBlock> cr = Blocks(p.cr, p.cw, p.ch, r.flat_limit);
    const std::vector<veld::enc::EncBlock> cb = Blocks(p.cb, p.cw, p.ch, r.flat_limit);
    // The frame holds bare pointers into the three block vectors, which must outlive the payload
    // call. Slot 2 takes cr and slot 3 takes cb.
    veld::enc::EncFrame f;
    f.luma = y.data();
    f.slot2 = cr.data();
    f.slot3 = cb.data();
    std::vector<uint8_t> video;
    uint32_t count = 0;
    ok = veld::enc::EncWriteVideoPayload(video, &model, map.data(), columns, f, sizes, 0, 0, veld::enc::EncPlaneOptions{}, &count);
    writer.AddFrame(std::move(video), true, sound.Packets(i));
  }
  veld::video::PlaneSetFree(&model);
  if (!ok) return {};
  return writer.Build();
}

}  // namespace

// The checks keep non-positive sizes from turning into huge allocations and an empty draw function
// from throwing when called. The keyint setting matters only on the encoder route, flat_limit only
// on the hand-made one.
std::vector<uint8_t> MakeMovie(const MovieRecipe& r) {
  if (r.width <= 0 || r.height <= 0 || r.frames < 1 || !r.draw) return {};
  return r.quality < 0 ? HandMadeMovie(r) : EncodeMovie(r);
}

}  // namespace veldplay
