// The main board's file directories and bulletins: the directory list
// (96-byte records) with a file list per directory, the upload directory's
// list, the bulletin list (30-byte records) and the bulletins.
//
// File list entries read "NAME.EXT   size  mm-dd-yy  description": the
// date starts at the 24th character, its hyphens are the 26th and 29th.
// Continuation lines start with blanks and hold a '|'. Dates fall before and
// after the caller's last new-files scan (two weeks before the call), one
// lies in the last century and one after the day of the call.
#include <cstdio>
#include <string>
#include <vector>

#include "board/board_plan.h"
#include "shared/le.h"

namespace tw::board {

namespace {

// A record holds the path of the file list at byte 0, the download directory at byte 30 and the
// description at byte 60. The 96th byte belongs to no field.
constexpr size_t kDirectoryRecordSize = 96;
constexpr size_t kDirectoryPathField = 30;
constexpr size_t kDirectoryDescriptionField = 35;
constexpr size_t kBulletinRecordSize = 30;
// This is 2 * 30 + 35 + 1 = 96. Changing a field's width without the record size stops the build
// here instead of shifting every record after the first.
static_assert(2 * kDirectoryPathField + kDirectoryDescriptionField + 1 == kDirectoryRecordSize);

struct FileEntry {
  const char* name;
  int size;
  int daysAgo;            // negative: after the day of the call
  // When this is set, daysAgo is ignored, as for QEDIT31.ZIP. Otherwise it is null and the date
  // moves with the day of the call.
  const char* fixedDate;  // instead of daysAgo
  const char* description;
  std::vector<const char*> more;  // continuation lines
};

struct Directory {
  const char* list;  // file list, under C:\PCB\FILES
  // Only the last part of the path. WriteDirectories names the same directories again, so a new
  // entry here needs its directory added there.
  const char* downloads;
  const char* description;
  std::vector<FileEntry> files;
};

// The order numbers the directories, and kMainFileSelection selects by that number, so moving an
// entry changes what the caller's scan covers. DISKFIX, SCANDIR and TREECOPY are 15, 14 and 13
// days old to put one file on each side of the two-week scan date and one on the day itself.
const std::vector<Directory>& Directories() {
  static const std::vector<Directory> kDirectories = {
      {"DIR1",
       "UTIL",
       "Utilities",
       {{"QEDIT31.ZIP",
         120344,
         0,
         "03-15-94",
         "Quick text editor, small and fast",
         {"Shareware; registering adds the macro language"}},
        {"LIST90.ZIP", 88210, 60, nullptr, "File viewer with search and hex mode", {}},
        {"DISKFIX.ZIP", 45012, 15, nullptr, "Checks and repairs floppy disk errors", {}},
        {"SCANDIR.ZIP", 30455, 14, nullptr, "Lists the largest directories of a drive", {}},
        {"TREECOPY.ZIP",
         61200,
         13,
         nullptr,
         "Copies a whole directory tree",
         {"Keeps the dates and attributes of every file", "Works across drives"}},
        {"BATMENU2.ZIP", 27730, 3, nullptr, "Menu system for batch files", {}}}},
      {"DIR2",
       "COMM",
       "Communications",
       {{"TERM220.ZIP", 310876, 200, nullptr, "Terminal program with Zmodem and ANSI", {}},
        {"QWKREAD3.ZIP",
         254330,
         20,
         nullptr,
         "Off-line mail reader for QWK packets",
         {"Reads and writes REP packets too"}},
        {"XFERKIT.ZIP", 180220, 5, nullptr, "X, Y and Zmodem transfer programs", {}},
        {"MODEMINI.ZIP", 12004, 1, nullptr, "Init strings for forty modems", {}}}},
      {"DIR3",
       "GAMES",
       "Games",
       {{"STARTREK.ZIP", 150000, 90, nullptr, "Classic space strategy game", {}},
        {"CHESS4.ZIP", 98000, 2, nullptr, "Chess with a strong opponent", {}}}},
  };
  return kDirectories;
}

// These stand in the upload directory's own list, which has no record in the directory list. The
// negative age of FUTURE.ZIP is subtracted from the call's time and so lands 30 days after it.
const std::vector<FileEntry>& Uploads() {
  static const std::vector<FileEntry> kUploads = {
      {"OLDONE.ZIP", 2048, 30, nullptr, "An older upload", {}},
      {"NEWTOOL.ZIP", 40960, 1, nullptr, "Uploaded yesterday, waiting for the sysop", {}},
      {"FUTURE.ZIP", 1024, -30, nullptr, "Dated after today: the uploader's clock", {"was a month ahead"}},
  };
  return kUploads;
}

struct Bulletin {
  const char* file;  // under C:\PCB\GEN
  const char* title;
  std::vector<const char*> lines;
};

// A bulletin's number is its position here, counted from 1. BLT4 must stay fourth, as
// kMainBulletinSelection covers only the first three and its text says it is not selected.
const std::vector<Bulletin>& Bulletins() {
  static const std::vector<Bulletin> kBulletins = {
      {"BLT1",
       "Board rules",
       {"1. Be friendly; there are new callers every day.", "2. One account per person.",
        "3. Uploads must be yours to give away."}},
      {"BLT2",
       "How to use the mail door",
       {"Choose your conferences with S, then download a packet with D.",
        "Read it off-line, then send your replies back with U."}},
      {"BLT3",
       "Club meeting schedule",
       {"The club meets on the first Tuesday of the month at 19:30,", "in the back room of the public library."}},
      {"BLT4", "Old news", {"This bulletin is not selected for packets."}},
  };
  return kBulletins;
}

// The widths put the date at its fixed column: 12 for the name, 1 blank, 8 for the size and 2
// blanks make 23, so the date starts at the 24th character and the description at the 34th. A name
// over 12 characters or a size over 8 digits would shift both.
std::string FileLine(const FileEntry& f, int64_t now) {
  std::string date = f.fixedDate ? f.fixedDate : DateText(now - f.daysAgo * kDay);
  char buf[160];
  std::snprintf(buf, sizeof buf, "%-12s %8d  %s  %s", f.name, f.size, date.c_str(), f.description);
  return buf;
}

std::string FileList(const std::string& title, const std::vector<FileEntry>& files, int64_t now) {
  std::string out = "                    " + std::string(kBoardName) + " - " + title + "\r\n";
  out += "Filename       Size      Date    Description of File Contents\r\n";
  out += "============ ========  ========  ==============================================\r\n";
  for (const FileEntry& f : files) {
    out += FileLine(f, now) + "\r\n";
    // After 31 blanks the bar is the 32nd character and the text starts at the 34th, right under
    // the description of the entry's first line.
    for (const char* more : f.more) out += std::string(31, ' ') + "| " + more + "\r\n";
  }
  return out;
}

}  // namespace

// Only conference 0, the first of the plan, gets file directories. The lists are written first and
// the directory list last, so by then each list it names is on the disk.
Status WriteFileDirectories(const BoardPlan& plan) {
  const ConferencePlan& main = plan.conferences.front();
  std::string dirList;
  for (const Directory& d : Directories()) {
    // Zeroed for the sake of the last byte, which none of the three fields below covers.
    uint8_t rec[kDirectoryRecordSize] = {};
    std::string list = std::string(kFilesDir) + d.list;
    le::PutChars(rec, kDirectoryPathField, list);
    le::PutChars(rec + kDirectoryPathField, kDirectoryPathField, std::string(kFilesDir) + d.downloads + "\\");
    le::PutChars(rec + 2 * kDirectoryPathField, kDirectoryDescriptionField, d.description);
    dirList.append(reinterpret_cast<const char*>(rec), sizeof rec);
    if (Status s = WriteDosFile(plan.fs, list, FileList(d.description, d.files, plan.now)); !s.ok()) return s;
  }
  if (Status s = WriteDosFile(plan.fs, main.directoryList, dirList); !s.ok()) return s;
  // Despite its name, uploadDir is used as the path of a file: the list of the uploads, in the
  // same form as the other lists.
  return WriteDosFile(plan.fs, main.uploadDir, FileList("Uploads", Uploads(), plan.now));
}

// The bulletin list holds nothing but paths, so a bulletin's title appears only in its own text.
// The list is collected in the loop and written after the bulletins themselves.
Status WriteBulletins(const BoardPlan& plan) {
  const ConferencePlan& main = plan.conferences.front();
  std::string list;
  int n = 0;
  for (const Bulletin& bulletin : Bulletins()) {
    ++n;
    std::string path = std::string(kGeneralDir) + bulletin.file;
    uint8_t rec[kBulletinRecordSize];
    le::PutChars(rec, sizeof rec, path);
    list.append(reinterpret_cast<const char*>(rec), sizeof rec);
    std::string text =
        "@CLS@@X0FBulletin " + std::to_string(n) + ": " + bulletin.title + "\r\n@X07" + std::string(60, '-') + "\r\n";
    for (const char* line : bulletin.lines) text += std::string("  ") + line + "\r\n";
    text += "@X0B  -- the sysop of " + std::string(kBoardName) + "@X07\r\n";
    if (Status s = WriteDosFile(plan.fs, path, text); !s.ok()) return s;
    // Bulletin 1 is older than the caller's last packet; the others changed since.
    int64_t changed = n == 1 ? plan.now - 30 * kDay : plan.now - 2 * kDay;
    // This has to follow the write, which would otherwise leave the current time on the file.
    // Bulletin 1 is set 30 days back and the others 2 days back, so a scan finds both unchanged
    // and changed ones.
    if (Status s = SetModified(plan.fs, path, changed); !s.ok()) return s;
  }
  return WriteDosFile(plan.fs, main.bulletinList, list);
}

}  // namespace tw::board
