/*
 * Checks how USERS.SYS is read, changed and written, mostly against bytes laid out by hand, so the
 * expected offsets do not come from the code under test. A Shape holds the sizes that the header
 * declares; HandBuiltUsersSys turns it into a file, and ReadUserFile loads that into a
 * HostUserData. Tests then compare getters with planted values, or change the data, call
 * WriteUserFile and compare the file. The parts follow one another without gaps: 40-byte header,
 * user record, pointers, bit fields, TPA record, conference records. Changing one size therefore
 * moves the parts behind it.
 */
#include "shared/user_file.h"

#include <gtest/gtest.h>

#include <string>

#include "node_dir.h"

namespace tw {
namespace {

// Little-endian stores into a byte string, for files laid out by hand.
struct Bytes {
  std::string b;
  explicit Bytes(size_t n, char fill = '\0') : b(n, fill) {}
  // Low byte first: 150 is stored as 96 00. The stores index b without a check, so at + 1 must lie
  // inside the size given to the constructor.
  void U16(size_t at, uint16_t v) {
    b[at] = static_cast<char>(v);
    b[at + 1] = static_cast<char>(v >> 8);
  }
  void U32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
  }
  void Text(size_t at, std::string_view t) { b.replace(at, t.size(), t); }
};

// The defaults give 40 + 240 + 12 + 10 + 20 + 3 = 325 bytes. Tests change just the numbers they
// are about.
struct Shape {
  uint16_t userRecordSize = 240;
  uint16_t conferenceAreas = 3;
  uint16_t bitFieldCount = 5;
  uint16_t bitFieldSize = 2;
  uint16_t appRecordSize = 20;
  uint16_t confRecordSize = 1;
  std::string name = "TARNWICK";

