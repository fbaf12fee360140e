// The program version both programs show.
#pragma once

namespace tw {

// "2.00", a sharp s used as a beta sign, "27b".
inline constexpr char kVersionText[] =
    "2.00\xE1"
    "27b";

}  // namespace tw
