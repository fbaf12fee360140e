// The general settings of the configuration: Paths and Filenames, Flags and
// Baud Rates, Compression Methods and Protocol Configuration. They change the
// configuration in memory; the save prompt writes it.
#pragma once

#include "sysman/manager_session.h"

namespace tw {

void PathsAndFilenames(ManagerSession& session);
void FlagsAndBaudRates(ManagerSession& session);
void CompressionMethods(ManagerSession& session);
void ProtocolConfiguration(ManagerSession& session);

// Before the Flags and Baud Rates fields are built: a 0 in the default or
// maximum tables becomes 100 (messages per conference) or 300 (per packet).
void ReplaceZeroMessageLimits(GeneralConfig& general);

}  // namespace tw
