// The main menu: the configuration, the callers' door records and the
// duplicate indexes.
#pragma once

#include "sysman/manager_session.h"

namespace tw {

// Runs until Esc; the bar comes back on the item chosen last.
void MainMenu(ManagerSession& session);

}  // namespace tw
