/*
 * Converts between calendar dates with times of day and a double counting days since 30 December
 * 1899, the fraction being the time of day. Now returns the clock installed with SetClock when
 * there is one, otherwise local system time; passing an empty function to SetClock restores system
 * time. The mutex guards the shared g_clock between SetClock and Now.
 */
#include "core/clock.h"

#include <chrono>
#include <cmath>
#include <mutex>

namespace kelo {
namespace {

std::mutex g_clockLock;
std::function<double()> g_clock;

// Days from 1 January 1970 for a proleptic Gregorian date (Howard Hinnant's algorithm).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // Counts years from March, so January and February belong to the year before and a leap day
  // falls at the very end of the counted year.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& y, int& m, int& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long yy = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

constexpr long long kEpochOffset = 25569;  // days from 30 Dec 1899 to 1 Jan 1970

}  // namespace

double SystemNow() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  // localtime_r yields only whole seconds, so the milliseconds within the current second are taken
  // from the epoch count.
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                        local.tm_sec, static_cast<int>(ms));
}

double Now() {
  std::lock_guard guard(g_clockLock);
  return g_clock ? g_clock() : SystemNow();
}

void SetClock(std::function<double()> clock) {
  std::lock_guard guard(g_clockLock);
  g_clock = std::move(clock);
}

double EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
  double days = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kEpochOffset);
  // Example: 29 December 1899 at 12:00 gives days -1 and fraction 0.5, so the result is -1.5.
  double frac = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / 86400000.0;
  // Before the epoch the fraction still counts forward within the day.
  return days >= 0 ? days + frac : days - frac;
}

void DecodeDateTime(double value, int& year, int& month, int& day, int& hour, int& minute, int& second) {
  double whole = std::trunc(value);
  // The fraction is taken as a magnitude, so -1.5 decodes to day -1 at 12:00, matching
  // EncodeDateTime.
  double frac = std::fabs(value - whole);
  CivilFromDays(static_cast<long long>(whole) - kEpochOffset, year, month, day);
  long long ms = std::llround(frac * 86400000.0);
  // Rounding a fraction just below 1 can reach a full day; clamping keeps the hour at 23 instead
  // of 24.
  if (ms >= 86400000) ms = 86399999;
  hour = static_cast<int>(ms / 3600000);
  minute = static_cast<int>(ms / 60000 % 60);
  second = static_cast<int>(ms / 1000 % 60);
}

}  // namespace kelo
