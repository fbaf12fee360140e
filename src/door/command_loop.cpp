/*
 * Runs the caller's command prompt. CommandLoop shows the menu, reads up to two characters and
 * passes them upper-cased to RunCommand, which finds the first one in kCommands and calls that
 * row's function. The loop has no exit of its own: G and Q leave it by unwinding from Logoff, and
 * MinutesLeft ends the call when no time remains.
 */
#include "door/command_loop.h"

#include "door/call/call_monitor.h"
#include "door/call/caller_records.h"
#include "door/call/display_file.h"
#include "door/call/door_call.h"
#include "door/call/line_input.h"
#include "door/call/logoff.h"
#include "door/call/output.h"
#include "door/call/status_line.h"
#include "door/commands/compression_choice.h"
#include "door/commands/conference_select.h"
#include "door/commands/options_editor.h"
#include "door/commands/pointer_reset.h"
#include "door/commands/scan_toggles.h"
#include "door/commands/status_display.h"
#include "door/download/packet_scan.h"
#include "door/external/protocol_choice.h"
#include "door/reply/reply_upload.h"
#include "shared/format.h"

namespace tw {

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Changes call.state only; unlike ToggleExpert it writes nothing to the caller's record.
void ToggleGraphics(DoorCall& call) {
  if (call.state.ansi) {
    call.state.ansi = false;
    PrintText(call, "\n\nGraphics Mode OFF\n");
  } else {
    call.state.ansi = true;
    PrintText(call, "\n\n@X0FGraphics Mode ON\n");
  }
}

// Expert mode makes CommandLoop skip the menu and its pause, and it is saved at once with the
// caller's record.
void ToggleExpert(DoorCall& call) {
  UserTpaRecord& tpa = call.user.tpa;
  if (tpa.Expert()) {
    PrintText(call, "\n\n@X0FExpert Mode OFF\n");
    tpa.SetExpert(false);
  } else {
    PrintText(call, "\n\n@X0FExpert Mode ON\n");
    tpa.SetExpert(true);
  }
  SaveUserFile(call);
}

// One row a command letter; the second letter typed goes to the command
// (D reads it), the others ignore it.
struct CommandEntry {
  char letter;
  void (*run)(DoorCall& call, char second);
};

// The letters must be upper case, as CommandLoop passes them. They are distinct, so the order of
// the rows has no effect. The lambdas capture nothing, which lets them convert to the plain
// function pointer in run.
constexpr CommandEntry kCommands[] = {
    {'?', [](DoorCall& call, char) { ShowHelp(call); }},
    {'H', [](DoorCall& call, char) { ShowHelp(call); }},
    {'G', [](DoorCall& call, char) { Logoff(call, LogoffMode::kGoodbye); }},
    {'Q', [](DoorCall& call, char) { Logoff(call, LogoffMode::kQuit); }},
    {'M', [](DoorCall& call, char) { ToggleGraphics(call); }},
    {'O', [](DoorCall& call, char) { PageSysop(call); }},
    {'X', [](DoorCall& call, char) { ToggleExpert(call); }},
    {'C', [](DoorCall& call, char) { ChooseCompression(call); }},
    {'T', [](DoorCall& call, char) { ChooseProtocol(call, ProtocolPurpose::kNewDefault); }},
    {'D', [](DoorCall& call, char second) { BuildPacket(call, second); }},
    {'B', [](DoorCall& call, char) { ToggleBulletinScan(call); }},
    {'F', [](DoorCall& call, char) { ToggleNewFilesScan(call); }},
    {'V', [](DoorCall& call, char) { ShowStatus(call); }},
    {'S', [](DoorCall& call, char) { SelectConferences(call); }},
    {'W', [](DoorCall& call, char) { EditOptions(call); }},
    {'R', [](DoorCall& call, char) { ResetPointers(call); }},
    {'U', [](DoorCall& call, char) { UploadReplies(call); }},
};

}  // namespace

bool RunCommand(DoorCall& call, char c, char c2) {
  for (const CommandEntry& command : kCommands) {
    if (command.letter != c) continue;
    command.run(call, c2);
    return true;
  }
  return false;
}

void CommandLoop(DoorCall& call, bool newsShown) {
  // True while there is text the caller may still be reading: the news at first, afterwards a menu
  // that DisplayFile managed to show. The pause before the next menu depends on it.
  bool shown = newsShown;
  bool quiet = false;
  for (;;) {
    if (!call.user.tpa.Expert() && !quiet) {
      if (shown) {
        PrintText(call, "\nPress (Enter) to Continue?");
        ReadLine(call, 0);
        // 26 is the length of the question without its leading newline, so changing that text
        // means changing this count.
        EraseChars(call, 26);
      }
      shown = DisplayFile(call, call.config.general.menuFile, Paging::kMorePrompts);
    }
    quiet = false;
    int m = MinutesLeft(call, TimeWarnings::kShow);
    PrintFormat(call, "\n@X0E(@X0C%d @X0Emin. left) Tarnwick Command?%s ", m, call.host.textColour.c_str());
    std::string input = ReadLine(call, 2);
    char c = input.size() > 0 ? Upper(input[0]) : '\0';
    // A missing second letter becomes a blank, so typing "d" runs the D command with ' '.
    char c2 = input.size() > 1 ? Upper(input[1]) : ' ';
    // An unknown letter, or a bare Enter (c is '\0', which no row has), skips pause and menu for
    // one pass and repeats just the prompt.
    if (!RunCommand(call, c, c2)) quiet = true;
  }
}

void ShowHelp(DoorCall& call) {
  PrintText(call, "\n");
  DisplayFile(call, call.config.general.menuFile, Paging::kMorePrompts);
  PrintText(call, "\n@X0EEnter Letter you need help with (Enter)=none? ");
  PrintTextColour(call);
  std::string answer = ReadLine(call, 2);
  if (!answer.empty()) {
    // Only the first character typed picks the file: "D" with the directory C:\HELP gives
    // C:\HELP\TWHLP-D. Blanks left on the directory would end up before the backslash.
    std::string name = Format("%s\\TWHLP-%c", TrimTrailingBlanks(call.config.general.helpFilesDir).c_str(), answer[0]);
    PrintText(call, "\n\n");
    DisplayFile(call, name, Paging::kMorePrompts);
  }
  PrintText(call, "\n\n");
}

void PageSysop(DoorCall& call) {
  // Set before the checks, so a refused page is recorded too.
  call.state.sysopPaged = 1;
  DrawStatusLine(call);
  if (call.user.user.SecurityLevel() < call.host.pageLevel) {
    PrintText(call, "@X0C\nSorry, [O] Menu Selection is Not Available...\n\n");
    PrintTextColour(call);
    return;
  }
  int minute = call.clock().LocalNow().MinuteOfDay() + 1;
  // Both ends count: with pageStart 600 and pageEnd 660, MinuteOfDay() values 599 to 659 pass. An
  // accepted page returns without a message.
  if (call.drop.PageBell() && minute >= call.host.pageStart && minute <= call.host.pageEnd) return;
  PrintText(call, "@X0C\nSorry, Sysop is not available for Chat...\n\n");
  PrintTextColour(call);
}

}  // namespace tw
