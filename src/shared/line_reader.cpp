/*
 * Splits a file into text lines through a buffer that is refilled once used up. The buffer reads
 * ahead of the line returned, so a reader needs Reset before it turns to another file.
 */
#include "shared/line_reader.h"

namespace tw {

void LineReader::Reset() {
  count_ = 0;
  position_ = 0;
  data_[0] = 0;
}

size_t LineReader::ReadTextLine(DosFile& file, std::string& dest, size_t maxLength) {
  if (maxLength == 0) maxLength = 1;
  dest.clear();
  for (;;) {
    if (position_ >= count_) {
      int64_t n = file.Read(data_.data(), data_.size());
      count_ = n > 0 ? static_cast<uint16_t>(n) : 0;
      position_ = 0;
      if (count_ == 0) return dest.size();
    }
    uint8_t c = data_[position_++];
    if (c == '\n') return 1;
    if (c == '\r') continue;
    dest.push_back(static_cast<char>(c));
    // The cut comes before the line feed is seen: 80 characters at limit 80 leave an empty next
    // line.
    if (dest.size() >= maxLength) return 1;
  }
}

size_t LineReader::SkipTextLines(DosFile& file, int count, std::string& dest) {
  size_t result = 0;
  dest.clear();
  for (int i = 0; i < count; ++i) result = ReadTextLine(file, dest, kHostConfigLineLength);
  return result;
}

}  // namespace tw
