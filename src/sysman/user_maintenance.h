// Main-menu item B: the callers' door records in the host's user-information
// file (browse, search, edit, save).
#pragma once

#include "sysman/manager_session.h"

namespace tw {

// Runs in the background window and returns to the main menu.
void UserMaintenance(ManagerSession& session);

}  // namespace tw
