// The networks of the configuration (name, code, tagline), and the list the
// conference editors pick a network from.
#pragma once

#include <string>
#include <vector>

#include "sysman/manager_session.h"

namespace tw {

// "%2d) %-15s" for every network, numbered from 1.
std::vector<std::string> NetworkLines(const DoorConfig& config);

// The network list in the menu window; the network chosen, -1 on Esc. A
// start past the networks starts on the first.
int PickNetwork(ManagerSession& session, int start);

// The two-letter code of a conference's network, "" for a network number at
// or past the count (no network).
std::string NetworkCode(const DoorConfig& config, int network);
std::string NetworkName(const DoorConfig& config, int network);

// Network Configuration: pick a network, or "(Add Network)" while there are
// fewer than 64, and edit it.
void NetworkConfiguration(ManagerSession& session);

}  // namespace tw
