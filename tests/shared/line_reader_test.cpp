/*
 * Checks how LineReader splits a file into lines through its buffer. The reader keeps unread bytes
 * between calls, so a test calls Reset first and then stays with one file until the next Reset. A
 * result of 1 means a line that ended in a line feed or was cut at the maximum, 0 means the end,
 * and a last line without a line feed returns its length.
 */
#include "shared/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "test_support/temp_dir.h"

namespace tw {
namespace {

using Lines = std::vector<std::pair<size_t, std::string>>;  // result, text

Lines ReadAll(const std::string& path, size_t maxLength) {
  DosFile file = DosFile::OpenHost(path, kOpenRead);
  LineReader reader;
  reader.Reset();
  Lines got;
  std::string line;
  // The limit ends the loop should the reader never report the end. The closing 0 is recorded too,
  // so the comparison also checks that the text is emptied there.
  for (int guard = 0; guard < 100000; ++guard) {
    size_t n = reader.ReadTextLine(file, line, maxLength);
    got.emplace_back(n, line);
    if (n == 0) break;
  }
  return got;
}

TEST(LineReader, ReturnsLinesAsStored) {
  struct Case {
    const char* name;
    std::string bytes;
    size_t maxLength;
    Lines want;
  };
  // A piece is returned as soon as it reaches the maximum, before the next byte is looked at. With
  // a maximum of 3, "abc\n" therefore gives "abc" and then an empty line for the line feed left
  // over.
  const Case cases[] = {
      {"crlf and lf", "a\r\nbb\n", 80, {{1, "a"}, {1, "bb"}, {0, ""}}},
      {"empty file", "", 80, {{0, ""}}},
      {"last line without line feed gives its length", "x\nlast", 80, {{1, "x"}, {4, "last"}, {0, ""}}},
      {"carriage returns anywhere are dropped", "a\rb\r\r\n\n", 80, {{1, "ab"}, {1, ""}, {0, ""}}},
      {"long line comes back in pieces", "abcdefg\n", 3, {{1, "abc"}, {1, "def"}, {1, "g"}, {0, ""}}},
      {"line of exactly the maximum leaves its line feed as an empty line",
       "abc\nd\n",
       3,
       {{1, "abc"}, {1, ""}, {1, "d"}, {0, ""}}},
      {"ctrl-z and nul are data in binary reading",
       std::string("a\x1A\0b\n", 5),
       80,
       {{1, std::string("a\x1A\0b", 4)}, {0, ""}}},
      {"maximum 0 still makes progress", "ab", 0, {{1, "a"}, {1, "b"}, {0, ""}}},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    tmp.WriteFile("F", c.bytes);
    EXPECT_EQ(ReadAll(tmp.Path("F"), c.maxLength), c.want) << c.name;
  }
}

TEST(LineReader, LinesAcrossBufferRefillsComeBackWhole) {
  // Lines of varying length so that several straddle the 8192-byte refills.
  std::string bytes;
  std::vector<std::string> lines;
  // Lengths cycle through 0 to 96 plus the digits, so the refills fall at different places within
  // the lines.
  for (int i = 0; bytes.size() < 3 * LineReader::kBufferSize; ++i) {
    std::string line(static_cast<size_t>(i % 97), static_cast<char>('A' + i % 26));
    line += std::to_string(i);
    lines.push_back(line);
    bytes += line + "\r\n";
  }
  TempDir tmp;
  tmp.WriteFile("BIG", bytes);
  Lines want;
  for (const auto& l : lines) want.emplace_back(1, l);
  want.emplace_back(0, "");
  EXPECT_EQ(ReadAll(tmp.Path("BIG"), 1200), want);
}

TEST(LineReader, ResetForgetsWhatWasBufferedFromAnotherFile) {
  TempDir tmp;
  tmp.WriteFile("A", "one\ntwo\n");
  tmp.WriteFile("B", "three\n");
  LineReader reader;
  reader.Reset();
  std::string line;
  DosFile a = DosFile::OpenHost(tmp.Path("A"), kOpenRead);
  reader.ReadTextLine(a, line, 80);
  // Proves that "two" is still buffered; without the Reset below, the next read could return it in
  // place of "three".
  EXPECT_GT(reader.count(), reader.position());

  reader.Reset();
  EXPECT_EQ(reader.count(), 0);
  EXPECT_EQ(reader.position(), 0);
  DosFile b = DosFile::OpenHost(tmp.Path("B"), kOpenRead);
  EXPECT_EQ(reader.ReadTextLine(b, line, 80), 1u);
  EXPECT_EQ(line, "three");
}

TEST(LineReader, SkipTextLinesCountsEachEightyCharactersAsALine) {
  TempDir tmp;
  tmp.WriteFile("F", "first\r\n" + std::string(85, 'x') + "\r\nthird\r\nfourth\r\n");
  DosFile file = DosFile::OpenHost(tmp.Path("F"), kOpenRead);
  LineReader reader;
  reader.Reset();
  std::string line;
  // The text of the last line skipped stays in the variable. The 85 characters count as two lines,
  // 80 and 5, so skipping two ends on the first piece and one more ends on the five left over.
  reader.SkipTextLines(file, 2, line);
  EXPECT_EQ(line, std::string(80, 'x'));
  reader.SkipTextLines(file, 1, line);
  EXPECT_EQ(line, "xxxxx");
  reader.SkipTextLines(file, 2, line);
  EXPECT_EQ(line, "fourth");
  // Skipping at the end of the file returns 0 and clears the text, so "fourth" does not linger.
  EXPECT_EQ(reader.SkipTextLines(file, 1, line), 0u);
  EXPECT_EQ(line, "");
}

}  // namespace
}  // namespace tw
