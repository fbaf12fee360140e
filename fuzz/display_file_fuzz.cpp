// Display files that include each other however they like (themselves, each
// other in cycles, one file many times, graphics variants, names that lead
// nowhere) end, and what one top-level display shows or copies stays within
// its include budget: at most 1 + kMaxDisplayIncludes files' worth of lines.
//
// Input: u8 flags (bit 0 graphics mode, bit 1 copy with ANSI), then the files
// A, AG, B and C of the node directory, separated by NUL bytes (a missing
// part leaves the file out). Include lines name them as "%A", "%C:\NODE\B"...
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "door/call/display_file.h"
#include "door/call/door_call.h"
#include "fuzz_support.h"
#include "platform/local_keyboard.h"

namespace {

constexpr const char* kNames[] = {"A", "AG", "B", "C"};
// Longest a displayed line can grow: each 4-byte colour code becomes at most
// a 14-byte ANSI sequence, and every line gains CR LF.
constexpr size_t kGrowth = 4;

struct Call {
  Call() {
    call.services.clock = &clock;
    call.services.fs = &tw::fuzz::ScratchBoard::Get().fs();
    call.services.console = &console;
    call.services.children = &children;
    auto fake = std::make_unique<tw::FakeCallerLine>();
    line = fake.get();
    line->PortOpen("38400N81");
    call.services.line = std::move(fake);
    call.state.portOpen = true;
    call.host.textColour = "@X07";
    tw::HostUserData& user = call.user;
    user.header.userRecordSize = 218;
    user.header.conferenceAreas = 1;
    user.header.bitFieldCount = 4;
    user.header.bitFieldSize = 1;
    user.header.applicationRecordSize = 20;
    user.header.applicationConfRecordSize = 1;
    user.ShapeFromHeader();
  }
  tw::FakeClock clock;
  tw::FakeKeyboard keyboard;
  tw::LocalConsole console{&keyboard};
  tw::FakeChildRunner children;
  tw::DoorCall call;
  tw::FakeCallerLine* line = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tw::fuzz::ScratchBoard& board = tw::fuzz::ScratchBoard::Get();
  tw::fuzz::Input in(data, size);
  const uint8_t flags = in.U8();
  const std::string rest = in.Rest();

  // Files an earlier input wrote (its copy, its parts) would be read by this
  // one's include lines.
  board.ClearNode();
  size_t total = 0;
  size_t at = 0;
  for (const char* name : kNames) {
    if (at > rest.size()) continue;
    size_t end = std::min(rest.find('\0', at), rest.size());
    board.Write(name, rest.substr(at, end - at));
    total += end - at;
    at = end + 1;
  }
  const size_t bound = (1 + tw::kMaxDisplayIncludes) * (kGrowth * total + 1024);

  Call c;
  c.call.state.ansi = flags & 1;
  TW_FUZZ_CHECK(tw::DisplayFile(c.call, "A", tw::Paging::kNonstop));
  TW_FUZZ_CHECK(c.line->output().size() <= bound);

  tw::CopyDisplayFile(c.call, flags & 2 ? tw::CopiedCodes::kAnsi : tw::CopiedCodes::kRemoved, "OUT", "A");
  TW_FUZZ_CHECK(board.Read("OUT").size() <= bound);
  return 0;
}
