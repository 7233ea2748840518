// WAV files of PCM sound written as it comes, over the RIFF writer: 8- or 16-bit samples,
// any rate and channel count. The file is made beside its name and renamed into place by
// Finish, so a failure leaves nothing half-written.
#pragma once
#include <cstdint>
#include <string>

#include "output/riff_writer.h"

namespace veld::output {

class WaveWriter {
 public:
  ~WaveWriter();
  bool Create(const std::string& path, uint32_t rate, uint16_t bits, uint16_t channels);
  bool Put(const void* data, size_t size);
  // Completes the sizes and renames the file into place; false (nothing left) on failure.
  bool Finish();
  // Removes what was begun.
  void Discard();
  uint64_t Bytes() const { return bytes_; }

 private:
  RiffWriter file_;
  std::string path_, part_;
  uint64_t bytes_ = 0;
  bool open_ = false;
};

}  // namespace veld::output
