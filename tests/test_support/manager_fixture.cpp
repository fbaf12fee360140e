/*
 * Drives the manager's screens inside the test process. The constructor checks the demo board and
 * loads the session from it. Run and RunScreen then turn a key script into codes, push them all on
 * the scripted console and call the screen code, which reads them until it returns or the console
 * ends it with KitEnd. Session and windows live on between calls, so a later run carries on from
 * the state an earlier one left.
 */
#include "test_support/manager_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "platform/key_decoder.h"

namespace tw {

std::vector<uint16_t> ParseKeys(std::string_view text) {
  static const std::map<std::string, uint16_t> kNames = {
      {"Enter", kKeyEnter},
      {"Esc", kKeyEsc},
      {"Up", kKeyUp},
      {"Down", kKeyDown},
      {"Left", kKeyLeft},
      {"Right", kKeyRight},
      {"Home", kKeyHome},
      {"End", kKeyEnd},
      {"PgUp", kKeyPgUp},
      {"PgDn", kKeyPgDn},
      {"CtrlPgUp", kKeyCtrlPgUp},
      {"CtrlPgDn", kKeyCtrlPgDn},
      {"F1", kKeyF1},
      {"F2", kKeyF2},
      {"F3", kKeyF3},
      {"Tab", kKeyTab},
      {"ShiftTab", kKeyShiftTab},
      {"Bs", kKeyBackspace},
      {"Del", kKeyDel},
      {"Ins", kKeyIns},
      {"Space", ' '},
      {"AltB", 0x3000},
      {"AltF", 0x2100},
      {"AltJ", 0x2400},
      {"AltL", 0x2600},
      {"AltP", 0x1900},
      {"AltR", 0x1300},
      {"AltS", 0x1F00},
      {"AltT", 0x1400},
  };
  std::vector<uint16_t> keys;
  // A name runs from the brace to the next closing one: for "{Up}a" at i = 0, end is 3, the name
  // is the two characters from 1, and i = 3 lets the loop go on at "a".
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '{') {
      keys.push_back(static_cast<uint8_t>(text[i]));
      continue;
    }
    size_t end = text.find('}', i);
    std::string name(text.substr(i + 1, end - i - 1));
    auto it = kNames.find(name);
    // A misspelt name stops the test here instead of reaching the screens as other keys.
    if (it == kNames.end()) throw std::invalid_argument("no key named " + name);
    keys.push_back(it->second);
    i = end;
  }
  return keys;
}

BoardOptions ManagerBoardOptions() {
  BoardOptions o = SmallBoardOptions();
  o.conferences = 30;
  o.messagesPerConference = 3;
  return o;
}

ManagerFixture::ManagerFixture(BoardOptions options, ManagerEnvironment env) : board(options) {
  // The layout is checked first because the session is loaded from the files that it put on the
  // board.
  if (!board.layout.ok()) throw std::runtime_error(board.layout.error);
  if (Status failed = LoadManagerFiles(session, env); !failed.ok()) throw std::runtime_error(failed.failure().text);
}

bool ManagerFixture::Run(std::string_view keys) {
  for (uint16_t k : ParseKeys(keys)) kit.console.Push(k);
  try {
    RunManagerScreens(session);
    return true;
  } catch (const KitEnd&) {
    return false;
  }
}

bool ManagerFixture::RunScreen(void (*screen)(ManagerSession&), std::string_view keys) {
  for (uint16_t k : ParseKeys(keys)) kit.console.Push(k);
  // A second call on the same fixture finds the background window still open and does not stack
  // another one.
  if (kit.kit.WindowCount() == 0) {
    kit.kit.OpenWindow(0, 0, 24, 79, session.Border(kBorderDouble), session.Colour(kColourBackground),
                       session.Colour(kColourBackground));
  }
  try {
    screen(session);
    return true;
  } catch (const KitEnd&) {
    return false;
  }
}

DoorConfig ManagerFixture::Saved() const {
  DoorConfig c;
  // Reads the file afresh into a new DoorConfig, so the result shows what was written to disk, not
  // what the session holds in memory.
  Status failed = LoadConfig(board.fs, session.host.homePath, session.host.highestConference, ConfigUser::kDoor, c);
  EXPECT_TRUE(failed.ok());
  return c;
}

}  // namespace tw
