// The cost of posting a reply against the size of the message base: the same
// number of replies, duplicate checking on, imported in-process into a base
// of few messages and into one of many. The cost must not grow with the base.
#pragma once

namespace tw::bench {

// twbench posting [--replies N] [--small N] [--large N] [--runs N] [--dir DIR] [--keep]
int PostingBenchMain(int argc, char** argv);

}  // namespace tw::bench
