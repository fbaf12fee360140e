/*
 * Builds the bar afresh from the call's state, the user's records and the clock as one string, 80
 * characters for each row, and hands it straight to the local console, past the output path that
 * feeds the line.
 */
#include "door/call/status_line.h"

#include "door/call/call_monitor.h"
#include "door/call/door_call.h"
#include "door/call/output.h"
#include "platform/text.h"
#include "shared/day_number.h"
#include "shared/format.h"
#include "shared/version.h"

namespace tw {

namespace {

// Pads a short row and cuts a long one, so the second row begins at character 80 whatever the
// first one holds.
std::string Fit(std::string s, size_t width) {
  s.resize(width, ' ');
  return s;
}

}  // namespace

std::string BuildStatusLine(DoorCall& call) {
  const CallState& st = call.state;
  // Two characters in both cases for node numbers up to 99, so the columns after it stay put: node
  // 3 gives "3 ".
  std::string row1 = (call.host.flags & HostConfig::kMultiNode) ? Format("%-2d", call.host.nodeNumber) : "  ";
  std::string name = TrimTrailingBlanks(call.user.user.Name().substr(0, 25));
  row1 += Format(" %-25s     Tarnwick %-10s      %-10s%4d%c%s  ", name.c_str(), kVersionText,
                 Format("(%s)", st.params.connectSpeed.c_str()).c_str(), MinutesUsed(call), call.drop.NextCallerFlag(),
                 st.params.logonTime.c_str());
  std::string row2;
  if (st.statusHelpShown == 1) {
    row2 = "    Alt-N=Next  Alt-X=DOS  Alt-F1/F2=Time  F5=Shell  F8=Return  F10=Chat      ";
  } else {
    const UserTpaRecord& tpa = call.user.tpa;
    if (tpa.LastPacketTime() != 0) {
      LocalTime t = call.clock().ToLocal(static_cast<int64_t>(tpa.LastPacketTime()));
      row2 = Format("%c  Last QWK on: %02d/%02d/%02d   ", tpa.NetSysop() ? '*' : ' ', t.month, t.day, t.year % 100);
    } else {
      row2 = std::string(26, ' ');
    }
    // The dated form comes to 27 characters and loses its last blank here; the form for a zero
    // packet time is 26 blanks, so the counters start in the same column either way.
    row2.resize(26);
    LocalTime now = call.clock().LocalNow();
    row2 +=
        Format("  QWK's: %-4d REP's: %-4d      Alt-H=Help%5d%c%02d:%02d   ", tpa.PacketsReceived(), tpa.RepliesSent(),
               MinutesLeft(call, TimeWarnings::kQuiet), st.sysopPaged ? 'p' : ' ', now.hour, now.minute);
  }
  return Fit(row1, 80) + Fit(row2, 80);
}

void DrawStatusLine(DoorCall& call) {
  call.console().WriteStatusBar(BuildStatusLine(call));
  call.console().Refresh();
}

}  // namespace tw
