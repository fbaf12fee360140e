/*
 * Checks the binary configuration file TARNWICK.DAT from single records up to whole files.
 * Expected bytes are assembled by hand with Image, so a mistake shared by an encoder and its
 * decoder still shows. The file holds a 16-byte header, an 840-byte general block, then the
 * conference, protocol and network tables, the file block and the bulletin block, each starting
 * where the one before it ends. LoadConfig behaves differently for the door, which needs an
 * existing file and keeps stored sizes, and for the manager, which creates a missing file and gets
 * spare room to edit. SaveConfig writes back what the counts cover.
 */
#include "shared/door_config.h"

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "test_support/temp_dir.h"

namespace tw {
namespace {

using ::testing::HasSubstr;

// Byte images built by hand from the layout, independent of the codecs.
struct Image {
  std::vector<uint8_t> b;
  // Starts as zeros, so bytes a test does not set stand for empty texts, zero counts and clear
  // flags.
  explicit Image(size_t size = 0) : b(size, 0) {}
  // Returns the image so that calls can be chained, and grows it when the byte lies past the end.
  Image& U8(size_t at, uint8_t v) {
    Grow(at + 1);
    b[at] = v;
    return *this;
  }
  // Stores the low byte first, the byte order of the file: 0x1234 becomes 34 12.
  Image& U16(size_t at, uint16_t v) {
    Grow(at + 2);
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
    return *this;
  }
  // Writes no terminating NUL. A short text is ended by the zeros already in its field, and one
  // that fills its field has no terminator at all.
  Image& Text(size_t at, const std::string& s) {
    Grow(at + s.size());
    std::memcpy(b.data() + at, s.data(), s.size());
    return *this;
  }
  // Only ever lengthens the image, so a later write at a low offset cannot cut off what is there.
  void Grow(size_t n) {
    if (b.size() < n) b.resize(n, 0);
  }
  std::string Str() const { return std::string(b.begin(), b.end()); }
  // Gives a decoder the fixed-size array it takes. The image must hold at least N bytes, since the
  // copy does not check.
  template <size_t N>
  std::array<uint8_t, N> Array() const {
    std::array<uint8_t, N> a{};
    std::memcpy(a.data(), b.data(), N);
    return a;
  }
};

constexpr size_t kBlocks = 16 + 840;  // the conference table starts here

// Header of a file with the given counts; the caller appends the tables.
Image FileHeader(uint16_t conferences, uint8_t protocols, uint8_t networks, uint16_t bulletinBlock,
                 uint16_t fileBlock) {
  // The two block sizes are passed in header order, bulletin size before file size, but the blocks
  // themselves lie the other way round in the file, with the file block first. Mixing up the two
  // orders moves the bytes of both blocks.
  Image im(kBlocks);
  im.U16(0, 840).U16(2, conferences).U8(4, protocols).U8(5, networks).U16(6, bulletinBlock).U16(8, fileBlock);
  return im;
}

// ---------------------------------------------------------------------------
// Record layouts

TEST(ConfigLayout, HeaderFieldsSitAtTheirOffsets) {
  Image im(16);
  // Each field gets a value of its own, so two swapped fields would show. Bytes 10 and 15 belong
  // to no named field; they are set to see whether decoding and encoding carry them through.
  im.U16(0, 840).U16(2, 0x1234).U8(4, 7).U8(5, 3).U16(6, 0x0102).U16(8, 0x0304).U8(10, 0xAA).U8(15, 0xBB);
  ConfigHeader h = DecodeConfigHeader(im.Array<16>());
  EXPECT_EQ(h.generalSize, 840);
  EXPECT_EQ(h.conferenceCount, 0x1234);
  EXPECT_EQ(h.protocolCount, 7);
  EXPECT_EQ(h.networkCount, 3);
  EXPECT_EQ(h.bulletinBlockSize, 0x0102);
  EXPECT_EQ(h.fileBlockSize, 0x0304);
  EXPECT_EQ(EncodeConfigHeader(h), im.Array<16>());  // reserved bytes survive
}

// Covers the 840-byte block: eight 32-byte paths from offset 0, a reserved field, the numbers from
// 288 and the archiver texts from 324.
TEST(ConfigLayout, GeneralConfigFieldsSitAtTheirOffsets) {
  Image im(840);
  im.Text(0, "C:\\PCB\\HELP\\").Text(32, "C:\\PCB\\NEWS").Text(64, "C:\\PCB\\NEWUSER").Text(96, "C:\\PCB\\MENU");
  im.Text(128, "C:\\PCB\\TCAN").Text(160, "C:\\UP\\").Text(192, "C:\\DOWN\\").Text(224, "C:\\STORE\\");
  im.U8(256, 0x5A).U8(287, 0x5B);  // reserved path field
  im.U16(288, 3);
  // Four tables of four 16-bit limits follow one another, 8 bytes each. The value names its table
  // and slot: 103 is slot 3 of the first table, stored at 290 + 2 * 3 = 296.
  for (int c = 0; c < 4; ++c) {
    im.U16(290 + 2 * c, static_cast<uint16_t>(100 + c));
    im.U16(298 + 2 * c, static_cast<uint16_t>(200 + c));
    im.U16(306 + 2 * c, static_cast<uint16_t>(300 + c));
    im.U16(314 + 2 * c, static_cast<uint16_t>(400 + c));
  }
  im.U16(322, 5);
  // The archivers are stored by column: four names of 26 bytes, then four compress commands of 51,
  // then four uncompress commands of 51. Archiver 3 therefore has its name at 402, its compress
  // command at 581 and its uncompress command at 785. Filling the first and last slots checks both
  // the start and the step of each column.
  im.Text(324, "ZIP").Text(324 + 3 * 26, "LHA");
  im.Text(428, "PKZIP -a").Text(428 + 3 * 51, "LHA a");
  im.Text(632, "PKUNZIP").Text(632 + 3 * 51, "LHA x");
  im.U8(836, 0x11).U8(837, 0x22).U8(838, 0x0D).U8(839, 0x33);

  GeneralConfig g = DecodeGeneralConfig(im.Array<840>());
  EXPECT_EQ(g.helpFilesDir, "C:\\PCB\\HELP\\");
  EXPECT_EQ(g.newsFile, "C:\\PCB\\NEWS");
  EXPECT_EQ(g.newUserFile, "C:\\PCB\\NEWUSER");
  EXPECT_EQ(g.menuFile, "C:\\PCB\\MENU");
  EXPECT_EQ(g.trashCanFile, "C:\\PCB\\TCAN");
  EXPECT_EQ(g.localUploadsDir, "C:\\UP\\");
  EXPECT_EQ(g.localDownloadsDir, "C:\\DOWN\\");
  EXPECT_EQ(g.packetStorageDir, "C:\\STORE\\");
  EXPECT_EQ(g.workDrive, 3);
  EXPECT_EQ(g.defaultMsgsPerConf[3], 103);
  EXPECT_EQ(g.defaultMsgsPerPacket[0], 200);
  EXPECT_EQ(g.maxMsgsPerConf[2], 302);
  EXPECT_EQ(g.maxMsgsPerPacket[1], 401);
  EXPECT_EQ(g.repsForUploadCredit, 5);
  EXPECT_EQ(g.archivers[0].name, "ZIP");
  EXPECT_EQ(g.archivers[3].name, "LHA");
  EXPECT_EQ(g.archivers[0].compressCommand, "PKZIP -a");
  EXPECT_EQ(g.archivers[3].compressCommand, "LHA a");
  EXPECT_EQ(g.archivers[0].uncompressCommand, "PKUNZIP");
  EXPECT_EQ(g.archivers[3].uncompressCommand, "LHA x");
  EXPECT_TRUE(g.archivers[1].name.empty());
  EXPECT_TRUE(g.AllowUploadAndGoodbye());
  EXPECT_TRUE(g.SaveNetPointerFiles());
  EXPECT_TRUE(g.SaveUserPointerFiles());
  EXPECT_EQ(EncodeGeneralConfig(g), im.Array<840>());  // reserved bytes survive
}

TEST(ConfigLayout, FullLengthTextsStayInsideTheirFields) {
  // A 32-byte path without a NUL must not run into the next field.
  Image im(840);
  im.Text(0, std::string(32, 'H')).Text(32, "NEWS");
  GeneralConfig g = DecodeGeneralConfig(im.Array<840>());
  EXPECT_EQ(g.helpFilesDir, std::string(32, 'H'));
  EXPECT_EQ(g.newsFile, "NEWS");
}

TEST(ConfigLayout, ConferenceEntryFieldsAndFlags) {
  Image im(9);
  // Packs three fields into one word: flags in bits 0 to 5, days in bits 6 to 13, and two bits
  // above them. Here 200 << 6 is 0x3200, so the word is 0xF225. The round trip below shows that
  // the top two bits are kept.
  uint16_t word = 0xC000 | (200 << 6) | 0x25;  // bits 14-15 set, 200 days, F E D
  im.U8(0, 2).U16(1, 0x0130).U8(3, 4).U16(4, 0x0260).U8(6, 3).U16(7, word);
  ConferenceConfig c = DecodeConferenceConfig(im.Array<9>());
  EXPECT_EQ(c.network, 2);
  EXPECT_EQ(c.bulletinMapOffset, 0x0130);
  EXPECT_EQ(c.bulletinMapLength, 4);
  EXPECT_EQ(c.fileMapOffset, 0x0260);
  EXPECT_EQ(c.fileMapLength, 3);
  EXPECT_EQ(c.DaysToKeep(), 200);
  EXPECT_EQ(EncodeConferenceConfig(c), im.Array<9>());

  // Tries one bit at a time through a pointer to its getter, so a getter that tests the wrong bit
  // fails on its own row.
  struct Case {
    uint16_t bit;
    bool (ConferenceConfig::*get)() const;
    // False for bit 0x10 alone, which is stored inverted: setting it forbids your-mail. An
    // all-zero entry therefore allows it, while the other five getters answer false.
    bool whenSet;
  };
  const Case cases[] = {
      {0x01, &ConferenceConfig::ForceConference, true},  {0x02, &ConferenceConfig::NewUserConference, true},
      {0x04, &ConferenceConfig::IgnoreEcho, true},       {0x08, &ConferenceConfig::IgnoreRegistration, true},
      {0x10, &ConferenceConfig::YourMailAllowed, false}, {0x20, &ConferenceConfig::CheckDupes, true},
  };
  for (const Case& k : cases) {
    ConferenceConfig only;
    only.flagsAndDays = k.bit;
    EXPECT_EQ((only.*k.get)(), k.whenSet) << "bit " << k.bit;
    ConferenceConfig none;
    EXPECT_EQ((none.*k.get)(), !k.whenSet) << "bit " << k.bit;
  }
}

// Days and flags share one word, so a setter must mask its value and leave the neighbouring bits
// as they are.
TEST(ConfigLayout, SettingDaysAndFlagsKeepsTheOtherBits) {
  ConferenceConfig c;
  c.flagsAndDays = 0xC000 | 0x3F;
  // 300 is 256 + 44. Shifted without a mask, the 256 would land on bit 14, outside the days field.
  c.SetDaysToKeep(300);  // the low 8 bits: 44
  EXPECT_EQ(c.DaysToKeep(), 44);
  EXPECT_EQ(c.flagsAndDays, 0xC000 | (44 << 6) | 0x3F);
  c.SetFlag(kConfCheckDupes, false);
  c.SetFlag(kConfNoYourMail, false);
  EXPECT_EQ(c.flagsAndDays, 0xC000 | (44 << 6) | 0x0F);
  // 0x40 is the lowest bit of the days field. If SetFlag let it through, 44 days would turn into
  // 45.
  c.SetFlag(0x40, true);  // not a flag: days stay
  EXPECT_EQ(c.DaysToKeep(), 44);
}

TEST(ConfigLayout, ProtocolAndNetworkEntriesSitAtTheirOffsets) {
  // A protocol record is 132 bytes: letter at 0, name at 2, the two commands at 28 and 79, and the
  // ARQ answer at 130 as the letter Y.
  Image p(132);
  p.Text(0, "Z").Text(2, "Zmodem").Text(28, "DSZ port #P# sz #F#").Text(79, "DSZ port #P# rz").Text(130, "Y");
  ProtocolEntry e = DecodeProtocolEntry(p.Array<132>());
  EXPECT_EQ(e.letter, "Z");
  EXPECT_EQ(e.name, "Zmodem");
  EXPECT_EQ(e.transmitCommand, "DSZ port #P# sz #F#");
  EXPECT_EQ(e.receiveCommand, "DSZ port #P# rz");
  EXPECT_TRUE(e.NeedsArq());
  EXPECT_EQ(EncodeProtocolEntry(e), p.Array<132>());

  Image n(102);
  // The name, code and tagline start at 0, 16 and 19. Bytes 88 and 101 lie in the tail of the
  // record, outside these texts, and must come through the round trip unchanged.
  n.Text(0, "FidoNet").Text(16, "FN").Text(19, "Tarnwick - the tagline").U8(88, 0x77).U8(101, 0x78);
  NetworkEntry net = DecodeNetworkEntry(n.Array<102>());
  EXPECT_EQ(net.name, "FidoNet");
  EXPECT_EQ(net.code, "FN");
  EXPECT_EQ(net.tagline, "Tarnwick - the tagline");
  EXPECT_EQ(EncodeNetworkEntry(net), n.Array<102>());
}

// ---------------------------------------------------------------------------
// Lookup and loading

class ConfigFileTest : public ::testing::Test {
 protected:
  // NODE1 is the current directory and C:\PCB the home directory. Both exist but are empty, so a
  // test without a WriteNode call starts with no configuration at all.
  void SetUp() override {
    tmp_.MakeDir("c/PCB/NODE1");
    fs_.MapDrive('C', tmp_.Path("c"));
    fs_.SetCurrentFromHost(tmp_.Path("c/PCB/NODE1"));
  }
  void WriteNode(const Image& im) { tmp_.WriteFile("c/PCB/NODE1/TARNWICK.DAT", im.Str()); }
  // Takes the board's highest conference number, not a count: 4 means conferences 0 to 4. A failed
  // load is recorded as a test failure, yet the object is still returned; tests that expect a
  // failure call LoadConfig directly.
  DoorConfig Load(unsigned highest, ConfigUser who) {
    DoorConfig c;
    Status s = LoadConfig(fs_, kHome, highest, who, c);
    EXPECT_TRUE(s.ok()) << (s.ok() ? "" : s.failure().text);
    return c;
  }

