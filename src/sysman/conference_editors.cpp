/*
 * Edits per-conference settings in two ways: a paged form over the conferences, and a single form
 * whose answers are applied to a run of them. Both change only the session's configuration in
 * memory. In the paged editor a network changes at once, days are taken over when a page is left,
 * and flag letters wait in the session until Esc. The range editor collects text in RangeAnswers
 * and hands it to ApplyRange, which checks the range before it touches an entry.
 */
#include "sysman/conference_editors.h"

#include "kit/kit_form.h"
#include "platform/key_decoder.h"
#include "shared/format.h"
#include "sysman/field_rules.h"
#include "sysman/manager_frame.h"
#include "sysman/network_editor.h"

namespace tw {
namespace {

constexpr int kPerPage = 28;
constexpr const char* kLegend1 = "Ignore (E)cho Flag - (F)orce Conference - (N)ew User Conference";
constexpr const char* kLegend2 = "Ignore (P)cboard Registration - Allow (Y)our Mail - Check (D)upes";

const std::vector<std::string>& IndividualHelp() {
  static const std::vector<std::string> kLines = {
      "Up, Down, Tab   go from field to field",
      "PgUp, PgDn      the previous or next page of 28 conferences",
      "F2              choose the network of the conference",
      "Letters         E F N P Y D as the legend says; blank a letter",
      "                to take the flag away",
      "Days            how long duplicate records are kept (0-255)",
      "Esc             back to the menu, keeping what you typed",
  };
  return kLines;
}

const std::vector<std::string>& RangeHelp() {
  static const std::vector<std::string> kLines = {
      "Up, Down, Tab   go from field to field",
      "Y on Adjust Network picks the network for the range",
      "PgDn            apply to every conference of the range",
      "Esc             back to the menu, changing nothing",
  };
  return kLines;
}

// Builds the line under the headings, one run per column with a space between. The groups 5, 14,
// 5, 5, 4 give 33 dashes and 4 spaces, 37 columns; two more blanks put the right half 39 columns
// on, the offset the rows use.
std::string Dashes(std::initializer_list<int> groups) {
  std::string line;
  for (int g : groups) {
    if (!line.empty()) line += ' ';
    line += std::string(static_cast<size_t>(g), '\xC4');
  }
  return line;
}

void DrawLegend(ManagerSession& s) {
  s.kit.CentreInWindow(2, s.Colour(kColourNote), kLegend1);
  s.kit.CentreInWindow(3, s.Colour(kColourNote), kLegend2);
}

}  // namespace

// ---------------------------------------------------------------------------
// Conference Config, Individual

void ConferencesIndividually(ManagerSession& s) {
  WindowKit& kit = s.kit;
  DoorConfig& config = s.config;
  HelpScope help(s, IndividualHelp());
  const int highest = s.HighestConference();
  kit.ClearWindow(s.Colour(kColourBackground));
  kit.CentreInWindow(9, s.Colour(kColourNote), "Reading Conference Information...");
  // This also grows the configuration's table up to the highest conference, so the entries exist
  // before a form refers to them. The letters then stay apart from the configuration until Esc.
  for (int c = 0; c <= highest; ++c)
    s.flagLetters[static_cast<size_t>(c)] = ConferenceFlagLetters(ConferenceEntry(config, c));
  // The highest number is inclusive and counting starts at 0: 27 gives one page, 28 gives two.
  const int pages = highest / kPerPage + 1;
  int page = 0;
  for (;;) {
    kit.ClearWindow(s.Colour(kColourBackground));
    kit.CentreInWindow(0, s.Colour(kColourTitle), "Conference Config, Individual");
    kit.PrintAt(23, 1, s.Colour(kColourHelpLine),
                "      Use Arrow Keys, Pg-Up, Pg-Dn - F2 to Change Network - ESC to Exit       ");
    DrawLegend(s);
    kit.PrintInWindow(5, 1, s.Colour(kColourNote),
                      " Num    Conference    Net  Flags Days   Num    Conference    Net  Flags Days");
    kit.PrintInWindow(6, 1, s.Colour(kColourNote), Dashes({5, 14, 5, 5, 4}) + "  " + Dashes({5, 14, 5, 5, 4}));
    kit.PrintInWindow(0, 65, s.Colour(kColourNote), Format("Page %2d of %2d", page + 1, pages));

    KitForm form(kit, s.Colour(kColourField), s.Colour(kColourFieldText));
    std::vector<int> fieldConference;  // per field
    // The form edits these strings through pointers, so the vector has its full size from the
    // start and must not grow while the form lives.
    std::vector<std::string> days(kPerPage);
    for (int j = 0; j < kPerPage; ++j) {
      int c = kPerPage * page + j;
      if (c > highest) break;
      // On page 1, j 15 is conference 43, shown at row 8 of the right half, where b is 39.
      int row = 7 + j % 14, b = 39 * (j / 14);
      ConferenceConfig& conf = ConferenceEntry(config, c);
      kit.PrintInWindow(row, b + 1, s.Colour(kColourLabel),
                        Format("%5d %-14s", c, s.conferenceNames[static_cast<size_t>(c)].c_str()));
      kit.PrintInWindow(row, b + 23, s.Colour(kColourField), Format("%-2s", NetworkCode(config, conf.network).c_str()));
      form.DefineField(row, b + 28, &s.flagLetters[static_cast<size_t>(c)], kFlagLetterMask, 'U', kFieldShow);
      days[static_cast<size_t>(j)] = Format("%3d", conf.DaysToKeep());
      form.DefineField(row, b + 35, &days[static_cast<size_t>(j)], "%%%", 0, kFieldShow, NumberUpTo(kit, kMaxDays));
      // Pushed twice because each conference defines two fields, flags and then days: field 5 of
      // the first page is the days field of conference 2.
      fieldConference.push_back(c);
      fieldConference.push_back(c);
    }
    // The handler refers to this pass's form and field map, so it must be removed before they go
    // out of scope, both on the normal path and when ReadForm throws.
    kit.SetHotKey(kKeyF2, [&] {
      ConferenceConfig& conf = ConferenceEntry(config, fieldConference[static_cast<size_t>(form.CurrentField())]);
      int picked = PickNetwork(s, conf.network);
      if (picked >= 0) conf.network = static_cast<uint8_t>(picked);
    });
    int code;
    try {
      code = form.ReadForm(kFormPages);
    } catch (...) {
      kit.SetHotKey(kKeyF2, {});
      throw;
    }
    kit.SetHotKey(kKeyF2, {});
    // Days are stored whichever key ended the form, because the strings are rebuilt for the next
    // page. A blank field becomes 0, while 300, being over 255, keeps the old value.
    for (int j = 0; j < kPerPage && kPerPage * page + j <= highest; ++j) {
      ConferenceConfig& conf = ConferenceEntry(config, kPerPage * page + j);
      conf.SetDaysToKeep(
          StoreNumber(days[static_cast<size_t>(j)], static_cast<uint16_t>(conf.DaysToKeep()), kMaxDays, 0));
    }
    // Flags go back for all conferences, not just the page on show, since letters typed on earlier
    // pages are still waiting in the session.
    if (code == kFormEscape) {
      for (int c = 0; c <= highest; ++c)
        StoreConferenceFlagLetters(s.flagLetters[static_cast<size_t>(c)], ConferenceEntry(config, c));
      break;
    }
    // Pages wrap round: with three pages, PgUp on page 0 gives (0 + 3 - 1) % 3 = 2.
    if (code == kKeyPgUp) page = (page + pages - 1) % pages;
    if (code == kKeyPgDn) page = (page + 1) % pages;
  }
  kit.ClearWindow(s.Colour(kColourBackground));
  RedrawTitle(s);
}

// ---------------------------------------------------------------------------
// Conference Config, By Range

bool ApplyRange(const RangeAnswers& a, int rangeNetwork, int highest, DoorConfig& config) {
  // A field without a number counts as 0, so two blank answers select conference 0 alone. The
  // bounds are checked before the loop, so a refused range changes no entry: with a highest of 20,
  // 10 to 12 touches three entries and 10 to 21 none.
  long first = ScanNumber(a.first).value_or(0);
  long last = ScanNumber(a.last).value_or(0);
  if (first < 0 || last > highest || first > last) return false;
  bool days = a.adjustDays == "Y", network = a.adjustNetwork == "Y", flags = a.adjustFlags == "Y";
  std::optional<long> dayCount = ScanNumber(a.days);
  long keep = dayCount.value_or(0);
  for (long n = first; n <= last; ++n) {
    ConferenceConfig& conf = ConferenceEntry(config, static_cast<int>(n));
    // Days that do not fit their eight bits keep what each conference has.
    if (days && keep >= 0 && keep <= kMaxDays) conf.SetDaysToKeep(static_cast<int>(keep));
    if (network) conf.network = static_cast<uint8_t>(rangeNetwork);
    if (flags) ApplyRangeFlags(a.action.empty() ? 'A' : a.action[0], a.flags, conf);
  }
  return true;
}

void ConferencesByRange(ManagerSession& s) {
  WindowKit& kit = s.kit;
  HelpScope help(s, RangeHelp());
  kit.ClearWindow(s.Colour(kColourBackground));
  // Kept outside the loop so that the typed answers survive when the form ends on a key other than
  // Esc or PgDn and is built again.
  RangeAnswers answers;
  for (;;) {
    kit.CentreInWindow(0, s.Colour(kColourTitle), "Conference Config, Range");
    kit.PrintAt(23, 1, s.Colour(kColourHelpLine),
                "                     Press PGDN to continue or ESC to abort                   ");
    DrawLegend(s);
    kit.DrawHorizontalLine(16, 1, 76, kBorderDoubleSides, s.Colour(kColourMenu));
    kit.CentreInWindow(18, s.Colour(kColourNote), "[A] Will Add the Flags to the Selected Range of Conferences");
    kit.CentreInWindow(19, s.Colour(kColourNote), "[D] Will Delete the Flags from the Selected Range of Conferences");
    kit.CentreInWindow(20, s.Colour(kColourNote), "[S] Will Set the Flags in the Selected Range of Conferences");
    const uint8_t label = s.Colour(kColourLabel);
    kit.PrintInWindow(5, 14, label, "Number of First Conference to Configure :");
    kit.PrintInWindow(6, 14, label, "Number of Last  Conference to Configure :");
    kit.PrintInWindow(8, 14, label, "Adjust Network Assignment :      Network:");
    kit.PrintInWindow(10, 14, label, "  Adjust Conference Flags :        Flags:");
    kit.PrintInWindow(12, 14, label, " Adjust Days to Keep Dupes:         Days:");
    kit.PrintInWindow(14, 14, label, "[A]dd Flags, [D]elete Flags, [S]et Flags:");

    KitForm form(kit, s.Colour(kColourField), s.Colour(kColourFieldText));
    form.DefineField(5, 56, &answers.first, "*****", 0, kFieldShow, [&kit](std::string& text) {
      std::optional<long> n = ScanNumber(text);
      if (!n || *n >= 0) return 0;
      kit.Beep();
      return 1;
    });
    form.DefineField(6, 56, &answers.last, "****", 0, kFieldShow);
    // Y opens the network picker when the field is validated. The choice goes to the session, not
    // to the answers, and is handed to the picker the next time; cancelling turns the answer back
    // to N.
    form.DefineField(8, 42, &answers.adjustNetwork, "<YN>", 'U', kFieldShow, [&s](std::string& text) {
      if (text[0] == 'Y') {
        int picked = PickNetwork(s, s.rangeNetwork);
        if (picked < 0) {
          text = "N";
        } else {
          s.rangeNetwork = picked;
          s.kit.PrintInWindow(8, 56, s.Colour(kColourField), Format("%-16s", NetworkName(s.config, picked).c_str()));
        }
      }
      // Tested again rather than in an else, because a cancelled picker has just changed Y to N
      // and the old name must go then too. Sixteen blanks match the padded width of the name.
      if (text[0] != 'Y') s.kit.PrintInWindow(8, 56, s.Colour(kColourLabel), std::string(16, ' '));
      return 0;
    });
    form.DefineField(10, 42, &answers.adjustFlags, "<YN>", 'U', kFieldShow);
    form.DefineField(10, 56, &answers.flags, kFlagLetterMask, 'U', kFieldShow);
    form.DefineField(12, 42, &answers.adjustDays, "<YN>", 'U', kFieldShow);
    form.DefineField(12, 56, &answers.days, "%%%", 'U', kFieldShow, NumberUpTo(kit, kMaxDays));
    form.DefineField(14, 56, &answers.action, "<ADS>", 'U', kFieldShow);
    int code = form.ReadForm(kFormPages);
    if (code == kFormEscape) break;
    if (code == kKeyPgDn) {
      ApplyRange(answers, s.rangeNetwork, s.HighestConference(), s.config);
      break;
    }
  }
  kit.ClearWindow(s.Colour(kColourBackground));
  RedrawTitle(s);
}

}  // namespace tw
