/*
 * Lets the caller choose conferences, the mail wanted from each and the last-read pointers on a
 * paged screen. Run asks for a network, builds and sorts the list, then loops: draw the page if
 * needed, hold the dialog for the conference picked in the previous pass, and read the next
 * command. Changes go straight into call.user and are saved once, when the loop ends. On an ANSI
 * terminal the fixed rows and columns tie DrawPage, Entry and Dialog together, so a change of
 * layout in one must be followed in the others.
 */
#include "door/commands/conference_select.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "door/call/caller_records.h"
#include "door/call/door_call.h"
#include "door/call/line_input.h"
#include "door/call/output.h"
#include "door/download/packet_scan.h"
#include "shared/format.h"
#include "shared/message_base.h"

namespace tw {

namespace {

// Two columns of kPerColumn entries; EntryRow, HalfOffset and DrawPage all rely on this being
// twice kPerColumn.
constexpr size_t kPerPage = 30;
constexpr size_t kPerColumn = 15;
// Title, headings and rule take rows 1 to 3, the 15 entries rows 4 to 18 and the closing rule row
// 19, which leaves row 20 for the dialog.
constexpr int kFirstEntryRow = 4;
// Counted from 1 in the text Entry makes: number 5, blank, network 2, blank, name 13, blank, which
// is 23 characters before the pointer. The pointer's 6 and two blanks then put the flags at 32.
constexpr int kPointerColumn = 24;  // in the left half; the right half is 40 further
constexpr int kFlagsColumn = 32;
constexpr size_t kNameLength = 13;
// The dialog's rows under the page: the conference and its state, its
// network, then the counts with the questions right of them.
constexpr int kStateRow = 20, kNetworkRow = 21, kFirstQuestionRow = 22, kLastQuestionRow = 23;
// The label takes 22 characters, the padded name 16 and "Currently: " 11, so the state starts at
// column 50.
constexpr int kStateColumn = 50;      // after "Currently: "
constexpr int kMoreStateColumn = 53;  // the rest of a long state, right of the network's name
constexpr int kLastColumn = 78;
constexpr int kQuestionColumn = 38;

const std::string kRule(78, '-');

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Above any conference or network number.
constexpr uint32_t kNumberCeiling = 1u << 20;

// A pointer as "%6ld" scans it: blanks, a sign, digits.
std::optional<int32_t> ScanPointer(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  // A digit must follow the blanks and the sign, so "", "-" and "+ 5" give no value. Whatever
  // follows the digits is ignored: "12x" is 12.
  if (i >= text.size() || !IsDigit(text[i])) return std::nullopt;
  int64_t n = 0;
  // Clamping at each digit keeps n small enough that the next n * 10 cannot overflow 64 bits and
  // the result, negated or not, fits 32.
  for (; i < text.size() && IsDigit(text[i]); ++i) n = std::min<int64_t>(n * 10 + (text[i] - '0'), INT32_MAX);
  return static_cast<int32_t>(negative ? -n : n);
}

// Two kinds of index are in use: a position in shown_, which decides page, row and half, and a
// conference number, which indexes names_, paths_ and flagTexts_ and is what call_.user expects.
// shown_[position] turns the first into the second.
class ConferenceScreen {
 public:
  explicit ConferenceScreen(DoorCall& call)
      : call_(call), ansi_(call.drop.AnsiTerminal()), netSysop_(call.user.tpa.NetSysop()) {}

  void Run();

