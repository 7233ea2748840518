// Abandoning a graphics output (a cancelled conversion): the output is closed and what it
// wrote, pictures already complete included, is removed.
#pragma once
#include "include/tovutil.h"

namespace veld::output {

void OGFileDiscard(OGFile* file);

}  // namespace veld::output
