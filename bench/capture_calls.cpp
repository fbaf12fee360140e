/*
 * Types fixed command sequences at a running door and has CaptureLine keep the bytes that each
 * awaited step brings. A step waits for the text that ends the expected prompt before the next
 * keys go out, and a script stops with an error text at the first prompt that does not come. The
 * scripts pick conferences from the board's usable ones and rely on the position the line carries
 * from step to step. The reply packet has to be prepared before the upload script runs; both take
 * its name from the board's identity.
 */
#include "capture_calls.h"

#include <utime.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "board/reply_packet.h"
#include "line_call.h"
#include "platform/dos_path.h"
#include "shared/board_identity.h"
#include "shared/user_file.h"

namespace tw::bench {

namespace {

namespace fs = std::filesystem;

constexpr char kGoodbye[] = "Thanks for Calling";
// The prompts' last words, after their last colour code.
constexpr char kScreenPrompt[] = "uit: ";  // the conference screen's (Q)uit
// Contains kShortSelect's text, so the two cannot be told apart if one step waits for both.
constexpr char kNetworkQuestion[] = "=All? ";
constexpr char kShortSelect[] = "ll? ";   // Select [N]one, or [A]ll?
constexpr char kLongSelect[] = "ALL ? ";  // ... or [YA] for Yours and TO: ALL ?
constexpr char kPointerQuestion[] = "for no change? ";
constexpr char kOptionsPrompt[] = " alone to Exit: ";
constexpr char kSizeQuestion[] = " alone for no change: ";
constexpr char kLimitQuestion[] = "unchanged: ";
constexpr char kYesNoQuestion[] = "no Change: ";
constexpr char kNoChange[] = "=no change? ";  // C and T
constexpr char kResetQuestion[] = "to Abort: ";
constexpr char kHelpQuestion[] = "=none? ";
// Readers address control messages to the door by one of these names.
constexpr char kControlName[] = "TARNWICK";
constexpr char kOtherControlName[] = "QMAIL";

std::vector<int> UsableConferences(const BoardLayout& board) {
  std::vector<int> out;
  for (const BoardConference& c : board.conferences)
    if (c.usable) out.push_back(c.number);
  // Conference 0 stands in when none is usable: the scripts take an index modulo the list's size,
  // which must not be zero.
  if (out.empty()) out.push_back(0);
  return out;
}

// The line's bytes of the last step kept.
std::string LastStep(CaptureLine& line, size_t from) {
  // from is consumed() as it was before the step. The step moves consumed() to the end of its
  // matched text, so the difference is exactly what it kept.
  return line.door().Output().substr(from, line.consumed() - from);
}

bool Ask(CaptureLine& line, const std::string& label, const std::string& keys, std::string_view question) {
  return line.Step(line.Next(label), keys, {question}) == 0;
}

std::string Goodbye(CaptureLine& line) {
  if (line.local()) {  // the local screen's goodbye has no text that can be looked for whole
    // No step is kept here: consumed() stays, and the bytes after it are left for whoever reads
    // the door's last output. The empty text only says that the keys were sent.
    line.door().MarkAt(line.consumed());
    line.door().Send("g\r");
    return "";
  }
  return line.Step(line.Next("goodbye"), "g\r", {kGoodbye}) == 0 ? "" : "no goodbye";
}

// One conference's dialog on the S screen, from the answer that names it
// back to the screen's prompt: its selection question answered with
// selection, its pointer question (when the conference is selected) with
// pointer. A conference not on the screen only brings the prompt again.
std::string Dialog(CaptureLine& line, const std::string& pick, const std::string& selection,
                   const std::string& pointer) {
  const std::vector<std::string_view> asks = {kScreenPrompt, kShortSelect, kLongSelect, kPointerQuestion};
  int which = line.Step(line.Next("pick-" + pick), pick + "\r", asks);
  // The index in asks drives the loop: 0 is the screen and ends it, 1 and 2 take the selection, 3
  // takes the pointer. With "y" and "5", a 1 sends y, a 3 then sends 5, and a 0 is success. A
  // timeout's -1 ends it as well, and a door still asking after three answers counts as an error.
  for (int answers = 0; which > 0 && answers < 3; ++answers) {
    const bool forPointer = which == 3;
    const std::string& keys = forPointer ? pointer : selection;
    which = line.Step(line.Next(forPointer ? "pointer" : "selection"), keys + "\r", asks);
  }
  return which == 0 ? "" : "no conference screen after choosing " + pick;
}

std::string ScreenKey(CaptureLine& line, const std::string& label, const std::string& keys) {
  return line.Step(line.Next(label), keys, {kScreenPrompt}) == 0 ? "" : "no conference screen after " + label;
}

// S up to its screen, the network question answered with network.
std::string OpenScreen(CaptureLine& line, const std::string& network) {
  int which = line.Step(line.Next("s"), "s\r", {kScreenPrompt, kNetworkQuestion});
  if (which == 1) which = line.Step(line.Next("network"), network + "\r", {kScreenPrompt});
  return which == 0 ? "" : "no conference screen";
}

}  // namespace

std::string SelectCall(CaptureLine& line, const CaptureContext& context) {
  if (!line.ToPrompt(line.Next("start"), "")) return "no command prompt after the start";
  const std::vector<int> usable = UsableConferences(context.board);
  // Wraps round on a small board: with usable conferences 0 and 3, conf(1) is 3 and conf(2) is 0
  // again, so later steps may choose a conference a second time.
  auto conf = [&](size_t i) { return std::to_string(usable[i % usable.size()]); };
  // The conference number serves as the index here, so entry n of board.conferences must be
  // conference n, and entry 0 must exist even when no conference is usable.
  const std::string& secondName = context.board.conferences[static_cast<size_t>(usable[1 % usable.size()])].name;
  std::string e = OpenScreen(line, "");
  // Each dialog runs only while e is empty, so the first failure skips the rest and its text is
  // the one returned.
  if (e.empty()) e = Dialog(line, conf(0), "y", "5");
  if (e.empty()) e = Dialog(line, conf(1), "a", "-5");
  if (e.empty()) e = Dialog(line, conf(2), "ya", "99999999999");
  if (e.empty()) e = Dialog(line, conf(3), "n", "");
  if (e.empty()) e = Dialog(line, conf(4), "p", "");
  if (e.empty()) e = Dialog(line, secondName.substr(0, 4), "a", "");
  if (e.empty()) e = Dialog(line, "54321", "a", "");  // no such conference
  if (e.empty()) e = ScreenKey(line, "previous-page", "-\r");
  if (e.empty()) e = ScreenKey(line, "sort", "c\r");
  if (e.empty()) e = ScreenKey(line, "deselect-all", "d\r");
  if (e.empty()) e = ScreenKey(line, "select-all", "s\r");
  if (e.empty()) e = ScreenKey(line, "sort-again", "c\r");
  if (!e.empty()) return e;
  if (!line.ToPrompt(line.Next("quit"), "q\r")) return "no prompt after Q";
  if (!(e = OpenScreen(line, "2")).empty()) return e;
  if (!line.ToPrompt(line.Next("enter"), "\r")) return "no prompt after leaving with Enter";
  if (!line.ToPrompt(line.Next("v"), "v\r")) return "no prompt after V";
  return Goodbye(line);
}

std::string OptionsCall(CaptureLine& line, const CaptureContext&) {
  if (!line.ToPrompt(line.Next("start"), "")) return "no command prompt after the start";
  if (!Ask(line, "w", "w\r", kOptionsPrompt)) return "no options prompt";
  struct Answer {
    const char* option;
    const char* keys;
    const char* question;
  };
  const Answer answers[] = {
      {"1", "100", kSizeQuestion},    {"1", "x", kSizeQuestion},      {"2", "50", kLimitQuestion},
      {"2", "65535", kLimitQuestion}, {"3", "99999", kLimitQuestion}, {"3", "40", kLimitQuestion},
      {"4", "y", kYesNoQuestion},     {"4", "x", kYesNoQuestion},     {"5", "y", kYesNoQuestion},
      {"5", "", kYesNoQuestion},
  };
  // Two steps to an entry: the first one types 1 and Enter, waits for the size question, then
  // types 100 and Enter and waits for the options prompt. After start and w these are kept as
  // line-03-option-1 and line-04-answer. A refused answer such as x has to lead back to the same
  // prompt as a good one.
  for (const Answer& a : answers) {
    if (!Ask(line, std::string("option-") + a.option, std::string(a.option) + "\r", a.question))
      return std::string("no question for option ") + a.option;
    if (!Ask(line, "answer", std::string(a.keys) + "\r", kOptionsPrompt)) return "no options prompt after an answer";
  }
  for (const char* key : {"0", "6", "r", "x"}) {
    if (!Ask(line, std::string("key-") + key, std::string(key) + "\r", kOptionsPrompt))
      return std::string("no options prompt after ") + key;
  }
  if (!line.ToPrompt(line.Next("leave"), "\r")) return "no prompt after leaving W";
  if (!line.ToPrompt(line.Next("v"), "v\r")) return "no prompt after V";
  if (!Ask(line, "w-again", "w\r", kOptionsPrompt)) return "no second options prompt";
  if (!Ask(line, "option-1", "1\r", kSizeQuestion)) return "no question for option 1";
  if (!Ask(line, "answer", "0\r", kOptionsPrompt)) return "no options prompt after 0 K";
  if (!line.ToPrompt(line.Next("quit"), "q\r")) return "no prompt after leaving W with Q";
  return Goodbye(line);
}

std::string CommandsCall(CaptureLine& line, const CaptureContext&) {
  if (!line.ToPrompt(line.Next("start"), "")) return "no command prompt after the start";
  auto command = [&](const std::string& label, const std::string& keys) {
    return line.ToPrompt(line.Next(label), keys + "\r");
  };
  auto asked = [&](const std::string& label, const std::string& keys, std::string_view question,
                   const std::string& answer) {
    return Ask(line, label, keys + "\r", question) && line.ToPrompt(line.Next(label + "-answer"), answer + "\r");
  };
  if (!command("v", "v")) return "no prompt after V";
  for (const char* toggle : {"f", "f", "b", "b"})
    if (!command(toggle, toggle)) return std::string("no prompt after ") + toggle;
  for (const char* back : {"3", "", "99999", "x"})
    if (!asked("r", "r", kResetQuestion, back)) return "no prompt after R";
  for (const char* choice : {"", "x", "2", "9", "1"})
    if (!asked("c", "c", kNoChange, choice)) return "no prompt after C";
  for (const char* choice : {"", "#"})
    if (!asked("t", "t", kNoChange, choice)) return "no prompt after T";
  // T once more with the last protocol the list offers that is not the default.
  const size_t listed = line.consumed();
  if (!Ask(line, "t", "t\r", kNoChange)) return "no protocol list";
  const std::string list = LastStep(line, listed);
  std::string letter;
  // In "  (Z)" the letter is at + 3 and the closing bracket at + 4; a longer entry such as "
  // (12)" fails the bracket test. Each hit replaces the one before, so the last stays. The size
  // check keeps both reads inside the list. Without a hit letter is empty and Enter alone is sent.
  for (size_t at = list.find("  ("); at != std::string::npos && at + 4 < list.size(); at = list.find("  (", at + 1))
    if (list[at + 4] == ')') letter = std::string(1, list[at + 3]);
  if (!line.ToPrompt(line.Next("t-answer"), letter + "\r")) return "no prompt after choosing a protocol";
  for (const char* key : {"v", "m", "m", "x", "x", "o", "z", "", "vx"})
    if (!command(std::string("key-") + (*key ? key : "enter"), key)) return std::string("no prompt after ") + key;
  if (!asked("help", "?", kHelpQuestion, "")) return "no prompt after ?";
  if (!asked("help", "h", kHelpQuestion, "d")) return "no prompt after H";
  // Q ends the call, so there is no prompt to wait for. The mark is set at the last kept byte,
  // before the keys go out, so that nothing the door answers falls ahead of it.
  line.door().MarkAt(line.consumed());
  line.door().Send("q\r");
  return "";
}

// ---------------------------------------------------------------------------
// U

namespace {

struct ReplyNames {
  std::string packet, message, boardId;
};

std::string LoadNames(const BoardLayout& board, ReplyNames& names) {
  DosFileSystem dos;
  dos.MapDrive('C', board.driveC);
  BoardIdentity identity;
  if (!LoadBoardIdentity(dos, board.homeDosDir, identity).ok()) return "cannot read the board's identity";
  names = {identity.ReplyPacketName(), identity.ReplyMessageName(), identity.ReplyBoardId()};
  return "";
}

// Text of exactly blocks - 1 blocks: two lines of 63 characters and their ends to a block.
std::vector<std::string> LinesFilling(int blocks) {
  std::vector<std::string> lines;
  // For 255 blocks this makes 2 * 254 = 508 lines; at 64 bytes each with the line end they fill
  // 32512 bytes, which is 254 blocks of 128.
  for (int i = 0; i < 2 * (blocks - 1); ++i) {
    std::string text = "Line " + std::to_string(i + 1) + " of a long reply ";
    text.resize(63, static_cast<char>('a' + i % 26));
    lines.push_back(text);
  }
  return lines;
}

std::string PacketDir(const CaptureContext& context) {
  return context.board.driveC + "/PCB/LOCALUP";  // a local login's; the remote call's sz sends from the same place
}

}  // namespace

std::string PrepareReplyPacket(const CaptureContext& context) {
  const BoardLayout& board = context.board;
  ReplyNames names;
  if (std::string e = LoadNames(board, names); !e.empty()) return e;
  const std::vector<int> usable = UsableConferences(board);
  auto conf = [&](size_t i) { return usable[i % usable.size()]; };
  auto selected = [&](int c) { return (board.conferences[static_cast<size_t>(c)].callerFlags & kConfSelected) != 0; };
  int unselected = conf(2), chosen = conf(1);
  // There is no break, so the last match wins: with conferences 0 to 3 usable and all but 2
  // selected, unselected becomes 2 and chosen 3. The loop never picks the first usable conference
  // as chosen, since the plain replies go there. Without a match the values set above stay.
  for (int c : usable) {
    if (!selected(c)) unselected = c;
    if (selected(c) && c != usable[0]) chosen = c;
  }

  auto reply = [&](int conference, const std::string& to, const std::string& subject, std::vector<std::string> lines) {
    Reply r;
    r.conference = conference;
    r.to = to;
    r.from = board.callerName;
    r.subject = subject;
    r.lines = std::move(lines);
    return r;
  };
  // A control message is a reply like the others, with the command in its subject and no lines of
  // text.
  auto control = [&](int conference, const std::string& subject, const char* to = kControlName) {
    return reply(conference, to, subject, {});
  };
  const Reply twice = reply(conf(1), "ALL", "Said twice", {"The same words,", "sent twice."});
  // The order matters. The two equal replies go to conf(1), the conference given duplicate
  // checking below, so both places have to change together. The last reply follows the controls
  // and goes to conf(2), which one of them addresses.
  const std::vector<Reply> replies = {
      reply(conf(0), "ALL", "A plain reply", {"Hello from the capture.", "", "A blank line above."}),
      reply(conf(0), "SYSOP", "Exactly 255 blocks", LinesFilling(255)),
      reply(conf(0), "SYSOP", "One block too many", LinesFilling(256)),
      twice,
      twice,
      control(unselected, "ADD -4"),
      control(chosen, "DROP"),
      control(conf(3), "DELETE"),
      control(conf(4), "A"),
      control(conf(2), "YA 3"),
      control(conf(0), "BULL ON"),
      control(conf(0), "FROB ON"),
      control(conf(1), "DROP", kOtherControlName),
      control(9999, "ADD"),  // no such conference
      reply(conf(2), "ALL", "After the controls", {"Posted after the control messages."}),
  };
  if (std::string e = CheckDuplicatesIn(board, {conf(1)}, 30); !e.empty()) return e;

  const std::string src = context.scratch + "/reply-src";
  const std::string dir = PacketDir(context);
  fs::create_directories(src);
  fs::create_directories(dir);
  const std::vector<uint8_t> bytes = ReplyMessageFile(names.boardId, replies);
  const std::string message = src + "/" + names.message;
  // The unnamed stream closes at the end of this statement, so the file is complete before its
  // time is set; a later write would change the time again.
  std::ofstream(message, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The packet's own bytes do not count, but the same ones each run make for a calmer capture.
  const struct utimbuf stamp { 1798020000, 1798020000 };
  // The archive records the file's time, so this has to come before the packing.
  utime(message.c_str(), &stamp);
  // The cd lets 7zz store the bare file name without the path of src. It also means that dir must
  // be absolute, or it would be looked up below src. All output is dropped, so the exit status
  // alone tells success, also when 7zz is not installed.
  const std::string cmd = "cd '" + src + "' && 7zz a -tzip -mx=1 -bso0 -bsp0 '" + dir + "/" + names.packet + "' '" +
                          names.message + "' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return "cannot pack the reply packet (7zz)";
  return "";
}

std::string UploadCall(CaptureLine& line, const CaptureContext& context) {
  PtySession& d = line.door();
  if (!line.ToPrompt(line.Next("start"), "")) return "no command prompt after the start";
  ReplyNames names;
  if (std::string e = LoadNames(context.board, names); !e.empty()) return e;
  if (line.local()) {
    // The local screen's waits settle (see CaptureLine::Settle).
    auto settle = [&](const std::string& label, const std::string& keys, std::string_view text) {
      return line.Settle(line.Next(label), keys, {text}) == 0;
    };
    if (!settle("u", "u\r", "Where")) return "no upload directory question";
    if (!settle("imported", "\r", "Killed")) return "no end of the import";
    if (!settle("to-prompt", "\r", "Command?")) return "no prompt after the upload";
    // The pause is a step of its own here: ToPrompt could take an old "Command?" on the repainted
    // screen for the new prompt.
    if (!settle("v", "v\r", "Continue?")) return "no pause after V";
    if (!settle("to-prompt", "\r", "Command?")) return "no prompt after V";
    if (!settle("u-nowhere", "u\r", "Where")) return "no second upload directory question";
    if (!settle("not-found", "C:\\NOWHERE\r", "Continue?")) return "no pause after a missing directory";
    if (!settle("to-prompt", "\r", "Command?")) return "no prompt after a missing directory";
    return Goodbye(line);
  } else {
    // The door either starts the transfer at once (0) or asks for a protocol first (1); Z then
    // picks the one that sz speaks.
    int asked = line.Step(line.Next("u"), "u\r", {kTransferReady, kProtocolQuestion});
    if (asked < 0) return "no transfer";
    if (asked == 1 && line.Step(line.Next("protocol"), "z\r", {kTransferReady}) != 0) return "no transfer after Z";
    d.MarkAt(line.consumed());
    if (d.RunPeer({"sz", "-b", names.packet}, PacketDir(context)) != 0) return "sz failed";
    // The transfer's own bytes depend on its timing: only what follows is kept.
    constexpr char kReceived[] = "Packet Received Successfully";
    if (WaitForAny(d, {kReceived}, 30000) != 0) return "no packet received";
    // Moves to the start of the text, not past it, so the next kept file begins with these words.
    // The search cannot fail, as the wait above has just seen them.
    line.Skip(d.Output().find(kReceived, line.consumed()));
    if (!line.ToPrompt(line.Next("imported"), "")) return "no prompt after the upload";
    // Comes after the prompt is back, because the backspaces it types must land on the command
    // line.
    if (!line.EraseTransferTail()) return "no prompt after the transfer's last bytes";
  }
  if (!line.ToPrompt(line.Next("v"), "v\r")) return "no prompt after V";
  return Goodbye(line);
}

// Returns at once, without waiting to see whether the start-up fails.
std::string StartupFailureCall(CaptureLine&, const CaptureContext&) { return ""; }

}  // namespace tw::bench
