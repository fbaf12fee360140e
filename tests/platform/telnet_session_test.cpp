/*
 * Drives TelnetSession from both ends: Decode splits the bytes of the line into user data and the
 * replies owed to the client, and Encode does the reverse for outgoing data. What either does
 * depends on the options agreed so far, so MakeSession first brings a session to a known state.
 * One table of wire inputs is then run whole, cut in two at every position and byte by byte, with
 * the same expected result. The negotiation tests check that offers, answers and requests are told
 * apart, as mixing them up could make two peers answer each other endlessly.
 */
#include "platform/telnet_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {
namespace {

using namespace telnet;

// Takes ints so that zero bytes and values above 127 can be listed plainly; a string built from a
// literal would stop at the first NUL.
std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}
std::string Cmd(uint8_t verb, uint8_t option) { return B({kIac, verb, option}); }

struct Decoded {
  std::string data;
  std::string reply;
};

// Feeds the wire in pieces cut at the given positions.
Decoded DecodeInPieces(TelnetSession& session, const std::string& wire, const std::vector<size_t>& cuts) {
  Decoded d;
  size_t from = 0;
  for (size_t cut : cuts) {
    // Cuts are ascending offsets into the whole wire, not lengths. Decode appends to both strings,
    // so the pieces add up to one result.
    session.Decode(std::string_view(wire).substr(from, cut - from), d.data, d.reply);
    from = cut;
  }
  session.Decode(std::string_view(wire).substr(from), d.data, d.reply);
  return d;
}

enum class Start { kFresh, kAgreed, kRefused };

// A session as the line has it: fresh (nothing offered), after the door's
// offers with the client agreeing to all, or with the client refusing binary
// both ways.
TelnetSession MakeSession(Start start) {
  TelnetSession s;
  if (start == Start::kFresh) return s;
  // The offers must go out before the answers below are decoded: on a session that asked nothing,
  // the same DO and WILL would count as requests and draw replies.
  s.StartNegotiation();
  std::string answers = Cmd(kDo, kEcho) + Cmd(kDo, kSuppressGoAhead) + Cmd(kWill, kSuppressGoAhead);
  // Echo and go-ahead are agreed in both states; only binary differs, and it decides how CR NUL is
  // treated.
  answers += start == Start::kAgreed ? Cmd(kDo, kBinary) + Cmd(kWill, kBinary) : Cmd(kDont, kBinary) + Cmd(kWont, kBinary);
  std::string data, reply;
  s.Decode(answers, data, reply);
  EXPECT_EQ(data, "");
  EXPECT_EQ(reply, "");
  return s;
}

struct DecodeCase {
  const char* name;
  Start start;
  std::string wire;
  std::string data;
  std::string reply;
};

