// The members that build their text: date, database messages, undo and redo tooltips, viewer
// and content captions, the credit line through CommonServices; and the out-of-memory rule.
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <optional>

#include <unicode/locid.h>

#include "LocalDate.h"
#include "Support.h"
#include "TempRegistry.h"

using namespace loctest;
using namespace zelmar::localizer;

namespace {

// Builds a UTC instant, noon by default: Utc(1998, 3, 5, 22, 59) is 22:59 UTC on 5 March 1998.
std::chrono::system_clock::time_point Utc(int y, unsigned m, unsigned d, int h = 12, int min = 0) {
  using namespace std::chrono;
  return sys_days{year{y} / month{m} / day{d}} + hours{h} + minutes{min};
}

// Sets the clock and the regional setting, and the C library's time zone (TZ) while the test runs.
struct DateFixture : ::testing::Test {
  // TZ is saved as text, or nullopt when unset, so TearDown can put it back exactly.
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    savedTz_ = tz ? std::optional<std::string>(tz) : std::nullopt;
  }
  // An empty date source is set first so the next test does not see this test's fixed clock or
  // locale.
  void TearDown() override {
    SetDateSource({});
    if (savedTz_)
      setenv("TZ", savedTz_->c_str(), 1);
    else
      unsetenv("TZ");
    // tzset makes the C library read TZ again after the change.
    tzset();
  }
  // "UTC0" is the POSIX rule for UTC with no offset, so the local day equals the UTC day unless a
  // zone is given.
  void Use(std::chrono::system_clock::time_point when, std::string locale, const char* zone = "UTC0") {
    setenv("TZ", zone, 1);
    tzset();
    SetDateSource({[when] { return when; }, [locale] { return locale; }});
  }
  std::optional<std::string> savedTz_;
};

}  // namespace

using LocalizerDate = DateFixture;

// French writes day, month and year; English writes month, day and a comma. The month name follows
// the regional setting, not Language, and the "C" locale gives English names.
TEST_F(LocalizerDate, LayoutFollowsLanguageAndMonthFollowsRegionalSettings) {
  struct Case {
    const char* locale;
    const char* fr;
    const char* en;
  };
  const Case cases[] = {
      {"fr_FR.UTF-8", "05 mars 1998", "mars 05, 1998"},
      {"en_US.UTF-8", "05 March 1998", "March 05, 1998"},
      {"C", "05 March 1998", "March 05, 1998"},
  };
  auto obj = NewObject();
  for (const auto& c : cases) {
    Use(Utc(1998, 3, 5), c.locale);
    EXPECT_EQ(Text(obj.Get(), u"LOCAL_DATE", xvFrench), U(c.fr)) << c.locale;
    EXPECT_EQ(Text(obj.Get(), u"LOCAL_DATE", xvEnglish), U(c.en)) << c.locale;
  }
  // A locale without an encoding suffix still gives French month names.
  Use(Utc(2024, 12, 25), "fr_FR");
  EXPECT_EQ(Text(obj.Get(), u"LOCAL_DATE", xvFrench), U("25 décembre 2024"));
}

// The date is read at each call and not kept, so the second call sees the new clock.
TEST_F(LocalizerDate, DateIsTakenInLocalTimeAndNotKept) {
  auto obj = NewObject();
  obj->put_Language(xvEnglish);
  // CET is UTC+1 in early March, so 22:59 UTC is still the 5th and 23:00 UTC is already the 6th.
  Use(Utc(1998, 3, 5, 22, 59), "en_US", "CET-1CEST,M3.5.0,M10.5.0/3");  // 23:59 in Paris
  EXPECT_EQ(Call(obj.Get(), u"LOCAL_DATE").text, u"March 05, 1998");
  Use(Utc(1998, 3, 5, 23, 0), "en_US", "CET-1CEST,M3.5.0,M10.5.0/3");  // midnight in Paris
  EXPECT_EQ(Call(obj.Get(), u"LOCAL_DATE").text, u"March 06, 1998");
}

