// The user's regional settings as the dialogs use them: the short date format, the thousands
// separator and the time zone of file times. Injectable, so that tests are deterministic.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "Files/FileSystem.h"

namespace ztext {

struct Locale {
  // Short date pattern: d, dd, M, MM, yy, yyyy; anything else is copied.
  std::u16string shortDate = u"dd/MM/yyyy";
  char16_t thousandsSeparator = u',';
  // Minutes east of UTC for file times; nullopt = the machine's time zone.
  std::optional<std::int32_t> utcOffsetMinutes;
};

const Locale& CurrentLocale();
// Replaces the locale; returns the previous one.
Locale SetLocale(Locale locale);

struct SystemTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// UTC file time to local file time (the locale's time zone). Refuses a time that would not fit.
bool FileTimeToLocalFileTime(zfiles::FileTime utc, zfiles::FileTime* local);
// Calendar fields of a file time; false for a time of 0x8000000000000000 or more.
bool FileTimeToSystemTime(zfiles::FileTime t, SystemTime* out);

// The date in the locale's short date format.
std::u16string FormatShortDate(int year, int month, int day);
// The number format "#,###,###": rounded to a whole number (halves away from zero), digits
// grouped by thousands with the locale's separator; "" for a value that rounds to 0.
std::u16string FormatGroupedNumber(double value);

}  // namespace ztext
