// Frames kept on disk while a movie is gathered, so that a long one need not be held in
// memory: records of one fixed size in a file without a name beside the output, gone when
// the store is closed or the program ends however it ends.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace tovconv {

class FrameStore {
 public:
  FrameStore() = default;
  FrameStore(const FrameStore&) = delete;
  FrameStore& operator=(const FrameStore&) = delete;
  ~FrameStore();

  // A store in the folder of `beside` for records of `record_bytes`; false when no file
  // can be made there.
  bool Open(const std::string& beside, size_t record_bytes);
  bool Append(const uint8_t* record);
  bool Read(uint64_t index, uint8_t* record) const;
  uint64_t Count() const { return count_; }
  size_t RecordBytes() const { return record_; }

 private:
  int fd_ = -1;
  size_t record_ = 0;
  uint64_t count_ = 0;
};

}  // namespace tovconv
