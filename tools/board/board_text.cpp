/*
 * Builds the subjects, user names and message texts of the demo board from fixed word tables, with
 * the choices made by the BoardRandom that the caller passes in. SubjectFor picks one of a topic's
 * subjects. MessageText shuffles the topic's sentences into a SentenceDeck, and AddParagraph draws
 * from that one deck for both the quoted words and the body, between a greeting and a signature.
 * The same seed gives the same text only while the tables and the number and order of random draws
 * stay as they are.
 */
#include "board/board_text.h"

#include <array>
#include <utility>

namespace tw::board {

namespace {

// Neither list may be empty: Pick would index item 0 of an empty vector, and SentenceDeck::Next
// takes a remainder by the number of sentences.
struct TopicWords {
  std::vector<std::string> subjects;
  std::vector<std::string> sentences;
};

// The topic's numeric value is the index, so the nine entries must stand in the order of the Topic
// enumerators, and a topic added there needs an entry here. The table is built on the first call
// and lives to the end of the program, which lets SentenceDeck keep a reference into it.
const TopicWords& WordsFor(Topic topic) {
  static const std::array<TopicWords, 9> kWords = {{
      // kGeneral
      {{"Welcome back", "New door installed", "Board hours", "Holiday schedule", "Who is on tonight?", "Upload ratios",
        "Thanks for the files", "Node 2 was busy", "Off-line reader tips", "Mail is slow"},
       {"The board has been up all week without a single crash.",
        "I finally got my off-line reader set up and it makes a real difference.",
        "Reading mail off-line saves me a lot of time on the phone bill.",
        "Has anyone else noticed that the second node is busy every evening?",
        "The new files this week are worth a look if you like utilities.",
        "Thanks to everyone who uploaded something during the last month.",
        "I will be away for a few days, so do not worry if I do not answer.",
        "Remember that the board goes down for maintenance early on Sunday.",
        "The conference list has grown, so check the join menu again.",
        "Please keep the main board friendly; we have new callers every day.",
        "It took me a while to find the right settings, but now it just works.",
        "Let me know if the download ratio gets in your way."}},
      // kSupport
      {{"Cannot log on", "Packet too big", "Lost my pointers", "Time limit question", "Upload failed", "Password reset",
        "Screen looks garbled", "Zmodem aborts", "Download stuck at 99%", "Ratio question"},
       {"My download stopped halfway and now the packet will not open.",
        "I think my terminal program sends the wrong keys for the arrows.",
        "Could you raise my time limit a little, I keep running out?",
        "After the last packet my reader says the pointers are wrong.",
        "The transfer starts fine, then the protocol gives up after a minute.",
        "I switched to the other compression method and that fixed it.",
        "Try turning off the error correction in the modem and call again.",
        "Your account is fixed now, please call back and try once more.",
        "The packet was larger than your limit, so the door stopped early.",
        "I have reset your last-read pointers to the start of the week.",
        "Graphics mode needs a terminal that understands ANSI colours.",
        "Please leave a comment to the sysop if it happens again."}},
      // kProgramming
      {{"Pointer arithmetic", "Far calls and near", "Interrupt handlers", "Borland vs Microsoft", "Makefile trouble",
        "Serial port code", "Memory models", "Assembler help", "Linked lists", "Porting to Linux"},
       {"The trick is to save the registers before you touch the interrupt vector.",
        "A far pointer carries the segment with it, a near one does not.",
        "Large model is slower but saves you a lot of grief with big arrays.",
        "I rewrote the inner loop in assembler and it runs twice as fast now.",
        "Do not forget to send the end-of-interrupt to the controller.",
        "The compiler packs structures differently unless you tell it not to.",
        "Reading the file one record at a time is simple and fast enough.",
        "I keep a small buffer for the serial port and drain it in the main loop.",
        "Byte order matters as soon as the file leaves the machine.",
        "My linked list had a dangling pointer, it took a whole night to find.",
        "Little-endian fields are easy once you read them byte by byte.",
        "Test the edge cases first, the normal ones usually work anyway."}},
      // kPrivate
      {{"About your upload", "Meeting on Friday", "Your question", "Between us", "Phone number", "The club dues",
        "Thanks again", "Can you call me?"},
       {"I did not want to post this on the main board.",
        "Give me a call when you have a minute, the number has not changed.",
        "Thanks for the help with the modem, it works fine now.",
        "Could you send me the file you mentioned the other day?", "I will bring the disks to the meeting on Friday.",
        "Let us keep this between the two of us for now.", "The dues for the club are due at the end of the month.",
        "I owe you one for fixing my configuration."}},
      // kNewcomers
      {{"Hello everyone", "First call", "How do I join?", "New here", "Where are the files?", "What is QWK?",
        "Getting started", "Just saying hi"},
       {"Hello everyone, I found the number in a list at the computer store.",
        "This is my first call and I am still finding my way around.",
        "Welcome aboard, read the bulletins first and ask if you get stuck.",
        "The mail door lets you read everything off-line and reply later.",
        "Type the letter of the command and press Enter to run it.",
        "Files are in the file section, use the menu to list them.",
        "Join the conferences that interest you from the main menu.", "Do not be shy, everyone here was new once."}},
      // kSysops
      {{"Event schedule", "Node upgrade", "New hard disk", "Door setup", "Backups", "Caller statistics", "Network fees",
        "Conference cleanup"},
       {"The nightly event now packs the message bases before the backup.",
        "I moved node 2 to the new machine, it runs much faster.",
        "The new hard disk is in and the file areas have room again.",
        "The mail door needed only a few settings to get going.",
        "Remember to check the caller log for failed logons every morning.",
        "I trimmed the old messages in the echo conferences last weekend.",
        "We should raise the join level of the beta conference.",
        "The network fees are due next month, I will collect them."}},
      // kForSale
      {{"FS: 2400 baud modem", "WTB: math coprocessor", "FS: 40 MB hard disk", "FS: VGA monitor", "WTB: 3.5 inch drive",
        "FS: dot matrix printer", "Trade: games for RAM", "FS: mouse, like new"},
       {"Works perfectly, I only sell it because I upgraded.", "Asking twenty dollars or best offer, pick up only.",
        "Comes with the original box and manuals.", "I am looking for one in good condition, price negotiable.",
        "Leave me a message if you are interested.", "I can bring it to the club meeting if that is easier.",
        "Still available as of today.", "Sold, thanks to everyone who asked."}},
      // kChatter
      {{"Weather", "Weekend plans", "Good movie", "Pizza night", "Rain again", "Music", "Coffee", "Long day"},
       {"It has been raining all week and the roof is leaking again.",
        "We went to see a movie last night, it was better than expected.",
        "Anyone up for pizza after the club meeting on Thursday?",
        "I spent the whole weekend sorting out old floppy disks.",
        "The coffee at the new place downtown is worth the trip.",
        "My cat walked over the keyboard and sent half a message.",
        "Long day at work, glad to be home and reading mail.",
        "The local radio station played my request this morning."}},
      // kHobby
      {{"Weekend project", "Looking for advice", "Show and tell", "Parts needed", "Club meeting", "Beginner question",
        "Great find", "Tips wanted"},
       {"I started a new project this weekend and it is going well so far.",
        "Does anyone know where to find parts for an older model?",
        "The club meets on the first Tuesday of the month at the library.",
        "I found a great book on the subject at a yard sale.", "Start small, the first attempt is always the hardest.",
        "Pictures of the finished work are in the file section.", "It took three tries, but the result was worth it.",
        "Any tips for a beginner would be welcome."}},
  }};
  return kWords[static_cast<size_t>(topic)];
}

// Tells a real name from the addressees that stand for someone else: a macro such as "@USER@",
// ALL, SYSOP or nothing at all. The comparison is case-sensitive, so it relies on names being
// stored in upper case.
bool IsPersonName(std::string_view to) { return !to.empty() && to[0] != '@' && to != "ALL" && to != "SYSOP"; }

// Takes the first character after each run of blanks, so "JOHN SMITH" gives "JS" and doubled
// blanks add nothing. An empty or blank name gives "XX", so that a quote prefix has something
// before its ">".
std::string Initials(std::string_view name) {
  std::string out;
  bool start = true;
  for (char c : name) {
    if (c == ' ') {
      start = true;
    } else if (start) {
      out.push_back(c);
      start = false;
    }
  }
  return out.empty() ? "XX" : out;
}

// The sentences of one message, drawn without repeats until all were used.
class SentenceDeck {
 public:
  // Shuffles indexes rather than the shared table, which stays untouched. The table must outlive
  // the deck, since only a reference is kept; the random source is used here and not stored.
  SentenceDeck(const std::vector<std::string>& sentences, BoardRandom& random) : sentences_(sentences) {
    order_.resize(sentences.size());
    for (size_t i = 0; i < order_.size(); ++i) order_[i] = i;
    // A Fisher-Yates shuffle from the top down: position i - 1 is swapped with one of the
    // positions 0 to i - 1. It stops at i = 2, so twelve sentences cost eleven draws, and those
    // come before any other draw of the message.
    for (size_t i = order_.size(); i > 1; --i) {
      std::swap(order_[i - 1], order_[static_cast<size_t>(random.Below(static_cast<int>(i)))]);
    }
  }
  const std::string& Next() {
    const std::string& s = sentences_[order_[next_]];
    // After the last sentence the deck starts again in the same order, without a new shuffle, so
    // long messages repeat their sentences in a cycle and use no further random numbers for it.
    next_ = (next_ + 1) % order_.size();
    return s;
  }

