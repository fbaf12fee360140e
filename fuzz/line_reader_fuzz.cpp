// Random bytes read as text lines with random maximum lengths: every call
// ends, no line is longer than its maximum, and the lines put together are the
// file without its line ends (up to a Ctrl-Z in text mode). SkipTextLines must
// land on the same line as reading that many lines one by one.
//
// Input: u8 flags (bit 0 text mode, bits 1-7 the file is the content repeated
// 1 + that many times), u8 count of maximum lengths used (0 to 12), 12 x u8
// maximum lengths, u16 lines to skip (0 to 300), then the content.

#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "shared/line_reader.h"

namespace {

using tw::DosFile;
using tw::LineReader;
using tw::fuzz::ScratchBoard;

constexpr char kName[] = "LINES.TXT";

// Bytes 0..199 are lengths as they stand; larger ones jump past the buffer size.
size_t MaxLengthFrom(uint8_t b) { return b < 200 ? b : size_t{b - 200u} * 1000; }

DosFile OpenLines(const ScratchBoard& board, bool text) {
  return DosFile::Open(board.fs(), kName, tw::kOpenRead | (text ? tw::kOpenText : 0u));
}

// The characters the reader hands out: line ends dropped, a text file ends at Ctrl-Z.
std::string ExpectedCharacters(const std::string& content, bool text) {
  std::string out;
  for (char c : content) {
    if (text && c == '\x1A') break;
    if (c != '\r' && c != '\n') out.push_back(c);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ScratchBoard& board = ScratchBoard::Get();
  tw::fuzz::Input in(data, size);
  const uint8_t flags = in.U8();
  const bool text = flags & 1;
  const int repeat = 1 + (flags >> 1);  // files several times the reader's buffer
  std::vector<size_t> lengths(in.U8() % 13);
  uint8_t maxima[12];
  for (uint8_t& b : maxima) b = in.U8();
  for (size_t i = 0; i < lengths.size(); ++i) lengths[i] = MaxLengthFrom(maxima[i]);
  const int skip = in.U16() % 301;
  std::string chunk = in.Rest();
  std::string content;
  for (int i = 0; i < repeat; ++i) content += chunk;
  board.Write(kName, content);

  // Every call but the last consumes at least one byte.
  const size_t callLimit = content.size() + 2;

  // Pass 1: the fuzzed lengths.
  {
    DosFile file = OpenLines(board, text);
    TW_FUZZ_CHECK(file.IsOpen());
    LineReader reader;
    reader.Reset();
    std::string line, all;
    size_t calls = 0;
    for (;; ++calls) {
      TW_FUZZ_CHECK(calls <= callLimit);
      size_t max = lengths.empty() ? LineReader::kHostConfigLineLength : lengths[calls % lengths.size()];
      size_t got = reader.ReadTextLine(file, line, max);
      TW_FUZZ_CHECK(line.size() <= std::max<size_t>(max, 1));
      TW_FUZZ_CHECK(got == 1 || got == line.size());
      all += line;
      if (got == 0) break;
    }
    // The end stays the end.
    TW_FUZZ_CHECK(reader.ReadTextLine(file, line, 10) == 0 && line.empty());
    TW_FUZZ_CHECK(all == ExpectedCharacters(content, text));
  }

  // Pass 2: the host configuration's line length, one line at a time, then skipped to.
  std::vector<std::string> lines;
  {
    DosFile file = OpenLines(board, text);
    LineReader reader;
    reader.Reset();
    std::string line;
    while (lines.size() <= callLimit) {
      size_t got = reader.ReadTextLine(file, line, LineReader::kHostConfigLineLength);
      TW_FUZZ_CHECK(line.size() <= LineReader::kHostConfigLineLength);
      if (got == 0) break;
      lines.push_back(line);
    }
    TW_FUZZ_CHECK(lines.size() <= callLimit);
  }
  {
    DosFile file = OpenLines(board, text);
    LineReader reader;
    reader.Reset();
    std::string line;
    reader.SkipTextLines(file, skip, line);
    if (skip == 0) {
      TW_FUZZ_CHECK(line.empty());
    } else if (static_cast<size_t>(skip) <= lines.size()) {
      TW_FUZZ_CHECK(line == lines[static_cast<size_t>(skip) - 1]);
    } else {
      TW_FUZZ_CHECK(line.empty());
    }
  }
  return 0;
}