// Each case expects the full data and the full reply. The CR cases show what a pending CR
// remembers: a command between CR and NUL is dropped and the NUL still goes with the CR, but a
// data byte FF in between breaks the pair and the NUL stays.
const std::vector<DecodeCase>& DecodeCases() {
  static const std::vector<DecodeCase> cases = {
      {"plain data", Start::kAgreed, "ab\x01~", "ab\x01~", ""},
      {"FF FF is one data byte", Start::kAgreed, B({'a', kIac, kIac, 'b'}), B({'a', 0xFF, 'b'}), ""},
      {"FF FF FF FF", Start::kAgreed, B({kIac, kIac, kIac, kIac}), B({0xFF, 0xFF}), ""},
      {"commands without an option are dropped", Start::kAgreed,
       B({'a', kIac, kNop, kIac, kAreYouThere, kIac, kAbortOutput, kIac, kBreak, kIac, kDataMark, kIac, kGoAhead, kIac,
          kEraseCharacter, kIac, kEraseLine, kIac, kSe, 'b'}),
       "ab", ""},
      {"IAC before a byte that is no command", Start::kAgreed, B({'a', kIac, 'x', 'b'}), "ab", ""},
      {"interrupt process is the abort key", Start::kAgreed, B({'a', kIac, kInterruptProcess, 'b'}),
       B({'a', kAbortKey, 'b'}), ""},
      {"window size update", Start::kAgreed, "a" + B({kIac, kSb, 31, 0, 80, 0, 24, kIac, kSe}) + "b", "ab", ""},
      {"subnegotiation holding FF FF and SE", Start::kAgreed,
       "a" + B({kIac, kSb, 24, kIac, kIac, kSe, kIac, kIac, 1, kIac, kSe}) + "b", "ab", ""},
      {"empty subnegotiation", Start::kAgreed, "a" + B({kIac, kSb, kIac, kSe}) + "b", "ab", ""},
      {"runaway subnegotiation takes everything to its end", Start::kAgreed,
       "a" + B({kIac, kSb, 24}) + std::string(5000, 'x') + B({kIac, kSe}) + "b", "ab", ""},
      {"a command ends a subnegotiation left open", Start::kAgreed,
       "a" + B({kIac, kSb, 24, 'q', kIac, kDo, 24}) + "b", "ab", Cmd(kWont, 24)},
      {"CR NUL is CR without binary", Start::kRefused, B({'a', '\r', 0, 'b', '\r', '\n'}), "a\rb\r\n", ""},
      {"NUL not after CR stays", Start::kRefused, B({0, 'a', 0}), B({0, 'a', 0}), ""},
      {"CR NUL passes in binary", Start::kAgreed, B({'a', '\r', 0, 'b'}), B({'a', '\r', 0, 'b'}), ""},
      {"CR FF FF NUL is no CR NUL", Start::kRefused, B({'\r', kIac, kIac, 0}), B({'\r', 0xFF, 0}), ""},
      {"CR, a command, NUL", Start::kRefused, B({'\r', kIac, kNop, 0}), "\r", ""},
      // Requests from the client, on a session that asked nothing.
      {"DO ECHO, DO SGA, DO BINARY agreed", Start::kFresh,
       Cmd(kDo, kEcho) + Cmd(kDo, kSuppressGoAhead) + Cmd(kDo, kBinary),
       "", Cmd(kWill, kEcho) + Cmd(kWill, kSuppressGoAhead) + Cmd(kWill, kBinary)},
      {"WILL SGA, WILL BINARY agreed", Start::kFresh, Cmd(kWill, kSuppressGoAhead) + Cmd(kWill, kBinary), "",
       Cmd(kDo, kSuppressGoAhead) + Cmd(kDo, kBinary)},
      {"unknown DO refused", Start::kAgreed, Cmd(kDo, 24) + Cmd(kDo, 200), "", Cmd(kWont, 24) + Cmd(kWont, 200)},
      {"unknown WILL refused", Start::kAgreed, Cmd(kWill, 24) + Cmd(kWill, 31) + Cmd(kWill, kEcho), "",
       Cmd(kDont, 24) + Cmd(kDont, 31) + Cmd(kDont, kEcho)},
      {"refusing twice is answered once each time, never looped", Start::kAgreed, Cmd(kDo, 24) + Cmd(kDo, 24), "",
       Cmd(kWont, 24) + Cmd(kWont, 24)},
      // Answers are never answered.
      {"WONT and DONT of what is off", Start::kAgreed, Cmd(kWont, 24) + Cmd(kDont, 24) + Cmd(kDont, 31), "", ""},
      {"repeated agreement", Start::kAgreed, Cmd(kDo, kEcho) + Cmd(kWill, kBinary) + Cmd(kDo, kBinary), "", ""},
      {"client turns binary off: acknowledged", Start::kAgreed, Cmd(kWont, kBinary) + Cmd(kDont, kBinary), "",
       Cmd(kDont, kBinary) + Cmd(kWont, kBinary)},
      {"client asks again for what it refused", Start::kRefused, Cmd(kWill, kBinary), "", Cmd(kDo, kBinary)},
  };
  return cases;
}

TEST(TelnetDecode, EveryCommandFormInOneRead) {
  for (const DecodeCase& c : DecodeCases()) {
    SCOPED_TRACE(c.name);
    // A new session for each case, since decoding changes option states: the case that turns
    // binary off would otherwise alter those after it.
    TelnetSession s = MakeSession(c.start);
    Decoded d = DecodeInPieces(s, c.wire, {});
    EXPECT_EQ(d.data, c.data);
    EXPECT_EQ(d.reply, c.reply);
  }
}

TEST(TelnetDecode, SameResultWhereverAReadEnds) {
  for (const DecodeCase& c : DecodeCases()) {
    if (c.wire.size() > 64) continue;  // the runaway one: covered in one read
    // A cut may fall between the two bytes of FF FF, inside a subnegotiation or between CR and
    // NUL, so the session itself has to carry the unfinished state to the next call.
    for (size_t cut = 1; cut < c.wire.size(); ++cut) {
      SCOPED_TRACE(std::string(c.name) + ", cut at " + std::to_string(cut));
      TelnetSession s = MakeSession(c.start);
      Decoded d = DecodeInPieces(s, c.wire, {cut});
      EXPECT_EQ(d.data, c.data);
      EXPECT_EQ(d.reply, c.reply);
    }
    SCOPED_TRACE(std::string(c.name) + ", a byte a read");
    std::vector<size_t> everyByte;
    for (size_t i = 1; i < c.wire.size(); ++i) everyByte.push_back(i);
    TelnetSession s = MakeSession(c.start);
    Decoded d = DecodeInPieces(s, c.wire, everyByte);
    EXPECT_EQ(d.data, c.data);
    EXPECT_EQ(d.reply, c.reply);
  }
}

