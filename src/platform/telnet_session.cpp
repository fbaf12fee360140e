#include "platform/telnet_session.h"

namespace tw {

using namespace telnet;

namespace {

// What the door agrees to: it echoes and suppresses go-ahead and speaks
// binary; the client may suppress go-ahead and speak binary.
bool WeWill(uint8_t option) { return option == kEcho || option == kSuppressGoAhead || option == kBinary; }
bool TheyMay(uint8_t option) { return option == kSuppressGoAhead || option == kBinary; }

void Send(std::string& out, uint8_t verb, uint8_t option) {
  out.push_back(static_cast<char>(kIac));
  out.push_back(static_cast<char>(verb));
  out.push_back(static_cast<char>(option));
}

}  // namespace

TelnetSession::TelnetSession() = default;

std::string TelnetSession::StartNegotiation() {
  std::string out;
  auto ask = [&](std::array<Option, 256>& side, uint8_t verb, uint8_t option) {
    if (side[option].state != State::kNo) return;
    side[option].state = State::kWantYes;
    Send(out, verb, option);
  };
  ask(us_, kWill, kEcho);
  ask(us_, kWill, kSuppressGoAhead);
  ask(him_, kDo, kSuppressGoAhead);
  ask(us_, kWill, kBinary);
  ask(him_, kDo, kBinary);
  return out;
}

// RFC 1143: an answer to what was asked changes the state and is never
// answered; a request is answered once; a request for what is already in
// force is ignored.
void TelnetSession::Command(uint8_t verb, uint8_t option, std::string& reply) {
  const bool theirSide = verb == kWill || verb == kWont;
  const bool enable = verb == kWill || verb == kDo;
  Option& o = theirSide ? him_[option] : us_[option];
  const bool agree = theirSide ? TheyMay(option) : WeWill(option);
  const uint8_t yes = theirSide ? kDo : kWill;
  const uint8_t no = theirSide ? kDont : kWont;
  if (enable) {
    switch (o.state) {
      case State::kNo:
        if (agree) o.state = State::kYes;
        Send(reply, agree ? yes : no, option);
        break;
      case State::kWantYes:
        o.state = State::kYes;
        break;
      case State::kWantNo:  // refused, and the other side enabled it anyway: a broken peer
        o.state = State::kNo;
        break;
      case State::kYes:
        break;
    }
  } else {
    switch (o.state) {
      case State::kYes:
        o.state = State::kNo;
        Send(reply, no, option);
        break;
      case State::kWantYes:
      case State::kWantNo:
        o.state = State::kNo;
        break;
      case State::kNo:
        break;
    }
  }
}

void TelnetSession::AfterIac(uint8_t byte, std::string& data) {
  reader_ = Reader::kData;
  switch (byte) {
    case kIac:
      data.push_back(static_cast<char>(kIac));
      afterCr_ = false;
      break;
    case kWill:
    case kWont:
    case kDo:
    case kDont:
      verb_ = byte;
      reader_ = Reader::kOption;
      break;
    case kSb:
      reader_ = Reader::kSub;
      break;
    case kInterruptProcess:
      data.push_back(static_cast<char>(kAbortKey));
      afterCr_ = false;
      break;
    default:  // NOP, AYT, AO, BRK, DM, EC, EL, GA, a stray SE, or no command at all
      break;
  }
}

void TelnetSession::Decode(std::string_view wire, std::string& data, std::string& reply) {
  for (char c : wire) {
    const uint8_t b = static_cast<uint8_t>(c);
    switch (reader_) {
      case Reader::kData:
        if (b == kIac) {
          reader_ = Reader::kIac;
          break;
        }
        // Without binary a client sends CR as CR NUL: the NUL is the protocol's.
        if (b == 0 && afterCr_ && !Theirs(kBinary)) {
          afterCr_ = false;
          break;
        }
        data.push_back(c);
        afterCr_ = b == '\r';
        break;
      case Reader::kIac:
        AfterIac(b, data);
        break;
      case Reader::kOption:
        Command(verb_, b, reply);
        reader_ = Reader::kData;
        break;
      case Reader::kSub:
        if (b == kIac) reader_ = Reader::kSubIac;
        break;
      case Reader::kSubIac:
        // IAC IAC is a data byte of the subnegotiation; IAC SE ends it; any
        // other command ends a subnegotiation the client left open.
        if (b == kIac) {
          reader_ = Reader::kSub;
        } else if (b == kSe) {
          reader_ = Reader::kData;
        } else {
          AfterIac(b, data);
        }
        break;
    }
  }
}

int TelnetSession::EncodedSize(uint8_t byte) const {
  return byte == kIac || (byte == '\r' && !Ours(kBinary)) ? 2 : 1;
}

void TelnetSession::Encode(std::string_view data, std::string& wire) {
  for (char c : data) {
    const uint8_t b = static_cast<uint8_t>(c);
    wire.push_back(c);
    if (b == kIac) {
      wire.push_back(c);
    } else if (b == '\r' && !Ours(kBinary)) {
      wire.push_back('\0');
    }
  }
}

}  // namespace tw
