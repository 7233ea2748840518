/* The public header compiles as C, and its record can be used from C. */
#include <tovutil.h>

int tovutil_header_c_check(void);

int tovutil_header_c_check(void) {
  GFile g;
  g.kind = GFILE_KIND_AVI;
  return (int)(sizeof g.name + sizeof g.kind_name) + g.kind - GFILE_KIND_AVI;
}
