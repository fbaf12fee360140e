// The sample reply packet of a local login: what an offline reader would
// send back after the caller's last packet, so that U can be tried at once.
// It holds a reply to a real message of the board, a new message to ALL and
// a control message that adds a conference, and is packed as the door
// unpacks it: the reply message file in a ZIP made by the board's archiver.
#include <cstdlib>
#include <filesystem>

#include "board/board_plan.h"
#include "board/reply_packet.h"
#include "platform/child_process.h"
#include "shared/board_identity.h"
#include "shared/door_config.h"
#include "shared/user_file.h"

namespace tw::board {

namespace {

constexpr char kScratchDir[] = "C:\\MKSAMPLE\\";  // the message file is packed from here
constexpr char kControlName[] = "TARNWICK";       // readers address control messages to the door
constexpr uint8_t kSelection = kConfSelected | kConfOnlyToYou | kConfToAll;

// The caller's flags as the door's start-up leaves them: a forced conference
// selected for all its mail (not for a network sysop), a new-user conference
// selected for a caller new to the door, and no your-mail choice where the
// conference allows none.
uint8_t FlagsInCall(const BoardPlan& plan, const ConferencePlan& c) {
  uint8_t flags = c.callerFlags;
  if (!plan.options.usedDoorBefore && (c.traits.doorFlags & kConfNewUser)) flags |= kConfSelected;
  if ((c.traits.doorFlags & kConfForce) && !plan.caller.netSysop) {
    flags = static_cast<uint8_t>((flags & ~kSelection) | kConfSelected);
  }
  if (c.traits.doorFlags & kConfNoYourMail) flags &= static_cast<uint8_t>(~(kConfOnlyToYou | kConfToAll));
  return flags;
}

struct SampleChoice {
  const ConferencePlan* replyIn = nullptr;
  MessageRef answered;
  const ConferencePlan* postIn = nullptr;
  const ConferencePlan* added = nullptr;
  bool addWidens = false;  // the added conference was selected for part of its mail
};

SampleChoice Choose(const BoardPlan& plan) {
  SampleChoice choice;
  // The newest public message to the caller by name, else one to ALL.
  for (MessageRef ConferencePlan::*ref : {&ConferencePlan::newestToCaller, &ConferencePlan::newestToAll}) {
    for (const ConferencePlan& c : plan.conferences) {
      if (c.usable && (c.*ref).number != 0) {
        choice.replyIn = &c;
        choice.answered = c.*ref;
        break;
      }
    }
    if (choice.replyIn) break;
  }
  auto free = [&](const ConferencePlan& c) { return c.usable && &c != choice.replyIn && &c != choice.added; };

  // A conference the caller has not selected; on a board where every usable
  // one is, one selected for part of its mail, which ADD selects for all.
  for (const ConferencePlan& c : plan.conferences) {
    if (free(c) && !(FlagsInCall(plan, c) & kConfSelected)) {
      choice.added = &c;
      break;
    }
  }
  for (const ConferencePlan& c : plan.conferences) {
    if (choice.added) break;
    if (free(c) && (FlagsInCall(plan, c) & (kConfOnlyToYou | kConfToAll))) {
      choice.added = &c;
      choice.addWidens = true;
    }
  }

  // A plain public conference, one already selected when there is one
  // (posting selects a conference for the caller's own mail).
  auto plain = [&](const ConferencePlan& c) {
    return free(c) && c.traits.isPublic && !c.traits.privateMessages && !c.traits.echo;
  };
  for (bool selectedOnly : {true, false}) {
    for (const ConferencePlan& c : plan.conferences) {
      if (plain(c) && (!selectedOnly || (FlagsInCall(plan, c) & kConfSelected))) {
        choice.postIn = &c;
        break;
      }
    }
    if (choice.postIn) break;
  }
  for (const ConferencePlan& c : plan.conferences) {
    if (choice.postIn) break;
    if (free(c)) choice.postIn = &c;
  }
  return choice;
}

std::string ReplySubject(const std::string& subject) {
  std::string rest = subject;
  if (rest.size() >= 4 && (rest[0] == 'R' || rest[0] == 'r') && (rest[1] == 'E' || rest[1] == 'e') &&
      rest.compare(2, 2, ": ") == 0) {
    rest.erase(0, 4);
  }
  std::string out = "RE: " + rest;
  if (out.size() > 25) out.resize(25);
  return out;
}

std::vector<Reply> SampleReplies(const BoardPlan& plan, const SampleChoice& choice, const std::string& packetName) {
  const std::string signature = Capitalised(FirstWord(plan.caller.name));
  auto reply = [&](const ConferencePlan& c) {
    Reply r;
    r.conference = c.number;
    r.from = plan.caller.name;
    r.date = DateText(plan.now);
    r.time = ClockText(plan.now);
    return r;
  };
  std::vector<Reply> out;
  if (choice.replyIn) {
    Reply r = reply(*choice.replyIn);
    r.to = choice.answered.from;
    r.subject = ReplySubject(choice.answered.subject);
    r.reference = std::to_string(choice.answered.number);
    r.lines = {"Hi " + Capitalised(FirstWord(r.to)) + ",",
               "",
               "Thanks for your message. I read it offline and answered it in my",
               "mail reader; this reply came back to the board in " + packetName + ".",
               "",
               signature};
    out.push_back(r);
  }
  if (choice.postIn) {
    Reply r = reply(*choice.postIn);
    r.subject = "Hello from offline";
    r.lines = {"Hello all,",
               "",
               "I wrote this message offline, after my last mail packet, and it was",
               "posted from the sample reply packet that mkboard left in",
               std::string(kLocalUploads) + " for the U command.",
               "",
               signature};
    out.push_back(r);
  }
  if (choice.added) {
    Reply r = reply(*choice.added);
    r.to = kControlName;
    r.subject = "ADD";
    out.push_back(r);
  }
  return out;
}

// One line for each reply of the packet.
std::string Describe(const SampleChoice& choice, const std::vector<Reply>& replies) {
  std::string out;
  for (const Reply& r : replies) {
    if (r.to == kControlName) {
      out += "  a control message: ADD " + choice.added->name;
      if (choice.addWidens)
        out += " (until now selected for part of its mail: the caller has selected every conference they may use)";
    } else if (!r.reference.empty()) {
      out += "  a reply in " + choice.replyIn->name + " to message " + r.reference + " from " + r.to + ": " + r.subject;
    } else {
      out += "  a message to ALL in " + choice.postIn->name + ": " + r.subject;
    }
    out += "\n";
  }
  return out;
}

}  // namespace

Status WriteSampleReply(const BoardPlan& plan, std::string& hostPath, std::string& note) {
  hostPath.clear();
  note.clear();
  // Named as the door looks for it: TARNWICK.CFG read as the door reads it.
  DosFileSystem fs = plan.fs;
  fs.SetCurrentFromHost(HostPathOf(plan, plan.nodeDir));
  BoardIdentity identity;
  if (Status s = LoadBoardIdentity(fs, kHostUsers, identity); !s.ok()) return s;
  const std::string packetName = identity.ReplyPacketName();
  const std::string packet = std::string(kLocalUploads) + packetName;

  std::vector<std::string> argv = SplitCommandLine(BoardZipCommands().compress);
  const char* pathList = std::getenv("PATH");
  if (argv.empty() || FindProgram(argv[0], pathList ? pathList : "").empty()) {
    note = "No sample reply packet for U: " + (argv.empty() ? std::string("no archiver") : argv[0]) +
           " is not on PATH (install 7-Zip, which also unpacks the callers' replies)\n";
    return Status::Ok();
  }
  const SampleChoice choice = Choose(plan);
  const std::vector<Reply> replies = SampleReplies(plan, choice, packetName);
  if (replies.empty()) {
    note = "No sample reply packet for U: the caller may use no conference\n";
    return Status::Ok();
  }

  namespace stdfs = std::filesystem;
  std::error_code ec;
  const std::string scratch = HostPathOf(plan, kScratchDir);
  stdfs::remove_all(scratch, ec);
  stdfs::create_directories(scratch, ec);
  if (ec) return BoardFailure("cannot make " + std::string(kScratchDir) + ": " + ec.message());
  const std::string message = std::string(kScratchDir) + identity.ReplyMessageName();
  const std::vector<uint8_t> bytes = ReplyMessageFile(identity.ReplyBoardId(), replies);
  Status written =
      WriteDosFile(fs, message, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (written.ok()) written = SetModified(fs, message, plan.now);  // the same board, byte for byte, for a fixed --now
  if (!written.ok()) {
    stdfs::remove_all(scratch, ec);
    return written;
  }

  // The board's archiver, as the door starts it: no shell, the archive named
  // first, then the file to pack.
  const std::string target = HostPathOf(plan, packet);
  stdfs::remove(target, ec);
  argv.push_back(target);
  argv.push_back(identity.ReplyMessageName());
  ChildLaunch launch;
  launch.argv = argv;
  launch.workDir = scratch;
  std::string said;
  ChildHooks hooks;
  hooks.onOutput = [&](std::string_view out) { said += out; };
  SystemChildRunner runner(pathList ? pathList : "", "");
  const int status = runner.Run(launch, hooks);
  stdfs::remove_all(scratch, ec);
  if (status != 0 || !stdfs::is_regular_file(target, ec)) {
    stdfs::remove(target, ec);
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
    return BoardFailure("cannot pack the sample reply packet " + packet + ": " + argv[0] + " ended with status " +
                        std::to_string(status) + (said.empty() ? "" : " (" + said + ")") +
                        "; --no-sample-reply builds the board without it");
  }
  hostPath = target;
  note = "Sample reply packet for U: " + packet + " = " + target + "\n" + Describe(choice, replies);
  return Status::Ok();
}

}  // namespace tw::board
