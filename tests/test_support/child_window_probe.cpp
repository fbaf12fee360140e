/*
 * Copies the screen model as soon as the inner runner returns, and cuts the child window's text
 * out of that copy on request.
 */
#include "test_support/child_window_probe.h"

#include "door/screen/child_output_window.h"

namespace tw {

int ScreenProbeRunner::Run(const ChildLaunch& childLaunch, const ChildHooks& hooks) {
  int status = inner_.Run(childLaunch, hooks);
  // A full copy, since screen_ refers to the live screen, which goes on changing.
  last_ = screen_;
  return status;
}

std::vector<std::string> ScreenProbeRunner::WindowLines() const {
  std::vector<std::string> lines;
  const ScreenRect& t = kChildTextArea;
  for (int row = t.top; row <= t.bottom; ++row) {
    std::string line =
        last_.RowText(row).substr(static_cast<size_t>(t.left), static_cast<size_t>(t.right - t.left + 1));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    // Drops empty lines until the first text; later ones stay, keeping the spacing.
    if (lines.empty() && line.empty()) continue;
    lines.push_back(line);
  }
  return lines;
}

std::string ScreenProbeRunner::WindowText() const {
  std::string text;
  for (const std::string& line : WindowLines()) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

}  // namespace tw
