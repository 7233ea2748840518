// Helpers shared by the files of the TOVFile implementation.
#pragma once
#include "util/tovfile.h"

namespace veld::util::tovfile {

constexpr uint64_t kUnknownSize = ~uint64_t(0);
constexpr int32_t kReading = 0;
constexpr int32_t kWriting = 1;

inline bool Closed(const TOVFile* f) { return !f || f->handle < 0; }

// Allocates the buffer on first use; on failure the file runs unbuffered from then on.
void EnsureBuffer(TOVFile* f);
// Switch the buffer's role, keeping the logical position.
void ToReading(TOVFile* f);
void ToWriting(TOVFile* f);

}  // namespace veld::util::tovfile
