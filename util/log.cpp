// Log files through the library's own file layer.
#include "util/log.h"

#include <cstring>

#include "util/tovfile.h"

// Opens or creates the log on each call, appends and closes it, so no handle is kept between
// calls.
extern "C" void LogString(const char* name, const char* text) {
  TOVFile* f = TOVFileOpen(1024, name, TOVFILE_MODE_READWRITE);
  if (f) {
    const uint64_t end = TOVFileSize(f);
    // The 64-bit end goes in as low and high halves.
    TOVFileSetPos(f, uint32_t(end), uint32_t(end >> 32));
  } else {
    f = TOVFileCreate(1024, name);
    if (!f) return;
  }
  if (text) TOVFilePutNB(f, text, uint32_t(std::strlen(text)));
  TOVFileClose(f);
}
