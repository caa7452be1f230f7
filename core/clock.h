#pragma once

// Date-time values are doubles of days since 30 December 1899 (local time), as
// stored in files. The application clock is injectable so tests fix "now".

#include <ctime>
#include <functional>

namespace kelo {

// Local wall-clock time as a date-time value.
double SystemNow();
// The application clock: SystemNow unless replaced.
double Now();
// Replaces the application clock; an empty function restores SystemNow.
void SetClock(std::function<double()> clock);

// Conversions between date-time values and broken-down local time.
double EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0);
void DecodeDateTime(double value, int& year, int& month, int& day, int& hour, int& minute, int& second);

}  // namespace kelo
