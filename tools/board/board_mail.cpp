// The message bases: every conference gets its mail from the letters of its
// row (a fixed lead, then a weighted mix), numbered upward from the row's low
// number with a few numbers left out, as deleted messages leave them.
#include <algorithm>
#include <deque>
#include <filesystem>

#include "board/board_plan.h"
#include "board/board_random.h"
#include "board/board_text.h"
#include "board/message_base_stream.h"
#include "shared/message_header.h"

namespace tw::board {

namespace {

constexpr int kSpanDays = 120;           // the mail covers the last four months
constexpr size_t kRecentMessages = 16;   // replies answer one of these
constexpr size_t kMaxTextRecords = 126;  // the door reads the block count as a signed byte
// Any change in the number of entries must be matched by the bound passed to Below for kind 'g'.
const char* const kOtherGroups[] = {"@20", "@50-99", "@15"};

struct Recent {
  int32_t number = 0;
  std::string from, to, subject;
  bool isPrivate = false;
};

// One conference's mail, written as it is made.
class MailMaker {
 public:
  // Both references are kept, so the plan and the conference must outlive the maker. The random
  // stream depends on the seed and the conference number alone: conference 3 forks with 1003,
  // whatever was drawn for the conferences before it.
  MailMaker(const BoardPlan& plan, const ConferencePlan& conf)
      : plan_(plan),
        conf_(conf),
        random_(BoardRandom(plan.options.seed).Fork(1000 + static_cast<uint64_t>(conf.number))) {}

  Status Write(ConferencePlan& out) {
    const int count = plan_.options.messagesPerConference;
    int readCount = 0;  // messages the caller has read: the pointer stands at the last of them
    if (plan_.options.usedDoorBefore) {
      if (conf_.traits.pointer == PointerRule::kTwoThirds) readCount = count * 2 / 3;
      if (conf_.traits.pointer == PointerRule::kAtHigh) readCount = count;
    }
    MessageBaseStream base;
    if (Status s = base.Open(plan_.fs, conf_.messageBase); !s.ok()) return s;

    const int64_t start = plan_.now - kSpanDays * kDay;
    const int64_t step = count > 0 ? (kSpanDays * kDay - 2 * 3600) / count : 0;
    int32_t number = conf_.traits.low;
    int32_t pointer = 0;
    for (int i = 0; i < count; ++i) {
      if (i == 2 || random_.Percent(5)) number += 1 + random_.Below(2);  // deleted messages
      const std::string lead = conf_.traits.lead;
      char kind =
          static_cast<size_t>(i) < lead.size() ? lead[static_cast<size_t>(i)] : random_.PickChar(conf_.traits.mix);
      const int64_t when = start + step * i + random_.Below(static_cast<int>(std::max<int64_t>(step, 1)));
      NewMessage m = MakeMessage(kind, number, when);
      const bool read = i < readCount;
      if (read || readCount == 0) NoteNewest(m, out);
      int32_t receivedDate = 0;
      std::string receivedTime;
      if (IsReceived(m, read, when)) {
        m.status = ReceivedForm(m.status);
        Moment got = MomentAt(when + 3 * 3600);
        receivedDate = (got.year % 100) * 10000 + got.month * 100 + got.day;
        receivedTime = ClockText(when + 3 * 3600);
      }
      if (Status s = base.Add(m, receivedDate, receivedTime); !s.ok()) return s;
      Remember(m);
      if (read) pointer = number;
      ++number;
    }
    if (Status s = base.Finish(); !s.ok()) return s;

    out.low = base.counts().low;
    out.high = base.counts().high;
    out.active = base.counts().active;
    if (!plan_.options.usedDoorBefore) {
      out.pointer = 0;
    } else if (conf_.traits.pointer == PointerRule::kBelowLow) {
      out.pointer = conf_.traits.low > 1 ? conf_.traits.low / 2 : 0;
    } else {
      out.pointer = pointer;
    }
    return Status::Ok();
  }