// The day is the C library's local day, also for a POSIX rule string in TZ.
TEST_F(LocalizerDate, PosixTimeZoneRulesDecideTheDay) {
  // POSIX zone strings invert the sign: "XYZ-14" is UTC+14, so 09:00 UTC is 23:00 on the 14th, and
  // 10:00 is midnight on the 15th.
  auto obj = NewObject();
  obj->put_Language(xvEnglish);
  // "ABC+11" is UTC-11, so 10:00 UTC is 23:00 on the 13th; in December CET is UTC+1, so 23:00 UTC
  // is midnight on the 15th.
  struct Case {
    const char* zone;
    int hour;
    const char16_t* text;
  } cases[] = {
      {"XYZ-14", 9, u"December 14, 2026"},   // 23:00 local
      {"XYZ-14", 10, u"December 15, 2026"},  // midnight local
      {"ABC+11", 10, u"December 13, 2026"},  // 23:00 the day before
      {"CET-1CEST,M3.5.0,M10.5.0/3", 23, u"December 15, 2026"},
  };
  for (const auto& c : cases) {
    Use(Utc(2026, 12, 14, c.hour), "en_US", c.zone);
    EXPECT_EQ(Call(obj.Get(), u"LOCAL_DATE").text, c.text) << c.zone << " " << c.hour;
  }
}

// Gregorian calendar and Latin digits whatever the regional settings prefer; month names from
// them, or English ones when they name a locale without names of its own (never "M12").
TEST_F(LocalizerDate, GregorianLatinDigitsAndKnownMonthNames) {
  // An unknown locale, with or without encoding and modifier, falls back to English month names.
  // "fr_XX" still gives French names from its language part.
  auto obj = NewObject();
  struct Case {
    const char* locale;
    const char* en;
  } cases[] = {
      {"xx_YY", "December 14, 2026"},
      {"xx_YY.UTF-8@x", "December 14, 2026"},
      {"fr_XX", "décembre 14, 2026"},
      {"th_TH.UTF-8", "ธันวาคม 14, 2026"},
  };
  // The Thai locale keeps its own month name but still shows Gregorian 2026 in Latin digits.
  for (const auto& c : cases) {
    Use(Utc(2026, 12, 14), c.locale);
    EXPECT_EQ(Text(obj.Get(), u"LOCAL_DATE", xvEnglish), U(c.en)) << c.locale;
  }
  // These locales prefer other calendars or digits, so only the day at the front and " 2026" at
  // the end are checked, not the month name.
  for (const char* locale : {"ar_SA", "fa_IR", "ja_JP@calendar=japanese", "hi_IN"}) {
    Use(Utc(2026, 12, 14), locale);
    const std::u16string text = Text(obj.Get(), u"LOCAL_DATE", xvFrench);
    EXPECT_EQ(text.substr(0, 3), u"14 ") << locale;
    EXPECT_EQ(text.substr(text.size() - 5), u" 2026") << locale;
  }
}

// Month 13, 30 February and year 0 each fail with E_FAIL and clear the text that was there before.
TEST_F(LocalizerDate, FailureGivesNoText) {
  for (CalendarDate bad : {CalendarDate{2026, 13, 1}, CalendarDate{2026, 2, 30}, CalendarDate{0, 1, 1}}) {
    std::u16string text = u"left over";
    EXPECT_EQ(FormatDate(xvEnglish, bad, "en_US", &text), E_FAIL);
    EXPECT_TRUE(text.empty());
  }
}

// With the real clock and setting, both layouts end with a four-digit year, hence at least 10
// characters ending in a digit.
TEST_F(LocalizerDate, RealSourcesLeaveTheProcessLocaleAlone) {
  // Formatting must not switch the C or ICU process locale, so both are compared before and after.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  const std::string icuBefore = icu::Locale::getDefault().getName();
  auto obj = NewObject();
  for (std::int32_t lang : {xvFrench, xvEnglish}) {
    auto text = Text(obj.Get(), u"LOCAL_DATE", lang);
    ASSERT_GE(text.size(), 10u);
    EXPECT_TRUE(text.back() >= u'0' && text.back() <= u'9');
  }
  EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
  EXPECT_EQ(icu::Locale::getDefault().getName(), icuBefore);
}

