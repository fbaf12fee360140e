/*
 * Turns the settings file into the texts and limits of a BoardIdentity. The lines are first
 * gathered into settings and pending overrides; then DeriveBoardIdentity builds the standard texts
 * and the overrides are laid over them, so an override holds whether it stands before or after
 * BOARDID. A malformed line or a bad BOARDID ends the parse with a Failure, while other values
 * that fail their check leave the standing value and add a note. LoadBoardIdentity parses the
 * first candidate file that opens and falls back to the defaults when none does.
 */
#include "shared/board_identity.h"

#include <type_traits>

#include <optional>

#include "platform/dos_file.h"
#include "platform/text.h"
#include "shared/config_lookup.h"

namespace tw {

namespace {

// Ties a key to the index of the text it replaces. Texts marked fileName are upper-cased and must
// pass IsDosFileName; the others are only cut to length.
struct OverrideKey {
  const char* key;
  size_t text;
  bool fileName;
};

// Keys are compared after UpperAscii, so they must be written in upper case here to match at all.
constexpr OverrideKey kOverrideKeys[] = {
    {"OWNER", kTextOwnerName, false},         {"QWKNAME", kTextQwkPacketName, true},
    {"REPNAME", kTextReplyPacketName, true},  {"MSGNAME", kTextReplyMessageName, true},
    {"PTRNAME", kTextPointerFileName, true},  {"REPLYID", kTextReplyBoardId, false},
    {"LINE1", kTextIdentityLine1 + 0, false}, {"LINE2", kTextIdentityLine1 + 1, false},
    {"LINE3", kTextIdentityLine1 + 2, false}, {"LINE4", kTextIdentityLine1 + 3, false},
    {"LINE5", kTextIdentityLine1 + 4, false},
};

// Unlike isalnum, this does not depend on the locale and is defined for negative char values, so
// bytes above 0x7F are simply refused.
bool IsAsciiAlnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// An 8.3 name for the work directory: no path, no blanks, no wildcards.
bool IsDosFileName(std::string_view name) {
  auto allowed = [](char c) {
    return IsAsciiAlnum(c) || std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
  };
  // Splits at the first dot. "A.B.C" gives the extension "B.C", which is short enough but fails
  // below because a dot is not an allowed character.
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  // A trailing dot as in "NAME." is refused, while "NAME" without one passes.
  if (dot != std::string_view::npos && ext.empty()) return false;
  for (char c : base) {
    if (!allowed(c)) return false;
  }
  for (char c : ext) {
    if (!allowed(c)) return false;
  }
  return true;
}

std::string LinePrefix(int line) { return "TARNWICK.CFG line " + std::to_string(line) + ": "; }

Failure LineError(int line, const std::string& what) {
  return Failure{"Error in " + LinePrefix(line) + what + "\n", kExitFatal};
}

// Cuts text to the 29 characters a working text holds.
std::string Fit(std::string text, const std::string& what, std::vector<std::string>& notes) {
  if (text.size() > kWorkingTextMax) {
    text.resize(kWorkingTextMax);
    notes.push_back(what + " cut to " + std::to_string(kWorkingTextMax) + " characters");
  }
  return text;
}

}  // namespace

const std::string& BoardIdentity::IdentityLine(int line) const {
  // The result is a reference, so a line outside 1 to 5 needs an empty string that outlives the
  // call.
  static const std::string kNone;
  if (line < 1 || line > 5) return kNone;
  return texts[kTextIdentityLine1 + static_cast<size_t>(line - 1)];
}

BoardIdentitySettings DefaultBoardIdentitySettings() {
  return BoardIdentitySettings{"TARNWICK", "Tarnwick Demo BBS", "Anytown, USA", "000-000-0000", "Sysop"};
}

BoardIdentity DefaultBoardIdentity() { return DeriveBoardIdentity(DefaultBoardIdentitySettings()); }

// The id becomes the base name of the packet files, which is why nothing but letters and digits
// passes.
bool IsValidBoardId(std::string_view id) {
  if (id.empty() || id.size() > kBoardIdMax) return false;
  for (char c : id) {
    if (!IsAsciiAlnum(c)) return false;
  }
  return true;
}

// Does not check the id itself: a caller with settings from outside runs IsValidBoardId first, as
// the parser does.
BoardIdentity DeriveBoardIdentity(const BoardIdentitySettings& s) {
  BoardIdentity out;
  out.boardId = UpperAscii(s.boardId);
  const std::string& id = out.boardId;
  out.texts[kTextOwnerName] = Fit(s.sysop, "the owner's name", out.notes);
  out.texts[kTextQwkPacketName] = id + ".QWK";
  out.texts[kTextReplyPacketName] = id + ".REP";
  out.texts[kTextReplyMessageName] = id + ".MSG";
  out.texts[kTextPointerFileName] = id + ".PTR";
  out.texts[kTextReplyBoardId] = id;
  out.texts[kTextIdentityLine1 + 0] = Fit(s.name, "identity line 1 (NAME)", out.notes);
  out.texts[kTextIdentityLine1 + 1] = Fit(s.city, "identity line 2 (CITY)", out.notes);
  out.texts[kTextIdentityLine1 + 2] = Fit(s.phone, "identity line 3 (PHONE)", out.notes);
  // The suffix is added before the cut, so a long name loses part or all of ", Sysop" rather than
  // being shortened to make room for it.
  out.texts[kTextIdentityLine1 + 3] = Fit(s.sysop + ", Sysop", "identity line 4 (SYSOP)", out.notes);
  out.texts[kTextIdentityLine1 + 4] = "0," + id;
  return out;
}

Status ParseBoardIdentity(std::string_view text, BoardIdentity& out) {
  BoardIdentitySettings settings = DefaultBoardIdentitySettings();
  struct Override {
    std::string value;
    int line = 0;
  };
  // Held back with their line numbers until the standard texts exist, so that notes can name the
  // line. A repeated key overwrites the earlier one, and the last counts.
  std::array<std::optional<Override>, kWorkingTextCount> overrides;
  std::optional<Override> replyLimit, childLimit, packThreads, qwke;
  std::string editor;
  std::optional<Override> door32Telnet;
  std::optional<Override> charset;

  int lineNumber = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // After the last newline the remainder is empty, so a file ending in a newline does not
    // produce an extra line.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = TrimSpace(line);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    for (char c : line) {
      // The cast matters where char is signed: bytes from 0x80 up would be negative and be taken
      // for control characters.
      if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return LineError(lineNumber, "control character");
    }
    // Only the first equals sign splits, so "NAME = A=B" sets the value "A=B".
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return LineError(lineNumber, "expected KEY = value");
    std::string_view keyText = TrimSpace(line.substr(0, eq));
    if (keyText.empty()) return LineError(lineNumber, "expected KEY = value");
    for (char c : keyText) {
      if (!IsAsciiAlnum(c) && c != '_') return LineError(lineNumber, "a key is one word of letters and digits");
    }
    std::string key = UpperAscii(keyText);
    std::string value(TrimSpace(line.substr(eq + 1)));

