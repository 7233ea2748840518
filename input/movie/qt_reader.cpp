// The QuickTime readers: pictures by frame number and sound from a millisecond position,
// over the library's own QuickTime / MP4 file reader.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "include/tovutil_qt.h"
#include "input/movie/mp4_file.h"
#include "input/movie/packet_sound.h"
#include "util/alloc.h"

namespace input {
namespace {

// Movie pictures and sound are served through C handles whose state pointer owns a C++ object.
// Opening parses the file, picks a track, makes its decoder and fills in the handle; a failure on
// the way frees what was built and returns null. QTFileGoto just sets the next frame, while
// QTFileGet maps it to a sample, draws it and moves on. Sound goes through PacketSound, which
// keeps its own position. A handle must be closed with its own Close function.
struct QtVideo {
  std::unique_ptr<Mp4File> file;
  // Points into the file's track list, so it is valid only while file lives.
  const Mp4Track* track = nullptr;
  std::unique_ptr<VideoStepper> stepper;
  MoviePicture picture;
  uint64_t duration = 0;  // of the samples, in media units
  bool timed = false;
  int32_t next = 0;
};

// Members are destroyed in reverse order, so sound goes before the file whose source it reads.
struct QtSound {
  std::unique_ptr<Mp4File> file;
  std::unique_ptr<PacketSound> sound;
};

void Warn(TOVMessageCallback message, const std::string& text) {
  if (message) message(text.c_str(), TOV_MSG_WARNING);
}

}  // namespace

// The sound decoder of a track's first description; null with a reason when not read here.
std::unique_ptr<SoundDecoder> Mp4SoundDecoder(const Mp4Track& t, uint32_t* pcm_frame_bytes, std::string* error) {
  const std::string& f = t.format;
  *pcm_frame_bytes = 0;
  // The channel count matters here only when there is no 'dOps' payload. The frame size stays 0,
  // which tells PacketSound to ask the decoder for frame counts.
  if (f == "Opus") return MakeOpusDecoder(t.codec_box, true, t.channels, error);
  PcmCoding coding;
  bool big = !t.little_endian;
  const int32_t bits = t.sample_bits;
  // Signedness changes the result only at 8 bits. Depths not listed are taken as 16-bit, and the
  // frame size check below refuses those that do not fit.
  auto integer = [&](bool is_signed) {
    switch (bits) {
      case 8: return is_signed ? PcmCoding::kSigned8 : PcmCoding::kUnsigned8;
      case 24: return PcmCoding::kSigned24;
      case 32: return PcmCoding::kSigned32;
      default: return PcmCoding::kSigned16;
    }
  };
  if (f == "twos") coding = integer(true);
  else if (f == "sowt") {
    // This code means little-endian samples whatever an 'enda' box said.
    coding = integer(true);
    big = false;
  } else if (f == "raw " || f == "NONE") coding = bits == 8 ? PcmCoding::kUnsigned8 : integer(true);
  else if (f == "in24") coding = PcmCoding::kSigned24;
  else if (f == "in32") coding = PcmCoding::kSigned32;
  else if (f == "fl32") coding = PcmCoding::kFloat32;
  else if (f == "fl64") coding = PcmCoding::kFloat64;
  else if (f == "lpcm") {
    big = (t.lpcm_flags & 2) != 0;
    if (t.lpcm_flags & 1) coding = bits == 64 ? PcmCoding::kFloat64 : PcmCoding::kFloat32;
    else coding = integer((t.lpcm_flags & 4) != 0);
  } else {
    *error = "the sound format '" + f + "' is not one this reader decodes";
    return nullptr;
  }
  static const uint32_t kBytes[] = {1, 1, 2, 3, 4, 4, 8};
  const uint32_t frame = kBytes[int(coding)] * uint32_t(std::max(t.channels, 0));
  // The coding's frame size must equal the track's, or the runs would be cut at the wrong bytes.
  // Stereo 24-bit sound needs 6 bytes, so samples padded to 4 bytes, 8 per frame, are refused.
  if (t.channels < 1 || t.sample_rate < 1 || frame != t.bytes_per_frame) {
    *error = "the sound description of format '" + f + "' is damaged";
    return nullptr;
  }
  *pcm_frame_bytes = frame;
  return MakePcmDecoder(coding, big, t.sample_rate, t.channels);
}

}  // namespace input

using input::QtSound;
using input::QtVideo;