 private:
  std::string Other() { return random_.Pick(plan_.otherUsers); }
  // Steps to the next user, wrapping at the end, when the draw hits the given name. The list must
  // not be empty, and it takes two different names for the result to differ.
  std::string OtherThan(const std::string& name) {
    const std::vector<std::string>& users = plan_.otherUsers;
    size_t i = static_cast<size_t>(random_.Below(static_cast<int>(users.size())));
    if (users[i] == name) i = (i + 1) % users.size();
    return users[i];
  }
  // Echo mail comes from callers of other boards as well.
  std::string Poster() {
    if (conf_.traits.echo && random_.Percent(50)) return random_.Pick(NetworkUserNames());
    return Other();
  }
  const std::string& Caller() const { return plan_.caller.name; }

  // The draws made here advance the conference's random stream, so adding, dropping or reordering
  // one changes the mail that follows for the same seed.
  NewMessage MakeMessage(char kind, int32_t number, int64_t when) {
    NewMessage m;
    m.number = number;
    m.date = DateText(when);
    m.time = ClockText(when);
    m.echo = conf_.traits.echo;
    std::string quoteFrom;
    switch (kind) {
      case 'C':
        m.to = Caller();
        m.from = Poster();
        break;
      case 'c':
        m.status = '*';
        m.to = Caller();
        m.from = Other();
        break;
      case 'S':
        m.to = "SYSOP";
        m.from = Poster();
        break;
      case 'M':
        m.status = '~';
        m.to = "SYSOP";
        m.from = Other();
        break;
      case 'O':
        m.from = Poster();
        m.to = OtherThan(m.from);
        break;
      case 'P':
        m.status = '*';
        m.from = Other();
        m.to = OtherThan(m.from);
        break;
      case 'U':
        m.to = "@USER@";
        m.from = "SYSOP";
        break;
      case 'G':
        m.to = "@10-20";
        m.from = "SYSOP";
        break;
      case 'g':
        m.to = kOtherGroups[random_.Below(3)];
        m.from = "SYSOP";
        break;
      case 'F':
        m.from = Caller();
        m.to = random_.Percent(50) ? std::string("ALL") : Other();
        break;
      case 'Y': {
        m.from = "SYSOP";
        // Three in ten go to the caller, three to another user and four to ALL.
        int r = random_.Below(10);
        m.to = r < 3 ? Caller() : r < 6 ? Other() : std::string("ALL");
        break;
      }
      case 'R':
        // With nothing to answer yet, the letter falls through and becomes an ordinary message to
        // ALL.
        if (!recent_.empty()) {
          const Recent& orig = recent_[static_cast<size_t>(random_.Below(static_cast<int>(recent_.size())))];
          m.replyTo = orig.number;
          m.to = orig.from;
          if (orig.to == Caller()) {
            m.from = Caller();  // the caller answers mail to them
          } else if (orig.from != "SYSOP" && random_.Percent(30)) {
            m.from = "SYSOP";
          } else {
            m.from = OtherThan(orig.from);
          }
          // Applies when the original has the caller as both sender and addressee, which would
          // make the reply a letter to oneself.
          if (m.from == m.to) m.from = OtherThan(m.to);
          if (orig.isPrivate) m.status = '*';
          // The prefix is added once, so a chain of replies does not pile up "Re: Re: ".
          m.subject = orig.subject.rfind("Re: ", 0) == 0 ? orig.subject : "Re: " + orig.subject;
          quoteFrom = orig.from;
          break;
        }
        [[fallthrough]];
      default:
        m.to = "ALL";
        m.from = Poster();
        break;  // 'A'
    }
    if (m.subject.empty()) m.subject = SubjectFor(conf_.traits.topic, random_);
    // Cut after the prefix is added, since that can push a fitting subject over the field's width.
    if (m.subject.size() > msghdr::kNameSize) m.subject.resize(msghdr::kNameSize);
    // Only a blank status is changed; a comment keeps its '~'.
    if (conf_.traits.privateMessages && m.status == ' ') m.status = '*';

    TextRequest text;
    text.topic = conf_.traits.topic;
    text.to = m.to;
    text.from = m.from;
    const int lines = plan_.options.linesPerMessage;
    // For a setting of 10 this gives 5 to 15 lines. For 1 the half rounds down to 0, and max keeps
    // at least one line.
    text.lines = std::max(1, lines / 2 + random_.Below(lines + 1));
    text.quoteFrom = quoteFrom;
    if (m.echo) text.tagline = std::string(kNetworkName) + " * " + kBoardName + " * " + kBoardCity;
    m.lines = MessageText(text, random_);
    FitText(m.lines);
    return m;
  }