TEST(LocalizerDateSettings, RegionalSettingOrderAndLocaleNames) {
  struct Env {
    const char* name;
    const char* saved;
  };
  // A marker value stands for "unset", so the loop at the end can restore each variable's absence.
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* n : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* v = std::getenv(n);
    saved.emplace_back(n, v ? v : "\x01");
  }
  // The order is LC_ALL, then LC_TIME, then LANG, as in POSIX: LC_TIME wins over LANG, LC_ALL wins
  // over both, and LANG is used once the others are gone.
  setenv("LANG", "de_DE.UTF-8", 1);
  setenv("LC_TIME", "fr_FR.UTF-8", 1);
  unsetenv("LC_ALL");
  EXPECT_EQ(RegionalDateSetting(), "fr_FR.UTF-8");
  setenv("LC_ALL", "it_IT", 1);
  EXPECT_EQ(RegionalDateSetting(), "it_IT");
  unsetenv("LC_ALL");
  unsetenv("LC_TIME");
  EXPECT_EQ(RegionalDateSetting(), "de_DE.UTF-8");
  for (const auto& [n, v] : saved) {
    if (v == "\x01")
      unsetenv(n.c_str());
    else
      setenv(n.c_str(), v.c_str(), 1);
  }
  // Encoding and modifier are cut off, and C, POSIX, the empty setting and C.UTF-8 all map to
  // en_US.
  const std::pair<const char*, const char*> names[] = {
      {"fr_FR.UTF-8", "fr_FR"}, {"de_DE@euro", "de_DE"}, {"fr_CA.ISO-8859-1@x", "fr_CA"},
      {"C", "en_US"},           {"POSIX", "en_US"},      {"", "en_US"},
      {"C.UTF-8", "en_US"}};
  for (auto [setting, name] : names) EXPECT_EQ(LocaleNameOf(setting), name) << setting;
}

// The IDC name (second argument) comes first, then HTX and HTM, and the whole text is pinned piece
// by piece.
TEST(LocalizerBuilt, DatabaseMessages) {
  auto obj = NewObject();
  const std::vector<Variant> two{Variant(u"q.htx"), Variant(u"q.idc")};
  const std::vector<Variant> three{Variant(u"q.htx"), Variant(u"q.idc"), Variant(u"q.htm")};
  EXPECT_EQ(Text(obj.Get(), u"ID_DB_MESSAGE1", xvFrench, two), U("Les documents 'q.idc et 'q.htx' ont été générés."));
  EXPECT_EQ(Text(obj.Get(), u"ID_DB_MESSAGE1", xvEnglish, two),
            u"The documents 'q.idc et 'q.htx' have been generated.");
  EXPECT_EQ(Text(obj.Get(), u"ID_DB_MESSAGE2", xvFrench, three),
            U("Les documents 'q.idc, 'q.htx et 'q.htm' ont été générés."));
  EXPECT_EQ(Text(obj.Get(), u"ID_DB_MESSAGE2", xvEnglish, three),
            u"The documents 'q.idc, 'q.htx et 'q.htm' have been generated.");
  // Empty arguments leave their places empty; apostrophes and blanks inside go in unchanged.
  EXPECT_EQ(Text(obj.Get(), u"ID_DB_MESSAGE1", xvEnglish, {Variant(u""), Variant(u"")}),
            u"The documents ' et '' have been generated.");
  // With all three arguments empty, only the fixed pieces are left.
  EXPECT_EQ(Text(obj.Get(), u"ID_DB_MESSAGE2", xvFrench, {Variant(u""), Variant(u""), Variant(u"")}),
            U("Les documents ', ' et '' ont été générés."));
  // Blanks and apostrophes inside a name are not trimmed or escaped.
  EXPECT_EQ(Text(obj.Get(), u"ID_DB_MESSAGE1", xvEnglish, {Variant(u" l'a "), Variant(u"b")}),
            u"The documents 'b et ' l'a ' have been generated.");
}

