// The WebM / Matroska frame index through libwebm's callback parser.
#include "input/movie/webm_file.h"

#include <webm/callback.h>
#include <webm/reader.h>
#include <webm/status.h>
#include <webm/webm_parser.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace input {
namespace {

// libwebm's reader over a byte source.
class SourceReader : public webm::Reader {
 public:
  explicit SourceReader(ByteSource* s) : s_(s), size_(s->Size()) {}
  // Returns what is there and calls it partial if short: with 100 bytes left, a request for 4096
  // gets 100. The parser then asks again for the rest.
  webm::Status Read(std::size_t n, std::uint8_t* buffer, std::uint64_t* got) override {
    *got = 0;
    if (n == 0) return webm::Status(webm::Status::kOkCompleted);
    if (pos_ >= size_) return webm::Status(webm::Status::kEndOfFile);
    const size_t k = size_t(std::min<uint64_t>(n, size_ - pos_));
    const size_t r = s_->ReadAt(pos_, buffer, k);
    // A read that brings nothing counts as the end, so the parser cannot ask for ever.
    if (r == 0) return webm::Status(webm::Status::kEndOfFile);
    pos_ += r;
    *got = r;
    return webm::Status(r == n ? webm::Status::kOkCompleted : webm::Status::kOkPartial);
  }
  // Only moves the position, without reading, which is how indexing passes over frame data
  // cheaply.
  webm::Status Skip(std::uint64_t n, std::uint64_t* skipped) override {
    *skipped = 0;
    if (n == 0) return webm::Status(webm::Status::kOkCompleted);
    if (pos_ >= size_) return webm::Status(webm::Status::kEndOfFile);
    const uint64_t k = std::min<uint64_t>(n, size_ - pos_);
    pos_ += k;
    *skipped = k;
    return webm::Status(k == n ? webm::Status::kOkCompleted : webm::Status::kOkPartial);
  }
  std::uint64_t Position() const override { return pos_; }

 private:
  ByteSource* s_;
  uint64_t size_;
  uint64_t pos_ = 0;
};

constexpr size_t kMaxTracks = 64;
// A track with more private data than this is still kept, but with its codec_private left empty.
constexpr size_t kMaxPrivate = 1 << 20;
constexpr uint64_t kMaxElementBytes = 16u << 20;

}  // namespace

// Fills a WebmFile as the parser walks the file. Track entries come first; a cluster then sets the
// base time, a block picks the track, time and key flag through Begin, and OnFrame adds one sample
// per frame. The end of a block group may take the key flag back.
class WebmIndexer : public webm::Callback {
 public:
  // The file's source must already be in place, because its size is read here.
  explicit WebmIndexer(WebmFile* f) : f_(f), file_size_(f->source_->Size()) {}

  webm::Status OnElementBegin(const webm::ElementMetadata& m, webm::Action* action) override {
    // What the index does not need is passed over, and so is any other element larger than
    // the file or than any real one: the parser would take its size on trust and allocate it.
    const bool streamed = m.id == webm::Id::kSegment || m.id == webm::Id::kCluster ||
                          m.id == webm::Id::kBlockGroup || m.id == webm::Id::kBlock ||
                          m.id == webm::Id::kSimpleBlock;
    // An unknown size is a marker, not a length, and must not count as too large. Segments,
    // clusters and blocks are let through at any size, since their contents are walked piece by
    // piece.
    const bool oversized = m.size != webm::kUnknownElementSize && (m.size > kMaxElementBytes || m.size > file_size_);
    *action = (m.id == webm::Id::kCues || m.id == webm::Id::kTags || m.id == webm::Id::kChapters ||
               (!streamed && oversized))
                  ? webm::Action::kSkip
                  : webm::Action::kRead;
    return Ok();
  }

  webm::Status OnInfo(const webm::ElementMetadata&, const webm::Info& info) override {
    scale_ = info.timecode_scale.value();
    // The scale is nanoseconds per tick. Zero or more than a second falls back to one millisecond,
    // the Matroska default.
    if (scale_ == 0 || scale_ > 1000000000ull) scale_ = 1000000;
    f_->time_step_ = scale_;
    // The duration is in ticks: 5000 at a scale of 1000000 is 5 seconds. A value that is not
    // finite, not positive or too large becomes 0, which FrameRate takes as unknown.
    const double d = info.duration.value() * double(scale_);
    f_->duration_ns_ = std::isfinite(d) && d > 0 && d < 1e18 ? d : 0;
    return Ok();
  }

