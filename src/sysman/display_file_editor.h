// F2 and F3 on the display-file fields: the sysop's text editor on the file
// (F3: its graphics variant, the name with G appended), started without a
// shell on the terminal, which it gets as it was before the manager took it.
#pragma once

#include <string>
#include <string_view>

#include "sysman/manager_session.h"

namespace tw {

inline constexpr char kDefaultEditor[] = "vi";

// TARNWICK.CFG's EDITOR, else VISUAL, else EDITOR, else vi.
std::string ChooseEditorCommand(const std::string& configured, const std::string& visual, const std::string& editor);

// The host path to edit for a field's text, or why there is none.
struct DisplayFileTarget {
  std::string hostPath;
  std::string problem;
};
DisplayFileTarget FindDisplayFile(const DosFileSystem& fs, std::string_view fieldText, bool graphics);

// Runs the editor; a problem shows on the hint line (row 22) instead.
void EditDisplayFile(ManagerSession& session, std::string_view fieldText, bool graphics);

}  // namespace tw