TEST(LocalizerBuilt, UndoRedoAndViewerTooltips) {
  struct Case {
    const char16_t* member;
    const char16_t* arg;
    const char* fr;
    const char* en;
  };
  // Undo and redo trim blanks only, so tabs stay. Viewer and content captions take the argument
  // untrimmed, and a command of blanks alone gives the word plus two blanks.
  const Case cases[] = {
      {u"ID_TBR_UNDO", u"", "Annuler", "Undo"},
      {u"ID_TBR_UNDO", u"Typing", "Annuler Typing ", "Undo Typing "},
      {u"ID_TBR_UNDO", u"  Cut  ", "Annuler Cut ", "Undo Cut "},
      {u"ID_TBR_UNDO", u"   ", "Annuler  ", "Undo  "},
      {u"ID_TBR_UNDO", u"\tTab\t", "Annuler \tTab\t ", "Undo \tTab\t "},
      {u"ID_TBR_UNDO", u" two words ", "Annuler two words ", "Undo two words "},
      {u"ID_TBR_REDO", u"", "Répéter", "Redo"},
      {u"ID_TBR_REDO", u" Paste", "Répéter Paste ", "Redo Paste "},
      {u"ID_TBR_VIEWERS_VIEW", u"", "Visualiser avec ", "View with "},
      {u"ID_TBR_VIEWERS_VIEW", u" Lynx ", "Visualiser avec  Lynx ", "View with  Lynx "},
      {u"ID_LV_CONTENT", u"", "Contenu de ''", "Content of ''"},
      {u"ID_LV_CONTENT", u"it's", "Contenu de 'it's'", "Content of 'it's'"},
      {u"ID_LV_CONTENT", u" /www ", "Contenu de ' /www '", "Content of ' /www '"},
  };
  auto obj = NewObject();
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.member) + " [" + Utf16ToUtf8(c.arg) + "]");
    EXPECT_EQ(Text(obj.Get(), c.member, xvFrench, {Variant(c.arg)}), U(c.fr));
    EXPECT_EQ(Text(obj.Get(), c.member, xvEnglish, {Variant(c.arg)}), U(c.en));
  }
  // The caller's text is not changed.
  BStr arg(u"  Cut  "), out;
  // The trimming works on a view, so the caller's BSTR keeps its blanks.
  ASSERT_EQ(obj->ID_TBR_UNDO(arg.Get(), out.Out()), S_OK);
  EXPECT_EQ(arg.Str(), u"  Cut  ");
  // A null text counts as the empty text.
  ASSERT_EQ(obj->ID_TBR_REDO(nullptr, out.Out()), S_OK);
  EXPECT_EQ(out.Str(), u"Redo");
}

// The direct call and the by-name call agree, and the by-name result is a two-byte integer (I2).
TEST(LocalizerBuilt, FlagNumberFollowsLanguage) {
  auto obj = NewObject();
  std::int16_t flag = 0;
  obj->put_Language(xvFrench);
  ASSERT_EQ(obj->ID_GB_FLAG(&flag), S_OK);
  EXPECT_EQ(flag, 7);
  obj->put_Language(xvEnglish);
  ASSERT_EQ(obj->ID_GB_FLAG(&flag), S_OK);
  EXPECT_EQ(flag, 8);
  Variant v;
  ASSERT_EQ(CallMethod(obj.Get(), u"ID_GB_FLAG", {}, &v), S_OK);
  EXPECT_EQ(v.Type(), VarType::I2);
  EXPECT_EQ(v.ToText(), u"8");
}

// Fake services are reset before and after each test, so the call log and failure settings do not
// carry over; TempRegistry scopes the registration.
struct CreditFixture : TempRegistry {
  void SetUp() override {
    TempRegistry::SetUp();
    ResetFakeServices();
  }
  void TearDown() override {
    ResetFakeServices();
    TempRegistry::TearDown();
  }
};
using LocalizerCreditLine = CreditFixture;

