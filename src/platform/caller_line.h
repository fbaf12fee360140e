// The caller's line: the serial kit's operations (PortOpen, PortSend, ...)
// on a Linux descriptor.
//
// The port setting (TARNWICK_PORT, or what the door takes from DOOR32.SYS or
// the drop file's COM port) chooses where the caller is:
//   "stdio"          standard input and output (a BBS bridging its telnet
//                    session, or a pty);
//   "fd:N"           an inherited descriptor N (socket, pipe or tty);
//   "telnet:fd:N"    descriptor N carrying a raw telnet session, which the
//                    line speaks itself;
//   "telnet:stdio"   the same on standard input and output;
//   "/dev/..."       a serial device or pty slave, set from the line settings.
//
// Output goes into the line's own 1024-byte transmit queue, drained with
// non-blocking writes whenever PortSend, PortTxFree, PortReceive or
// PortCarrier is called, so the door's "wait for 10 free bytes" and "drain
// until 1024 are free" work as with a UART. On a telnet line the queue holds
// the bytes as they go on the wire (0xFF doubled, answers to the client's
// negotiation among them). Once the peer has gone the queue is thrown away
// and reported empty, so nothing waits on a dead line.
#pragma once

#include <poll.h>
#include <termios.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

class LineCodec;
class TelnetSession;

inline constexpr int kLineQueueSize = 1024;

// Non-zero results of PortOpen.
enum PortError : int {
  kPortOk = 0,
  kPortBadSettings = 1,    // a device's line-settings text is unreadable or names an unknown speed
  kPortCannotOpen = 2,     // the device cannot be opened
  kPortNotTerminal = 3,    // the device is not a terminal, or refuses the settings
  kPortBadDescriptor = 4,  // the descriptor of "fd:N" or of standard input/output is not open
  kPortUnknownLine = 5,    // TARNWICK_PORT, or the drop file's COM port, names no line
  kPortBadDoor32 = 6,      // DOOR32.SYS cannot be read or is garbled
};

class CallerLine {
 public:
  virtual ~CallerLine() = default;

  // 0, or a PortError. After PortClose it takes the suspended line back and
  // throws away what the caller (or a transfer protocol) sent meanwhile.
  virtual int PortOpen(std::string_view settings) = 0;
  // Output leaves only while the modem asserts clear-to-send (devices only).
  virtual void PortRequireCts() = 0;
  // Free queue space after queuing the byte, or -1 when the queue was full
  // (the byte is dropped) or the line is not open.
  virtual int PortSend(uint8_t byte) = 0;
  // Queues as many of the count bytes as the queue has room for, in one go,
  // and returns how many that was (0 when it is full), or -1 when the line is
  // not open. Once the peer has gone every byte is taken and thrown away.
  virtual int PortWrite(const uint8_t* bytes, int count) = 0;
  // The next received byte, 0 when nothing is waiting.
  virtual int PortReceive() = 0;
  virtual void PortSetDtr(bool on) = 0;
  // Suspends the line: the descriptor stays open for a transfer program and
  // PortOpen takes it back. It is closed when the object is destroyed.
  virtual void PortClose() = 0;
  // Free bytes in the transmit queue; kLineQueueSize when it is empty.
  virtual int PortTxFree() = 0;
  virtual bool PortCarrier() = 0;

  // What a wait for the caller watches instead of sleeping (at most two
  // entries): the input for a key or a hang-up, and the output for room
  // while the queue holds bytes. None once the peer has gone (a hung-up
  // descriptor is always ready, so the wait would spin), while the line is
  // not open, and for fakes, whose waits sleep.
  virtual int WaitDescriptors(pollfd* fds) {
    (void)fds;
    return 0;
  }

  // Standard input and output of a transfer program. They are the same
  // descriptor except on a stdio line whose input and output differ.
  virtual int ChildInputFd() const = 0;
  virtual int ChildOutputFd() const = 0;
  int ChildFd() const { return ChildInputFd(); }

  // The wire protocol of the line (telnet), or null for a clean line. A
  // transfer program never runs on a line that has one: the door relays
  // between the program and the line's descriptors through it.
  virtual LineCodec* Codec() { return nullptr; }

  virtual bool IsTerminal() const = 0;
  // A serial device opened by the door: only there the modem string is sent.
  virtual bool IsDevice() const = 0;
  // Between PortClose and the next PortOpen.
  virtual bool IsSuspended() const = 0;
  // Whether the caller has gone, looked at without reading the line (a
  // transfer program owns its input): DCD low on a device with modem lines,
  // a hang-up or error on a socket, pipe or pty.
  virtual bool HungUpWithoutReading() = 0;
  // Discards pending input and whatever keeps arriving until the line has
  // been quiet for quietMs (at most five times that long in all).
  virtual void FlushInput(int quietMs) = 0;
  // Gives the terminal its own settings and the descriptors their own flags
  // back (before the door ends, or before a program that uses the terminal).
  // The next port operation on an open line sets the door's modes again.
  virtual void RestoreTerminal() = 0;
};

