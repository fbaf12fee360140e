// Every way a call can end while the D command is under way, each as a whole
// call from the door's start-up to its exit, in-process on a board built by
// the board builder: the fake clock lets keyboard timeouts and the time limit
// pass at once, the fake keyboard gives the sysop's keys, and the fake line is
// the caller, who reacts to what the door sends. Whatever the way, the
// caller's stored pointers and messages read and the message bases stay as a
// call without a delivered packet leaves them, the logoff is logged, and no
// packet is left behind. One delivered packet shows the contrast.
#include <signal.h>
#include <stdlib.h>
#include <time.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "board/board_builder.h"
#include "door/call/call_end.h"
#include "door/call/door_call.h"
#include "door/startup.h"
#include "e2e/door_run.h"
#include "platform/key_decoder.h"
#include "platform/local_keyboard.h"
#include "platform/signals.h"
#include "shared/user_file.h"
#include "test_support/file_size_limit.h"
#include "test_support/temp_dir.h"

namespace tw {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kQuestion[] = "[Y]es, [N]o, [G]oodbye When Done? ";
constexpr char kProtocolQuestion[] = "Protocol Type for Transfer, (Enter)=abort? ";
constexpr int64_t kNow = 1'798'027'200;  // 2026-12-23 12:00 UTC
// The board's caller has used 8 minutes before this call (and 2 of it so far).
constexpr int kOneMinuteLeft = 9;

// Steps of what the caller, the sysop or the host does once the door has
// sent a text: checked whenever the door looks for a key or waits.
class Director {
 public:
  struct Step {
    std::string after;  // what the door has sent
    std::function<void()> act;
  };
  void Follow(std::vector<Step> steps) { steps_ = std::move(steps); }
  void Watch(const FakeCallerLine* line) { line_ = line; }
  void Poll() {
    if (line_ == nullptr || busy_) return;
    busy_ = true;
    while (next_ < steps_.size()) {
      size_t at = line_->output().find(steps_[next_].after, from_);
      if (at == std::string::npos) break;
      from_ = at + steps_[next_].after.size();
      steps_[next_++].act();
    }
    busy_ = false;
  }
  size_t StepsDone() const { return next_; }

 private:
  std::vector<Step> steps_;
  const FakeCallerLine* line_ = nullptr;
  size_t next_ = 0;
  size_t from_ = 0;
  bool busy_ = false;
};

class DirectedClock : public FakeClock {
 public:
  DirectedClock(int64_t now, Director& d) : FakeClock(now), director_(d) {}
  void SleepMs(int ms) override {
    director_.Poll();
    FakeClock::SleepMs(ms);
  }
  bool WaitOn(pollfd* fds, int count, int ms) override {
    director_.Poll();
    return FakeClock::WaitOn(fds, count, ms);
  }

 private:
  Director& director_;
};

class DirectedKeyboard : public FakeKeyboard {
 public:
  explicit DirectedKeyboard(Director& d) : director_(d) {}
  bool KeyWaiting() override {
    director_.Poll();
    return FakeKeyboard::KeyWaiting();
  }

 private:
  Director& director_;
};

// One whole call on a fresh board.
struct WholeCall {
  explicit WholeCall(int minutesAllowed) {
    setenv("TZ", "UTC", 1);
    tzset();
    BoardOptions o;
    o.dir = tmp.Path("board");
    o.remote = true;
    o.graphics = false;
    o.conferences = 5;
    o.messagesPerConference = 60;
    o.linesPerMessage = 12;
    o.selection = {"S", "S", "S", "S", "S"};
    o.now = kNow;
    o.minutesAllowed = minutesAllowed;
    // An external archiver, a child program the fake runner stands in for.
    o.compressCommand = "7zz a -tzip -mx=1";
    layout = BuildBoard(o);
    if (!layout.ok()) throw std::runtime_error(layout.error);
    for (const auto& [name, value] : layout.environment) {
      if (name.rfind("TARNWICK_DRIVE_", 0) == 0) fs.MapDrive(name.back(), value);
    }
    fs.SetCurrentFromHost(layout.nodeDir);

    call.services.clock = &clock;
    call.services.fs = &fs;
    call.services.console = &console;
    call.services.children = &children;
    auto fake = std::make_unique<FakeCallerLine>();
    line = fake.get();
    line->SetChildFds(5, 6);
    call.services.line = std::move(fake);
    director.Watch(line);
  }