// Each TXT_CREATED_BY quotes twice, address then "_top", so two calls leave four entries in that
// order.
TEST_F(LocalizerCreditLine, QuotesAddressThenTarget) {
  RegisterFakeServices();
  auto obj = NewObject();
  const std::u16string closing = u">Zelmar Varnel Html Editor</a></center><br>";
  auto fr = Text(obj.Get(), u"TXT_CREATED_BY", xvFrench);
  auto en = Text(obj.Get(), u"TXT_CREATED_BY", xvEnglish);
  // The English address matches the WWWUpdates text, and the French address differs from it.
  ASSERT_EQ(FakeServices::calls.size(), 4u);
  const std::u16string frAddress = FakeServices::calls[0];
  const std::u16string enAddress = FakeServices::calls[2];
  EXPECT_EQ(FakeServices::calls[1], u"_top");
  EXPECT_EQ(FakeServices::calls[3], u"_top");
  EXPECT_NE(frAddress, enAddress);
  EXPECT_EQ(enAddress, Text(obj.Get(), u"WWWUpdates", xvEnglish));
  EXPECT_EQ(fr,
            u"<center>Document r&eacute;alis&eacute; avec <a href=\"" + frAddress + u"\" target=\"_top\"" + closing);
  EXPECT_EQ(en, u"<center>Created with <a href=\"" + enAddress + u"\" target=\"_top\"" + closing);
  // The quoted values go in exactly as CommonServices returns them.
  FakeServices::open = u"[[";
  FakeServices::close = u"]]";
  EXPECT_EQ(Text(obj.Get(), u"TXT_CREATED_BY", xvEnglish),
            u"<center>Created with <a href=[[" + enAddress + u"]] target=[[_top]]" + closing);
}

// With no services registered, creation fails and the failure reaches the caller, with the same
// code by name.
TEST_F(LocalizerCreditLine, FailedCreationIsReportedAndRetried) {
  auto obj = NewObject();
  BStr out;
  HRESULT hr = obj->TXT_CREATED_BY(out.Out());
  EXPECT_TRUE(Failed(hr));
  EXPECT_EQ(out.Get(), nullptr);
  EXPECT_EQ(Call(obj.Get(), u"TXT_CREATED_BY").hr, hr);
  // The failed creation is not kept, so registering now lets the next call succeed.
  RegisterFakeServices();  // the next call creates the object
  ASSERT_EQ(obj->TXT_CREATED_BY(out.Out()), S_OK);
  EXPECT_TRUE(out.View().starts_with(u"<center>Created with <a href=\""));
}

// Failing the first quote stops before the second; failing the second frees the already quoted
// address, which LiveStrings confirms.
TEST_F(LocalizerCreditLine, QuoteFailureIsReportedWithNoText) {
  RegisterFakeServices();
  auto obj = NewObject();
  // An arbitrary failure code that must come back unchanged.
  const HRESULT failure = static_cast<HRESULT>(0x80070006u);
  for (int failing : {1, 2}) {
    FakeServices::calls.clear();
    FakeServices::failWith = failure;
    FakeServices::failOnCall = failing;
    // The count of live strings before the call; any growth afterwards would be a string left
    // behind.
    const long live = alloc::LiveStrings();
    BStr out;
    EXPECT_EQ(obj->TXT_CREATED_BY(out.Out()), failure) << failing;
    EXPECT_EQ(out.Get(), nullptr);
    EXPECT_EQ(FakeServices::calls.size(), static_cast<std::size_t>(failing));
    EXPECT_EQ(alloc::LiveStrings(), live);
  }
  FakeServices::failWith = S_OK;
  BStr out;
  EXPECT_EQ(obj->TXT_CREATED_BY(out.Out()), S_OK);
}