// A line-settings text such as "38400N81": speed, parity N, E or O, data
// bits 5 to 8, stop bits 1 or 2. Letters in either case; trailing blanks and
// NULs of the fixed field are ignored.
struct LineSettings {
  int speed = 0;
  char parity = 'N';
  int dataBits = 8;
  int stopBits = 1;
};
std::optional<LineSettings> ParseLineSettings(std::string_view text);

// The terminal mode for a serial device: raw 8-bit-clean input and output,
// the settings' speed, parity, data and stop bits, carrier watched by the
// door rather than the driver (CLOCAL), no hang-up on close (HUPCL
// cleared), and hardware flow control when asked for. `base` is the mode
// the device had.
termios DeviceMode(const termios& base, const LineSettings& settings, bool requireCts);

// The device of a drop file's COM port digit: '1' -> /dev/ttyS0; empty when
// the character is not 1 to 9.
std::string ComPortDevice(char dropFileComPort);

// The port setting a call uses: TARNWICK_PORT as given, or, when it is
// unset or empty, the device of the drop file's COM port (empty when that
// names none).
std::string ResolvePortSetting(std::string_view portEnv, char dropFileComPort);

// Where the caller is, read once per call from the port setting, so that the
// caller's line and the check that the sysop's console is not that line look
// at the same thing.
struct PortChoice {
  enum class Kind { kNone, kStreams, kDescriptor, kDevice };
  Kind kind = Kind::kNone;
  int fd = -1;        // kDescriptor
  std::string path;   // kDevice
  bool telnet = false;
  int error = kPortUnknownLine;  // kPortOk once it names a line; else what PortOpen reports

  // The descriptor the caller's input comes on (0 for standard input), -1
  // for a device or no line.
  int InputFd() const;
};
// A setting text. A malformed descriptor number names no line (never
// descriptor 0).
PortChoice ParsePortSetting(std::string_view setting);
PortChoice FailedPortChoice(int error);

bool IsOpenDescriptor(int fd);
// An open descriptor that a caller can be on as DOOR32.SYS hands it: a socket
// or a terminal, never a file or pipe that happens to have the number.
bool IsSocketOrTerminal(int fd);

// The line of a choice; one that names nothing still gives a line, whose
// PortOpen reports the choice's error.
std::unique_ptr<CallerLine> MakeCallerLine(const PortChoice& choice);
// The line named by TARNWICK_PORT (portEnv may be null), or the drop file's
// COM port when it is unset or empty.
std::unique_ptr<CallerLine> MakeCallerLine(const char* portEnv, char dropFileComPort);

class SystemCallerLine : public CallerLine {
 public:
  // Caller on two descriptors that stay open when the line is destroyed
  // (standard input and output).
  static std::unique_ptr<SystemCallerLine> ForStreams(int inFd, int outFd);
  // Caller on one inherited descriptor, closed when the line is destroyed.
  static std::unique_ptr<SystemCallerLine> ForDescriptor(int fd);
  // A serial device (or pty slave), opened by PortOpen.
  static std::unique_ptr<SystemCallerLine> ForDevice(std::string path);
  // A line that cannot be opened; PortOpen returns error.
  static std::unique_ptr<SystemCallerLine> Unusable(int error);

  // From now on the line speaks telnet on its descriptors (before the first
  // PortOpen, which sends the door's offers; a reopened line keeps its state).
  void SpeakTelnet();
  LineCodec* Codec() override;

  ~SystemCallerLine() override;
  SystemCallerLine(const SystemCallerLine&) = delete;
  SystemCallerLine& operator=(const SystemCallerLine&) = delete;

  // Quiet time of the input flush when PortOpen resumes a suspended line
  // (150 ms: a protocol's trailing bytes come within milliseconds of its
  // end, so a longer quiet time only keeps the caller waiting).
  void SetResumeFlushMs(int ms) { resumeFlushMs_ = ms; }

  int PortOpen(std::string_view settings) override;
  void PortRequireCts() override;
  int PortSend(uint8_t byte) override;
  int PortWrite(const uint8_t* bytes, int count) override;
  int PortReceive() override;
  void PortSetDtr(bool on) override;
  void PortClose() override;
  int PortTxFree() override;
  bool PortCarrier() override;
  bool HungUpWithoutReading() override;
  int WaitDescriptors(pollfd* fds) override;

  int ChildInputFd() const override { return inFd_; }
  int ChildOutputFd() const override { return outFd_; }
  bool IsTerminal() const override { return isTerminal_; }
  bool IsDevice() const override { return kind_ == Kind::kDevice; }
  bool IsSuspended() const override { return suspended_; }
  void FlushInput(int quietMs) override;
  void RestoreTerminal() override;

 private:
  enum class Kind { kStreams, kDescriptor, kDevice, kUnusable };
  struct SavedTerminal {
    int fd = -1;
    termios mode{};
  };

  SystemCallerLine(Kind kind, int inFd, int outFd);
  int OpenDevice();
  bool Active() const { return open_ && !suspended_; }
  bool Arm();
  bool ApplyDeviceMode();
  void RestoreFlags();
  void RestoreModes();
  void Pump();
  void WriteQueued();
  void ReadAvailable();
  void CheckModemLines();
  void MarkDead();
  void QueueWire(std::string_view wire);
  void MoveAnswers();

