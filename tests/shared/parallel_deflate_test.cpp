/*
 * Compresses generated input with the parallel compressor and proves the result by inflating it
 * with plain zlib and comparing bytes, size and checksum. Compress feeds a string through the read
 * callback and gathers what the write callback receives, and Inflate turns that back. The input
 * generators use fixed seeds, so a failure repeats. The last test makes the write, read and watch
 * callbacks fail in turn on one compressor, then expects that same object to work again.
 */
#include "shared/parallel_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <stdexcept>
#include <string>

namespace tw {
namespace {

// Window bits of -15 select raw deflate, with no zlib header or checksum, so damage that still
// decodes shows only when the caller compares the bytes. A truncated stream ends the loop with an
// error code instead of Z_OK and fails the Z_STREAM_END check.
std::string Inflate(const std::string& raw) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  std::string out;
  char buf[65536];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
  z.avail_in = static_cast<uInt>(raw.size());
  int rc;
  do {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(buf, sizeof buf - z.avail_out);
  } while (rc == Z_OK);
  EXPECT_EQ(rc, Z_STREAM_END);
  EXPECT_EQ(z.avail_in, 0u) << "bytes after the stream's end";
  inflateEnd(&z);
  return out;
}

struct Packed {
  bool ok = false;
  std::string stream;
  ParallelDeflate::Result result;
};

Packed Compress(ParallelDeflate& d, const std::string& input, size_t readSize = 70000) {
  Packed r;
  size_t at = 0;
  r.ok = d.Compress(
      [&](uint8_t* buf, size_t n) {
        // Caps each read at readSize, so the compressor must cope with short reads. With 100000
        // bytes of input and large requests it gets 70000, then 30000, then 0 for the end.
        n = std::min({n, readSize, input.size() - at});
        std::copy_n(input.data() + at, n, reinterpret_cast<char*>(buf));
        at += n;
        return static_cast<int64_t>(n);
      },
      [&](const uint8_t* bytes, size_t n) {
        r.stream.append(reinterpret_cast<const char*>(bytes), n);
        return true;
      },
      nullptr, r.result);
  return r;
}

std::string Text(size_t size, uint32_t seed) {
  static const char* words[] = {"the ", "message ", "reply ", "board ", "sysop ", "packet ", "offline ",
                                "reader ", "conference ", "caller ", "mail ", "\xE3", "QWK ", "door "};
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < size) s += words[rng() % (sizeof words / sizeof *words)];
  // The last word usually overshoots, so it is cut to give the exact size the block boundary cases
  // depend on.
  s.resize(size);
  return s;
}

// Each call restarts the same sequence, so a shorter result is a prefix of a longer one. In
// repeatAcross the last piece therefore begins by repeating the 200 bytes just before it, the
// first 100 of which lie before the block's start.
std::string Noise(size_t size) {
  std::mt19937 rng(7);
  std::string s(size, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// One ordinary stream whatever the size, the cut into blocks and the
// workers: an inflater reads it back whole and the joined CRC is the file's.
TEST(ParallelDeflate, MakesOneStreamAnyInflaterReads) {
  const size_t block = ParallelDeflate::kBlockSize;
  // Matches that reach back across a block's start only work with the
  // previous block as dictionary.
  std::string repeatAcross = Noise(block - 100) + Noise(200) + Noise(block);
  struct Case {
    const char* what;
    std::string input;
  } cases[] = {
      {"empty", ""},
      {"one byte", "x"},
      {"a block less one", Text(block - 1, 1)},
      {"exactly a block", Text(block, 2)},
      {"a block and one", Text(block + 1, 3)},
      {"many blocks", Text(9 * block + 12345, 4)},
      {"noise", Noise(3 * block + 7)},
      {"repeats across a block's start", repeatAcross},
  };
  for (int threads : {1, 3, 8}) {
    // One compressor serves all the cases, so state left over from one input would spoil the next.
    ParallelDeflate d(4, threads);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", threads " + std::to_string(threads));
      Packed r = Compress(d, c.input);
      ASSERT_TRUE(r.ok);
      EXPECT_EQ(Inflate(r.stream), c.input);
      EXPECT_EQ(r.result.size, c.input.size());
      EXPECT_EQ(r.result.compressed, r.stream.size());
      EXPECT_EQ(r.result.crc, crc32(0, reinterpret_cast<const Bytef*>(c.input.data()),
                                    static_cast<uInt>(c.input.size())));
    }
  }
}

TEST(ParallelDeflate, TheDictionaryKeepsTextSmall) {
  // Text cut into blocks packs nearly as well as in one piece.
  std::string text = Text(20 * ParallelDeflate::kBlockSize, 9);
  ParallelDeflate d(4, 4);
  Packed r = Compress(d, text);
  ASSERT_TRUE(r.ok);
  // Holds the buffer's capacity going into compress2 and the compressed length coming out.
  uLongf single = compressBound(static_cast<uLong>(text.size()));
  std::string one(single, '\0');
  ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(one.data()), &single, reinterpret_cast<const Bytef*>(text.data()),
                      static_cast<uLong>(text.size()), 4),
            Z_OK);
  EXPECT_LT(static_cast<double>(r.stream.size()), 1.02 * static_cast<double>(single));
}

TEST(ParallelDeflate, FailuresStopIt) {
  ParallelDeflate d(4, 4);
  const std::string input = Text(10 * ParallelDeflate::kBlockSize, 5);
  ParallelDeflate::Result result;
  int writes = 0;
  size_t at = 0;
  auto read = [&](uint8_t* buf, size_t n) {
    n = std::min(n, input.size() - at);
    std::copy_n(input.data() + at, n, reinterpret_cast<char*>(buf));
    at += n;
    return static_cast<int64_t>(n);
  };
  // A write that fails (a full disk).
  EXPECT_FALSE(d.Compress(read, [&](const uint8_t*, size_t) { return ++writes < 3; }, nullptr, result));
  // A read that fails.
  int reads = 0;
  EXPECT_FALSE(d.Compress([&](uint8_t*, size_t n) { return ++reads < 4 ? static_cast<int64_t>(n) : -1; },
                          [](const uint8_t*, size_t) { return true; }, nullptr, result));
  // The call ending from the watch between blocks (a lost carrier).
  at = 0;
  int polls = 0;
  EXPECT_THROW(d.Compress(read, [](const uint8_t*, size_t) { return true; },
                          [&] {
                            // The exception must leave Compress itself, not turn into a false
                            // result.
                            if (++polls == 5) throw std::runtime_error("carrier lost");
                          },
                          result),
               std::runtime_error);
  // And it packs again afterwards.
  Packed r = Compress(d, input);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(Inflate(r.stream), input);
}

}  // namespace
}  // namespace tw
