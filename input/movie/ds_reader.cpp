// The WebM / Matroska readers over the libwebm frame index and the codec libraries.
#include "input/movie/ds_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "input/movie/packet_sound.h"
#include "input/movie/webm_file.h"
#include "util/alloc.h"

namespace input {
namespace {

// Puts a plain struct interface over the container index and the decoders, for pictures and for
// sound. An open call builds its C++ state in a unique_ptr, so early returns clean up, and hands
// it to the reader's void pointer as the last step; the matching close deletes it. Frames are
// chosen by time rather than by sample number, while sound is counted in bytes. In both state
// structs the file comes first, so it outlives the stepper or sound object that reads through its
// source.
struct DsVideo {
  std::unique_ptr<WebmFile> file;
  const WebmTrack* track = nullptr;
  std::unique_ptr<VideoStepper> stepper;
  MoviePicture picture;
  bool shown = false;
};

struct DsSound {
  std::unique_ptr<WebmFile> file;
  std::unique_ptr<PacketSound> sound;
};

}  // namespace

// Sets *pcm_bytes to the size of one sample frame for uncompressed sound, for example 4 for 16-bit
// stereo, and leaves it 0 for Opus and Vorbis. Unknown codecs and odd sample sizes give null.
std::unique_ptr<SoundDecoder> WebmSoundDecoder(const WebmTrack& t, uint32_t* pcm_bytes) {
  std::string error;
  *pcm_bytes = 0;
  if (t.codec == "A_OPUS") return MakeOpusDecoder(t.codec_private, false, t.channels, &error);
  if (t.codec == "A_VORBIS") return MakeVorbisDecoder(t.codec_private, &error);
  // Uncompressed: integers of 8 (unsigned), 16, 24 or 32 bits, or floats of 32 or 64.
  const bool big = t.codec == "A_PCM/INT/BIG";
  PcmCoding coding;
  uint32_t bytes;
  if (t.codec == "A_PCM/FLOAT/IEEE" && (t.bits == 32 || t.bits == 64)) {
    coding = t.bits == 32 ? PcmCoding::kFloat32 : PcmCoding::kFloat64;
    bytes = uint32_t(t.bits / 8);
  } else if ((big || t.codec == "A_PCM/INT/LIT") && (t.bits == 8 || t.bits == 16 || t.bits == 24 || t.bits == 32)) {
    static const PcmCoding kInt[] = {PcmCoding::kUnsigned8, PcmCoding::kSigned16, PcmCoding::kSigned24,
                                     PcmCoding::kSigned32};
    // Sizes of 8, 16, 24 and 32 bits map to entries 0 to 3; the test above lets no other size
    // through.
    coding = kInt[t.bits / 8 - 1];
    bytes = uint32_t(t.bits / 8);
  } else {
    return nullptr;
  }
  *pcm_bytes = bytes * uint32_t(std::max(t.channels, 0));
  // A track with no channels, or a negative count taken as 0, ends here.
  if (*pcm_bytes == 0) return nullptr;
  return MakePcmDecoder(coding, big, t.rate, t.channels);
}

DSVideoReader* DSFileOpen(const char* name) {
  if (!name) return nullptr;
  std::string error;
  auto v = std::make_unique<DsVideo>();
  v->file = WebmFile::Open(OpenFileSource(name), &error);
  if (!v->file) return nullptr;
  const WebmTrack* t = v->file->Find(1);
  if (!t || !MovieSizeOk(t->width, t->height)) return nullptr;
  auto decoder = MakeVideoDecoder(t->codec, t->width, t->height, 32, &error);
  if (!decoder) return nullptr;
  v->track = t;
  // The stepper keeps a pointer to the track's sample list, which lives in the file object, so the
  // file must not be replaced while the reader is open.
  v->stepper = std::make_unique<VideoStepper>(v->file->Source(), &t->samples, std::move(decoder), false);

  auto* r = static_cast<DSVideoReader*>(utilmalloc(sizeof(DSVideoReader)));
  if (!r) return nullptr;
  std::memset(r, 0, sizeof *r);
  r->width = t->width;
  r->height = t->height;
  r->row_step = t->width * 4;
  r->bits = 32;
  const size_t n = t->samples.size();
  r->frame_count = int32_t(std::min<size_t>(n, INT32_MAX));
  v->file->FrameRate(*t, &r->rate_num, &r->rate_den);
  const uint64_t size = v->file->Source()->Size();
  // The 64-bit size is split in two: 5 GiB gives low 1073741824 and high 1.
  r->data_size_low = uint32_t(size);
  r->data_size_high = uint32_t(size >> 32);
  r->has_audio = v->file->Find(2) ? 1 : 0;
  r->palette = static_cast<uint8_t*>(utilmalloc(1024));
  r->pixels = static_cast<uint8_t*>(utilmalloc(size_t(r->row_step) * size_t(r->height)));
  if (!r->palette || !r->pixels) {
    utilfree(r->palette);
    utilfree(r->pixels);
    utilfree(r);
    return nullptr;
  }
  std::memset(r->palette, 0, 1024);
  std::memset(r->pixels, 0, size_t(r->row_step) * size_t(r->height));
  // Ownership passes to the reader only now that nothing further can fail; until here the
  // unique_ptr would have freed the state.
  r->graph = v.release();
  return r;
}

int32_t DSFileGet(DSVideoReader* r) {
  if (!r) return 0;
  DsVideo* v = static_cast<DsVideo*>(r->graph);
  const std::vector<MediaSample>& s = v->track->samples;
  const int64_t k = std::max(r->next_frame, 0);
  // The frame's time, and the last picture starting no more than half a frame after it (block
  // times are rounded, often to whole milliseconds).
  const uint64_t period = 1000000000ull * uint64_t(r->rate_den) / uint64_t(r->rate_num);
  // At 30 frames a second the period is 33333333 ns, so frame 2 aims at 83333332: a block rounded
  // to 67 ms is found and the next at 100 ms is not. The product is formed in 128 bits and capped
  // at half the int64_t range, which leaves room for adding the first sample's time.
  const int64_t target = s.front().time +
                         int64_t(std::min<unsigned __int128>((unsigned __int128)(k) * period + period / 2, INT64_MAX / 2));
  // A frame number past the end finds the last sample, so the last picture goes on being shown.
  const size_t index = SampleAtTime(s, target);
  if (v->stepper->Show(uint32_t(index), &v->picture)) {
    // The decoded size may differ from the track's; copying through PlacePicture keeps the write
    // within the buffer allocated at the open.
    PlacePicture(v->picture, r->pixels, r->width, r->height, r->row_step);
    v->shown = true;
  }
  // Stops at the largest value, as going further would overflow a signed integer.
  if (r->next_frame < INT32_MAX) ++r->next_frame;
  // Once one picture has been shown the answer stays 1: after a damaged frame the buffer still
  // holds the earlier picture.
  return v->shown ? 1 : 0;
}

// The state came from new and goes to delete; the buffers and the struct came from utilmalloc and
// go to utilfree.
void DSFileClose(DSVideoReader* r) {
  if (!r) return;
  delete static_cast<DsVideo*>(r->graph);
  utilfree(r->palette);
  utilfree(r->pixels);
  utilfree(r);
}

DSSoundReader* DSSFileOpen(const char* name) {
  if (!name) return nullptr;
  std::string error;
  auto s = std::make_unique<DsSound>();
  s->file = WebmFile::Open(OpenFileSource(name), &error);
  if (!s->file) return nullptr;
  const WebmTrack* t = s->file->Find(2);
  if (!t) return nullptr;
  uint32_t pcm_bytes = 0;
  auto decoder = WebmSoundDecoder(*t, &pcm_bytes);
  if (!decoder) return nullptr;
  s->sound = std::make_unique<PacketSound>(s->file->Source(), t->samples, std::move(decoder), pcm_bytes);
  auto* r = static_cast<DSSoundReader*>(utilmalloc(sizeof(DSSoundReader)));
  if (!r) return nullptr;
  std::memset(r, 0, sizeof *r);
  const SoundLayout& l = s->sound->Layout();
  r->rate = l.rate;
  r->bits = l.bits;
  r->channels = l.channels;
  // Counts decoded bytes, not file bytes: 48000 frames of 4 bytes make 192000.
  r->total_bytes = s->sound->TotalFrames() * s->sound->FrameBytes();
  r->remaining = r->total_bytes;
  r->ended = r->total_bytes == 0;
  r->state = s.release();
  return r;
}

int32_t DSSFileGet(DSSoundReader* r, void* buffer, int32_t bytes) {
  if (!r || !buffer || bytes <= 0) return 0;
  DsSound* s = static_cast<DsSound*>(r->state);
  const uint32_t fb = s->sound->FrameBytes();
  // Rounds down to whole frames, so 1001 bytes at 4 a frame become 1000. The max avoids a
  // remainder by zero.
  const size_t want = size_t(bytes) - size_t(bytes) % std::max<uint32_t>(fb, 1);
  uint8_t* out = static_cast<uint8_t*>(buffer);
  size_t got = 0;
  if (!r->ended) {
    got = s->sound->Read(out, size_t(std::min<uint64_t>(want, r->remaining)));
    r->remaining -= got;
    // A short read, from the end of the sound or from data that gives less, marks the end until
    // DSSFileReset. A read that finishes exactly at the end leaves the flag clear until the next
    // call.
    if (got < want) r->ended = 1;
  }
  // Silence is the midpoint 0x80 for unsigned 8-bit samples and 0 for signed 16-bit ones. The
  // return value counts this filling too, so callers learn of the end from `ended`.
  std::memset(out + got, r->bits == 8 ? 0x80 : 0, want - got);
  return int32_t(want);
}

// Rewinds the decoder and the byte count together, since Read is limited by `remaining`. An empty
// sound stays ended.
void DSSFileReset(DSSoundReader* r) {
  if (!r) return;
  static_cast<DsSound*>(r->state)->sound->Seek(0);
  r->remaining = r->total_bytes;
  r->ended = r->total_bytes == 0;
}

void DSSFileClose(DSSoundReader* r) {
  if (!r) return;
  delete static_cast<DsSound*>(r->state);
  utilfree(r);
}

}  // namespace input
