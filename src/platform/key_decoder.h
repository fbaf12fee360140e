// Turns the bytes a terminal sends for keys into PC BIOS key codes: scan code
// in the high byte, ASCII in the low byte. Plain keys give their ASCII code
// (scan byte 0), extended keys their scan code with ASCII 0, Esc 0x011B.
//
// All sequences live in one table (key_decoder.cpp); the decoder only finds
// where a sequence ends. It is fed bytes as they arrive, in pieces of any
// size. A lone Esc cannot be told from the start of a sequence until some time
// passes without more bytes: the owner calls Timeout() then (about 50 ms).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace tw {

// The keys the door acts on.
inline constexpr uint16_t kKeyEsc = 0x011B;
inline constexpr uint16_t kKeyAltH = 0x2300;
inline constexpr uint16_t kKeyAltX = 0x2D00;
inline constexpr uint16_t kKeyAltN = 0x3100;
inline constexpr uint16_t kKeyF5 = 0x3F00;
inline constexpr uint16_t kKeyF8 = 0x4200;
inline constexpr uint16_t kKeyF10 = 0x4400;
inline constexpr uint16_t kKeyAltF1 = 0x6800;
inline constexpr uint16_t kKeyAltF2 = 0x6900;

// Keys the manager's window kit acts on beyond the door's.
inline constexpr uint16_t kKeyF1 = 0x3B00;
inline constexpr uint16_t kKeyF2 = 0x3C00;
inline constexpr uint16_t kKeyF3 = 0x3D00;
inline constexpr uint16_t kKeyUp = 0x4800;
inline constexpr uint16_t kKeyDown = 0x5000;
inline constexpr uint16_t kKeyLeft = 0x4B00;
inline constexpr uint16_t kKeyRight = 0x4D00;
inline constexpr uint16_t kKeyHome = 0x4700;
inline constexpr uint16_t kKeyEnd = 0x4F00;
inline constexpr uint16_t kKeyPgUp = 0x4900;
inline constexpr uint16_t kKeyPgDn = 0x5100;
inline constexpr uint16_t kKeyCtrlPgUp = 0x8400;
inline constexpr uint16_t kKeyCtrlPgDn = 0x7600;
inline constexpr uint16_t kKeyAltPgUp = 0x9900;
inline constexpr uint16_t kKeyAltPgDn = 0xA100;
inline constexpr uint16_t kKeyIns = 0x5200;
inline constexpr uint16_t kKeyDel = 0x5300;
inline constexpr uint16_t kKeyShiftTab = 0x0F00;
inline constexpr uint16_t kKeyBackspace = 0x0008;
inline constexpr uint16_t kKeyTab = 0x0009;
inline constexpr uint16_t kKeyEnter = 0x000D;

inline constexpr int kEscapeTimeoutMs = 50;

// Which second keys apply (see the table in key_decoder.cpp).
enum class KeyBindings {
  kNone,
  kDoor,     // F9 gives F10, Alt-1 Alt-F1, Alt-2 Alt-F2
  kManager,  // Alt-PgUp gives Ctrl-PgUp, Alt-PgDn Ctrl-PgDn, Alt-H F1
};

// What a byte with bit 7 set is.
enum class HighBytes {
  kUtf8OrMeta,  // part of a UTF-8 character, or else Alt with the byte's low 7 bits
  kUtf8,        // only UTF-8: a typed letter is never taken for Alt
  kMeta,        // only Alt (8-bit meta): no UTF-8 is typed outside a UTF-8 locale
};

struct KeyDecoderOptions {
  KeyBindings bindings = KeyBindings::kDoor;
  HighBytes highBytes = HighBytes::kUtf8OrMeta;
};

class KeyDecoder {
 public:
  // With alternativeBindings, keys that desktop terminals tend to keep for
  // themselves have a second key: F9 gives F10, Alt-1 gives Alt-F1 and Alt-2
  // gives Alt-F2.
  explicit KeyDecoder(bool alternativeBindings = true)
      : options_{alternativeBindings ? KeyBindings::kDoor : KeyBindings::kNone, HighBytes::kUtf8OrMeta} {}
  explicit KeyDecoder(KeyDecoderOptions options) : options_(options) {}

  void Feed(uint8_t byte);
  void Feed(std::string_view bytes);

  // Bytes are held for a sequence that is not finished yet.
  bool Pending() const { return !held_.empty(); }
  // No more bytes came in time: what is held is taken as it stands (a lone
  // ESC is the Esc key).
  void Timeout();

  bool HasKey() const { return !keys_.empty(); }
  // The oldest decoded key, 0 when there is none.
  uint16_t TakeKey();

  // Forgets held bytes and decoded keys.
  void Reset();

 private:
  void Fresh(uint8_t byte);
  void ContinueUtf8(uint8_t byte);
  void ContinueEscape(uint8_t byte);
  void ResolvePair(uint8_t second);
  void Meta(uint8_t byte);
  void Emit(uint16_t code);

  std::string held_;
  bool discarding_ = false;  // in the rest of an overlong sequence
  std::deque<uint16_t> keys_;
  KeyDecoderOptions options_;
};

// The code of one complete key sequence as the table has it (before the
// alternative bindings), 0 when the table does not know it.
uint16_t LookUpKeySequence(std::string_view bytes);

}  // namespace tw
