// The running program's own file.
#pragma once
#include <string>

namespace veld::platform {

// Full path of the running program's file (empty when it cannot be found).
std::string SelfExecutablePath();

}  // namespace veld::platform
