/*
 * A handler stores the arriving signal's number in one flag, which StopRequested and StopSignal
 * read without clearing.
 */
#include "platform/stop_signals.h"

#include <csignal>
#include <initializer_list>

namespace platform {

namespace {

volatile std::sig_atomic_t g_stop_signal = 0;

void OnStopSignal(int signal_number) {
  g_stop_signal = signal_number;
}

}  // namespace

void CatchStopSignals() {
  // Zeroed sa_flags leave out SA_RESTART, so a caught signal can end a blocking read with EINTR.
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) sigaction(signal_number, &action, nullptr);
}

bool StopRequested() {
  // No signal has number 0, so 0 can mean none.
  return g_stop_signal != 0;
}

int StopSignal() {
  return g_stop_signal;
}

int TerminateSignal() {
  return SIGTERM;
}

}  // namespace platform
