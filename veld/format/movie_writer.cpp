/*
 * Serialises a movie description and its frames into one byte vector: header, track tables, frame
 * index, then the frames themselves. The index is worked out before the header because the header
 * carries the largest frame size found on the way. Index positions, the total size and the padding
 * all rest on the same frame size calculation, so a change to the frame layout must be made there
 * and in the appending code together. Forced header values leave the frames as they are, but a
 * forced index count also changes the length of the index and so moves every frame.
 */
#include "veld/format/movie_writer.h"

#include <cstdio>
#include <cstring>

#include "util/endian.h"

namespace veld {
namespace {

// The early return keeps memcpy from being handed the null pointer an empty vector may give.
void Append(std::vector<uint8_t>* out, const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return;
  size_t at = out->size();
  out->resize(at + bytes.size());
  std::memcpy(out->data() + at, bytes.data(), bytes.size());
}

// Each track of the table costs a 4-byte length word even when its packet is missing, and packets
// beyond the table are ignored. Two tracks, one 5-byte packet and 10 video bytes make 10 + 9 + 4 =
// 23, padded to 24.
uint64_t UnpaddedBytes(const WriterFrame& f, size_t tracks) {
  uint64_t n = f.Video.size();
  for (size_t t = 0; t < tracks; ++t) n += 4 + (t < f.Packets.size() ? f.Packets[t].size() : 0);
  return n;
}

// Frames are padded with zero bytes to a multiple of 4, so that every frame starts on a
// word boundary and bit 0 of each position is free for the keyframe flag.
uint64_t FrameBytes(const WriterFrame& f, size_t tracks) { return (UnpaddedBytes(f, tracks) + 3) & ~uint64_t{3}; }

void AppendFrame(std::vector<uint8_t>* out, const WriterFrame& f, size_t tracks) {
  static const std::vector<uint8_t> kEmpty;
  for (size_t t = 0; t < tracks; ++t) {
    const auto& p = t < f.Packets.size() ? f.Packets[t] : kEmpty;
    AppendLE32(*out, static_cast<uint32_t>(p.size()));
    Append(out, p);
  }
  Append(out, f.Video);
  out->resize(out->size() + (FrameBytes(f, tracks) - UnpaddedBytes(f, tracks)), 0);
}

}  // namespace

uint32_t MovieWriter::FirstFramePosition() const {
  // One entry more than there are frames, for the end of the last one. The sum is 64-bit so that a
  // forced count of 0xFFFFFFFF does not wrap to 0.
  uint64_t entries = spec_.IndexCount ? uint64_t{*spec_.IndexCount} + 1 : frames_.size() + 1;
  // Two tracks and three frames give 44 + 24 + 16 = 84.
  return static_cast<uint32_t>(44 + spec_.Tracks.size() * 12 + entries * 4);
}

void MovieWriter::Index(std::vector<uint32_t>* index, uint32_t* max_frame) const {
  uint64_t entries = spec_.IndexCount ? uint64_t{*spec_.IndexCount} + 1 : frames_.size() + 1;
  index->assign(entries, 0);
  uint64_t pos = FirstFramePosition();
  uint64_t largest = 0;
  // Entries past the last frame all hold the end position. A forced count below the number of
  // frames ends the loop early, so the largest size then covers just the frames visited.
  for (size_t i = 0; i < entries; ++i) {
    if (i < frames_.size()) {
      (*index)[i] = static_cast<uint32_t>(pos) | (frames_[i].Key ? 1u : 0u);
      uint64_t n = FrameBytes(frames_[i], spec_.Tracks.size());
      if (n > largest) largest = n;
      pos += n;
    } else {
      (*index)[i] = static_cast<uint32_t>(pos);
    }
  }
  // Patches replace the whole entry, key bit included; a later patch to the same entry wins.
  for (auto& [i, v] : spec_.IndexPatches)
    if (i < index->size()) (*index)[i] = v;
  *max_frame = static_cast<uint32_t>(largest);
}

std::vector<uint8_t> MovieWriter::Header(uint32_t size_field, uint32_t max_frame) const {
  std::vector<uint8_t> h;
  AppendLE32(h, kMagicLetters | uint32_t{static_cast<uint8_t>(spec_.Revision)} << 24);
  AppendLE32(h, spec_.SizeField.value_or(size_field));
  AppendLE32(h, spec_.FrameCount.value_or(static_cast<uint32_t>(frames_.size())));
  AppendLE32(h, spec_.MaxFrameBytes.value_or(max_frame));
  AppendLE32(h, spec_.IndexCount.value_or(static_cast<uint32_t>(frames_.size())));
  AppendLE32(h, spec_.Width);
  AppendLE32(h, spec_.Height);
  AppendLE32(h, spec_.RateNum);
  AppendLE32(h, spec_.RateDen);
  AppendLE32(h, spec_.VideoFlags);
  AppendLE32(h, static_cast<uint32_t>(spec_.Tracks.size()));
  return h;
}

std::vector<uint8_t> MovieWriter::Build() const {
  std::vector<uint32_t> index;
  uint32_t max_frame = 0;
  Index(&index, &max_frame);
  uint64_t total = FirstFramePosition();
  for (auto& f : frames_) total += FrameBytes(f, spec_.Tracks.size());
  // The size field leaves out the first 8 bytes; the open adds them back.
  std::vector<uint8_t> out = Header(static_cast<uint32_t>(total - 8), max_frame);
  out.reserve(static_cast<size_t>(total));
  for (auto& t : spec_.Tracks) AppendLE32(out, t.BufferSize);
  for (auto& t : spec_.Tracks) AppendLE32(out, t.Desc);
  for (auto& t : spec_.Tracks) AppendLE32(out, t.Identifier);
  for (uint32_t e : index) AppendLE32(out, e);
  for (auto& f : frames_) AppendFrame(&out, f, spec_.Tracks.size());
  return out;
}

// Index positions count from the start of the movie, not of the file, so the prefix does not shift
// them. The file is closed even after a failed write, and the result of fclose counts because
// buffered bytes may reach the disk only then.
bool MovieWriter::WriteFile(const std::string& path, const std::vector<uint8_t>& prefix) const {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = prefix.empty() || std::fwrite(prefix.data(), 1, prefix.size(), f) == prefix.size();
  std::vector<uint8_t> bytes = Build();
  ok = ok && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

std::vector<uint8_t> SoundPacket(uint32_t decoded_bytes, const std::vector<uint8_t>& bits) {
  std::vector<uint8_t> p;
  AppendLE32(p, decoded_bytes);
  Append(&p, bits);
  return p;
}

std::vector<uint8_t> VideoData(char revision, bool with_alpha, const std::vector<uint8_t>& alpha,
                               const std::vector<uint8_t>& luma, const std::vector<uint8_t>& chroma) {
  std::vector<uint8_t> v;
  if (with_alpha) {
    // The length word counts its own 4 bytes, so an empty section is written as 4.
    AppendLE32(v, static_cast<uint32_t>(alpha.size() + 4));
    Append(&v, alpha);
  }
  // Revisions before i have no luma length word.
  uint32_t revision_flags = VELD_REV_OLDCODES;
  RevisionFlags(revision, &revision_flags);
  if (!(revision_flags & VELD_REV_OLDCODES)) AppendLE32(v, static_cast<uint32_t>(luma.size() + 4));
  Append(&v, luma);
  Append(&v, chroma);
  return v;
}

}  // namespace veld
