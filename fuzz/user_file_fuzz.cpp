// USERS.SYS whose header says anything: reading either fails cleanly or gives
// parts of exactly the sizes the header names; every bounded accessor is tried
// on each conference the header claims and beyond; writing and reading again
// must give back what was written.
//
// Input: u8 bit 0 set: the application name is made "tarnwick", then USERS.SYS.

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "shared/le.h"
#include "shared/user_file.h"

namespace {

using tw::HostField;
using tw::HostUserData;
using tw::UserFileHeader;
using tw::WorkField;

// The conferences to try: every one the header claims (a 16-bit count, and a
// file must hold four bytes of pointer for each), both sides of every table's
// end, and far away.
std::vector<int> ConferencesToTry(const UserFileHeader& h) {
  // The header's own range comes first, then two either side of each table's end. With 10 areas
  // and a bit field size of 2, the edges add 8 to 12 and 14 to 18. A conference can appear more
  // than once, so the checks on it must hold on a second visit too.
  std::vector<int> out;
  int areas = h.conferenceAreas;
  for (int c = 0; c < areas; ++c) out.push_back(c);
  for (int edge : {areas, int{h.bitFieldSize} * 8}) {
    for (int d = -2; d <= 2; ++d) out.push_back(edge + d);
  }
  // -1 and -8 catch a byte index made by dividing first: -1 / 8 is 0 in C++, which looks like a
  // valid byte.
  for (int far : {-1, -8, 65535, 65536, INT_MAX / 8, INT_MAX, INT_MIN}) out.push_back(far);
  return out;
}

// Reads and edits the record at whatever size the header gave it. The edits stay in d, so the
// later write and reread carry changed values, not just the bytes that came in.
void TouchUserRecord(HostUserData& d) {
  tw::HostUserRecord& u = d.user;
  // A field is there only when the record holds it whole.
  if (u.bytes.size() < tw::user_field::kUsedSize) TW_FUZZ_CHECK(u.MessagesLeft() == 0);
  if (!u.Fits(tw::user_field::kName, tw::user_field::kNameSize)) TW_FUZZ_CHECK(u.Name().empty());
  (void)u.Name();
  (void)u.City();
  (void)u.BusinessPhone();
  (void)u.HomePhone();
  // The sum is an int and the cast brings it back to 16 bits, so 65535 becomes 0.
  u.SetLastDateOn(static_cast<uint16_t>(u.LastDateOn() + 1));
  u.SetLastTimeOn(u.LastTimeOn().empty() ? "12:34" : u.LastTimeOn());
  (void)u.LastFileScanDate();
  (void)u.SecurityLevel();
  (void)u.NumberOfCalls();
  (void)u.PageLength();
  (void)u.Uploads();
  (void)u.Downloads();
  (void)u.BytesToday();
  u.SetMinutesToday(static_cast<int16_t>(u.MinutesToday() + 1));
  (void)u.ExpiryDate();
  (void)u.CurrentConference();
  (void)u.TotalDownloadBytes();
  (void)u.TotalUploadBytes();
  (void)u.RecordNumber();
  // Adding one to INT32_MAX would overflow a signed value, so that one count is left alone.
  if (u.MessagesRead() < INT32_MAX) u.SetMessagesRead(u.MessagesRead() + 1);
  (void)u.MessagesLeft();

  tw::UserTpaRecord& t = d.tpa;
  t.SetLastPacketTime(t.LastPacketTime() + 1);
  (void)t.PacketSizeLimit();
  (void)t.MsgsPerConf();
  (void)t.MsgsPerPacket();
  (void)t.DefaultProtocol();
  t.SetPacketsReceived(static_cast<uint16_t>(t.PacketsReceived() + 1));
  (void)t.RepliesSent();
  t.SetCompressionMethod(t.CompressionMethod() + 1);
  t.SetExpert(!t.Expert());
  t.SetBulletinScan(!t.BulletinScan());
  (void)t.EmptyPackets();
}

// Two ranges apply: pointers and flags end at the header's conference count, bits at eight per
// byte of the bit field size. Setters are called outside both ranges as well, and the getter must
// then still give zero or false.
void TouchConferences(HostUserData& d, const std::vector<int>& confs) {
  const UserFileHeader& h = d.header;
  for (int conf : confs) {
    const bool inTables = conf >= 0 && conf < h.conferenceAreas;
    int32_t pointer = d.Pointer(conf);
    d.SetPointer(conf, pointer + (pointer < INT32_MAX ? 1 : 0));
    if (!inTables) TW_FUZZ_CHECK(d.Pointer(conf) == 0);

    uint8_t flags = d.ConferenceFlags(conf);
    d.SetConferenceFlags(conf, static_cast<uint8_t>(flags ^ tw::kConfSelected));
    // With a conference record size of 0 there is no byte to hold the flags, so even a conference
    // in range reads 0.
    if (!inTables || h.applicationConfRecordSize == 0) TW_FUZZ_CHECK(d.ConferenceFlags(conf) == 0);

    // The sign test is needed because -1 / 8 is 0. A size of 2 holds conferences 0 to 15.
    const bool inBits = conf >= 0 && conf / 8 < h.bitFieldSize;
    // Runs from one before the first working field to one past the last.
    for (int n = -1; n <= HostUserData::kWorkFieldCount; ++n) {
      auto field = static_cast<WorkField>(n);
      d.SetWorkBit(field, conf);
      TW_FUZZ_CHECK(d.WorkBit(field, conf) == (inBits && n >= 0 && n < HostUserData::kWorkFieldCount));
      d.ClearWorkBit(field, conf);
      TW_FUZZ_CHECK(!d.WorkBit(field, conf));
    }
    // The cap of 8 keeps a huge field count from making the loop long. Up to that count, the last
    // n is one past the final host field.
    for (int n = -1; n <= std::min<int>(h.bitFieldCount, 8); ++n) {
      auto field = static_cast<HostField>(n);
      bool was = d.HostBit(field, conf);
      d.SetHostBit(field, conf, !was);
      TW_FUZZ_CHECK(d.HostBit(field, conf) == (inBits && n >= 0 && n < h.bitFieldCount ? !was : false));
      // Put back, so the host bits leave the loop as they were read.
      d.SetHostBit(field, conf, was);
    }
  }
  const auto beyond = static_cast<WorkField>(HostUserData::kWorkFieldCount);
  // No result is checked here; the calls, some with field numbers outside the range, only have to
  // stay within the buffers.
  for (int n = -1; n <= std::min<int>(h.bitFieldCount, 8); ++n) {
    d.OrHostFieldIntoWorkField(static_cast<HostField>(n), WorkField::kUsable);
    d.OrHostFieldIntoWorkField(static_cast<HostField>(n), beyond);
  }
  d.OrWorkField(WorkField::kUsable, WorkField::kScanned);
  d.OrWorkField(static_cast<WorkField>(-1), WorkField::kScanned);
  d.ClearWorkField(WorkField::kUsable);
  d.ClearWorkField(beyond);
}

}  // namespace

