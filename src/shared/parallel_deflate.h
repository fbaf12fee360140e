// Deflate on several cores that still makes one ordinary Deflate stream: the
// input is cut into blocks, each compressed by a worker with the 32 KB before
// it as its dictionary and ended with a sync flush (the last with the
// stream's end), so the pieces join byte-aligned; their CRC-32s are joined
// with crc32_combine. Any inflater reads the result.
//
// Only the calling thread reads and writes: the workers get bytes and give
// bytes, block every signal, touch no file, and are all gone when the
// object is destroyed. Memory stays bounded whatever the input's size: at
// most two blocks a worker are in flight.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tw {

class ParallelDeflate {
 public:
  static constexpr size_t kBlockSize = 128 * 1024;
  static constexpr size_t kDictionarySize = 32 * 1024;

  ParallelDeflate(int level, int threads);
  ~ParallelDeflate();
  ParallelDeflate(const ParallelDeflate&) = delete;
  ParallelDeflate& operator=(const ParallelDeflate&) = delete;

  struct Result {
    uint32_t crc = 0;
    uint64_t size = 0;        // bytes read
    uint64_t compressed = 0;  // bytes written
  };
  // Reads the input to its end with read (bytes read, 0 at the end, -1 on
  // error) and hands the stream in order to write (false stops it); poll
  // runs between blocks (it may throw, which stops the workers cleanly).
  // False when a read or a write failed or zlib refused.
  bool Compress(const std::function<int64_t(uint8_t*, size_t)>& read,
                const std::function<bool(const uint8_t*, size_t)>& write, const std::function<void()>& poll,
                Result& result);

  int threads() const { return static_cast<int>(workers_.size()); }

 private:
  struct Job {
    std::string dictionary;
    std::string input;
    bool last = false;
    std::string output;
    uint32_t crc = 0;
    bool done = false;
    bool ok = false;
  };
  void Work();
  void Submit(std::shared_ptr<Job> job);
  void Wait(const Job& job);

  int level_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable ready_;     // a job to take, or stop
  std::condition_variable finished_;  // a job done
  std::deque<std::shared_ptr<Job>> queue_;
  bool stop_ = false;
};

// Half the machine's cores, at least 1: packing shares the machine with the
// other nodes.
int DefaultPackThreads();

}  // namespace tw
