/*
 * Checks which line the door picks for a remote call when the port variable, a DOOR32.SYS file and
 * the COM port of PCBOARD.SYS compete. A test prepares the node directory, passes the call to
 * ChooseCallerLine and looks at the PortChoice it returns. Where the opened line matters too,
 * MakeCallerLine turns the choice into a CallerLine, whose PortOpen repeats the error of a failed
 * choice. DOOR32.SYS must be written before the choice is made, and descriptors belong to the
 * fixture until a line takes them over.
 */
#include "door/external/line_choice.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <string>

#include "shared/drop_file.h"
#include "test_support/door_fixture.h"

namespace tw {
namespace {

// A remote call on COM1 whose node directory may hold a DOOR32.SYS.
struct Door32Call : DoorFixture {
  Door32Call() {
    call.state.local = false;
    call.drop.SetByte(drop_field::kComPort, '1');
    tmp.WriteFile("c/PCB/NODE1/PCBOARD.SYS", std::string(kDropFileSize, ' '));
  }
  // Closes what the test still holds; -1 marks a slot that is empty or given away. A test whose
  // line takes over sv[0] must reset it, or the same number would be closed twice.
  ~Door32Call() {
    for (int fd : {sv[0], sv[1], file}) {
      if (fd >= 0) close(fd);
    }
  }
  void WriteDoor32(const std::string& text, const char* name = "door32.sys") {
    tmp.WriteFile(std::string("c/PCB/NODE1/") + name, text);
  }
  // The caller's socket as the host hands it over: inherited, and written on line 2.
  int Socket() {
    socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
    return sv[0];
  }
  int sv[2] = {-1, -1};
  int file = -1;
};

std::string Door32(int type, int handle) {
  return std::to_string(type) + "\r\n" + std::to_string(handle) + "\r\n38400\r\nHost 1.0\r\n1\r\nJOHN CALLER\r\nJOHN\r\n";
}

// Collects bytes until the line has been quiet for 200 ms, so output that arrives in pieces is
// still read whole. A closed peer also ends the loop, because read then returns 0.
std::string ReadSome(int fd) {
  std::string got;
  char buffer[256];
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, 200) > 0) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

TEST(LineChoice, Door32SocketIsTheLineSpokenAsTelnetUnlessTheBoardSaysNo) {
  for (bool telnet : {true, false}) {
    SCOPED_TRACE(telnet ? "telnet" : "DOOR32_TELNET = NO");
    Door32Call t;
    t.call.identity.door32Telnet = telnet;
    int fd = t.Socket();
    t.WriteDoor32(Door32(2, fd));
    PortChoice choice = ChooseCallerLine(t.call);
    ASSERT_EQ(choice.error, kPortOk);
    EXPECT_EQ(choice.InputFd(), fd);
    EXPECT_EQ(choice.telnet, telnet);

    std::unique_ptr<CallerLine> line = MakeCallerLine(choice);
    t.sv[0] = -1;  // the line's own now
    ASSERT_EQ(line->PortOpen("38400N81"), kPortOk);
    // 0xFF is the telnet escape byte, so as data it goes out doubled; on a plain stream it stays
    // one byte.
    line->PortSend(0xFF);
    const std::string wire = ReadSome(t.sv[1]);
    if (telnet) {
      EXPECT_EQ(wire.substr(0, 3), "\xFF\xFB\x01");  // the door's offers first
      EXPECT_EQ(wire.substr(wire.size() - 2), "\xFF\xFF");
    } else {
      EXPECT_EQ(wire, "\xFF");  // a plain stream: 0xFF raw, nothing offered
    }
    EXPECT_EQ(t.CallerLog(), "");
  }
}

TEST(LineChoice, Door32CasesThatLeaveTheLineToPcboardSys) {
  struct Case {
    const char* name;
    std::string text;
    bool stale;
    const char* logged;  // "" for nothing
  } cases[] = {
      {"type 0 against a remote call", Door32(0, 0), false, "DOOR32.SYS says local, PCBOARD.SYS remote"},
      {"type 1: the COM port of PCBOARD.SYS", Door32(1, 3), false, ""},
      {"left from an earlier set-up", Door32(2, 2), true, "DOOR32.SYS older than PCBOARD.SYS: ignored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Door32Call t;
    t.WriteDoor32(c.text, "Door32.Sys");
    if (c.stale) {
      // The fixture has just written PCBOARD.SYS, so a modification time this far back makes
      // DOOR32.SYS the older of the two.
      timeval old[2] = {{1000000000, 0}, {1000000000, 0}};
      utimes(t.tmp.Path("c/PCB/NODE1/Door32.Sys").c_str(), old);
    }
    PortChoice choice = ChooseCallerLine(t.call);
    EXPECT_EQ(choice.error, kPortOk);
    EXPECT_EQ(choice.kind, PortChoice::Kind::kDevice);
    EXPECT_EQ(choice.path, "/dev/ttyS0");
    EXPECT_FALSE(choice.telnet);
    std::string log = t.CallerLog();
    if (*c.logged == '\0') {
      EXPECT_EQ(log, "");
    } else {
      EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
  }
}

TEST(LineChoice, Door32ThatCannotGiveALineFailsToOpenWithTheReasonLogged) {
  struct Case {
    const char* name;
    int handle;  // -1: the test's regular file, -2: a pipe
    std::string text;
    int error;
    const char* logged;
  } cases[] = {
      {"descriptor not open", 987, "", kPortBadDescriptor, "DOOR32.SYS descriptor 987 is not open"},
      {"a regular file", -1, "", kPortBadDescriptor, ": not a socket or tty"},
      {"a pipe", -2, "", kPortBadDescriptor, ": not a socket or tty"},
      {"garbled", 0, "2\r\nCOM1\r\n", kPortBadDoor32, "DOOR32.SYS line 2 is not a descriptor number"},
      {"empty", 0, "", kPortBadDoor32, "DOOR32.SYS has fewer than two lines"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Door32Call t;
    int handle = c.handle;
    if (handle == -1) handle = t.file = open(t.tmp.Path("c/PCB/NODE1/PCBOARD.SYS").c_str(), O_RDONLY);
    if (handle == -2) {
      // Both ends go into sv so that the destructor closes them.
      ASSERT_EQ(pipe(t.sv), 0);
      handle = t.sv[0];
    }
    // An empty text has two meanings: the descriptor cases get a well-formed file built around the
    // handle, while the kPortBadDoor32 case writes a file that really is empty.
    t.WriteDoor32(c.text.empty() && c.error != kPortBadDoor32 ? Door32(2, handle) : c.text);
    PortChoice choice = ChooseCallerLine(t.call);
    EXPECT_EQ(choice.error, c.error);
    EXPECT_EQ(choice.InputFd(), -1);
    // A failed choice still yields a line object, and opening it returns the error of the choice.
    EXPECT_EQ(MakeCallerLine(choice)->PortOpen("38400N81"), c.error);
    std::string log = t.CallerLog();
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
  }
}

// The port variable always wins; without it and without DOOR32.SYS the drop
// file's COM port is the line, as before.
TEST(LineChoice, PortVariableFirstThenDoor32ThenTheComPort) {
  Door32Call t;
  EXPECT_EQ(ChooseCallerLine(t.call).path, "/dev/ttyS0");
  int fd = t.Socket();
  t.WriteDoor32(Door32(2, fd));
  t.call.services.portSetting = "fd:12";
  PortChoice choice = ChooseCallerLine(t.call);
  EXPECT_EQ(choice.InputFd(), 12);
  EXPECT_FALSE(choice.telnet);
  // A malformed setting is an error of its own: neither the 1 before the x nor the valid socket in
  // DOOR32.SYS is used instead.
  t.call.services.portSetting = "fd:1x";
  EXPECT_EQ(ChooseCallerLine(t.call).error, kPortUnknownLine);
  EXPECT_EQ(ChooseCallerLine(t.call).InputFd(), -1);
}

}  // namespace
}  // namespace tw
