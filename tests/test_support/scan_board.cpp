/*
 * Prepares conferences, message bases and a work directory on a DoorFixture, so that packet code
 * can run without the rest of a call. The constructor fills the conference list in memory;
 * WriteBase or WriteConferences puts it on disk. OpenPacket and ClosePacket bracket the code under
 * test and leave the open files in the call's packet state.
 */
#include "test_support/scan_board.h"

#include <stdexcept>

#include "door/call/work_dir.h"
#include "door/download/qwk_packet_files.h"
#include "shared/record_file.h"

namespace tw {

// Each text line is filled with its own letter, the first with "a", the second with "b", so a lost
// or swapped record shows in a comparison.
NewMessage TestMessage(int32_t number, std::string to, std::string from, char status, int textRecords) {
  NewMessage m;
  m.number = number;
  m.status = status;
  m.to = std::move(to);
  m.from = std::move(from);
  m.subject = "Subject " + std::to_string(number);
  m.date = "12-20-26";
  m.time = "08:15";
  // 127 characters and the line end fill one text record exactly.
  for (int i = 0; i < textRecords; ++i) m.lines.push_back(std::string(127, static_cast<char>('a' + i % 26)));
  return m;
}

ScanBoard::ScanBoard(DoorFixture& fixture, int count) : f(fixture) {
  f.tmp.MakeDir("c/PCB/MSGS");
  // Makes the work directory current; OpenPacket names its files without a path and depends on
  // this.
  EnterWorkDir(f.call);
  for (int c = 0; c < count; ++c) {
    ConferenceRecordFields r;
    r.name = "CONF" + std::to_string(c);
    r.isPublic = true;
    r.messageBase = "C:\\PCB\\MSGS\\CONF" + std::to_string(c);
    conferences.push_back(r);
  }
  // The configuration is only ever lengthened here, so entries that a test has set up stay.
  if (f.call.config.conferences.size() < static_cast<size_t>(count)) f.call.config.conferences.resize(count);
}

void ScanBoard::WriteConferences() {
  if (!WriteConferenceFile(f.fs, f.call.host.conferenceFile, conferences)) {
    throw std::runtime_error("cannot write the conference file");
  }
  // The file has just changed under the call's conference table, so the table lets go of it.
  f.call.conferences->Release();
}

void ScanBoard::WriteBase(int c, const std::vector<NewMessage>& messages) {
  MessageBaseWriter writer;
  for (const NewMessage& m : messages) writer.Add(m);
  // at() throws for a conference outside the list given to the constructor.
  if (Status s = writer.Write(f.fs, conferences.at(static_cast<size_t>(c)).messageBase); !s.ok()) {
    throw std::runtime_error(s.failure().text);
  }
  WriteConferences();
}

void ScanBoard::OpenPacket() {
  PacketState& pk = f.call.packet;
  EnsureFileExists(f.fs, "MESSAGES.DAT");
  pk.messages = OpenRecordFile(f.call.records, f.fs, "MESSAGES.DAT", kMessagesBufferRecords, kQwkBlockSize);
  if (!f.call.user.tpa.NetSysop()) {
    EnsureFileExists(f.fs, "PERSONAL.NDX");
    pk.personal = OpenRecordFile(f.call.records, f.fs, "PERSONAL.NDX", kQwkIndexBufferRecords, kQwkIndexRecordSize);
  }
  WriteFirstBlock(f.call);
  // The first block, just written, is number 1, so the next one starts at 2.
  pk.nextBlockNumber = 2;
}

void ScanBoard::ClosePacket() {
  CloseRecordFile(f.call.packet.personal);
  CloseRecordFile(f.call.packet.messages);
}

}  // namespace tw
