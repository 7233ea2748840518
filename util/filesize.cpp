// Size of a named file through the library's own file layer.
#include "util/paths.h"
#include "util/tovfile.h"

extern "C" uint64_t tovfilesize(const char* name) {
  TOVFile* f = TOVFileOpen(0, name, TOVFILE_MODE_READ);
  if (!f) return 0;
  const uint64_t size = TOVFileSize(f);
  TOVFileClose(f);
  return size;
}
