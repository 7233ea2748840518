// Appending text to a log file.
#pragma once

extern "C" {

// Appends the text (no line ending added) to the file, creating it when needed; nothing
// happens when the file can be neither opened nor created.
void LogString(const char* name, const char* text);

}