// One input goes through read, edit, write and reread. A file that is refused stops after the
// check that d was left alone.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tw::fuzz::ScratchBoard& board = tw::fuzz::ScratchBoard::Get();
  tw::fuzz::Input in(data, size);
  const bool forceName = in.Bool();
  const std::string rest = in.Rest();
  std::vector<uint8_t> bytes(rest.begin(), rest.end());
  // Most random headers fail the name check; this lets the rest be reached.
  if (forceName && bytes.size() >= tw::kUserFileHeaderSize) {
    // The size test before this keeps the name inside the buffer.
    tw::le::PutCString(&bytes[tw::user_header_field::kApplicationName], tw::user_header_field::kApplicationNameSize,
                       "tarnwick");
  }
  board.Write("USERS.SYS", bytes.data(), bytes.size());

  HostUserData d;
  d.workFields[2].assign(3, 0x5A);  // a previous read's working bits
  const std::string startDir = tw::fuzz::ScratchBoard::kNodeDir;
  tw::Status st = tw::ReadUserFile(board.fs(), startDir, d);
  if (!st.ok()) {
    TW_FUZZ_CHECK(st.failure().exitCode == tw::kExitFatal);
    // A failed read must leave the old working bits, still at their old size of 3, and no partly
    // filled user record.
    TW_FUZZ_CHECK(d.workFields[2] == std::vector<uint8_t>(3, 0x5A) && d.user.bytes.empty());
    return 0;
  }

  // A reference, so it follows d.header through the write and the second read into d.
  const UserFileHeader& h = d.header;
  TW_FUZZ_CHECK(d.user.bytes.size() == h.userRecordSize);
  TW_FUZZ_CHECK(d.pointers.size() == h.conferenceAreas);
  // Widened before multiplying, so large header values cannot overflow an int.
  TW_FUZZ_CHECK(d.hostBitFields.size() == size_t{h.bitFieldCount} * h.bitFieldSize);
  for (const auto& field : d.workFields) TW_FUZZ_CHECK(field.size() == h.bitFieldSize);
  TW_FUZZ_CHECK(d.tpa.bytes.size() == h.applicationRecordSize);
  TW_FUZZ_CHECK(d.conferenceRecords.size() == size_t{h.conferenceAreas} * h.applicationConfRecordSize);
  TW_FUZZ_CHECK(d.paddedName.size() == HostUserData::kPaddedNameLength);
  // Parts may not be larger than the file could supply: 10 areas need 40 bytes for pointers alone.
  // Extra bytes at the end are allowed.
  TW_FUZZ_CHECK(bytes.size() >= tw::kUserFileHeaderSize + d.user.bytes.size() + d.pointers.size() * 4 +
                                    d.hostBitFields.size() + d.tpa.bytes.size() + d.conferenceRecords.size());

  TouchUserRecord(d);
  TouchConferences(d, ConferencesToTry(h));

  TW_FUZZ_CHECK(tw::WriteUserFile(board.fs(), startDir, d).ok());
  // Writing marks the caller as having used the door, provided the record is long enough to reach
  // the flags.
  TW_FUZZ_CHECK(d.tpa.bytes.size() <= tw::tpa_field::kFlags || d.tpa.UsedDoor());
  TW_FUZZ_CHECK(d.header.updated == 1);

  HostUserData again;
  TW_FUZZ_CHECK(tw::ReadUserFile(board.fs(), startDir, again).ok());
  // The encoded files are compared whole, then the parts one by one, which also shows a difference
  // the encoder would drop.
  TW_FUZZ_CHECK(tw::EncodeUserFile(again) == tw::EncodeUserFile(d));
  TW_FUZZ_CHECK(again.pointers == d.pointers && again.hostBitFields == d.hostBitFields);
  TW_FUZZ_CHECK(again.user.bytes == d.user.bytes && again.tpa.bytes == d.tpa.bytes);
  TW_FUZZ_CHECK(again.conferenceRecords == d.conferenceRecords);

  // Reading again keeps the working bits.
  d.SetWorkBit(WorkField::kFilesScanned, 0);
  TW_FUZZ_CHECK(tw::ReadUserFile(board.fs(), startDir, d).ok());
  // With a bit field size of 0 there was nowhere to set the bit, so it must read false.
  TW_FUZZ_CHECK(d.WorkBit(WorkField::kFilesScanned, 0) == (h.bitFieldSize > 0));
  return 0;
}