TEST(TelnetNegotiation, OffersOnceAndTakesAnswersWithoutAnsweringThem) {
  TelnetSession s;
  EXPECT_EQ(s.StartNegotiation(), Cmd(kWill, kEcho) + Cmd(kWill, kSuppressGoAhead) + Cmd(kDo, kSuppressGoAhead) +
                                      Cmd(kWill, kBinary) + Cmd(kDo, kBinary));
  EXPECT_EQ(s.StartNegotiation(), "");  // already asked
  // An offer alone switches nothing on; the option counts as ours only after the client's DO.
  EXPECT_FALSE(s.Ours(kBinary));

  // A client that refuses everything: each refusal settles the option.
  std::string data, reply;
  s.Decode(Cmd(kDont, kEcho) + Cmd(kDont, kSuppressGoAhead) + Cmd(kWont, kSuppressGoAhead) + Cmd(kDont, kBinary) +
               Cmd(kWont, kBinary),
           data, reply);
  EXPECT_EQ(reply, "");
  EXPECT_FALSE(s.Ours(kEcho));
  EXPECT_FALSE(s.Theirs(kBinary));
  // and later agrees to binary by itself: now it is a request, answered once.
  s.Decode(Cmd(kDo, kBinary), data, reply);
  EXPECT_EQ(reply, Cmd(kWill, kBinary));
  EXPECT_TRUE(s.Ours(kBinary));
}

// Two door sessions wired to each other settle after a few rounds: nothing
// either sends makes the other answer for ever.
TEST(TelnetNegotiation, TwoSessionsTalkingToEachOtherFallSilent) {
  TelnetSession door, client;
  std::string toClient = door.StartNegotiation();
  // Besides the usual offers, the door gets two requests it must refuse, so real replies are in
  // flight too.
  std::string toDoor = client.StartNegotiation() + Cmd(kDo, 24) + Cmd(kWill, 31);
  int rounds = 0;
  // The limit only keeps a failing run from looping forever. In the first round each side refuses
  // the other's echo and the door refuses options 24 and 31; in the second those refusals arrive
  // and draw no answer, so both strings are empty after two rounds.
  while ((!toClient.empty() || !toDoor.empty()) && rounds < 10) {
    std::string data, nextToDoor, nextToClient;
    // Replies go into separate strings, so both sides decode what was sent in the round before.
    client.Decode(toClient, data, nextToDoor);
    door.Decode(toDoor, data, nextToClient);
    EXPECT_EQ(data, "");
    toClient = nextToClient;
    toDoor = nextToDoor;
    ++rounds;
  }
  EXPECT_LT(rounds, 4);
  EXPECT_TRUE(door.Ours(kBinary));
  EXPECT_TRUE(door.Theirs(kBinary));
  EXPECT_FALSE(door.Ours(kEcho));  // each refuses to let the other echo
}

TEST(TelnetEncode, DoublesIacAndSendsCrAsCrNulOnlyWithoutBinary) {
  struct Case {
    const char* name;
    Start start;
    std::string data;
    std::string wire;
  } cases[] = {
      {"plain", Start::kAgreed, "abc\r\n\x01", "abc\r\n\x01"},
      {"FF doubled", Start::kAgreed, B({'a', 0xFF, 0xFF, 'b'}), B({'a', kIac, kIac, kIac, kIac, 'b'})},
      {"CR alone in binary", Start::kAgreed, B({'\r', 0, '\r'}), B({'\r', 0, '\r'})},
      {"CR NUL without binary", Start::kRefused, B({'a', '\r', '\n', '\r', 'b', 0xFF}),
       B({'a', '\r', 0, '\n', '\r', 0, 'b', kIac, kIac})},
      {"before any answer, no binary yet", Start::kFresh, "\r", B({'\r', 0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TelnetSession s = MakeSession(c.start);
    std::string wire;
    s.Encode(c.data, wire);
    EXPECT_EQ(wire, c.wire);
    size_t sized = 0;
    // EncodedSize must agree with Encode byte for byte under the same options. Without binary, a
    // CR LF CR b FF gives 1 + 2 + 1 + 2 + 1 + 2 = 9, the length of the wire in that case.
    for (char ch : c.data) sized += static_cast<size_t>(s.EncodedSize(static_cast<uint8_t>(ch)));
    EXPECT_EQ(sized, wire.size());
    // What the client decodes is what the door sent.
    TelnetSession peer = MakeSession(c.start);
    std::string data, reply;
    peer.Decode(wire, data, reply);
    if (c.start != Start::kFresh) {
      EXPECT_EQ(data, c.data);
    }
  }
}

}  // namespace
}  // namespace tw
