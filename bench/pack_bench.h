// twbench pack: the built-in packer against the shipped external archiver
// command (`7zz a -tzip -mx=1`) on the same packet, in alternating pairs: the
// times, the sizes, the Deflate level each level would give, the thread count
// and the machine's load.
#pragma once

namespace tw::bench {

int PackBenchMain(int argc, char** argv);

}  // namespace tw::bench
