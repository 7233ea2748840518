// Shared by veldenc, veldtool, veldbind and tovconv: the version text, strict number parsing, the
// progress clock and the checks made before a file is read or written. Every message names the file or option it
// is about, so that the tools can print it after their own name.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// The toolkit's version, the same for every tool.
const char* ToolVersion();
// "NAME (Veld toolkit) VERSION" on stdout; returns 0, the exit code.
int PrintVersion(const char* program);

// A whole decimal number and nothing else (no sign, blanks, fraction or trailing text)
// between min and max.
bool ParseUnsigned(const std::string& text, uint64_t min, uint64_t max, uint64_t* value);
// "N/D" or "N" (D = 1), both whole numbers from 1 to 2^32 - 1.
bool ParseRate(const std::string& text, uint32_t* num, uint32_t* den);
// Seconds as m:ss, or h:mm:ss from an hour on (the tools' progress lines).
std::string ProgressClock(uint64_t seconds);
// "OPTION: 'TEXT' is not a whole number from MIN to MAX"
std::string BadNumber(const std::string& option, const std::string& text, uint64_t min, uint64_t max);

// Empty when `path` names a file that can be read; else "PATH: REASON" (no such file, a
// directory, no permission, ...).
std::string CheckInputFile(const std::string& path);

// Empty when `output` may be written; else the reason, naming the file. Refused: a name in
// a folder that does not exist; a directory; the same file as any of `inputs` (compared by device and inode, so links and
// other spellings of one name count too); an existing file, unless `force` is set or the
// user answers yes to the overwrite question (asked only when the standard input is a
// terminal).
std::string CheckOutputFile(const std::string& output, const std::vector<std::string>& inputs, bool force);

}  // namespace tools
