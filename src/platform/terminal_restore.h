// Gives the sysop's terminal back when the program ends without running
// destructors: an exit() from inside a call, or a signal that would end the
// program. Without this a door that ends that way leaves the sysop's shell in
// raw mode on a blank alternate screen.
//
// This is process-wide on purpose: there is one sysop terminal, and exit and
// signal handlers can only reach state of their own. The keyboard arms the
// terminal modes, the display the bytes that leave its screen.
#pragma once

#include <termios.h>

#include <string_view>

namespace tw {

// Terminal modes to put back on fd at such an end.
void ArmModeRestore(int fd, const termios& saved);
void DisarmModeRestore();

// Bytes to write to fd at such an end (at most 63 are kept).
void ArmScreenRestore(int fd, std::string_view bytes);
void DisarmScreenRestore();

// Does now what an unexpected end would do, and disarms both. Safe inside a
// signal handler.
void RestoreTerminalNow();

}  // namespace tw
