// The TODOOR.EXT reader over a file from anywhere, on a caller who may use
// conferences 0 to 2 of four (2 forced): each line is parsed apart as well,
// and after the file is applied only the selection bits of usable
// conferences have changed, to one of the four selections a control message
// can make, a forced conference is still selected for all mail (unless the
// caller is a network sysop), and the priority bits are as they were.
//
// Input: u8 network sysop (bit 0), four u8 conference flag bytes, then the file.

#include <array>
#include <string>

#include "door/call/door_call.h"
#include "door/reply/todoor_file.h"
#include "fuzz_support.h"
#include "platform/child_process.h"
#include "shared/conference_table.h"

namespace {

using namespace tw;

constexpr int kConferences = 4;
constexpr uint8_t kSelection = kConfSelected | kConfOnlyToYou | kConfToAll;

struct Board {
  fuzz::ScratchBoard& scratch = fuzz::ScratchBoard::Get();
  FakeClock clock;
  FakeChildRunner children;
  LocalConsole console;

  Board() {
    std::vector<ConferenceRecordFields> records;
    for (int c = 0; c < kConferences; ++c) {
      ConferenceRecordFields r;
      r.name = "CONF" + std::to_string(c);
      r.isPublic = true;
      records.push_back(r);
    }
    if (!WriteConferenceFile(scratch.fs(), "C:\\CNAMES.@@@", records)) __builtin_trap();
  }

  void SetUp(DoorCall& call, bool netSysop, const std::array<uint8_t, kConferences>& flags) {
    call.services.clock = &clock;
    call.services.fs = &scratch.fs();
    call.services.console = &console;
    call.services.children = &children;
    call.host.highestConference = kConferences - 1;
    call.host.conferenceFile = "C:\\CNAMES.@@@";
    call.host.callerLogName = "C:\\CALLER";
    call.host.textColour = "@X07";
    HostUserData& user = call.user;
    fuzz::ShapeCallerData(user, kConferences);
    user.tpa.SetNetSysop(netSysop);
    for (int c = 0; c < kConferences - 1; ++c) user.SetWorkBit(WorkField::kUsable, c);
    for (int c = 0; c < kConferences; ++c) user.SetConferenceFlags(c, flags[static_cast<size_t>(c)]);
    call.state.local = true;
    call.config.conferences.resize(kConferences);
    call.config.conferences[2].SetFlag(kConfForce, true);
    call.conferences = std::make_unique<ConferenceTable>(scratch.fs(), call.host.conferenceFile);
  }
};

bool Valid(uint8_t selection) {
  return selection == 0 || selection == kConfSelected || selection == (kConfSelected | kConfOnlyToYou) ||
         selection == kSelection;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Board board;
  fuzz::Input in(data, size);
  const bool netSysop = in.Bool();
  std::array<uint8_t, kConferences> flags{};
  for (uint8_t& f : flags) f = in.U8();
  // A forced conference enters the import selected for all mail.
  if (!netSysop) flags[2] = static_cast<uint8_t>((flags[2] & ~kSelection) | kConfSelected);
  const std::string file = in.Rest();

  size_t start = 0;
  while (start <= file.size()) {
    size_t end = file.find('\n', start);
    if (end == std::string::npos) end = file.size();
    ToDoorLine line = ParseToDoorLine(std::string_view(file).substr(start, end - start));
    if (line.kind == ToDoorLine::Kind::kArea) {
      TW_FUZZ_CHECK(line.conference >= 0 && line.conference <= kAreaNumberCeiling);
      TW_FUZZ_CHECK(line.letter == 'a' || line.letter == 'p' || line.letter == 'g' || line.letter == 'D');
    }
    start = end + 1;
  }

  board.scratch.Write("TODOOR.EXT", file);
  fuzz::WriteHost(board.scratch.root() + "/CALLER", "");
  DoorCall call;
  board.SetUp(call, netSysop, flags);
  ApplyToDoorFile(call, "TODOOR.EXT");

  for (int c = 0; c < kConferences; ++c) {
    const uint8_t before = flags[static_cast<size_t>(c)], after = call.user.ConferenceFlags(c);
    TW_FUZZ_CHECK((before & ~kSelection) == (after & ~kSelection));
    if (c == kConferences - 1 || (c == 2 && !netSysop)) {
      TW_FUZZ_CHECK(before == after);
    } else if (before != after) {
      TW_FUZZ_CHECK(Valid(after & kSelection));
    }
  }
  return 0;
}
