// A transfer program on a line that speaks a wire protocol (telnet): the
// program never sees the caller's descriptors. It runs on ptys of the
// door's, set raw, and while the door waits for it the relay moves bytes
// between them and the line through the line's codec (IAC doubled going
// out, commands taken out coming in, answers sent back).
//
// Its standard input and output are two ptys, not one: lrzsz ends with
// tcflush(0, TCIOFLUSH), which on a single pty throws away its last bytes
// (sz's "OO") if the kernel has not moved them to the master side yet. The
// flush of the input pty cannot touch what went out on the other.
//
// Each direction holds at most kRelayBufferBytes: a caller who takes nothing
// fills the queue, the relay stops reading the pty, and the program blocks
// on its next write; Stalled() then tells the door to end it.
#pragma once

#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/child_process.h"

namespace tw {

class LineCodec;

inline constexpr size_t kRelayBufferBytes = 64 * 1024;

class TransferRelay {
 public:
  // New ptys between a program and the line's descriptors (not owned, made
  // non-blocking for the relay's life and given their own flags back). Null
  // with `error` set when no pty can be had.
  static std::unique_ptr<TransferRelay> Open(int lineIn, int lineOut, LineCodec& codec, int64_t stallMs,
                                             std::string& error);
  ~TransferRelay();
  TransferRelay(const TransferRelay&) = delete;
  TransferRelay& operator=(const TransferRelay&) = delete;

  // The program's standard input and output: the ptys' slave sides.
  int ProgramInputFd() const { return in_.slave; }
  int ProgramOutputFd() const { return out_.slave; }
  // Makes the child's wait watch the relay's descriptors and move bytes
  // whenever it wakes.
  void Attach(ChildHooks& hooks);

  // The descriptors that can let bytes move next (at most kChildWatchMax).
  int Watch(pollfd* fds) const;
  // Moves what can move now; never blocks.
  void Pump();
  // After the program has ended: what it left in the pty (all of it: the
  // door's own slave side is closed, and the master reads to its end), then
  // the queue for the caller, before the line is handed back (a protocol's
  // last bytes). Waits as long as the caller keeps taking bytes; gives up
  // once the caller has gone or stalled. What the caller sends meanwhile
  // stays on the line.
  void Finish();

  // End of file, an error or a hang-up on the line.
  bool CallerGone() const { return gone_; }
  // Bytes wait for the caller and none has left for stallMs.
  bool Stalled() const;
  // Program bytes taken from the pty, and caller bytes given to it.
  int64_t BytesFromProgram() const { return fromProgram_; }
  int64_t BytesToProgram() const { return toProgramCount_; }

 private:
  // A queue that is appended at the back and consumed at the front.
  struct Queue {
    std::string bytes;
    size_t head = 0;
    size_t size() const { return bytes.size() - head; }
    const char* data() const { return bytes.data() + head; }
    void Consume(size_t n);
  };

  struct Pty {
    int master = -1;
    int slave = -1;
  };
  static bool OpenPty(Pty& pty, std::string& error);

  TransferRelay(Pty in, Pty out, int lineIn, int lineOut, LineCodec& codec, int64_t stallMs);
  bool SendToCaller();
  bool ReadProgram();
  bool WriteProgram();
  bool ReadCaller();
  void CallerHasGone();

  Pty in_;   // the program's standard input
  Pty out_;  // its standard output
  int lineIn_;
  int lineOut_;
  LineCodec& codec_;
  int64_t stallMs_;
  int savedInFlags_ = -1;
  int savedOutFlags_ = -1;
  bool outIsSocket_ = false;
  bool finishing_ = false;  // the program has ended: the caller is no longer read
  bool programDry_ = false;   // the last read of the output pty found nothing
  bool programEnded_ = false;  // the output pty is read to its end
  bool gone_ = false;
  Queue toCaller_;
  Queue toProgram_;
  int64_t lastCallerProgressMs_ = 0;
  int64_t fromProgram_ = 0;
  int64_t toProgramCount_ = 0;
};

}  // namespace tw
