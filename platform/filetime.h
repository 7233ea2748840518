// File times as a 64-bit count of 100-nanosecond steps since 1601-01-01 UTC, the unit the
// file layer uses, converted from and to the system's seconds and nanoseconds since 1970.
#pragma once
#include <cstdint>
#include <ctime>

namespace veld::platform {

// Steps between 1601-01-01 and 1970-01-01.
constexpr uint64_t kTicksTo1970 = 116444736000000000ull;

uint64_t TicksFromTimespec(const timespec& ts);
timespec TimespecFromTicks(uint64_t ticks);

// Last-write time of an open file; false when the system cannot tell.
bool FileGetWriteTicks(int fd, uint64_t* ticks);
// Sets last-access and last-write time. The creation time cannot be set on this platform.
bool FileSetTicks(int fd, uint64_t ticks);

}  // namespace veld::platform
