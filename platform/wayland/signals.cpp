// Stopping on a signal, on Wayland (see wayland.h).
//
// SIGTERM, SIGINT and SIGHUP are taken only inside the waits for the
// compositor. They end the program with the screen left as it would leave
// it by itself: every surface taken away and the compositor caught up with
// that, then the connection closed, then the signal's own end. A client
// that just vanishes with the pointer over one of its surfaces leaves the
// compositor to clean up after it, and sway (1.7) can then keep the
// pointer on a surface that no longer exists: it tells the next program's
// surfaces under that pointer nothing until the pointer has been over none.
#include <poll.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>

#include "platform/wayland/wayland.h"

// The signal that asked the program to stop; 0 while none has.
static volatile sig_atomic_t stop_signal = 0;
static void note_stop_signal(int signal_number) { stop_signal = signal_number; }

constexpr int STOP_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};
// The signal mask the program started with: the one waits run under.
static sigset_t mask_while_waiting;

// Blocks the stop signals everywhere but in the waits (ppoll), so that one
// arriving between two waits is taken at the next instead of ending the
// program with its surfaces up.
void wayland_stop_signals_catch() {
  sigset_t stops;
  sigemptyset(&stops);
  struct sigaction action = {};
  action.sa_handler = note_stop_signal;
  sigemptyset(&action.sa_mask);
  for (int number : STOP_SIGNALS) {
    struct sigaction before = {};
    sigaction(number, nullptr, &before);
    // A signal the program was started ignoring (nohup) stays ignored.
    if (before.sa_handler == SIG_IGN) continue;
    sigaction(number, &action, nullptr);
    sigaddset(&stops, number);
  }
  sigprocmask(SIG_BLOCK, &stops, &mask_while_waiting);
}

// Ends the program for the stop signal received: the screen left, then the
// signal's own default action, so that the parent sees the process ended
// by it.
void wayland_stop_if_asked() {
  static int leaving = 0;
  if (!stop_signal || leaving) return;
  leaving = 1;
  const int number = stop_signal;
  wayland_leave_screen();
  std::fflush(nullptr);
  signal(number, SIG_DFL);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, number);
  sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  raise(number);
  std::_Exit(128 + number);
}

int wayland_poll(pollfd* fd, int timeout_ms) {
  timespec limit{};
  limit.tv_sec = timeout_ms / 1000;
  limit.tv_nsec = long(timeout_ms % 1000) * 1000000L;
  return ppoll(fd, 1, timeout_ms < 0 ? nullptr : &limit, &mask_while_waiting);
}
