// A wire protocol for tests of lines and relays that have one.
#pragma once

#include <string>
#include <string_view>

#include "platform/line_codec.h"

namespace tw {

// A wire protocol of the test's own: 0xFF doubled going out, FF FF one data
// byte coming in, FF and any other byte a command that is taken out and
// answered with FF FC and that byte. A command may be split across reads.
class DoublingCodec : public LineCodec {
 public:
  void Decode(std::string_view wire, std::string& data, std::string& reply) override {
    for (char c : wire) {
      if (!pendingFf_) {
        if (c == '\xFF') {
          pendingFf_ = true;
        } else {
          data.push_back(c);
        }
        continue;
      }
      pendingFf_ = false;
      if (c == '\xFF') {
        data.push_back(c);
      } else {
        reply += "\xFF\xFC";
        reply.push_back(c);
      }
    }
  }
  void Encode(std::string_view data, std::string& wire) override {
    for (char c : data) {
      wire.push_back(c);
      if (c == '\xFF') wire.push_back(c);
    }
  }

 private:
  bool pendingFf_ = false;
};

}  // namespace tw
