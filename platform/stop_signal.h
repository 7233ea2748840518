// Signals that ask the program to stop (interrupt, terminate, hang-up). The handlers only
// note the signal; the playback loop and open message boxes look at the note and end the
// program in an orderly way, so that nothing is left on screen or running afterwards.
#pragma once

namespace veld::platform {

// Installs the handlers and tells SDL to leave these signals alone. Call once, first thing.
void StopSignalsInstall();

// The stop signal received so far, or 0.
int StopSignalReceived();

// Ends the process the way the signal would have: default action restored, signal raised.
// Does nothing when no signal was received.
void StopSignalRaiseAgain();

}  // namespace veld::platform
