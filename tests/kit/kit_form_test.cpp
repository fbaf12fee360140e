/*
 * Checks how a KitForm parses masks, edits fields, moves between them and decides when reading
 * ends. The form tests bind fields to std::string buffers, queue keys on a KitFixture's console
 * and call ReadForm. A call that still waits when the keys run out comes back from Run as nullopt,
 * so those cases look at the form through the kit's idle hook. Form cases in a table get a fixture
 * of their own, since insert mode, the screen and unread keys would otherwise carry over.
 */
#include "kit/kit_form.h"

#include <gtest/gtest.h>

#include "platform/key_decoder.h"
#include "test_support/kit_fixture.h"

namespace tw {
namespace {

TEST(KitMask, EveryMaskCharacter) {
  struct Case {
    const char* mask;
    const char* fits;     // each character fits (as itself unless upper-cased)
    const char* refused;  // none of these does
  } cases[] = {
      {"<YN>", "YN", "yn X"},
      {"<EFNPYD >", "EFNPYD ", "efx?"},
      {"%", "0123456789 ", "a-+."},
      {"*", " az~!09\\", "\x01\x7f\x80\xFB"},
      {"?", " az~\x80\xFB", "\x01\x1f\x7f"},
      {"A", "azAZ ", "09_\x82"},
      {"U", "AZ ", "09_"},
      {"Y", "YNyn", " Xx1"},
      {"F", "AZaz09:\\._- ~", "*?;,=+<>|/[]\"\x01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    std::vector<MaskPosition> positions = ParseMask(c.mask);
    ASSERT_EQ(positions.size(), 1u);
    // The character must come back unchanged, which is why the U row lists capitals only and 'q'
    // is tried separately below. The cast keeps bytes such as \x80 from comparing as negative
    // numbers where char is signed.
    for (const char* p = c.fits; *p; ++p) EXPECT_EQ(FitToMask(positions[0], *p), static_cast<uint8_t>(*p)) << *p;
    for (const char* p = c.refused; *p; ++p) EXPECT_EQ(FitToMask(positions[0], *p), 0) << int(uint8_t(*p));
  }
  EXPECT_EQ(FitToMask(ParseMask("U")[0], 'q'), 'Q');  // the U position upper-cases
  // A bracketed group is one position however many characters it lists: 2 groups, 3 of % and 2 of
  // * make 7.
  EXPECT_EQ(ParseMask("<EFNPYD ><EFNPYD >%%%**").size(), 7u);
  EXPECT_EQ(ParseMask("<YN>")[0].group, "YN");
}

// One field, typed into and read back.
struct EditCase {
  const char* name;
  const char* mask;
  // 'U' upper-cases a typed character before the mask sees it: in the last row 'n' becomes 'N',
  // which <YN> takes although it refuses 'n' itself.
  char conversion;
  int fieldMode;
  const char* before;
  std::vector<uint16_t> keys;  // Esc is added at the end
  // Padded with blanks or cut to the mask's length, so "hi" in a field of five comes back with
  // three blanks after it.
  const char* after;           // the buffer as it comes back
  // In insert mode a typed character pushes the rest to the right, and what passes the last
  // position is lost: 'X' typed at b in "abcde" gives "aXbcd".
  bool insert = false;
};

// The keys act on the cursor position, not on the end of the text. In the Backspace row End stays
// on the e of the full field, Left goes to the d, and Backspace removes the c before it and closes
// the gap, which gives "abde ".
const EditCase kEditCases[] = {
    {"mode 0 starts blank", "*****", 0, kFieldBlank, "hello", {'a', 'b'}, "ab   "},
    {"mode 1 shows the buffer and types over it", "*****", 0, kFieldShow, "hello", {'J'}, "Jello"},
    {"mode 1 pads a short buffer", "*****", 0, kFieldShow, "hi", {}, "hi   "},
    {"mode 1 cuts a long one", "***", 0, kFieldShow, "hello", {}, "hel"},
    {"mode 2: the first character clears it", "*****", 0, kFieldShowReplace, "hello", {'J'}, "J    "},
    {"mode 2: moving first keeps it", "*****", 0, kFieldShowReplace, "hello", {kKeyRight, 'E'}, "hEllo"},
    {"mode 2: a refused character does not clear", "%%%", 0, kFieldShowReplace, "123", {'x'}, "123"},
    {"conversion U", "*****", 'U', kFieldShow, "", {'a', 'b', '1'}, "AB1  "},
    {"a refused character is not stored", "%%%", 0, kFieldShow, "", {'1', 'x', '2'}, "12 "},
    {"the cursor stops at the last position", "***", 0, kFieldShow, "", {'a', 'b', 'c', 'd'}, "abd"},
    {"Left and Right", "*****", 0, kFieldShow, "abcde", {kKeyRight, kKeyRight, kKeyLeft, 'X'}, "aXcde"},
    {"Home", "*****", 0, kFieldShow, "abcde", {kKeyRight, kKeyRight, kKeyHome, 'X'}, "Xbcde"},
    {"End goes past the text", "*****", 0, kFieldShow, "ab", {kKeyEnd, 'c'}, "abc  "},
    {"End on a full field stays on the last", "***", 0, kFieldShow, "abc", {kKeyEnd, 'X'}, "abX"},
    {"Backspace", "*****", 0, kFieldShow, "abcde", {kKeyEnd, kKeyLeft, kKeyBackspace}, "abde "},
    {"Backspace at the start", "*****", 0, kFieldShow, "abcde", {kKeyBackspace}, "abcde"},
    {"Del", "*****", 0, kFieldShow, "abcde", {kKeyRight, kKeyDel}, "acde "},
    {"Ins inserts", "*****", 0, kFieldShow, "abcde", {kKeyIns, kKeyRight, 'X'}, "aXbcd"},
    {"insert mode from before", "*****", 0, kFieldShow, "abcd", {'X'}, "Xabcd", true},
    {"Ins again overwrites", "*****", 0, kFieldShow, "abcd", {kKeyIns, 'X'}, "Xbcd ", true},
    {"the U mask position", "UUU", 0, kFieldShow, "", {'a', '1', 'b'}, "AB "},
    {"a group", "<YN>", 'U', kFieldShow, "Y", {'n'}, "N"},
};

TEST(KitForm, EditingOneField) {
  for (const EditCase& c : kEditCases) {
    SCOPED_TRACE(c.name);
    KitFixture f;
    // Insert mode is held by the kit and not by the form, so it can be set before the form exists;
    // an Ins key among the row's keys then turns it off.
    if (c.insert) f.kit.ToggleInsertMode();
    f.kit.OpenWindow(0, 0, 24, 79, kBorderDouble, 0x01, 0x01);
    std::string buffer = c.before;
    KitForm form(f.kit, 0x03, 0x4F);
    form.DefineField(2, 10, &buffer, c.mask, c.conversion, c.fieldMode);
    for (uint16_t k : c.keys) f.console.Push(k);
    f.console.Push(kKeyEsc);
    // Esc is the normal end in this mode and gives 0. It does not undo anything: the edits are in
    // the buffer afterwards.
    EXPECT_EQ(f.Run([&] { return form.ReadForm(kFormEscOnly); }), 0);
    EXPECT_EQ(buffer, c.after);
  }
}

// Sends one key to a form standing on its first field. Where a trailing comment in the table names
// two keys, the first belongs to the row above it and the second to its own row.
TEST(KitForm, WhatEachModeReturns) {
  struct Case {
    int mode;
    uint16_t key;
    // The key codes expected here are written as numbers, so a change to the value ReadForm
    // returns shows up even if the key constant changes with it.
    std::optional<int> code;  // nullopt: the form goes on
  } cases[] = {
      {kFormEscOnly, kKeyEsc, 0},
      {kFormEscOnly, kKeyEnter, std::nullopt},
      {kFormEscOnly, kKeyPgDn, std::nullopt},
      {kFormEscOnly, kKeyF2, std::nullopt},
      {kFormEnter, kKeyEnter, 0},
      {kFormEnter, kKeyEsc, kFormEscape},
      {kFormEnter, kKeyPgUp, 0x4900},
      {kFormEnter, kKeyPgDn, 0x5100},
      {kFormEnter, kKeyF2, std::nullopt},
      {kFormEnter, kKeyCtrlPgDn, std::nullopt},
      {kFormPages, kKeyEsc, kFormEscape},
      {kFormPages, kKeyEnter, std::nullopt},
      {kFormPages, kKeyPgUp, 0x4900},
      {kFormPages, kKeyPgDn, 0x5100},
      {kFormPages, kKeyCtrlPgUp, 0x8400},
      {kFormPages, kKeyCtrlPgDn, 0x7600},
      {kFormPages, kKeyF2, 0x3C00},
      {kFormPages, 0x3000, 0x3000},  // Alt-B
      {kFormPages, 0x2100, 0x2100},
      {kFormPages, 0x2400, 0x2400},  // Alt-F, Alt-J
      {kFormPages, 0x2600, 0x2600},
      {kFormPages, 0x1900, 0x1900},  // Alt-L, Alt-P
      {kFormPages, 0x1300, 0x1300},
      {kFormPages, 0x1F00, 0x1F00},  // Alt-R, Alt-S
      {kFormPages, 0x1400, 0x1400},
      {kFormPages, 0x2300, std::nullopt},  // Alt-T; Alt-H is not one
      {kFormPages, kKeyF3, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.key));
    KitFixture f;
    std::string a = "a", b = "b";
    KitForm form(f.kit, 0x03, 0x4F);
    // Both presets fit their masks and no validate function is set, so nothing holds the cursor
    // back and the result depends on mode and key alone.
    form.DefineField(0, 0, &a, "*", 0, kFieldShow);
    form.DefineField(1, 0, &b, "*", 0, kFieldShow);
    f.console.Push(c.key);
    EXPECT_EQ(f.Run([&] { return form.ReadForm(c.mode); }), c.code);
  }
  KitFixture f;
  KitForm empty(f.kit, 0x03, 0x4F);
  EXPECT_EQ(empty.ReadForm(kFormEscOnly), kFormNoFields);  // at once, without a key
}

// Three fields; which one the cursor is on after the keys.
TEST(KitForm, MovingBetweenFields) {
  struct Case {
    const char* name;
    int mode;
    std::vector<uint16_t> keys;
    int field;
  } cases[] = {
      {"Down and Tab go on", kFormEscOnly, {kKeyDown, kKeyTab}, 2},
      {"wrapping at the end", kFormEscOnly, {kKeyDown, kKeyDown, kKeyDown}, 0},
      {"Up and Shift-Tab go back, wrapping", kFormEscOnly, {kKeyUp}, 2},
      {"Shift-Tab", kFormEscOnly, {kKeyDown, kKeyShiftTab}, 0},
      {"Enter goes on in mode 0", kFormEscOnly, {kKeyEnter}, 1},
      {"and in mode 2", kFormPages, {kKeyEnter, kKeyEnter}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KitFixture f;
    std::string a, b, d;
    KitForm form(f.kit, 0x03, 0x4F);
    form.DefineField(0, 0, &a, "***", 0, kFieldShow);
    form.DefineField(1, 0, &b, "***", 0, kFieldShow);
    form.DefineField(2, 0, &d, "***", 0, kFieldShow);
    int field = -1;
    // The form has not returned when the keys run out, so the field is noted each time the hook
    // runs, and the last note is where the cursor came to rest. The -1 would show that the hook
    // never ran.
    f.kit.SetIdleHook([&] { field = form.CurrentField(); });
    for (uint16_t k : c.keys) f.console.Push(k);
    f.Run([&] { return form.ReadForm(c.mode); });
    EXPECT_EQ(field, c.field);
    // Field n is defined on row n, so the field number serves as the screen row. The next row,
    // wrapping from 2 to 0, must have the form's other attribute.
    EXPECT_EQ(f.Attr(c.field, 0), 0x4F);  // the field being edited
    EXPECT_EQ(f.Attr((c.field + 1) % 3, 0), 0x03);
  }
}

// One form is read three times, and each ReadForm starts again on the first field, hence the 'y'
// and Down that open the later key lists.
TEST(KitForm, LeavingChecksTheMaskThenTheValidateFunction) {
  KitFixture f;
  std::string yes = "?", number = "123", other;
  int validated = 0;
  KitForm form(f.kit, 0x03, 0x4F);
  form.DefineField(0, 0, &yes, "<YN>", 'U', kFieldShow);  // a preset that does not fit
  form.DefineField(1, 0, &number, "%%%", 0, kFieldShow, [&](std::string& text) {
    ++validated;
    // A validate function returns 0 to accept, or the position to put the cursor on, counted from
    // 1. Position 2 of a field at column 0 is screen column 1, as checked below. It may also
    // rewrite the text it is given.
    if (text == "999") return 2;  // refused: the cursor goes to position 2
    if (text == "1  ") text = "001";
    return 0;
  });
  form.DefineField(2, 0, &other, "*", 0, kFieldShow);
  int field = -1, column = -1;
  f.kit.SetIdleHook([&] {
    field = form.CurrentField();
    column = f.kit.screen().Cursor().column;
  });
  f.Keys({kKeyDown});
  f.Run([&] { return form.ReadForm(kFormEscOnly); });
  EXPECT_EQ(field, 0);  // "?" is no Y or N
  EXPECT_EQ(f.console.beeps(), 1);

  f.Keys({'y', kKeyDown, '9', '9', '9', kKeyDown});
  f.Run([&] { return form.ReadForm(kFormEscOnly); });
  EXPECT_EQ(field, 1);
  EXPECT_EQ(column, 1);
  // Once only: in the first reading the cursor never got past field 0.
  EXPECT_EQ(validated, 1);

  // Home makes the typing start at the first position. The three keys turn the field into "1  ",
  // which the validate function accepts and rewrites as "001".
  f.Keys({'y', kKeyDown, kKeyHome, '1', ' ', ' ', kKeyDown});
  f.Run([&] { return form.ReadForm(kFormEscOnly); });
  EXPECT_EQ(field, 2);
  EXPECT_EQ(f.Row(1).substr(0, 3), "001");  // the validate function's change is shown

  // A blank field is not checked against its mask; Esc leaves nothing.
  KitFixture g;
  std::string blank;
  int calls = 0;
  KitForm blankForm(g.kit, 0x03, 0x4F);
  // The mask Y refuses a blank, yet Down gets out of this field because all of it is blank. The
  // validate function is still called, and the comma expression counts the call and accepts.
  blankForm.DefineField(0, 0, &blank, "YY", 0, kFieldBlank, [&](std::string&) { return ++calls, 0; });
  blankForm.DefineField(1, 0, &other, "*", 0, kFieldShow);
  g.Keys({kKeyDown, 'x', kKeyEsc});
  EXPECT_EQ(g.Run([&] { return blankForm.ReadForm(kFormEnter); }), kFormEscape);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(other, "x");
}

// Enter ends the form in this mode only if the field can be left. The 'n' becomes 'N' and fits the
// mask, but the validate function refuses it with 1, so the form reads on.
TEST(KitForm, EnterInModeOneLeavesTheFieldFirst) {
  KitFixture f;
  std::string answer = "Y";
  KitForm form(f.kit, 0x03, 0x4F);
  form.DefineField(1, 37, &answer, "Y", 'U', kFieldShow, [](std::string& text) { return text == "N" ? 1 : 0; });
  f.Keys({'n', kKeyEnter});
  EXPECT_EQ(f.Run([&] { return form.ReadForm(kFormEnter); }), std::nullopt);  // refused, still reading
  f.Keys({'y', kKeyEnter});
  EXPECT_EQ(form.ReadForm(kFormEnter), 0);
  EXPECT_EQ(answer, "Y");
}

TEST(KitForm, HooksRunOnEnteringAndLeavingAndWhenTheFormEnds) {
  KitFixture f;
  std::string a, b;
  std::string log;
  KitForm form(f.kit, 0x03, 0x4F);
  form.DefineField(0, 0, &a, "**", 0, kFieldShow);
  // The hooks go to the field defined last, so this call has to come straight after that field's
  // DefineField.
  form.SetFieldHooks([&] { log += "+a"; }, [&] { log += "-a"; });
  form.DefineField(1, 0, &b, "**", 0, kFieldShow);
  form.SetFieldHooks([&] { log += "+b" + form.CurrentText(); }, [&] { log += "-b"; });
  f.Keys({'x', kKeyDown, kKeyDown, kKeyDown, kKeyEsc});
  EXPECT_EQ(form.ReadForm(kFormEscOnly), 0);
  // The two blanks after each +b are CurrentText of the empty field, already padded to its mask.
  // The closing -b comes from Esc, which runs the current field's leaving hook too.
  EXPECT_EQ(log, "+a-a+b  -b+a-a+b  -b");
  EXPECT_EQ(a, "x ");
  // Nothing hid the cursor before this form, so it stays shown; the next test hides it first and
  // finds it hidden again.
  EXPECT_EQ(f.kit.screen().CursorVisible(), true);
}

TEST(KitForm, TheCursorIsShownWhileReadingAndHiddenAgain) {
  KitFixture f;
  f.kit.HideCursor();
  std::string a;
  bool shown = false;
  KitForm form(f.kit, 0x03, 0x4F);
  form.DefineField(3, 7, &a, "**", 0, kFieldShow);
  // The hook also runs while keys are still queued, so it sees the cursor before Esc ends the
  // form.
  f.kit.SetIdleHook([&] { shown = f.kit.screen().CursorVisible(); });
  f.Keys({kKeyRight, kKeyEsc});
  form.ReadForm(kFormEnter);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(f.kit.screen().CursorVisible());
}

}  // namespace
}  // namespace tw