  size_t Total() const {
    return 40 + userRecordSize + conferenceAreas * 4u + bitFieldCount * bitFieldSize + appRecordSize +
           conferenceAreas * confRecordSize;
  }
};

// The name starts at 14 and the next field at 29, so at most 15 characters fit. Byte 39, the
// updated mark, stays 0 so that the write test can see it become 1.
std::string Header(const Shape& s) {
  Bytes h(40);
  h.U16(0, 150);
  h.U32(2, 17);
  h.U16(6, s.userRecordSize);
  h.U16(8, s.conferenceAreas);
  h.U16(10, s.bitFieldCount);
  h.U16(12, s.bitFieldSize);
  h.Text(14, s.name);
  h.U16(29, 3);
  h.U16(31, s.appRecordSize);
  h.U16(33, s.confRecordSize);
  h.U32(35, 1234);
  return h.b;
}

// A USERS.SYS of the given shape with every part filled by hand.
std::string HandBuiltUsersSys(const Shape& s = Shape()) {
  std::string file = Header(s);
  Bytes u(s.userRecordSize);
  // The stores below reach offset 217. A shorter record is left zeroed, which the short-record
  // test relies on.
  if (s.userRecordSize >= 218) {
    u.Text(0, "JOHN DOE");
    u.Text(26, "SPRINGFIELD, IL");
    u.Text(64, "217-555-0101");
    u.Text(78, "217-555-0199");
    u.U16(92, 46100);
    u.Text(94, "21:05");
    u.U16(103, (46 << 9) | (3 << 5) | 14);  // 14 March 2026
    // Stored as FE FF; it must come back as -2, so the getter has to treat the 16 bits as signed.
    u.U16(105, static_cast<uint16_t>(-2));
    u.U16(107, 321);
    u.b[109] = 23;
    u.U16(110, 7);
    u.U16(112, 9);
    u.U32(114, 123456);
    u.U16(180, 42);
    u.U16(182, 46500);
    u.U16(186, 2);
    u.U32(188, 7000000);
    u.U32(192, static_cast<uint32_t>(-5));
    u.U32(197, 4711);
    u.U32(210, 1000);
    u.U32(214, 20);
    for (size_t i = 218; i < s.userRecordSize; ++i) u.b[i] = static_cast<char>(i);  // the host's own bytes
  }
  file += u.b;
  Bytes p(s.conferenceAreas * 4u);
  for (uint16_t c = 0; c < s.conferenceAreas; ++c) p.U32(c * 4u, 100u * (c + 1));
  file += p.b;
  Bytes bits(s.bitFieldCount * s.bitFieldSize);
  // The default 10 bytes run 0x11, 0x22 up to 0xAA, so a lookup in the wrong field or byte finds
  // another pattern. With 2-byte fields, field f byte k holds 0x11 * (2f + k + 1).
  for (size_t i = 0; i < bits.b.size(); ++i) bits.b[i] = static_cast<char>(0x11 * (i + 1));
  file += bits.b;
  Bytes t(s.appRecordSize);
  if (s.appRecordSize >= 20) {
    t.U32(0, 0xF0000000u);  // a time after 2038
    t.U16(4, 512);
    t.U16(6, 50);
    t.U16(8, 900);
    t.b[10] = 'Z';
    t.U16(11, 12);
    t.U16(13, 3);
    // 0x89: new-files scan (0x80), compression method 2 (0x08, as the method sits in bits 2 and 3)
    // and own messages (0x01). Used-door (0x20) stays clear so that the write test can see it set.
    t.b[17] = static_cast<char>(0x80 | 0x08 | 0x01);
    t.b[18] = 0x01;
  }
  // A 24-byte record ends in D4 D5 D6 D7, so a write that dropped or zeroed the extra bytes would
  // show.
  for (size_t i = 20; i < s.appRecordSize; ++i) t.b[i] = static_cast<char>(0xC0 + i);
  file += t.b;
  Bytes conf(s.conferenceAreas * s.confRecordSize, '\x07');
  // Conference 0 gets a value of its own. With no conference areas the string is empty and has no
  // first byte to set.
  if (!conf.b.empty()) conf.b[0] = 0x09;
  file += conf.b;
  // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
  // value.
  EXPECT_EQ(file.size(), s.Total());
  return file;
}

TEST(UserFileRead, ReadsEveryPartFromAHandBuiltFile) {
  NodeDir node;
  node.Write("USERS.SYS", HandBuiltUsersSys());
  HostUserData d;
  Status st = ReadUserFile(node.fs, node.dosDir, d);
  ASSERT_TRUE(st.ok()) << st.failure().text;

  EXPECT_EQ(d.header.hostVersion, 150);
  EXPECT_EQ(d.header.recordNumber, 17);
  EXPECT_EQ(d.header.ApplicationName(), "TARNWICK");
  EXPECT_EQ(d.header.applicationVersion, 3);
  EXPECT_EQ(d.header.applicationDataOffset, 1234);

  const HostUserRecord& u = d.user;
  EXPECT_EQ(u.Name(), "JOHN DOE");
  EXPECT_EQ(u.City(), "SPRINGFIELD, IL");
  EXPECT_EQ(u.BusinessPhone(), "217-555-0101");
  EXPECT_EQ(u.HomePhone(), "217-555-0199");
  EXPECT_EQ(u.LastDateOn(), 46100);
  EXPECT_EQ(u.LastTimeOn(), "21:05");
  EXPECT_EQ(u.LastFileScanDate(), (46 << 9) | (3 << 5) | 14);
  EXPECT_EQ(u.SecurityLevel(), -2);
  EXPECT_EQ(u.NumberOfCalls(), 321);
  EXPECT_EQ(u.PageLength(), 23);
  EXPECT_EQ(u.Uploads(), 7);
  EXPECT_EQ(u.Downloads(), 9);
  EXPECT_EQ(u.BytesToday(), 123456);
  EXPECT_EQ(u.MinutesToday(), 42);
  EXPECT_EQ(u.ExpiryDate(), 46500);
  EXPECT_EQ(u.CurrentConference(), 2);
  EXPECT_EQ(u.TotalDownloadBytes(), 7000000);
  EXPECT_EQ(u.TotalUploadBytes(), -5);
  EXPECT_EQ(u.RecordNumber(), 4711);
  EXPECT_EQ(u.MessagesRead(), 1000);
  EXPECT_EQ(u.MessagesLeft(), 20);

  EXPECT_EQ(d.pointers, (std::vector<int32_t>{100, 200, 300}));
  EXPECT_EQ(d.Pointer(2), 300);
  // Conference n is bit n % 8, counted from the low end, of byte n / 8. 0x11 has bits 0 and 4 set.
  EXPECT_TRUE(d.HostBit(HostField::kRegistered, 0));  // byte 0 = 0x11
  EXPECT_FALSE(d.HostBit(HostField::kRegistered, 1));
  EXPECT_TRUE(d.HostBit(HostField::kRegistered, 4));
  EXPECT_TRUE(d.HostBit(HostField::kExpelled, 10));  // field 1 byte 1 = 0x44: bits 2 and 6
  EXPECT_FALSE(d.HostBit(HostField::kExpelled, 9));
  EXPECT_TRUE(d.HostBit(static_cast<HostField>(4), 8 + 1));  // field 4 byte 1 = 0xAA
  EXPECT_EQ(d.ConferenceFlags(0), 0x09);
  EXPECT_EQ(d.ConferenceFlags(2), 0x07);

  const UserTpaRecord& t = d.tpa;
  // A signed 32-bit time would come back negative here.
  EXPECT_EQ(t.LastPacketTime(), 0xF0000000u);
  EXPECT_EQ(t.PacketSizeLimit(), 512);
  EXPECT_EQ(t.MsgsPerConf(), 50);
  EXPECT_EQ(t.MsgsPerPacket(), 900);
  EXPECT_EQ(t.DefaultProtocol(), 'Z');
  EXPECT_EQ(t.PacketsReceived(), 12);
  EXPECT_EQ(t.RepliesSent(), 3);
  EXPECT_TRUE(t.NewFilesScan());
  EXPECT_TRUE(t.OwnMessages());
  EXPECT_EQ(t.CompressionMethod(), 2);
  EXPECT_FALSE(t.UsedDoor());
  EXPECT_TRUE(t.BulletinScan());
  EXPECT_FALSE(t.EmptyPackets());

  // 8 characters and 17 spaces make 25. The work fields are not in the file; the read gives them
  // the size of a bit field, here 2 bytes, and leaves them clear.
  EXPECT_EQ(d.paddedName, "JOHN DOE                 ");
  EXPECT_EQ(d.lastFileScanDate, (46 << 9) | (3 << 5) | 14);
  for (const auto& field : d.workFields) EXPECT_EQ(field, std::vector<uint8_t>(2, 0));
}

TEST(UserFileRead, ApplicationNameIsComparedWithoutCase) {
  for (const char* name : {"TARNWICK", "tarnwick", "TarnWick"}) {
    NodeDir node;
    Shape s;
    s.name = name;
    node.Write("USERS.SYS", HandBuiltUsersSys(s));
    HostUserData d;
    EXPECT_TRUE(ReadUserFile(node.fs, node.dosDir, d).ok()) << name;
  }
  // The match covers the entire name: one extra letter or a trailing space is enough to refuse the
  // file, so the stored name is not trimmed first.
  for (const char* name : {"TARNWICKX", "QMAIL", "", "TARNWICK "}) {
    NodeDir node;
    Shape s;
    s.name = name;
    node.Write("USERS.SYS", HandBuiltUsersSys(s));
    HostUserData d;
    Status st = ReadUserFile(node.fs, node.dosDir, d);
    ASSERT_FALSE(st.ok()) << name;
    EXPECT_EQ(st.failure().text, "Wrong TPA Name!\nReturning to BBS...\n\n");
    EXPECT_EQ(st.failure().exitCode, 255);
  }
}

// A failed read must leave the caller's data as it was, so new values may reach the output only
// once the full file has been read and accepted.
TEST(UserFileRead, MissingTruncatedOrAbsurdFilesFailAndLeaveTheDataAlone) {
  Shape s;
  const std::string full = HandBuiltUsersSys(s);
  HostUserData before;
  {
    NodeDir node;
    node.Write("USERS.SYS", full);
    ASSERT_TRUE(ReadUserFile(node.fs, node.dosDir, before).ok());
  }
  // The bit fields would take 65535 * 65535 = 4294836225 bytes. Just the header is built from this
  // shape, with 1000 zero bytes behind it, and the reader must report a bad header and not a short
  // file.
  Shape huge;
  huge.bitFieldCount = 65535;
  huge.bitFieldSize = 65535;
  struct Case {
    const char* name;
    std::optional<std::string> bytes;  // none: no file
    std::string wantText;
  };
  const std::string kShort = "Error Reading USERS.SYS: File Too Short...\nReturning to PCBoard\n\n";
  // With the default shape the pointers start at 280, the bit fields at 292, the TPA record at 302
  // and the conference records at 322. So 302 + 19 = 321 bytes lack the last TPA byte, and 324
  // lack the last conference byte.
  const Case cases[] = {
      {"missing", std::nullopt, "Error Opening USERS.SYS...\nReturning to PCBoard\n\n"},
      {"empty", std::string(), kShort},
      {"half a header", full.substr(0, 20), kShort},
      {"header only", full.substr(0, 40), kShort},
      {"cut in the user record", full.substr(0, 40 + 100), kShort},
      {"cut in the pointers", full.substr(0, 40 + 240 + 5), kShort},
      {"cut in the bit fields", full.substr(0, 40 + 240 + 12 + 3), kShort},
      {"cut in the TPA record", full.substr(0, 40 + 240 + 12 + 10 + 19), kShort},
      {"last conference byte missing", full.substr(0, full.size() - 1), kShort},
      {"absurd bit fields", Header(huge) + std::string(1000, '\0'),
       "Error Reading USERS.SYS: Bad Header...\nReturning to PCBoard\n\n"},
  };
  for (const Case& c : cases) {
    NodeDir node;
    if (c.bytes) node.Write("USERS.SYS", *c.bytes);
    HostUserData d = before;
    // The file holds 100 here, so a read that overwrote the pointers before it failed would show.
    d.SetPointer(0, -77);
    Status st = ReadUserFile(node.fs, node.dosDir, d);
    ASSERT_FALSE(st.ok()) << c.name;
    EXPECT_EQ(st.failure().text, c.wantText) << c.name;
    EXPECT_EQ(st.failure().exitCode, 255) << c.name;
    EXPECT_EQ(d.Pointer(0), -77) << c.name;
    EXPECT_EQ(d.user.bytes, before.user.bytes) << c.name;
  }
}

// A second read reloads what comes from the file and keeps the work fields, which live in memory.
// Their 2 bytes cover conferences 0 to 15, so bit 15 checks the last one.
TEST(UserFileRead, ReReadDiscardsChangesButKeepsTheWorkingFields) {
  NodeDir node;
  node.Write("USERS.SYS", HandBuiltUsersSys());
  HostUserData d;
  ASSERT_TRUE(ReadUserFile(node.fs, node.dosDir, d).ok());
  d.SetWorkBit(WorkField::kUsable, 1);
  d.SetWorkBit(WorkField::kFilesScanned, 15);
  d.SetPointer(1, 999);
  d.SetConferenceFlags(1, 0);
  d.tpa.SetExpert(true);

  ASSERT_TRUE(ReadUserFile(node.fs, node.dosDir, d).ok());
  EXPECT_TRUE(d.WorkBit(WorkField::kUsable, 1));
  EXPECT_TRUE(d.WorkBit(WorkField::kFilesScanned, 15));
  EXPECT_EQ(d.Pointer(1), 200);
  EXPECT_EQ(d.ConferenceFlags(1), 0x07);
  EXPECT_FALSE(d.tpa.Expert());
}

// The expected file is the original plus the listed changes, compared whole, so a write that
// touches another byte fails the test.
TEST(UserFileWrite, WritesEveryPartBackWithTheDoorMarks) {
  Shape s;
  s.appRecordSize = 24;  // a longer record keeps its extra bytes
  s.confRecordSize = 2;  // and so do wider conference records
  NodeDir node;
  const std::string original = HandBuiltUsersSys(s);
  // The header does not describe these last bytes. A write must leave them in place and may not
  // cut the file to the described length.
  node.Write("USERS.SYS", original + "HOST TAIL");
  HostUserData d;
  ASSERT_TRUE(ReadUserFile(node.fs, node.dosDir, d).ok());
  d.SetWorkBit(WorkField::kDelivered, 3);  // never reaches the file
  d.SetPointer(2, 345);
  d.SetConferenceFlags(1, kConfSelected | kConfPriority);
  d.user.SetMessagesRead(1001);

  ASSERT_TRUE(WriteUserFile(node.fs, node.dosDir, d).ok());
  std::string want = original + "HOST TAIL";
  want[39] = 1;                                  // updated
  // 214 - 4 is offset 210, the start of the messages-read count. The old 1000 is 0x3E8, so the low
  // byte changes and the 0x03 above it stays.
  want[40 + 214 - 4] = static_cast<char>(0xE9);  // messages read 1001 = 0x3E9
  want[40 + 214 - 3] = 0x03;
  // Pointer 2 starts 2 * 4 = 8 bytes into the pointers. 345 = 0x159 is stored as 59 01; the two
  // upper bytes are zero before and after.
  want[40 + 240 + 8] = static_cast<char>(345 & 0xFF);
  want[40 + 240 + 9] = static_cast<char>(345 >> 8);
  // 302. The conference records start 24 bytes further on, and record 1 lies 2 bytes into them
  // because records are 2 bytes wide here.
  const size_t tpa = 40 + 240 + 12 + 10;
  want[tpa + 17] = static_cast<char>(0x80 | 0x20 | 0x08 | 0x01);  // used the door
  want[tpa + 24 + 2] = kConfSelected | kConfPriority;             // record 1, first byte
  EXPECT_EQ(node.Read("USERS.SYS"), want);
  // WriteUserFile changes the data passed to it as well as the file.
  EXPECT_EQ(d.header.updated, 1);
}

// ShapeFromHeader has given the parts their sizes, so the data is ready to encode; what is lacking
// is a file to update. A new file comes from CreateUserFile, not from a write.
TEST(UserFileWrite, FailsWithoutCreatingTheFile) {
  NodeDir node;
  HostUserData d;
  d.header.SetApplicationName("TARNWICK");
  d.header.userRecordSize = 218;
  d.ShapeFromHeader();
  Status st = WriteUserFile(node.fs, node.dosDir, d);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.failure().exitCode, 255);
  EXPECT_FALSE(node.Exists("USERS.SYS"));
}

