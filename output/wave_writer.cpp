/*
 * Streams PCM sound of unknown length into a WAVE file under a temporary name, which takes the
 * final name only once complete. Calls go Create, Put as often as needed, then Finish or Discard;
 * the destructor discards a file left open.
 */
#include "output/wave_writer.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "output/ogfile_names.h"

namespace veld::output {

WaveWriter::~WaveWriter() {
  if (open_) Discard();
}

bool WaveWriter::Create(const std::string& path, uint32_t rate, uint16_t bits, uint16_t channels) {
  path_ = path;
  part_ = PartName(path);
  if (!file_.Create(part_)) return false;
  // Set before the header is written, so a failure there still gets the part file removed.
  open_ = true;
  // Bytes per frame: 16 bits and 2 channels give 4, so 44100 Hz makes 176400 bytes a second.
  const uint32_t block = uint32_t(bits) * channels / 8;
  std::vector<uint8_t> fmt;
  AppendLE16(fmt, 1);  // PCM
  AppendLE16(fmt, channels);
  AppendLE32(fmt, rate);
  AppendLE32(fmt, rate * block);
  AppendLE16(fmt, block);
  AppendLE16(fmt, bits);
  file_.BeginList(input::kRiff, FourCC('W', 'A', 'V', 'E'));
  file_.Chunk(FourCC('f', 'm', 't', ' '), fmt.data(), fmt.size());
  file_.BeginChunk(FourCC('d', 'a', 't', 'a'));
  return file_.ok();
}

bool WaveWriter::Put(const void* data, size_t size) {
  file_.Write(data, size);
  bytes_ += size;
  return file_.ok();
}

bool WaveWriter::Finish() {
  if (!open_) return false;
  // The data chunk ends before the list, whose size must include the chunk's pad byte.
  file_.EndChunk();
  file_.EndList();
  // The writer fails the file when the data or RIFF size outgrows its 32 bits.
  bool ok = file_.Close();
  std::error_code ec;
  if (ok) std::filesystem::rename(part_, path_, ec);
  if (!ok || ec) std::remove(part_.c_str());
  open_ = false;
  return ok && !ec;
}

void WaveWriter::Discard() {
  file_.Close();
  std::remove(part_.c_str());
  open_ = false;
}

}  // namespace veld::output
