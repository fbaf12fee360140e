// mkboard: builds a demo board for the door and the manager, and tells how
// to run the door on it.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "board/board_builder.h"
#include "board/host_call.h"
#include "shared/program_info.h"

namespace {

constexpr char kUsage[] =
    "Usage: mkboard --dir DIR [options]\n"
    "Builds a demo board (drive C is DIR/c) for the Tarnwick door and manager.\n"
    "\n"
    "  --dir DIR             where to build; must be empty or missing\n"
    "  --force               build even when DIR is not empty (an older board in DIR/c is removed)\n"
    "  --multi-node          a multi-node board ...\n"
    "  --node N              ... and the caller on node N (1-99, default 1)\n"
    "  --nodes N             ... with the directories of nodes 1 to N, each ready for the caller\n"
    "  --sysop               the caller is the sysop (user record 1)\n"
    "  --caller NAME         the caller's name (default ROSA MARTINEZ)\n"
    "  --level N             the caller's security level (default 20)\n"
    "  --expert              the caller is in expert mode\n"
    "  --net-sysop           the caller is a network sysop\n"
    "  --new-user            the caller has not used the door before\n"
    "  --select LIST         the caller's conferences, comma-separated, one entry per conference\n"
    "                        from 0: S, Y, A, with P for priority, or - for none (e.g. A,S,SP,-,Y)\n"
    "  --remote              a remote call (port speed 38400) instead of a local login\n"
    "  --connect SPEED       the remote connect speed (default 38400)\n"
    "  --no-error-correction the remote connection has no error correction\n"
    "  --no-graphics         the caller does not use graphics\n"
    "  --conferences N       number of conferences (1-1000, default 10)\n"
    "  --messages N          messages per conference (default 60)\n"
    "  --lines N             average lines per message (1-200, default 12)\n"
    "  --seed N              seed of the generated content (default 1)\n"
    "  --now \"YYYY-MM-DD HH:MM\"  the moment of the call (default: now)\n"
    "  --minutes N           minutes allowed for the call (default 90)\n"
    "  --no-sample-reply     no sample reply packet in C:\\PCB\\LOCALUP\\ (a local login gets one)\n"
    "  --fold-back           no build: the call on the node of DIR (--node N) has ended; fold\n"
    "                        USERS.SYS back into the board's user files when the door updated it\n"
    "  --next-call           no build: a fresh PCBOARD.SYS and USERS.SYS on that node from the\n"
    "                        board's user files, for the next call\n"
    "  --guest               with --next-call: refused for the sysop (record 1) or a network sysop\n"
    "  --help                this text\n"
    "  --version             the version\n";

// Returns the exit status 2, so main can report a bad command line and leave in one statement.
// Failures of the work itself return 1 instead.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "mkboard: %s\n\n%s", problem.c_str(), kUsage);
  return 2;
}

