#include "platform/signals.h"

#include <signal.h>

#include <initializer_list>

namespace tw {

namespace {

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

void RestoreChildSignals() {
  for (int s : {SIGHUP, SIGPIPE, SIGXFSZ, SIGINT, SIGQUIT, SIGTERM}) SetDisposition(s, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace tw
