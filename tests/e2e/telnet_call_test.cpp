// The real door on a raw telnet socket (TARNWICK_PORT=telnet:fd:N, or
// DOOR32.SYS), with the caller's telnet client played by the test: the
// negotiation in both directions, commands between the keys, clients that
// refuse binary or never answer, and how the call leaves the socket.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "e2e/door_run.h"
#include "test_support/telnet_peer.h"

namespace tw {
namespace {

using ::testing::HasSubstr;
using Commands = std::vector<std::pair<uint8_t, uint8_t>>;

constexpr uint8_t kWill = 251, kWont = 252, kDo = 253, kDont = 254;

std::string Cmd(uint8_t verb, uint8_t option) { return {'\xFF', static_cast<char>(verb), static_cast<char>(option)}; }

// A call on a socket the door inherits; the door's sysop screen is the pty.
struct TelnetCall {
  explicit TelnetCall(TelnetPeer::Policy policy, BoardOptions options = RemoteCallerBoard()) : run(options) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) throw std::runtime_error("socketpair");
    fcntl(sv[1], F_SETFD, FD_CLOEXEC);
    doorEnd = sv[0];
    peer = std::make_unique<TelnetPeer>(sv[1], policy);
  }
  ~TelnetCall() {
    if (doorEnd >= 0) close(doorEnd);
  }
  // Starts the door; keepHostCopy leaves the door's end open here too, as a
  // host that handed the socket over keeps its own.
  void Start(std::map<std::string, std::string> env = {}, bool keepHostCopy = false) {
    if (env.find("TARNWICK_PORT") == env.end()) env["TARNWICK_PORT"] = "telnet:fd:" + std::to_string(doorEnd);
    run.Start(env);
    peer->idle = [this] { run.door->Drain(5); };
    if (!keepHostCopy) {
      close(doorEnd);
      doorEnd = -1;
    }
  }
  // The news pause answered: the menu and the prompt follow.
  bool ToPrompt() { return peer->WaitFor(kPause) && Type("\r", kPrompt); }
  // Types keys (with the wire `between` each two) and waits for text.
  bool Type(const std::string& keys, const std::string& expect, const std::string& between = {}) {
    peer->Mark();
    peer->Type(keys, between);
    return peer->WaitFor(expect);
  }
  DoorRun run;
  int doorEnd = -1;
  std::unique_ptr<TelnetPeer> peer;
};

const Commands kOffers = {{kWill, 1}, {kWill, 3}, {kDo, 3}, {kWill, 0}, {kDo, 0}};

// What the door echoed for keys typed at a prompt: the text before the
// colour code or line end that follows the echo.
std::string Echo(const std::string& since) { return since.substr(0, since.find_first_of("\x1b\r")); }

// Commands the door sent besides its opening offers.
Commands AfterOffers(const Commands& all) { return Commands(all.begin() + std::min<size_t>(all.size(), 5), all.end()); }