// Accepts a decimal number only when the whole text is used up and the value lies from lo to hi,
// both included. With the range 1 to 99, "12" passes, while "12x" stops at the x and "100" exceeds
// the bound. The output is written only on success.
bool ParseInt(std::string_view text, long long lo, long long hi, long long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  std::string s(text);
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (*end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}

bool ParseNow(const std::string& text, int64_t& out) {
  struct tm tm {};
  int y = 0, mo = 0, d = 0, h = 0, mi = 0;
  char tail = 0;
  // The extra %c detects trailing text. "2026-01-02 10:00" fills exactly five fields, but
  // "2026-01-02 10:00x" fills a sixth and is refused, as is a text that ends early.
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d%c", &y, &mo, &d, &h, &mi, &tail) != 5) return false;
  if (y < 1980 || y > 2079 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59) {
    return false;
  }
  // struct tm counts years from 1900 and months from 0, so 2026-01 is stored as 126 and 0.
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  // A negative value makes mktime work out whether daylight saving time applies at that moment;
  // the time entered is taken as local time.
  tm.tm_isdst = -1;
  out = static_cast<int64_t>(mktime(&tm));
  return true;
}

// Empty pieces are kept because the position in the list is the conference number. "A,,Y" gives
// three entries, with Y still at index 2, and an empty text gives one empty entry.
std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (true) {
    size_t comma = text.find(',', at);
    // The last piece has no comma after it, so it runs to the end of the text and the loop stops
    // after adding it.
    out.push_back(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return out;
}

// The door is built next to mkboard.
std::string DoorProgram() {
  char buf[PATH_MAX];
  // readlink does not terminate what it writes, so one byte of the buffer is held back for the
  // terminator added below.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  // Without a readable link the bare program name is used, which leaves the shell to find it
  // through its search path.
  if (n <= 0) return "tarnwick";
  buf[n] = '\0';
  return (std::filesystem::path(buf).parent_path() / "tarnwick").string();
}

// --fold-back and --next-call: the host's work around a call on a built board.
int HostAction(const tw::BoardOptions& o, bool foldBack, bool guest) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const std::string node = "NODE" + std::to_string(o.node);
  // The path is made absolute so that the drive mapping does not depend on how --dir was written.
  // The node directory is then expressed twice: as a host path under it for the current directory,
  // and as a DOS path for the host calls.
  const fs::path driveC = fs::absolute(fs::path(o.dir) / "c", ec);
  tw::DosFileSystem files;
  files.MapDrive('C', driveC.string());
  files.SetCurrentFromHost((driveC / "PCB" / node).string());
  const std::string nodeDosDir = "C:\\PCB\\" + node;
  if (foldBack) {
    bool folded = false;
    // The status tells whether the operation failed, and the separate flag tells whether there was
    // anything to fold. An unchanged USERS.SYS is therefore a success with its own message, not an
    // error.
    if (tw::Status s = tw::HostFoldBack(files, nodeDosDir, folded); !s.ok()) {
      std::fprintf(stderr, "mkboard: fold back: %s", s.failure().text.c_str());
      return 1;
    }
    std::printf(folded ? "The call was folded back into the board's user files.\n"
                       : "USERS.SYS was not updated by the door: nothing to fold back.\n");
    return 0;
  }
  // The moment of the next call is read from the system clock here.
  if (tw::Status s = tw::HostStartNextCall(files, nodeDosDir, static_cast<int64_t>(std::time(nullptr)), guest); !s.ok()) {
    std::fprintf(stderr, "mkboard: next call: %s", s.failure().text.c_str());
    return 1;
  }
  std::printf("Fresh PCBOARD.SYS and USERS.SYS for the next call on %s.\n", nodeDosDir.c_str());
  return 0;
}

// Prepares a value for pasting into a shell command. Text without a blank, quote, dollar sign or
// backslash is returned as it is; otherwise it is wrapped in single quotes.
std::string Quoted(const std::string& s) {
  if (s.find_first_of(" '\"$\\") == std::string::npos) return s;
  std::string out = "'";
  // A single quote cannot appear inside a single-quoted shell string, so each one closes the
  // string, adds an escaped quote and opens it again: O'Brien becomes 'O'\''Brien'.
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

int main(int argc, char** argv) {
  tw::BoardOptions o;
  // The sample reply is on unless --no-sample-reply clears it in the loop below.
  o.sampleReply = true;
  bool force = false;
  bool foldBack = false, nextCall = false, guest = false;
  std::vector<std::string> args(argv + 1, argv + argc);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the option's value and moves i past it, so the loop does not read
    // it as an option. It fails without moving when the option is the last argument. The reference
    // a stays valid, since args is never changed.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    // The range is checked before anything reaches the board options, so the narrowing casts to
    // int below lose nothing.
    auto number = [&](long long lo, long long hi, long long& out) {
      std::string text;
      return value(text) && ParseInt(text, lo, hi, out);
    };
    long long n = 0;
    std::string text;
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--version") {
      std::fputs(tw::VersionText("mkboard").c_str(), stdout);
      return 0;
    } else if (a == "--dir") {
      if (!value(o.dir)) return Usage("--dir needs a directory");
    } else if (a == "--fold-back") {
      foldBack = true;
    } else if (a == "--next-call") {
      nextCall = true;
    } else if (a == "--guest") {
      guest = true;
    } else if (a == "--force") {
      force = true;
    } else if (a == "--multi-node") {
      o.multiNode = true;
    } else if (a == "--node") {
      if (!number(1, 99, n)) return Usage("--node needs a number from 1 to 99");
      o.node = static_cast<int>(n);
      // Choosing a node implies a multi-node board, so --multi-node need not be given as well;
      // --nodes does the same.
      o.multiNode = true;
    } else if (a == "--nodes") {
      if (!number(1, 99, n)) return Usage("--nodes needs a number from 1 to 99");
      o.nodes = static_cast<int>(n);
      o.multiNode = true;
    } else if (a == "--sysop") {
      o.sysop = true;
    } else if (a == "--caller") {
      if (!value(o.caller.name)) return Usage("--caller needs a name");
    } else if (a == "--level") {
      if (!number(0, 255, n)) return Usage("--level needs a number from 0 to 255");
      o.caller.securityLevel = static_cast<int>(n);
    } else if (a == "--expert") {
      o.caller.expert = true;
    } else if (a == "--net-sysop") {
      o.caller.netSysop = true;
    } else if (a == "--new-user") {
      o.usedDoorBefore = false;
    } else if (a == "--select") {
      if (!value(text)) return Usage("--select needs a list");
      o.selection = SplitCommas(text);
    } else if (a == "--remote") {
      o.remote = true;
    } else if (a == "--connect") {
      if (!value(o.connectSpeed)) return Usage("--connect needs a speed");
      // A connect speed only has meaning for a remote call, so giving one selects it.
      o.remote = true;
    } else if (a == "--no-error-correction") {
      o.errorCorrected = false;
    } else if (a == "--no-graphics") {
      o.graphics = false;
    } else if (a == "--conferences") {
      if (!number(1, 1000, n)) return Usage("--conferences needs a number from 1 to 1000");
      o.conferences = static_cast<int>(n);
    } else if (a == "--messages") {
      if (!number(0, 1000000, n)) return Usage("--messages needs a number from 0 to 1000000");
      o.messagesPerConference = static_cast<int>(n);
    } else if (a == "--lines") {
      if (!number(1, 200, n)) return Usage("--lines needs a number from 1 to 200");
      o.linesPerMessage = static_cast<int>(n);
    } else if (a == "--seed") {
      if (!number(0, LLONG_MAX, n)) return Usage("--seed needs a number");
      o.seed = static_cast<uint64_t>(n);
    } else if (a == "--now") {
      int64_t when = 0;
      if (!value(text) || !ParseNow(text, when)) return Usage("--now needs \"YYYY-MM-DD HH:MM\"");
      o.now = when;
    } else if (a == "--minutes") {
      if (!number(1, 1440, n)) return Usage("--minutes needs a number from 1 to 1440");
      o.minutesAllowed = static_cast<int>(n);
    } else if (a == "--no-sample-reply") {
      o.sampleReply = false;
    } else {
      return Usage("unknown option " + a);
    }
  }
  // These checks wait until every argument is read, so the order of the options on the command
  // line does not matter.
  if (o.dir.empty()) return Usage("--dir is required");
  if (foldBack && nextCall) return Usage("--fold-back and --next-call exclude each other");
  // The host actions work on a board that already exists, so they must leave before the code
  // below, which refuses a directory with something in it or, with --force, removes the board
  // there.
  if (foldBack || nextCall) return HostAction(o, foldBack, guest);
  // A caller name counts as given when it differs from the default one, so --sysop together with
  // the default name is accepted.
  if (o.sysop && o.caller.name != tw::BoardCaller{}.name) return Usage("--sysop and --caller exclude each other");

  namespace fs = std::filesystem;
  std::error_code ec;
  // The error_code overloads report through ec instead of throwing. A missing directory skips the
  // whole block and goes straight to the build.
  if (fs::exists(o.dir, ec) && !fs::is_empty(o.dir, ec)) {
    if (!force) {
      std::fprintf(stderr, "mkboard: %s is not empty; use --force to build there anyway\n", o.dir.c_str());
      return 1;
    }
    // Only a board this tool built is removed: DIR/c with C:\PCB\PCBOARD.DAT in it.
    fs::path old = fs::path(o.dir) / "c";
    // The marker file must be found before anything is deleted. Other contents of the directory,
    // or a c without that file, stay in place and the build goes ahead.
    if (fs::exists(old / "PCB" / "PCBOARD.DAT", ec)) fs::remove_all(old, ec);
  }

  // The layout carries its own error, so it is checked before the environment, node directory and
  // summary are used.
  tw::BoardLayout b = tw::BuildBoard(o);
  if (!b.ok()) {
    std::fprintf(stderr, "mkboard: %s\n", b.error.c_str());
    return 1;
  }

  std::string env;
  for (const auto& [name, value] : b.environment) {
    // The port is left out of the command prefix because the remote command below sets it to stdio
    // itself. The environment listing further down still shows every variable.
    if (name != "TARNWICK_PORT") env += name + "=" + Quoted(value) + " ";
  }
  const std::string door = Quoted(DoorProgram());
  // The door is started from the node's directory, and && keeps it from starting when the change
  // of directory fails.
  const std::string cd = "cd " + Quoted(b.nodeDir) + " && ";
  std::printf("%s\n", b.summary.c_str());
  std::printf("Environment:\n");
  for (const auto& [name, value] : b.environment) std::printf("  %s=%s\n", name.c_str(), Quoted(value).c_str());
  std::printf("\n");
  if (o.remote) {
    std::printf("Run the door as the remote caller, talking on standard input and output:\n");
    // The pieces join into one shell line of the form: cd DIR && NAME=value TARNWICK_PORT=stdio
    // DOOR. Each variable carries its own trailing blank, so an empty environment leaves no gap.
    std::printf("  %s%sTARNWICK_PORT=stdio %s\n", cd.c_str(), env.c_str(), door.c_str());
    std::printf("(build the board without --remote for a local login)\n");
  } else {
    std::printf("Run the door as a local login:\n");
    std::printf("  %s%s%s\n", cd.c_str(), env.c_str(), door.c_str());
    std::printf(
        "(for a remote caller on standard input and output, build the board with --remote and run\n"
        " the door with TARNWICK_PORT=stdio as well)\n");
  }
  std::printf(
      "The door writes PCBOARD.SYS and USERS.SYS back when the call ends; build the board again\n"
      "(with --force) to start a fresh call.\n");
  return 0;
}