// Two parts vanish, leaving 40 + 240 + 10 + 20 = 310 bytes. Setters called for conference 0 must
// not grow the empty tables, or the written file would be longer.
TEST(UserFileShapes, NoConferenceAreasMeansNoPointersAndNoConferenceBytes) {
  Shape s;
  s.conferenceAreas = 0;
  NodeDir node;
  node.Write("USERS.SYS", HandBuiltUsersSys(s));
  HostUserData d;
  ASSERT_TRUE(ReadUserFile(node.fs, node.dosDir, d).ok());
  EXPECT_TRUE(d.pointers.empty());
  EXPECT_TRUE(d.conferenceRecords.empty());
  EXPECT_EQ(d.Pointer(0), 0);
  EXPECT_EQ(d.ConferenceFlags(0), 0);
  d.SetPointer(0, 5);
  d.SetConferenceFlags(0, 1);
  ASSERT_TRUE(WriteUserFile(node.fs, node.dosDir, d).ok());
  EXPECT_EQ(node.Read("USERS.SYS").size(), 40u + 240 + 10 + 20);
  ASSERT_TRUE(ReadUserFile(node.fs, node.dosDir, d).ok());
  EXPECT_TRUE(d.tpa.UsedDoor());
}

// Two limits apply to a conference number: pointers and conference flags exist for 0 to 39, but a
// 2-byte bit field ends at conference 15. Numbers from 16 to 39 are therefore valid for the first
// two and out of range for bits.
TEST(UserFileShapes, IndexesOutsideTheTablesReadClearAndWriteNothing) {
  // Counts that disagree: 40 conference areas, but bit fields for 16 conferences.
  Shape s;
  s.conferenceAreas = 40;
  s.bitFieldSize = 2;
  s.bitFieldCount = 2;
  NodeDir node;
  node.Write("USERS.SYS", HandBuiltUsersSys(s));
  HostUserData d;
  ASSERT_TRUE(ReadUserFile(node.fs, node.dosDir, d).ok());
  // The tables are compared whole with this copy, which catches a store that lands in the wrong
  // place, not just one that reads back.
  const HostUserData before = d;

  for (int n : {-1, 4, 100}) {
    auto field = static_cast<WorkField>(n);
    d.SetWorkBit(field, 0);
    d.ClearWorkField(field);
    // The bad number is tried as the source and then as the target.
    d.OrWorkField(field, WorkField::kUsable);
    d.OrWorkField(WorkField::kUsable, field);
    EXPECT_FALSE(d.WorkBit(field, 0)) << n;
  }
  for (int conf : {-1, 16, 39, 40, 70000}) {
    d.SetWorkBit(WorkField::kUsable, conf);
    EXPECT_FALSE(d.WorkBit(WorkField::kUsable, conf)) << conf;
    d.SetHostBit(HostField::kRegistered, conf, true);
    EXPECT_FALSE(d.HostBit(HostField::kRegistered, conf)) << conf;
  }
  // This file has two host fields, so 2 and 3 are out of range although the default shape has
  // five. The limit comes from the header and not from the enumeration.
  for (int n : {-1, 2, 3}) {
    auto field = static_cast<HostField>(n);
    d.SetHostBit(field, 0, true);
    d.OrHostFieldIntoWorkField(field, WorkField::kScanned);
    EXPECT_FALSE(d.HostBit(field, 0)) << n;
  }
  for (int conf : {-1, 40, 65535}) {
    d.SetPointer(conf, 1);
    d.SetConferenceFlags(conf, 1);
    EXPECT_EQ(d.Pointer(conf), 0) << conf;
    EXPECT_EQ(d.ConferenceFlags(conf), 0) << conf;
  }
  EXPECT_EQ(d.workFields, before.workFields);
  EXPECT_EQ(d.hostBitFields, before.hostBitFields);
  EXPECT_EQ(d.pointers, before.pointers);
  EXPECT_EQ(d.conferenceRecords, before.conferenceRecords);

  // Inside the tables they work, conferences beyond the bit fields included.
  d.SetConferenceFlags(39, kConfSelected);
  EXPECT_EQ(d.ConferenceFlags(39), kConfSelected);
  d.SetWorkBit(WorkField::kScanned, 15);
  d.OrWorkField(WorkField::kScanned, WorkField::kDelivered);
  EXPECT_TRUE(d.WorkBit(WorkField::kDelivered, 15));
  d.ClearWorkBit(WorkField::kDelivered, 15);
  EXPECT_FALSE(d.WorkBit(WorkField::kDelivered, 15));
  // Work field 0 is still clear, so the OR leaves a plain copy of the host field.
  d.OrHostFieldIntoWorkField(HostField::kExpelled, WorkField::kUsable);  // host field 1 = 0x33 0x44
  EXPECT_EQ(d.workFields[0], (std::vector<uint8_t>{0x33, 0x44}));
  d.ClearWorkField(WorkField::kUsable);
  EXPECT_EQ(d.workFields[0], (std::vector<uint8_t>{0, 0}));
}

