/*
 * Keeps one process-wide Locale that SetLocale replaces and the functions below read at each call,
 * so an injected setting takes effect at once. File times are counted in ticks of a ten-millionth
 * of a second from 1601 UTC. They are shifted by the locale's fixed offset or the machine's
 * offset, and split into calendar fields through a days-since-1970 conversion.
 */
#include "Text/Locale.h"

#include <cmath>
#include <cstdint>
#include <ctime>
#include <string>

namespace ztext {

namespace {
Locale& TheLocale() {
  static Locale locale;
  return locale;
}

constexpr std::uint64_t kTicksPerSecond = 10000000ULL;
constexpr std::int64_t kUnixEpochSeconds1601 = 11644473600LL;

// Days from 1970-01-01 to a civil date and back (proleptic Gregorian).
void CivilFromDays(std::int64_t z, int* y, int* m, int* d) {
  z += 719468;
  std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  std::int64_t doe = z - era * 146097;
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t yy = yoe + era * 400;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  std::int64_t mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = static_cast<int>(yy + (*m <= 2 ? 1 : 0));
}

std::u16string Digits(long long v, int width) {
  std::string s = std::to_string(v);
  while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
  return std::u16string(s.begin(), s.end());
}
}  // namespace

const Locale& CurrentLocale() { return TheLocale(); }

Locale SetLocale(Locale locale) {
  // The old settings end up in the parameter and are returned, so a caller can put them back with
  // another SetLocale.
  std::swap(TheLocale(), locale);
  return locale;
}

bool FileTimeToLocalFileTime(zfiles::FileTime utc, zfiles::FileTime* local) {
  std::int64_t offsetSeconds;
  if (TheLocale().utcOffsetMinutes) {
    offsetSeconds = static_cast<std::int64_t>(*TheLocale().utcOffsetMinutes) * 60;
  } else {
    std::time_t t = static_cast<std::time_t>(static_cast<std::int64_t>(utc / kTicksPerSecond) - kUnixEpochSeconds1601);
    std::tm tm{};
    if (!::localtime_r(&t, &tm)) return false;
    // Without an injected offset, the machine's offset at that very UTC moment is used, so the
    // daylight saving time in force then applies.
    offsetSeconds = tm.tm_gmtoff;
  }
  std::int64_t ticks = static_cast<std::int64_t>(offsetSeconds) * static_cast<std::int64_t>(kTicksPerSecond);
  // The shift is refused rather than wrapped: a negative offset below the first ticks, or a
  // positive one past the largest count, returns false and leaves *local untouched.
  if (ticks < 0 && utc < static_cast<std::uint64_t>(-ticks)) return false;
  if (ticks > 0 && utc > UINT64_MAX - static_cast<std::uint64_t>(ticks)) return false;
  *local = utc + static_cast<std::uint64_t>(ticks);
  return true;
}

bool FileTimeToSystemTime(zfiles::FileTime t, SystemTime* out) {
  if (t >= 0x8000000000000000ULL) return false;
  std::int64_t seconds = static_cast<std::int64_t>(t / kTicksPerSecond) - kUnixEpochSeconds1601;
  // Floor division puts times before 1970 on the previous day: seconds -1 gives days -1 and rest
  // 86399, which is 23:59:59 on 1969-12-31.
  std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  std::int64_t rest = seconds - days * 86400;
  CivilFromDays(days, &out->year, &out->month, &out->day);
  out->hour = static_cast<int>(rest / 3600);
  out->minute = static_cast<int>(rest / 60 % 60);
  out->second = static_cast<int>(rest % 60);
  return true;
}

std::u16string FormatShortDate(int year, int month, int day) {
  const std::u16string& p = TheLocale().shortDate;
  std::u16string out;
  for (std::size_t i = 0; i < p.size();) {
    char16_t c = p[i];
    std::size_t n = 1;
    while (i + n < p.size() && p[i + n] == c) ++n;
    if (c == u'd' && n <= 2) {
      out += Digits(day, static_cast<int>(n));
    } else if (c == u'M' && n <= 2) {
      out += Digits(month, static_cast<int>(n));
    } else if (c == u'y' && (n == 2 || n == 4)) {
      out += n == 2 ? Digits(year % 100, 2) : Digits(year, 4);
    } else {
      out += p.substr(i, n);
    }
    i += n;
  }
  return out;
}

std::u16string FormatGroupedNumber(double value) {
  double r = std::round(value);  // halves away from zero
  if (r == 0) return u"";
  bool negative = r < 0;
  std::string digits = std::to_string(static_cast<long long>(std::fabs(r)));
  std::u16string out;
  int count = 0;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    // A separator goes before each further group of three, counted from the last digit: 5000001
    // gives "5,000,001".
    if (count > 0 && count % 3 == 0) out.insert(out.begin(), TheLocale().thousandsSeparator);
    out.insert(out.begin(), static_cast<char16_t>(*it));
    ++count;
  }
  if (negative) out.insert(out.begin(), u'-');
  return out;
}

}  // namespace ztext