  // The caller's record as stored, and every message base's bytes.
  HostUserData Stored() {
    HostUserData user;
    EXPECT_TRUE(ReadUserFile(fs, layout.nodeDosDir, user).ok());
    return user;
  }
  std::vector<std::string> Bases() const {
    std::vector<std::string> out;
    for (const BoardConference& c : layout.conferences) out.push_back(ReadHostFile(c.messageBaseHost));
    return out;
  }
  // The archiver makes the packet; the next child (a protocol) ends with status.
  void ArchiverWorks() {
    ChildScript packs;
    packs.action = [this](const ChildLaunch& launch) {
      std::ofstream(launch.workDir + "/" + call.packets.qwkPacketName) << "PK packet";
    };
    children.Script(packs);
  }
  int Run() {
    try {
      DoorMain(call);
    } catch (const CallEnd& end) {
      return end.exitCode;
    }
    return -1;
  }

  TempDir tmp;
  BoardLayout layout;
  DosFileSystem fs;
  Director director;
  DirectedClock clock{kNow, director};
  DirectedKeyboard keyboard{director};
  LocalConsole console{&keyboard};
  FakeChildRunner children;
  DoorCall call;
  FakeCallerLine* line = nullptr;
};

enum class Archiver { kWorks, kMissing };

struct Ending {
  const char* name;
  // What shows that the call ended this way, in the caller log or in what the
  // caller was sent; and whether it ended at once (not after a timeout).
  const char* sign;
  bool atOnce;
  int minutesAllowed = 90;
  Archiver archiver = Archiver::kWorks;
  bool askProtocol = false;           // the caller has no default protocol
  std::optional<rlim_t> sizeLimit{};  // writes fail past this many bytes
  // What happens once the door has reached the point, given the call.
  std::function<std::vector<Director::Step>(WholeCall&)> steps;
  bool delivered = false;  // the contrast: the packet reached the caller
};

std::vector<Director::Step> ToTheQuestion(WholeCall& w, std::function<void()> then) {
  return {{kPause, [&w] { w.line->QueueInput("\r"); }},
          {kPrompt, [&w] { w.line->QueueInput("d\r"); }},
          {kQuestion, std::move(then)}};
}

// After "Error Creating Packet!" the call goes on: the caller says goodbye.
void ThenGoodbye(WholeCall& w, std::vector<Director::Step>& steps) {
  steps.push_back({"Error Creating Packet!", [] {}});
  steps.push_back({kPause, [&w] { w.line->QueueInput("\r"); }});
  steps.push_back({kPrompt, [&w] { w.line->QueueInput("g\r"); }});
}

std::vector<Director::Step> AcceptThenGoodbye(WholeCall& w) {
  auto steps = ToTheQuestion(w, [&w] { w.line->QueueInput("y\r"); });
  ThenGoodbye(w, steps);
  return steps;
}

// A packet file that cannot be written whole is found before the question.
std::vector<Director::Step> ScanThenGoodbye(WholeCall& w) {
  std::vector<Director::Step> steps = {{kPause, [&w] { w.line->QueueInput("\r"); }},
                                       {kPrompt, [&w] { w.line->QueueInput("d\r"); }}};
  ThenGoodbye(w, steps);
  return steps;
}

TEST(CallEndsDuringDownload, StoredRecordBasesLogAndWorkDirectory) {
  InstallTerminationHandlers();
  const Ending endings[] = {
      {"F8 at the question", "Sysop Forced Logoff of User...", true, 90, Archiver::kWorks, false, std::nullopt,
       [](WholeCall& w) { return ToTheQuestion(w, [&w] { w.keyboard.Push(kKeyF8); }); }},
      {"F8 between two conferences", "Sysop Forced Logoff of User...", true, 90, Archiver::kWorks, false, std::nullopt,
       [](WholeCall& w) {
         return std::vector<Director::Step>{{kPause, [&w] { w.line->QueueInput("\r"); }},
                                            {kPrompt, [&w] { w.line->QueueInput("d\r"); }},
                                            {"\r\n    1  ", [&w] { w.keyboard.Push(kKeyF8); }}};
       }},
      {"Alt-F1 with a minute left", "Time Expired!!", true, kOneMinuteLeft, Archiver::kWorks, false, std::nullopt,
       [](WholeCall& w) { return ToTheQuestion(w, [&w] { w.keyboard.Push(kKeyAltF1); }); }},
      {"keyboard timeout at the question", "Keyboard Timeout...", false, 90, Archiver::kWorks, false, std::nullopt,
       [](WholeCall& w) { return ToTheQuestion(w, [] {}); }},
      {"keyboard timeout at the protocol question", "Keyboard Timeout...", false, 90, Archiver::kWorks, true,
       std::nullopt,
       [](WholeCall& w) {
         auto steps = ToTheQuestion(w, [&w] { w.line->QueueInput("y\r"); });
         steps.push_back({kProtocolQuestion, [] {}});
         return steps;
       }},
      {"time used up at the question", "Time Expired!!", false, kOneMinuteLeft, Archiver::kWorks, false, std::nullopt,
       [](WholeCall& w) { return ToTheQuestion(w, [] {}); }},
      {"hang-up at the question", "Lost Carrier...", true, 90, Archiver::kWorks, false, std::nullopt,
       [](WholeCall& w) { return ToTheQuestion(w, [&w] { w.line->DropCarrier(); }); }},
      {"SIGTERM from the host at the question", "Stopped by the Host (SIGTERM)...", true, 90, Archiver::kWorks, false,
       std::nullopt, [](WholeCall& w) { return ToTheQuestion(w, [] { raise(SIGTERM); }); }},
      {"a failed write", "Error Creating Packet...", true, 90, Archiver::kWorks, false, 50000, ScanThenGoodbye},
      {"no archiver", "Error Creating Packet...", true, 90, Archiver::kMissing, false, std::nullopt, AcceptThenGoodbye},
      {"delivered, then goodbye", "Completed using", true, 90, Archiver::kWorks, false, std::nullopt,
       [](WholeCall& w) {
         auto steps = ToTheQuestion(w, [&w] { w.line->QueueInput("g\r"); });
         steps.push_back({"Goodbye in 10 seconds.", [&w] { w.line->QueueInput("h"); }});
         return steps;
       },
       true},
  };
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.name);
    WholeCall w(e.minutesAllowed);
    HostUserData before = w.Stored();
    if (e.askProtocol) {
      before.tpa.SetDefaultProtocol(' ');
      ASSERT_TRUE(WriteUserFile(w.fs, w.layout.nodeDosDir, before).ok());
    }
    const std::vector<std::string> basesBefore = w.Bases();
    if (e.archiver == Archiver::kWorks) {
      w.ArchiverWorks();
    } else {
      w.children.Script({kChildNotStarted, "", nullptr});
    }
    w.director.Follow(e.steps(w));

