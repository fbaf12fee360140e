// The one output path: every character for the caller goes to the line
// (unless the call is local) and to the local screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tw {

struct DoorCall;

// A caller who stops reading must not hold the node. While output waits for
// room on the line and no byte has left it for this long, carrier counts as
// lost. (A caller idle at a prompt is the keyboard timeout's business; while a
// child program owns the line the door writes nothing to it.)
inline constexpr uint32_t kStalledOutputTicks = 1092;  // 60 s
// During logoff the wait gives up sooner: after this long without a byte
// leaving, what is queued is dropped and logoff goes on to write its files.
inline constexpr uint32_t kLogoffDrainTicks = 182;  // 10 s

void PutChar(DoorCall& call, uint8_t c);
// Prints a text, turning colour codes into ANSI in graphics mode (removing them
// otherwise) and "@CLS@" into ESC[2J always.
void PrintText(DoorCall& call, std::string_view text);
// PrintText whose bytes for the line are added to held instead of sent (the
// local screen is drawn at once, as PrintText draws it); SendHeld sends them
// and empties held. Pieces of one line cost one write to the caller.
void PrintTextHeld(DoorCall& call, std::string_view text, std::string& held);
void SendHeld(DoorCall& call, std::string& held);
// SendHeld, except while a LineBatch lives: then the bytes join the batch,
// which goes to the line once it fills the line's queue or has waited a
// tick, and in any case before anything else is sent. On a board of many
// small conferences a write of each conference's line was a good part of
// the scan; the caller still sees the lines come as the scan moves on.
void SendHeldLater(DoorCall& call, std::string& held);
class LineBatch {
 public:
  explicit LineBatch(DoorCall& call);
  // What is gathered stays for the next output (nothing is sent from a
  // destructor, which may run while the call ends).
  ~LineBatch();
  LineBatch(const LineBatch&) = delete;
  LineBatch& operator=(const LineBatch&) = delete;

 private:
  DoorCall& call_;
};
void PrintFormat(DoorCall& call, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Prints the bytes as they are, colour codes included: for texts that came
// from a caller's reply.
void PrintLiteral(DoorCall& call, std::string_view text);
// n times backspace, blank, backspace.
void EraseChars(DoorCall& call, int n);
void ClearScreen(DoorCall& call);
// ClearScreen for a page that later positioned writes refer to: VT-style
// terminals leave the cursor where it was on ESC[2J, so an ANSI terminal
// also gets ESC[H.
void ClearPage(DoorCall& call);
// Cursor control for an ANSI terminal, sent through PrintText; the caller
// decides whether the terminal takes it and what a plain one gets instead.
// MoveCursor sends ESC[row;columnH with the numbers as given (a 0 too, which
// terminals take as 1); ClearToLineEnd sends ESC[K.
void MoveCursor(DoorCall& call, int row, int column);
void ClearToLineEnd(DoorCall& call);
// Waits until everything queued for the line has been sent (or the line is
// given up as above).
void DrainOutput(DoorCall& call);
// Prints the host's plain-text colour code.
void PrintTextColour(DoorCall& call);

}  // namespace tw
