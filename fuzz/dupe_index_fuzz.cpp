// Duplicate indexes and message dates from anywhere: a read gives every whole
// entry and ignores a partial one; an append lands on the next whole entry;
// a rewrite gives back exactly what it was given; a date either is none or
// has a day number from 1980 on, not wrapped round; the hashed text ends inside it,
// and another tag line after its cut hashes the same.
//
// Input: u8 entries to keep at the rewrite, 8 bytes of a date, 25 + 25 + 25
// bytes of names, then the index file (also hashed as a text).

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "shared/day_number.h"
#include "shared/dupe_index.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tw::fuzz::ScratchBoard& board = tw::fuzz::ScratchBoard::Get();
  tw::fuzz::Input in(data, size);
  const uint8_t keep = in.U8();
  const std::string date = in.Bytes(8);
  const std::string to = in.Bytes(25), from = in.Bytes(25), subject = in.Bytes(25);
  const std::string file = in.Rest();

  std::optional<uint16_t> day = tw::MessageDateDayNumber(date);
  if (day) TW_FUZZ_CHECK(*day >= tw::DayNumber(1, 1, 80));  // 1980 on, never wrapped round

  const std::span<const uint8_t> text(reinterpret_cast<const uint8_t*>(file.data()), file.size());
  const size_t cut = tw::DupeTextCutPoint(text);
  TW_FUZZ_CHECK(cut <= text.size());
  TW_FUZZ_CHECK(cut == text.size() || text[cut] == tw::kQwkLineEnd);
  // Another tag line in place of what follows the cut hashes the same.
  std::vector<uint8_t> retagged(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(cut));
  retagged.insert(retagged.end(), tw::kTagLineSeparator.begin(), tw::kTagLineSeparator.end());
  for (char c : std::string(" Other Reader 2.0")) retagged.push_back(static_cast<uint8_t>(c));
  TW_FUZZ_CHECK(tw::DupeTextCutPoint(retagged) == cut);
  TW_FUZZ_CHECK(tw::DupeHash(to, from, subject, text) == tw::DupeHash(to, from, subject, retagged));

  board.Write("MAIN.MDX", file);
  tw::DupeIndexRead r = tw::ReadDupeIndex(board.fs(), "C:\\NODE\\MAIN.MDX");
  TW_FUZZ_CHECK(r.ok && r.exists);
  TW_FUZZ_CHECK(r.entries.size() == file.size() / tw::kDupeEntrySize);
  for (size_t i = 0; i < r.entries.size(); ++i) {
    auto bytes = tw::EncodeDupeEntry(r.entries[i]);
    TW_FUZZ_CHECK(file.compare(i * tw::kDupeEntrySize, tw::kDupeEntrySize, std::string(bytes.begin(), bytes.end())) ==
                  0);
  }

  const tw::DupeEntry added{day.value_or(0), static_cast<uint32_t>(cut)};
  TW_FUZZ_CHECK(tw::AppendDupeEntry(board.fs(), "C:\\NODE\\MAIN.MDX", added));
  std::vector<tw::DupeEntry> entries = r.entries;
  entries.push_back(added);
  TW_FUZZ_CHECK(tw::ReadDupeIndex(board.fs(), "C:\\NODE\\MAIN.MDX").entries == entries);

  const size_t first = tw::FirstRetainedDupeEntry(entries, static_cast<uint16_t>(keep * 257));
  TW_FUZZ_CHECK(first <= entries.size());
  for (size_t i = 0; i < first; ++i) TW_FUZZ_CHECK(entries[i].day < static_cast<uint16_t>(keep * 257));
  entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(first));
  TW_FUZZ_CHECK(tw::RewriteDupeIndex(board.fs(), "C:\\NODE\\MAIN.MDX", entries).ok());
  TW_FUZZ_CHECK(tw::ReadDupeIndex(board.fs(), "C:\\NODE\\MAIN.MDX").entries == entries);
  TW_FUZZ_CHECK(board.Read("MAIN.MDX").size() == entries.size() * tw::kDupeEntrySize);
  return 0;
}
