// Everything one run of the manager works with: the window kit and the
// platform services, the host's configuration, the door's configuration in
// memory, the colour table and the conference name table, and what the
// screens remember between visits. One instance per run; every screen takes it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/window_kit.h"
#include "platform/child_process.h"
#include "platform/dos_path.h"
#include "shared/door_config.h"
#include "shared/host_config.h"
#include "sysman/user_search.h"

namespace tw {

// Indexes into the colour table (the host's colour file for its own manager
// holds these 23 attributes).
enum Colour : int {
  kColourBackground = 0,  // background window; small dialogs
  kColourStatus = 1,      // status line; blanking the hint line
  kColourTitle = 2,       // screen titles
  kColourMenu = 3,        // menu, list, jump and search windows
  kColourMenuTitle = 4,
  kColourMenuItem = 5,
  kColourMenuBar = 6,
  kColourHelpLine = 7,  // bottom help lines
  kColourNotSelectable = 8,
  kColourLabel = 10,      // field labels and prompts
  kColourField = 11,      // a form's first attribute; normal list lines
  kColourFieldText = 12,  // a form's second attribute; the current list line
  kColourNote = 13,       // shown values and notes
  kColourHint = 14,       // the F2/F3 hint line
  kColourHelpLabel = 20,  // " F1 = Help "
  kColourScrollTrack = 21,
  kColourScrollThumb = 22,
};
inline constexpr size_t kColourCount = 23;
using ColourTable = std::array<uint8_t, kColourCount>;
inline constexpr ColourTable kDefaultColours = {0x01, 0x03, 0x0C, 0x04, 0x0E, 0x0A, 0x3E, 0x4E, 0x07, 0x30, 0x0A, 0x03,
                                                0x4F, 0x07, 0x60, 0x20, 0x2F, 0x2E, 0x20, 0x4F, 0x0F, 0x70, 0x0F};

inline constexpr size_t kConferenceNameSlot = 14;  // a name of up to 13 characters
inline constexpr size_t kFlagLetterSlot = 6;

struct ManagerSession {
  ManagerSession(WindowKit& windowKit, DosFileSystem& fileSystem, ChildRunner& childRunner)
      : kit(windowKit), fs(fileSystem), children(childRunner) {}

  WindowKit& kit;
  DosFileSystem& fs;
  ChildRunner& children;
  int terminalFd = -1;  // the sysop's terminal, for the display-file editor

  // From start-up.
  bool snowFree = false;    // "-S": accepted, nothing to switch on a terminal
  bool biosOutput = false;  // "-B": likewise
  bool noBox = false;       // BOX=NO
  HostConfig host;
  DoorConfig config;
  ColourTable colours = kDefaultColours;
  std::vector<std::string> conferenceNames;  // conference 0 to the highest
  std::vector<std::string> flagLetters;      // a letter text per conference while an editor has them
  std::string editorCommand;                 // for the display files (see display_file_editor.h)

  // Remembered between screens.
  int mainMenuTag = 0;
  int configMenuTag = 0;
  int rangeNetwork = 0;
  UserSearchState userSearch;                         // the user editor's last search, for Alt-R
  std::vector<const std::vector<std::string>*> help;  // F1's lines, innermost screen last

  uint8_t Colour(int index) const { return colours[static_cast<size_t>(index)]; }
  // Windows with a single, double or mixed border have none in NoBoxMode.
  int Border(int border) const { return noBox && border <= kBorderDoubleSides ? kBorderNone : border; }
  int HighestConference() const { return static_cast<int>(conferenceNames.size()) - 1; }
};

// The lines F1 shows while a screen runs.
class HelpScope {
 public:
  HelpScope(ManagerSession& session, const std::vector<std::string>& lines) : session_(session) {
    session_.help.push_back(&lines);
  }
  ~HelpScope() { session_.help.pop_back(); }
  HelpScope(const HelpScope&) = delete;
  HelpScope& operator=(const HelpScope&) = delete;

 private:
  ManagerSession& session_;
};

}  // namespace tw
