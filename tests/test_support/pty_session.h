// Runs a real program on a pseudo-terminal, as a caller's line or a sysop's
// terminal, so end-to-end tests can type and read what it shows.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

// The path of a program of this build, by name.
std::string ProgramPath(std::string_view name);

// Starts a program found along PATH in workDir with fd as its standard input
// and output and standard error on /dev/null (a protocol on the caller's
// side of a line); its pid, or -1.
pid_t StartOnDescriptor(const std::vector<std::string>& argv, const std::string& workDir, int fd);

class PtySession {
 public:
  // Starts argv[0] in workDir with the given environment added to a small
  // clean one (PATH, HOME, TERM=dumb). A name without a slash is one of the
  // programs of this build ("tarnwick", "sysman").
  PtySession(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
             const std::string& workDir);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  void Send(std::string_view bytes);
  // Reads until the output since the last Mark() contains text; false on timeout or exit.
  bool WaitFor(std::string_view text, int timeoutMs = 5000);
  // Reads whatever arrives within ms.
  void Drain(int ms);
  // Output since the start, and since the last mark.
  const std::string& Output() const { return output_; }
  std::string SinceMark() const { return output_.substr(mark_); }
  void Mark() { mark_ = output_.size(); }
  // A mark at an offset of Output(), e.g. just after a text already found.
  void MarkAt(size_t offset) { mark_ = offset < output_.size() ? offset : output_.size(); }
  size_t MarkOffset() const { return mark_; }
  // Runs a program on the caller's side of the line (a ZMODEM receiver, say)
  // in workDir, relaying between it and the line until it ends. What the line
  // carries meanwhile is kept in the output too. Its exit status, -1 on timeout.
  int RunPeer(const std::vector<std::string>& argv, const std::string& workDir, int timeoutMs = 60000);
  // Sets the terminal's window size; the program gets SIGWINCH.
  void Resize(int rows, int columns);
  // Hangs up: closes the master side, as a caller dropping the line.
  void HangUp();
  // Waits for the program to end; its exit code, or -1 on timeout (it is then killed), 128+n for a signal.
  int Wait(int timeoutMs = 10000);
  int masterFd() const { return master_; }
  pid_t pid() const { return pid_; }

 private:
  bool ReadSome(int timeoutMs);
  int master_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
  bool exited_ = false;
  std::string output_;
  size_t mark_ = 0;
};

}  // namespace tw
