#include "platform/caller_line.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/line_codec.h"
#include "platform/telnet_session.h"
#include "test_support/temp_dir.h"

namespace tw {
namespace {

// Deadlines use the monotonic clock, so setting the system time during a test neither shortens nor
// stretches them.
int64_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Polls until the condition holds or the time is up.
bool Eventually(const std::function<bool()>& condition, int timeoutMs = 2000) {
  int64_t end = NowMs() + timeoutMs;
  while (NowMs() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // One last look after the deadline, for a condition that came true during the final sleep.
  return condition();
}

// A write may take only part of the bytes, so the rest is offered again. The function must return
// void because a failing ASSERT returns from it; the calling test then carries on with the failure
// recorded.
void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    ASSERT_GT(n, 0);
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// Reads from the peer's end until `want` bytes came or the time is up.
std::string ReadFor(int fd, size_t want, int timeoutMs = 2000) {
  std::string got;
  int64_t end = NowMs() + timeoutMs;
  char buffer[4096];
  while (got.size() < want && NowMs() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 10) <= 0) continue;
    // Asking for no more than is still wanted leaves later bytes in the kernel for the next call.
    ssize_t n = read(fd, buffer, std::min(sizeof buffer, want - got.size()));
    // End of file and a read error both end the wait early, so the result can be shorter than
    // wanted, or empty.
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

// Everything the line delivers now, after the peer's bytes have arrived.
std::string ReceiveAll(CallerLine& line) {
  std::string got;
  // The first byte gets 200 ms to arrive; after each byte the wait is set to 50 ms from then. A
  // quiet line therefore costs a fifth of a second, and a burst ends 50 ms after its last byte.
  int64_t end = NowMs() + 200;
  while (NowMs() < end) {
    int b = line.PortReceive();
    if (b != 0) {
      got.push_back(static_cast<char>(b));
      end = NowMs() + 50;
    }
  }
  return got;
}

bool NonBlocking(int fd) { return (fcntl(fd, F_GETFL) & O_NONBLOCK) != 0; }

// Takes the descriptor by reference and leaves -1 in it, so calling this again on the same
// variable does nothing.
void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// A line and the caller's end of it.
struct Connection {
  std::unique_ptr<SystemCallerLine> line;
  int peerRead = -1;   // what the door sends arrives here
  int peerWrite = -1;  // what is written here the door receives
  int doorIn = -1;     // door-side descriptors the line does not own
  int doorOut = -1;

  ~Connection() {
    // The line goes first: it puts descriptor flags and terminal modes back as it is destroyed,
    // and needs its descriptors open for that.
    line.reset();
    CloseFd(peerRead);
    if (peerWrite != peerRead) CloseFd(peerWrite);
    CloseFd(doorIn);
    CloseFd(doorOut);
  }
  // Hangs up as the caller would. Both ends are -1 afterwards, so the destructor has nothing left
  // to close there.
  void ClosePeer() {
    CloseFd(peerRead);
    if (peerWrite != peerRead) CloseFd(peerWrite);
    peerWrite = -1;
  }
};

// Two pipes, as a BBS hands a session over on standard input and output.
// The output pipe is made small so that a reader that does not read fills it.
std::unique_ptr<Connection> PipeConnection() {
  auto c = std::make_unique<Connection>();
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return nullptr;
  fcntl(out[1], F_SETPIPE_SZ, 4096);
  // The pipes are crossed: the door reads what the peer writes into the first, and the peer reads
  // what the door writes into the second. A line made from streams leaves its descriptors open, so
  // they are kept here for the destructor.
  c->doorIn = in[0];
  c->peerWrite = in[1];
  c->doorOut = out[1];
  c->peerRead = out[0];
  c->line = SystemCallerLine::ForStreams(c->doorIn, c->doorOut);
  return c;
}

std::unique_ptr<Connection> SocketConnection() {
  auto c = std::make_unique<Connection>();
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return nullptr;
  // Small buffers on both sides let a peer that does not read fill the kernel's share quickly, as
  // the small pipe does.
  int small = 4096;
  setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  setsockopt(sv[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  c->peerRead = c->peerWrite = sv[1];
  // The line owns this descriptor and closes it, so it is not stored in doorIn or doorOut, where
  // it would be closed a second time.
  c->line = SystemCallerLine::ForDescriptor(sv[0]);
  return c;
}

// A raw telnet session on the socket, which the line speaks itself.
std::unique_ptr<Connection> TelnetConnection() {
  auto c = SocketConnection();
  if (c) c->line->SpeakTelnet();
  return c;
}

// The door on the slave side of a pty, the caller on the master.
std::unique_ptr<Connection> PtyConnection() {
  auto c = std::make_unique<Connection>();
  int master, slave;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return nullptr;
  c->peerRead = c->peerWrite = master;
  c->line = SystemCallerLine::ForDescriptor(slave);
  return c;
}

struct ConnectionKind {
  // A maker function instead of a ready connection, so that each test starts with fresh
  // descriptors and empty buffers.
  const char* name;
  std::unique_ptr<Connection> (*make)();
};

const ConnectionKind kKinds[] = {
    {"pipes", PipeConnection},
    {"socket", SocketConnection},
    {"pty", PtyConnection},
};

// Steps through the alphabet by 7: A, H, O, V, C and so on. As 7 and 26 share no factor, all 26
// letters come before the pattern repeats and neighbours differ, so a lost or swapped byte shows.
// Plain letters are also left alone by the Enter and Delete translation on input.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('A' + (i * 7) % 26);
  return s;
}

// Sends the way the door's output does: waits for 10 free bytes, then sends.
bool SendLikeTheDoor(CallerLine& line, std::string_view bytes, int timeoutMs = 5000) {
  int64_t end = NowMs() + timeoutMs;
  for (char c : bytes) {
    // No sleep is needed here: each call for the free room also moves queued bytes to the kernel.
    // The deadline is looked at only while there is too little room.
    while (line.PortTxFree() < 10) {
      if (NowMs() > end) return false;
    }
    if (line.PortSend(static_cast<uint8_t>(c)) < 0) return false;
  }
  return true;
}

// The same in runs, as the door's text output sends them: each part queues
// what fits once 10 bytes are free.
bool SendRunsLikeTheDoor(CallerLine& line, std::string_view bytes, int timeoutMs = 5000) {
  int64_t end = NowMs() + timeoutMs;
  size_t part = 1;
  while (!bytes.empty()) {
    while (line.PortTxFree() < 10) {
      if (NowMs() > end) return false;
    }
    size_t n = std::min(bytes.size(), part);
    int queued = line.PortWrite(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(n));
    // With at least 10 bytes free something must be taken, so 0 is as wrong as an error or a count
    // above what was offered.
    if (queued <= 0 || static_cast<size_t>(queued) > n) return false;
    bytes.remove_prefix(static_cast<size_t>(queued));
    // The lengths run 1, 4, 13, 40, 121, 364, 1093, then 3279 wraps to 281, and so on between 1
    // and 2999. 1093 is already more than the 1024-byte queue holds, so the line must take a part
    // and the caller must offer the rest again.
    part = part * 3 % 2999 + 1;  // runs of every length, some longer than the queue
  }
  return true;
}

// The queue is empty when all of its room is free. What the kernel still holds for the peer does
// not count.
bool Drain(CallerLine& line, int timeoutMs = 5000) {
  int64_t end = NowMs() + timeoutMs;
  while (line.PortTxFree() != kLineQueueSize)
    if (NowMs() > end) return false;
  return true;
}

// Fills the kernel's buffer and then part of the line's queue, with a peer that does not read.
void FillQueue(CallerLine& line) {
  // The room stays at its full size as long as the kernel takes everything, and shrinks only once
  // the kernel's buffer is full. The loop ends with 100 bytes or fewer free; the count keeps it
  // from running forever if the peer does read.
  for (int i = 0; i < 1000000 && line.PortTxFree() > 100; ++i) line.PortSend('x');
}

TEST(CallerLineTransfer, SendsReceivesAndDrainsOnEveryKindOfDescriptor) {
  for (const ConnectionKind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    auto c = kind.make();
    ASSERT_TRUE(c);
    ASSERT_EQ(c->line->PortOpen("38400N81"), kPortOk);
    EXPECT_EQ(c->line->PortTxFree(), kLineQueueSize);
    EXPECT_TRUE(c->line->PortCarrier());

    // A slow reader: the door's writes must not block, and nothing is lost or reordered.
    std::string sent = Pattern(20000);
    std::string received;
    std::thread reader([&] {
      char buffer[300];
      // The reader has its own deadline, so the join below returns even when bytes are missing.
      int64_t end = NowMs() + 5000;
      while (received.size() < sent.size() && NowMs() < end) {
        pollfd p{c->peerRead, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0) continue;
        ssize_t n = read(c->peerRead, buffer, sizeof buffer);
        if (n <= 0) break;
        received.append(buffer, static_cast<size_t>(n));
        // At most 300 bytes and then a pause keeps the reader behind the sender, so the line's
        // queue really fills.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
    std::string_view half(sent);
    // The first 10000 bytes go one at a time and the rest in runs, through the same queue, so the
    // order is also checked where the two ways meet.
    bool sentAll = SendLikeTheDoor(*c->line, half.substr(0, sent.size() / 2)) &&
                   SendRunsLikeTheDoor(*c->line, half.substr(sent.size() / 2));
    // Draining comes before the join: the last bytes may still be in the line's queue, which moves
    // only when the line is called, and the reader would wait for them in vain. Results are
    // checked after the join because a failing ASSERT would leave the test with the thread still
    // running, and because the reader writes to the string until then.
    bool drained = Drain(*c->line);
    reader.join();
    EXPECT_TRUE(sentAll);
    EXPECT_TRUE(drained);
    EXPECT_EQ(received, sent);

    WriteAll(c->peerWrite, "yes");
    EXPECT_EQ(ReceiveAll(*c->line), "yes");
    EXPECT_EQ(c->line->PortReceive(), 0);
  }
}

// A carrier check looks at the line, and the receive right after it takes
// what that look read: a key that comes later must still be read by the
// next receive after a wait, after any other use of the line, and by the
// receive after that one.
TEST(CallerLineTransfer, AKeyAfterACarrierCheckIsStillReceived) {
  struct Case {
    const char* name;
    std::function<void(CallerLine&)> between;  // after the key has arrived
    int receivesBefore;                        // receives that may come up empty first (0 or 1)
  };
  const Case cases[] = {
      {"a wait on the line's descriptors",
       [](CallerLine& line) {
         pollfd fds[2];
         int n = line.WaitDescriptors(fds);
         ASSERT_GT(n, 0);
         ASSERT_GT(poll(fds, static_cast<nfds_t>(n), 2000), 0);
       },
       0},
      {"a look at the room in the queue", [](CallerLine& line) { line.PortTxFree(); }, 0},
      {"a byte sent", [](CallerLine& line) { line.PortSend('.'); }, 0},
      {"nothing: one receive may still take the old look", [](CallerLine&) {}, 1},
  };
  for (const ConnectionKind& kind : kKinds) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(kind.name) + ", " + k.name);
      auto c = kind.make();
      ASSERT_TRUE(c);
      ASSERT_EQ(c->line->PortOpen("38400N81"), kPortOk);
      // A key waiting before the check is taken by the receive after it.
      WriteAll(c->peerWrite, "a");
      EXPECT_TRUE(Eventually([&] {
        EXPECT_TRUE(c->line->PortCarrier());
        return c->line->PortReceive() == 'a';
      }));

      EXPECT_TRUE(c->line->PortCarrier());
      WriteAll(c->peerWrite, "b");
      // The key reaches the door's descriptor; the line is not touched meanwhile.
      pollfd in{c->line->ChildInputFd(), POLLIN, 0};
      ASSERT_GT(poll(&in, 1, 2000), 0);
      k.between(*c->line);
      int got = c->line->PortReceive();
      if (got == 0 && k.receivesBefore > 0) got = c->line->PortReceive();
      EXPECT_EQ(got, 'b');
    }
  }
}

TEST(CallerLineTransfer, QueueHoldsExactly1024BytesAndReportsFullWithMinusOne) {
  auto c = PipeConnection();
  ASSERT_EQ(c->line->PortOpen(""), kPortOk);
  // Fill the small pipe; what follows stays in the line's own queue.
  size_t sent = 0;
  // The queue stays empty as long as the pipe takes each byte at once, so the first byte that
  // stays behind marks the pipe as full.
  while (c->line->PortTxFree() == kLineQueueSize) {
    c->line->PortSend('p');
    ASSERT_LT(++sent, 100000u);
  }
  int free = c->line->PortTxFree();
  EXPECT_GT(free, kLineQueueSize - 10);
  int sends = 0;
  int last;
  while ((last = c->line->PortSend('q')) >= 0) {
    ++sends;
    // The return value is the room left after the byte. With 1023 free the first send gives 1022,
    // the last one that fits gives 0, and the next is refused with -1.
    EXPECT_EQ(last, free - sends);
    ASSERT_LE(sends, kLineQueueSize);
  }
  sent += static_cast<size_t>(sends);
  EXPECT_EQ(sends, free);
  EXPECT_EQ(c->line->PortTxFree(), 0);
  const uint8_t more[3] = {'r', 'r', 'r'};
  EXPECT_EQ(c->line->PortWrite(more, 3), 0);  // a run takes only what fits: nothing now

  // A reader empties it again; nothing was lost but the refused byte.
  std::string got;
  int64_t end = NowMs() + 2000;
  while (got.size() < sent && NowMs() < end) {
    got += ReadFor(c->peerRead, sent - got.size(), 5);
    // The call is made for its effect: it moves queued bytes into the pipe that was just read.
    c->line->PortTxFree();
  }
  EXPECT_EQ(got.size(), sent);
  EXPECT_EQ(c->line->PortTxFree(), kLineQueueSize);
  EXPECT_EQ(got.back(), 'q');
}

TEST(CallerLineHangUp, PeerGoneMeansNoCarrierAndAnEmptyQueue) {
  struct Case {
    const char* name;
    std::unique_ptr<Connection> (*make)();
    bool closeOnlyInput;  // the caller's end stops sending but still reads
  };
  const Case cases[] = {
      {"pipes", PipeConnection, false},
      {"pipe input at end of file", PipeConnection, true},
      {"socket", SocketConnection, false},
      {"telnet on a socket", TelnetConnection, false},
      {"pty", PtyConnection, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto c = k.make();
    ASSERT_EQ(c->line->PortOpen("38400N81"), kPortOk);
    FillQueue(*c->line);
    ASSERT_LT(c->line->PortTxFree(), kLineQueueSize);
    if (k.closeOnlyInput) {
      CloseFd(c->peerWrite);
    } else {
      c->ClosePeer();
    }
    EXPECT_TRUE(Eventually([&] { return !c->line->PortCarrier(); }));
    // The queue is thrown away: draining and waiting for space end at once.
    EXPECT_EQ(c->line->PortTxFree(), kLineQueueSize);
    EXPECT_GE(c->line->PortSend('z'), 10);
    const uint8_t run[2000] = {};
    EXPECT_EQ(c->line->PortWrite(run, 2000), 2000);  // taken and thrown away
    EXPECT_TRUE(Drain(*c->line, 100));
    EXPECT_FALSE(c->line->PortCarrier());  // for good
  }
}

TEST(CallerLineWait, WatchesInputRoomWhileQueuedAndNothingOnceGone) {
  for (const ConnectionKind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    auto c = kind.make();
    ASSERT_TRUE(c);
    ASSERT_EQ(c->line->PortOpen("38400N81"), kPortOk);
    // Input and output can be two descriptors or one, so the events of all entries are joined. The
    // answer is true only when every event asked for is among them.
    auto watched = [&](short events) {
      pollfd fds[2];
      int n = c->line->WaitDescriptors(fds);
      short all = 0;
      for (int i = 0; i < n; ++i) all |= fds[i].events;
      return (all & events) == events;
    };
    EXPECT_TRUE(watched(POLLIN));
    // Output with room is ready at once, so watching it with nothing to send would turn each wait
    // into a busy loop.
    EXPECT_FALSE(watched(POLLOUT));  // nothing queued: room is no event
    FillQueue(*c->line);
    EXPECT_TRUE(watched(POLLIN | POLLOUT));
    c->ClosePeer();
    EXPECT_TRUE(Eventually([&] { return !c->line->PortCarrier(); }));
    pollfd fds[2];
    EXPECT_EQ(c->line->WaitDescriptors(fds), 0);  // a hung-up descriptor would make every wait end at once
  }
}

TEST(CallerLineHangUp, DroppingDtrShutsASocketDownButLeavesAPipeAlone) {
  auto sock = SocketConnection();
  ASSERT_EQ(sock->line->PortOpen(""), kPortOk);
  sock->line->PortSetDtr(false);
  // Carrier is gone at once here, with no waiting, because the line itself ended the connection.
  EXPECT_FALSE(sock->line->PortCarrier());
  EXPECT_EQ(ReadFor(sock->peerRead, 1, 500), "");  // the caller sees the end of the connection
  EXPECT_FALSE(sock->line->IsDevice());

  auto pipes = PipeConnection();
  ASSERT_EQ(pipes->line->PortOpen(""), kPortOk);
  // A pipe has no such signal: after the drop the line still has carrier and still delivers a
  // byte.
  pipes->line->PortSetDtr(false);
  pipes->line->PortSetDtr(true);
  EXPECT_TRUE(pipes->line->PortCarrier());
  pipes->line->PortSend('k');
  EXPECT_EQ(ReadFor(pipes->peerRead, 1), "k");
}

TEST(CallerLineInput, EnterAndDeleteFromModernTerminalsAreMadeDosKeys) {
  struct Case {
    const char* name;
    std::string typed;
    std::string delivered;
  };
  // The CR NUL text is given its length of 4, since a plain literal would end at the NUL. That NUL
  // must be swallowed like the LF of a CR LF pair.
  const Case cases[] = {
      {"CR LF is one Enter", "a\r\nb", "a\rb"},
      {"CR NUL is one Enter", std::string("a\r\0b", 4), "a\rb"},
      {"two Enters", "\r\n\r\n", "\r\r"},
      {"bare CR", "\r\r", "\r\r"},
      {"bare LF stays", "x\ny", "x\ny"},
      {"LF CR is not a pair", "\n\r", "\n\r"},
      {"DEL is backspace", "ab\x7f", "ab\b"},
      {"telnet negotiation passes as bytes", "\xff\xfb\x01Q", "\xff\xfb\x01Q"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A new line for each case, because a line remembers that its last byte was a CR and would
    // carry that into the next case.
    auto c = PipeConnection();
    ASSERT_EQ(c->line->PortOpen(""), kPortOk);
    WriteAll(c->peerWrite, k.typed);
    EXPECT_EQ(ReceiveAll(*c->line), k.delivered);
  }
}

TEST(CallerLineInput, LineFeedArrivingLaterStillBelongsToTheCr) {
  auto c = PipeConnection();
  ASSERT_EQ(c->line->PortOpen(""), kPortOk);
  WriteAll(c->peerWrite, "\r");
  // The CR is delivered without waiting to see whether an LF follows.
  EXPECT_EQ(ReceiveAll(*c->line), "\r");
  // The LF comes in a later read, so the memory of the CR must outlast the one that delivered it.
  // Only the n may come through.
  WriteAll(c->peerWrite, "\nn");
  EXPECT_EQ(ReceiveAll(*c->line), "n");
}

TEST(CallerLineInput, MoreInputThanTheBufferArrivesWholeAndInOrder) {
  auto c = PipeConnection();
  ASSERT_EQ(c->line->PortOpen(""), kPortOk);
  std::string typed = Pattern(5000);
  // Nobody reads yet, but this pipe keeps its default size, which holds all 5000 bytes, so the
  // write does not block.
  WriteAll(c->peerWrite, typed);
  EXPECT_EQ(ReceiveAll(*c->line), typed);
}

TEST(CallerLineSuspend, CloseKeepsTheDescriptorAndOpenTakesTheLineBackWithoutOldInput) {
  auto c = SocketConnection();
  int fd = c->line->ChildFd();
  // The mode found here is the one that closing the line must bring back.
  ASSERT_FALSE(NonBlocking(fd));
  ASSERT_EQ(c->line->PortOpen("38400N81"), kPortOk);
  EXPECT_TRUE(NonBlocking(fd));
  WriteAll(c->peerWrite, "typed ahead");

  c->line->PortClose();
  EXPECT_TRUE(c->line->IsSuspended());
  EXPECT_NE(fcntl(fd, F_GETFD), -1);  // still open for a transfer program
  EXPECT_FALSE(NonBlocking(fd));      // as it was found
  EXPECT_EQ(c->line->PortSend('s'), -1);
  EXPECT_EQ(c->line->PortTxFree(), kLineQueueSize);
  // The typed-ahead bytes are still in the socket, but a suspended line delivers none of them.
  EXPECT_EQ(c->line->PortReceive(), 0);
  // The refused byte was not kept for later or sent behind the caller's back.
  EXPECT_EQ(ReadFor(c->peerRead, 1, 50), "");

  // A protocol's trailing bytes: before the line is taken back and just after.
  WriteAll(c->peerWrite, "\x18\x18\x18\x18");
  std::thread late([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    WriteAll(c->peerWrite, "OO");
  });
  // The quiet time must be longer than the thread's 30 ms delay. With less, the late bytes would
  // come after the flush and be taken for keys the caller typed.
  c->line->SetResumeFlushMs(150);
  int64_t start = NowMs();
  EXPECT_EQ(c->line->PortOpen("38400N81"), kPortOk);
  late.join();
  EXPECT_LT(NowMs() - start, 2000);
  EXPECT_FALSE(c->line->IsSuspended());
  EXPECT_TRUE(NonBlocking(fd));
  // Typed-ahead input, the bytes sent while suspended and the late ones are all gone.
  EXPECT_EQ(c->line->PortReceive(), 0);

  WriteAll(c->peerWrite, "Y");
  EXPECT_EQ(ReceiveAll(*c->line), "Y");
  c->line->PortSend('!');
  EXPECT_EQ(ReadFor(c->peerRead, 1), "!");
}

// Bytes come every 2 ms, so a quiet time of 40 ms does not occur and only the upper limit can end
// the flush. Five times 40 is 200 ms; the bounds of 150 and 1000 leave room for a busy machine.
TEST(CallerLineSuspend, FlushOfAFloodEndsAfterFiveQuietTimes) {
  auto c = SocketConnection();
  ASSERT_EQ(c->line->PortOpen(""), kPortOk);
  std::atomic<bool> stop{false};
  std::thread flood([&] {
    while (!stop) {
      if (write(c->peerWrite, "zzzz", 4) < 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  int64_t start = NowMs();
  c->line->FlushInput(40);
  int64_t took = NowMs() - start;
  stop = true;
  flood.join();
  EXPECT_GE(took, 150);
  EXPECT_LT(took, 1000);
}


// ---------------------------------------------------------------------------
// Telnet on the caller's socket.

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}
std::string Cmd(int verb, int option) { return Bytes({0xFF, verb, option}); }

const std::string kOffers = Cmd(telnet::kWill, 1) + Cmd(telnet::kWill, 3) + Cmd(telnet::kDo, 3) +
                            Cmd(telnet::kWill, 0) + Cmd(telnet::kDo, 0);
const std::string kAgreeAll =
    Cmd(telnet::kDo, 1) + Cmd(telnet::kDo, 3) + Cmd(telnet::kWill, 3) + Cmd(telnet::kDo, 0) + Cmd(telnet::kWill, 0);

TEST(CallerLineTelnet, OffersOnceAConnectionAndAnswersThroughEveryReopen) {
  auto c = TelnetConnection();
  ASSERT_NE(c->line->Codec(), nullptr);
  ASSERT_EQ(c->line->PortOpen("38400N81"), kPortOk);
  EXPECT_EQ(ReadFor(c->peerRead, kOffers.size()), kOffers);
  // The client agrees, asks for something the door does not do, and types.
  WriteAll(c->peerWrite, kAgreeAll + Cmd(telnet::kDo, 24) + "a" + Bytes({0xFF, 0xFF}) + "b");
  EXPECT_EQ(ReceiveAll(*c->line), "a\xFF" "b");
  EXPECT_EQ(ReadFor(c->peerRead, 3), Cmd(telnet::kWont, 24));
  EXPECT_EQ(ReadFor(c->peerRead, 1, 100), "");  // the agreements are not answered

  // A transfer: the line is handed over and taken back. What arrives while
  // it is taken back is thrown away, but the client's requests are answered.
  c->line->PortClose();
  WriteAll(c->peerWrite, "late" + Cmd(telnet::kWill, 31));
  c->line->SetResumeFlushMs(50);
  ASSERT_EQ(c->line->PortOpen("38400N81"), kPortOk);
  EXPECT_EQ(ReadFor(c->peerRead, 3), Cmd(telnet::kDont, 31));  // and no second round of offers
  EXPECT_EQ(ReadFor(c->peerRead, 1, 100), "");
  EXPECT_EQ(ReceiveAll(*c->line), "");
  WriteAll(c->peerWrite, "\r\n");
  EXPECT_EQ(ReceiveAll(*c->line), "\r");
}

// What the door sends, on the wire: 0xFF doubled; CR as CR NUL until the
// client agrees to binary.
TEST(CallerLineTelnet, SendsIacDoubledAndCrByTheBinaryRule) {
  auto c = TelnetConnection();
  ASSERT_EQ(c->line->PortOpen(""), kPortOk);
  ASSERT_EQ(ReadFor(c->peerRead, kOffers.size()), kOffers);
  ASSERT_TRUE(SendRunsLikeTheDoor(*c->line, "a\r\n\xFF"));
  EXPECT_EQ(ReadFor(c->peerRead, 7, 200), Bytes({'a', '\r', 0, '\n', 0xFF, 0xFF}));
  WriteAll(c->peerWrite, kAgreeAll);
  EXPECT_TRUE(Eventually([&] {
    c->line->PortReceive();
    return c->line->PortTxFree() == kLineQueueSize && ReadFor(c->peerRead, 1, 1).empty();
  }));
  ASSERT_TRUE(SendRunsLikeTheDoor(*c->line, "\r\n\xFF"));
  EXPECT_EQ(ReadFor(c->peerRead, 5, 200), Bytes({'\r', '\n', 0xFF, 0xFF}));
}

// The queue holds wire bytes: a run of 0xFF fills it with half as many data
// bytes, none is cut in half or dropped, and the free count is wire room.
TEST(CallerLineTelnet, QueueCountsWireBytesAndNeverSplitsADoubledIac) {
  auto c = TelnetConnection();
  ASSERT_EQ(c->line->PortOpen(""), kPortOk);
  ASSERT_EQ(ReadFor(c->peerRead, kOffers.size()), kOffers);
  FillQueue(*c->line);  // the kernel's buffer full, the queue partly
  const std::string ones(3000, '\xFF');
  const auto* data = reinterpret_cast<const uint8_t*>(ones.data());
  int free = c->line->PortTxFree();
  ASSERT_GT(free, 10);
  int sent = c->line->PortWrite(data, 3000);
  EXPECT_EQ(sent, free / 2);
  EXPECT_EQ(c->line->PortTxFree(), free % 2);
  if (free % 2 == 1) {
    EXPECT_EQ(c->line->PortSend(0xFF), -1);  // one byte of room holds no doubled 0xFF
  }
  EXPECT_EQ(c->line->PortWrite(data, 3000), 0);

  std::string got;
  int64_t end = NowMs() + 5000;
  while (NowMs() < end && (sent < 3000 || c->line->PortTxFree() != kLineQueueSize)) {
    got += ReadFor(c->peerRead, 1 << 16, 5);
    if (sent < 3000) sent += c->line->PortWrite(data + sent, 3000 - sent);
  }
  got += ReadFor(c->peerRead, 1 << 16, 50);
  EXPECT_EQ(sent, 3000);
  got.erase(0, got.find_first_not_of('x'));
  EXPECT_EQ(got, std::string(6000, '\xFF'));
}

TEST(CallerLineTerminal, RawModeIsSetForTheCallAndRestoredOnEveryWayOut) {
  int master, slave;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios before;
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  // Echo and line mode must be on at the start, or finding them again at the end would prove
  // nothing.
  ASSERT_TRUE(before.c_lflag & ECHO);
  ASSERT_TRUE(before.c_lflag & ICANON);

  auto isRaw = [&] {
    termios t;
    tcgetattr(slave, &t);
    return !(t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN)) && !(t.c_iflag & (ICRNL | INLCR | IGNCR | IXON | ISTRIP)) &&
           !(t.c_oflag & OPOST) && (t.c_cflag & CSIZE) == CS8;
  };
  auto isAsBefore = [&] {
    termios t;
    tcgetattr(slave, &t);
    return t.c_lflag == before.c_lflag && t.c_iflag == before.c_iflag && t.c_oflag == before.c_oflag;
  };

  // The line gets a duplicate that it owns and closes. The mode belongs to the terminal, not to
  // one descriptor, so the test can still read it through its own slave after the line is gone.
  auto line = SystemCallerLine::ForDescriptor(dup(slave));
  EXPECT_TRUE(line->IsTerminal());
  ASSERT_EQ(line->PortOpen("38400N81"), kPortOk);
  EXPECT_TRUE(isRaw());

  // Bytes pass unchanged both ways: no CR added, no echo, Ctrl-C is a key.
  line->PortSend('\n');
  EXPECT_EQ(ReadFor(master, 1), "\n");
  WriteAll(master, "\x03\r");
  EXPECT_EQ(ReceiveAll(*line), "\x03\r");
  // Nothing comes back to the caller: an echoing terminal would have returned the two bytes just
  // typed.
  EXPECT_EQ(ReadFor(master, 1, 50), "");

  line->RestoreTerminal();
  EXPECT_TRUE(isAsBefore());
  EXPECT_EQ(line->PortTxFree(), kLineQueueSize);  // the next operation sets raw mode again
  EXPECT_TRUE(isRaw());

  line->PortClose();  // a transfer program gets the line as the door uses it
  EXPECT_TRUE(isRaw());
  line.reset();
  EXPECT_TRUE(isAsBefore());
  close(slave);
  close(master);
}

TEST(CallerLineTerminal, StdioStyleLineRestoresDescriptorFlagsItFound) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  {
    // The block ends without closing the port, so destroying the line must restore the flags by
    // itself.
    auto line = SystemCallerLine::ForStreams(in[0], out[1]);
    EXPECT_FALSE(line->IsTerminal());
    ASSERT_EQ(line->PortOpen(""), kPortOk);
    EXPECT_TRUE(NonBlocking(in[0]));
    EXPECT_TRUE(NonBlocking(out[1]));
    EXPECT_EQ(line->ChildInputFd(), in[0]);
    EXPECT_EQ(line->ChildOutputFd(), out[1]);
  }
  EXPECT_FALSE(NonBlocking(in[0]));
  EXPECT_FALSE(NonBlocking(out[1]));
  EXPECT_NE(fcntl(in[0], F_GETFD), -1);  // standard descriptors are not the line's to close
  for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
}

TEST(CallerLineTerminal, StreamsSharingOneDescriptionGetTheirBlockingModeBack) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  // Both descriptors share one set of status flags. If the line noted the second one's flags after
  // changing the first, it would take non-blocking for the mode it found and leave that behind.
  int other = dup(sv[0]);  // like standard input and output on one socket
  {
    auto line = SystemCallerLine::ForStreams(sv[0], other);
    ASSERT_EQ(line->PortOpen(""), kPortOk);
    EXPECT_TRUE(NonBlocking(sv[0]));
  }
  EXPECT_FALSE(NonBlocking(sv[0]));
  EXPECT_FALSE(NonBlocking(other));
  for (int fd : {sv[0], sv[1], other}) close(fd);
}

// ---------------------------------------------------------------------------

struct PtyPair {
  int master = -1;
  int slave = -1;
  std::string path;
  PtyPair() {
    // The path stays empty when no pty could be opened, which is what the tests check before using
    // the pair.
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) path = ptsname(master);
  }
  ~PtyPair() {
    CloseFd(slave);
    CloseFd(master);
  }
  // Reads the mode through the test's own slave, which also shows what a line set after opening
  // the same device by its path.
  termios Mode() const {
    termios t{};
    tcgetattr(slave, &t);
    return t;
  }
};

TEST(CallerLineDevice, LineSettingsAreParsed) {
  struct Case {
    std::string text;
    bool ok;
    int speed;
    char parity;
    int dataBits;
    int stopBits;
  };
  // A valid text is a speed, a parity letter in either case, data bits and stop bits, with only
  // blanks or NULs after it. The field example has 8 characters and two NULs, hence the length of
  // 10. The speed with twenty nines does not fit even in 64 bits and must be refused, not wrapped
  // round.
  const Case cases[] = {
      {"38400N81", true, 38400, 'N', 8, 1},
      {"2400E71", true, 2400, 'E', 7, 1},
      {"9600o82", true, 9600, 'O', 8, 2},
      {"115200N81  ", true, 115200, 'N', 8, 1},
      {std::string("19200N81\0\0", 10), true, 19200, 'N', 8, 1},  // the drop file's fixed field
      {"", false, 0, 0, 0, 0},
      {"38400", false, 0, 0, 0, 0},
      {"N81", false, 0, 0, 0, 0},
      {"38400X81", false, 0, 0, 0, 0},
      {"38400N91", false, 0, 0, 0, 0},
      {"38400N41", false, 0, 0, 0, 0},
      {"38400N83", false, 0, 0, 0, 0},
      {"38400N81x", false, 0, 0, 0, 0},
      {"38400 N81", false, 0, 0, 0, 0},
      {"14400N81", false, 0, 0, 0, 0},  // no such line speed
      {"99999999999999999999N81", false, 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    std::optional<LineSettings> s = ParseLineSettings(k.text);
    ASSERT_EQ(s.has_value(), k.ok);
    // A refused text has no settings to look into.
    if (!k.ok) continue;
    EXPECT_EQ(s->speed, k.speed);
    EXPECT_EQ(s->parity, k.parity);
    EXPECT_EQ(s->dataBits, k.dataBits);
    EXPECT_EQ(s->stopBits, k.stopBits);
  }
}

// The speed of the line settings: digits from the first character, up to
// ten million, then exactly parity, data bits and stop bits; blanks and NULs
// at the end are dropped.
TEST(CallerLineDevice, LineSettingsSpeedForEveryShapeOfText) {
  struct Case {
    const char* text;
    int speed;  // 0: refused
  } cases[] = {
      {"2400N81", 2400}, {"2400N81  ", 2400},   {" 2400N81", 0}, {"+2400N81", 0},
      {"-2400N81", 0},   {"2400 N81", 0},       {"2400N81x", 0}, {"N81", 0},
      {"", 0},           {"99999999999N81", 0}, {"24 00N81", 0}, {"02400N81", 2400},
      {"2401N81", 0},    {"921600N81", 921600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    std::optional<LineSettings> s = ParseLineSettings(c.text);
    EXPECT_EQ(s ? s->speed : 0, c.speed);
  }
}

// TARNWICK_PORT=fd:N: one to seven plain digits, else no line; descriptor
// 987 is not open, so a number read shows as a bad descriptor.
TEST(CallerLineChoice, DescriptorNumberForEveryShapeOfText) {
  struct Case {
    const char* env;
    int openResult;
  } cases[] = {
      {"fd:987", kPortBadDescriptor},       {"fd: 987", kPortUnknownLine},
      {"fd:987 ", kPortUnknownLine},        {"fd:+987", kPortUnknownLine},
      {"fd:-987", kPortUnknownLine},        {"fd:987x", kPortUnknownLine},
      {"fd:abc", kPortUnknownLine},         {"fd:", kPortUnknownLine},
      {"fd:0000987", kPortBadDescriptor},   {"fd:00000987", kPortUnknownLine},
      {"fd:99999999999", kPortUnknownLine}, {"fd:9 87", kPortUnknownLine},
      {"FD:987", kPortUnknownLine},
      {"telnet:fd:987", kPortBadDescriptor}, {"telnet:fd:x", kPortUnknownLine},
      {"telnet:fd:", kPortUnknownLine},     {"telnet:", kPortUnknownLine},
      {"telnet:/dev/ttyS0", kPortUnknownLine}, {"telnet:telnet:fd:987", kPortUnknownLine},
      {"TELNET:fd:987", kPortUnknownLine},  {"telnet: fd:987", kPortUnknownLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env);
    EXPECT_EQ(MakeCallerLine(c.env, '1')->PortOpen("38400N81"), c.openResult);
  }
  // Only a telnet line has a wire protocol.
  EXPECT_NE(MakeCallerLine("telnet:fd:987", '1')->Codec(), nullptr);
  EXPECT_NE(MakeCallerLine("telnet:stdio", '1')->Codec(), nullptr);
  EXPECT_EQ(MakeCallerLine("fd:987", '1')->Codec(), nullptr);
  EXPECT_EQ(MakeCallerLine("stdio", '1')->Codec(), nullptr);
}

TEST(CallerLineDevice, ModeFollowsTheLineSettings) {
  struct Case {
    const char* settings;
    speed_t speed;
    tcflag_t size;
    bool parity;
    bool odd;
    bool twoStops;
  };
  const Case cases[] = {
      {"38400N81", B38400, CS8, false, false, false},
      {"2400E71", B2400, CS7, true, false, false},
      {"9600O82", B9600, CS8, true, true, true},
      {"300N51", B300, CS5, false, false, false},
  };
  // The starting mode has parity, two stop bits, hang-up on close, flow control and line editing
  // all on, so a flag that was merely left alone shows up as a failure.
  termios base{};
  base.c_cflag = CS8 | PARENB | PARODD | CSTOPB | HUPCL | CRTSCTS;
  base.c_lflag = ECHO | ICANON | ISIG;
  base.c_iflag = ICRNL | IXON;
  base.c_oflag = OPOST;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.settings);
    termios m = DeviceMode(base, *ParseLineSettings(k.settings), false);
    EXPECT_EQ(cfgetospeed(&m), k.speed);
    EXPECT_EQ(cfgetispeed(&m), k.speed);
    EXPECT_EQ(m.c_cflag & CSIZE, k.size);
    EXPECT_EQ((m.c_cflag & PARENB) != 0, k.parity);
    EXPECT_EQ((m.c_cflag & PARODD) != 0, k.odd);
    EXPECT_EQ((m.c_cflag & CSTOPB) != 0, k.twoStops);
    EXPECT_FALSE(m.c_cflag & HUPCL);  // leaving the door must not hang up
    EXPECT_FALSE(m.c_cflag & CRTSCTS);
    EXPECT_TRUE(m.c_cflag & CLOCAL);
    EXPECT_TRUE(m.c_cflag & CREAD);
    EXPECT_FALSE(m.c_lflag & (ECHO | ICANON | ISIG));
    EXPECT_FALSE(m.c_iflag & (ICRNL | IXON));
    EXPECT_FALSE(m.c_oflag & OPOST);
    // The last argument alone decides whether CTS flow control is used.
    EXPECT_TRUE(DeviceMode(base, *ParseLineSettings(k.settings), true).c_cflag & CRTSCTS);
  }
}

// A pty always keeps 8 bits without parity; speed, stop bits and the rest are set.
TEST(CallerLineDevice, PtySlaveOpensWithTheDoorsModeAndKeepsHupclClear) {
  PtyPair pty;
  ASSERT_FALSE(pty.path.empty());
  termios t = pty.Mode();
  // Set beforehand so that the check below shows the line clearing it, not just finding it clear.
  t.c_cflag |= HUPCL;
  tcsetattr(pty.slave, TCSANOW, &t);

  auto line = SystemCallerLine::ForDevice(pty.path);
  EXPECT_TRUE(line->IsDevice());
  // 9600 and two stop bits differ from a new pty's defaults, so finding them shows that the
  // settings were applied.
  ASSERT_EQ(line->PortOpen("9600N82"), kPortOk);
  EXPECT_TRUE(line->IsTerminal());
  EXPECT_TRUE(NonBlocking(line->ChildFd()));
  termios m = pty.Mode();
  EXPECT_EQ(cfgetospeed(&m), B9600);
  EXPECT_TRUE(m.c_cflag & CSTOPB);
  EXPECT_FALSE(m.c_cflag & HUPCL);
  EXPECT_FALSE(m.c_lflag & (ECHO | ICANON | ISIG));
  EXPECT_FALSE(m.c_cflag & CRTSCTS);
  // Takes effect at once on the open device, without opening it again.
  line->PortRequireCts();
  EXPECT_TRUE(pty.Mode().c_cflag & CRTSCTS);

  line->PortSend('d');
  EXPECT_EQ(ReadFor(pty.master, 1), "d");
  EXPECT_TRUE(line->PortCarrier());  // a pty has no modem lines: carrier means "not hung up"
  line->PortSetDtr(false);           // nothing to drop on a pty
  EXPECT_TRUE(line->PortCarrier());
  // The device's old mode returns, with one exception: hang-up on close was on before and stays
  // off, since closing the device would otherwise drop the call.
  line.reset();
  EXPECT_FALSE(pty.Mode().c_cflag & HUPCL);
  EXPECT_TRUE(pty.Mode().c_lflag & ECHO);  // the device's own mode is back
}

TEST(CallerLineDevice, OpenFailuresGiveTheirErrorNumbers) {
  TempDir tmp;
  tmp.WriteFile("plain", "x");
  PtyPair pty;
  struct Case {
    std::string path;
    const char* settings;
    int error;
  };
  // Each case can fail in one way only: bad settings on a working pty, good settings on a missing
  // path, and a file that opens but is no terminal.
  const Case cases[] = {
      {pty.path, "38400X81", kPortBadSettings},
      {tmp.Path("missing"), "38400N81", kPortCannotOpen},
      {tmp.Path("plain"), "38400N81", kPortNotTerminal},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.path);
    EXPECT_EQ(SystemCallerLine::ForDevice(k.path)->PortOpen(k.settings), k.error);
  }
}

TEST(CallerLineDevice, OpeningTheDeviceTakesNoControllingTerminal) {
  PtyPair pty;
  ASSERT_FALSE(pty.path.empty());
  // A child process is used because giving up the controlling terminal would change the test
  // program itself.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // A session leader without a terminal would get the first one it opens.
    setsid();
    auto line = SystemCallerLine::ForDevice(pty.path);
    if (line->PortOpen("38400N81") != kPortOk) _exit(2);
    // This open fails when the process has no controlling terminal. Exit code 0 means there was
    // none, 1 that the line took one, and 2 that the device did not open.
    int tty = open("/dev/tty", O_RDWR | O_NOCTTY);
    _exit(tty < 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(CallerLineDevice, CarrierIsLostWhenTheOtherEndOfThePtyCloses) {
  PtyPair pty;
  auto line = SystemCallerLine::ForDevice(pty.path);
  ASSERT_EQ(line->PortOpen("38400N81"), kPortOk);
  // The test's own slave and the master are both closed, leaving the line's descriptor alone on a
  // pty whose other end is gone.
  CloseFd(pty.slave);
  CloseFd(pty.master);
  EXPECT_TRUE(Eventually([&] { return !line->PortCarrier(); }));
  EXPECT_EQ(line->PortTxFree(), kLineQueueSize);
}

// ---------------------------------------------------------------------------

TEST(CallerLineChoice, PortVariableAndDropFileComPortNameTheLine) {
  // COM ports count from 1 and the devices from 0. Anything that names no port gives an empty
  // path.
  EXPECT_EQ(ComPortDevice('1'), "/dev/ttyS0");
  EXPECT_EQ(ComPortDevice('4'), "/dev/ttyS3");
  EXPECT_EQ(ComPortDevice('0'), "");
  EXPECT_EQ(ComPortDevice('x'), "");
  // An unset and an empty variable both leave the choice to the drop file's COM port.
  EXPECT_TRUE(MakeCallerLine(nullptr, '2')->IsDevice());
  EXPECT_TRUE(MakeCallerLine("", '2')->IsDevice());

  struct Case {
    const char* env;
    char com;
    int openResult;
  };
  // A line is returned even for a name that makes no sense; the error comes when it is opened. A
  // filled variable that is wrong does not fall back to COM1, and a well-formed number that is not
  // open gets an error of its own.
  const Case cases[] = {
      {nullptr, '0', kPortUnknownLine},  // no COM port and no variable
      {"", ' ', kPortUnknownLine},         {"bogus", '1', kPortUnknownLine}, {"fd:", '1', kPortUnknownLine},
      {"fd:3x", '1', kPortUnknownLine},    {"fd:-1", '1', kPortUnknownLine}, {"fd:123456789012", '1', kPortUnknownLine},
      {"fd:987", '1', kPortBadDescriptor},  // not open
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.env != nullptr ? k.env : "(unset)");
    EXPECT_EQ(MakeCallerLine(k.env, k.com)->PortOpen("38400N81"), k.openResult);
  }

  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  std::string name = "fd:" + std::to_string(sv[0]);
  auto line = MakeCallerLine(name.c_str(), '1');
  ASSERT_EQ(line->PortOpen("38400N81"), kPortOk);
  // The variable wins: COM1 was given too, but the line is not a device.
  EXPECT_FALSE(line->IsDevice());
  EXPECT_EQ(line->ChildFd(), sv[0]);
  line->PortSend('f');
  EXPECT_EQ(ReadFor(sv[1], 1), "f");
  line.reset();  // the inherited descriptor is the line's own
  EXPECT_EQ(fcntl(sv[0], F_GETFD), -1);
  close(sv[1]);

  PtyPair pty;
  auto device = MakeCallerLine(pty.path.c_str(), '1');
  EXPECT_EQ(device->PortOpen("38400N81"), kPortOk);
  EXPECT_TRUE(device->IsDevice());
}

// ---------------------------------------------------------------------------

TEST(FakeCallerLine, ScriptsInputTimingQueueSpaceAndCarrier) {
  FakeCallerLine line;
  line.QueueInput("ab");
  // The number is how many empty reads come before this input: after b, two calls give 0 and the
  // third gives c.
  line.QueueInput("c", 2);
  EXPECT_EQ(line.PortOpen("38400N81"), kPortOk);
  EXPECT_EQ(line.stats.lastSettings, "38400N81");
  EXPECT_EQ(line.PortReceive(), 'a');
  EXPECT_EQ(line.PortReceive(), 'b');
  EXPECT_EQ(line.PortReceive(), 0);
  EXPECT_EQ(line.PortReceive(), 0);
  EXPECT_EQ(line.PortReceive(), 'c');
  EXPECT_FALSE(line.InputPending());

  // Three answers of 9, one short of the 10 the door waits for, and then the full room again.
  line.HoldTxFree(9, 3);
  EXPECT_EQ(line.PortTxFree(), 9);
  EXPECT_EQ(line.PortTxFree(), 9);
  EXPECT_EQ(line.PortTxFree(), 9);
  EXPECT_EQ(line.PortTxFree(), kLineQueueSize);
  // Without a count the value holds until it is changed. At 0 a send is refused, and -1 lifts the
  // hold.
  line.HoldTxFree(0);
  EXPECT_EQ(line.PortSend('x'), -1);
  line.HoldTxFree(-1);
  EXPECT_GE(line.PortSend('o'), 10);
  // The refused x is not in the output.
  EXPECT_EQ(line.TakeOutput(), "o");

  line.DropCarrier();
  EXPECT_FALSE(line.PortCarrier());
  line.PortSetDtr(false);
  EXPECT_EQ(line.stats.dtrDrops, 1);
  EXPECT_FALSE(line.Dtr());
}

TEST(FakeCallerLine, ClosedLineTakesNoOutputAndResumingDropsPendingInput) {
  FakeCallerLine line;
  // A line that was not opened yet refuses output just as a suspended one does.
  EXPECT_EQ(line.PortSend('x'), -1);
  line.PortOpen("38400N81");
  line.PortClose();
  EXPECT_TRUE(line.IsSuspended());
  EXPECT_EQ(line.PortSend('y'), -1);
  const uint8_t run[2] = {'r', 'r'};
  EXPECT_EQ(line.PortWrite(run, 2), -1);
  // Calls are counted, not bytes: x, y and the run of two make 3.
  EXPECT_EQ(line.stats.sendsWhileClosed, 3);
  line.QueueInput("\x18\x18");
  // Due only after five empty reads, so it has not arrived when the line is resumed. The flush
  // drops the two bytes before it and leaves this one.
  line.QueueInput("later", 5);
  line.PortOpen("38400N81");
  EXPECT_EQ(line.stats.opens, 2);
  EXPECT_EQ(line.stats.closes, 1);
  // Two opens but one flush: only taking the line back after a close drops input.
  EXPECT_EQ(line.stats.flushes, 1);
  EXPECT_TRUE(line.InputPending());  // what comes later is kept
  EXPECT_EQ(line.output(), "");

  FakeCallerLine failing;
  failing.SetOpenResult(kPortCannotOpen);
  EXPECT_EQ(failing.PortOpen("38400N81"), kPortCannotOpen);
  EXPECT_FALSE(failing.IsOpen());
}

}  // namespace
}  // namespace tw