    int code;
    {
      std::optional<FileSizeLimit> full;
      if (e.sizeLimit) full.emplace(*e.sizeLimit);
      code = w.Run();
    }
    ClearTerminationRequest();
    EXPECT_EQ(code, 0);
    const std::string& out = w.line->output();
    EXPECT_EQ(w.director.StepsDone(), e.steps(w).size()) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);

    HostUserData after = w.Stored();
    int moved = 0;
    for (int c = 0; c < after.header.conferenceAreas; ++c) moved += after.Pointer(c) != before.Pointer(c);
    const bool basesChanged = w.Bases() != basesBefore;
    if (e.delivered) {
      // All five conferences are selected and each has mail for the caller
      // past the pointer (Programming's stands below its low), far under the limits.
      EXPECT_EQ(moved, 5);
      EXPECT_GT(after.user.MessagesRead(), before.user.MessagesRead());
      EXPECT_TRUE(basesChanged);  // the personal mail was marked received
    } else {
      EXPECT_EQ(moved, 0);
      EXPECT_EQ(after.user.MessagesRead(), before.user.MessagesRead());
      EXPECT_EQ(after.tpa.PacketsReceived(), before.tpa.PacketsReceived());
      EXPECT_FALSE(basesChanged);
    }
    const std::string log = ReadHostFile(w.layout.callerLog);
    // Ended the row's way, not by the keyboard timeout or the time limit
    // that a call whose ending did not happen would reach at last.
    EXPECT_TRUE(log.find(e.sign) != std::string::npos || out.find(e.sign) != std::string::npos) << e.sign;
    if (e.atOnce) {
      EXPECT_THAT(log, Not(HasSubstr("Keyboard Timeout...")));
      EXPECT_LT(w.clock.Now() - kNow, 60);
    }
    EXPECT_THAT(log, HasSubstr("Off Thru Tarnwick Door"));
    EXPECT_THAT(log, HasSubstr(std::string(62, '*')));
    EXPECT_FALSE(std::filesystem::exists(w.layout.driveC + "/TWORK"));
  }
  signal(SIGTERM, SIG_DFL);
  signal(SIGINT, SIG_DFL);
}

}  // namespace
}  // namespace tw