extern "C" {

// The rate passed in is used only when the samples have no times. Only a missing video decoder is
// reported through the callback; the other failures just return null.
QTFile* QTFileOpen(const char* name, int32_t rate_num, int32_t rate_den, TOVMessageCallback message) {
  if (!name) return nullptr;
  std::string error;
  auto v = std::make_unique<QtVideo>();
  v->file = input::Mp4File::Open(input::OpenFileSource(name), &error);
  if (!v->file) return nullptr;
  const input::Mp4Track* t = v->file->Find(input::BoxCode("vide"));
  if (!t || t->samples.empty()) return nullptr;
  auto decoder = input::MakeVideoDecoder(t->format, t->width, t->height, t->depth, &error);
  if (!decoder) {
    input::Warn(message, std::string("This QuickTime file's video cannot be read: ") + error + ".");
    return nullptr;
  }
  if (!input::MovieSizeOk(t->width, t->height)) return nullptr;
  v->track = t;
  // The stepper gets the address of the sample list, which stays put because the tracks do not
  // change after Open.
  v->stepper = std::make_unique<input::VideoStepper>(v->file->Source(), &t->samples, std::move(decoder),
                                                     input::IsIntraCodec(t->format));
  const uint64_t samples = t->samples.size();
  const input::MediaSample& last = t->samples.back();
  // The last sample has no successor to show its length, so the gap before it is used: times 0,
  // 100 and 200 end at 300. The longer of this and the track's duration counts.
  const uint64_t last_delta = samples > 1 ? uint64_t(last.time - t->samples[samples - 2].time) : 0;
  v->duration = std::max<uint64_t>(t->duration, uint64_t(last.time) + last_delta);
  v->timed = t->samples_timed && v->duration > 0;

  QTFile* q = static_cast<QTFile*>(utilmalloc(sizeof(QTFile)));
  if (!q) return nullptr;
  std::memset(q, 0, sizeof *q);
  q->width = t->width;
  q->height = t->height;
  q->pitch = t->width * 4;
  q->bits = 32;
  q->source_32bit = t->depth == 32 ? 1 : 0;
  q->has_sound = v->file->Find(input::BoxCode("soun")) ? 1 : 0;
  if (v->timed) {
    q->frame_count = int32_t(std::min<uint64_t>(samples, INT32_MAX));
    // The average rate: 300 samples over 6000 units at 600 units a second are 30 a second.
    input::ReduceRate(uint64_t(t->timescale) * samples, v->duration, &q->rate_num, &q->rate_den);
  } else {
    // No frame times: the caller's rate (15 a second when none) over the movie's length.
    const uint64_t num = rate_num > 0 && rate_den > 0 ? uint64_t(rate_num) : 15;
    const uint64_t den = rate_num > 0 && rate_den > 0 ? uint64_t(rate_den) : 1;
    const uint64_t ts = v->file->Timescale();
    // The product can pass 64 bits, hence the wider type. A duration of 6000 at timescale 600 and
    // 15 frames a second gives 150 frames; a zero timescale falls back to the sample count.
    uint64_t frames = ts ? uint64_t((unsigned __int128)(v->file->Duration()) * num / (den * ts)) : 0;
    if (frames == 0) frames = samples;
    q->frame_count = int32_t(std::min<uint64_t>(frames, INT32_MAX));
    input::ReduceRate(num, den, &q->rate_num, &q->rate_den);
  }
  q->pixels = static_cast<uint8_t*>(utilmalloc(size_t(q->pitch) * size_t(q->height)));
  if (!q->pixels) {
    utilfree(q);
    return nullptr;
  }
  std::memset(q->pixels, 0, size_t(q->pitch) * size_t(q->height));
  // Ownership moves to the handle after the last step that can fail, so the earlier returns still
  // free the video state.
  q->state = v.release();
  return q;
}

QTFile* QTFileGoto(QTFile* file, int32_t frame) {
  if (!file) return file;
  // Nothing is decoded here, and a frame past the end is cut in QTFileGet.
  static_cast<QtVideo*>(file->state)->next = std::max(frame, 0);
  return file;
}

int32_t QTFileGet(QTFile* file) {
  if (!file) return 0;
  QtVideo* v = static_cast<QtVideo*>(file->state);
  const std::vector<input::MediaSample>& samples = v->track->samples;
  const uint64_t k = uint64_t(std::min(v->next, std::max(file->frame_count - 1, 0)));
  size_t index;
  if (v->timed) {
    // The sample showing at the frame's time: the last one starting at or before it.
    const int64_t target = int64_t((unsigned __int128)(k) * v->duration / uint64_t(std::max(file->frame_count, 1)));
    index = input::SampleAtTime(samples, target);
  } else {
    // Samples are spread evenly over the frames: with 5 samples for 10 frames, frame 3 shows
    // sample 1.
    index = size_t(std::min<uint64_t>(k * samples.size() / uint64_t(std::max(file->frame_count, 1)), samples.size() - 1));
  }
  // When no picture comes out, the pixels keep the one before.
  if (v->stepper->Show(uint32_t(index), &v->picture))
    input::PlacePicture(v->picture, file->pixels, file->width, file->height, file->pitch);
  file->last_frame_size = samples[index].size;
  v->next = int32_t(k + 1);  // frames past the end show the last one, so the count stops there
  return 0;
}

void QTFileClose(QTFile* file) {
  if (!file) return;
  // The state was made with new and the two buffers with utilmalloc, so each needs its matching
  // release.
  delete static_cast<QtVideo*>(file->state);
  utilfree(file->pixels);
  utilfree(file);
}

QTSFile* QTSFileOpen(const char* name, int32_t track, TOVMessageCallback message) {
  if (!name) return nullptr;
  std::string error;
  auto s = std::make_unique<QtSound>();
  s->file = input::Mp4File::Open(input::OpenFileSource(name), &error);
  if (!s->file) return nullptr;
  // Tracks count from 1 for the caller; 0 and negative numbers also mean the first.
  const input::Mp4Track* t = s->file->Find(input::BoxCode("soun"), uint32_t(std::max(track, 1) - 1));
  if (!t || t->samples.empty()) return nullptr;
  uint32_t pcm_bytes = 0;
  auto decoder = input::Mp4SoundDecoder(*t, &pcm_bytes, &error);
  if (!decoder) {
    input::Warn(message, std::string("This QuickTime file's sound cannot be read: ") + error + ".");
    return nullptr;
  }
  s->sound = std::make_unique<input::PacketSound>(s->file->Source(), t->samples, std::move(decoder), pcm_bytes);
  const input::SoundLayout& l = s->sound->Layout();
  QTSFile* q = static_cast<QTSFile*>(utilmalloc(sizeof(QTSFile)));
  if (!q) return nullptr;
  std::memset(q, 0, sizeof *q);
  q->sample_rate = l.rate;
  q->bits = l.bits;
  q->channels = l.channels;
  q->bytes_per_frame = int32_t(s->sound->FrameBytes());
  q->total_bytes = s->sound->TotalFrames() * uint64_t(q->bytes_per_frame);
  // 0/1 stands when the file has no video track with samples and a length.
  q->video_rate_num = 0;
  q->video_rate_den = 1;
  if (const input::Mp4Track* v = s->file->Find(input::BoxCode("vide"))) {
    const uint64_t d = v->duration ? v->duration : (v->samples.empty() ? 0 : uint64_t(v->samples.back().time));
    if (!v->samples.empty() && d) input::ReduceRate(uint64_t(v->timescale) * v->samples.size(), d, &q->video_rate_num, &q->video_rate_den);
  }
  q->state = s.release();
  return q;
}

int32_t QTSFileGet(QTSFile* file, void* buffer, int32_t bytes) {
  if (!file || !buffer || bytes <= 0) return 0;
  QtSound* s = static_cast<QtSound*>(file->state);
  const size_t got = s->sound->Read(static_cast<uint8_t*>(buffer), size_t(bytes));
  if (got > 0) return int32_t(got);
  // Once Read gives nothing, up to 16 bytes of silence are returned, so valid calls do not yield 0
  // at the end. For unsigned 8-bit sound the silent level is 0x80.
  const int32_t silence = std::min(bytes, 16);
  std::memset(buffer, file->bits == 8 ? 0x80 : 0, size_t(silence));
  return silence;
}

void QTSFileGoto(QTSFile* file, int32_t milliseconds) {
  if (!file) return;
  QtSound* s = static_cast<QtSound*>(file->state);
  const uint64_t ms = uint64_t(std::max(milliseconds, 0));
  // The product is taken in 64 bits before dividing: 1500 ms at 48000 is frame 72000. Seek cuts it
  // to the end.
  s->sound->Seek(ms * uint64_t(file->sample_rate) / 1000);
}

void QTSFileClose(QTSFile* file) {
  if (!file) return;
  delete static_cast<QtSound*>(file->state);
  utilfree(file);
}

// State belongs to the open handles and goes with their Close calls, so there is nothing shared to
// release.
void TOVQTShutdown(void) {}

}  // extern "C"