  webm::Status OnTrackEntry(const webm::ElementMetadata&, const webm::TrackEntry& e) override {
    // Further tracks are ignored without stopping the parse.
    if (f_->tracks_.size() >= kMaxTracks) return Ok();
    WebmTrack t;
    t.number = e.track_number.value();
    const auto type = e.track_type.value();
    // Find looks tracks up by these numbers: 1 for video, 2 for sound. Type 0 is dropped below.
    t.type = type == webm::TrackType::kVideo ? 1 : type == webm::TrackType::kAudio ? 2 : 0;
    t.codec = e.codec_id.value();
    if (e.codec_private.value().size() <= kMaxPrivate) t.codec_private = e.codec_private.value();
    t.default_duration = e.default_duration.value();
    if (e.video.is_present()) {
      const webm::Video& v = e.video.value();
      // Limited before narrowing, so that a huge value cannot turn negative.
      t.width = int32_t(std::min<uint64_t>(v.pixel_width.value(), INT32_MAX));
      t.height = int32_t(std::min<uint64_t>(v.pixel_height.value(), INT32_MAX));
      t.alpha = v.alpha_mode.value() != 0;
    }
    if (e.audio.is_present()) {
      const webm::Audio& a = e.audio.value();
      const double r = a.sampling_frequency.value();
      // A NaN fails both comparisons and so ends up as 0 too.
      t.rate = r >= 1 && r <= 1e6 ? int32_t(r) : 0;
      t.channels = int32_t(std::min<uint64_t>(a.channels.value(), 255));
      t.bits = int32_t(std::min<uint64_t>(a.bit_depth.value(), 64));
    }
    if (t.type && t.number) f_->tracks_.push_back(std::move(t));
    return Ok();
  }

  webm::Status OnClusterBegin(const webm::ElementMetadata&, const webm::Cluster& c, webm::Action* action) override {
    cluster_time_ = c.timecode.value();
    *action = webm::Action::kRead;
    return Ok();
  }

  webm::Status OnSimpleBlockBegin(const webm::ElementMetadata&, const webm::SimpleBlock& b,
                                  webm::Action* action) override {
    // A simple block carries its own key flag.
    Begin(b, b.is_key_frame);
    *action = webm::Action::kRead;
    return Ok();
  }

  webm::Status OnBlockBegin(const webm::ElementMetadata&, const webm::Block& b, webm::Action* action) override {
    // A plain block has no key flag, so it counts as a key frame until OnBlockGroupEnd sees
    // references.
    Begin(b, true);
    // Remembers where this block's frames start. If the track has 10 samples and the block adds
    // two, only samples 10 and 11 can lose their key flag.
    group_first_ = current_ ? current_->samples.size() : 0;
    *action = webm::Action::kRead;
    return Ok();
  }

  // A block in a group that refers to others is not a key frame.
  webm::Status OnBlockGroupEnd(const webm::ElementMetadata&, const webm::BlockGroup& g) override {
    if (current_ && !g.references.empty())
      for (size_t i = group_first_; i < current_->samples.size(); ++i) current_->samples[i].key = false;
    // Frames are not added again until another block picks a track.
    current_ = nullptr;
    return Ok();
  }

  // Records only where the frame lies and how long it is; ReadSample fetches the bytes later.
  // Frames laced into one block all get the block's time.
  webm::Status OnFrame(const webm::FrameMetadata& m, webm::Reader* reader, std::uint64_t* remaining) override {
    if (current_ && current_->samples.size() < kMaxMovieSamples && m.size > 0 && m.size <= kMaxSampleBytes) {
      MediaSample s;
      s.offset = m.position;
      s.size = uint32_t(m.size);
      s.time = time_;
      s.key = key_;
      current_->samples.push_back(s);
    }
    // Frames that were not recorded must be passed over too, as the parser expects the whole frame
    // to be used up. A skip may stop short, hence the loop, and one without progress ends as the
    // end of the file.
    while (*remaining > 0) {
      std::uint64_t skipped = 0;
      const webm::Status st = reader->Skip(*remaining, &skipped);
      *remaining -= skipped;
      if (!st.ok() || (skipped == 0 && *remaining > 0)) return st.ok() ? webm::Status(webm::Status::kEndOfFile) : st;
    }
    return Ok();
  }

 private:
  static webm::Status Ok() { return webm::Status(webm::Status::kOkCompleted); }
  void Begin(const webm::Block& b, bool key) {
    // Blocks of a track that was not kept find no match, and OnFrame then drops their frames.
    current_ = nullptr;
    for (WebmTrack& t : f_->tracks_)
      if (t.number == b.track_number) current_ = &t;
    // Times in nanoseconds; the sums stay in range for any cluster time a file can give.
    const long double t = ((long double)(cluster_time_) + b.timecode) * (long double)(scale_);
    // Cluster time 1000 plus block time 40 at a scale of 1000000 gives 1.04 seconds. Converting a
    // value outside the integer's range would be undefined, so it is limited first; at 4e18 either
    // way, the difference of two times still fits in 64 bits.
    time_ = t > 4e18L ? int64_t(4e18) : t < -4e18L ? int64_t(-4e18) : int64_t(t);
    key_ = key;
  }

