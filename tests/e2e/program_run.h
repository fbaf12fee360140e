// A program of the build run to its end without a terminal (standard input
// /dev/null, standard output and error kept apart) or on a pty.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "test_support/pty_session.h"

namespace tw {

struct ProgramResult {
  int exitCode = -1;  // -1: killed after the time-out
  std::string out, err;
};

// argv[0] is a path; env is added to the test's own environment.
ProgramResult RunProgram(const std::string& workDir, const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& env, int timeoutMs = 20000);
// The same on a pty (PtySession's clean environment); out holds all it showed.
ProgramResult RunProgramOnPty(const std::string& workDir, const std::vector<std::string>& argv,
                              const std::map<std::string, std::string>& env, int timeoutMs = 20000);

}  // namespace tw
