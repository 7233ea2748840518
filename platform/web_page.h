// Opening a web page in the user's browser.
#pragma once
#include <string>

namespace veld::platform {

// Starts the desktop's opener (`xdg-open`, found on the PATH and run directly, never
// through a shell) with the address as its only argument. Returns false when it could not
// be started. The opener runs on its own; nothing waits for the browser.
bool OpenWebPage(const std::string& url);

}  // namespace veld::platform
