#pragma once

// Value texts shared by the object-text formats: numbers written and read
// independently of the user's locale ("." is always the decimal separator),
// and sets as element names in brackets.

#include <cstdint>
#include <string>
#include <string_view>

#include "persist/reflection.h"

namespace kelo {

// General format with up to 15 significant digits ("2.5", "1e+20").
std::string FormatGeneralFloat(double value);
// Fixed notation with 18 fraction digits ("0.500000000000000000"); values
// this notation cannot carry exactly (very large or very small ones) use an
// exponent with 18 fraction digits instead.
std::string FormatFixedFloat(double value);

// Whole-text conversions; surrounding blanks are allowed, nothing else.
// ParseInteger accepts an optional sign and decimal digits, or "$" and hexadecimal digits.
bool ParseInteger(std::string_view text, int64_t& value);
// Any decimal notation with an optional exponent; also "NAN", "INF", "-INF".
bool ParseFloat(std::string_view text, double& value);

// Set bits as "[a,b]" (separator ",") or "[a, b]" (separator ", ").
std::string FormatSet(const TXEnumInfo& elements, int64_t bits, std::string_view separator);
// Reads "[a,b]" with any blanks; false on bad syntax or an unknown element.
bool ParseSet(const TXEnumInfo& elements, std::string_view text, int64_t& bits);

}  // namespace kelo
