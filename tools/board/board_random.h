// A small deterministic random source for board content. The standard
// distributions differ between library versions, so the board's content would
// change with the compiler; this one gives the same numbers everywhere.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tw {

class BoardRandom {
 public:
  explicit BoardRandom(uint64_t seed) : state_(seed) {}

  // splitmix64
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 .. n-1 (0 when n <= 0).
  int Below(int n) { return n <= 0 ? 0 : static_cast<int>(Next() % static_cast<uint64_t>(n)); }
  int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
  bool Percent(int p) { return Below(100) < p; }

  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[static_cast<size_t>(Below(static_cast<int>(items.size())))];
  }
  char PickChar(std::string_view s) {
    return s.empty() ? '\0' : s[static_cast<size_t>(Below(static_cast<int>(s.size())))];
  }

  // An independent stream for one part of the board, so that changing one
  // part (say the number of messages) leaves the others as they were.
  BoardRandom Fork(uint64_t salt) const { return BoardRandom(state_ ^ (salt * 0xD1B54A32D192ED03ull)); }

 private:
  uint64_t state_;
};

}  // namespace tw