// Out of memory: every member fails with E_OUTOFMEMORY, an empty text and no leak, whichever
// allocation fails.
TEST_F(LocalizerCreditLine, OutOfMemoryLeavesNoTextAndNoLeak) {
  RegisterFakeServices();
  auto obj = NewObject();
  using Fn = HRESULT (IVarnel3x::*)(BSTR*);
  // The 480 one-text members come from the catalogue; five no-argument members and seven with
  // arguments are added for 492 calls.
  std::vector<std::pair<const char*, Fn>> members = {
#define VX_TEXT(N, fr, en) {#N, &IVarnel3x::N},
#define VX_SINGLE(N, text) {#N, &IVarnel3x::N},
#define VX_OWN(N)
#include "Catalogue/Members.def"
#undef VX_TEXT
#undef VX_SINGLE
#undef VX_OWN
  };
  members.push_back({"LOCAL_DATE", &IVarnel3x::LOCAL_DATE});
  members.push_back({"TXT_CREATED_BY", &IVarnel3x::TXT_CREATED_BY});
  members.push_back({"VarnelVersion", &IVarnel3x::get_VarnelVersion});
  members.push_back({"VarnelCopyright", &IVarnel3x::get_VarnelCopyright});
  members.push_back({"VarnelVersionSingle", &IVarnel3x::get_VarnelVersionSingle});
  BStr a(u"name"), b(u"other"), c(u"third");
  // Wraps each member in one callable shape so the failure loop can treat them all alike.
  std::vector<std::pair<const char*, std::function<HRESULT(BSTR*)>>> calls;
  for (const auto& member : members) {
    auto fn = member.second;
    calls.push_back({member.first, [&obj, fn](BSTR* out) { return ((*obj).*fn)(out); }});
  }
  calls.push_back({"GetDllLanguageName", [&](BSTR* out) { return obj->GetDllLanguageName(1, out); }});
  calls.push_back({"ID_DB_MESSAGE1", [&](BSTR* out) { return obj->ID_DB_MESSAGE1(a.Get(), b.Get(), out); }});
  calls.push_back({"ID_DB_MESSAGE2", [&](BSTR* out) { return obj->ID_DB_MESSAGE2(a.Get(), b.Get(), c.Get(), out); }});
  calls.push_back({"ID_TBR_UNDO", [&](BSTR* out) { return obj->ID_TBR_UNDO(a.Get(), out); }});
  calls.push_back({"ID_TBR_REDO", [&](BSTR* out) { return obj->ID_TBR_REDO(a.Get(), out); }});
  calls.push_back({"ID_TBR_VIEWERS_VIEW", [&](BSTR* out) { return obj->ID_TBR_VIEWERS_VIEW(a.Get(), out); }});
  calls.push_back({"ID_LV_CONTENT", [&](BSTR* out) { return obj->ID_LV_CONTENT(a.Get(), out); }});
  EXPECT_EQ(calls.size(), 480u + 12u);
  for (std::int32_t lang : {xvFrench, xvEnglish}) {
    obj->put_Language(lang);
    for (const auto& [name, call] : calls) {
      // TXT_CREATED_BY allocates several strings on its way; fail each one in turn.
      for (long allowed = 0; allowed < 6; ++allowed) {
        // allowed rises from 0 until the call succeeds, so each successive allocation of a member
        // is made to fail once.
        const long live = alloc::LiveStrings();
        char16_t junk = u'x';
        // A non-null start value checks that a failing member clears *out rather than leaving it.
        BSTR out = &junk;  // any value: the member empties it first
        HRESULT hr;
        {
          // The failure is scoped to the call, so the checks below can allocate normally.
          alloc::ScopedFailure fail(allowed);
          hr = call(&out);
        }
        // On success the text is freed and the live count must be back where it started.
        if (hr == S_OK) {
          EXPECT_NE(out, nullptr) << name;
          SysFreeString(out);
          EXPECT_EQ(alloc::LiveStrings(), live) << name;
          break;
        }
        // Every failure must be E_OUTOFMEMORY with a null text and no string left behind.
        EXPECT_EQ(hr, E_OUTOFMEMORY) << name << " " << allowed;
        EXPECT_EQ(out, nullptr) << name;
        EXPECT_EQ(alloc::LiveStrings(), live) << name << " " << allowed;
      }
    }
  }
  // The state is unchanged.
  std::int32_t lang = 0;
  // The loop ends on English, so the language must still read xvEnglish. ID_TBR_NEW still answers,
  // which shows the failed calls changed no state.
  obj->get_Language(&lang);
  EXPECT_EQ(lang, xvEnglish);
  EXPECT_EQ(Call(obj.Get(), u"ID_TBR_NEW").text, u"New");
}
