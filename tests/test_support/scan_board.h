// A small board for packet-building tests on top of a DoorFixture: a
// conference file, message bases built with the base writer, and an empty
// work directory C:\TWORK made current, with the packet's record files opened
// the way the packet builder opens them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/message_base_writer.h"
#include "shared/conference_table.h"
#include "test_support/door_fixture.h"

namespace tw {

// A message for the bases; text lines make the message longer.
NewMessage TestMessage(int32_t number, std::string to = "ALL", std::string from = "SOMEONE ELSE", char status = ' ',
                       int textRecords = 1);

class ScanBoard {
 public:
  // Conferences 0 .. count - 1 named "CONF<n>", each with the message base
  // C:\PCB\MSGS\CONF<n>. The conference file is written by WriteConferences.
  explicit ScanBoard(DoorFixture& fixture, int count = 4);

  void WriteConferences();
  // Writes conference c's message base (and the conference file).
  void WriteBase(int c, const std::vector<NewMessage>& messages);
  // Drive C relative host paths of a base's files.
  std::string BaseFile(int c) const { return "PCB/MSGS/CONF" + std::to_string(c); }
  std::string BaseIndexFile(int c) const { return BaseFile(c) + ".NDX"; }

  // MESSAGES.DAT with its first block, and PERSONAL.NDX unless the caller is a network sysop.
  void OpenPacket();
  void ClosePacket();

  std::string WorkFile(const std::string& name) const { return f.tmp.ReadFile("c/TWORK/" + name); }
  bool WorkHas(const std::string& name) const { return f.tmp.Exists("c/TWORK/" + name); }

  DoorFixture& f;
  std::vector<ConferenceRecordFields> conferences;
};

}  // namespace tw
