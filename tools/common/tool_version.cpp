/*
 * Prints each tool's version line, with the version text coming from one macro.
 */
#include <cstdio>

#include "tools/common/tool_common.h"

namespace tools {

const char* ToolVersion() { return VELD_TOOLS_VERSION; }

int PrintVersion(const char* program) {
  std::printf("%s (Veld toolkit) %s\n", program, ToolVersion());
  return 0;
}

}  // namespace tools
