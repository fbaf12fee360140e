/*
 * Sets how signals act on this process and on a forked child. The termination handler only stores
 * the signal number, which the program has to poll for and can clear.
 */
#include "platform/signals.h"

#include <signal.h>

#include <initializer_list>

namespace tw {

namespace {

volatile sig_atomic_t terminationSignal = 0;

void NoteTermination(int signalNumber) { terminationSignal = signalNumber; }

}  // namespace

void SetSignalHandler(int signalNumber, void (*handler)(int), int flags, struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signalNumber, &action, previous);
}

void IgnoreHangupSignals() {
  SetSignalHandler(SIGHUP, SIG_IGN);
  SetSignalHandler(SIGPIPE, SIG_IGN);
  SetSignalHandler(SIGXFSZ, SIG_IGN);
}

void InstallTerminationHandlers() {
  SetSignalHandler(SIGTERM, NoteTermination, SA_RESTART);
  SetSignalHandler(SIGINT, NoteTermination, SA_RESTART);
}

int TerminationRequested() { return terminationSignal; }

void ClearTerminationRequest() { terminationSignal = 0; }

void RestoreChildSignals() {
  // Dispositions come before the mask: a blocked, pending signal is delivered once the mask is
  // empty and must then meet the default action, not an inherited handler.
  for (int s : {SIGHUP, SIGPIPE, SIGXFSZ, SIGINT, SIGQUIT, SIGTERM, SIGTTOU}) SetSignalHandler(s, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace tw
