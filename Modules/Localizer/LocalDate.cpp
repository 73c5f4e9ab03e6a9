/*
 * Turns the current moment into a date string. LocalDate takes the time and the regional setting
 * from g_source, or from the system clock and the environment when its members are empty.
 * LocalCalendarDate reduces the time to a local year, month and day through localtime_r.
 * FormatDate renders that day with an ICU SimpleDateFormat whose locale is forced to the Gregorian
 * calendar and Latin digits. g_source is one static with no lock that SetDateSource replaces;
 * every later LocalDate call reads it.
 */
#include "LocalDate.h"

#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <utility>

namespace zelmar::localizer {

namespace {
// Module state: a plain static, no lock (Forms/Form.h).
DateSource g_source;

// An unset variable and an empty one both give "", so RegionalDateSetting treats them alike and
// moves on to the next variable.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// True when ICU has date names of its own for the locale (or for its language): an unknown
// locale would otherwise get the root locale's "M01".."M12".
bool HasOwnDateNames(const icu::Locale& loc) {
  // U_USING_DEFAULT_WARNING means ICU fell back to the root locale. U_USING_FALLBACK_WARNING, a
  // regional locale served by its language, still counts as having its own names.
  UErrorCode status = U_ZERO_ERROR;
  icu::DateFormatSymbols symbols(loc, status);
  return U_SUCCESS(status) && status != U_USING_DEFAULT_WARNING;
}

// The regional locale with the Gregorian calendar and Latin digits forced.
icu::Locale DateLocale(const std::string& setting) {
  icu::Locale loc(LocaleNameOf(setting).c_str());
  // Falls back to en_US for a locale ICU cannot parse or has no names for.
  if (loc.isBogus() || !HasOwnDateNames(loc)) loc = icu::Locale("en_US");
  UErrorCode status = U_ZERO_ERROR;
  // Overrides the calendar and numbering system the locale would pick by default, so the year and
  // digits always come out Gregorian and Latin.
  loc.setKeywordValue("calendar", "gregorian", status);
  loc.setKeywordValue("numbers", "latn", status);
  return loc;
}
}  // namespace

void SetDateSource(DateSource source) { g_source = std::move(source); }

std::string RegionalDateSetting() {
  // The first non-empty value wins: with LC_ALL="" and LC_TIME="de_DE", the result is "de_DE".
  for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
    std::string v = Env(name);
    if (!v.empty()) return v;
  }
  return {};
}

std::string LocaleNameOf(const std::string& setting) {
  // find_first_of returns npos when neither '.' nor '@' occurs, and substr then keeps the whole
  // setting. "C.UTF-8" cuts to "C", which maps to en_US.
  std::string name = setting.substr(0, setting.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return "en_US";
  return name;
}

bool LocalCalendarDate(std::chrono::system_clock::time_point when, CalendarDate* out) {
  using namespace std::chrono;
  // floor rounds instants before the epoch downward, so -0.5 s becomes -1 s and lands on the
  // earlier day.
  const auto seconds = floor<std::chrono::seconds>(when).time_since_epoch().count();
  const std::time_t t = static_cast<std::time_t>(seconds);
  // Rejects seconds that do not survive the round trip through time_t.
  if (static_cast<long long>(t) != static_cast<long long>(seconds)) return false;
  std::tm local{};
  if (!localtime_r(&t, &local)) return false;
  // tm_year counts from 1900 and tm_mon from 0, so both are shifted to calendar values.
  out->year = local.tm_year + 1900;
  out->month = local.tm_mon + 1;
  out->day = local.tm_mday;
  return true;
}

zcom::HRESULT FormatDate(std::int32_t language, const CalendarDate& date, const std::string& locale,
                         std::u16string* out) {
  if (!out) return zcom::E_POINTER;
  out->clear();
  try {
    using namespace std::chrono;
    // A negative month or day cast to unsigned becomes huge, and ok() then fails. Day 30 of month
    // 2 also fails ok(), and both give E_FAIL.
    const year_month_day ymd{year{date.year}, month{static_cast<unsigned>(date.month)},
                             day{static_cast<unsigned>(date.day)}};
    if (!ymd.ok() || date.year < 1 || date.year > 9999) return zcom::E_FAIL;
    // Noon of that day in GMT, formatted in GMT: the day cannot shift.
    const auto noon = sys_days{ymd} + hours{12};
    const auto ms = duration_cast<milliseconds>(noon.time_since_epoch()).count();

    // dd pads the day to two digits, so day 5 prints as "05". Only the layout follows language;
    // the month names follow the locale.
    const char16_t* pattern = language == 1 ? u"dd MMMM yyyy" : u"MMMM dd, yyyy";
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icu::UnicodeString(pattern), DateLocale(locale), status);
    if (U_FAILURE(status)) return zcom::E_FAIL;
    // Formats in GMT to match the GMT noon computed above.
    format.setTimeZone(*icu::TimeZone::getGMT());
    icu::UnicodeString text;
    format.format(static_cast<UDate>(ms), text);
    if (text.isBogus() || text.isEmpty()) return zcom::E_FAIL;
    // ICU's UChar buffer is copied unit for unit, length() units in all.
    out->assign(reinterpret_cast<const char16_t*>(text.getBuffer()), static_cast<std::size_t>(text.length()));
    return zcom::S_OK;
  } catch (const std::bad_alloc&) {
    out->clear();
    return zcom::E_OUTOFMEMORY;
  }
}

// The sources are read on each call, so a SetDateSource call takes effect on the next date.
zcom::HRESULT LocalDate(std::int32_t language, std::u16string* out) {
  if (!out) return zcom::E_POINTER;
  out->clear();
  const auto now = g_source.now ? g_source.now() : std::chrono::system_clock::now();
  const std::string locale = g_source.locale ? g_source.locale() : RegionalDateSetting();
  CalendarDate today;
  if (!LocalCalendarDate(now, &today)) return zcom::E_FAIL;
  return FormatDate(language, today, locale, out);
}

}  // namespace zelmar::localizer
