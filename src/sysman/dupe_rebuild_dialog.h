// Main-menu item C: rebuilding every duplicate index from the message bases.
#pragma once

#include "sysman/manager_session.h"

namespace tw {

// Asks, rebuilds with progress in a window, and returns to the main menu.
void DupeRebuildDialog(ManagerSession& session);

}  // namespace tw
