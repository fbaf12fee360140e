// `sysman check`: whether a node can run on this board as this account,
// read without changing anything (bases, indexes and duplicate indexes are
// opened for reading, no lock is taken on a live base): the configured
// directories and display files, the programs of the archivers and
// protocols, every conference's message base, its index and duplicate
// index, the modes and groups that let several nodes' accounts share the
// board, and the mounts and locks under the bases.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/dos_path.h"

namespace tw {

struct BoardCheckOptions {
  std::string pathList;     // where programs are looked for, as the door looks
  bool pathGiven = false;   // --path, rather than this process's PATH
  std::string mountTable;   // the mount table's text
  std::string mountSource;  // where it was read from; empty when it could not be read
};

struct BoardCheckResult {
  int exitCode = 0;  // 0: nothing found; 1: problems or lock warnings; the host configuration's own code
  std::string report;
  int problems = 0;
  int warnings = 0;
};

// Reads PCBOARD.DAT from the current directory and TARNWICK.DAT as the door
// finds it, and checks the rest.
BoardCheckResult CheckBoard(const DosFileSystem& fs, const BoardCheckOptions& options);

// The command: `sysman check [--path LIST] [--mounts FILE]`. The report on
// out; a closing line on err when the exit is not 0.
int RunBoardCheck(const std::vector<std::string>& args, const DosFileSystem& fs, std::FILE* out, std::FILE* err);

}  // namespace tw
