// Everything one run of the door works with: the call's state, the host's
// files in memory, the door's configuration and identity, and the platform
// services. One instance per run; every door operation takes it.
#pragma once

#include <memory>
#include <string>

#include "door/call/call_state.h"
#include "door/call/line_charset.h"
#include "door/call/local_console.h"
#include "door/call/packet_state.h"
#include "platform/caller_line.h"
#include "platform/child_process.h"
#include "platform/clock.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "shared/board_identity.h"
#include "shared/conference_table.h"
#include "shared/door_config.h"
#include "shared/drop_file.h"
#include "shared/host_config.h"
#include "shared/record_file.h"
#include "shared/user_file.h"

namespace tw {

struct DoorServices {
  Clock* clock = nullptr;
  DosFileSystem* fs = nullptr;
  LocalConsole* console = nullptr;
  ChildRunner* children = nullptr;
  // The caller's line, made when a remote call opens its port; null for a local login.
  std::unique_ptr<CallerLine> line;
  // TARNWICK_PORT: which line the caller is on, when set.
  std::string portSetting;
  // The line of a remote call, chosen once at start-up (ChooseCallerLine).
  PortChoice port;
  // TARNWICK_CHARSET: the caller's character set, when the host sets it.
  std::string charsetSetting;
};

struct DoorCall {
  DoorServices services;
  CallState state;
  HostConfig host;
  HostDropFile drop;
  HostUserData user;
  DoorConfig config;
  BoardIdentity identity;
  std::unique_ptr<ConferenceTable> conferences;
  RecordFileTable records;
  PacketState packet;
  CallPackets packets;
  LineCharset charset;
  // The caller log while work that logs a line at a time keeps it open (CallerLogKeptOpen).
  DosFile keptCallerLog;

  Clock& clock() { return *services.clock; }
  DosFileSystem& fs() { return *services.fs; }
  LocalConsole& console() { return *services.console; }
  CallerLine* line() { return services.line.get(); }
};

}  // namespace tw
