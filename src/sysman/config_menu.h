// The configuration menu: the editors of the door's configuration, and the
// prompt that saves or discards what they changed.
#pragma once

#include "sysman/manager_session.h"

namespace tw {

// Loads the configuration afresh, runs the editors the sysop chooses, and on
// Esc asks whether to save.
void ConfigurationMenu(ManagerSession& session);

// "Save configuration files (Y/N) ?": Y saves, anything else or Esc throws
// every change away (the configuration is loaded again). False when the save
// failed: the changes are still in memory and the sysop was told why.
bool SavePrompt(ManagerSession& session);

}  // namespace tw
