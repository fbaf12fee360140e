/*
 * Shows the configured networks as a list and lets the sysop edit or add them directly in the
 * session's configuration. NetworkConfiguration rebuilds the lines, hands them to the picker and
 * passes the chosen index to EditNetwork, round after round until Esc. PickNetwork shows the same
 * window but just returns the index for another editor to use. Indexes count from 0 in the code
 * and from 1 on the screen, and header.networkCount decides which slots count as networks.
 */
#include "sysman/network_editor.h"

#include "kit/kit_form.h"
#include "kit/kit_list.h"
#include "platform/text.h"
#include "shared/format.h"
#include "sysman/manager_frame.h"

namespace tw {
namespace {

const std::vector<std::string>& NetworkHelp() {
  static const std::vector<std::string> kLines = {
      "Up, Down        move the bar; PgUp, PgDn, Home, End scroll the list",
      "Enter           edit the network under the bar",
      "                (Add Network) adds one; a network needs a name",
      "Esc             back to the menu",
  };
  return kLines;
}

const std::vector<std::string>& EditNetworkHelp() {
  static const std::vector<std::string> kLines = {
      "Up, Down, Tab   go from field to field",
      "Backspace, Del  delete; Ins switches insert and overwrite",
      "Esc             back to the list, keeping what you typed",
  };
  return kLines;
}

void DrawListFrame(ManagerSession& s) {
  WindowKit& kit = s.kit;
  kit.ClearWindow(s.Colour(kColourMenu));
  kit.DrawHorizontalLine(1, 0, 68, kBorderDoubleSides, s.Colour(kColourMenu));
  kit.CentreInWindow(0, s.Colour(kColourMenuTitle), "Network Selections");
  kit.PrintAt(23, 6, s.Colour(kColourHelpLine), "   Use arrow keys to move bar, press ENTER to select, ESC to exit   ");
}

// The coordinates lie inside the window both callers open first, so that window has to be open.
// The result is the index into lines, negative when the sysop leaves with Esc.
int PickFromNetworkLines(ManagerSession& s, const std::vector<std::string>& lines, int start) {
  return PickFromList(s.kit, 8, 6, 22, 73, kBorderNone, s.Colour(kColourMenuItem), s.Colour(kColourMenuItem),
                      s.Colour(kColourMenuBar), lines, start);
}

// k may equal networkCount, which means the first free slot, but it has to stay below
// kNetworkSlots because it indexes networks unchecked.
void EditNetwork(ManagerSession& s, int k) {
  WindowKit& kit = s.kit;
  HelpScope help(s, EditNetworkHelp());
  DoorConfig& c = s.config;
  NetworkEntry& net = c.networks[static_cast<size_t>(k)];
  kit.CentreInWindow(0, s.Colour(kColourMenuTitle), Format("     Edit Network #%d     ", k + 1));
  kit.PrintAt(23, 6, s.Colour(kColourHelpLine), "                         ESC to Exit                                ");
  kit.PrintInWindow(4, 4, s.Colour(kColourLabel), "Network Name :");
  kit.PrintInWindow(5, 4, s.Colour(kColourLabel), "Network Code :");
  kit.PrintInWindow(10, 4, s.Colour(kColourLabel), "Tagline:");
  KitForm form(kit, s.Colour(kColourField), s.Colour(kColourFieldText));
  // The form works on the configuration's own strings through these pointers, so there is no copy
  // to fall back on: Esc ends the form and keeps the text.
  form.DefineField(4, 19, &net.name, std::string(15, '*'), 0, kFieldShow);
  form.DefineField(5, 19, &net.code, "**", 0, kFieldShow);
  form.DefineField(11, 0, &net.tagline, std::string(68, '*'), 0, kFieldShow);
  form.ReadForm(kFormEscOnly);
  // Trimming comes before the test below, so a name of blanks counts as no name. With 3 networks
  // the added one has k = 3 and raises the count to 4; editing an existing one leaves the count
  // alone.
  net.name = TrimTrailingBlanks(net.name);
  net.code = TrimTrailingBlanks(net.code);
  net.tagline = TrimTrailingBlanks(net.tagline);
  // A network added without a name is not counted.
  if (!net.name.empty() && k + 1 > c.header.networkCount) c.header.networkCount = static_cast<uint8_t>(k + 1);
}

}  // namespace

std::vector<std::string> NetworkLines(const DoorConfig& config) {
  std::vector<std::string> lines;
  // The second bound keeps the index inside the slots even if the stored count is larger.
  for (int i = 0; i < config.header.networkCount && i < static_cast<int>(kNetworkSlots); ++i) {
    lines.push_back(Format("%2d) %-15s", i + 1, config.networks[static_cast<size_t>(i)].name.c_str()));
  }
  return lines;
}

std::string NetworkCode(const DoorConfig& config, int network) {
  if (network < 0 || network >= config.header.networkCount) return "";
  return config.networks[static_cast<size_t>(network)].code;
}

std::string NetworkName(const DoorConfig& config, int network) {
  if (network < 0 || network >= config.header.networkCount) return "";
  return config.networks[static_cast<size_t>(network)].name;
}

int PickNetwork(ManagerSession& s, int start) {
  WindowKit& kit = s.kit;
  HelpScope help(s, NetworkHelp());
  kit.OpenWindow(4, 5, 23, 74, s.Border(kBorderDoubleSides), s.Colour(kColourMenu), s.Colour(kColourMenu));
  DrawListFrame(s);
  std::vector<std::string> lines = NetworkLines(s.config);
  if (start < 0 || start >= static_cast<int>(lines.size())) start = 0;
  int picked = PickFromNetworkLines(s, lines, start);
  kit.CloseWindow();
  return picked;
}

void NetworkConfiguration(ManagerSession& s) {
  WindowKit& kit = s.kit;
  HelpScope help(s, NetworkHelp());
  kit.ClearWindow(s.Colour(kColourBackground));
  RedrawTitle(s);
  kit.OpenWindow(4, 5, 23, 74, s.Border(kBorderDoubleSides), s.Colour(kColourMenu), s.Colour(kColourMenu));
  int line = 0;
  for (;;) {
    // EditNetwork draws over this same window, and it may change a name or the count, so frame and
    // lines are made anew each round.
    DrawListFrame(s);
    std::vector<std::string> lines = NetworkLines(s.config);
    const int count = static_cast<int>(lines.size());
    // The extra line's index equals the count, so picking it hands EditNetwork the first free
    // slot: with 5 networks it reads " 6)" and gives 5. With all slots taken it is left out, which
    // keeps k in range.
    if (count < static_cast<int>(kNetworkSlots)) lines.push_back(Format("%2d) (Add Network)  ", count + 1));
    int k = PickFromNetworkLines(s, lines, line);
    if (k < 0) break;
    line = k;
    EditNetwork(s, k);
  }
  kit.CloseWindow();
  kit.ClearWindow(s.Colour(kColourBackground));
  RedrawTitle(s);
}

}  // namespace tw
