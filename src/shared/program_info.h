// What each program says about itself on `--help` and `--version`.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

// "tarnwick 2.00ß27b" and the copyright line, in UTF-8.
std::string VersionText(std::string_view program);

// The door and the manager take `--help` or `--version` only as the sole
// argument (a host puts node numbers and paths on a door's command line, and
// those are ignored): the text is printed on standard output and the exit
// code 0 returned. None when the arguments are anything else.
std::optional<int> AnswerSoleInfoArgument(const std::vector<std::string>& args, std::string_view program,
                                          std::string_view helpText);

}  // namespace tw
