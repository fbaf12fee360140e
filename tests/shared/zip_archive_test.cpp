/*
 * Checks ZIP records byte for byte, the conversion of times to DOS form and the rule for member
 * names. Member supplies one set of values, the encoders turn it into bytes, and Hex makes these
 * comparable with hand-written dumps. The time test changes the time zone of the process and
 * leaves TZ unset.
 */
#include "shared/zip_archive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace tw {
namespace {

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  // unsigned char keeps bytes from 0x80 up from becoming negative indexes.
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

ZipMember Member() {
  ZipMember m;
  m.name = "MESSAGES.DAT";
  m.method = kZipDeflated;
  m.dosTime = 0x6000;  // 12:00:00
  m.dosDate = 0x5B97;  // 2025-12-23
  m.crc = 0x11223344;
  m.compressedSize = 0x1234;
  // Its bytes differ, so a wrong byte order shows: this is stored as 9A 78 56 00.
  m.size = 0x56789A;
  m.localHeaderOffset = 0x10203;
  return m;
}

// Every field as DOS readers read it: version 2.0 made by MS-DOS, no flags
// (no data descriptor, no UTF-8), CRC and sizes in the local header, no
// extra field or comment, the archive attribute.
TEST(ZipRecords, AreEncodedByteForByte) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string hex;
  } cases[] = {
      {"local header", EncodeZipLocalHeader(Member()),
       "50 4B 03 04 14 00 00 00 08 00 00 60 97 5B 44 33 22 11 34 12 00 00 9A 78 56 00 0C 00 00 00 "
       "4D 45 53 53 41 47 45 53 2E 44 41 54"},
      {"central header", EncodeZipCentralHeader(Member()),
       "50 4B 01 02 14 00 14 00 00 00 08 00 00 60 97 5B 44 33 22 11 34 12 00 00 9A 78 56 00 0C 00 00 00 "
       "00 00 00 00 00 00 20 00 00 00 03 02 01 00 4D 45 53 53 41 47 45 53 2E 44 41 54"},
      {"stored member",
       [] {
         ZipMember m = Member();
         m.method = kZipStored;
         m.name = "A";
         return EncodeZipLocalHeader(m);
       }(),
       "50 4B 03 04 14 00 00 00 00 00 00 60 97 5B 44 33 22 11 34 12 00 00 9A 78 56 00 01 00 00 00 41"},
      {"end record", EncodeZipEndRecord(14, 0x2BC, 0x123456),
       "50 4B 05 06 00 00 00 00 0E 00 0E 00 BC 02 00 00 56 34 12 00 00 00"},
  };
  for (const Case& c : cases) EXPECT_EQ(Hex(c.bytes), c.hex) << c.what;
}

TEST(ZipRecords, DosTimesInLocalTime) {
  setenv("TZ", "UTC", 1);
  tzset();
  struct Case {
    const char* what;
    time_t when;
    // 2026 is stored as 46 years after 1980. The time packs hour << 11, minute << 5 and seconds /
    // 2, so 59 seconds give 29. Earlier times are raised to the first DOS moment.
    uint16_t date, time;
  } cases[] = {
      {"2026-12-23 12:00:00", 1798027200, (46 << 9) | (12 << 5) | 23, 12 << 11},
      {"odd seconds round down to 2-second steps", 1798027200 + 59, (46 << 9) | (12 << 5) | 23,
       (12 << 11) | 29},
      {"1980-01-01 00:00:00, the first DOS moment", 315532800, (1 << 5) | 1, 0},
      {"before 1980", 315532799, (1 << 5) | 1, 0},
      {"1970", 0, (1 << 5) | 1, 0},
  };
  for (const Case& c : cases) {
    DosDateTime d = ToDosDateTime(c.when);
    EXPECT_EQ(d.date, c.date) << c.what;
    EXPECT_EQ(d.time, c.time) << c.what;
  }
  // Five hours behind UTC without summer time, so noon UTC becomes hour 7. tzset makes the C
  // library take up the new TZ.
  setenv("TZ", "EST5", 1);
  tzset();
  EXPECT_EQ(ToDosDateTime(1798027200).time, 7 << 11);  // local time, not UTC
  unsetenv("TZ");
  tzset();
}

// One to eight characters, then optionally a dot and one to three more. Lower case, blanks, path
// separators and bytes above 0x7F are refused.
TEST(ZipRecords, OnlyDosNamesAreMembers) {
  struct Case {
    const char* name;
    bool ok;
  } cases[] = {
      {"MESSAGES.DAT", true}, {"CONTROL.DAT", true}, {"000.NDX", true},   {"BLT-1", true},
      {"A", true},            {"ABCDEFGH.XYZ", true}, {"TWK.QW_", true},  {"messages.dat", false},
      {"ABCDEFGHI", false},   {"A.DATA", false},      {"A.", false},      {".DAT", false},
      {"A B.DAT", false},     {"SUB/A.DAT", false},   {"SUB\\A.DAT", false}, {"A.B.C", false},
      {"", false},            {"\x82T\x82.DAT", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsDosMemberName(c.name), c.ok) << c.name;
  // The length is given because a plain literal would end at the NUL and test just A, a valid
  // name.
  EXPECT_FALSE(IsDosMemberName(std::string("A\0B", 3)));
}

}  // namespace
}  // namespace tw