// A 107-byte record ends right after the security level at 105 and 106, so that field still works,
// while the number of calls at 107 does not. Reading past the end gives 0, storing there is
// dropped, and the record keeps its length.
TEST(UserFileShapes, FieldsBeyondAShortRecordReadZeroAndWriteNothing) {
  Shape s;
  s.userRecordSize = 107;  // ends inside the security level's neighbours
  s.appRecordSize = 10;    // a TPA record without the flags
  NodeDir node;
  std::string file = HandBuiltUsersSys(s);
  // Byte 40 is the first behind the header, where the name starts; the rest of this short record
  // is zero.
  file[40] = 'A';
  node.Write("USERS.SYS", file);
  HostUserData d;
  ASSERT_TRUE(ReadUserFile(node.fs, node.dosDir, d).ok());
  EXPECT_EQ(d.user.Name(), "A");
  EXPECT_EQ(d.paddedName, "A                        ");
  EXPECT_EQ(d.user.SecurityLevel(), 0);  // bytes 105-106 are there, and zero
  d.user.SetSecurityLevel(50);
  EXPECT_EQ(d.user.SecurityLevel(), 50);
  d.user.SetNumberOfCalls(9);  // offset 107: beyond the record
  d.user.SetMessagesLeft(9);
  EXPECT_EQ(d.user.NumberOfCalls(), 0);
  EXPECT_EQ(d.user.MessagesLeft(), 0);
  EXPECT_EQ(d.user.bytes.size(), 107u);

  // The flag byte would be at offset 17 of a 10-byte record. Neither this setter nor the door mark
  // of WriteUserFile has a place to go, and the file keeps its 182 bytes.
  d.tpa.SetExpert(true);
  EXPECT_FALSE(d.tpa.Expert());
  EXPECT_EQ(d.tpa.bytes.size(), 10u);
  ASSERT_TRUE(WriteUserFile(node.fs, node.dosDir, d).ok());
  EXPECT_EQ(node.Read("USERS.SYS").size(), file.size());
}

