// The signals that ask a full-screen program to stop (SIGHUP, SIGTERM,
// SIGINT, SIGQUIT), turned into a flag its key loop looks at, so that it
// puts the terminal back and ends its own way instead of dying mid-screen.
#pragma once

namespace platform {

// Installs the handlers; safe to call more than once.
void CatchStopSignals();

// True once one of the signals has arrived.
bool StopRequested();

// The last of the signals that arrived; 0 while none has.
int StopSignal();

// SIGTERM: what a stop asked for without a signal (a test's host) passes on.
int TerminateSignal();

}  // namespace platform
