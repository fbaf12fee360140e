// Buffered reading of text lines: PCBOARD.DAT, display files, file lists and
// bulletin lists are all read a line at a time through one of these.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dos_file.h"

namespace tw {

class LineReader {
 public:
  static constexpr size_t kBufferSize = 8192;
  // PCBOARD.DAT is walked with lines of at most this many characters; a longer
  // physical line counts as several lines there.
  static constexpr size_t kHostConfigLineLength = 80;

  // Count and position to 0, first data byte to 0.
  void Reset();

  // Reads the next line into dest (line feed ends it, carriage returns are
  // dropped). Returns 1 for a line; at the end of the file the number of
  // characters stored before it (0 at a clean end). After maxLength
  // characters the line is cut and the rest comes back as the next line.
  // A maxLength of 0 is taken as 1, so every call makes progress.
  size_t ReadTextLine(DosFile& file, std::string& dest, size_t maxLength);

  // ReadTextLine count times with the PCBOARD.DAT line length, leaving the
  // count-th next line in dest. Returns the last ReadTextLine result.
  size_t SkipTextLines(DosFile& file, int count, std::string& dest);

  uint16_t count() const { return count_; }
  uint16_t position() const { return position_; }

 private:
  uint16_t count_ = 0;
  uint16_t position_ = 0;
  std::array<uint8_t, kBufferSize> data_{};
};

}  // namespace tw
