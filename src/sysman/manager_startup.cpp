/*
 * Fills a session from the files and the environment, then runs the screens on it.
 * LoadManagerFiles must succeed before RunManagerScreens, which uses the border setting, colours
 * and configuration it prepares. Failures of the host's or the door's configuration stop the
 * start-up; the colour file and the board identity have fallbacks.
 */
#include "sysman/manager_startup.h"

#include <algorithm>

#include "platform/dos_file.h"
#include "platform/key_decoder.h"
#include "platform/text.h"
#include "shared/board_identity.h"
#include "shared/conference_table.h"
#include "sysman/display_file_editor.h"
#include "sysman/main_menu.h"
#include "sysman/manager_frame.h"

namespace tw {

void ParseManagerArguments(const std::vector<std::string>& args, ManagerSession& s) {
  for (const std::string& arg : args) {
    if (EqualsIgnoreCase(arg, "-S")) s.snowFree = true;
    if (EqualsIgnoreCase(arg, "-B")) s.biosOutput = true;
  }
}

bool IsNoBoxSetting(const std::string& box) { return EqualsIgnoreCase(box, "NO"); }

void ReadColourFile(const DosFileSystem& fs, ColourTable& colours) {
  DosFile file = DosFile::Open(fs, kColourFileName, kOpenRead);
  if (!file) return;
  ColourTable read = colours;
  // A short read replaces only its first entries: 5 bytes change colours 0 to 4. With a count of 0
  // or less the loop does not run.
  int64_t got = file.ReadFully(read.data(), read.size());
  for (int64_t i = 0; i < got; ++i) colours[static_cast<size_t>(i)] = read[static_cast<size_t>(i)];
}

Status LoadManagerFiles(ManagerSession& s, const ManagerEnvironment& env) {
  // Comes first because the home path and highest conference it reads are needed below.
  if (Status failed = ReadHostConfig(s.fs, s.host); !failed.ok()) return failed;
  if (Status failed = LoadConfig(s.fs, s.host.homePath, s.host.highestConference, ConfigUser::kManager, s.config);
      !failed.ok()) {
    return failed;
  }
  ReadColourFile(s.fs, s.colours);

  ConferenceTable conferences(s.fs, s.host.conferenceFile);
  // Conferences count from 0, so a highest number of 9 needs 10 names.
  s.conferenceNames.assign(size_t{s.host.highestConference} + 1, std::string());
  for (size_t n = 0; n < s.conferenceNames.size(); ++n) {
    std::string name = conferences.GetConference(static_cast<int>(n)).Name();
    // Longer names are cut to 13 characters.
    if (name.size() >= kConferenceNameSlot) name.resize(kConferenceNameSlot - 1);
    s.conferenceNames[n] = name;
  }
  conferences.Release();
  s.flagLetters.assign(s.conferenceNames.size(), std::string());

  s.noBox = IsNoBoxSetting(env.box);
  // A malformed TARNWICK.CFG is the door's to report; the editor falls back.
  BoardIdentity identity;
  std::string configured;
  if (LoadBoardIdentity(s.fs, s.host.homePath, identity).ok()) configured = identity.editor;
  s.editorCommand = ChooseEditorCommand(configured, env.visual, env.editor);
  return Status::Ok();
}

void ReloadConfig(ManagerSession& s) {
  if (Status failed = LoadConfig(s.fs, s.host.homePath, s.host.highestConference, ConfigUser::kManager, s.config);
      !failed.ok()) {
    ShowMessage(s, {TrimTrailingBlanks(failed.failure().text)});
  }
}

void RunManagerScreens(ManagerSession& s) {
  WindowKit& kit = s.kit;
  // The hooks refer to the session, so they are removed again on the way out.
  if (!s.noBox) kit.SetIdleHook([&s] { DrawStatusLine(s); });
  kit.SetHotKey(kKeyF1, [&s] { ShowHelp(s); });
  kit.OpenWindow(0, 0, 24, 79, s.Border(kBorderDouble), s.Colour(kColourBackground), s.Colour(kColourBackground));
  RedrawTitle(s);
  MainMenu(s);
  // Leaving: the screen cleared in the attribute under the cursor, the cursor at the top left.
  kit.SetIdleHook({});
  kit.SetHotKey(kKeyF1, {});
  kit.ShowCursor();
  kit.CloseWindow();
  ScreenPos at = kit.screen().Cursor();
  // The column is limited because the cursor may stand just past the last one, where there is no
  // cell to read.
  kit.ClearDisplay(kit.screen().At(at.row, std::min(at.column, kScreenColumns - 1)).attr);
  kit.screen().SetCursor({0, 0});
  kit.Refresh();
}

}  // namespace tw
