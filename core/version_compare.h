#pragma once

// Comparing dotted version texts ("6.1.0.640"). Two rules are in use, each
// kept where stored data relies on it; both give <0, 0 or >0, compare number
// by number ("6.10" > "6.9") and count missing numbers as 0 ("6.1" == "6.1.0.0").

#include <string_view>

namespace kelo {

// Every dot-separated piece counts; a piece that is not wholly a number counts
// as 0, so "1 beta" compares as "0". The adverts' program ranges use this rule.
int CompareVersionsPieceByPiece(std::string_view a, std::string_view b);

// Only the numbers before a suffix count: "6.1 beta" compares as "6.1". At most
// `parts` numbers are compared (0: all). The install script uses this rule.
int CompareVersionsUpToSuffix(std::string_view a, std::string_view b, int parts = 0);

}  // namespace kelo
