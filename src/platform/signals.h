// Signal dispositions of the door and of the programs it starts.
//
// The door notices a caller who hangs up by polling the line, so the hang-up
// and broken-pipe signals must not end it. Ignored dispositions and the
// signal mask survive exec, so every child gets the defaults back.
#pragma once

#include <signal.h>

namespace tw {

// Sets a signal's handler (or SIG_IGN, SIG_DFL) with an empty mask and the
// flags; the action it replaces goes to *previous when given.
// Async-signal-safe.
void SetSignalHandler(int signalNumber, void (*handler)(int), int flags = 0, struct sigaction* previous = nullptr);

// SIGHUP and SIGPIPE are ignored by the door's own process, and so is
// SIGXFSZ: a file-size limit makes the write fail, which the door reports,
// instead of ending it with the terminal raw and nothing written.
void IgnoreHangupSignals();

// A BBS host stops its doors with SIGTERM (shutdown, node reset). SIGTERM and
// SIGINT only note the request; the door ends the call as for a lost carrier
// at its next check, so logoff writes its files and the terminals are
// restored. (The door's terminals are raw during a call, so no key sends
// SIGINT; while the sysop's shell runs the door ignores it, as system() does.)
void InstallTerminationHandlers();
// The signal that asked the door to stop (SIGTERM or SIGINT), or 0.
int TerminationRequested();
// Forgets a request (for tests that stop a call more than once).
void ClearTerminationRequest();

// For a freshly forked child before exec: SIGHUP, SIGPIPE, SIGXFSZ, SIGINT,
// SIGQUIT, SIGTERM and SIGTTOU get their default dispositions and the signal
// mask is emptied.
// Uses only async-signal-safe calls.
void RestoreChildSignals();

}  // namespace tw