 private:
  bool ChooseNetwork();
  void BuildLists();
  // Rounds up, so 31 conferences make 2 pages. An empty list still counts as one page, which keeps
  // page 0 valid.
  size_t PageCount() const { return std::max<size_t>(1, (shown_.size() + kPerPage - 1) / kPerPage); }
  // A network sysop is exempt from forcing, so the same conference can be forced for one caller
  // and free for another.
  bool Forced(int c) const {
    return call_.config.ConferenceFor(static_cast<size_t>(c)).ForceConference() && !netSysop_;
  }
  void RebuildFlagText(int c) { flagTexts_[c] = ConferenceFlagText(call_.user.ConferenceFlags(c), Forced(c)); }
  std::string NetworkCode(int c) const;
  std::string NetworkName(int c) const;
  std::string Entry(size_t position) const;
  void DrawPage(size_t page);
  void Dialog(size_t position);
  void PrintState(uint8_t flags, bool rewrite);
  void ClearDetailRows();  // leaves the cursor at the first
  void Rewrite(int row, int column, const std::string& text);
  // After a read: the plain form goes on on a line of its own.
  void EndAnswer() {
    if (!ansi_) PrintText(call_, "\n");
  }
  // With HalfOffset this must match where DrawPage prints. Position 47 is 17 on its page: row 4 +
  // 2 = 6, and offset 40 for the right half.
  int EntryRow(size_t position) const { return kFirstEntryRow + static_cast<int>(position % kPerPage % kPerColumn); }
  int HalfOffset(size_t position) const { return static_cast<int>(position % kPerPage / kPerColumn) * 40; }

