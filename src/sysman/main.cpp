// The sysop's manager. `sysman check` reads the board's files and reports
// what it found.
#include <cstdio>
#include <cstring>

#include "sysman/startup_check.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "check") != 0) {
    std::fprintf(stderr, "sysman: unknown command \"%s\" (try: sysman check)\n", argv[1]);
    return 2;
  }
  tw::DosFileSystem fs = tw::DosFileSystem::FromEnvironment();
  std::string report;
  int code = tw::CheckManagerFiles(fs, report);
  std::fputs(report.c_str(), code == 0 ? stdout : stderr);
  if (!report.empty() && report.back() != '\n') std::fputc('\n', code == 0 ? stdout : stderr);
  return code;
}
