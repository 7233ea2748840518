#include "platform/stop_signal.h"

#include <SDL.h>
#include <signal.h>

#include <initializer_list>

namespace veld::platform {
namespace {

volatile sig_atomic_t g_received = 0;

void OnStopSignal(int sig) {
  if (g_received == 0) g_received = sig;
}

}  // namespace

void StopSignalsInstall() {
  // SDL would turn these into a quit event only while its event system runs, and not at
  // all while a message box waits.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &sa, nullptr);
}

int StopSignalReceived() { return g_received; }

void StopSignalRaiseAgain() {
  const int sig = g_received;
  if (sig == 0) return;
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

}  // namespace veld::platform
