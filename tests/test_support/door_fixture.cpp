/*
 * Fills a DoorCall by hand with a local call that began at noon, so that a test can drive the door
 * without its start-up. The call's services point at the fixture's own fakes, so the call must not
 * be used after the fixture is gone.
 */
#include "test_support/door_fixture.h"

#include "door/call/call_end.h"
#include "shared/drop_file.h"

namespace tw {

DoorFixture::DoorFixture() {
  tmp.MakeDir("c/PCB/NODE1");
  tmp.WriteFile("c/PCB/CALLER", "");
  fs.MapDrive('C', tmp.Path("c"));
  fs.SetCurrentFromHost(tmp.Path("c/PCB/NODE1"));
  // Set before the call's start times are taken from the clock below. It agrees with the drop
  // file's logon time, 12:00 or minute 720.
  clock.SetLocal({2026, 12, 22, 12, 0, 0});

  call.services.clock = &clock;
  call.services.fs = &fs;
  call.services.console = &console;
  call.services.children = &children;

  HostConfig& host = call.host;
  host.sysopName = "THE SYSOP";
  host.keyboardTimeout = 10;
  host.textColour = "@X07";
  host.callerLogName = "C:\\PCB\\CALLER";
  host.conferenceFile = "C:\\PCB\\CNAMES.@@@";
  host.nodeNumber = 1;
  host.highestConference = 3;

  HostDropFile& drop = call.drop;
  drop.SetText(drop_field::kConnectSpeed, drop_field::kConnectSpeedSize, "Local");
  drop.SetText(drop_field::kFirstName, drop_field::kFirstNameSize, "JOHN");
  drop.SetText(drop_field::kFullName, drop_field::kFullNameSize, "JOHN CALLER");
  drop.SetText(drop_field::kLogonTime, drop_field::kLogonTimeSize, "12:00");
  drop.SetU16(drop_field::kLogonMinute, 12 * 60);
  drop.SetU16(drop_field::kMinutesAllowed, 60);
  drop.SetByte(drop_field::kNextCaller, ' ');

  HostUserData& user = call.user;
  user.header.userRecordSize = 218;
  // Four areas for conferences 0 to 3, matching highestConference and the four configured
  // conferences.
  user.header.conferenceAreas = 4;
  user.header.bitFieldCount = 4;
  user.header.bitFieldSize = 1;
  user.header.applicationRecordSize = 20;
  user.header.applicationConfRecordSize = 1;
  user.header.SetApplicationName("TARNWICK");
  // Shapes the user data from the sizes above, so they must be set first and the user's fields
  // filled in afterwards.
  user.ShapeFromHeader();
  user.user.SetName("JOHN CALLER");
  user.user.SetSecurityLevel(20);
  user.paddedName = "JOHN CALLER              ";

  CallState& st = call.state;
  st.startDir = "C:\\PCB\\NODE1";
  st.startDrive = 3;
  st.local = true;
  st.params.connectSpeed = "Local";
  st.params.logonTime = "12:00";
  st.params.speedClass = 1;
  st.params.maxMsgsPerConf = 200;
  st.params.maxMsgsPerPacket = 32767;
  st.callStartTime = clock.Now();
  st.lastStatusTime = clock.Now();

  call.config.conferences.resize(4);
  call.config.general.workDrive = 2;
  call.identity = DefaultBoardIdentity();
  call.packets.qwkPacketName = call.identity.QwkPacketName();
  call.conferences = std::make_unique<ConferenceTable>(fs, host.conferenceFile);
}

FakeCallerLine& DoorFixture::UseRemoteLine() {
  auto fake = std::make_unique<FakeCallerLine>();
  // Keeps a plain pointer for the test before ownership moves to the call's services; it is valid
  // as long as they hold the line.
  line = fake.get();
  line->PortOpen("38400N81");
  call.services.line = std::move(fake);
  call.state.local = false;
  call.state.portOpen = true;
  return *line;
}

int DoorFixture::RunToEnd(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const CallEnd& end) {
    return end.exitCode;
  }
  return -1;
}

std::string DoorFixture::ScreenText() const {
  std::string out;
  // Blank rows stay as empty lines, so the text has 24 line breaks and a row keeps its place.
  for (int r = 0; r < 25; ++r) {
    std::string row = console.screen().RowText(r);
    while (!row.empty() && (row.back() == ' ' || row.back() == '\0')) row.pop_back();
    out += row;
    if (r < 24) out += '\n';
  }
  return out;
}

void DoorFixture::WriteUserFile() { CreateUserFile(fs, "C:\\PCB\\NODE1\\USERS.SYS", call.user); }

}  // namespace tw
