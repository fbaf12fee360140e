// TARNWICK.CFG from random text: parsing either names the bad line or gives
// eleven working texts that fit their fields, packet names that are DOS file
// names, and a board identifier of 1 to 8 upper-case letters and digits. The
// same bytes as a file go through the lookup and the text-mode read.

#include <string>

#include "fuzz_support.h"
#include "platform/text.h"
#include "shared/board_identity.h"

namespace {

using tw::BoardIdentity;

void CheckIdentity(const BoardIdentity& id) {
  TW_FUZZ_CHECK(tw::IsValidBoardId(id.boardId) && id.boardId == tw::UpperAscii(id.boardId));
  for (const std::string& text : id.texts) TW_FUZZ_CHECK(text.size() <= tw::kWorkingTextMax);
  for (size_t name :
       {tw::kTextQwkPacketName, tw::kTextReplyPacketName, tw::kTextReplyMessageName, tw::kTextPointerFileName}) {
    const std::string& n = id.texts[name];
    TW_FUZZ_CHECK(!n.empty() && n.size() <= 12 && n.find_first_of(" \\/:*?") == std::string::npos);
  }
  TW_FUZZ_CHECK(id.QwkPacketName().back() == 'K');
  for (int line = -1; line <= 7; ++line) (void)id.IdentityLine(line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tw::fuzz::ScratchBoard& board = tw::fuzz::ScratchBoard::Get();
  const std::string text(reinterpret_cast<const char*>(data), size);

  BoardIdentity parsed;
  parsed.path = "unchanged";
  if (tw::Status st = tw::ParseBoardIdentity(text, parsed); !st.ok()) {
    TW_FUZZ_CHECK(st.failure().exitCode == tw::kExitFatal &&
                  st.failure().text.rfind("Error in TARNWICK.CFG line ", 0) == 0);
    TW_FUZZ_CHECK(parsed.path == "unchanged");
  } else {
    CheckIdentity(parsed);
  }

  board.Write(tw::kBoardIdentityFileName, text);
  BoardIdentity loaded;
  if (tw::Status st = tw::LoadBoardIdentity(board.fs(), "C:\\ELSEWHERE\\USERS", loaded); !st.ok()) {
    TW_FUZZ_CHECK(st.failure().exitCode == tw::kExitFatal);
  } else {
    CheckIdentity(loaded);
    TW_FUZZ_CHECK(!loaded.path.empty());
  }
  return 0;
}
