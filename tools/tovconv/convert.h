// What every kind of tovconv's outputs shares: its messages, the pictures and sound it
// reads through the library, and putting a finished output in place.
#pragma once
#include <cstdint>
#include <string>

#include "include/tovutil.h"
#include "tools/tovconv/options.h"
#include "tools/tovconv/progress.h"

namespace tovconv {

// The progress shown while converting (null before and after): notes go below its line.
void SetProgress(Progress* progress);

// A line on stderr, "tovconv: " first.
void Say(const std::string& text);

// The library's message callback: errors and warnings said; a status line is answered
// with the cancel state, which stops the library's own long loops.
int32_t Message(const char* text, int32_t kind);

// The input's pictures through the graphics input; `eight`: 8-bit frames with palettes.
GFile* OpenPictures(const Options& o, bool eight);
bool GetFrame(GFile* g, const Options& o);

// The sound source: --sound, else the input when it has sound; "" for none.
std::string SoundSource(const Options& o, bool input_has_sound);

// Whether `output` may be written: no input (nor the --sound file) is that file, and an
// existing one is replaced only with --force or when the user agrees. Says why not.
bool OutputAllowed(const Options& o, const std::string& output);

// Renames the complete `part` over `target`; the part is removed when that fails.
bool Publish(const std::string& part, const std::string& target);
uint64_t FileBytes(const std::string& path);

// "OUTPUT: what, F frames a second" unless quiet.
void Summary(const Options& o, const std::string& what, uint64_t frames, double seconds);

}  // namespace tovconv
