// Today's date as LOCAL_DATE answers it: "dd mmmm yyyy" in French, "mmmm dd, yyyy" in English,
// with the month name of the user's regional settings for dates (not of the object's language).
// The day is the C library's local date (TZ, /etc/localtime), the calendar always the Gregorian
// one and the digits always Latin, whatever calendar or digits the regional settings prefer.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "Com/Status.h"

namespace zelmar::localizer {

// Where the date and its regional settings come from. Empty members mean the real sources: the
// system clock and the LC_TIME settings of the environment.
struct DateSource {
  std::function<std::chrono::system_clock::time_point()> now;
  std::function<std::string()> locale;  // e.g. "fr_FR.UTF-8", "en_US", "C"
};

// Replaces the sources for every later call (tests); DateSource{} restores the real ones. Called
// on the thread that calls the library, as all its state is used (Forms/Form.h).
void SetDateSource(DateSource source);

// The user's regional setting for dates: LC_ALL, else LC_TIME, else LANG ("" when none is set).
std::string RegionalDateSetting();

// The locale name a setting such as "fr_FR.UTF-8@euro" stands for ("fr_FR"); "C", "POSIX" and ""
// stand for "en_US".
std::string LocaleNameOf(const std::string& setting);

struct CalendarDate {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
};

// The date of `when` in the C library's local time; false when it cannot be had.
bool LocalCalendarDate(std::chrono::system_clock::time_point when, CalendarDate* out);

// Formats a date for language 1 (French layout) or any other (English layout), month names from
// `locale` (English names when the regional settings name a locale that has none of its own).
// E_FAIL when the date cannot be formatted.
zcom::HRESULT FormatDate(std::int32_t language, const CalendarDate& date, const std::string& locale,
                         std::u16string* out);

// Today's date from the current sources.
zcom::HRESULT LocalDate(std::int32_t language, std::u16string* out);

}  // namespace zelmar::localizer
