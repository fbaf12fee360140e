#include "door/reply/control_message.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>

#include "door/reply/reply_header.h"
#include "test_support/reply_board.h"

namespace tw {
namespace {

ReplyHeader Control(int conference, const std::string& subject, const std::string& to = "TARNWICK") {
  Reply r = CallerReply(conference, subject);
  r.to = to;
  return HeaderOf(r);
}

TEST(ReplyHeaderTest, ControlNamesFillTheWholeFieldInAnyCase) {
  for (const char* to : {"TARNWICK", "tarnwick", "QMAIL", "TomCat"})
    EXPECT_TRUE(Control(0, "ADD", to).IsControlMessage());
  for (const char* to : {"TARNWICK DOOR", "TARN", "ALL", ""}) EXPECT_FALSE(Control(0, "ADD", to).IsControlMessage());
}

TEST(HandleControlMessageTest, OneTableOfCommands) {
  struct Case {
    const char* subject;
    int conference = 1;
    uint8_t flagsBefore = kConfPriority | kConfSelected | kConfOnlyToYou;
    uint8_t flagsAfter;
    std::optional<int32_t> pointer = std::nullopt;  // after; empty: left at 77
    const char* printed = "";
    int options = -1;  // bulletin, new files, own messages afterwards as bits 0..2; -1: unchanged
  };
  const uint8_t P = kConfPriority, S = kConfSelected, Y = kConfOnlyToYou, A = kConfToAll;
  const Case cases[] = {
      {.subject = "ADD", .flagsAfter = P | S, .printed = "CONF1           Added...\r\n"},
      {.subject = "add 0", .flagsAfter = P | S, .pointer = 0, .printed = "CONF1           Added...\r\n"},
      {.subject = "ADD 25", .flagsAfter = P | S, .pointer = 25},
      {.subject = "ADD -20", .flagsAfter = P | S, .pointer = 1180},  // the last 20 of 1200
      {.subject = "ADD -5000", .flagsAfter = P | S, .pointer = 0},
      {.subject = "ADD many", .flagsAfter = P | S},  // not a number: the pointer stays
      {.subject = "Y -50",
       .flagsAfter = P | S | Y,
       .pointer = 1150,
       .printed = "CONF1           Added for Yours...\r\n"},
      {.subject = "YA", .flagsAfter = P | S | Y | A, .printed = "CONF1           Added for Yours and All...\r\n"},
      {.subject = "YES", .flagsAfter = P | S | Y, .printed = "CONF1           Added for Yours...\r\n"},
      {.subject = "D", .flagsAfter = P, .printed = "CONF1           Dropped...\r\n"},
      {.subject = "DROP 100", .flagsAfter = P},  // the number is no pointer for a drop
      {.subject = "B ON", .flagsAfter = P | S | Y, .options = 0b001},
      {.subject = "b yes", .flagsAfter = P | S | Y, .options = 0b001},
      {.subject = "F on", .flagsAfter = P | S | Y, .options = 0b010},
      {.subject = "O YES", .flagsAfter = P | S | Y, .options = 0b100},
      {.subject = "F maybe", .flagsAfter = P | S | Y, .options = 0b000},
      {.subject = "F", .flagsAfter = P | S | Y, .options = 0b000},
      {.subject = "RESET", .flagsAfter = P | S | Y, .printed = "CONF1           RESET Not Supported...\r\n"},
      {.subject = "RESET 5", .conference = 3, .flagsBefore = 0, .flagsAfter = 0},  // may not use it: not a word
      {.subject = "ADD", .conference = 3, .flagsBefore = 0, .flagsAfter = 0},  // may not use it: ignored
      {.subject = "ADD", .conference = -1, .flagsBefore = 0, .flagsAfter = 0},
      {.subject = "ADD", .conference = 700, .flagsBefore = 0, .flagsAfter = 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.subject) + " in " + std::to_string(c.conference));
    ReplyBoard b;
    b.f.call.user.ClearWorkBit(WorkField::kUsable, 3);
    std::vector<NewMessage> base;
    for (int n = 1100; n <= 1200; ++n) base.push_back(TestMessage(n));
    b.board.WriteBase(1, base);
    HostUserData& user = b.f.call.user;
    const int conf = c.conference >= 0 && c.conference < 4 ? c.conference : 1;
    user.SetConferenceFlags(conf, c.flagsBefore);
    user.SetPointer(conf, 77);
    user.tpa.SetBulletinScan(false);
    user.tpa.SetNewFilesScan(false);
    user.tpa.SetOwnMessages(false);

    HandleControlMessage(b.f.call, Control(c.conference, c.subject));
    EXPECT_EQ(user.ConferenceFlags(conf), c.flagsAfter);
    EXPECT_EQ(user.Pointer(conf), c.pointer.value_or(77));
    if (*c.printed) {
      EXPECT_EQ(b.line.output(), c.printed);
    }
    if (c.options >= 0) {
      EXPECT_EQ(user.tpa.BulletinScan(), (c.options & 1) != 0);
      EXPECT_EQ(user.tpa.NewFilesScan(), (c.options & 2) != 0);
      EXPECT_EQ(user.tpa.OwnMessages(), (c.options & 4) != 0);
    }
  }
}

// What a control subject does, in words: the line shown without the
// conference name, the selection letters after it, the options it switched.
std::string ControlEffect(const std::string& subject) {
  ReplyBoard b;
  HostUserData& user = b.f.call.user;
  user.SetConferenceFlags(1, kConfPriority | kConfSelected | kConfOnlyToYou);
  user.tpa.SetBulletinScan(false);
  user.tpa.SetNewFilesScan(true);
  user.tpa.SetOwnMessages(false);
  HandleControlMessage(b.f.call, Control(1, subject));
  std::string effect = b.line.output();
  if (effect.rfind("CONF1           ", 0) == 0) effect = effect.substr(16);
  if (effect.size() >= 5 && effect.compare(effect.size() - 5, 5, "...\r\n") == 0) effect.resize(effect.size() - 5);
  const uint8_t flags = user.ConferenceFlags(1);
  std::string letters;
  if (flags & kConfPriority) letters += 'P';
  if (flags & kConfSelected) letters += 'S';
  if (flags & kConfOnlyToYou) letters += 'Y';
  if (flags & kConfToAll) letters += 'A';
  if (letters != "PSY") effect += " [" + letters + "]";
  if (user.tpa.BulletinScan()) effect += " bulletins on";
  if (!user.tpa.NewFilesScan()) effect += " new files off";
  if (user.tpa.OwnMessages()) effect += " own on";
  return effect.empty() ? "none" : effect;
}

// The command is the first letter of the first word (Y also looks at the
// second letter), in either case, after any blanks; the rest of the word is
// not read.
TEST(HandleControlMessageTest, SubjectLettersToTheirCommand) {
  struct Case {
    std::string subject;
    const char* effect;
  } cases[] = {
      {"ADD", "Added [PS]"},
      {"A", "Added [PS]"},
      {"add", "Added [PS]"},
      {"ANYTHING", "Added [PS]"},
      {"ADD 5", "Added [PS]"},
      {"   ADD", "Added [PS]"},
      {"\tADD", "Added [PS]"},
      {"Y", "Added for Yours"},
      {"Y?", "Added for Yours"},
      {"YOURS", "Added for Yours"},
      {"Y A", "Added for Yours"},  // the A is the argument, not the second letter
      {"YA", "Added for Yours and All [PSYA]"},
      {"ya", "Added for Yours and All [PSYA]"},
      {"YALL", "Added for Yours and All [PSYA]"},
      {"DROP", "Dropped [P]"},
      {"DELETE", "Dropped [P]"},
      {"d", "Dropped [P]"},
      {"BULL ON", " bulletins on"},
      {"b on", " bulletins on"},
      {"BULL", "none"},
      {"BULL MAYBE", "none"},
      {"FILES OFF", " new files off"},
      {"F NO", " new files off"},
      {"OWN YES", " own on"},
      {"O ON", " own on"},
      {"RESET", "RESET Not Supported"},
      {"HELLO", "HELLO Not Supported"},
      {"XADD", "XADD Not Supported"},
      {"", "Blank Command Not Supported"},
      {"   ", "Blank Command Not Supported"},
      {std::string(25, ' ') + "ADD", "Blank Command Not Supported"},  // past the 25 characters the command is not read
      {std::string(22, ' ') + "ADD", "Added [PS]"},
      {std::string("\0ADD", 4), "Blank Command Not Supported"},
      {"R\x1b[2J", "R [2J Not Supported"},  // the caller's bytes never reach the screen as they are
      {"@X0CRESET", "@X0CRESET Not Supported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.subject + "\"");
    EXPECT_EQ(ControlEffect(c.subject), c.effect);
  }
}

// DOOR.ID tells readers these words: each must reach its own row, in any case.
TEST(HandleControlMessageTest, EveryAdvertisedWordNamesItsOwnCommand) {
  for (const ControlCommand& command : kControlCommands) {
    if (command.advertised == nullptr) continue;
    SCOPED_TRACE(command.advertised);
    EXPECT_EQ(FindControlCommand(command.advertised), &command);
    std::string lower = command.advertised;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(FindControlCommand(lower), &command);
  }
}

// A word the door does not act on is told on the screen and in the caller
// log, and changes nothing else.
TEST(HandleControlMessageTest, AnUnsupportedWordIsLogged) {
  ReplyBoard b;
  HandleControlMessage(b.f.call, Control(2, "RESET 100"));
  EXPECT_EQ(b.line.output(), "CONF2           RESET Not Supported...\r\n");
  EXPECT_NE(b.f.CallerLog().find("Control Not Supported: (2) RESET"), std::string::npos);
}

// A control message changes a FORCE conference too, for the rest of the
// call, as readers have always had it (start-up selects it again); only
// TODOOR.EXT keeps it selected (todoor_file_test.cpp).
TEST(HandleControlMessageTest, AForcedConferenceFollowsTheControlMessage) {
  const uint8_t S = kConfSelected, Y = kConfOnlyToYou, A = kConfToAll;
  const struct {
    const char* subject;
    uint8_t flagsAfter;
    int32_t pointer;
    const char* printed;
  } cases[] = {
      {"DROP", 0, 77, "CONF1           Dropped...\r\n"},
      {"YA", S | Y | A, 77, "CONF1           Added for Yours and All...\r\n"},
      {"ADD -20", S, 1180, "CONF1           Added...\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.subject);
    ReplyBoard b;
    std::vector<NewMessage> base;
    for (int n = 1100; n <= 1200; ++n) base.push_back(TestMessage(n));
    b.board.WriteBase(1, base);
    HostUserData& user = b.f.call.user;
    b.f.call.config.conferences[1].SetFlag(kConfForce, true);
    user.SetConferenceFlags(1, S);
    user.SetPointer(1, 77);
    HandleControlMessage(b.f.call, Control(1, c.subject));
    EXPECT_EQ(user.ConferenceFlags(1), c.flagsAfter);
    EXPECT_EQ(user.Pointer(1), c.pointer);
    EXPECT_EQ(b.line.output(), c.printed);
  }
}

TEST(HandleControlMessageTest, ANegativePointerForABaseThatCannotBeReadLeavesThePointer) {
  ReplyBoard b;
  std::remove(b.f.HostPath(b.board.BaseFile(2)).c_str());
  b.f.call.user.SetPointer(2, 40);
  HandleControlMessage(b.f.call, Control(2, "ADD -20"));
  EXPECT_EQ(b.f.call.user.Pointer(2), 40);
  EXPECT_TRUE(b.f.call.user.ConferenceFlags(2) & kConfSelected);
}

}  // namespace
}  // namespace tw
