// Builds the seed inputs of the fuzz targets from valid files made with the
// shared writers, each behind the parameter bytes its target reads first (the
// layouts are at the top of each *_fuzz.cpp). Built with everything else but
// never run by the build (see docs/fuzzing.md):
//
//   build/bin/make_seeds fuzz/seeds
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "board/message_base_writer.h"
#include "board/reply_packet.h"
#include "platform/dos_path.h"
#include "shared/board_identity.h"
#include "shared/conference_table.h"
#include "shared/day_number.h"
#include "shared/door_config.h"
#include "shared/drop_file.h"
#include "shared/host_config.h"
#include "shared/mbf.h"
#include "shared/message_base.h"
#include "shared/user_file.h"

namespace {

using namespace tw;

// Parameter bytes in the order a target reads them, little-endian.
struct Bytes {
  // The chain's result. Callers build with the methods below and then take .b, so nothing here
  // marks where one parameter ends and the next begins.
  std::string b;
  // Keeps the low 8 bits and drops the rest, which is what lets U16 pass v >> 8 and v unmasked.
  // Like the other methods it returns *this, so calls chain even on a temporary.
  Bytes& U8(unsigned v) {
    b.push_back(static_cast<char>(v & 0xFF));
    return *this;
  }
  // Low byte first: U16(600) appends 0x58, then 0x02. Bits above the 16th are lost.
  Bytes& U16(unsigned v) { return U8(v).U8(v >> 8); }
  // Low half first, so 260315 (0x3F8DB) becomes DB F8 03 00.
  Bytes& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  // Appends the bytes as they are, with no length and no terminator. A literal passed here is cut
  // at its first NUL, so runs of zeros are given as std::string(n, '\0').
  Bytes& Add(const std::string& s) {
    b += s;
    return *this;
  }
  Bytes& Add(const std::vector<uint8_t>& v) {
    b.append(v.begin(), v.end());
    return *this;
  }
};

// Set once by main before any seed function runs; Seed reads it for each path.
std::string outDir;

// Writes one seed as outDir/target/name, replacing a file of that name. The mkdir results are
// ignored because the directories usually exist from an earlier call; each mkdir makes one level
// only, so the parent of outDir must be there already. Binary mode keeps the bytes unchanged.
void Seed(const std::string& target, const std::string& name, const std::string& bytes) {
  std::string dir = outDir + "/" + target;
  mkdir(outDir.c_str(), 0777);
  mkdir(dir.c_str(), 0777);
  std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
}

// Reads a whole file by its host path. The stream buffer iterators skip no white space, and a file
// that cannot be opened gives an empty string.
std::string ReadHost(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void LineReaderSeeds() {
  // Covers an empty line, a line of 100 characters and a last line without a line end.
  const std::string text = "PCBoard\r\nSysop Sam\r\n\r\n" + std::string(100, 'x') + "\r\nlast line, no end";
  // Five single bytes and nine zeros make 14, and the U16 makes 16, so the text starts at offset
  // 16. The seed below pads with 11 zeros after three bytes to reach the same offset.
  Seed("line_reader_fuzz", "binary",
       Bytes().U8(0).U8(3).U8(80).U8(5).U8(0).Add(std::string(9, '\0')).U16(3).Add(text).b);
  // Mixes CR LF, a lone CR and a lone LF, then puts more text behind a 0x1A byte. The literal is
  // split after \x1A because the "a" and "f" of "after" are hex digits and would be read as part
  // of the escape.
  Seed("line_reader_fuzz", "text_ctrl_z",
       Bytes()
           .U8(1)
           .U8(1)
           .U8(40)
           .Add(std::string(11, '\0'))
           .U16(2)
           .Add("one\r\ntwo\rthree\n\x1A"
                "after the end\r\n")
           .b);
}

// Lines of the host's configuration file, keyed by line number; only the lines that matter here
// are given. Each call returns a fresh map, so a caller can change its copy without touching
// another seed.
std::map<int, std::string> TypicalBoard() {
  return {{1, "PCBoard Version 15.0"},
          {2, "Sysop Sam"},
          {4, "-1"},
          {6, "110"},
          {7, "120"},
          {8, "100"},
          {28, "C:\\PCB\\MAIN\\"},
          {29, "C:\\PCB\\MAIN\\USERS"},
          {30, "C:\\PCB\\MAIN\\CALLER"},
          {31, "C:\\PCB\\MAIN\\CNAMES"},
          {36, "C:\\PCB\\GEN\\WELCOME"},
          {47, "C:\\PCB\\GEN\\GOODBYE"},
          {56, "ATZ^M"},
          {78, " 0"},
          {87, "-1"},
          {89, "15"},
          {90, " 0"},
          {91, "1"},
          {92, "20"},
          {108, "12"},
          {110, "33"},
          {111, "1"},
          {112, "-1"},
          {113, "03:30"},
          {114, "5"},
          {116, " 0"},
          {135, "10"},
          {158, "4"},
          {159, "3F8"},
          {180, "C:\\PCB\\MAIN\\USERS.INF"},
          {189, "08:00"},
          {190, "22:45"}};
}

void HostConfigSeeds() {
  Seed("host_config_fuzz", "typical", Bytes().U8(0).Add(FormatHostConfigFile(TypicalBoard(), 200)).b);
  auto multi = TypicalBoard();
  multi[90] = "-1";
  multi[91] = "3";
  multi[3] = std::string(170, 'L');  // shifts the later lines
  Seed("host_config_fuzz", "multinode_long_line", Bytes().U8(0).Add(FormatHostConfigFile(multi, 200)).b);
}

HostDropFile Drop(const std::string& connect, bool errorCorrected, uint16_t record) {
  HostDropFile d;
  // Must come before the setters: it blanks the fields that are not set below, and would wipe them
  // if it ran later.
  d.bytes.fill(' ');
  d.SetFlagText(3, false);
  d.SetFlagText(5, true);
  d.SetFlagText(10, errorCorrected);
  d.SetByte(drop_field::kGraphics, 'Y');
  d.SetText(drop_field::kPortSpeed, drop_field::kPortSpeedSize, "38400");
  d.SetText(drop_field::kConnectSpeed, drop_field::kConnectSpeedSize, connect);
  d.SetU16(drop_field::kRecordNumber, record);
  d.SetText(drop_field::kFirstName, drop_field::kFirstNameSize, "JOHN");
  // 600 minutes after midnight is 10:00, the same time as the text in kLogonTime; change both
  // together.
  d.SetU16(drop_field::kLogonMinute, 600);
  // A negative count stored in an unsigned field: -5 becomes 65531 (0xFFFB).
  d.SetU16(drop_field::kMinutesUsed, static_cast<uint16_t>(-5));
  d.SetText(drop_field::kLogonTime, drop_field::kLogonTimeSize, "10:00");
  d.SetU16(drop_field::kMinutesAllowed, 60);
  d.SetText(drop_field::kFullName, drop_field::kFullNameSize, "JOHN DOE");
  d.SetByte(drop_field::kComPort, '2');
  d.SetByte(drop_field::kAnsi, 1);
  return d;
}

void DropFileSeeds() {
  // Always 21 bytes: two groups of four U16 values, two more U16 values and the flag as 0 or 1.
  // The drop file follows directly.
  auto params = [](unsigned userConf, bool exits) {
    Bytes b;
    for (unsigned v : {50, 100, 200, 300}) b.U16(v);
    for (unsigned v : {100, 200, 400, 800}) b.U16(v);
    return b.U16(userConf).U16(0).U8(exits);
  };
  auto bytes = [](const HostDropFile& d) { return std::string(d.bytes.begin(), d.bytes.end()); };
  Seed("drop_file_fuzz", "local", params(0, true).Add(bytes(Drop("Local", false, 1))).b);
  Seed("drop_file_fuzz", "2400_ec", params(25, false).Add(bytes(Drop("2400", true, 7))).b);
  // Only the first 60 bytes of the drop file are kept, so this seed ends early.
  Seed("drop_file_fuzz", "short", params(0, false).Add(bytes(Drop("9600", false, 2)).substr(0, 60)).b);
}

HostUserData Users(uint16_t areas, uint16_t bitFields, uint16_t bitFieldSize, uint16_t tpaSize, uint16_t confSize) {
  HostUserData d;
  d.header.hostVersion = 150;
  d.header.recordNumber = 7;
  d.header.userRecordSize = user_field::kUsedSize;
  d.header.conferenceAreas = areas;
  d.header.bitFieldCount = bitFields;
  d.header.bitFieldSize = bitFieldSize;
  d.header.SetApplicationName("TARNWICK");
  d.header.applicationRecordSize = tpaSize;
  d.header.applicationConfRecordSize = confSize;
  // Needs the sizes and counts set in the header above, and comes before the per-conference values
  // are stored below.
  d.ShapeFromHeader();
  d.user.SetName("JOHN DOE");
  d.user.SetCity("ANYTOWN, USA");
  d.user.SetSecurityLevel(20);
  d.user.SetLastDateOn(DayNumber(3, 15, 126));
  d.user.SetLastTimeOn("10:00");
  d.user.SetPageLength(23);
  // Gives each conference a distinct pointer (0, 10, 20 and so on) and a varied pattern of flags:
  // every third one, from 0, lacks kConfOnlyToYou, and the even ones are registered. With no areas
  // the loop does nothing.
  for (int c = 0; c < areas; ++c) {
    d.SetPointer(c, 10 * c);
    d.SetConferenceFlags(c, c % 3 == 0 ? kConfSelected : kConfSelected | kConfOnlyToYou);
    d.SetHostBit(HostField::kRegistered, c, c % 2 == 0);
  }
  d.tpa.SetMsgsPerConf(50);
  d.tpa.SetDefaultProtocol('Z');
  d.tpa.SetCompressionMethod(2);
  d.tpa.SetBulletinScan(true);
  return d;
}

void UserFileSeeds() {
  auto bytes = [](const HostUserData& d) { return EncodeUserFile(d); };
  // The bit field size follows from the areas at one bit each: 13 areas need 2 bytes, none need 0,
  // and the 20 areas of the last seed need 3. Keep the two in step when changing a call.
  Seed("user_file_fuzz", "typical", Bytes().U8(0).Add(bytes(Users(13, 5, 2, 20, 1))).b);
  Seed("user_file_fuzz", "no_conferences", Bytes().U8(0).Add(bytes(Users(0, 5, 0, 20, 1))).b);
  Seed("user_file_fuzz", "odd_sizes", Bytes().U8(0).Add(bytes(Users(20, 3, 3, 24, 2))).b);
}

void DoorConfigSeeds() {
  DoorConfig c;
  c.general.helpFilesDir = "C:\\TARNWICK\\HELP";
  c.general.newsFile = "C:\\TARNWICK\\NEWS";
  c.general.defaultMsgsPerConf = {50, 100, 150, 200};
  c.general.defaultMsgsPerPacket = {150, 300, 450, 600};
  c.general.maxMsgsPerConf = {100, 200, 300, 400};
  c.general.maxMsgsPerPacket = {300, 600, 900, 1200};
  c.general.archivers[0] = {"ZIP", "PKZIP -a #P# #F#", "PKUNZIP -o #P#"};
  c.general.archivers[1] = {"ARJ", "ARJ a #P# #F#", "ARJ e #P#"};
  c.general.flags = kGeneralSaveUserPointers;
  // Conferences 0 to 10. The first seed below passes 10 in its U16 and the second passes 20 with
  // the same file bytes.
  c.conferences.resize(11);
  // The map lengths and offsets share out fileSelection: conference 1 takes byte 0 and conference
  // 2 takes bytes 1 and 2. Together that is 3 bytes, which must agree with fileSelection and
  // fileBlockSize below.
  c.conferences[1].fileMapLength = 1;
  c.conferences[1].fileMapOffset = 0;
  c.conferences[2].fileMapLength = 2;
  c.conferences[2].fileMapOffset = 1;
  c.conferences[2].bulletinMapLength = 1;
  c.conferences[2].SetFlag(kConfCheckDupes, true);
  c.conferences[2].SetDaysToKeep(30);
  c.conferences[3].network = 1;
  c.conferences[3].SetFlag(kConfForce, true);
  c.protocols = {{"X", "Xmodem", "sx #F#", "rx #F#", "N"},
                 {"Y", "Ymodem", "sb #F#", "rb", "N"},
                 {"Z", "Zmodem", "sz #F#", "rz", "Y"}};
  // The header counts are set by hand and must match the entries filled in: three protocols here,
  // two networks below.
  c.header.protocolCount = 3;
  c.networks[0] = {"Local", "LO", "", {}};
  c.networks[1] = {"FidoNet", "FN", "* Origin: Tarnwick Demo BBS", {}};
  c.header.networkCount = 2;
  c.fileSelection = {0x03, 0x05, 0x01};
  c.header.fileBlockSize = 3;
  c.bulletinSelection = {0x06};
  c.header.bulletinBlockSize = 1;
  Seed("door_config_fuzz", "typical", Bytes().U8(1).U16(10).U8(0).Add(EncodeConfigFile(c)).b);
  Seed("door_config_fuzz", "more_conferences", Bytes().U8(1).U16(20).U8(1).Add(EncodeConfigFile(c)).b);
  DoorConfig empty;
  Seed("door_config_fuzz", "new", Bytes().U8(1).U16(3).U8(0).Add(EncodeConfigFile(empty)).b);
}

void BoardIdentitySeeds() {
  // No parameter bytes here or in the next seed: the whole input is the file's text.
  Seed("board_identity_fuzz", "base", FormatBoardIdentityFile(DefaultBoardIdentitySettings()));
  Seed("board_identity_fuzz", "overrides",
       "; every key once\r\nBOARDID = demo1\r\nNAME = Demo Board\r\nCITY = Here\r\nPHONE = 555-0100\r\n"
       "SYSOP = Sam\r\nOWNER = Sam Sysop\r\nQWKNAME = DEMO.QWK\r\nREPNAME = DEMO.REP\r\nMSGNAME = DEMO.MSG\r\n"
       "PTRNAME = DEMO.PTR\r\nREPLYID = DEMO1\r\nLINE1 = Demo\r\nLINE2 = Here\r\nLINE3 = 555\r\nLINE4 = Sam\r\n"
       "LINE5 = 0,DEMO1\r\n# done\r\n");
}

void ConferenceTableSeeds() {
  std::vector<ConferenceRecordFields> records;
  for (int n = 0; n < 5; ++n) {
    ConferenceRecordFields f;
    f.name = n == 0 ? "Main Board" : "Conf " + std::to_string(n);
    f.isPublic = n != 3;
    f.privateMessages = n == 4;
    f.echo = n == 2;
    f.joinLevel = static_cast<int16_t>(10 * n);
    f.messageBase = "C:\\PCB\\MSGS\\CONF" + std::to_string(n);
    f.newsFile = "C:\\PCB\\NEWS" + std::to_string(n);
    f.uploadDir = "C:\\PCB\\UP\\";
    f.bulletinList = "C:\\PCB\\BLTLIST";
    f.directoryList = "C:\\PCB\\DIRLIST";
    records.push_back(f);
  }
  // Two bytes and then 16 entries of a U8 and a U32, 82 bytes in all. Four entries are written out
  // and the loop fills the other 12 with zeros, so the file starts at the same offset in both
  // seeds.
  auto params = [](unsigned forward) {
    Bytes b;
    b.U8(forward).U8(4);
    b.U8(0).U32(40).U8(0).U32(10).U8(1).U32(0).U8(3).U32(1);
    for (int i = 4; i < 16; ++i) b.U8(0).U32(0);
    return b;
  };
  std::vector<uint8_t> file = EncodeConferenceFile(records);
  Seed("conference_table_fuzz", "five", params(40).Add(file).b);
  // The same records in a file whose records are longer than the layout.
  std::vector<uint8_t> wide(2);
  // The record length leads the file, low byte first: 600 is 0x58, 0x02. The same 600 sets the
  // padding below.
  wide[0] = 600 & 0xFF;
  wide[1] = 600 >> 8;
  for (const auto& r : records) {
    auto b = EncodeConferenceRecord(r);
    wide.insert(wide.end(), b.begin(), b.end());
    // Zeros fill each record up to 600 bytes, so the next one starts where the stated length says.
    // This needs kConferenceRecordSize to be no more than 600.
    wide.insert(wide.end(), 600 - kConferenceRecordSize, 0);
  }
  Seed("conference_table_fuzz", "wide_records", params(8).Add(wide).b);
}

void MessageBaseSeeds() {
  // A writable array, because mkdtemp replaces the X characters in place.
  char tmpl[] = "/tmp/twseeds-XXXXXX";
  if (!mkdtemp(tmpl)) return;
  const std::string root = tmpl;
  DosFileSystem fs;
  fs.MapDrive('C', root);
  MessageBaseWriter w;
  auto msg = [](int32_t number, char status, std::string to, int lines) {
    NewMessage m;
    m.status = status;
    m.number = number;
    m.to = std::move(to);
    m.from = "SYSOP SAM";
    m.subject = "Test " + std::to_string(number);
    m.date = "03-15-26";
    m.time = "10:00";
    for (int i = 0; i < lines; ++i) {
      m.lines.push_back("Line " + std::to_string(i) + " of message " + std::to_string(number));
    }
    return m;
  };
  w.Add(msg(1, ' ', "ALL", 2));
  w.Add(msg(2, '*', "JOHN DOE", 8));
  // Number 3 is left out on purpose to give the base a gap in its numbers.
  w.Add(msg(4, '~', "SYSOP", 1));
  // No lines at all, so this message has a header without text.
  w.Add(msg(5, '%', "@USER@", 0));
  if (!w.Write(fs, "C:\\MSGS").ok()) return;
  const std::string messages = ReadHost(root + "/MSGS");
  const std::string index = ReadHost(root + "/MSGS.NDX");
  // Both files are in memory by now. They go first because rmdir removes only an empty directory.
  unlink((root + "/MSGS").c_str());
  unlink((root + "/MSGS.NDX").c_str());
  rmdir(root.c_str());
  // Follows the input layout of message_base_fuzz. The first two zeros ask for both files and no
  // shaping. The span byte 3 gives 3 % 7 - 3 = 0, and the small-pointer bit is on, so the target
  // takes 3 off the pointer again: 2 is stored as 5 and read back as 2.
  auto params = [&](uint32_t pointer, uint32_t marks, unsigned room) {
    Bytes b;
    b.U8(0).U8(0).U16(0).U8(3).U8(1).U32(pointer + 3).U32(marks).U16(room).U32(260315).Add("12:34");
    // The index length goes before the index, since the message file is whatever remains.
    return b.U16(static_cast<unsigned>(index.size())).Add(index).Add(messages);
  };
  // Marks 0x5 picks the first and third messages read. The room value is 2 | 1280 = 1282; the
  // target takes 1282 % 6 = 4 records and 5 more bytes, a buffer that ends inside a record. The
  // next seed's room of 0 gives an empty buffer.
  Seed("message_base_fuzz", "from_start", params(0, 0x5, 2 | 5 << 8).b);
  Seed("message_base_fuzz", "from_middle", params(2, 0x3, 0).b);
}

void MbfSeeds() {
  std::string b;
  // The target reads four bytes at a time, so each value is one case. 16777215 is the largest
  // number that fills 24 bits exactly; INT32_MAX needs 31 bits and comes back as 2147483520, with
  // its low 7 bits cleared.
  for (int32_t v : {1, 100, 911221, -5, 16777215, 16777216, INT32_MAX, INT32_MIN}) {
    auto m = LongToMbf(v);
    b.append(m.begin(), m.end());
  }
  Seed("mbf_fuzz", "numbers", b);
}

// Reply message files as readers write them, for the caller JOHN CALLER of
// the target's board: replies, a duplicate, a control message, and headers
// whose block counts and conference numbers are wrong.
void ReplyImportSeeds() {
  auto reply = [](int conference, std::string subject, int lines) {
    Reply r;
    r.conference = conference;
    r.date = "12-22-26";
    r.from = "JOHN CALLER";
    r.subject = std::move(subject);
    for (int i = 0; i < lines; ++i) r.lines.push_back("Line " + std::to_string(i) + " of the reply.");
    // Added even when lines is 0, so every reply has at least this one line of text.
    r.lines.push_back("--- Reader 1.0");
    return r;
  };
  Reply control = reply(1, "ADD -5", 0);
  control.to = "TARNWICK";
  Reply netNote = reply(2, "NE: Local note", 3);
  netNote.networkTag = '*';
  // Caller byte 0 is an ordinary caller, and 30 is the days to keep. The last reply repeats the
  // first exactly, and has to come after it to count as the duplicate.
  Seed("reply_import_fuzz", "replies",
       Bytes().U8(0).U8(30).Add(ReplyMessageFile("TARNWICK", {reply(0, "Hello", 3), reply(1, "Two", 30), control,
                                                              netNote, reply(0, "Hello", 3)}))
           .b);
  Reply zero = reply(1, "Zero", 2), long_ = reply(2, "Long", 2), past = reply(0, "Past", 1);
  // These texts are a few short lines, so 0 is too few blocks, while 300 and 99 claim far more
  // than the file holds.
  zero.blocksField = "0";
  long_.blocksField = "300";
  past.blocksField = "99";
  Reply elsewhere = reply(0, "Elsewhere", 1);
  elsewhere.conferenceField = "-7";
  // Caller byte 1 makes the caller a sysop, with 0 days to keep. The reply to conference 3 goes to
  // the one conference the target does not mark usable for the caller.
  Seed("reply_import_fuzz", "bad_counts",
       Bytes().U8(1).U8(0).Add(ReplyMessageFile("tarnwick", {zero, elsewhere, long_, reply(3, "Private", 1), past})).b);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed directory>\n", argv[0]);
    return 2;
  }
  // Has to be set before the calls below, which build their paths from it. Their order does not
  // matter, as each writes its own target's seeds.
  outDir = argv[1];
  LineReaderSeeds();
  HostConfigSeeds();
  DropFileSeeds();
  UserFileSeeds();
  DoorConfigSeeds();
  BoardIdentitySeeds();
  ConferenceTableSeeds();
  MessageBaseSeeds();
  MbfSeeds();
  ReplyImportSeeds();
  return 0;
}
