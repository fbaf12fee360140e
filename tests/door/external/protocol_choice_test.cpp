/*
 * Checks how a caller's transfer protocol is listed, picked, stored as the default and resolved to
 * a position in the protocol table. ChooseProtocol shows the list and reads one letter from the
 * line; ResolveProtocol takes the default and falls back to that question only when it is allowed
 * to ask and the default cannot be used. Both depend on the table in the configuration, the
 * default letter in the user data and the error-corrected flag of the drop file, which
 * SetUpProtocols fills in together. Typed input is queued before the call, since the question is
 * answered from that queue.
 */
#include "door/external/protocol_choice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "door/command_loop.h"
#include "test_support/door_fixture.h"

namespace tw {
namespace {

using ::testing::HasSubstr;

// Zmodem, HS/Link (needs an error-correcting connection), Xmodem.
void SetUpProtocols(DoorFixture& f, char defaultLetter, bool errorCorrected) {
  // The last field says whether the protocol needs an error-corrected connection. The order
  // matters: the ResolveProtocol tests expect 0 for A, 1 for H and 2 for X.
  f.call.config.protocols = {
      {"A", "Zmodem", "sz #F#", "rz", "N"},
      {"H", "HS/Link", "hslink #F#", "hslink", "Y"},
      {"X", "Xmodem", "sx #F#", "rx #F#", "N"},
  };
  f.call.user.tpa.SetDefaultProtocol(defaultLetter);
  f.call.drop.SetFlagText(drop_field::kErrorCorrected, errorCorrected);
}

// Gives a plain bool, so that a test can compare it with the expectation of its case, true or
// false.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ChooseProtocol, ListsUsableProtocolsAndTakesOneLetter) {
  struct Case {
    const char* name;
    char defaultLetter;
    bool errorCorrected;
    const char* typed;
    // A blank means that nothing was chosen, whether the caller aborted or typed a letter that is
    // not on offer.
    char letter;
    // The arrow marks the default. When the default is hidden or not set, a None Selected row at
    // the end carries the arrow instead: default H without error correction lists A, X and then
    // that row.
    const char* list;
  } cases[] = {
      {"ARQ protocol hidden, default with it", 'H', false, "a\r", 'A',
       "\r\n\r\n  (A) Zmodem\r\n  (X) Xmodem\r\n=>    None Selected\r\n"},
      {"a hidden protocol cannot be typed", 'H', false, "h\r", ' ',
       "\r\n\r\n  (A) Zmodem\r\n  (X) Xmodem\r\n=>    None Selected\r\n"},
      {"error-corrected call shows it", 'H', true, "h\r", 'H',
       "\r\n\r\n  (A) Zmodem\r\n=>(H) HS/Link\r\n  (X) Xmodem\r\n"},
      {"the stand-in of a hidden entry", 'A', false, ".\r", ' ', "\r\n\r\n=>(A) Zmodem\r\n  (X) Xmodem\r\n"},
      {"Enter aborts", 'A', false, "\r", ' ', "=>(A) Zmodem"},
      {"unknown letter", 'A', false, "q\r", ' ', "=>(A) Zmodem"},
      {"no default", '\0', false, "X\r", 'X', "=>    None Selected"},
  };
  for (const auto& c : cases) {
    DoorFixture f;
    SetUpProtocols(f, c.defaultLetter, c.errorCorrected);
    FakeCallerLine& line = f.UseRemoteLine();
    line.QueueInput(c.typed);
    EXPECT_EQ(ChooseProtocol(f.call, ProtocolPurpose::kThisTransfer), c.letter) << c.name;
    EXPECT_THAT(line.output(), HasSubstr(c.list)) << c.name << "\n" << line.output();
    EXPECT_THAT(line.output(), HasSubstr("\r\nProtocol Type for Transfer, (Enter)=abort? ")) << c.name;
    EXPECT_EQ(f.call.user.tpa.DefaultProtocol(), c.defaultLetter) << c.name;  // a transfer choice is not stored
  }
}

TEST(ChooseProtocol, TheTCommandStoresANewDefault) {
  struct Case {
    const char* name;
    const char* typed;
    char stored;
    bool written;
  } cases[] = {
      {"another protocol", "x\r", 'X', true},
      {"the same one", "a\r", 'A', false},
      {"Enter keeps the default", "\r", 'A', false},
      {"a hidden protocol", "h\r", 'A', false},
  };
  for (const auto& c : cases) {
    DoorFixture f;
    SetUpProtocols(f, 'A', false);
    FakeCallerLine& line = f.UseRemoteLine();
    f.WriteUserFile();
    // Taken after the user file is written and before the question, so that any difference later
    // comes from the choice itself.
    const std::string stored = f.tmp.ReadFile("c/PCB/NODE1/USERS.SYS");
    line.QueueInput(c.typed);

    ChooseProtocol(f.call, ProtocolPurpose::kNewDefault);

    EXPECT_THAT(line.output(), HasSubstr("\r\nDefault Protocol Desired (Enter)=no change? ")) << c.name;
    EXPECT_EQ(f.call.user.tpa.DefaultProtocol(), c.stored) << c.name;
    // Xmodem can be named outright because x is the one answer in the table that changes the
    // default.
    EXPECT_EQ(Contains(line.output(), "\r\nDefault Protocol set to Xmodem\r\n"), c.written) << c.name;
    // Choosing the current default again, or a letter that is refused, must leave the file byte
    // for byte as it was.
    EXPECT_EQ(f.tmp.ReadFile("c/PCB/NODE1/USERS.SYS") != stored, c.written) << c.name;
  }

  // The same change once more, this time through the command loop, with the stored letter read
  // back from the file.
  DoorFixture f;
  SetUpProtocols(f, 'A', false);
  FakeCallerLine& line = f.UseRemoteLine();
  f.WriteUserFile();
  line.QueueInput("x\r");
  EXPECT_TRUE(RunCommand(f.call, 'T', ' '));
  EXPECT_EQ(f.call.user.tpa.DefaultProtocol(), 'X');
  HostUserData reread = f.call.user;
  ASSERT_TRUE(ReadUserFile(f.fs, "C:\\PCB\\NODE1", reread).ok());
  EXPECT_EQ(reread.tpa.DefaultProtocol(), 'X');
}

TEST(ResolveProtocol, TakesTheDefaultWhenItCanBeUsedAndAsksOtherwise) {
  struct Case {
    const char* name;
    char defaultLetter;
    bool errorCorrected;
    ProtocolQuestion question;
    const char* typed;  // nullptr: nothing may be asked
    // Position in config.protocols, or -1 for none. With kNever the default's position is returned
    // even if this call cannot use it: H gives 1 without error correction, where kAskWhenNeeded
    // asks.
    int index;
  } cases[] = {
      {"report only", 'X', false, ProtocolQuestion::kNever, nullptr, 2},
      {"report only, ARQ default", 'H', false, ProtocolQuestion::kNever, nullptr, 1},
      {"report only, no default", ' ', false, ProtocolQuestion::kNever, nullptr, -1},
      {"usable default", 'A', false, ProtocolQuestion::kAskWhenNeeded, nullptr, 0},
      {"ARQ default on an error-corrected call", 'H', true, ProtocolQuestion::kAskWhenNeeded, nullptr, 1},
      {"ARQ default otherwise asks", 'H', false, ProtocolQuestion::kAskWhenNeeded, "x\r", 2},
      {"unknown default asks", 'Q', false, ProtocolQuestion::kAskWhenNeeded, "a\r", 0},
      {"asked and aborted", '\0', false, ProtocolQuestion::kAskWhenNeeded, "\r", -1},
  };
  for (const auto& c : cases) {
    DoorFixture f;
    SetUpProtocols(f, c.defaultLetter, c.errorCorrected);
    FakeCallerLine& line = f.UseRemoteLine();
    if (c.typed != nullptr) line.QueueInput(c.typed);
    EXPECT_EQ(ResolveProtocol(f.call, c.question), c.index) << c.name;
    // The prompt has to appear exactly in the cases that queue an answer, so a needless question
    // fails as much as a missing one.
    EXPECT_EQ(Contains(line.output(), "Protocol Type for Transfer"), c.typed != nullptr) << c.name;
  }
}

TEST(ResolveProtocol, EdgesOfTheProtocolTable) {
  {
    DoorFixture f;  // no protocols at all: the empty list is still offered
    FakeCallerLine& line = f.UseRemoteLine();
    line.QueueInput("a\r");
    EXPECT_EQ(ResolveProtocol(f.call, ProtocolQuestion::kAskWhenNeeded), -1);
    EXPECT_THAT(line.output(), HasSubstr("=>    None Selected"));
  }
  {
    DoorFixture f;  // a letter used twice means its last entry
    f.call.config.protocols = {{"A", "First", "a", "a", "N"}, {"A", "Second", "b", "b", "N"}};
    f.call.user.tpa.SetDefaultProtocol('A');
    EXPECT_EQ(ResolveProtocol(f.call, ProtocolQuestion::kNever), 1);
    // Without a default the question is asked, which shows that a typed letter follows the same
    // last-entry rule as the default did above.
    f.call.user.tpa.SetDefaultProtocol('\0');
    FakeCallerLine& line = f.UseRemoteLine();
    line.QueueInput("a\r");
    EXPECT_EQ(ResolveProtocol(f.call, ProtocolQuestion::kAskWhenNeeded), 1);
  }
}

}  // namespace
}  // namespace tw
