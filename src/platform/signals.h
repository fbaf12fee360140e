// Signal dispositions of the door and of the programs it starts.
//
// The door notices a caller who hangs up by polling the line, so the hang-up
// and broken-pipe signals must not end it. Ignored dispositions and the
// signal mask survive exec, so every child gets the defaults back.
#pragma once

namespace tw {

// SIGHUP and SIGPIPE are ignored by the door's own process, and so is
// SIGXFSZ: a file-size limit makes the write fail, which the door reports,
// instead of ending it with the terminal raw and nothing written.
void IgnoreHangupSignals();

// For a freshly forked child before exec: SIGHUP, SIGPIPE, SIGXFSZ, SIGINT,
// SIGQUIT and SIGTERM get their default dispositions and the signal mask is
// emptied.
// Uses only async-signal-safe calls.
void RestoreChildSignals();

}  // namespace tw
