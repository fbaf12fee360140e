/*
 * Compresses a stream block by block on a pool of threads, while the thread that calls Compress
 * does the reading, ordering and writing. Jobs go to the workers through queue_, Work runs each
 * through its thread's own BlockDeflater, and Compress waits for the oldest job before writing it,
 * so pieces come out in input order whichever worker ends first. One mutex guards the queue, the
 * stop flag and each job's done mark. Calls to Compress on one object must not overlap, as each
 * clears the shared queue when it leaves.
 */
#include "shared/parallel_deflate.h"

#include <pthread.h>
#include <signal.h>
#include <zlib.h>

#include <algorithm>

namespace tw {

namespace {

// One worker's compressor, reused from block to block.
class BlockDeflater {
 public:
  explicit BlockDeflater(int level) {
    // Negative window bits ask for raw Deflate with a 32 KB window: no zlib header or trailer,
    // which would stand between the joined pieces.
    ok_ = deflateInit2(&z_, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~BlockDeflater() {
    if (ok_) deflateEnd(&z_);
  }
  BlockDeflater(const BlockDeflater&) = delete;
  BlockDeflater& operator=(const BlockDeflater&) = delete;

  bool Run(const std::string& dictionary, const std::string& input, bool last, std::string& output) {
    if (!ok_ || deflateReset(&z_) != Z_OK) return false;
    if (!dictionary.empty() &&
        deflateSetDictionary(&z_, reinterpret_cast<const Bytef*>(dictionary.data()),
                             static_cast<uInt>(dictionary.size())) != Z_OK) {
      return false;
    }
    // deflateBound allows for one finishing call, so spare bytes are added for the sync flush; the
    // loop doubles the buffer should it still fall short.
    output.resize(deflateBound(&z_, static_cast<uLong>(input.size())) + 64);
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    z_.avail_in = static_cast<uInt>(input.size());
    size_t used = 0;
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
      z_.next_out = reinterpret_cast<Bytef*>(output.data() + used);
      z_.avail_out = static_cast<uInt>(output.size() - used);
      int rc = deflate(&z_, flush);
      used = output.size() - z_.avail_out;
      if (rc == Z_STREAM_ERROR) return false;
      // A sync flush is over only when output space is left, since a full buffer may hide bytes
      // still pending; the last block must reach the stream's end.
      if (last ? rc == Z_STREAM_END : (z_.avail_in == 0 && z_.avail_out > 0)) break;
      output.resize(output.size() * 2);
    }
    output.resize(used);
    return true;
  }

 private:
  z_stream z_{};
  bool ok_ = false;
};

}  // namespace

int DefaultPackThreads() {
  unsigned cores = std::thread::hardware_concurrency();
  // The core count may be reported as 0 when unknown, and half of 1 is 0 too, so both give 1; 6
  // cores give 3.
  return std::max(1, static_cast<int>(cores / 2));
}

ParallelDeflate::ParallelDeflate(int level, int threads) : level_(level) {
  // The workers start with every signal blocked, so that SIGTERM, SIGCHLD and
  // the rest go to the door's own thread and its handlers.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  for (int i = 0; i < std::max(1, threads); ++i) workers_.emplace_back([this] { Work(); });
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

ParallelDeflate::~ParallelDeflate() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock, or a worker that has just found nothing to do could miss the wakeup and
    // never be joined.
    stop_ = true;
  }
  ready_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void ParallelDeflate::Work() {
  BlockDeflater deflater(level_);
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ready_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (stop_) return;
      job = queue_.front();
      queue_.pop_front();
    }
    // The lock is not held here, so blocks compress side by side; the caller reads the results
    // only after it has seen done under the mutex.
    bool ok = deflater.Run(job->dictionary, job->input, job->last, job->output);
    uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(job->input.data()), static_cast<uInt>(job->input.size())));
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job->ok = ok;
      job->crc = crc;
      job->done = true;
    }
    finished_.notify_all();
  }
}

void ParallelDeflate::Submit(std::shared_ptr<Job> job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(job));
  }
  ready_.notify_one();
}

void ParallelDeflate::Wait(const Job& job) {
  std::unique_lock<std::mutex> lock(mutex_);
  finished_.wait(lock, [&] { return job.done; });
}

bool ParallelDeflate::Compress(const std::function<int64_t(uint8_t*, size_t)>& read,
                               const std::function<bool(const uint8_t*, size_t)>& write,
                               const std::function<void()>& poll, Result& result) {
  result = Result{};
  // Jobs waiting to be written, oldest first. If poll throws, the queue is
  // emptied of jobs not yet taken, and those running finish on their own
  // copies of the bytes.
  std::deque<std::shared_ptr<Job>> inFlight;
  struct Drop {
    ParallelDeflate& self;
    ~Drop() {
      std::lock_guard<std::mutex> lock(self.mutex_);
      self.queue_.clear();
    }
  } drop{*this};
  const size_t window = 2 * workers_.size();
  bool failed = false;

  auto readBlock = [&](std::string& block) {
    block.resize(kBlockSize);
    size_t got = 0;
    // Short reads are joined, so only the input's final block can be below 128 KB. After such a
    // block read is called once more and must report the end again.
    while (got < kBlockSize) {
      int64_t n = read(reinterpret_cast<uint8_t*>(block.data() + got), kBlockSize - got);
      if (n < 0) return false;
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    block.resize(got);
    return true;
  };
  auto writeOldest = [&] {
    std::shared_ptr<Job> job = inFlight.front();
    inFlight.pop_front();
    Wait(*job);
    if (!job->ok || !write(reinterpret_cast<const uint8_t*>(job->output.data()), job->output.size())) return false;
    result.crc = result.size == 0 ? job->crc
                                  : static_cast<uint32_t>(crc32_combine(result.crc, job->crc,
                                                                        static_cast<z_off_t>(job->input.size())));
    result.size += job->input.size();
    result.compressed += job->output.size();
    return true;
  };

  // One block read ahead, so that the last one is known when it is sent.
  std::string pending;
  if (!readBlock(pending)) return false;
  std::string dictionary;
  for (;;) {
    std::string next;
    // pending is empty here only for an empty input, which still sends one empty last job and so
    // yields a valid stream.
    if (!pending.empty() && !readBlock(next)) {
      failed = true;
      break;
    }
    auto job = std::make_shared<Job>();
    job->dictionary = dictionary;
    // 300 KB make blocks of 128, 128 and 44 KB; reading nothing after the third marks it as last.
    job->last = next.empty();
    const size_t keep = std::min(kDictionarySize, pending.size());
    if (pending.size() >= kDictionarySize) {
      dictionary.assign(pending, pending.size() - keep, keep);
    } else {
      dictionary = (dictionary + pending).substr(dictionary.size() + pending.size() > kDictionarySize
                                                     ? dictionary.size() + pending.size() - kDictionarySize
                                                     : 0);
    }
    job->input = std::move(pending);
    inFlight.push_back(job);
    Submit(job);
    if (poll) poll();
    // With 4 workers the oldest job is written once 8 are out; after the last block everything is
    // drained.
    while (inFlight.size() >= window || (job->last && !inFlight.empty())) {
      if (!writeOldest()) return false;
    }
    if (job->last) break;
    pending = std::move(next);
  }
  while (!failed && !inFlight.empty()) {
    if (!writeOldest()) return false;
  }
  if (failed) {
    for (auto& job : inFlight) Wait(*job);
    return false;
  }
  return true;
}

}  // namespace tw
