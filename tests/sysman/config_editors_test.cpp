// The configuration editors driven by keys, and what they leave in the
// configuration: the clean-up of each screen, and the mends to what the
// screens would otherwise store.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/key_decoder.h"
#include "shared/format.h"
#include "sysman/conference_editors.h"
#include "sysman/config_menu.h"
#include "sysman/general_editors.h"
#include "sysman/network_editor.h"
#include "test_support/manager_fixture.h"

namespace tw {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(PathsAndFilenames, DirectoriesGetTheirBackslashWhenLeft) {
  struct Case {
    const char* keys;  // typed into the emptied help-files field
    const char* stored;
  } cases[] = {
      {"c:\\pcb{Down}{Esc}", "C:\\PCB\\"},
      {"C:\\PCB\\{Down}{Esc}", "C:\\PCB\\"},
      {"{Down}{Esc}", ""},
      {"C:\\MY DIR{Down}{Esc}", "C:\\MY\\DIR"},
      {"C:\\PCB{Esc}", "C:\\PCB"},          // Esc does not leave the field: what was
                                            // typed is kept as typed
      {"C:\\A*B?{Down}{Esc}", "C:\\AB\\"},  // not in a file name: refused as typed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    ManagerFixture f;
    f.session.config.general.helpFilesDir.clear();
    EXPECT_TRUE(f.RunScreen(PathsAndFilenames, c.keys));
    EXPECT_EQ(f.session.config.general.helpFilesDir, c.stored);
    EXPECT_EQ(f.session.config.general.newsFile, "C:\\PCB\\TW\\TWNEWS");  // trimmed, as it was
  }
}

TEST(PathsAndFilenames, ABlankWorkDriveIsRefused) {
  ManagerFixture f;
  int field = -1;
  // Up from the first field wraps to the drive; blank it and try to leave.
  EXPECT_TRUE(f.RunScreen(PathsAndFilenames, "{Up}{Del}{Up}{Esc}"));
  EXPECT_EQ(f.kit.console.beeps(), 1);
  EXPECT_EQ(f.session.config.general.workDrive, 2);  // still C
  (void)field;
  ManagerFixture g;
  EXPECT_TRUE(g.RunScreen(PathsAndFilenames, "{Up}d{Up}{Esc}"));
  EXPECT_EQ(g.session.config.general.workDrive, 3);
}

TEST(FlagsAndBaudRates, ZeroLimitsBecomeDefaultsAndNumbersNeverWrap) {
  ManagerFixture f;
  GeneralConfig& g = f.session.config.general;
  g.defaultMsgsPerConf = {0, 0, 7, 0};
  g.maxMsgsPerPacket = {0, 1, 2, 3};
  // Fields: flag, credit, two flags, then the tables column by column.
  EXPECT_TRUE(f.RunScreen(FlagsAndBaudRates, "{Esc}"));
  EXPECT_EQ(g.defaultMsgsPerConf, (std::array<uint16_t, 4>{100, 100, 7, 100}));
  EXPECT_EQ(g.maxMsgsPerPacket, (std::array<uint16_t, 4>{300, 1, 2, 3}));

  struct Case {
    const char* name;
    const char* keys;
    uint16_t credit;
    int beeps;
  } cases[] = {
      {"a number stored", "{Down}42   {Esc}", 42, 0},
      {"blank keeps the old number", "{Down}{Del}{Del}{Del}{Del}{Del}{Esc}", 5, 0},
      {"above 16 bits: refused where it is left", "{Down}70000{Down}{Esc}", 5, 1},
      {"above 16 bits: kept however the form ends", "{Down}99999{Esc}", 5, 0},
      {"65535 fits", "{Down}65535{Down}{Esc}", 65535, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ManagerFixture m;
    EXPECT_TRUE(m.RunScreen(FlagsAndBaudRates, c.keys));
    EXPECT_EQ(m.session.config.general.repsForUploadCredit, c.credit);
    EXPECT_EQ(m.kit.console.beeps(), c.beeps);
  }
  ManagerFixture flags;
  EXPECT_TRUE(flags.RunScreen(FlagsAndBaudRates, "n{Down}{Down}y{Down}n{Esc}"));
  EXPECT_EQ(flags.session.config.general.flags, kGeneralSaveNetPointers);
}

TEST(CompressionMethods, NamesTrimmedCommandsKeptPadded) {
  ManagerFixture f;
  EXPECT_TRUE(f.RunScreen(CompressionMethods, "{Down}{Down}{Down}ARJ{Down}arj a{Esc}"));
  const ArchiverSlot& second = f.session.config.general.archivers[1];
  EXPECT_EQ(second.name, "ARJ");
  EXPECT_EQ(second.compressCommand, "arj a" + std::string(45, ' '));
  EXPECT_EQ(f.session.config.general.archivers[0].name, "ZIP");
}

TEST(ProtocolConfiguration, EntriesSortedByLetterAndEmptyOnesDropped) {
  ManagerFixture f;
  // Page 1 holds Y and Z; the third entry gets a name but no letter, the
  // fourth the letter M. Page 2's first entry becomes A.
  const std::string fields5 = "{Down}{Down}{Down}{Down}{Down}";
  EXPECT_TRUE(f.RunScreen(ProtocolConfiguration, fields5 + fields5 + "{Down}Nameless" +
                                                     "{Down}{Down}{Down}{Down}m{Down}Mmodem" +
                                                     "{PgDn}a{Down}Amodem{PgUp}{PgUp}{PgDn}{Esc}"));
  const DoorConfig& c = f.session.config;
  ASSERT_EQ(c.header.protocolCount, 4);
  EXPECT_EQ(c.protocols[0].letter, "A");
  EXPECT_EQ(c.protocols[0].name, "Amodem");
  EXPECT_EQ(c.protocols[0].arq, "N");  // an empty flag is first set to N
  EXPECT_EQ(c.protocols[1].letter, "M");
  EXPECT_EQ(c.protocols[2].letter, "Y");
  EXPECT_EQ(c.protocols[3].letter, "Z");
  EXPECT_TRUE(c.protocols[4].Unused());
  EXPECT_EQ(c.protocols[4].name, "");  // the nameless entry is gone
}

TEST(ProtocolConfiguration, PagesWrapAround) {
  struct Case {
    const char* keys;
    const char* page;
  } cases[] = {{"{PgUp}", "Page 5 of 5"}, {"{PgUp}{PgDn}", "Page 1 of 5"}, {"{PgDn}{PgDn}", "Page 3 of 5"}};
  for (const auto& c : cases) {
    ManagerFixture f;
    EXPECT_FALSE(f.RunScreen(ProtocolConfiguration, c.keys));
    EXPECT_EQ(f.Row(1).substr(66, 11), c.page);
  }
}

TEST(NetworkConfiguration, AddingEditingAndTheListOfSixtyFour) {
  ManagerFixture f;
  // The list holds Local, HarbourNet and (Add Network).
  EXPECT_TRUE(f.RunScreen(NetworkConfiguration, "{End}{Enter}FidoNet{Down}FN{Down}A tag line{Esc}{Esc}"));
  DoorConfig& c = f.session.config;
  ASSERT_EQ(c.header.networkCount, 3);
  EXPECT_EQ(c.networks[2].name, "FidoNet");
  EXPECT_EQ(c.networks[2].code, "FN");
  EXPECT_EQ(c.networks[2].tagline, "A tag line");

  ManagerFixture empty;
  EXPECT_TRUE(empty.RunScreen(NetworkConfiguration, "{End}{Enter}{Down}XX{Esc}{Esc}"));
  EXPECT_EQ(empty.session.config.header.networkCount, 2);  // no name, not counted

  ManagerFixture full;
  DoorConfig& fc = full.session.config;
  for (int i = 2; i < 64; ++i) fc.networks[static_cast<size_t>(i)] = {Format("Net %d", i + 1), "NN", "", {}};
  fc.header.networkCount = 64;
  std::vector<std::string> shown;
  full.kit.kit.SetIdleHook([&] { shown.push_back(full.Row(22).substr(6, 19)); });
  EXPECT_TRUE(full.RunScreen(NetworkConfiguration, "{End}{Enter}Last one{Esc}{Esc}"));
  EXPECT_EQ(fc.networks[63].name, "Last one");  // the 64th network, scrolled to and edited
  EXPECT_EQ(fc.header.networkCount, 64);
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[1], "64) Net 64         ");  // the bottom line: no (Add Network) after it
}

TEST(ConferencesIndividually, DaysFlagsPagesAndTheNetwork) {
  ManagerFixture f;
  DoorConfig& c = f.session.config;
  c.conferences[1].flagsAndDays = 0;
  c.conferences[1].SetDaysToKeep(10);
  // Conference 0's letters, then its days, then conference 1's letters.
  EXPECT_TRUE(f.RunScreen(ConferencesIndividually, "{Down}{Down}{Del}ED{Down}300{Down}{Esc}"));
  EXPECT_EQ(f.kit.console.beeps(), 1);  // 300 does not fit in eight bits
  EXPECT_EQ(c.conferences[1].flagsAndDays & kConfFlagMask, kConfIgnoreEcho | kConfCheckDupes | kConfNoYourMail);
  EXPECT_EQ(c.conferences[1].DaysToKeep(), 10);  // 300 was refused: not 44

  ManagerFixture g;
  EXPECT_TRUE(g.RunScreen(ConferencesIndividually, "{Down}{Bs}{Bs}{Bs}255{Esc}"));
  EXPECT_EQ(g.session.config.conferences[0].DaysToKeep(), 255);

  ManagerFixture last;
  EXPECT_FALSE(last.RunScreen(ConferencesIndividually, "{PgUp}"));
  EXPECT_EQ(last.Row(1).substr(66, 13), "Page  2 of  2");  // PgUp on the first page shows the last

  ManagerFixture net;
  // F2 on conference 0, pick the second network: the page shows its code.
  EXPECT_FALSE(net.RunScreen(ConferencesIndividually, "{F2}{Down}{Enter}"));
  EXPECT_EQ(net.session.config.conferences[0].network, 1);
  EXPECT_EQ(net.Row(8).substr(24, 2), "HN");
}

TEST(ConferencesIndividually, AConferenceWithAllSixFlagsKeepsThemAll) {
  ManagerFixture f;
  f.session.config.conferences[3].flagsAndDays = 0x2F | (7 << 6);
  EXPECT_TRUE(f.RunScreen(ConferencesIndividually, "{Esc}"));
  EXPECT_EQ(f.session.config.conferences[3].flagsAndDays, 0x2F | (7 << 6));
}

TEST(ConferencesByRange, ActionsOverARange) {
  struct Case {
    const char* name;
    RangeAnswers answers;
    bool applied;
    uint16_t flags3;  // conference 3's flag bits afterwards (it starts with F and D)
    int days3;
  } cases[] = {
      {"A with E adds E", {"2", "4", "N", "Y", "E", "N", "0", "A"}, true, 0x25, 7},
      {"D with D clears Check Dupes only", {"2", "4", "N", "Y", "D", "N", "0", "D"}, true, 0x01, 7},
      {"S sets exactly", {"2", "4", "N", "Y", "YD", "N", "0", "S"}, true, 0x20, 7},
      {"days N leaves the days", {"2", "4", "N", "N", "", "N", "99", "A"}, true, 0x21, 7},
      {"days Y sets them", {"2", "4", "N", "N", "", "Y", "99", "A"}, true, 0x21, 99},
      {"days 300 keep theirs", {"2", "4", "N", "N", "", "Y", "300", "A"}, true, 0x21, 7},
      {"reversed range", {"4", "2", "N", "Y", "E", "N", "0", "A"}, false, 0x21, 7},
      {"past the highest", {"2", "30", "N", "Y", "E", "N", "0", "A"}, false, 0x21, 7},
      {"negative first", {"-1", "4", "N", "Y", "E", "N", "0", "A"}, false, 0x21, 7},
      {"blank first counts as 0", {"", "4", "N", "Y", "E", "N", "0", "A"}, true, 0x25, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorConfig config;
    config.conferences.resize(30);
    config.conferences[3].flagsAndDays = 0x21 | (7 << 6);
    EXPECT_EQ(ApplyRange(c.answers, 0, 29, config), c.applied);
    EXPECT_EQ(config.conferences[3].flagsAndDays & kConfFlagMask, c.flags3);
    EXPECT_EQ(config.conferences[3].DaysToKeep(), c.days3);
  }
}

TEST(ConferencesByRange, TheScreenPicksTheNetworkAndAppliesOnPgDn) {
  ManagerFixture f;
  // First 2, last 4, adjust network Y (pick HarbourNet), then PgDn.
  EXPECT_TRUE(f.RunScreen(ConferencesByRange, "2{Down}4{Down}y{Down}{Down}{Enter}{PgDn}"));
  for (int n : {2, 3, 4}) EXPECT_EQ(f.session.config.conferences[static_cast<size_t>(n)].network, 1) << n;
  EXPECT_EQ(f.session.config.conferences[5].network, 0);
  EXPECT_EQ(f.session.rangeNetwork, 1);  // kept for the rest of the run

  ManagerFixture refused;
  EXPECT_FALSE(refused.RunScreen(ConferencesByRange, "-1{Down}"));
  EXPECT_EQ(refused.kit.console.beeps(), 1);
  EXPECT_EQ(refused.kit.kit.screen().Cursor().row, 6);  // still on the first field

  ManagerFixture escaped;
  DoorConfig before = escaped.session.config;
  EXPECT_TRUE(escaped.RunScreen(ConferencesByRange, "0{Down}9{Down}{Down}y{Esc}"));
  EXPECT_EQ(escaped.session.config.conferences, before.conferences);
}

TEST(SavePrompt, EscOrNoThrowsEveryChangeAwayAndYesSaves) {
  struct Case {
    const char* name;
    const char* answer;
    bool saved;
  } cases[] = {
      {"Esc", "{Esc}", false}, {"N", "n{Enter}", false}, {"Y", "{Enter}", true}, {"y on PgDn", "y{PgDn}", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ManagerFixture f;
    // Configuration menu, Flags and Baud Rates: upload credit 7; back, and the prompt.
    EXPECT_TRUE(f.Run(std::string("{Enter}b{Down}7    {Esc}{Esc}") + c.answer + "{Esc}"));
    EXPECT_EQ(f.Saved().general.repsForUploadCredit, c.saved ? 7 : 5);
    EXPECT_EQ(f.session.config.general.repsForUploadCredit, c.saved ? 7 : 5);  // discarded means reloaded
  }
}

TEST(SavePrompt, AFailedSaveSaysWhyAndKeepsTheChanges) {
  ManagerFixture f;
  f.session.config.general.repsForUploadCredit = 9;
  f.session.config.path = "C:\\PCB\\GONE\\TARNWICK.DAT";
  std::vector<std::string> screens;
  f.kit.kit.SetIdleHook([&] {
    for (const std::string& row : f.kit.kit.screen().Rows()) screens.push_back(row);
  });
  EXPECT_FALSE(f.RunScreen([](ManagerSession& s) { SavePrompt(s) ? void() : throw KitEnd{7}; }, "{Enter}x"));
  EXPECT_EQ(f.session.config.general.repsForUploadCredit, 9);
  bool told = false;
  for (const std::string& s : screens) {
    if (s.find("TARNWICK.DAT not saved") == std::string::npos) continue;
    told = true;
    EXPECT_THAT(s, Not(HasSubstr("\n"))) << "the text's line end shown as a character: " << s;
  }
  EXPECT_TRUE(told);
  EXPECT_EQ(f.Saved().general.repsForUploadCredit, 5);
}

TEST(ConfigurationMenu, EnteringReloadsAndTheBarRemembers) {
  ManagerFixture f;
  f.session.config.general.repsForUploadCredit = 1234;  // not in the file
  EXPECT_FALSE(f.Run("{Enter}{Down}{Down}"));
  EXPECT_EQ(f.session.config.general.repsForUploadCredit, 5);
  ManagerFixture g;
  // Choose C, leave it, the menu comes back with the bar on C; leave, discard, main menu again on A.
  EXPECT_FALSE(g.Run("{Enter}c{Esc}"));
  EXPECT_EQ(g.kit.kit.screen().At(10, 23).attr, 0x3E);  // row of C
}

TEST(MainMenu, ReportGenerationCannotBeChosen) {
  ManagerFixture f;
  EXPECT_FALSE(f.Run("dD{Down}{Down}{Down}"));
  EXPECT_EQ(f.kit.kit.screen().At(8, 23).attr, 0x3E);  // past D the bar wrapped to A
  EXPECT_EQ(f.kit.kit.WindowCount(), 2u);              // still in the main menu
  ManagerFixture g;
  EXPECT_TRUE(g.Run("{Esc}"));
  EXPECT_EQ(g.kit.kit.WindowCount(), 0u);
  EXPECT_EQ(g.kit.kit.screen().Rows()[0], "");  // the screen cleared on the way out
}

}  // namespace
}  // namespace tw
