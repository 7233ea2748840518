// Wording of a duration.
#pragma once
#include <cstdint>

extern "C" {

// "5 milliseconds", "1 second", "1 minute 5 seconds", "2 hours 1 minute"; returns dest.
char* GetElapsedTime(char* dest, uint32_t milliseconds);

}