  Kind kind_;
  int inFd_ = -1;
  int outFd_ = -1;
  std::string path_;
  int unusableError_ = kPortOk;
  LineSettings settings_;

  bool open_ = false;
  bool suspended_ = false;
  bool armed_ = false;  // non-blocking flags and the door's terminal modes are set
  bool dead_ = false;   // the peer has gone: sticky for the rest of the call
  bool isTerminal_ = false;
  bool inIsSocket_ = false;
  bool outIsSocket_ = false;
  bool outIsTerminal_ = false;  // a terminal's writes raise no SIGPIPE
  bool hasModemLines_ = false;
  bool carrierDetect_ = true;  // DCD as last read, devices with modem lines only
  bool ctsRequired_ = false;
  // PortCarrier has just looked at the line and nothing else has happened
  // since: the PortReceive that follows takes what that look read.
  bool lookFresh_ = false;
  int resumeFlushMs_ = 150;

  int savedInFlags_ = -1;
  int savedOutFlags_ = -1;
  std::array<SavedTerminal, 2> terminals_{};  // the original modes, taken once
  int terminalCount_ = 0;

  std::array<uint8_t, kLineQueueSize> tx_{};
  int txHead_ = 0;
  int txCount_ = 0;
  int64_t lastTxProgressMs_ = 0;

  std::array<uint8_t, kLineQueueSize> rx_{};
  int rxStart_ = 0;
  int rxEnd_ = 0;
  bool lastWasCr_ = false;

  std::unique_ptr<TelnetSession> telnet_;
  bool offered_ = false;
  std::string answers_;  // wire bytes owed to the client that did not fit into the queue yet
  std::string decoded_;
  std::string reply_;
  std::string encoded_;
};

// A scripted line for tests of the door.
class FakeCallerLine : public CallerLine {
 public:
  struct Stats {
    int opens = 0;
    int closes = 0;
    int ctsRequests = 0;
    int dtrDrops = 0;
    int dtrRaises = 0;
    int flushes = 0;
    int restores = 0;
    int sendsWhileClosed = 0;  // PortSend or PortWrite while the line was not open: a fault in the caller
    int writes = 0;            // PortWrite calls that queued bytes
    std::string lastSettings;
  };
  Stats stats;

  // Bytes the caller types. A chunk becomes readable once the chunks before
  // it are used up and PortReceive has then been called afterPolls times.
  void QueueInput(std::string_view bytes, int afterPolls = 0);
  bool InputPending() const { return !input_.empty(); }
  const std::string& output() const { return output_; }
  std::string TakeOutput();

  void SetCarrier(bool present) { carrier_ = present; }
  void DropCarrier() { carrier_ = false; }
  // Asked at every carrier check instead of the set carrier, while set (a
  // hang-up, or the host's signal, at a chosen check).
  void SetCarrierCheck(std::function<bool()> check) { carrierCheck_ = std::move(check); }
  // PortTxFree (and PortSend's result) report `freeBytes` for the next
  // `polls` calls of PortTxFree, for ever when polls is negative.
  void HoldTxFree(int freeBytes, int polls = -1);
  void SetOpenResult(int result) { openResult_ = result; }
  void SetTerminal(bool terminal) { terminal_ = terminal; }
  void SetDevice(bool device) { device_ = device; }
  void SetChildFds(int inFd, int outFd) {
    childIn_ = inFd;
    childOut_ = outFd;
  }
  bool IsOpen() const { return open_ && !suspended_; }
  bool Dtr() const { return dtr_; }

  int PortOpen(std::string_view settings) override;
  void PortRequireCts() override { ++stats.ctsRequests; }
  int PortSend(uint8_t byte) override;
  int PortWrite(const uint8_t* bytes, int count) override;
  int PortReceive() override;
  void PortSetDtr(bool on) override;
  void PortClose() override;
  int PortTxFree() override;
  bool PortCarrier() override { return carrierCheck_ ? carrierCheck_() : carrier_; }
  bool HungUpWithoutReading() override { return !carrier_; }

  int ChildInputFd() const override { return childIn_; }
  int ChildOutputFd() const override { return childOut_; }
  bool IsTerminal() const override { return terminal_; }
  bool IsDevice() const override { return device_; }
  bool IsSuspended() const override { return suspended_; }
  void FlushInput(int quietMs) override;
  void RestoreTerminal() override { ++stats.restores; }

 private:
  struct Chunk {
    std::string bytes;
    int afterPolls = 0;
  };
  std::deque<Chunk> input_;
  std::string output_;
  bool open_ = false;
  bool suspended_ = false;
  bool carrier_ = true;
  std::function<bool()> carrierCheck_;
  bool dtr_ = true;
  bool terminal_ = false;
  bool device_ = false;
  int openResult_ = kPortOk;
  int heldFree_ = -1;
  int heldPolls_ = -1;
  int childIn_ = -1;
  int childOut_ = -1;
};

}  // namespace tw
