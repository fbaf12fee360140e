/*
 * Feeds terminal byte sequences to KeyDecoder and compares the 16-bit key codes that come out.
 * Feed takes the bytes however they are split, HasKey and TakeKey drain the finished keys, and
 * Pending tells that a sequence is still open. A lone ESC may also start a longer sequence, so it
 * is held until more bytes or a Timeout call settle it; no real time passes here. The tables run
 * through Decode, first with the default bindings and then with the manager's, which treat second
 * keys and high bytes differently.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {
namespace {

constexpr const char* kTimeout = "";  // a chunk that stands for the escape timeout

struct KeyCase {
  const char* name;
  std::vector<std::string> chunks;  // as they arrive; kTimeout between them where time passed
  // A character stands in the low byte; an extended key has its scan code in the high byte over
  // zero, as F1 is 0x3B00.
  std::vector<uint16_t> keys;
};

// ESC before a letter or digit means Alt, and so does the high bit: 0xF8 is x, 0x78, plus 0x80.
// 0xEE is also a UTF-8 lead byte, so it counts as Alt-N only once the plain a behind it rules out
// a letter; 0xE8 with nothing behind it needs the timeout. In ESC [ 15;5 ~ the first number picks
// F5 and the second Ctrl, giving 0x6200; 15;3 is Alt-F5, 0x6C00. Literals are split where a hex
// escape would otherwise swallow the next digit or letter.
const KeyCase kKeyCases[] = {
    // Plain keys and the bytes that are not themselves.
    {"plain", {"aZ1 "}, {'a', 'Z', '1', ' '}},
    {"enter, tab, ctrl", {"\r\t\x01\x13\x11"}, {0x0D, 0x09, 0x01, 0x13, 0x11}},
    {"backspace as DEL or BS", {"\x7f\b"}, {0x0008, 0x0008}},
    {"NUL is Ctrl-2, not 'no key'", {std::string(1, '\0')}, {0x0300}},
    {"UTF-8 letter", {"\xC3\xA9"}, {0x82}},
    {"UTF-8 box line", {"\xE2\x94\x80"}, {0xC4}},
    {"UTF-8 the PC cannot show",
     {"\xE2\x82\xAC"
      "a"},
     {'a'}},
    // The sysop keys, in every form they come in.
    {"Esc after the timeout", {"\x1b", kTimeout}, {kKeyEsc}},
    {"Esc waits for the timeout", {"\x1b"}, {}},
    {"Alt-H", {"\x1bh", "\x1bH"}, {kKeyAltH, kKeyAltH}},
    {"Alt-X", {"\x1bx", "\x1bX"}, {kKeyAltX, kKeyAltX}},
    {"Alt-N", {"\x1bn"}, {kKeyAltN}},
    {"8-bit meta Alt-X", {"\xF8"}, {kKeyAltX}},
    {"8-bit meta Alt-H after the timeout", {"\xE8", kTimeout}, {kKeyAltH}},
    {"8-bit meta Alt-N, then a key",
     {"\xEE"
      "a"},
     {kKeyAltN, 'a'}},
    {"F5", {"\x1b[15~", "\x1b[[E"}, {kKeyF5, kKeyF5}},
    {"F8", {"\x1b[19~"}, {kKeyF8}},
    {"F10", {"\x1b[21~"}, {kKeyF10}},
    {"Alt-F1", {"\x1b[1;3P", "\x1b\x1bOP", "\x1b\x1b[11~"}, {kKeyAltF1, kKeyAltF1, kKeyAltF1}},
    {"Alt-F2", {"\x1b[1;3Q", "\x1b\x1bOQ"}, {kKeyAltF2, kKeyAltF2}},
    // Second keys.
    {"F9 is chat", {"\x1b[20~"}, {kKeyF10}},
    {"Alt-1 and Alt-2 adjust time",
     {"\x1b"
      "1",
      "\x1b"
      "2",
      "\xB1"},
     {kKeyAltF1, kKeyAltF2, kKeyAltF1}},
    // Other extended keys.
    {"F1-F4 in three dialects", {"\x1bOP\x1b[11~\x1b[[A\x1bOS"}, {0x3B00, 0x3B00, 0x3B00, 0x3E00}},
    {"F11, F12", {"\x1b[23~\x1b[24~"}, {0x8500, 0x8600}},
    {"modifiers", {"\x1b[1;2P\x1b[15;5~\x1b[15;3~\x1b[24;3~"}, {0x5400, 0x6200, 0x6C00, 0x8C00}},
    {"cursor keys", {"\x1b[A\x1bOB\x1b[C\x1b[D\x1b[1;5C"}, {0x4800, 0x5000, 0x4D00, 0x4B00, 0x7400}},
    {"editing keys",
     {"\x1b[1~\x1b[H\x1b[4~\x1b[2~\x1b[3~\x1b[5~\x1b[6~"},
     {0x4700, 0x4700, 0x4F00, 0x5200, 0x5300, 0x4900, 0x5100}},
    {"Alt-O after the timeout", {"\x1bO", kTimeout}, {0x1800}},
    // Sequences that are not keys, and broken ones.
    {"unknown sequences swallowed", {"\x1b[99~x\x1b[?1;2cy\x1bOzz"}, {'x', 'y', 'z'}},
    {"Esc then a sequence", {"\x1b", kTimeout, "\x1b[A"}, {kKeyEsc, 0x4800}},
    {"two Esc", {"\x1b\x1b", kTimeout}, {kKeyEsc, kKeyEsc}},
    {"three Esc", {"\x1b\x1b\x1b", kTimeout}, {kKeyEsc, kKeyEsc, kKeyEsc}},
    {"Esc then Alt-H", {"\x1b\x1bh"}, {kKeyEsc, kKeyAltH}},
    {"Esc then Enter", {"\x1b\r"}, {kKeyEsc, 0x0D}},
    {"ESC breaks a sequence", {"\x1b[1\x1b[A"}, {0x4800}},
    {"control code breaks a sequence", {"\x1b[1\r"}, {0x0D}},
    {"unfinished sequence dropped at the timeout", {"\x1b[1", kTimeout, "5~"}, {'5', '~'}},
    {"Esc [ at the timeout", {"\x1b[", kTimeout}, {kKeyEsc, '['}},
    {"overlong sequence dropped whole", {"\x1b[" + std::string(40, '1') + "~a"}, {'a'}},
    {"overlong sequence ends at the timeout", {"\x1b[" + std::string(40, '1'), kTimeout, "12"}, {'1', '2'}},
    // Arrivals split anywhere.
    {"split F5", {"\x1b", "[", "1", "5", "~"}, {kKeyF5}},
    {"split Alt-F1", {"\x1b[1;", "3P"}, {kKeyAltF1}},
    {"split UTF-8", {"\xC3", "\xA9"}, {0x82}},
    {"split meta prefix", {"\x1b", "\x1b", "O", "P"}, {kKeyAltF1}},
};

// Plays the chunks in order, an empty one as the timeout. Keys are drained after each chunk into
// one list, so it does not matter which chunk finished them. Bytes still held at the end stay in
// the caller's decoder.
std::vector<uint16_t> Decode(KeyDecoder& decoder, const std::vector<std::string>& chunks) {
  std::vector<uint16_t> keys;
  for (const std::string& chunk : chunks) {
    if (chunk.empty()) {
      decoder.Timeout();
    } else {
      decoder.Feed(chunk);
    }
    while (decoder.HasKey()) keys.push_back(decoder.TakeKey());
  }
  return keys;
}

// At the timeout ESC and ESC [ come out as typed keys, but ESC [1 is dropped, and the 5~ after it
// is then read as plain characters. Each row has its own decoder, so held bytes cannot reach the
// next one.
TEST(KeyDecoder, Table) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    EXPECT_EQ(Decode(decoder, c.chunks), c.keys);
  }
}

TEST(KeyDecoder, HoldsAnUnfinishedSequenceWithoutAKey) {
  KeyDecoder decoder;
  // Single bytes show each prefix of ESC [ 1 5 ~ in turn: held, but not yet a key.
  for (char c : std::string("\x1b[15")) {
    decoder.Feed(static_cast<uint8_t>(c));
    EXPECT_TRUE(decoder.Pending());
    EXPECT_FALSE(decoder.HasKey());
  }
  decoder.Feed('~');
  EXPECT_FALSE(decoder.Pending());
  EXPECT_EQ(decoder.TakeKey(), kKeyF5);
  // An empty queue gives 0. No key in the tables has that code; even a NUL byte comes out as
  // 0x0300.
  EXPECT_EQ(decoder.TakeKey(), 0);
}

TEST(KeyDecoder, SecondKeysCanBeTurnedOff) {
  KeyDecoder decoder(false);
  // Without second keys F9 stays 0x4300 instead of turning into F10, and Alt-1 and Alt-2 keep
  // 0x7800 and 0x7900 instead of Alt-F1 and Alt-F2.
  EXPECT_EQ(Decode(decoder, {"\x1b[20~\x1b"
                             "1\x1b"
                             "2\x1b[21~"}),
            (std::vector<uint16_t>{0x4300, 0x7800, 0x7900, kKeyF10}));
}

// The manager's keys: its second keys, and high bytes as the locale has them.
TEST(KeyDecoder, ManagerTable) {
  struct Case {
    const char* name;
    // With kUtf8 a lead byte left alone at the timeout is dropped, so E8 gives no key. With kMeta
    // the top bit means Alt: C3 without it is 43, the letter C.
    HighBytes highBytes;
    std::vector<std::string> chunks;
    std::vector<uint16_t> keys;
  } cases[] = {
      {"Ctrl-PgUp/PgDn as xterm and rxvt send them",
       HighBytes::kUtf8,
       {"\x1b[5;5~\x1b[6;5~\x1b[5^\x1b[6^"},
       {kKeyCtrlPgUp, kKeyCtrlPgDn, kKeyCtrlPgUp, kKeyCtrlPgDn}},
      {"Alt-PgUp/PgDn stand in for them", HighBytes::kUtf8, {"\x1b[5;3~\x1b[6;3~"}, {kKeyCtrlPgUp, kKeyCtrlPgDn}},
      {"so does Esc then PgUp/PgDn", HighBytes::kUtf8, {"\x1b\x1b[5~\x1b\x1b[6~"}, {kKeyCtrlPgUp, kKeyCtrlPgDn}},
      {"Alt-H is help", HighBytes::kUtf8, {"\x1bh\x1bOP"}, {kKeyF1, kKeyF1}},
      {"F9 and Alt-1 stay themselves",
       HighBytes::kUtf8,
       {"\x1b[20~\x1b"
        "1"},
       {0x4300, 0x7800}},
      {"the kit's editing keys",
       HighBytes::kUtf8,
       {"\x1b[Z\t\x7f\r\x1b[2~\x1b[3~\x1b[F"},
       {kKeyShiftTab, kKeyTab, kKeyBackspace, kKeyEnter, kKeyIns, kKeyDel, kKeyEnd}},
      {"Alt-letters of the forms",
       HighBytes::kUtf8,
       {"\x1b"
        "b\x1b"
        "f\x1bj\x1bl\x1bp\x1br\x1bs\x1bt"},
       {0x3000, 0x2100, 0x2400, 0x2600, 0x1900, 0x1300, 0x1F00, 0x1400}},
      {"UTF-8 locale: a letter, never Alt",
       HighBytes::kUtf8,
       {"\xC3\xA9\xE8", kTimeout,
        "\xF8"
        "a"},
       {0x82, 'a'}},
      {"other locales: 8-bit Alt, never a letter",
       HighBytes::kMeta,
       {"\xC3\xA9\xE8\xE6"},
       {0x2E00, kKeyF1, 0x2100}},  // Alt-C, ')' has no Alt key, Alt-H is help, Alt-F
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // These bindings turn Alt-PgUp into Ctrl-PgUp and Alt-H into F1, and leave F9 as it is, unlike
    // the default ones.
    KeyDecoder decoder(KeyDecoderOptions{KeyBindings::kManager, c.highBytes});
    EXPECT_EQ(Decode(decoder, c.chunks), c.keys);
  }
}

TEST(KeyDecoder, ResetForgetsEverything) {
  KeyDecoder decoder;
  // Leaves two finished keys and an open sequence, so Reset has both the queue and the held bytes
  // to clear.
  decoder.Feed("ab\x1b[1");
  decoder.Reset();
  EXPECT_FALSE(decoder.Pending());
  EXPECT_FALSE(decoder.HasKey());
  decoder.Feed("5~");
  // Had ESC [1 survived the reset, 5~ would have completed it to F5.
  EXPECT_EQ(decoder.TakeKey(), '5');
}

TEST(KeyDecoder, TableLookUp) {
  // A whole sequence goes straight to the table, without decoder state or bindings; 0 means it is
  // not there.
  EXPECT_EQ(LookUpKeySequence("\x1b[21~"), kKeyF10);
  EXPECT_EQ(LookUpKeySequence("\x1b[20~"), 0x4300);  // the table itself keeps F9
  EXPECT_EQ(LookUpKeySequence("\x1b[99~"), 0);
}

}  // namespace
}  // namespace tw
