// The sysop's manager. `sysman check` reads the board's files and reports
// what it found; `sysman rebuild-dupes` rebuilds the duplicate indexes.
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "sysman/rebuild_dupes_command.h"
#include "sysman/startup_check.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "rebuild-dupes") == 0) {
    tw::DosFileSystem fs = tw::DosFileSystem::FromEnvironment();
    tw::SystemClock clock;
    return tw::RunRebuildDupes(fs, clock, stdout, stderr);
  }
  if (argc > 1 && std::strcmp(argv[1], "check") != 0) {
    std::fprintf(stderr, "sysman: unknown command \"%s\" (try: sysman check, sysman rebuild-dupes)\n", argv[1]);
    return 2;
  }
  tw::DosFileSystem fs = tw::DosFileSystem::FromEnvironment();
  std::string report;
  int code = tw::CheckManagerFiles(fs, report);
  std::fputs(report.c_str(), code == 0 ? stdout : stderr);
  if (!report.empty() && report.back() != '\n') std::fputc('\n', code == 0 ? stdout : stderr);
  return code;
}