// Every pair of keys has NOP, AYT, a window-size update and an unknown DO
// and WILL between them; none of it reaches the line editor, each unknown
// request is refused once, and nothing the door says is an answer to an answer.
TEST(TelnetCall, NegotiatesBothWaysAndTheEditorSeesOnlyTheKeys) {
  TelnetCall t(TelnetPeer::Policy::kAgree);
  t.Start();
  // The client's own opening requests: terminal type, window size.
  t.peer->SendWire(Cmd(kDo, 24) + Cmd(kWill, 24) + Cmd(kWill, 31));
  ASSERT_TRUE(t.peer->WaitFor(kPause)) << t.peer->Data();
  const Commands& sent = t.peer->Commands();
  ASSERT_GE(sent.size(), 5u);
  EXPECT_EQ(Commands(sent.begin(), sent.begin() + 5), kOffers);
  Commands refusals = AfterOffers(sent);
  std::sort(refusals.begin(), refusals.end());
  EXPECT_EQ(refusals, (Commands{{kWont, 24}, {kDont, 24}, {kDont, 31}}));
  // The client agreed to all: the door sends CR alone now.
  ASSERT_TRUE(t.Type("\r", kPrompt));
  EXPECT_EQ(t.peer->Wire().find(std::string("\r\0", 2), t.peer->Wire().size() - 200), std::string::npos);

  const std::string noise = "\xFF\xF1\xFF\xF6\xFF\xFA\x1F\x00\x64\x00\x28\xFF\xF0" + Cmd(kDo, 39) + Cmd(kWill, 39);
  const size_t before = t.peer->Commands().size();
  ASSERT_TRUE(t.Type("zy\r", kPrompt, noise));
  EXPECT_EQ(Echo(t.peer->SinceMark()), "zy");
  size_t noiseCount = 2;
  const std::pair<const char*, const char*> steps[] = {
      {"?\r", "Enter Letter you need help with"},
      {"d\r", "Help for D: Download a mail packet"},
      {"\r", kPrompt},
      {"x\r", "Expert Mode ON"},
      {"x\r", "Expert Mode OFF"},
      {"\r", kPrompt},
      {"m\r", "Graphics Mode OFF"},
      {"\r", kPrompt},
      {"v\r", kPause},
      {"\r", kPrompt},
      {"s\r", "=All? "},
      {"\r", "uit: "},
      {"1\r", "for no change? "},
      {"\r", "uit: "},
      {"q\r", kPause},
      {"\r", kPrompt},
      {"w\r", " alone to Exit: "},
      {"\r", kPause},
      {"\r", kPrompt},
      {"f\r", "New Files Scan OFF"},
      {"\r", kPrompt},
      {"f\r", "New File Scan ON"},
      {"\r", kPrompt},
      {"b\r", "Bulletin Scan"},
      {"\r", kPrompt},
      {"b\r", "Bulletin Scan"},
      {"\r", kPrompt},
      {"r\r", "to Abort: "},
      {"\r", kPause},
      {"\r", kPrompt},
      {"c\r", "=no change? "},
      {"\r", kPause},
      {"\r", kPrompt},
      {"t\r", "=no change? "},
      {"\r", kPause},
      {"\r", kPrompt},
      {"h\r", "=none? "},
      {"c\r", "Help for C"},
      {"\r", kPrompt},
      {"o\r", kPause},
      {"\r", kPrompt},
  };
  for (const auto& [keys, expect] : steps) {
    ASSERT_TRUE(t.Type(keys, expect, noise)) << "step " << (&keys - &steps[0].first) / 2 << " typed \"" << keys << "\" for \"" << expect << "\"\n"
                                             << t.peer->SinceMark();
    noiseCount += std::string_view(keys).size() - 1;
  }
  t.peer->Drain(200);
  // One refusal of each unknown request typed between two keys, nothing more.
  Commands later(t.peer->Commands().begin() + static_cast<long>(before), t.peer->Commands().end());
  EXPECT_EQ(std::count(later.begin(), later.end(), std::make_pair(kWont, uint8_t{39})),
            static_cast<long>(noiseCount));
  EXPECT_EQ(std::count(later.begin(), later.end(), std::make_pair(kDont, uint8_t{39})),
            static_cast<long>(noiseCount));
  EXPECT_EQ(later.size(), 2 * noiseCount);

  ASSERT_TRUE(t.Type("q\r", "Returning to PCBoard..."));
  EXPECT_EQ(t.run.door->Wait(), 0);
}

