#include "LocalDate.h"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>

namespace zelmar::localizer {

namespace {
std::mutex gSourceMutex;
DateSource gSource;

DateSource CurrentSource() {
  std::lock_guard<std::mutex> lock(gSourceMutex);
  return gSource;
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}
}  // namespace

void SetDateSource(DateSource source) {
  std::lock_guard<std::mutex> lock(gSourceMutex);
  gSource = std::move(source);
}

std::string RegionalDateSetting() {
  for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
    std::string v = Env(name);
    if (!v.empty()) return v;
  }
  return {};
}

std::string LocaleNameOf(const std::string& setting) {
  std::string name = setting.substr(0, setting.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return "en_US";
  return name;
}

zcom::HRESULT FormatDate(std::int32_t language, std::chrono::system_clock::time_point when,
                         const std::string& locale, const std::string& timeZone, std::u16string* out) {
  if (!out) return zcom::E_POINTER;
  out->clear();
  try {
    const char16_t* pattern = language == 1 ? u"dd MMMM yyyy" : u"MMMM dd, yyyy";
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale loc(LocaleNameOf(locale).c_str());
    if (loc.isBogus()) return zcom::E_FAIL;
    icu::SimpleDateFormat format(icu::UnicodeString(pattern), loc, status);
    if (U_FAILURE(status)) return zcom::E_FAIL;
    std::unique_ptr<icu::TimeZone> zone(
        timeZone.empty() ? icu::TimeZone::createDefault()
                         : icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone)));
    if (!zone || *zone == icu::TimeZone::getUnknown()) return zcom::E_FAIL;
    format.adoptTimeZone(zone.release());
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    icu::UnicodeString text;
    format.format(static_cast<UDate>(ms), text);
    if (text.isBogus() || text.isEmpty()) return zcom::E_FAIL;
    out->assign(reinterpret_cast<const char16_t*>(text.getBuffer()), static_cast<std::size_t>(text.length()));
    return zcom::S_OK;
  } catch (const std::bad_alloc&) {
    out->clear();
    return zcom::E_OUTOFMEMORY;
  }
}

zcom::HRESULT LocalDate(std::int32_t language, std::u16string* out) {
  DateSource src = CurrentSource();
  const auto now = src.now ? src.now() : std::chrono::system_clock::now();
  const std::string locale = src.locale ? src.locale() : RegionalDateSetting();
  const std::string zone = src.timeZone ? src.timeZone() : std::string();
  return FormatDate(language, now, locale, zone, out);
}

}  // namespace zelmar::localizer
