/*
 * Builds a scratch board, runs the programs on ptys in its node directory and reads back the files
 * they leave. A DoorRun builds its board when constructed; Start() must come before Type(), which
 * uses the session Start() stores. The free functions work on the board's host paths or through a
 * DosFileSystem mapped onto them, so tests can change the configuration before a call and decode
 * the stored user after it.
 */
#include "e2e/door_run.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "shared/door_config.h"
#include "shared/host_config.h"

namespace tw {

BoardOptions RemoteCallerBoard() {
  BoardOptions o;
  o.remote = true;
  o.conferences = 5;
  o.messagesPerConference = 12;
  o.linesPerMessage = 6;
  return o;
}

// The arguments win over the options: dir and remote are overwritten here, whatever the caller
// set. A board that cannot be built throws, so no test runs on half a board.
DoorRun::DoorRun(BoardOptions options, bool remoteCall) : remote(remoteCall) {
  options.dir = tmp.Path("board");
  options.remote = remoteCall;
  layout = BuildBoard(options);
  if (!layout.ok()) throw std::runtime_error("board: " + layout.error);
}

PtySession& DoorRun::Start(const std::map<std::string, std::string>& extraEnv) {
  door = StartProgram("tarnwick", {}, extraEnv);
  return *door;
}

std::unique_ptr<PtySession> DoorRun::StartProgram(const std::string& name, const std::vector<std::string>& args,
                                                  const std::map<std::string, std::string>& extraEnv) const {
  std::map<std::string, std::string> env;
  for (const auto& [k, v] : layout.environment) env[k] = v;
  if (remote && name == "tarnwick") env["TARNWICK_PORT"] = "stdio";
  // Applied last, so extraEnv can replace the board's settings and the port as well.
  for (const auto& [k, v] : extraEnv) env[k] = v;
  std::vector<std::string> argv{name};
  argv.insert(argv.end(), args.begin(), args.end());
  return std::make_unique<PtySession>(argv, env, layout.nodeDir);
}

bool DoorRun::Type(const std::string& text, const std::string& expect, int timeoutMs) {
  door->Mark();
  door->Send(text);
  return door->WaitFor(expect, timeoutMs);
}

std::string DoorRun::File(const std::string& hostPath) const { return ReadHostFile(hostPath); }

bool HaveProgram(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool ScanListed(const std::string& out, int number, const std::string& name) {
  char head[16];
  // Conference 3 gives "    3  "; with the newline in front, a 3 inside a line or at the end of 13
  // does not match.
  std::snprintf(head, sizeof head, "%5d  ", number);
  return out.find("\n" + std::string(head) + name) != std::string::npos;
}

DosFileSystem BoardFiles(const BoardLayout& layout) {
  DosFileSystem board;
  board.MapDrive('C', layout.driveC);
  board.SetCurrentFromHost(layout.nodeDir);
  return board;
}

std::string ReceiveByCopy(const BoardLayout& layout, const std::string& from) {
  DosFileSystem board = BoardFiles(layout);
  HostConfig host;
  if (!ReadHostConfig(board, host).ok()) return "cannot read PCBOARD.DAT";
  DoorConfig config;
  if (!LoadConfig(board, host.homePath, host.highestConference, ConfigUser::kManager, config).ok()) {
    return "cannot read the door's configuration";
  }
  for (ProtocolEntry& p : config.protocols) p.receiveCommand = "cp " + from + " #F#";
  // All protocols were given the same command, so the first stands for the rest. A command over
  // 100 characters is refused before anything is saved.
  if (config.protocols.empty() || config.protocols[0].receiveCommand.size() > 100) return "no room for the command";
  return SaveConfig(board, config).ok() ? "" : "cannot save the door's configuration";
}

bool DoorRun::ReadStoredUser(HostUserData& user) const {
  return ReadUserFile(BoardFiles(layout), layout.nodeDosDir, user).ok();
}

int ReceiveWithRz(PtySession& door, const std::string& dir) {
  std::filesystem::create_directories(dir);
  return door.RunPeer({"rz", "-b", "-y"}, dir);
}

std::string Unpack(const std::string& packet, const std::string& dir) {
  std::filesystem::create_directories(dir);
  // The shell changes directory first, so packet must be an absolute path, and neither path may
  // contain a single quote.
  std::string cmd = "cd '" + dir + "' && 7zz x -y -bso0 -bsp0 '" + packet + "' >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0 ? dir : "";
}

}  // namespace tw
