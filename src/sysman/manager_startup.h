// The manager's start-up and its way out: switches, the host's and the
// door's configuration, the colour file, the conference names, BOX, then the
// background window, the title and the main menu.
#pragma once

#include <string>
#include <vector>

#include "shared/failure.h"
#include "sysman/manager_session.h"

namespace tw {

inline constexpr char kColourFileName[] = "PCBSM.CLR";

// What start-up takes from the environment.
struct ManagerEnvironment {
  std::string box;     // BOX
  std::string visual;  // VISUAL
  std::string editor;  // EDITOR
};

// "-S" and "-B" in any case; every other argument is ignored.
void ParseManagerArguments(const std::vector<std::string>& args, ManagerSession& session);
// BOX=NO in any case.
bool IsNoBoxSetting(const std::string& box);
// Up to 23 bytes of PCBSM.CLR in the current directory over the built-in
// colours; a missing or short file leaves the rest.
void ReadColourFile(const DosFileSystem& fs, ColourTable& colours);

// Reads PCBOARD.DAT (its failure is returned with its exit code), loads
// TARNWICK.DAT (creating it when there is none), the colour file and the
// conference names, and takes BOX and the editor from the environment.
Status LoadManagerFiles(ManagerSession& session, const ManagerEnvironment& env);

// The screens: background window, title, status line and main menu, until
// the sysop leaves it; then the screen is cleared.
void RunManagerScreens(ManagerSession& session);

// Discards the configuration in memory and loads it again from its file.
void ReloadConfig(ManagerSession& session);

}  // namespace tw
