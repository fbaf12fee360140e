#include "sysman/user_maintenance.h"

#include "sysman/manager_frame.h"

namespace tw {

// The screen itself comes with the USERS.INF editor.
void UserMaintenance(ManagerSession& s) { ShowMessage(s, {"User File/TPA Maintenance is not available yet."}); }

}  // namespace tw
