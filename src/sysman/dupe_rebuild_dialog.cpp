#include "sysman/dupe_rebuild_dialog.h"

#include "sysman/manager_frame.h"

namespace tw {

// The dialog itself comes with the rebuild.
void DupeRebuildDialog(ManagerSession& s) { ShowMessage(s, {"Create Dupe-Checking Files is not available yet."}); }

}  // namespace tw
