/*
 * Asks for confirmation and then rebuilds the duplicate indexes while showing progress. The prompt
 * window stays open beneath the progress window, so they close in reverse order: RebuildAll closes
 * its own, then DupeRebuildDialog closes the prompt and redraws the title.
 */
#include "sysman/dupe_rebuild_dialog.h"

#include <string>

#include "kit/kit_form.h"
#include "shared/conference_table.h"
#include "sysman/dupe_rebuild.h"
#include "sysman/manager_frame.h"

namespace tw {

namespace {

const std::vector<std::string>& RebuildHelp() {
  static const std::vector<std::string> lines = {
      "Create Dupe-Checking Files",
      "",
      "Y then Enter or PgDn  rebuild every duplicate index",
      "N or Esc              leave without building",
  };
  return lines;
}

// Every conference with duplicate checking, with its progress lines scrolling
// up from the window's last row.
void RebuildAll(ManagerSession& s) {
  WindowKit& kit = s.kit;
  kit.OpenWindow(4, 10, 22, 70, s.Border(kBorderSingle), s.Colour(kColourBackground), s.Colour(kColourBackground));
  // Rows 4 to 22 less the two border rows leave 17 inside, numbered 0 to 16, so 16 is the last.
  kit.SetWindowCursor(16, 0);
  ConferenceTable conferences(s.fs, s.host.conferenceFile);
  // The rebuild runs to its end inside this call, so the callback refreshes after each piece of
  // text to show progress while the work goes on.
  const bool allBuilt =
      RebuildAllDupeIndexes(s.fs, s.host, s.config, conferences, kit.clock(), [&kit](std::string_view text) {
        kit.WindowPrint(text);
        kit.Refresh();
      });
  kit.Delay(8);
  if (!allBuilt) ShowMessage(s, {"Some Dupe-Checking Files could not be built:", "the old ones are kept."});
  kit.CloseWindow();
}

}  // namespace

void DupeRebuildDialog(ManagerSession& s) {
  WindowKit& kit = s.kit;
  HelpScope help(s, RebuildHelp());
  kit.ClearWindow();
  kit.CentreInWindow(0, s.Colour(kColourTitle), "Dupe File Create/Rebuild");
  kit.CentreInWindow(3, s.Colour(kColourLabel), "This Option will Create or Rebuild the Duplicate");
  kit.CentreInWindow(4, s.Colour(kColourLabel), "Checking Files.  This should be run periodiclly");
  kit.CentreInWindow(5, s.Colour(kColourLabel), "to remove old deleted messages from the file.");
  kit.CentreInWindow(20, s.Colour(kColourNote), "Press PG-DN to Build new Dupe-Checking Files");

  kit.OpenWindow(18, 18, 22, 61, s.Border(kBorderSingle), s.Colour(kColourMenu), s.Colour(kColourMenu));
  kit.PrintInWindow(1, 4, s.Colour(kColourLabel), "Make Dupe-Checking Files (Y/N) ? ");
  std::string answer = "Y";
  KitForm form(kit, s.Colour(kColourField), s.Colour(kColourFieldText));
  form.DefineField(1, 37, &answer, "Y", 'U', kFieldShow);
  const int code = form.ReadForm(kFormEnter);
  // Esc is tested as well as the answer, because the answer is preset to Y and may still read so
  // when the form is abandoned.
  if (code != kFormEscape && answer == "Y") RebuildAll(s);
  kit.CloseWindow();
  kit.ClearWindow();
  RedrawTitle(s);
}

}  // namespace tw
