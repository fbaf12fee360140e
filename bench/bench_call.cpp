/*
 * Points the call's services at members of the same object, so a copied struct would still use the
 * original's; a missing node directory leaves them unset.
 */
#include "bench_call.h"

namespace tw::bench {

bool InProcessCall::Open(const std::string& driveC, const std::string& nodeDir) {
  fs.MapDrive('C', driveC);
  if (!fs.SetCurrentFromHost(nodeDir)) return false;
  call.services.clock = &clock;
  call.services.fs = &fs;
  call.services.console = &console;
  call.services.children = &children;
  CallState& st = call.state;
  st.callStartTime = clock.Now();
  st.lastStatusTime = st.callStartTime;
  st.startDrive = fs.CurrentDrive();
  st.startDir = fs.CurrentDirectory();
  return true;
}

}  // namespace tw::bench
