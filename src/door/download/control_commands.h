// The commands of a control message (a reply addressed to the door, see
// reply/control_message.h) with the words DOOR.ID advertises for them, in one
// table, so a command and its advertisement are added together. It sits with
// the packet files, which write DOOR.ID and which the reply side builds on.
#pragma once

#include <cstdint>

#include "shared/user_file.h"

namespace tw {

struct ControlCommand {
  // Recognised by the first letter of the subject's first word, in any case,
  // and by its second when that is given; the first row that fits is taken.
  char letter;
  char second = '\0';
  const char* advertised = nullptr;  // DOOR.ID's CONTROLTYPE word, if any
  // A command for the message's conference: its selection bits become these,
  // and the notice follows the conference's name on the caller's screen.
  const char* notice = nullptr;
  uint8_t selection = 0;
  bool takesPointer = false;  // a number after the word is the new last-read pointer
  char area = '\0';           // the letter of a TODOOR.EXT AREA line that asks the same
  // Otherwise: the caller's option an ON or YES sets and an OFF or NO clears.
  void (UserTpaRecord::*option)(bool) = nullptr;
};

inline constexpr ControlCommand kControlCommands[] = {
    {.letter = 'A',
     .advertised = "ADD",
     .notice = "Added",
     .selection = kConfSelected,
     .takesPointer = true,
     .area = 'a'},
    {.letter = 'Y',
     .second = 'A',
     .notice = "Added for Yours and All",
     .selection = kConfSelected | kConfOnlyToYou | kConfToAll,
     .takesPointer = true,
     .area = 'g'},
    {.letter = 'Y',
     .notice = "Added for Yours",
     .selection = kConfSelected | kConfOnlyToYou,
     .takesPointer = true,
     .area = 'p'},
    {.letter = 'D', .advertised = "DROP", .notice = "Dropped", .area = 'D'},
    {.letter = 'B', .option = &UserTpaRecord::SetBulletinScan},
    {.letter = 'F', .option = &UserTpaRecord::SetNewFilesScan},
    {.letter = 'O', .option = &UserTpaRecord::SetOwnMessages},
};

}  // namespace tw