TEST(UserTpaRecord, FlagHelpers) {
  struct Case {
    uint8_t flags;
    int method;
  };
  // The method is bits 2 and 3 of the flag byte: 0x0C >> 2 = 3. 0xFF and 0xF3 show that the other
  // six bits do not leak into it.
  for (const Case& c : {Case{0x00, 0}, Case{0x04, 1}, Case{0x08, 2}, Case{0x0C, 3}, Case{0xFF, 3}, Case{0xF3, 0}}) {
    UserTpaRecord t;
    t.bytes.assign(kUserTpaRecordSize, 0);
    t.SetFlags(c.flags);
    EXPECT_EQ(t.CompressionMethod(), c.method) << int{c.flags};
  }
  UserTpaRecord t;
  t.bytes.assign(kUserTpaRecordSize, 0);
  t.SetFlags(0xF3);
  t.SetCompressionMethod(2);
  EXPECT_EQ(t.Flags(), 0xF3 | 0x08);
  t.SetCompressionMethod(0);
  EXPECT_EQ(t.Flags(), 0xF3);

  // Ties a setter and a getter to the one bit they share. Comparing the full record after setting
  // and after clearing shows that no other bit moved.
  struct Bit {
    void (UserTpaRecord::*set)(bool);
    bool (UserTpaRecord::*get)() const;
    size_t offset;
    uint8_t bit;
  };
  const Bit bits[] = {
      {&UserTpaRecord::SetOwnMessages, &UserTpaRecord::OwnMessages, 17, 0x01},
      {&UserTpaRecord::SetOfflinePackets, &UserTpaRecord::OfflinePackets, 17, 0x02},
      {&UserTpaRecord::SetExpert, &UserTpaRecord::Expert, 17, 0x10},
      {&UserTpaRecord::SetUsedDoor, &UserTpaRecord::UsedDoor, 17, 0x20},
      {&UserTpaRecord::SetNetSysop, &UserTpaRecord::NetSysop, 17, 0x40},
      {&UserTpaRecord::SetNewFilesScan, &UserTpaRecord::NewFilesScan, 17, 0x80},
      {&UserTpaRecord::SetBulletinScan, &UserTpaRecord::BulletinScan, 18, 0x01},
      {&UserTpaRecord::SetEmptyPackets, &UserTpaRecord::EmptyPackets, 18, 0x08},
  };
  for (const Bit& b : bits) {
    UserTpaRecord r;
    r.bytes.assign(kUserTpaRecordSize, 0);
    (r.*b.set)(true);
    std::vector<uint8_t> want(kUserTpaRecordSize, 0);
    want[b.offset] = b.bit;
    EXPECT_EQ(r.bytes, want) << b.offset << "/" << int{b.bit};
    EXPECT_TRUE((r.*b.get)());
    (r.*b.set)(false);
    EXPECT_EQ(r.bytes, std::vector<uint8_t>(kUserTpaRecordSize, 0));
  }
}

