/*
 * A handler records the first stop signal for polling, and a second gets the default action;
 * release restores the earlier handlers.
 */
#include "frontends/window/stop_signals.h"

#include <signal.h>

namespace frontends::window {
namespace {

volatile sig_atomic_t pending = 0;
bool caught = false;

struct Saved {
  int signal;
  struct sigaction action;
};
Saved saved[] = {{SIGINT, {}}, {SIGTERM, {}}, {SIGHUP, {}}};

void OnStop(int sig) {
  if (pending == 0) {
    pending = sig;
    return;
  }
  // Blocked inside its own handler, the raised signal acts on return.
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

void CatchStopSignals() {
  if (caught) return;
  // Cleared before the handlers go in, so an early signal is kept.
  pending = 0;
  for (Saved& s : saved) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = OnStop;
    action.sa_flags = SA_RESTART;
    sigaction(s.signal, &action, &s.action);
  }
  caught = true;
}

void ReleaseStopSignals() {
  if (!caught) return;
  for (Saved& s : saved) sigaction(s.signal, &s.action, nullptr);
  caught = false;
}

// Still set after release; the next catch clears it.
int PendingStopSignal() { return pending; }

}  // namespace frontends::window
