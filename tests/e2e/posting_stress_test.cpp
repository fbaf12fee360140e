// Ten door processes on one multi-node board, all uploading at the same
// moment into the same two conferences with duplicate checking on: eight
// bring distinct reply packets, two bring copies of the first one. Nothing
// may be lost, posted twice or mixed up. TW_STRESS_REPLIES sets the replies
// per packet (CI runs a few; bench/stress.sh runs 200 and prints the rate).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>

#include "board/reply_packet.h"
#include "e2e/door_run.h"
#include "platform/text.h"
#include "shared/door_config.h"
#include "shared/dupe_index.h"
#include "shared/host_config.h"
#include "test_support/base_check.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

constexpr int kNodes = 10, kDistinct = 8;
constexpr int kConferences[] = {0, 2};

void WriteAll(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

int RepliesPerPacket() {
  const char* v = std::getenv("TW_STRESS_REPLIES");
  int n = v != nullptr ? std::atoi(v) : 0;
  return n > 0 ? n : 12;
}

// PCBOARD.DAT with another node number (line 91).
std::string WithNode(const std::string& hostConfig, int node) {
  std::string out;
  size_t at = 0;
  for (int line = 1; at <= hostConfig.size(); ++line) {
    size_t end = hostConfig.find("\r\n", at);
    if (end == std::string::npos) end = hostConfig.size();
    out += line == host_line::kNodeNumber ? std::to_string(node) : hostConfig.substr(at, end - at);
    if (end == hostConfig.size()) break;
    out += "\r\n";
    at = end + 2;
  }
  return out;
}

TEST(PostingStress, TenNodesAtOnceLoseNothingAndPostNothingTwice) {
  if (!HaveProgram("7zz")) GTEST_SKIP() << "needs 7zz";
  const int perPacket = RepliesPerPacket();
  BoardOptions o = RemoteCallerBoard();
  o.graphics = false;
  o.multiNode = true;
  o.node = 1;
  DoorRun run(o);
  const BoardLayout& layout = run.layout;

  // The other nine nodes: the same caller's files, their own node number and log.
  const std::string pcb = layout.driveC + "/PCB";
  for (int n = 2; n <= kNodes; ++n) {
    std::string dir = pcb + "/NODE" + std::to_string(n);
    fs::create_directories(dir);
    for (const auto& e : fs::directory_iterator(layout.nodeDir))
      fs::copy(e.path(), dir + "/" + e.path().filename().string());
    WriteAll(dir + "/PCBOARD.DAT", WithNode(ReadHostFile(layout.nodeDir + "/PCBOARD.DAT"), n));
    WriteAll(layout.callerLog.substr(0, layout.callerLog.size() - 1) + std::to_string(n), "");
  }

  // Duplicate checking in both conferences; the "protocol" brings each node
  // its packet (the transfer itself is not what is measured here).
  const std::string reps = run.tmp.Path("reps");
  fs::create_directories(reps);
  ASSERT_EQ(CheckDuplicatesIn(layout, {kConferences[0], kConferences[1]}, 30), "");
  ASSERT_EQ(ReceiveByCopy(layout, reps + "/N#N#.REP"), "");
  DosFileSystem board = BoardFiles(layout);

  // Eight distinct packets, alternating between the two conferences; nodes 9
  // and 10 bring copies of node 1's.
  std::set<std::string> distinct;
  std::map<int, int> postedInto;
  for (int n = 1; n <= kDistinct; ++n) {
    std::vector<Reply> replies;
    for (int i = 0; i < perPacket; ++i) {
      Reply r;
      r.conference = kConferences[i % 2];
      r.date = TodaysReplyDate();
      r.from = layout.callerName;
      r.to = "ALL";
      r.subject = "Node " + std::to_string(n) + " reply " + std::to_string(i);
      r.lines = {"Reply " + std::to_string(i) + " of node " + std::to_string(n) + ".", "A second line."};
      replies.push_back(r);
      distinct.insert(r.subject);
      ++postedInto[r.conference];
    }
    std::string src = run.tmp.Path("src" + std::to_string(n));
    fs::create_directories(src);
    std::vector<uint8_t> msg = ReplyMessageFile("DEMOBBS", replies);
    WriteAll(src + "/DEMOBBS.MSG", std::string(msg.begin(), msg.end()));
    std::string cmd = "cd '" + src + "' && 7zz a -tzip -bso0 -bsp0 '" + reps + "/N" + std::to_string(n) +
                      ".REP' DEMOBBS.MSG >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  for (int n = kDistinct + 1; n <= kNodes; ++n)
    fs::copy_file(reps + "/N1.REP", reps + "/N" + std::to_string(n) + ".REP");

  std::map<int, BaseCounts> before;
  std::map<int, size_t> dupesBefore;
  for (int c : kConferences) {
    before[c] = CheckMessageBase(layout.conferences[static_cast<size_t>(c)].messageBaseHost).counts;
    dupesBefore[c] =
        ReadDupeIndex(board, layout.conferences[static_cast<size_t>(c)].messageBase + ".MDX").entries.size();
  }

  // Every door to its prompt, then U on all of them at once.
  std::map<std::string, std::string> env(layout.environment.begin(), layout.environment.end());
  env["TARNWICK_PORT"] = "stdio";
  std::vector<std::unique_ptr<PtySession>> doors;
  for (int n = 1; n <= kNodes; ++n) {
    doors.push_back(
        std::make_unique<PtySession>(std::vector<std::string>{"tarnwick"}, env, pcb + "/NODE" + std::to_string(n)));
  }
  for (auto& d : doors) {
    ASSERT_TRUE(d->WaitFor(kPause, 15000)) << d->Output();
    d->Mark();
    d->Send("\r");
    ASSERT_TRUE(d->WaitFor(kPrompt, 15000));
    d->Mark();
  }
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  for (auto& d : doors) d->Send("u\r");
  // When the first import began (its heading) and the last one ended.
  std::optional<Clock::time_point> firstImport;
  Clock::time_point lastImport = start;
  std::vector<bool> done(kNodes, false);
  for (int waiting = kNodes; waiting > 0;) {
    ASSERT_LT(Clock::now() - start, std::chrono::seconds(300));
    for (int i = 0; i < kNodes; ++i) {
      PtySession& d = *doors[static_cast<size_t>(i)];
      if (done[static_cast<size_t>(i)]) continue;
      d.Drain(1);
      const std::string said = d.SinceMark();
      if (!firstImport && said.find("Conf           To") != std::string::npos) firstImport = Clock::now();
      if (said.find("Inserted total of") != std::string::npos) {
        lastImport = Clock::now();
        done[static_cast<size_t>(i)] = true;
        --waiting;
      }
    }
  }
  for (auto& d : doors) ASSERT_TRUE(d->WaitFor(kPause, 15000));
  const double seconds = std::chrono::duration<double>(lastImport - start).count();
  const double posting = std::chrono::duration<double>(lastImport - firstImport.value_or(start)).count();
  for (auto& d : doors) {
    d->Mark();
    d->Send("\r");
    ASSERT_TRUE(d->WaitFor(kPrompt, 15000));
    d->Send("g\r");
  }
  for (auto& d : doors) EXPECT_EQ(d->Wait(30000), 0);

  // Every distinct reply exactly once, and nothing else new.
  std::map<std::string, int> seen;
  for (int c : kConferences) {
    BaseCheck check = CheckMessageBase(layout.conferences[static_cast<size_t>(c)].messageBaseHost);
    EXPECT_TRUE(check.ok()) << testing::PrintToString(check.problems);
    EXPECT_EQ(check.counts.high, before[c].high + postedInto[c]) << c;
    EXPECT_EQ(check.counts.active, before[c].active + postedInto[c]) << c;
    for (const MessageHeader& h : check.messages) {
      if (h.number() > before[c].high) ++seen[TrimTrailingBlanks(h.subject())];
    }
    size_t entries =
        ReadDupeIndex(board, layout.conferences[static_cast<size_t>(c)].messageBase + ".MDX").entries.size();
    EXPECT_EQ(entries, dupesBefore[c] + static_cast<size_t>(postedInto[c])) << c;
  }
  EXPECT_EQ(seen.size(), distinct.size());
  for (const auto& [subject, times] : seen) {
    EXPECT_TRUE(distinct.count(subject)) << subject;
    EXPECT_EQ(times, 1) << subject;
  }
  // The copies were refused: node 1's replies came in three times and posted once.
  int killed = 0;
  for (int n = 1; n <= kNodes; ++n) {
    std::string log = ReadHostFile(layout.callerLog.substr(0, layout.callerLog.size() - 1) + std::to_string(n));
    size_t at = log.find("Dupes Killed: ");
    ASSERT_NE(at, std::string::npos) << n;
    killed += std::atoi(log.c_str() + at + 14);
  }
  EXPECT_EQ(killed, 2 * perPacket);

  const int posted = static_cast<int>(distinct.size());
  std::printf(
      "stress: %d nodes, %d replies posted and %d refused; from U to the last total %.2f s (%.0f replies a second, "
      "transfers and unpacking included); from the first import to the end of the last %.2f s: %.0f replies a second "
      "in all\n",
      kNodes, posted, killed, seconds, posted / seconds, posting, posted / posting);
}

}  // namespace
}  // namespace tw
