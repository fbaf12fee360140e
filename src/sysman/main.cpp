// The sysop's manager. For now it reads the board's files and reports them.
#include <cstdio>

#include "sysman/startup_check.h"

int main() {
  tw::DosFileSystem fs = tw::DosFileSystem::FromEnvironment();
  std::string report;
  int code = tw::CheckManagerFiles(fs, report);
  std::fputs(report.c_str(), code == 0 ? stdout : stderr);
  if (!report.empty() && report.back() != '\n') std::fputc('\n', code == 0 ? stdout : stderr);
  return code;
}