TEST(UserFileWriter, BuildsAFileThatReadsBack) {
  NodeDir node;
  HostUserData d;
  d.header.SetApplicationName("TARNWICK");
  d.header.userRecordSize = 218;
  d.header.conferenceAreas = 10;
  d.header.bitFieldCount = 5;
  d.header.bitFieldSize = 2;
  d.header.applicationRecordSize = 20;
  d.header.applicationConfRecordSize = 1;
  // Must follow the header sizes and precede the setters: a setter drops a value for which its
  // table has no room.
  d.ShapeFromHeader();
  d.user.SetName("MARY SMITH");
  d.user.SetSecurityLevel(20);
  d.SetPointer(9, 12345);
  d.SetHostBit(HostField::kConferenceSysop, 9, true);
  d.tpa.SetCompressionMethod(3);
  d.SetConferenceFlags(4, kConfSelected | kConfOnlyToYou | kConfToAll);
  ASSERT_TRUE(CreateUserFile(node.fs, "C:\\PCB\\NODE1\\USERS.SYS", d));
  EXPECT_EQ(node.Read("USERS.SYS").size(), 40u + 218 + 40 + 10 + 20 + 10);

  HostUserData r;
  ASSERT_TRUE(ReadUserFile(node.fs, node.dosDir, r).ok());
  EXPECT_EQ(r.user.Name(), "MARY SMITH");
  EXPECT_EQ(r.user.SecurityLevel(), 20);
  EXPECT_EQ(r.Pointer(9), 12345);
  EXPECT_TRUE(r.HostBit(HostField::kConferenceSysop, 9));
  EXPECT_FALSE(r.HostBit(HostField::kConferenceSysop, 8));
  EXPECT_EQ(r.tpa.CompressionMethod(), 3);
  EXPECT_EQ(r.ConferenceFlags(4), 0x07);
  // Comparing the encoded bytes also covers fields that have no check above.
  EXPECT_EQ(EncodeUserFile(r), EncodeUserFile(d));
}

