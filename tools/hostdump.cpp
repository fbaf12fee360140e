// hostdump: prints host files (and the door's own) as readable text.
#include <cstdio>
#include <string>
#include <vector>

#include "board/host_dump.h"
#include "shared/program_info.h"

namespace {

// The stream is a parameter so that --help goes to standard output while a usage error goes to
// standard error.
void Usage(FILE* to) {
  std::fputs(
      "Usage: hostdump [--kind KIND] [--no-text] FILE...\n"
      "       hostdump --help | --version\n"
      "Prints host files field by field. The kind of each file is told by its name\n"
      "(a message base by its header and the .NDX beside it); --kind forces one for\n"
      "the files after it.\n"
      "\n"
      "  --kind KIND  the kind of the files after it\n"
      "  --no-text    leaves out the texts of messages\n"
      "  --help       this text\n"
      "  --version    the version\n"
      "\nKinds:\n",
      to);
  // The list comes from the same library that resolves --kind, so the help needs no second table
  // of names here.
  for (const tw::HostFileKindInfo& k : tw::HostFileKinds()) std::fprintf(to, "  %-14s %s\n", k.name, k.description);
}

}  // namespace

int main(int argc, char** argv) {
  // Once set, this stays in force for the later files until another --kind replaces it.
  std::optional<tw::HostFileKind> forced;
  tw::DumpOptions options;
  std::vector<std::string> files;
  int status = 0;
  bool any = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      Usage(stdout);
      return 0;
    }
    if (a == "--version") {
      std::fputs(tw::VersionText("hostdump").c_str(), stdout);
      return 0;
    }
    if (a == "--no-text") {
      options.messageText = false;
      continue;
    }
    if (a == "--kind") {
      // The lookup result is assigned inside the test, so a missing name and an unknown one share
      // this error path.
      if (i + 1 >= argc || !(forced = tw::HostFileKindFromName(argv[i + 1]))) {
        std::fprintf(stderr, "hostdump: --kind needs one of the kinds below\n\n");
        Usage(stderr);
        return 2;
      }
      ++i;
      continue;
    }
    any = true;
    // Files are dumped as the loop meets them, so options affect only what follows: in "A
    // --no-text B", A still shows its message texts.
    std::optional<tw::HostFileKind> kind = forced ? forced : tw::DetectHostFileKind(a);
    if (!kind) {
      std::fprintf(stderr, "hostdump: cannot tell what %s is; give its kind with --kind (see --help)\n", a.c_str());
      status = 1;
      continue;
    }
    tw::DumpResult r = tw::DumpHostFile(a, *kind, options);
    // Whatever text was produced is printed even when the dump failed; the failure only turns the
    // exit status to 1, and later files are still handled.
    std::fwrite(r.text.data(), 1, r.text.size(), stdout);
    if (!r.ok) status = 1;
  }
  if (!any) {
    Usage(stderr);
    return 2;
  }
  return status;
}
