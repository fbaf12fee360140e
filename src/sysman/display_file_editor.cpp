/*
 * Finds the host file behind a display-file field and runs an editor on it. FindDisplayFile
 * returns either a path or a problem text, and EditDisplayFile goes on only while the problem is
 * empty, so the first one met is the one shown.
 */
#include "sysman/display_file_editor.h"

#include "platform/child_process.h"
#include "platform/text.h"

namespace tw {

std::string ChooseEditorCommand(const std::string& configured, const std::string& visual, const std::string& editor) {
  for (const std::string* choice : {&configured, &visual, &editor}) {
    // Tested after splitting, so a setting that yields no words is passed over; the chosen string
    // is returned whole, arguments included.
    if (!SplitCommandLine(*choice).empty()) return *choice;
  }
  return kDefaultEditor;
}

DisplayFileTarget FindDisplayFile(const DosFileSystem& fs, std::string_view fieldText, bool graphics) {
  std::string name = TrimTrailingBlanks(fieldText);
  if (name.empty()) return {"", "No file name in this field"};
  if (graphics) name += 'G';
  if (name.size() >= 2 && name[1] == ':') {
    const char letter = UpperAscii(name[0]);
    if (letter < 'A' || letter > 'Z' || !fs.IsMapped(letter - 'A' + 1)) {
      return {"", std::string("Drive ") + letter + ": is not mapped (TARNWICK_DRIVE_" + letter + ")"};
    }
  }
  // An existing file comes first; failing that, a name that could be created is accepted, so the
  // editor can start a new file.
  if (std::optional<std::string> existing = fs.Resolve(name)) return {*existing, ""};
  if (std::optional<std::string> created = fs.ResolveForCreate(name)) return {*created, ""};
  return {"", "No directory for " + name};
}

void EditDisplayFile(ManagerSession& s, std::string_view fieldText, bool graphics) {
  DisplayFileTarget target = FindDisplayFile(s.fs, fieldText, graphics);
  std::vector<std::string> argv = SplitCommandLine(s.editorCommand);
  if (target.problem.empty() && argv.empty()) target.problem = "No editor";
  if (target.problem.empty()) {
    // The path is added after the splitting, as one argument, so blanks in it do not break it up.
    argv.push_back(target.hostPath);
    int status = kChildNotStarted;
    s.kit.RunOutside([&] {
      status = s.children.RunOnTerminal(argv, ShellLaunch{s.fs.CurrentHostDirectory(), s.terminalFd});
    });
    if (status != kChildNotStarted) return;  // how the editor ended is its own business
    target.problem = "Cannot start the editor " + argv[0];
  }
  s.kit.CentreInWindow(22, s.Colour(kColourStatus), std::string(73, ' '));
  s.kit.CentreInWindow(22, s.Colour(kColourHint), "  " + target.problem + "  ");
  s.kit.Beep();
}

}  // namespace tw
