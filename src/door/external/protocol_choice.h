// Which transfer protocol a transfer uses, and the T command that sets the
// caller's default. A protocol that needs an error-correcting connection is
// hidden on a call without one.
#pragma once

namespace tw {

struct DoorCall;

enum class ProtocolQuestion {
  kNever,          // only the caller's default (the last entry with its letter)
  kAskWhenNeeded,  // the default when this connection can use it, else the caller chooses
};

// The index of the protocol entry to use, or -1.
int ResolveProtocol(DoorCall& call, ProtocolQuestion question);

enum class ProtocolPurpose {
  kNewDefault,    // the T command: a letter other than the default becomes it and is saved
  kThisTransfer,  // only for the transfer at hand
};

// Lists the protocols and reads one letter; the chosen letter (upper case),
// or a blank when nothing usable was chosen. Enter leaves the default as it is.
char ChooseProtocol(DoorCall& call, ProtocolPurpose purpose);

}  // namespace tw
