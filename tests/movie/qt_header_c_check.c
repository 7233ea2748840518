/* The QuickTime readers' header compiles as C, and its records can be used from C. */
#include "include/tovutil_qt.h"

int tovutil_qt_header_c_check(void);

int tovutil_qt_header_c_check(void) {
  QTFile v;
  QTSFile s;
  v.bits = 32;
  s.bits = 16;
  return v.bits + s.bits - 48 + (int)(sizeof v.pixels - sizeof(uint8_t*));
}
