/*
 * Runs the configuration menu as a loop around the editors, which all work on the one
 * configuration in the session. It is loaded once on entry, so changes made in one editor are
 * still there in the next. Leaving goes through SavePrompt, whose result decides whether the loop
 * ends: after a failed save the menu comes back without loading again, which would lose the
 * changes.
 */
#include "sysman/config_menu.h"

#include "kit/kit_form.h"
#include "kit/kit_menu.h"
#include "platform/text.h"
#include "sysman/conference_editors.h"
#include "sysman/general_editors.h"
#include "sysman/manager_frame.h"
#include "sysman/manager_startup.h"
#include "sysman/network_editor.h"
#include "sysman/selection_editors.h"

namespace tw {
namespace {

struct ConfigItem {
  char letter;
  const char* text;
  void (*screen)(ManagerSession&);
};
// A row's position is its menu tag, its screen row less 3, and the index that starts its editor: D
// has tag 3 and stands on row 6. Moving a row therefore moves all three, but not its letter.
const ConfigItem kConfigItems[] = {
    {'A', " Paths and Filenames", PathsAndFilenames},
    {'B', " Flags and Baud Rates", FlagsAndBaudRates},
    {'C', " Compression Methods", CompressionMethods},
    {'D', " Network Configuration", NetworkConfiguration},
    {'E', " Conference Config, Individual", ConferencesIndividually},
    {'F', " Conference Config, By Range", ConferencesByRange},
    {'G', " Protocol Configuration", ProtocolConfiguration},
    {'H', " Files Configuration", FilesConfiguration},
    {'I', " Bulletin Configuration", BulletinConfiguration},
};
constexpr int kConfigItemCount = static_cast<int>(sizeof kConfigItems / sizeof kConfigItems[0]);

}  // namespace

void ConfigurationMenu(ManagerSession& s) {
  WindowKit& kit = s.kit;
  HelpScope help(s, MenuHelp());
  ReloadConfig(s);
  for (;;) {
    OpenMenuWindow(s, "Configuration Menu");
    KitMenu menu(kit);
    for (int tag = 0; tag < kConfigItemCount; ++tag) {
      kit.PrintInWindow(3 + tag, 15, s.Colour(kColourMenuItem), std::string(1, kConfigItems[tag].letter));
      menu.AddMenuItem(3 + tag, 17, kConfigItems[tag].text, kConfigItems[tag].letter, tag);
    }
    menu.EndMenu(s.configMenuTag, 31, s.Colour(kColourMenuItem), s.Colour(kColourMenuItem),
                 s.Colour(kColourNotSelectable), s.Colour(kColourMenuBar));
    kit.HideCursor();
    int tag = menu.RunMenu();
    // A negative tag means no item was chosen. The prompt opens over the menu window, so the menu
    // window is closed after it.
    if (tag < 0) {
      bool done = SavePrompt(s);
      kit.CloseWindow();
      if (done) return;
      continue;
    }
    kit.CloseWindow();
    s.configMenuTag = tag;
    kConfigItems[tag].screen(s);
  }
}

bool SavePrompt(ManagerSession& s) {
  WindowKit& kit = s.kit;
  kit.OpenWindow(18, 18, 22, 61, kBorderSingle, s.Colour(kColourBackground), s.Colour(kColourBackground));
  kit.PrintInWindow(1, 4, s.Colour(kColourLabel), "Save configuration files (Y/N) ?");
  KitForm form(kit, s.Colour(kColourField), s.Colour(kColourFieldText));
  std::string answer = "Y";
  form.DefineField(1, 37, &answer, "Y", 'U', kFieldShow);
  int code = form.ReadForm(kFormEnter);
  bool done = true;
  if (code != kFormEscape && answer == "Y") {
    if (Status failed = SaveConfig(s.fs, s.config); !failed.ok()) {
      ShowMessage(s, {TrimTrailingBlanks(failed.failure().text), "",
                      "The changes are kept in memory:", "leave the menu again to save them."});
      done = false;
    }
  } else {
    // The editors have already changed the configuration in memory, so discarding means loading it
    // again.
    ReloadConfig(s);
  }
  kit.CloseWindow();
  return done;
}

}  // namespace tw
