// Writes a message base as its messages come, for boards too large to hold
// in memory: each message goes to the message file at once through the
// shared appender, the index grows with it, and the base header's counts are
// filled in when the base is finished. Messages must come in rising number
// order; numbers skipped get index value 0 (no message), as deleted messages
// have.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "board/message_base_writer.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "shared/failure.h"
#include "shared/message_base.h"
#include "shared/message_base_append.h"

namespace tw {

class MessageBaseStream {
 public:
  // Creates (or empties) the message file and its index. The first message's
  // number becomes the base's low number.
  Status Open(const DosFileSystem& fs, std::string_view messageFile);
  // Appends one message; its number must be above every number before it.
  // A receivedDate (yymmdd) other than 0 marks it as taken by its addressee
  // at that date and receivedTime ("hh:mm").
  Status Add(const NewMessage& message, int32_t receivedDate = 0, std::string_view receivedTime = {});
  // Writes the base header; the files are closed.
  Status Finish();

  const BaseCounts& counts() const { return counts_; }

 private:
  Failure Fail(const std::string& what) const;

  std::string name_;
  DosFile messages_, index_;
  std::unique_ptr<MessageBaseAppender> appender_;
  BaseCounts counts_;
  int32_t nextNumber_ = 0;  // the lowest number the next message may have; 0 before the first message
};

}  // namespace tw
