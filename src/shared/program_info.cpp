/*
 * Answers a lone --help or --version on standard output and hands back an exit code, with
 * VersionText building the version answer.
 */
#include "shared/program_info.h"

#include <cstdio>

#include "platform/cp437.h"
#include "shared/version.h"

namespace tw {

std::string VersionText(std::string_view program) {
  return std::string(program) + " " + Cp437TextToUtf8(kVersionText) +
         "\nAn offline-mail (QWK) door for PCBoard-format boards, and its sysop's manager.\n";
}

std::optional<int> AnswerSoleInfoArgument(const std::vector<std::string>& args, std::string_view program,
                                          std::string_view helpText) {
  if (args.size() != 1) return std::nullopt;
  std::string text;
  if (args[0] == "--help") {
    text = helpText;
  } else if (args[0] == "--version") {
    text = VersionText(program);
  } else {
    return std::nullopt;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  // The flush brings a failed write to light, such as a full disk, and the exit code is then 1.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace tw
