#include "platform/signals.h"

#include <signal.h>

#include <initializer_list>

namespace tw {

namespace {

volatile sig_atomic_t terminationSignal = 0;

void NoteTermination(int signalNumber) { terminationSignal = signalNumber; }

void SetDisposition(int signalNumber, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signalNumber, &action, nullptr);
}

}  // namespace

void IgnoreHangupSignals() {
  SetDisposition(SIGHUP, SIG_IGN);
  SetDisposition(SIGPIPE, SIG_IGN);
  SetDisposition(SIGXFSZ, SIG_IGN);
}

void InstallTerminationHandlers() {
  struct sigaction action {};
  action.sa_handler = NoteTermination;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

int TerminationRequested() { return terminationSignal; }

void ClearTerminationRequest() { terminationSignal = 0; }

void RestoreChildSignals() {
  for (int s : {SIGHUP, SIGPIPE, SIGXFSZ, SIGINT, SIGQUIT, SIGTERM, SIGTTOU}) SetDisposition(s, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace tw
