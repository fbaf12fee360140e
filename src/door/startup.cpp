/*
 * Takes a call from the files on disk to the running command loop. DoorMain drives it all through
 * the shared DoorCall: ReadCallFiles fills in the host, user and configuration data, then the line
 * is opened, the banner shown and the work directory entered before the new-user and news files
 * appear. The order matters, as later steps use what earlier ones left in the call.
 */
#include "door/startup.h"

#include "door/call/call_end.h"
#include "door/call/call_monitor.h"
#include "door/call/conference_access.h"
#include "door/call/display_file.h"
#include "door/call/line_charset.h"
#include "door/call/door_call.h"
#include "door/call/fatal_exit.h"
#include "door/call/line_input.h"
#include "door/call/output.h"
#include "door/call/work_dir.h"
#include "door/command_loop.h"
#include "door/external/line_choice.h"
#include "door/external/transfer_line.h"
#include "platform/text.h"
#include "shared/crc16.h"
#include "shared/format.h"
#include "shared/version.h"

namespace tw {

void ReadCallFiles(DoorCall& call) {
  DosFileSystem& fs = call.fs();
  // Comes first because the conference file, home path and highest conference used below come from
  // it.
  if (Status s = ReadHostConfig(fs, call.host); !s.ok()) FailStartup(call, s.failure());
  call.conferences = std::make_unique<ConferenceTable>(fs, call.host.conferenceFile);
  call.host.newsFile = call.conferences->GetConference(0).NewsFile();
  call.conferences->Release();
  if (Status s = ReadUserFile(fs, call.state.startDir, call.user); !s.ok()) FailStartup(call, s.failure());
  if (Status s = LoadConfig(fs, call.host.homePath, call.host.highestConference, ConfigUser::kDoor, call.config);
      !s.ok()) {
    FailStartup(call, s.failure());
  }
  if (Status s = LoadBoardIdentity(fs, call.host.homePath, call.identity); !s.ok()) FailStartup(call, s.failure());
  if (Status s = ReadHostDropFile(fs, call.drop); !s.ok()) FailStartup(call, s.failure());
  const GeneralConfig& g = call.config.general;
  CallState& st = call.state;
  // Needs the drop file, the general settings and the user's own choices, so it waits until all
  // three are read.
  st.params = DeriveCallParameters(call.drop, g.defaultMsgsPerConf, g.defaultMsgsPerPacket, call.user.tpa.MsgsPerConf(),
                                   call.user.tpa.MsgsPerPacket());
  call.packets.qwkPacketName = call.identity.QwkPacketName();
  call.packets.newestFileDate = call.user.lastFileScanDate;
  st.local = st.params.local;
  st.ansi = st.params.ansi;
  st.sysopCaller = st.params.sysopCaller;
}

namespace {

void ShowBanner(DoorCall& call) {
  PrintText(call, "                              T a r n w i c k\n");
  std::string version = kVersionText;
  // Centres the text: eight characters get width 38 + 4 = 42, which puts 34 blanks before them.
  PrintFormat(call, "%*s\n\n", static_cast<int>(38 + version.size() / 2), version.c_str());
  PrintText(call, "\n\n\nInitializing...");
}

// A compression method whose slot has no name cannot stay chosen.
void CheckCompressionChoice(DoorCall& call) {
  int m = call.user.tpa.CompressionMethod();
  // The & 3 keeps the index within slots 0 to 3.
  if (TrimTrailingBlanks(call.config.general.archivers[static_cast<size_t>(m & 3)].name).empty())
    call.user.tpa.SetCompressionMethod(0);
}

void ShowNewUserFile(DoorCall& call) {
  if (call.user.tpa.UsedDoor()) return;
  if (DisplayFile(call, call.config.general.newUserFile, Paging::kMorePrompts)) {
    PrintText(call, "\nPress [Enter] to Continue?");
    ReadLine(call, 0);
    EraseChars(call, 28);
  }
}

}  // namespace

uint16_t NameCheckCode(const DoorCall& call) {
  if (!call.user.tpa.NetSysop()) return 0x2020;
  std::string name = call.user.user.Name();
  // Cut or padded with NULs to 25 bytes, so the code covers a fixed length whatever the name.
  name.resize(25, '\0');
  return Crc16(name.data(), 25, 0);
}

void DoorMain(DoorCall& call) {
  CallState& st = call.state;
  st.callStartTime = call.clock().Now();
  // Recorded before anything moves: ReadCallFiles takes the user file from startDir, and
  // EnterWorkDir later changes drive and directory.
  st.startDrive = call.fs().CurrentDrive();
  st.startDir = call.fs().CurrentDirectory();
  ReadCallFiles(call);
  // One choice for the line and for the check that the sysop's console is
  // not the caller's line.
  if (!st.local) call.services.port = ChooseCallerLine(call);
  call.console().AttachTerminal(st.local, call.services.port);
  OpenSerialPort(call);
  ChooseLineCharset(call);
  ClearScreen(call);
  ShowBanner(call);
  SetUpConferenceAccess(call);
  CheckCompressionChoice(call);
  MinutesLeft(call, TimeWarnings::kQuiet);
  EnterWorkDir(call);
  ClearWorkDirOrExit(call);
  // Removes the 15 characters of "Initializing..." from ShowBanner.
  EraseChars(call, 15);
  st.nameCheckCode = NameCheckCode(call);
  ShowNewUserFile(call);
  bool newsShown = DisplayFile(call, call.config.general.newsFile, Paging::kMorePrompts);
  // Must not return, since DoorMain is declared [[noreturn]]; the call leaves by an exception.
  CommandLoop(call, newsShown);
}

}  // namespace tw
