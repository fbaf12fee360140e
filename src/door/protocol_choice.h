// Which transfer protocol a transfer uses, and the T command that sets the
// caller's default. A protocol that needs an error-correcting connection is
// hidden on a call without one.
#pragma once

namespace tw {

struct DoorCall;

// The index of the protocol entry to use, or -1. Without ask only the
// caller's default (the last entry with its letter). With ask the default
// is taken when it can be used on this connection; otherwise the caller
// chooses from the list.
int ResolveProtocol(DoorCall& call, bool ask);

// Lists the protocols and reads one letter; the chosen letter (upper case),
// or a blank when nothing usable was chosen. For the T command (forTransfer
// false) a letter other than the default becomes the default and is saved;
// Enter leaves the default as it is.
char ChooseProtocol(DoorCall& call, bool forTransfer);

}  // namespace tw
