#include "platform/key_decoder.h"

#include <unordered_map>

#include "platform/cp437.h"

namespace tw {
namespace {

constexpr char kEsc = 0x1b;

// ---------------------------------------------------------------------------
// The key table. Each row: the sequences of one key as xterm, VT220-style
// terminals, rxvt/PuTTY and the Linux console send it, and the key's BIOS code
// plain, with Shift, with Alt and with Ctrl. The modifier forms (ESC [ 1;3P,
// ESC [ 15;5~, ...) and the meta-prefixed forms (ESC ESC [ 11~) are derived.
struct KeyRow {
  std::string_view sequences[4];
  uint16_t plain, shift, alt, ctrl;
};

constexpr KeyRow kKeyTable[] = {
    {{"\x1bOP", "\x1b[11~", "\x1b[[A"}, 0x3B00, 0x5400, 0x6800, 0x5E00},           // F1
    {{"\x1bOQ", "\x1b[12~", "\x1b[[B"}, 0x3C00, 0x5500, 0x6900, 0x5F00},           // F2
    {{"\x1bOR", "\x1b[13~", "\x1b[[C"}, 0x3D00, 0x5600, 0x6A00, 0x6000},           // F3
    {{"\x1bOS", "\x1b[14~", "\x1b[[D"}, 0x3E00, 0x5700, 0x6B00, 0x6100},           // F4
    {{"\x1b[15~", "\x1b[[E"}, 0x3F00, 0x5800, 0x6C00, 0x6200},                     // F5
    {{"\x1b[17~"}, 0x4000, 0x5900, 0x6D00, 0x6300},                                // F6
    {{"\x1b[18~"}, 0x4100, 0x5A00, 0x6E00, 0x6400},                                // F7
    {{"\x1b[19~"}, 0x4200, 0x5B00, 0x6F00, 0x6500},                                // F8
    {{"\x1b[20~"}, 0x4300, 0x5C00, 0x7000, 0x6600},                                // F9
    {{"\x1b[21~"}, 0x4400, 0x5D00, 0x7100, 0x6700},                                // F10
    {{"\x1b[23~"}, 0x8500, 0x8700, 0x8B00, 0x8900},                                // F11
    {{"\x1b[24~"}, 0x8600, 0x8800, 0x8C00, 0x8A00},                                // F12
    {{"\x1b[A", "\x1bOA"}, 0x4800, 0x4800, 0x9800, 0x8D00},                        // Up
    {{"\x1b[B", "\x1bOB"}, 0x5000, 0x5000, 0xA000, 0x9100},                        // Down
    {{"\x1b[C", "\x1bOC"}, 0x4D00, 0x4D00, 0x9D00, 0x7400},                        // Right
    {{"\x1b[D", "\x1bOD"}, 0x4B00, 0x4B00, 0x9B00, 0x7300},                        // Left
    {{"\x1b[H", "\x1bOH", "\x1b[1~", "\x1b[7~"}, 0x4700, 0x4700, 0x9700, 0x7700},  // Home
    {{"\x1b[F", "\x1bOF", "\x1b[4~", "\x1b[8~"}, 0x4F00, 0x4F00, 0x9F00, 0x7500},  // End
    {{"\x1b[5~"}, 0x4900, 0x4900, 0x9900, 0x8400},                                 // PgUp
    {{"\x1b[6~"}, 0x5100, 0x5100, 0xA100, 0x7600},                                 // PgDn
    {{"\x1b[2~"}, 0x5200, 0x5200, 0xA200, 0x9200},                                 // Ins
    {{"\x1b[3~"}, 0x5300, 0x5300, 0xA300, 0x9300},                                 // Del
    {{"\x1b[Z"}, 0x0F00, 0x0F00, 0x0F00, 0x0F00},                                  // Shift-Tab
};

// Alt with a plain key: ESC and the key (meta sends escape) or the key's byte
// with bit 7 set (8-bit meta). Letters count in either case.
struct AltRow {
  char key;
  uint16_t code;
};
constexpr AltRow kAltTable[] = {
    {'q', 0x1000}, {'w', 0x1100}, {'e', 0x1200}, {'r', 0x1300},  {'t', 0x1400}, {'y', 0x1500}, {'u', 0x1600},
    {'i', 0x1700}, {'o', 0x1800}, {'p', 0x1900}, {'a', 0x1E00},  {'s', 0x1F00}, {'d', 0x2000}, {'f', 0x2100},
    {'g', 0x2200}, {'h', 0x2300}, {'j', 0x2400}, {'k', 0x2500},  {'l', 0x2600}, {'z', 0x2C00}, {'x', 0x2D00},
    {'c', 0x2E00}, {'v', 0x2F00}, {'b', 0x3000}, {'n', 0x3100},  {'m', 0x3200}, {'1', 0x7800}, {'2', 0x7900},
    {'3', 0x7A00}, {'4', 0x7B00}, {'5', 0x7C00}, {'6', 0x7D00},  {'7', 0x7E00}, {'8', 0x7F00}, {'9', 0x8000},
    {'0', 0x8100}, {'-', 0x8200}, {'=', 0x8300}, {0x7f, 0x0E00},
};

// Plain bytes that do not stand for themselves: terminals send DEL for the
// backspace key, which the PC keyboard gives as BS; NUL (Ctrl-@) is Ctrl-2 on
// the PC, and must not look like "no key".
constexpr AltRow kPlainTable[] = {{0x7f, 0x0008}, {0x00, 0x0300}};

// Second keys for those a desktop terminal tends to take. The door's: F10
// opens menus, Alt-F1 and Alt-F2 belong to the desktop and, on the Linux
// console, switch consoles. The manager's: desktop terminals switch tabs with
// Ctrl-PgUp and Ctrl-PgDn and the Linux console sends them as plain PgUp and
// PgDn; F1 opens the terminal's own help.
struct Rebinding {
  uint16_t from, to;
};
constexpr Rebinding kDoorBindings[] = {
    {0x4300, kKeyF10},    // F9     -> F10, chat
    {0x7800, kKeyAltF1},  // Alt-1  -> Alt-F1, take time away
    {0x7900, kKeyAltF2},  // Alt-2  -> Alt-F2, give time
};
constexpr Rebinding kManagerBindings[] = {
    {kKeyAltPgUp, kKeyCtrlPgUp},  // Alt-PgUp, also Esc then PgUp
    {kKeyAltPgDn, kKeyCtrlPgDn},  // Alt-PgDn, also Esc then PgDn
    {kKeyAltH, kKeyF1},           // Alt-H    -> F1, help
};

// rxvt marks Ctrl on the tilde keys with a caret instead: ESC [ 5 ^.
constexpr char kRxvtCtrlFinal = '^';
// ---------------------------------------------------------------------------

constexpr size_t kMaxSequence = 16;  // longer unfinished input is noise

using SequenceMap = std::unordered_map<std::string, uint16_t>;

void AddModifierForms(SequenceMap& map, std::string_view seq, const KeyRow& row) {
  struct Modifier {
    char digit;
    uint16_t code;
  };
  const Modifier modifiers[] = {{'2', row.shift}, {'3', row.alt}, {'4', row.alt}, {'5', row.ctrl}, {'6', row.ctrl}};
  bool letterForm = seq.size() == 3 && (seq[1] == '[' || seq[1] == 'O') && seq[2] >= 'A' && seq[2] <= 'Z';
  bool tildeForm = seq.size() > 3 && seq[1] == '[' && seq.back() == '~' && seq[2] != '[';
  if (tildeForm) map.emplace(std::string(seq.substr(0, seq.size() - 1)) + kRxvtCtrlFinal, row.ctrl);
  for (const Modifier& m : modifiers) {
    if (letterForm) {
      map.emplace(std::string("\x1b[1;") + m.digit + seq[2], m.code);
    } else if (tildeForm) {
      map.emplace(std::string(seq.substr(0, seq.size() - 1)) + ";" + m.digit + "~", m.code);
    }
  }
}

SequenceMap BuildSequenceMap() {
  SequenceMap map;
  for (const KeyRow& row : kKeyTable) {
    for (std::string_view seq : row.sequences) {
      if (seq.empty()) continue;
      map.emplace(std::string(seq), row.plain);
      map.emplace(std::string(1, kEsc) + std::string(seq), row.alt);
      AddModifierForms(map, seq, row);
    }
  }
  return map;
}

const SequenceMap& Sequences() {
  static const SequenceMap map = BuildSequenceMap();
  return map;
}

uint16_t AltCode(uint8_t key) {
  if (key >= 'A' && key <= 'Z') key = static_cast<uint8_t>(key - 'A' + 'a');
  for (const AltRow& row : kAltTable) {
    if (static_cast<uint8_t>(row.key) == key) return row.code;
  }
  return 0;
}

uint16_t PlainCode(uint8_t byte) {
  for (const AltRow& row : kPlainTable) {
    if (static_cast<uint8_t>(row.key) == byte) return row.code;
  }
  return byte;
}

int Utf8Length(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

enum class Shape { kIncomplete, kComplete, kInvalid };

// How far an ESC sequence has come. `held` starts with ESC and, when it is
// meta-prefixed, with ESC ESC; its second (or third) byte is '[' or 'O'.
Shape ShapeOf(std::string_view held, size_t intro) {
  size_t i = intro + 1;
  if (held.size() <= i) return Shape::kIncomplete;
  if (held[intro] == '[' && held[i] == '[') {  // Linux console F1-F5: ESC [ [ A
    if (held.size() == i + 1) return Shape::kIncomplete;
    return held.size() == i + 2 ? Shape::kComplete : Shape::kInvalid;
  }
  for (; i < held.size(); ++i) {
    auto c = static_cast<uint8_t>(held[i]);
    if (c >= 0x20 && c <= 0x3F) continue;  // parameters and intermediates
    if (c >= 0x40 && c <= 0x7E) return i + 1 == held.size() ? Shape::kComplete : Shape::kInvalid;
    return Shape::kInvalid;
  }
  return Shape::kIncomplete;
}

}  // namespace

uint16_t LookUpKeySequence(std::string_view bytes) {
  auto it = Sequences().find(std::string(bytes));
  return it == Sequences().end() ? 0 : it->second;
}

void KeyDecoder::Feed(std::string_view bytes) {
  for (char c : bytes) Feed(static_cast<uint8_t>(c));
}

void KeyDecoder::Feed(uint8_t byte) {
  if (discarding_) {
    if (byte >= 0x20 && byte <= 0x3F) return;
    discarding_ = false;
    if (byte >= 0x40 && byte <= 0x7E) return;  // its final byte
  }
  if (held_.empty()) {
    Fresh(byte);
  } else if (held_[0] == kEsc) {
    ContinueEscape(byte);
  } else {
    ContinueUtf8(byte);
  }
}

void KeyDecoder::Fresh(uint8_t byte) {
  if (byte == kEsc || (options_.highBytes != HighBytes::kMeta && Utf8Length(byte) > 0)) {
    held_.assign(1, static_cast<char>(byte));
  } else if (byte < 0x80) {
    Emit(PlainCode(byte));
  } else {
    Meta(byte);
  }
}

void KeyDecoder::ContinueUtf8(uint8_t byte) {
  if (!IsContinuation(byte)) {
    // Not UTF-8 after all: the lead was a meta key (dropped where only
    // UTF-8 is typed).
    std::string held = std::move(held_);
    held_.clear();
    for (char c : held) Meta(static_cast<uint8_t>(c));
    Fresh(byte);
    return;
  }
  held_ += static_cast<char>(byte);
  auto lead = static_cast<uint8_t>(held_[0]);
  int length = Utf8Length(lead);
  if (static_cast<int>(held_.size()) < length) return;
  char32_t cp = lead & (0xFF >> (length + 1));
  for (size_t i = 1; i < held_.size(); ++i) cp = (cp << 6) | (static_cast<uint8_t>(held_[i]) & 0x3F);
  held_.clear();
  if (auto b = UnicodeToCp437(cp)) Emit(*b);  // characters the PC cannot show are dropped
}

void KeyDecoder::ContinueEscape(uint8_t byte) {
  held_ += static_cast<char>(byte);
  size_t intro = 1;
  if (held_[1] == kEsc) {  // ESC ESC: Alt with a sequence, or Esc and more
    if (held_.size() == 2) return;
    if (held_[2] != '[' && held_[2] != 'O') {
      Emit(kKeyEsc);
      held_.erase(0, 1);
      ResolvePair(byte);
      return;
    }
    intro = 2;
  } else if (held_[1] != '[' && held_[1] != 'O') {
    ResolvePair(byte);
    return;
  }
  switch (ShapeOf(held_, intro)) {
    case Shape::kIncomplete:
      if (held_.size() > kMaxSequence) {
        held_.clear();
        discarding_ = true;
      }
      return;
    case Shape::kComplete: {
      uint16_t code = LookUpKeySequence(held_);
      held_.clear();
      if (code != 0) Emit(code);  // keys the table does not know are swallowed whole
      return;
    }
    case Shape::kInvalid:
      // A broken sequence is dropped; the byte that broke it starts afresh
      // (it is often the ESC of the next key).
      held_.clear();
      Fresh(byte);
      return;
  }
}

// ESC and one more byte: Alt with a plain key, or Esc followed by that byte.
void KeyDecoder::ResolvePair(uint8_t second) {
  held_.clear();
  if (uint16_t alt = AltCode(second)) {
    Emit(alt);
    return;
  }
  Emit(kKeyEsc);
  Fresh(second);
}

void KeyDecoder::Meta(uint8_t byte) {
  if (options_.highBytes == HighBytes::kUtf8) return;
  if (uint16_t alt = AltCode(byte & 0x7F)) Emit(alt);
}

void KeyDecoder::Timeout() {
  discarding_ = false;
  while (!held_.empty()) {
    auto first = static_cast<uint8_t>(held_[0]);
    if (first != kEsc) {  // an unfinished UTF-8 character: meta bytes
      std::string held;
      held.swap(held_);
      for (char c : held) Meta(static_cast<uint8_t>(c));
    } else if (held_.size() == 1) {
      held_.clear();
      Emit(kKeyEsc);
    } else if (held_[1] == kEsc) {
      Emit(kKeyEsc);
      held_.erase(0, 1);  // and look at the rest again
    } else if (held_.size() == 2) {
      ResolvePair(static_cast<uint8_t>(held_[1]));
    } else {
      held_.clear();  // a longer unfinished sequence is dropped
    }
  }
}

uint16_t KeyDecoder::TakeKey() {
  if (keys_.empty()) return 0;
  uint16_t key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::Reset() {
  held_.clear();
  discarding_ = false;
  keys_.clear();
}

void KeyDecoder::Emit(uint16_t code) {
  if (code == 0) return;
  auto rebind = [&code](const auto& table) {
    for (const Rebinding& r : table) {
      if (r.from == code) {
        code = r.to;
        return;
      }
    }
  };
  if (options_.bindings == KeyBindings::kDoor) rebind(kDoorBindings);
  if (options_.bindings == KeyBindings::kManager) rebind(kManagerBindings);
  keys_.push_back(code);
}

}  // namespace tw