    if (key == "BOARDID") {
      if (!IsValidBoardId(value)) return LineError(lineNumber, "BOARDID must be 1 to 8 letters and digits");
      settings.boardId = value;
    } else if (key == "NAME") {
      settings.name = value;
    } else if (key == "CITY") {
      settings.city = value;
    } else if (key == "PHONE") {
      settings.phone = value;
    } else if (key == "SYSOP") {
      settings.sysop = value;
    } else if (key == "REPLYLIMIT") {
      replyLimit = Override{value, lineNumber};
    } else if (key == "CHILDLIMIT") {
      childLimit = Override{value, lineNumber};
    } else if (key == "PACKTHREADS") {
      packThreads = Override{value, lineNumber};
    } else if (key == "QWKE") {
      qwke = Override{value, lineNumber};
    } else if (key == "EDITOR") {
      editor = value;
    } else if (key == "DOOR32_TELNET") {
      door32Telnet = Override{value, lineNumber};
    } else if (key == "CHARSET") {
      charset = Override{value, lineNumber};
    } else {
      // A key that is not in the table either matches nothing and is passed over without a note or
      // an error.
      for (const OverrideKey& k : kOverrideKeys) {
        if (key == k.key) overrides[k.text] = Override{value, lineNumber};
      }
    }
  }

  BoardIdentity result = DeriveBoardIdentity(settings);
  result.editor = editor;
  for (const OverrideKey& k : kOverrideKeys) {
    const std::optional<Override>& o = overrides[k.text];
    if (!o) continue;
    std::string prefix = LinePrefix(o->line) + k.key;
    // Refers to the text in place, so the notes below quote the standing value; it is replaced
    // only after the checks have passed.
    const std::string& kept = result.texts[k.text];
    if (o->value.empty()) {
      result.notes.push_back(prefix + " is empty; " + kept + " kept");
      continue;
    }
    if (k.fileName) {
      std::string name = UpperAscii(o->value);
      if (!IsDosFileName(name)) {
        result.notes.push_back(prefix + " is not a DOS file name; " + kept + " kept");
        continue;
      }
      // For example, "BOARD.QWK" is taken and "BOARD.ZIP" is not, although both are DOS file
      // names.
      if (k.text == kTextQwkPacketName && name.back() != 'K') {
        result.notes.push_back(prefix + " must end in K; " + kept + " kept");
        continue;
      }
      result.texts[k.text] = name;
    } else {
      result.texts[k.text] = Fit(o->value, prefix, result.notes);
    }
  }
  // A number setting: plain digits within its range, else a note and the default.
  auto number = [&](const std::optional<Override>& o, const char* key, const char* unit, int64_t low, int64_t high,
                    auto& into) {
    if (!o) return;
    const std::string& v = o->value;
    const std::optional<int64_t> n = ReadPlainDigits(v, 15);
    // The range is tested on the 64-bit value before the cast, so a number too large for the
    // target field is refused rather than wrapped into range.
    if (!n || *n < low || *n > high) {
      result.notes.push_back(LinePrefix(o->line) + key + " must be a number of " + unit + " from " +
                             std::to_string(low) + " to " + std::to_string(high) + "; " + std::to_string(into) +
                             " kept");
    } else {
      into = static_cast<std::remove_reference_t<decltype(into)>>(*n);
    }
  };
  number(replyLimit, "REPLYLIMIT", "bytes", kMinReplyLimitBytes, kMaxReplyLimitBytes, result.replyLimitBytes);
  number(childLimit, "CHILDLIMIT", "minutes", 0, kMaxChildLimitMinutes, result.childLimitMinutes);
  number(packThreads, "PACKTHREADS", "threads", 0, kMaxPackThreads, result.packThreads);
  if (door32Telnet) {
    const std::string yesNo = UpperAscii(door32Telnet->value);
    if (yesNo == "YES" || yesNo == "NO") {
      result.door32Telnet = yesNo == "YES";
    } else {
      result.notes.push_back(LinePrefix(door32Telnet->line) + "DOOR32_TELNET must be YES or NO; YES kept");
    }
  }

  if (charset) {
    if (std::optional<CallerCharset> c = ParseCallerCharset(charset->value)) {
      result.charset = *c;
    } else {
      result.notes.push_back(LinePrefix(charset->line) + "CHARSET must be cp437, utf8 or auto; cp437 kept");
    }
  }

  if (qwke) {
    const std::string v = UpperAscii(qwke->value);
    if (v == "YES" || v == "NO") {
      result.qwke = v == "YES";
    } else {
      result.notes.push_back(LinePrefix(qwke->line) + "QWKE must be YES or NO; YES kept");
    }
  }

  // Assigned only here, so a failed parse leaves the caller's identity as it was.
  out = std::move(result);
  return Status::Ok();
}

