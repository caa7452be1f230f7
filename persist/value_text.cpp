/*
 * Converts numbers and sets to and from text without the user's locale. Floats go through
 * std::to_chars and std::from_chars, so "." is always the separator, and NaN and the infinities
 * are written and read as the words NAN, INF and -INF. FormatFixedFloat checks its fixed text by
 * reading it back with ParseFloat. Sets are bit masks over at most the first 64 names of a
 * TXEnumInfo, written in brackets and read back by name.
 */
#include "persist/value_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "core/text.h"

namespace kelo {

std::string FormatGeneralFloat(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  char buf[64];
  // Precision 15 caps the significant digits, so 0.1 gives "0.1"; a double that needs 16 or 17
  // digits does not read back bit for bit.
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  return std::string(buf, r.ptr);
}

std::string FormatFixedFloat(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  char buf[400];
  // Below 1e18 the integer part has at most 18 digits; with 18 fraction digits this fits the
  // buffer easily.
  if (std::fabs(value) < 1e18) {
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 18);
    std::string text(buf, r.ptr);
    double back = 0;
    // The fixed text is kept only if it reads back as the same double. For example, 1e-30 rounds
    // to all zeros at 18 fraction digits, reads back as 0 and so takes the scientific form.
    if (ParseFloat(text, back) && back == value) return text;
  }
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 18);
  return std::string(buf, r.ptr);
}

bool ParseInteger(std::string_view text, int64_t& value) {
  text = TrimView(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (!text.empty() && text.front() == '$') {
    base = 16;
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  uint64_t magnitude = 0;
  // from_chars into an unsigned type refuses a second sign, so "--5" fails, and it fails on a
  // magnitude beyond uint64_t.
  auto r = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
  // An unsigned hexadecimal value of up to 32 bits is read as a 32-bit two's complement, so
  // $80000000 gives -2147483648. A signed or wider hexadecimal value takes the 64-bit path below.
  if (base == 16 && !negative && magnitude <= UINT32_MAX) {
    // "$FFFFFFFF" is the 32-bit pattern, as the toolkit writes negative values in hexadecimal.
    value = magnitude > INT32_MAX ? static_cast<int64_t>(static_cast<int32_t>(magnitude)) : static_cast<int64_t>(magnitude);
    return true;
  }
  if (negative) {
    // The magnitude may reach 2^63 because -9223372036854775808 fits. Unsigned 0 - magnitude then
    // wraps to exactly that bit pattern.
    if (magnitude > uint64_t{1} << 63) return false;
    value = static_cast<int64_t>(0 - magnitude);
  } else {
    if (magnitude > static_cast<uint64_t>(INT64_MAX)) return false;
    value = static_cast<int64_t>(magnitude);
  }
  return true;
}

bool ParseFloat(std::string_view text, double& value) {
  text = TrimView(text);
  if (SameText(text, "NAN")) {
    value = std::nan("");
    return true;
  }
  if (SameText(text, "INF") || SameText(text, "+INF")) {
    value = HUGE_VAL;
    return true;
  }
  if (SameText(text, "-INF")) {
    value = -HUGE_VAL;
    return true;
  }
  // from_chars does not accept a leading '+', so it is removed first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // This refuses "nan", "infinity" and similar words that from_chars would read, so only the
  // spellings above give NaN and infinities.
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '-' ||
                        text.front() == '.'))
    return false;
  // The whole text must be used, so "1.5x" fails. A value outside the double range also fails.
  auto r = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

std::string FormatSet(const TXEnumInfo& elements, int64_t bits, std::string_view separator) {
  std::string text = "[";
  bool first = true;
  // A bit with no name below index 64 is dropped. For example, names {a,b,c} with bits 5 give
  // "[a,c]".
  for (size_t i = 0; i < elements.names.size() && i < 64; ++i) {
    if (!(static_cast<uint64_t>(bits) & (uint64_t{1} << i))) continue;
    if (!first) text += separator;
    text += elements.names[i];
    first = false;
  }
  return text + "]";
}

bool ParseSet(const TXEnumInfo& elements, std::string_view text, int64_t& bits) {
  text = TrimView(text);
  // "[]" and "[ ]" are valid and give 0.
  if (text.size() < 2 || text.front() != '[' || text.back() != ']') return false;
  text = TrimView(text.substr(1, text.size() - 2));
  uint64_t result = 0;
  while (!text.empty()) {
    size_t comma = text.find(',');
    std::string_view name = TrimView(text.substr(0, comma));
    // A repeated name sets the same bit again. On any failure, bits keeps its old value.
    int index = elements.Find(name);
    if (index < 0 || index >= 64) return false;
    result |= uint64_t{1} << index;
    if (comma == std::string_view::npos) break;
    text = text.substr(comma + 1);
    if (TrimView(text).empty()) return false;  // "[a,]"
  }
  bits = static_cast<int64_t>(result);
  return true;
}

}  // namespace kelo
