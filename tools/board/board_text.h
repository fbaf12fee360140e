// The words of the demo board: subjects and sentences per topic, the board's
// other callers, and the message texts made from them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "board/board_plan.h"
#include "board/board_random.h"

namespace tw::board {

const std::vector<std::string>& OtherUserNames();
// Callers of other boards, for echo mail.
const std::vector<std::string>& NetworkUserNames();

std::string SubjectFor(Topic topic, BoardRandom& random);

struct TextRequest {
  Topic topic = Topic::kGeneral;
  std::string to;         // addressee as stored ("ALL", a name, "@USER@" ...)
  std::string from;       // sender as stored
  int lines = 12;         // about this many lines of text
  std::string quoteFrom;  // for a reply: whose words are quoted
  std::string tagline;    // echo mail: the network's tagline
};

// Lines of up to 72 characters: greeting, paragraphs, signature.
std::vector<std::string> MessageText(const TextRequest& request, BoardRandom& random);

}  // namespace tw::board