 private:
  const std::vector<std::string>& sentences_;
  std::vector<size_t> order_;
  size_t next_ = 0;
};

// Appends count sentences to lines, wrapped at width.
void AddParagraph(std::vector<std::string>& lines, SentenceDeck& deck, int count, size_t width,
                  std::string_view prefix = "") {
  // The line starts out as the bare prefix, and the tests against prefix.size() below ask whether
  // a word has been added yet. The prefix counts towards the width and is repeated on each wrapped
  // line, as a quote needs.
  std::string line(prefix);
  for (int i = 0; i < count; ++i) {
    const std::string& sentence = deck.Next();
    size_t at = 0;
    while (at < sentence.size()) {
      size_t end = sentence.find(' ', at);
      if (end == std::string::npos) end = sentence.size();
      std::string word = sentence.substr(at, end - at);
      at = end + 1;
      // The 1 is the blank before the word. At width 72 a line of 68 characters still takes a word
      // of 3 (68 + 1 + 3 = 72), while a word of 4 starts a new line. A word too long for an empty
      // line is put there whole, since the first test keeps a bare prefix from being pushed.
      if (line.size() > prefix.size() && line.size() + 1 + word.size() > width) {
        lines.push_back(line);
        line = std::string(prefix);
      }
      if (line.size() > prefix.size()) line += ' ';
      line += word;
    }
  }
  // Pushes the last, partly filled line. With a count of 0 no word was added and nothing is
  // appended, not even the prefix.
  if (line.size() > prefix.size()) lines.push_back(line);
}

}  // namespace

const std::vector<std::string>& OtherUserNames() {
  // Adding or removing a name changes what a draw over this list selects, because the index is the
  // random number modulo the list's size.
  static const std::vector<std::string> kNames = {
      "JOHN SMITH",  "MARY JONES", "BOB TURNER",    "LINDA CHEN", "CARLOS SILVA", "PETER NOVAK",
      "SUSAN BAKER", "TOM OKAFOR", "ANNA KOWALSKI", "DEREK HOLT", "FIONA GRANT",  "RAJ PATEL",
  };
  return kNames;
}

const std::vector<std::string>& NetworkUserNames() {
  static const std::vector<std::string> kNames = {
      "KEVIN MARSH", "HELEN PRICE", "OMAR HASSAN", "JULIA WEBER", "STEVE DUNN", "NINA ROSSI",
  };
  return kNames;
}

// Uses exactly one random draw and returns a copy, so the caller may change the subject freely.
std::string SubjectFor(Topic topic, BoardRandom& random) { return random.Pick(WordsFor(topic).subjects); }

// The draws run in a fixed order: the deck's shuffle, the sentence count of the quote if there is
// one, then one count for each paragraph. A draw put in earlier would change the rest of the text
// for the same seed.
std::vector<std::string> MessageText(const TextRequest& r, BoardRandom& random) {
  constexpr size_t kWidth = 72;
  SentenceDeck deck(WordsFor(r.topic).sentences, random);
  std::vector<std::string> lines;
  if (IsPersonName(r.to)) {
    lines.push_back("Hi " + Capitalised(FirstWord(r.to)) + ",");
  } else if (r.to == "SYSOP") {
    lines.push_back("Hello Sysop,");
  } else {
    // Macros such as "@USER@" and an empty addressee end up here together with ALL, because no
    // name is known to greet.
    lines.push_back("Hello all,");
  }
  lines.emplace_back();
  if (!r.quoteFrom.empty()) {
    // Quotes one or two sentences under a prefix such as " JS> ". They come from the same deck as
    // the body, so the answer does not repeat the quoted words until the deck has run through.
    AddParagraph(lines, deck, 1 + random.Below(2), kWidth, " " + Initials(r.quoteFrom) + "> ");
    lines.emplace_back();
  }
  const int wanted = r.lines < 1 ? 1 : r.lines;
  // The line count is measured from here, so the greeting and the quote do not use up the
  // requested length.
  const int body = static_cast<int>(lines.size());
  // With 12 lines wanted, paragraphs are added until at least 9 lines stand after the greeting and
  // quote. Blank lines between paragraphs count too, and the last paragraph may run past the
  // target, so the length is approximate.
  while (static_cast<int>(lines.size()) - body < wanted - 3) {
    AddParagraph(lines, deck, 1 + random.Below(3), kWidth);
    if (static_cast<int>(lines.size()) - body < wanted - 3) lines.emplace_back();
  }
  // For 1 to 3 wanted lines the loop's target is 0 or less and it never runs; one sentence keeps
  // the message from having no body.
  if (wanted < 4 && static_cast<int>(lines.size()) == body) AddParagraph(lines, deck, 1, kWidth);
  // Exactly one blank line stands before the signature, whether or not the loop already left one.
  if (!lines.back().empty()) lines.emplace_back();
  lines.push_back(r.from == "SYSOP" ? "-- Sysop" : "-- " + Capitalised(FirstWord(r.from)));
  if (!r.tagline.empty()) {
    lines.push_back("---");
    lines.push_back(" * " + r.tagline);
  }
  return lines;
}

}  // namespace tw::board