Status LoadBoardIdentity(const DosFileSystem& fs, const std::string& homePath, BoardIdentity& out) {
  for (const std::string& path : SettingsFileCandidates(fs, homePath, kBoardIdentityFileName)) {
    DosFile file = DosFile::Open(fs, path, kOpenRead | kOpenText);
    if (!file) continue;
    // One byte more than the limit is asked for: getting it shows the file is too large without
    // reading the rest.
    std::string text(kBoardIdentityFileMax + 1, '\0');
    int64_t got = file.ReadFully(text.data(), text.size());
    if (got < 0) got = 0;
    if (static_cast<size_t>(got) > kBoardIdentityFileMax) {
      return Failure{"Error in TARNWICK.CFG: larger than " + std::to_string(kBoardIdentityFileMax) + " bytes\n",
                     kExitFatal};
    }
    text.resize(static_cast<size_t>(got));
    BoardIdentity parsed;
    // A bad file ends the search; later candidates are not tried in its place.
    if (Status failed = ParseBoardIdentity(text, parsed); !failed.ok()) return failed;
    parsed.path = path;
    out = std::move(parsed);
    return Status::Ok();
  }
  // No candidate opened. The path stays as the defaults have it, since it is set only for an
  // identity read from a file.
  out = DefaultBoardIdentity();
  return Status::Ok();
}

std::string FormatBoardIdentityFile(const BoardIdentitySettings& s) {
  // Line breaks inside a value would start a new line of the file.
  auto clean = [](std::string v) {
    for (char& c : v) {
      // Tabs become blanks as well. Without this, a control character would make
      // ParseBoardIdentity refuse the line when the file is read back.
      if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    }
    return v;
  };
  std::string out;
  out += "# Tarnwick board identity. Keys are case-insensitive; see docs/identity.md.\n";
  out += "# The packet names, the reply identifier and the CONTROL.DAT lines follow from these.\n";
  out += "BOARDID = " + clean(s.boardId) + "\n";
  out += "NAME = " + clean(s.name) + "\n";
  out += "CITY = " + clean(s.city) + "\n";
  out += "PHONE = " + clean(s.phone) + "\n";
  out += "SYSOP = " + clean(s.sysop) + "\n";
  return out;
}

}  // namespace tw