  DoorCall& call_;
  const bool ansi_;
  const bool netSysop_;
  int network_ = -1;  // -1: all networks
  ConferenceOrder order_ = ConferenceOrder::kByNumber;
  // BuildLists fills names_ and paths_ for every conference area, but flagTexts_ just for those in
  // shown_.
  std::vector<std::string> names_, paths_, flagTexts_;  // by conference number
  std::vector<uint16_t> shown_;                         // conference numbers in display order
};

// With one network or none nothing is asked and network_ stays -1. Enter also keeps all networks,
// in number order; choosing one switches to name order. An answer that fits nothing rings the bell
// and asks again.
bool ConferenceScreen::ChooseNetwork() {
  const DoorConfig& config = call_.config;
  const int count = std::min<int>(config.header.networkCount, static_cast<int>(kNetworkSlots));
  if (count <= 1) return true;
  for (;;) {
    ClearPage(call_);
    PrintText(call_, "Networks Available\n\n");
    for (int k = 0; k < count; ++k) {
      PrintFormat(call_, "  %d. @X02%s%s %s\n", k + 1, config.networks[k].code.c_str(), call_.host.textColour.c_str(),
                  config.networks[k].name.c_str());
    }
    PrintText(call_, "\n@X0ESelect a Network (@X0CEnter@X0E)=All? ");
    PrintTextColour(call_);
    std::string answer = ReadLine(call_, 2);
    if (answer.empty()) return true;
    int chosen = -1;
    std::optional<uint32_t> n = LeadingNumber(answer, kNumberCeiling);
    // A number in the list wins over a network code spelled with the same digits; anything else is
    // compared with the codes.
    if (n && *n >= 1 && *n <= static_cast<uint32_t>(count)) {
      chosen = static_cast<int>(*n) - 1;
    } else {
      for (int k = 0; k < count; ++k) {
        if (EqualsIgnoreCase(answer, TrimTrailingBlanks(config.networks[k].code))) chosen = k;
      }
    }
    if (chosen >= 0) {
      network_ = chosen;
      order_ = ConferenceOrder::kByName;
      return true;
    }
    PrintText(call_, "\a");
  }
}

// Must run after ChooseNetwork, since network_ filters the list. shown_ comes out in ascending
// conference number, so Run sorts only for name order.
void ConferenceScreen::BuildLists() {
  HostUserData& user = call_.user;
  const size_t areas = user.header.conferenceAreas;
  names_.assign(areas, {});
  paths_.assign(areas, {});
  flagTexts_.assign(areas, {});
  shown_.clear();
  for (size_t i = 0; i < areas; ++i) {
    const int c = static_cast<int>(i);
    ConferenceInfo info = call_.conferences->GetConference(c);
    // Sorting and the search by name work on this cut name, so an answer longer than 13 characters
    // matches nothing.
    names_[i] = info.Name().substr(0, kNameLength);
    paths_[i] = info.MessageBase();
    if (network_ >= 0 && call_.config.ConferenceFor(i).network != network_) continue;
    if (!user.WorkBit(WorkField::kUsable, c)) continue;
    shown_.push_back(static_cast<uint16_t>(i));
    // A network sysop always gets all mail.
    if (netSysop_) user.SetConferenceFlags(c, user.ConferenceFlags(c) & ~(kConfOnlyToYou | kConfToAll));
    RebuildFlagText(c);
  }
}

std::string ConferenceScreen::NetworkCode(int c) const {
  size_t n = call_.config.ConferenceFor(static_cast<size_t>(c)).network;
  // A network number outside the table gives an empty code rather than reading past the array.
  return n < kNetworkSlots ? call_.config.networks[n].code.substr(0, 2) : std::string();
}

std::string ConferenceScreen::NetworkName(int c) const {
  size_t n = call_.config.ConferenceFor(static_cast<size_t>(c)).network;
  return n < kNetworkSlots ? call_.config.networks[n].name : std::string();
}

// The visible text is 37 characters wide, and DrawPage adds three blanks to reach the 40 that
// HalfOffset counts on. The @X codes are not part of that width.
std::string ConferenceScreen::Entry(size_t position) const {
  const int c = shown_[position];
  const char* tc = call_.host.textColour.c_str();
  return Format("%5u @X02%2s%s %-13s %6ld  @X0F%-6s%s", static_cast<unsigned>(c), NetworkCode(c).c_str(), tc,
                names_[c].c_str(), static_cast<long>(call_.user.Pointer(c)), flagTexts_[c].c_str(), tc);
}

void ConferenceScreen::DrawPage(size_t page) {
  ClearPage(call_);
  PrintFormat(call_, "@X0DPage %2d of %2d              @X0FConference Select Screen            @X0ASort: @X0E%s \n",
              static_cast<int>(page + 1), static_cast<int>(PageCount()),
              order_ == ConferenceOrder::kByName ? "Alpha   " : "Numerical");
  PrintTextColour(call_);
  PrintText(call_, " Num Net Conference    Lst Rd  Flags     Num Net Conference    Lst Rd  Flags\n");
  PrintText(call_, kRule + "\n");
  // Every row ends in a newline even when it has no entry, so a short last page still puts the
  // closing rule on row 19.
  for (size_t r = 0; r < kPerColumn; ++r) {
    size_t left = page * kPerPage + r;
    size_t right = left + kPerColumn;
    if (left < shown_.size()) PrintText(call_, Entry(left) + "   ");
    if (right < shown_.size()) PrintText(call_, Entry(right));
    PrintText(call_, "\n");
  }
  PrintText(call_, kRule + "\n");
}

// The first drawing continues in the colour Dialog has just set; a rewrite comes after other
// output and so sets the colour itself.
void ConferenceScreen::PrintState(uint8_t flags, bool rewrite) {
  if (!(flags & kConfSelected)) {
    PrintText(call_, rewrite ? "@X0DNot Selected" : "Not Selected");
    return;
  }
  PrintText(call_, rewrite ? "@X0DSelected for " : "Selected for ");
  if (!(flags & kConfOnlyToYou)) {
    PrintText(call_, "All Mail");
    return;
  }
  PrintText(call_, "Mail to You ");
  if (!(flags & kConfToAll)) return;
  // Row 20 has no room left: the rest goes on row 21, right of the network name.
  if (ansi_) MoveCursor(call_, kNetworkRow, kMoreStateColumn);
  PrintText(call_, rewrite ? "and Mail TO: ALL  " : "and Mail TO: ALL ");
  // Back to row 20, because Dialog's next newline has to lead to row 21 for the network line. From
  // row 21 everything below would slip down a row.
  if (ansi_) MoveCursor(call_, kStateRow, kLastColumn);
}

void ConferenceScreen::ClearDetailRows() {
  for (int row = kStateRow; row <= kLastQuestionRow; ++row) {
    MoveCursor(call_, row, 0);
    ClearToLineEnd(call_);
  }
  MoveCursor(call_, kStateRow, 0);
}

void ConferenceScreen::Rewrite(int row, int column, const std::string& text) {
  MoveCursor(call_, row, column);
  PrintText(call_, text);
}

// Run has already drawn the page that holds position, so the ANSI rewrites land on its entry. A
// forced conference skips the selection question but, if selected, still gets the pointer
// question.
void ConferenceScreen::Dialog(size_t position) {
  HostUserData& user = call_.user;
  const int c = shown_[position];
  const char* tc = call_.host.textColour.c_str();
  const ConferenceConfig cc = call_.config.ConferenceFor(static_cast<size_t>(c));
  // Only this conference's base header is read; a missing or damaged base shows 0.
  std::optional<BaseCounts> counts = ReadBaseHeader(call_.fs(), paths_[c]);
  const int32_t high = counts && counts->high > 0 ? counts->high : 0;

  PrintFormat(call_, " Selected Conference: @X0F%-16s%sCurrently: @X0D", names_[c].c_str(), tc);
  PrintState(user.ConferenceFlags(c), false);
  PrintFormat(call_, "%s\n             Network: @X0E%s\n", tc, NetworkName(c).c_str());
  PrintFormat(call_, " %sHigh Message Number: @X0C%ld\n", tc, static_cast<long>(high));
  PrintFormat(call_, "   %sLast Read Pointer: @X0C%ld", tc, static_cast<long>(user.Pointer(c)));
  EndAnswer();

  char first = '\0';
  if (!Forced(c)) {
    // "Your mail" is not offered to a network sysop, whose mail bits BuildLists clears, nor where
    // the configuration disallows it. The Y answer below is refused under the same condition.
    const bool shortQuestion = netSysop_ || !cc.YourMailAllowed();
    if (shortQuestion) {
      if (ansi_) MoveCursor(call_, kLastQuestionRow, kQuestionColumn);
      PrintText(call_, "@X0ESelect [@X0CN@X0E]one, or [@X0CA@X0E]ll? ");
    } else {
      if (ansi_) MoveCursor(call_, kFirstQuestionRow, kQuestionColumn);
      PrintText(call_, "@X0ESelect [@X0CN@X0E]one, [@X0CA@X0E]ll, [@X0CY@X0E]our, ");
      if (ansi_) {
        MoveCursor(call_, kLastQuestionRow, kQuestionColumn);
      } else {
        PrintText(call_, "\n");
      }
      PrintText(call_, "or [@X0CYA@X0E] for Yours and TO: ALL ? ");
    }
    std::string answer = ReadLine(call_, 2);
    EndAnswer();
    first = answer.empty() ? '\0' : Upper(answer[0]);
    const char second = answer.size() > 1 ? Upper(answer[1]) : '\0';
    const uint8_t before = user.ConferenceFlags(c);
    uint8_t flags = before;
    constexpr uint8_t kMailBits = kConfSelected | kConfOnlyToYou | kConfToAll;
    // P adds priority to a conference already selected and does nothing to others. A and Y replace
    // the mail bits but keep priority, N clears priority as well, and Enter or another letter
    // leaves the flags as they were.
    if (first == 'P' && (flags & kConfSelected)) flags |= kConfPriority;
    if (first == 'A') flags = static_cast<uint8_t>((flags & ~kMailBits) | kConfSelected);
    if (first == 'N') flags &= static_cast<uint8_t>(~(kMailBits | kConfPriority));
    if (first == 'Y' && !shortQuestion) {
      flags = static_cast<uint8_t>((flags & ~kMailBits) | kConfSelected | kConfOnlyToYou);
      if (second == 'A') flags |= kConfToAll;
    }
    user.SetConferenceFlags(c, flags);
    flagTexts_[c] = ConferenceFlagText(flags, false);
    if (ansi_) {
      Rewrite(EntryRow(position), HalfOffset(position) + kFlagsColumn, Format("@X0F%-6s%s", flagTexts_[c].c_str(), tc));
      // The tail of a long state sits on row 21, so it is cleared separately; otherwise going from
      // "YA" to "A" would leave it standing.
      MoveCursor(call_, kNetworkRow, kMoreStateColumn);
      ClearToLineEnd(call_);
      MoveCursor(call_, kStateRow, kStateColumn);
      ClearToLineEnd(call_);
      PrintState(flags, true);
    } else if (flags != before) {
      PrintText(call_, Entry(position) + "\n");
    }
  }

  // The pointer is asked unless the answer only marked the conference priority.
  if ((user.ConferenceFlags(c) & kConfSelected) && first != 'P') {
    if (ansi_) {
      // Clearing starts at the question column, which keeps the message counts on the left of
      // these rows.
      for (int row = kFirstQuestionRow; row <= kLastQuestionRow; ++row) {
        MoveCursor(call_, row, kQuestionColumn);
        ClearToLineEnd(call_);
      }
      MoveCursor(call_, kFirstQuestionRow, kQuestionColumn);
      PrintText(call_, "@X0EInput New Pointer");
      MoveCursor(call_, kLastQuestionRow, kQuestionColumn);
    } else {
      PrintText(call_, "@X0EInput New Pointer\n");
    }
    PrintText(call_, "or [@X0CEnter@X0E] for no change? ");
    // Six characters is also the width of the pointer column, so what is typed fits its place on
    // the page.
    std::optional<int32_t> pointer = ScanPointer(ReadLine(call_, 6));
    EndAnswer();
    // A negative pointer is refused; any other number is stored, even above the high number.
    const bool changed = pointer && *pointer >= 0 && *pointer != user.Pointer(c);
    if (pointer && *pointer >= 0) user.SetPointer(c, *pointer);
    if (ansi_) {
      Rewrite(EntryRow(position), HalfOffset(position) + kPointerColumn,
              Format("%s%6ld", tc, static_cast<long>(user.Pointer(c))));
    } else if (changed) {
      PrintText(call_, Entry(position) + "\n");
    }
  }
}

// The waiting packet and the delivered marks are dropped before the first question, so this
// happens even when the caller leaves without changing anything.
void ConferenceScreen::Run() {
  ClearScreen(call_);
  DiscardWaitingPacket(call_);
  call_.user.ClearWorkField(WorkField::kDelivered);
  ChooseNetwork();
  PrintText(call_, "\n\n");
  PrintText(call_, "Scanning Conferences...");
  BuildLists();
  if (order_ == ConferenceOrder::kByName) {
    PrintText(call_, "Sorting...");
    SortConferenceList(shown_, names_, order_);
  }
  if (!ansi_) PrintText(call_, "\n");

  HostUserData& user = call_.user;
  size_t page = 0;
  // Marks "no page drawn" in drawn and "no conference picked" in chosen; real pages and positions
  // stay far below it.
  constexpr size_t kNone = SIZE_MAX;
  size_t drawn = kNone;
  size_t chosen = kNone;  // display position
  for (;;) {
    // Skipped while the page is unchanged, so a dialog keeps the page above it and rewrites just
    // the fields it alters.
    if (drawn != page) {
      DrawPage(page);
      drawn = page;
    }
    if (ansi_) ClearDetailRows();
    if (chosen != kNone) Dialog(chosen);
    if (ansi_) ClearDetailRows();
    PrintTextColour(call_);
    PrintText(call_, netSysop_ ? "Flags: (S)elected, (P)riority Conference"
                               : "Flags: (S)elected, (Y)our Mail, (A)LL Included, (P)riority Conference");
    PrintText(call_,
              "\n\n@X0ESelect Conference by Name or Number,\n(@X0CC@X0E)hange Sort, (@X0CS@X0E)elect All, "
              "(@X0CD@X0E)eselect All, (@X0CQ@X0E)uit: ");
    PrintTextColour(call_);
    std::string answer = ReadLine(call_, 15);
    EndAnswer();
    chosen = kNone;

    const std::string whole = UpperAscii(answer);
    if (answer.empty() || answer[0] == '+') {
      // Going forward past the last page leaves the screen: with 2 pages, the second Enter does
      // it. Going back from the first page wraps round to the last.
      if (++page >= PageCount()) break;
    } else if (answer[0] == '-') {
      page = page == 0 ? PageCount() - 1 : page - 1;
    } else if (whole == "Q") {
      break;
    } else if (whole == "S" || whole == "D" || whole == "C") {
      if (whole == "C") {
        order_ = order_ == ConferenceOrder::kByName ? ConferenceOrder::kByNumber : ConferenceOrder::kByName;
        SortConferenceList(shown_, names_, order_);
      }
      // S sets just the selected bit and keeps the choice of mail; D clears the mail bits too but
      // spares forced conferences and leaves priority. For C the flags are stored back unchanged.
      for (uint16_t c : shown_) {
        uint8_t flags = user.ConferenceFlags(c);
        if (whole == "S") flags |= kConfSelected;
        if (whole == "D" && !Forced(c)) flags &= static_cast<uint8_t>(~(kConfSelected | kConfOnlyToYou | kConfToAll));
        user.SetConferenceFlags(c, flags);
        RebuildFlagText(c);
      }
      page = 0;
      // Forces a redraw even when the caller was already on the first page, where the order or the
      // flags may now differ.
      drawn = kNone;
    } else if (IsLetter(answer[0])) {
      // The start of a name is enough, in either case, and the first match in display order wins.
      // Q, S, D and C are commands only when typed alone, so "CH" searches.
      for (size_t i = 0; i < shown_.size() && chosen == kNone; ++i) {
        const std::string& name = names_[shown_[i]];
        if (name.size() >= answer.size() && EqualsIgnoreCase(name.substr(0, answer.size()), answer)) chosen = i;
      }
    } else if (std::optional<uint32_t> n = LeadingNumber(answer, kNumberCeiling)) {
      // The number is the conference's own, not its place on the page, and one outside the
      // filtered list is not found; the prompt then simply comes again.
      for (size_t i = 0; i < shown_.size() && chosen == kNone; ++i) {
        if (shown_[i] == *n) chosen = i;
      }
    }
    // The dialog itself waits for the next pass, after this page is drawn: position 47 gives page
    // 1, the second.
    if (chosen != kNone) page = chosen / kPerPage;
  }
  PrintText(call_, "\n\n");
  call_.conferences->Release();
  // Q and paging past the end both arrive here, so this one save covers all changes made on the
  // screen.
  SaveUserFile(call_);
}

}  // namespace

// The first sort puts the numbers in order and the stable second one keeps that order among equal
// names: 5 "Chat", 2 "Chat", 9 "Amiga" becomes 9, 2, 5. Names compare by byte, so capitals come
// before small letters.
void SortConferenceList(std::vector<uint16_t>& shown, const std::vector<std::string>& names, ConferenceOrder order) {
  std::sort(shown.begin(), shown.end());
  if (order == ConferenceOrder::kByName) {
    auto name = [&](uint16_t c) -> const std::string& {
      // Static because the lambda returns a reference, which must outlive it. A number beyond
      // names counts as an empty name and sorts first.
      static const std::string kNone;
      return c < names.size() ? names[c] : kNone;
    };
    std::stable_sort(shown.begin(), shown.end(), [&](uint16_t a, uint16_t b) { return name(a) < name(b); });
  }
}

std::string ConferenceFlagText(uint8_t flags, bool forced) { return forced ? "FORCE" : ConferenceFlagLetters(flags); }

void SelectConferences(DoorCall& call) { ConferenceScreen(call).Run(); }

}  // namespace tw