// Y and A include the flags below them: Y is S plus 0x02, and A is Y plus 0x04. P adds 0x08 but
// counts just beside a selection, so P alone gives 0x00. Case is ignored, and an unknown letter
// fails the entire string.
TEST(ConferenceFlagLettersTest, LettersAndFlagsBothWays) {
  struct Case {
    const char* letters;
    std::optional<uint8_t> want;
  };
  const Case cases[] = {{"", 0x00},  {"-", 0x00},  {"S", 0x01},  {"Y", 0x03},  {"A", 0x07},
                        {"P", 0x00}, {"SP", 0x09}, {"PA", 0x0F}, {"ys", 0x03}, {"SX", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(ConferenceFlagsFromLetters(c.letters), c.want) << c.letters;
  // 0x08 is not in the list because it does not survive the round trip: it prints as P, which
  // reads back as 0x00.
  for (uint8_t stored : {0x00, 0x01, 0x03, 0x07, 0x09, 0x0B, 0x0F}) {  // what the door and manager store
    EXPECT_EQ(ConferenceFlagsFromLetters(ConferenceFlagLetters(stored)), stored) << int{stored};
  }
  EXPECT_EQ(ConferenceFlagLetters(0x08), "P");
  EXPECT_EQ(ConferenceFlagLetters(0x0F), "SYAP");
  EXPECT_EQ(ConferenceFlagLetters(0xF0), "");
}

}  // namespace
}  // namespace tw