  // Mail to the caller that the caller has read was taken; so was some old
  // mail to other callers.
  bool IsReceived(const NewMessage& m, bool read, int64_t when) {
    const bool toCaller = m.to == Caller() || (plan_.caller.sysop && m.to == "SYSOP");
    // For the caller's own mail the read range decides alone and no random number is drawn.
    if (toCaller) return read;
    const bool toPerson = !m.to.empty() && m.to[0] != '@' && m.to != "ALL" && m.to != "SYSOP";
    return toPerson && when < plan_.now - 30 * kDay && random_.Percent(50);
  }

  // Drops whole lines from the end until the text fits, counting one more byte a line for its
  // terminator. A single line over the limit leaves the list empty.
  static void FitText(std::vector<std::string>& lines) {
    size_t bytes = 0;
    for (const std::string& l : lines) bytes += l.size() + 1;
    while (!lines.empty() && bytes > kMaxTextRecords * kMessageRecordSize) {
      bytes -= lines.back().size() + 1;
      lines.pop_back();
    }
  }

  // The sample reply packet answers one of these: mail of the caller's last
  // packet, if the caller has had one here.
  void NoteNewest(const NewMessage& m, ConferencePlan& out) const {
    // The sysop's own mail is signed "SYSOP" and not with the caller's name, so it needs a test of
    // its own.
    if (m.status != ' ' || m.from == Caller() || (plan_.caller.sysop && m.from == "SYSOP")) return;
    if (m.to == Caller()) out.newestToCaller = {m.number, m.from, m.subject};
    if (m.to == "ALL") out.newestToAll = {m.number, m.from, m.subject};
  }

  void Remember(const NewMessage& m) {
    // The status may already be in its received form here, hence the test for '+' beside '*'.
    recent_.push_back({m.number, m.from, m.to, m.subject, m.status == '*' || m.status == '+'});
    if (recent_.size() > kRecentMessages) recent_.pop_front();
  }

  const BoardPlan& plan_;
  const ConferencePlan& conf_;
  BoardRandom random_;
  std::deque<Recent> recent_;
};

}  // namespace

namespace {

// Every account that runs a node or a host program is in the board's group:
// the bases and their indexes are the group's to read and write, and files
// made in their directories get the board's group (set-group-ID).
Status ShareWithTheBoardsGroup(const std::string& messageFile) {
  namespace stdfs = std::filesystem;
  using P = stdfs::perms;
  const P file = P::owner_read | P::owner_write | P::group_read | P::group_write;
  const P dir = P::owner_all | P::group_all | P::set_gid;
  std::error_code ec;
  for (const char* suffix : {"", ".NDX", ".MDX"}) {
    const stdfs::path p = messageFile + suffix;
    if (stdfs::exists(p, ec)) stdfs::permissions(p, file, ec);
    if (ec) return BoardFailure("cannot set the mode of " + p.string() + ": " + ec.message());
  }
  stdfs::permissions(stdfs::path(messageFile).parent_path(), dir, ec);
  if (ec) return BoardFailure("cannot set the mode of the directory of " + messageFile + ": " + ec.message());
  return Status::Ok();
}

}  // namespace

Status WriteMessageBases(BoardPlan& plan) {
  for (ConferencePlan& conf : plan.conferences) {
    MailMaker maker(plan, conf);
    if (Status s = maker.Write(conf); !s.ok()) return s;
    if (Status s = ShareWithTheBoardsGroup(HostPathOf(plan, conf.messageBase)); !s.ok()) return s;
  }
  return Status::Ok();
}

}  // namespace tw::board