  // Only the directory part matters for the lookup, and no file of this name is created.
  static constexpr const char* kHome = "C:\\PCB\\USERS";
  TempDir tmp_;
  DosFileSystem fs_;
};

TEST_F(ConfigFileTest, NodeDirectoryFileWinsOverHome) {
  // The general block starts at 16 in the file and the work drive lies at 288 within it, hence 16
  // + 288. Different drive numbers in the two files show which one was read.
  WriteNode(FileHeader(0, 0, 0, 0, 0).U16(16 + 288, 2));
  tmp_.WriteFile("c/PCB/TARNWICK.DAT", FileHeader(0, 0, 0, 0, 0).U16(16 + 288, 7).Str());
  DoorConfig c = Load(0, ConfigUser::kDoor);
  EXPECT_EQ(c.general.workDrive, 2);
  EXPECT_EQ(c.path, "C:\\PCB\\NODE1\\TARNWICK.DAT");
}

TEST_F(ConfigFileTest, HomeDirectoryIsTheUserFilesDirectory) {
  tmp_.WriteFile("c/PCB/TARNWICK.DAT", FileHeader(0, 0, 0, 0, 0).U16(16 + 288, 7).Str());
  DoorConfig c = Load(0, ConfigUser::kDoor);
  EXPECT_EQ(c.general.workDrive, 7);
  EXPECT_EQ(c.path, "C:\\PCB\\TARNWICK.DAT");
}

TEST_F(ConfigFileTest, DoorWithoutAFileFails) {
  DoorConfig c;
  Status s = LoadConfig(fs_, kHome, 5, ConfigUser::kDoor, c);
  ASSERT_FALSE(s.ok());
  // The text is compared whole, including its line breaks, so a change of wording or spacing fails
  // here.
  EXPECT_EQ(s.failure().text, "Error Opening TARNWICK.DAT!\nReturning to BBS...\n\n");
  EXPECT_EQ(s.failure().exitCode, 255);
  // A door must not create a configuration on its way to failing; only the manager may.
  EXPECT_FALSE(tmp_.Exists("c/PCB/NODE1/TARNWICK.DAT"));
}

// The new file on disk is just the header and a zeroed general block, 856 bytes, with 840 as the
// one value that is not zero. The loaded object holds more than that: five conferences for a
// highest number of 4, a default network, 30 protocol slots and 1000 bytes of file selection.
TEST_F(ConfigFileTest, ManagerWithoutAFileCreatesOneInTheCurrentDirectory) {
  DoorConfig c = Load(4, ConfigUser::kManager);
  Image expected(856);
  expected.U16(0, 840);
  EXPECT_EQ(tmp_.ReadFile("c/PCB/NODE1/TARNWICK.DAT"), expected.Str());
  EXPECT_EQ(c.path, "C:\\PCB\\NODE1\\TARNWICK.DAT");
  EXPECT_EQ(c.conferences.size(), 5u);
  EXPECT_EQ(c.header.networkCount, 1);
  EXPECT_EQ(c.networks[0].name, "Local");
  EXPECT_EQ(c.protocols.size(), 30u);
  EXPECT_EQ(c.fileSelection.size(), 1000u);
}

// A stored count of 0 is replaced in memory by one network named Local. The slot after it can
// still be read and is empty.
TEST_F(ConfigFileTest, NetworkCountZeroGivesTheLocalNetwork) {
  WriteNode(FileHeader(0, 0, 0, 0, 0));
  DoorConfig c = Load(0, ConfigUser::kDoor);
  EXPECT_EQ(c.header.networkCount, 1);
  EXPECT_EQ(c.networks[0].name, "Local");
  EXPECT_EQ(c.networks[0].code, "LO");
  EXPECT_TRUE(c.networks[1].name.empty());
}

TEST_F(ConfigFileTest, StoredNetworksAreKeptAsTheyAre) {
  Image im = FileHeader(0, 0, 2, 0, 0);
  // With no conferences and no protocols the network table starts right at kBlocks, and its
  // entries are 102 bytes apart.
  im.Text(kBlocks, "Fido").Text(kBlocks + 16, "FN").Text(kBlocks + 102, "Intel").Text(kBlocks + 102 + 16, "IN");
  WriteNode(im);
  DoorConfig c = Load(0, ConfigUser::kDoor);
  EXPECT_EQ(c.header.networkCount, 2);
  EXPECT_EQ(c.networks[0].name, "Fido");
  EXPECT_EQ(c.networks[1].code, "IN");
}

TEST_F(ConfigFileTest, ConferenceTableGrowsToTheBoardsHighestConference) {
  // Written when the board had 10 conferences, loaded on a board with 0 to 20.
  Image im = FileHeader(10, 0, 1, 0, 0);
  // Gives each entry a network number of its own, i + 1, so a wrong step between the 9-byte
  // entries would show. The word at offset 7 has bit 0x20 set, the one CheckDupes reads.
  for (int i = 0; i < 10; ++i) im.U8(kBlocks + 9 * i, static_cast<uint8_t>(i + 1)).U16(kBlocks + 9 * i + 7, 0x21);
  im.Text(kBlocks + 90, "Local");
  WriteNode(im);
  DoorConfig c = Load(20, ConfigUser::kDoor);
  ASSERT_EQ(c.conferences.size(), 21u);
  // The header count follows the grown table: a highest conference of 20 needs 21 entries, because
  // numbering starts at 0.
  EXPECT_EQ(c.header.conferenceCount, 21);
  EXPECT_EQ(c.conferences[9].network, 10);
  EXPECT_TRUE(c.conferences[9].CheckDupes());
  for (size_t i = 10; i <= 20; ++i) EXPECT_EQ(c.conferences[i], ConferenceConfig{}) << i;
  EXPECT_EQ(c.networks[0].name, "Local");  // read after the 10 stored entries

  // A board with fewer conferences than stored keeps all stored entries.
  DoorConfig small = Load(3, ConfigUser::kDoor);
  EXPECT_EQ(small.conferences.size(), 10u);
  // Past the table: the zero entry.
  EXPECT_EQ(small.ConferenceFor(500), ConferenceConfig{});
  EXPECT_EQ(small.ConferenceFor(9).network, 10);
}

// Loads one file twice, once for each user. The door's tables have the stored size; the manager's
// are padded with empty entries to 30 protocols and 1000 bytes per block, while the counts in the
// header still give the stored sizes.
TEST_F(ConfigFileTest, DoorKeepsWhatIsStoredManagerKeepsRoomToEdit) {
  Image im = FileHeader(1, 2, 1, 3, 5);
  // One conference entry ends at 856 + 9 = 865. Two protocols and one network later, at 1231,
  // comes the file block, and its 5 bytes put the bulletin block at 1236.
  size_t at = kBlocks + 9;
  im.Text(at, "X").Text(at + 132, "Z");
  at += 2 * 132 + 102;
  im.U8(at, 0x01).U8(at + 4, 0x10);      // file block, 5 bytes
  im.U8(at + 5, 0x02).U8(at + 7, 0x80);  // bulletin block, 3 bytes
  WriteNode(im);

  DoorConfig door = Load(0, ConfigUser::kDoor);
  EXPECT_EQ(door.protocols.size(), 2u);
  EXPECT_EQ(door.protocols[1].letter, "Z");
  EXPECT_EQ(door.fileSelection, (std::vector<uint8_t>{0x01, 0, 0, 0, 0x10}));
  EXPECT_EQ(door.bulletinSelection, (std::vector<uint8_t>{0x02, 0, 0x80}));

  DoorConfig mgr = Load(0, ConfigUser::kManager);
  EXPECT_EQ(mgr.protocols.size(), 30u);
  EXPECT_EQ(mgr.header.protocolCount, 2);
  ASSERT_EQ(mgr.fileSelection.size(), 1000u);
  ASSERT_EQ(mgr.bulletinSelection.size(), 1000u);
  EXPECT_EQ(mgr.fileSelection[4], 0x10);
  EXPECT_EQ(mgr.fileSelection[5], 0);
  EXPECT_EQ(mgr.bulletinSelection[2], 0x80);
  EXPECT_EQ(mgr.header.fileBlockSize, 5);
  EXPECT_EQ(mgr.header.bulletinBlockSize, 3);
}

// The counts in a damaged file can promise more than the file holds. Loading must still succeed,
// with missing bytes read as zeros and oversized tables cut to their limits.
TEST_F(ConfigFileTest, DamagedFilesLoadWithoutOverreads) {
  struct Case {
    const char* what;
    Image image;
    // Sizes expected after loading, which can differ from the stored counts: 255 protocols become
    // 20, 255 networks become 64, and 0 networks become 1. Block sizes are not limited, so 0xFFFF
    // gives 65535 bytes of zeros when the file has none.
    size_t protocols, networks, fileBlock, bulletinBlock;
  };
  Image tooManyProtocols = FileHeader(0, 255, 0, 0, 0);
  // The letters sit on both sides of the limit: T in the last entry that is kept and U in the
  // first that is dropped.
  tooManyProtocols.Text(kBlocks + 19 * 132, "T").Text(kBlocks + 20 * 132, "U");  // entries 20 and 21
  const Case cases[] = {
      {"empty file", Image(0), 0, 1, 0, 0},
      {"short header", Image(5).U16(0, 840).U16(2, 3).U8(4, 2), 2, 1, 0, 0},
      {"header only", Image(16).U16(0, 840).U16(2, 4).U8(4, 3).U8(5, 2).U16(6, 10).U16(8, 20), 3, 2, 20, 10},
      {"huge counts", FileHeader(0xFFFF, 255, 255, 0xFFFF, 0xFFFF), 20, 64, 0xFFFF, 0xFFFF},
      {"protocol count 255", tooManyProtocols, 20, 1, 0, 0},
      {"blocks beyond the file", FileHeader(0, 0, 0, 500, 700).U8(kBlocks, 0x42), 0, 1, 700, 500},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    WriteNode(k.image);
    DoorConfig c = Load(2, ConfigUser::kDoor);
    EXPECT_EQ(c.protocols.size(), k.protocols);
    EXPECT_EQ(c.header.protocolCount, k.protocols);
    EXPECT_EQ(c.header.networkCount, k.networks);
    EXPECT_EQ(c.fileSelection.size(), k.fileBlock);
    EXPECT_EQ(c.bulletinSelection.size(), k.bulletinBlock);
    // Loading with a highest conference of 2 guarantees entries 0 to 2 whatever the file says. A
    // larger stored count may leave more, so only the minimum and the agreement with the header
    // are checked.
    EXPECT_GE(c.conferences.size(), 3u);
    EXPECT_EQ(c.header.conferenceCount, c.conferences.size());
  }
  // The door's protocols stop at the twentieth entry.
  WriteNode(tooManyProtocols);
  DoorConfig c = Load(0, ConfigUser::kDoor);
  EXPECT_EQ(c.protocols[19].letter, "T");
  // A block that the file only partly holds: what is there, zeros beyond.
  WriteNode(FileHeader(0, 0, 0, 0, 700).U8(kBlocks, 0x42));
  c = Load(0, ConfigUser::kDoor);
  EXPECT_EQ(c.fileSelection[0], 0x42);
  EXPECT_EQ(c.fileSelection[699], 0);
}

TEST_F(ConfigFileTest, BlocksAfterAnOversizedTableAreFoundWhereTheFilePutsThem) {
  // 22 stored protocols: only 20 are kept, the networks still follow all 22.
  Image im = FileHeader(0, 22, 1, 0, 0);
  for (int i = 0; i < 22; ++i) im.Text(kBlocks + 132 * i, std::string(1, static_cast<char>('A' + i)));
  // The network lies at 856 + 22 * 132 = 3760. Skipping only the 20 kept protocols would read the
  // letter U of the next protocol as a network name.
  im.Text(kBlocks + 22 * 132, "AfterAll22");
  WriteNode(im);
  DoorConfig c = Load(0, ConfigUser::kManager);
  EXPECT_EQ(c.header.protocolCount, 20);
  EXPECT_EQ(c.protocols[19].letter, "T");
  // The manager has 30 slots, but stored entries beyond the twentieth are not loaded into the
  // spare ones.
  EXPECT_TRUE(c.protocols[20].Unused());
  EXPECT_EQ(c.networks[0].name, "AfterAll22");
}

TEST_F(ConfigFileTest, GeneralSizeFieldIsKeptAsRead) {
  // Overwrites the 840 that FileHeader put in the size field.
  WriteNode(FileHeader(0, 0, 1, 0, 0).U16(0, 900).Text(kBlocks, "Net"));
  DoorConfig c = Load(0, ConfigUser::kManager);
  EXPECT_EQ(c.header.generalSize, 900);
  EXPECT_EQ(c.networks[0].name, "Net");  // the general block is 840 bytes all the same
  ASSERT_TRUE(SaveConfig(fs_, c).ok());
  // Comparing one byte is enough: 900 is 0x0384 and starts with 0x84, whereas 840 is 0x0348 and
  // would start with 0x48.
  EXPECT_EQ(static_cast<uint8_t>(tmp_.ReadFile("c/PCB/NODE1/TARNWICK.DAT")[0]), 900 & 0xFF);
}

// ---------------------------------------------------------------------------
// Selection bitmaps

TEST(ConfigSelection, BitmapLookupsStayInsideMapAndBlock) {
  DoorConfig c;
  c.conferences.resize(4);
  // Conference 1: a 2-byte map at offset 3 of the file block.
  c.conferences[1].fileMapOffset = 3;
  c.conferences[1].fileMapLength = 2;
  // Conference 2: a map that reaches past the block's end.
  c.conferences[2].fileMapOffset = 5;
  c.conferences[2].fileMapLength = 4;
  // Conference 3: a 1-byte bulletin map.
  c.conferences[3].bulletinMapOffset = 1;
  c.conferences[3].bulletinMapLength = 1;
  // Item n is bit n % 8 of byte n / 8 of a conference's map, counted from the lowest bit.
  // Conference 1 owns bytes 3 and 4, so its item 9 is bit 1 of byte 4, value 0x02. Byte 5 has its
  // lowest bit set although it is outside that map, so item 16 catches a lookup that checks the
  // block's end but not the map's length.
  c.fileSelection = {0xFF, 0xFF, 0xFF, 0x00, 0x02, 0x01, 0xFF};
  // Conference 3 owns only the byte 0x81, which gives items 0 and 7. The 0xFF behind it would make
  // item 8 look selected if the map's length were ignored.
  c.bulletinSelection = {0x00, 0x81, 0xFF};

  struct Case {
    bool bulletin;
    size_t conference, item;
    bool selected;
  };
  const Case cases[] = {
      {false, 1, 9, true},    // item 9 = bit 1 of the map's second byte
      {false, 1, 8, false},   //
      {false, 1, 0, false},   // first byte of the map is clear
      {false, 1, 16, false},  // past the map, though the block has a set bit there
      {false, 2, 0, true},    //
      {false, 2, 8, true},    // byte 6 of the block
      {false, 2, 16, false},  // map byte beyond the block
      {false, 0, 0, false},   // no map
      {false, 9, 0, false},   // past the conference table
      {true, 3, 0, true},     //
      {true, 3, 7, true},     //
      {true, 3, 8, false},    // a bit beyond a 1-byte map is clear
      {true, 1, 0, false},    //
  };
  for (const Case& k : cases) {
    bool got = k.bulletin ? c.BulletinSelected(k.conference, k.item) : c.FileDirectorySelected(k.conference, k.item);
    EXPECT_EQ(got, k.selected) << (k.bulletin ? "bulletin" : "file") << " conf " << k.conference << " item " << k.item;
  }
}

TEST(ConfigSelection, AnySelectionNeedsASetBitInSomeConferencesMap) {
  DoorConfig c;
  c.conferences.resize(3);
  c.fileSelection = {0x00, 0x00, 0x04};
  c.bulletinSelection = {0x00, 0x00};
  EXPECT_FALSE(c.AnyFileDirectories());  // bytes in the block, but no map
  EXPECT_FALSE(c.AnyBulletins());
  c.conferences[1].fileMapOffset = 0;
  // This map covers bytes 0 and 1, which are clear. The set bit in byte 2 must not count until
  // conference 2 gets a map that reaches it.
  c.conferences[1].fileMapLength = 2;
  EXPECT_FALSE(c.AnyFileDirectories());  // a map with nothing marked
  c.conferences[2].fileMapOffset = 2;
  c.conferences[2].fileMapLength = 1;
  EXPECT_TRUE(c.AnyFileDirectories());
  c.conferences[0].bulletinMapOffset = 1;
  c.conferences[0].bulletinMapLength = 200;  // runs past the block: only what is there counts
  EXPECT_FALSE(c.AnyBulletins());
  // Byte 1 lies both in the map and in the two-byte block, so marking it is enough to turn the
  // answer to yes.
  c.bulletinSelection[1] = 0x01;
  EXPECT_TRUE(c.AnyBulletins());
}

// ---------------------------------------------------------------------------
// Saving and the protocol table

TEST_F(ConfigFileTest, SaveWritesEveryBlockInOrderAndEndsAtTheLastBlock) {
  // Builds the smallest file with something in each table and block, 1102 bytes in all, as both
  // the input and the expected output.
  Image im = FileHeader(1, 1, 1, 2, 1);
  im.U8(kBlocks, 0).U16(kBlocks + 7, 0x20);
  im.Text(kBlocks + 9, "Z").Text(kBlocks + 9 + 2, "Zmodem");
  im.Text(kBlocks + 9 + 132, "Fido").Text(kBlocks + 9 + 132 + 16, "FN");
  im.U8(kBlocks + 9 + 132 + 102, 0x01);                                         // file block
  // Writing the second, zero byte makes the image as long as the bulletin block's stated 2 bytes.
  // Without it the expected file would be one byte short.
  im.U8(kBlocks + 9 + 132 + 102 + 1, 0x03).U8(kBlocks + 9 + 132 + 102 + 2, 0);  // bulletin block
  std::string old = im.Str() + "TAIL-OF-AN-OLDER-FILE";
  tmp_.WriteFile("c/PCB/NODE1/TARNWICK.DAT", old);

  // The manager's padded tables are the harder case: the save must write one protocol and blocks
  // of 1 and 2 bytes, not the 30 slots and 1000 bytes held in memory.
  DoorConfig c = Load(0, ConfigUser::kManager);
  ASSERT_TRUE(SaveConfig(fs_, c).ok());
  EXPECT_EQ(tmp_.ReadFile("c/PCB/NODE1/TARNWICK.DAT"), im.Str());  // the blocks as they were, no tail

  // One conference more and a protocol fewer: the file shrinks by 132 - 9 bytes.
  c.conferences.push_back(ConferenceConfig{});
  // The header's conference count is not touched here, yet the saved file must say 2, so the save
  // has to take that count from the table itself.
  c.conferences.back().SetDaysToKeep(7);
  c.protocols[0] = ProtocolEntry{};
  // Clearing the slot does not change the protocol count. This call does, bringing it to 0, and
  // must come before the save.
  NormaliseProtocolTable(c);
  ASSERT_TRUE(SaveConfig(fs_, c).ok());
  Image want = FileHeader(2, 0, 1, 2, 1);
  // The second conference's word is at 865 + 7 and holds 7 << 6 = 448: seven days and no flags.
  want.U16(kBlocks + 7, 0x20).U16(kBlocks + 9 + 7, 7 << 6);
  // With no protocols left, the network follows straight after the two 9-byte conference entries,
  // at kBlocks + 18.
  want.Text(kBlocks + 18, "Fido").Text(kBlocks + 18 + 16, "FN");
  want.U8(kBlocks + 18 + 102, 0x01).U8(kBlocks + 18 + 102 + 1, 0x03).U8(kBlocks + 18 + 102 + 2, 0);
  EXPECT_EQ(tmp_.ReadFile("c/PCB/NODE1/TARNWICK.DAT"), want.Str());
}

// Follows an edit from the manager to the door. The counts and the block size are raised by hand
// next to the data, because the save writes only as much of the manager's padded tables as the
// header states.
TEST_F(ConfigFileTest, SavedConfigurationLoadsBackInTheDoor) {
  DoorConfig c = Load(2, ConfigUser::kManager);  // created
  c.general.menuFile = "C:\\PCB\\TWMENU";
  c.general.archivers[0] = {"ZIP", "PKZIP -a", "PKUNZIP -o"};
  c.protocols[0] = {"Z", "Zmodem", "sz #F#", "rz", "N"};
  c.header.protocolCount = 1;
  c.networks[1] = {"Fido", "FN", "tag", {}};
  c.header.networkCount = 2;
  c.conferences[2].network = 1;
  c.conferences[2].fileMapOffset = 0;
  c.conferences[2].fileMapLength = 2;
  // Bit 1 of the map's second byte is item 8 + 1 = 9, the one looked up in the door's copy below.
  c.fileSelection[1] = 0x02;
  // Two bytes must be saved, as the map covers two and the marked item is in the second.
  c.header.fileBlockSize = 2;
  ASSERT_TRUE(SaveConfig(fs_, c).ok());

  DoorConfig d = Load(2, ConfigUser::kDoor);
  EXPECT_EQ(d.general.menuFile, "C:\\PCB\\TWMENU");
  EXPECT_EQ(d.general.archivers[0].uncompressCommand, "PKUNZIP -o");
  ASSERT_EQ(d.protocols.size(), 1u);
  EXPECT_EQ(d.protocols[0], c.protocols[0]);
  EXPECT_EQ(d.networks[0].name, "Local");  // the default network is saved like any other
  EXPECT_EQ(d.networks[1], c.networks[1]);
  EXPECT_EQ(d.conferences[2], c.conferences[2]);
  EXPECT_TRUE(d.FileDirectorySelected(2, 9));
  EXPECT_TRUE(d.AnyFileDirectories());
  EXPECT_FALSE(d.AnyBulletins());
}

// The save replaces the file whole: a door reading it during saves finds the
// old configuration or the new one, never a mix; a hard-linked file is not
// parted from its other names.
TEST_F(ConfigFileTest, ADoorReadingDuringSavesFindsAWholeConfiguration) {
  DoorConfig small = Load(0, ConfigUser::kManager);
  DoorConfig large = small;
  // 3000 entries of 9 bytes make this file far longer than the small one, so a save that cut or
  // overwrote the file in place would leave states that match neither.
  large.conferences.resize(3000);
  large.header.conferenceCount = 3000;
  // Must come before the reader starts. The file the manager created has a network count of 0,
  // whereas the encoded configurations carry the Local network, so the reader would count the
  // created file as torn.
  ASSERT_TRUE(SaveConfig(fs_, small).ok());
  std::vector<uint8_t> a = EncodeConfigFile(small), b = EncodeConfigFile(large);
  const std::string path = tmp_.Path("c/PCB/NODE1/TARNWICK.DAT");
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  // Reads the whole file over and over while the main thread saves, and counts each content that
  // equals neither complete encoding.
  std::thread door([&] {
    while (!done) {
      std::string seen = tmp_.ReadFile("c/PCB/NODE1/TARNWICK.DAT");
      if (seen != std::string(a.begin(), a.end()) && seen != std::string(b.begin(), b.end())) ++torn;
    }
  });
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(SaveConfig(fs_, i % 2 ? small : large).ok());
  // The reader stops after its current pass. Joining it before the count is read makes sure that
  // its last comparison is included.
  done = true;
  door.join();
  EXPECT_EQ(torn.load(), 0);

  const std::string other = tmp_.Path("c/PCB/NODE2.DAT");
  // Gives the file a second name on the host. Replacing the file would leave that name on the old
  // content, so the save must refuse and leave both names on the same bytes.
  ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
  Status linked = SaveConfig(fs_, large);
  ASSERT_FALSE(linked.ok());
  EXPECT_THAT(linked.failure().text, HasSubstr("hard links"));
  EXPECT_EQ(tmp_.ReadFile("c/PCB/NODE1/TARNWICK.DAT"), tmp_.ReadFile("c/PCB/NODE2.DAT"));  // one file still
}

// Saving needs the file that was loaded to be still there. When it has been deleted in between,
// the save reports a failure and leaves the directory as it is.
TEST_F(ConfigFileTest, SaveFailsWhenTheFileIsGone) {
  DoorConfig c = Load(0, ConfigUser::kManager);
  ASSERT_TRUE(fs_.Delete(c.path));
  EXPECT_FALSE(SaveConfig(fs_, c).ok());
  EXPECT_FALSE(tmp_.Exists("c/PCB/NODE1/TARNWICK.DAT"));  // not created again
}

// After normalising, the lettered entries stand at the front in order of their letters, and the
// count in the header matches them. Three entered slots Z, empty and B become B and Z with a count
// of 2.
TEST(ConfigProtocols, NormalisingClearsUnusedSlotsAndSortsByLetter) {
  struct Case {
    const char* what;
    std::vector<std::string> letters;  // slots as entered
    std::vector<std::string> sorted;   // lettered slots afterwards
  };
  const Case cases[] = {
      {"Z, empty, B", {"Z", "", "B"}, {"B", "Z"}},
      {"Z, A, M", {"Z", "A", "M"}, {"A", "M", "Z"}},
      {"blank letter is empty", {" ", "C"}, {"C"}},
      {"high codes sort first (signed)", {"A", "\x80"}, {"\x80", "A"}},
      {"nothing", {}, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    DoorConfig c;
    c.protocols.assign(kManagerProtocolSlots, ProtocolEntry{});
    for (size_t i = 0; i < k.letters.size(); ++i) {
      // The name repeats the letter, so the checks below can tell whether a whole entry moved or
      // just its letter. The three blanks at its end are there to be trimmed. A slot without a
      // letter gets a name and commands too, which makes it unused but not empty.
      c.protocols[i] = {k.letters[i], "Name " + k.letters[i] + "   ", "send", "recv", "N"};
    }
    // Starts as the number of slots entered, unused ones included, so the call has to lower it
    // where letters are missing.
    c.header.protocolCount = static_cast<uint8_t>(k.letters.size());
    NormaliseProtocolTable(c);
    EXPECT_EQ(c.header.protocolCount, k.sorted.size());
    for (size_t i = 0; i < k.sorted.size(); ++i) {
      EXPECT_EQ(c.protocols[i].letter, k.sorted[i]);
      EXPECT_EQ(c.protocols[i].name, "Name " + k.sorted[i]);  // trimmed, moved with its letter
    }
    // Slots behind the sorted ones must be empty in all their fields. A name or command left over
    // from a slot without a letter, or from an entry that moved, would fail here.
    for (size_t i = k.sorted.size(); i < c.protocols.size(); ++i) EXPECT_EQ(c.protocols[i], ProtocolEntry{}) << i;
  }
}

}  // namespace
}  // namespace tw
