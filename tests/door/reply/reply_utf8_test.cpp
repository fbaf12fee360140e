#include "door/reply/reply_utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace tw {
namespace {

// QWK's line end, and the CP437 bytes of the texts below.
#define LE "\xE3"

TEST(ReplyUtf8, WhatCountsAsUtf8) {
  struct Case {
    const char* what;
    std::string text;
    bool utf8;
  } cases[] = {
      {"ASCII", "Hello" LE "there" LE, false},
      {"accented Latin", "Caf\u00E9 cr\u00E8me" LE, true},
      {"box drawing", "\u250C\u2500\u2510" LE "\u2502 \u2502" LE, true},
      {"Japanese with kanji and kana", "\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8" LE, true},
      {"kana alone: every sequence led by 0xE3", "\u3072\u3089\u304C\u306A" LE, false},
      {"an invalid byte beside valid UTF-8", "Caf\u00E9 \x82" LE, false},
      {"an overlong form", "Caf\u00E9 \xC0\xAF" LE, false},
      {"a sequence cut by the end", "Caf\u00E9 \xC3", false},
      // CP437 texts that must stay as they are.
      {"CP437 accented letters",
       "Caf\x82 cr\x8A"
       "me" LE,
       false},
      {"a CP437 line end then \u00E9\u00E8", "Line" LE "\x82\x8A" LE, false},
      {"a CP437 line end then \u2502\u2524", "Line" LE "\xB3\xB4" LE, false},
      {"CP437 box lines", "\xDA\xC4\xBF" LE "\xB3 \xB3" LE, false},
      {"UTF-8 whose line ends are 0xE3", "na\u00EFve" LE "Line" LE, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Utf8Evidence e;
    e.Look(c.text);
    EXPECT_EQ(e.IsUtf8(), c.utf8);
  }
  // One field with a character of its own is evidence for the whole reply,
  // and one field of CP437 against it.
  Utf8Evidence fields;
  fields.Look("Caf\u00E9");
  fields.Look("Plain text" LE);
  EXPECT_TRUE(fields.IsUtf8());
  fields.Look("Caf\x82");
  EXPECT_FALSE(fields.IsUtf8());
  // A field cut at its size inside a sequence.
  Utf8Evidence cut;
  cut.Look("Caf\u00E9 \xE6\x97", true);
  EXPECT_TRUE(cut.IsUtf8());
}

TEST(ReplyUtf8, TextsToCp437) {
  struct Case {
    const char* what;
    std::string utf8;
    std::string cp437;
  } cases[] = {
      {"ASCII", "Hello" LE, "Hello" LE},
      {"accented Latin", "Caf\u00E9 cr\u00E8me \u00C5\u00E7\u00FC", "Caf\x82 cr\x8Ame \x8F\x87\x81"},
      {"box drawing", "\u250C\u2500\u2510\u2502\u2524\u2588", "\xDA\xC4\xBF\xB3\xB4\xDB"},
      {"Japanese: no byte, and never a line end", "\u65E5\u672C\u306E" LE, "???" LE},
      {"\u03C0 is CP437's line end byte", "\u03C0r\u00B2", "?r\xFD"},
      {"glyphs of control bytes", "\u266A\u263A\u2190\u2192\u2022\u2302",
       "?"
       "?<-->*?"},
      {"curly quotes and dashes", "\u201CHi\u201D \u2018x\u2019 a\u2013b\u2014c\u2026", "\"Hi\" 'x' a-b-c..."},
      {"no CP437 byte", "\u20AC5 \u0141\U0001F600", "EUR5 ??"},
      {"invalid bytes",
       "a\x82"
       "b\xC0\xAF"
       "c\xED\xA0\x80",
       "a?b??c???"},
      {"line ends LF, CR LF and CR", "a\nb\r\nc\rd" LE "e", "a" LE "b" LE "c" LE "d" LE "e"},
      {"an 0xE3 that begins no sequence is a line end", "x" LE "\x82y", "x" LE "?y"},
      {"a byte order mark is dropped", "\uFEFFHi", "Hi"},
      {"control bytes stay",
       "a\tb\x1b"
       "c",
       "a\tb\x1b"
       "c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Utf8TextToCp437(c.utf8), c.cp437);
  }
}

TEST(ReplyUtf8, FieldsAreCutAfterConversion) {
  // 30 characters of two bytes each: 25 of them after conversion.
  std::string e30;
  for (int i = 0; i < 30; ++i) e30 += "\u00E9";
  EXPECT_EQ(Utf8FieldToCp437(e30, 25), std::string(25, '\x82'));
  EXPECT_EQ(Utf8FieldToCp437("Caf\u00E9 \u65E5\u672C", 25), "Caf\x82 ??");
  // The end of a 25-byte field inside a sequence drops its first part.
  EXPECT_EQ(Utf8FieldToCp437("Caf\u00E9 \xE6\x97"), "Caf\x82 ");
  EXPECT_EQ(Utf8FieldToCp437("a\r\nb" LE "c"), "a b?c");  // a field has no line ends
}

}  // namespace
}  // namespace tw
