// Looks at the local screen while an external program "runs": a runner that
// passes each run on to another one and keeps a copy of the screen as the
// program left it, before the door takes its window down again.
#pragma once

#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/screen_model.h"

namespace tw {

class ScreenProbeRunner : public ChildRunner {
 public:
  ScreenProbeRunner(ChildRunner& inner, const ScreenModel& screen) : inner_(inner), screen_(screen) {}

  int Run(const ChildLaunch& childLaunch, const ChildHooks& hooks) override;
  int RunShell(const ShellLaunch& childLaunch) override { return inner_.RunShell(childLaunch); }
  int RunOnTerminal(const std::vector<std::string>& argv, const ShellLaunch& where) override {
    return inner_.RunOnTerminal(argv, where);
  }

  // The screen at the end of the last run.
  const ScreenModel& LastScreen() const { return last_; }
  // The child window's text lines (rows 4-12, columns 4-75) at the end of
  // the last run, trailing blanks removed, empty lines at the top dropped.
  std::vector<std::string> WindowLines() const;
  std::string WindowText() const;  // the lines joined with '\n'

 private:
  ChildRunner& inner_;
  const ScreenModel& screen_;
  ScreenModel last_;
};

}  // namespace tw
