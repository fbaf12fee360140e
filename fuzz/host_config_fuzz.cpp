// PCBOARD.DAT from random bytes: the reader must take any text, keep every
// value inside its capacity and never fail once the file is there.
//
// Input: u8 repeat (the file is the content 1 + repeat % 16 times), then the content.

#include <string>

#include "fuzz_support.h"
#include "shared/host_config.h"

namespace {

using tw::HostConfig;

bool FitsText(const std::string& s, size_t capacity) {
  return s.size() <= capacity - 1 && s.find('\0') == std::string::npos;
}

bool IsColourCode(const std::string& s) {
  return s.size() == 4 && s.compare(0, 3, "@X0") == 0 &&
         std::string("0123456789ABCDEF").find(s[3]) != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tw::fuzz::ScratchBoard& board = tw::fuzz::ScratchBoard::Get();
  tw::fuzz::Input in(data, size);
  // The lines read run to 190 x 80 characters; repeating the input reaches them.
  const int repeat = 1 + in.U8() % 16;
  std::string chunk = in.Rest();
  std::string content;
  for (int i = 0; i < repeat; ++i) content += chunk;
  board.Write("PCBOARD.DAT", content);

  HostConfig c;
  c.sysopName = "left over";
  tw::Status st = tw::ReadHostConfig(board.fs(), c);
  TW_FUZZ_CHECK(st.ok());

  TW_FUZZ_CHECK(FitsText(c.sysopName, HostConfig::kSysopNameSize));
  for (const std::string* path :
       {&c.homePath, &c.callerLogName, &c.welcomeFile, &c.goodbyeFile, &c.userIndexDir, &c.userInfoFile}) {
    TW_FUZZ_CHECK(FitsText(*path, HostConfig::kPathSize));
  }
  // The conference file's name is cut to its field and always keeps its extension.
  TW_FUZZ_CHECK(c.conferenceFile.size() >= 4 && c.conferenceFile.compare(c.conferenceFile.size() - 4, 4, ".@@@") == 0);
  TW_FUZZ_CHECK(FitsText(c.conferenceFile.substr(0, c.conferenceFile.size() - 4), HostConfig::kPathSize));
  TW_FUZZ_CHECK(FitsText(c.modemString, HostConfig::kModemStringSize));
  TW_FUZZ_CHECK(IsColourCode(c.textColour));
  TW_FUZZ_CHECK(c.newsFile.empty());
  TW_FUZZ_CHECK(c.keyboardTimeout != 0);
  TW_FUZZ_CHECK(c.printerPort == 0);

  // A missing file is the failure with exit code 3, never a crash.
  board.Remove("PCBOARD.DAT");
  st = tw::ReadHostConfig(board.fs(), c);
  TW_FUZZ_CHECK(!st.ok() && st.failure().exitCode == tw::kExitNoHostConfig);
  return 0;
}