// Without binary the door sends every CR as CR NUL and takes the client's
// CR NUL as one Enter; a client that never answers gets the same, at once,
// and no second round of offers.
TEST(TelnetCall, ClientsThatRefuseBinaryOrNeverAnswer) {
  for (TelnetPeer::Policy policy : {TelnetPeer::Policy::kRefuseBinary, TelnetPeer::Policy::kSilent}) {
    SCOPED_TRACE(policy == TelnetPeer::Policy::kSilent ? "silent" : "refuses binary");
    TelnetCall t(policy);
    t.Start();
    ASSERT_TRUE(t.ToPrompt()) << t.peer->Data();
    ASSERT_TRUE(t.Type("zy\r", kPrompt));
    EXPECT_EQ(Echo(t.peer->SinceMark()), "zy");
    ASSERT_TRUE(t.Type("x\r", "Expert Mode ON"));
    ASSERT_TRUE(t.Type("q\r", "Returning to PCBoard..."));
    EXPECT_EQ(t.run.door->Wait(), 0);
    t.peer->Drain(100);

    const std::string& wire = t.peer->Wire();
    size_t crs = 0;
    for (size_t i = 0; i < wire.size(); ++i) {
      if (wire[i] != '\r') continue;
      ++crs;
      EXPECT_TRUE(i + 1 < wire.size() && wire[i + 1] == '\0') << "a bare CR at " << i;
    }
    EXPECT_GT(crs, 10u);
    EXPECT_EQ(t.peer->Commands(), kOffers);  // offered once; the refusals are not answered
  }
}

// Quit hands the caller back to the host, whose copy of the socket stays
// usable; Goodbye ends the connection for everyone.
TEST(TelnetCall, QuitLeavesTheSocketToTheHostAndGoodbyeHangsUp) {
  const struct {
    const char* keys;
    const char* expect;
    bool hungUp;
  } cases[] = {{"q\r", "Returning to PCBoard...", false}, {"g\r", "Thanks for Calling", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    TelnetCall t(TelnetPeer::Policy::kAgree);
    t.Start({}, true);
    ASSERT_TRUE(t.ToPrompt());
    ASSERT_TRUE(t.Type(c.keys, c.expect));
    EXPECT_EQ(t.run.door->Wait(30000), 0);  // Goodbye takes its hang-up pauses, some seconds
    t.peer->Drain(500);
    EXPECT_EQ(t.peer->HungUp(), c.hungUp);
    if (!c.hungUp) {
      ASSERT_EQ(write(t.doorEnd, "host", 4), 4);  // the host goes on talking to the caller
      EXPECT_TRUE(t.peer->WaitFor("host"));
    }
  }
}

// A host that writes DOOR32.SYS and hands the socket over: the door speaks
// telnet on it without TARNWICK_PORT; a garbled file is the open error, its
// reason in the caller log.
TEST(TelnetCall, Door32SysNamesTheSocket) {
  {
    TelnetCall t(TelnetPeer::Policy::kAgree);
    std::ofstream(t.run.layout.nodeDir + "/door32.sys")
        << "2\r\n" << t.doorEnd << "\r\n38400\r\nHost 1.0\r\n1\r\nJOHN\r\nJOHN\r\n20\r\n60\r\n1\r\n1\r\n";
    t.Start({{"TARNWICK_PORT", ""}});
    ASSERT_TRUE(t.ToPrompt()) << t.peer->Data();
    EXPECT_EQ(Commands(t.peer->Commands().begin(), t.peer->Commands().begin() + 5), kOffers);
    ASSERT_TRUE(t.Type("q\r", "Returning to PCBoard..."));
    EXPECT_EQ(t.run.door->Wait(), 0);
  }
  {
    TelnetCall t(TelnetPeer::Policy::kAgree);
    std::ofstream(t.run.layout.nodeDir + "/DOOR32.SYS") << "2\r\nsocket\r\n";
    t.Start({{"TARNWICK_PORT", ""}});
    EXPECT_EQ(t.run.door->Wait(), 255);
    EXPECT_THAT(t.run.door->Output(), HasSubstr("Error:\x1b[1;33H6"));  // "Error Opening Com Port - Error: 6"
    EXPECT_THAT(t.run.CallerLog(), HasSubstr("DOOR32.SYS line 2 is not a descriptor number"));
  }
}

}  // namespace
}  // namespace tw
