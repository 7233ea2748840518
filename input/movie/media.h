// What the movie containers hand to the codecs: the samples of one track (where their bytes
// lie, when they start, which can be decoded alone), decoded pictures as 32-bit
// blue-green-red-alpha words, and the decoder interfaces for pictures and sound.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace input {

class ByteSource;

// Bounds every container reader keeps to whatever a file claims.
constexpr int32_t kMaxMovieSide = 8192;
constexpr int64_t kMaxMoviePixels = int64_t(8192) * 4320;  // an 8K picture
constexpr uint32_t kMaxMovieSamples = 1u << 22;   // samples of one track
inline bool MovieSizeOk(int64_t w, int64_t h) {
  return w >= 1 && h >= 1 && w <= kMaxMovieSide && h <= kMaxMovieSide && w * h <= kMaxMoviePixels;
}
constexpr uint32_t kMaxSampleBytes = 64u << 20;   // one compressed picture or sound packet

struct MediaSample {
  uint64_t offset = 0;
  uint32_t size = 0;
  int64_t time = 0;  // start, in the track's time units
  bool key = true;   // decodable without the samples before it
};

// A decoded picture: rows top to bottom, `width` words each, 0xAARRGGBB (bytes B, G, R, A).
struct MoviePicture {
  int32_t width = 0, height = 0;
  bool has_alpha = false;
  std::vector<uint32_t> pixels;
  void Resize(int32_t w, int32_t h) {
    width = w;
    height = h;
    pixels.assign(size_t(w) * size_t(h), 0xFF000000u);
  }
};

class VideoDecoder {
 public:
  virtual ~VideoDecoder() = default;
  // Decodes one sample; false when its bytes are damaged (the picture is then left as it was).
  virtual bool Decode(const uint8_t* data, size_t size, MoviePicture* out) = 0;
  // Forgets the pictures before (the next sample is a key sample).
  virtual void Reset() {}
};

// The video codecs by their container name: the four-character sample description code of a
// QuickTime file ("raw ", "2vuy", "yuv2", "jpeg", "mjpa", "png ", "vp09", "av01") or the
// codec identifier of a Matroska track ("V_VP8", "V_VP9", "V_AV1"). `depth` is the sample
// description's for "raw ". Null, with a reason, for formats not read here.
std::unique_ptr<VideoDecoder> MakeVideoDecoder(const std::string& codec, int32_t width, int32_t height,
                                               int32_t depth, std::string* error);
// True for codecs whose every sample decodes alone.
bool IsIntraCodec(const std::string& codec);

// Sound after decoding: interleaved signed 16-bit samples, or unsigned 8-bit ones for 8-bit
// sources, at most two channels.
struct SoundLayout {
  int32_t rate = 0, channels = 0, bits = 16;
};

class SoundDecoder {
 public:
  virtual ~SoundDecoder() = default;
  // Appends the sample frames of one packet; false when the packet is damaged.
  virtual bool Decode(const uint8_t* data, size_t size, std::vector<uint8_t>* out) = 0;
  // Back to the state before the first packet.
  virtual void Reset() = 0;
  // Sample frames one packet gives, from its first bytes (0 when not known that way).
  virtual uint64_t PacketFrames(const uint8_t* head, size_t head_size, size_t packet_size) { return 0; }
  // Frames dropped from the start of the decoded stream (the codec's lead-in).
  virtual uint64_t LeadIn() const { return 0; }
  const SoundLayout& Layout() const { return layout_; }

 protected:
  SoundLayout layout_;
};

// Uncompressed sound: the description's byte order, sample size and coding.
enum class PcmCoding : uint8_t { kUnsigned8, kSigned8, kSigned16, kSigned24, kSigned32, kFloat32, kFloat64 };
std::unique_ptr<SoundDecoder> MakePcmDecoder(PcmCoding coding, bool big_endian, int32_t rate, int32_t channels);
// Opus from its header (the "OpusHead" packet or the ISO "dOps" box payload) or, when the
// header is empty, with the channel count given.
std::unique_ptr<SoundDecoder> MakeOpusDecoder(const std::vector<uint8_t>& head, bool iso_box, int32_t channels,
                                              std::string* error);
// Vorbis from the three Xiph-laced header packets of a Matroska track.
std::unique_ptr<SoundDecoder> MakeVorbisDecoder(const std::vector<uint8_t>& private_data, std::string* error);

// Reads one sample's bytes; false when they are not all in the file or too large.
bool ReadSample(ByteSource* source, const MediaSample& s, std::vector<uint8_t>* out);
// The last sample starting at or before `time` (the first when all start after it); the
// samples' times never go back.
size_t SampleAtTime(const std::vector<MediaSample>& samples, int64_t time);

// Frame store for codecs that decode in order from a key sample: brings `pic` to sample
// `index`, decoding from the nearest key sample at or before it when it lies behind, or
// ahead when it lies in front.
class VideoStepper {
 public:
  VideoStepper(ByteSource* source, const std::vector<MediaSample>* samples, std::unique_ptr<VideoDecoder> decoder,
               bool intra)
      : source_(source), samples_(samples), decoder_(std::move(decoder)), intra_(intra) {}
  // False when no picture could be made for the sample (damaged data): the picture then
  // holds what it held before, black at first.
  bool Show(uint32_t index, MoviePicture* pic);
  void Forget() { next_ = 0; }

 private:
  ByteSource* source_;
  const std::vector<MediaSample>* samples_;
  std::unique_ptr<VideoDecoder> decoder_;
  bool intra_;
  uint32_t next_ = 0;  // the sample the decoder takes next
  std::vector<uint8_t> bytes_;
};

}  // namespace input

namespace input {
// A rate of 64-bit terms as the nearest fraction of 32-bit terms (both positive; 0/1 when
// either term is 0).
void ReduceRate(uint64_t num, uint64_t den, int32_t* out_num, int32_t* out_den);
// Copies a picture into a buffer of `width` x `height` pixels, `pitch` bytes a row, as B, G,
// R, A bytes: what does not fit is cut, what the picture does not cover is left alone.
void PlacePicture(const MoviePicture& pic, uint8_t* dest, int32_t width, int32_t height, int32_t pitch);
}  // namespace input