  WebmFile* f_;
  uint64_t file_size_;
  uint64_t scale_ = 1000000;
  uint64_t cluster_time_ = 0;
  WebmTrack* current_ = nullptr;
  size_t group_first_ = 0;
  int64_t time_ = 0;
  bool key_ = true;
};

std::unique_ptr<WebmFile> WebmFile::Open(std::unique_ptr<ByteSource> source, std::string* error) {
  if (!source) {
    *error = "cannot be opened";
    return nullptr;
  }
  uint8_t magic[4];
  // Both formats begin with this EBML mark, so the test cannot tell one from the other.
  if (!source->ReadExact(0, magic, 4) || std::memcmp(magic, "\x1A\x45\xDF\xA3", 4) != 0) {
    *error = "not a WebM or Matroska file";
    return nullptr;
  }
  auto f = std::unique_ptr<WebmFile>(new WebmFile);
  // Must come before the reader and the indexer are built, since both use the file's source.
  f->source_ = std::move(source);
  SourceReader reader(f->source_.get());
  WebmIndexer indexer(f.get());
  webm::WebmParser parser;
  parser.Feed(&indexer, &reader);  // a damaged file keeps what came before the damage
  // From here on each track has at least one sample, which the access to samples[0] below relies
  // on.
  f->tracks_.erase(std::remove_if(f->tracks_.begin(), f->tracks_.end(),
                                  [](const WebmTrack& t) { return t.samples.empty(); }),
                   f->tracks_.end());
  if (f->tracks_.empty()) {
    *error = "the file has no readable tracks";
    return nullptr;
  }
  // Frames are decoded in file order; a time that goes back is taken as the one before it,
  // so that the times can be searched.
  for (WebmTrack& t : f->tracks_) {
    // Times 0, 80, 40, 120 become 0, 80, 80, 120, the order SampleAtTime needs.
    for (size_t i = 1; i < t.samples.size(); ++i) t.samples[i].time = std::max(t.samples[i].time, t.samples[i - 1].time);
    // Decoding has nothing earlier to start from, so the first sample must count as a key.
    t.samples[0].key = true;
  }
  return f;
}

// Tries the track's stated frame duration, then the frame times, then the length of the file, and
// settles for 15 if none gives a rate.
void WebmFile::FrameRate(const WebmTrack& t, int32_t* num, int32_t* den) const {
  *num = 0;
  *den = 1;
  const std::vector<MediaSample>& s = t.samples;
  const size_t n = s.size();
  // Cannot be negative, because Open put the times in order.
  const uint64_t spread = n ? uint64_t(s.back().time - s.front().time) : 0;
  if (t.default_duration) {
    ReduceRate(1000000000ull, t.default_duration, num, den);
  } else if (n > 1 && spread > 0) {
    // Frame times are rounded to the time step: a plain rate they all agree with is the rate.
    const double fps = double(n - 1) * 1e9 / double(spread);
    // The second guess is for rates such as 30000/1001: 29.97 times 1.001 rounds to 30, which
    // gives that fraction. The whole rate is tried first, so a clip too short to tell them apart
    // gets 30.
    const uint64_t whole = uint64_t(std::llround(fps)), ntsc = uint64_t(std::llround(fps * 1.001));
    const std::pair<uint64_t, uint64_t> candidates[] = {{whole, 1}, {ntsc * 1000, 1001}};
    for (const auto& c : candidates) {
      // Below half a frame a second the rounding gives 0, which would be a division by zero
      // further down.
      if (c.first == 0) continue;
      bool fits = true;
      for (size_t i = 0; i < n && fits; ++i) {
        const long double ideal = (long double)(i) * 1e9L * (long double)(c.second) / (long double)(c.first);
        const long double d = (long double)(s[i].time - s[0].time) - ideal;
        // Each frame must lie within one time step of its ideal place, counted from the first
        // frame, so a small error in the rate shows up as drift over a long clip.
        fits = d <= (long double)(time_step_) && d >= -(long double)(time_step_);
      }
      if (fits) {
        ReduceRate(c.first, c.second, num, den);
        return;
      }
    }
    // Neither guess fits, so the average is used: 4 frames spread over 300 milliseconds have 3
    // gaps, which makes 10 a second.
    ReduceRate(uint64_t(n - 1) * 1000000000ull, spread, num, den);
  } else if (duration_ns_ >= 1) {
    // Reached when there is a single frame or all times are equal. The whole length includes the
    // last frame's own time, so all n frames count here, not n - 1.
    ReduceRate(uint64_t(n) * 1000000000ull, uint64_t(duration_ns_), num, den);
  }
  if (*num <= 0) {
    *num = 15;
    *den = 1;
  }
}

// The first match in file order wins, and null means there is none. The pointer is into this
// file's own list, so it must not outlive the WebmFile.
const WebmTrack* WebmFile::Find(int type) const {
  for (const WebmTrack& t : tracks_)
    if (t.type == type) return &t;
  return nullptr;
}

}  // namespace input
