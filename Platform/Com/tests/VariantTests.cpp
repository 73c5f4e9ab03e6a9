/*
 * Tests for Variant coercion, copying and display. Table-driven cases check the results and status
 * codes of ToI4, ToI2 and ToR8, including half-to-even rounding and overflow. alloc::ScopedFailure
 * injects string-allocation failures, which must raise std::bad_alloc and leave no string alive.
 * The number parsing and printing checks run twice: once under the inherited locale and once under
 * a locale whose decimal mark is a comma. That second run shows the platform's rules ignore
 * LC_NUMERIC. CommaDecimalLocale restores the previous LC_NUMERIC when it ends, and removes any
 * locale folder it built.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <new>
#include <string>

#include "Com/Variant.h"

using namespace zcom;

TEST(ComVariant, CoercesToLongLikeTheRuntime) {
  struct Case {
    Variant v;
    HRESULT hr;
    std::int32_t value;
  };
  // Halfway values go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. True gives -1 and the
  // empty variant gives 0. 3e10 is beyond the 32-bit range of about 2.1e9, so it is an overflow
  // rather than a truncation.
  Case cases[] = {
      {Variant(), S_OK, 0},
      {Variant(true), S_OK, -1},
      {Variant(std::int16_t{-7}), S_OK, -7},
      {Variant(2.5), S_OK, 2},  // half to even
      {Variant(3.5), S_OK, 4},
      {Variant(u" 42 "), S_OK, 42},
      {Variant(u"abc"), DISP_E_TYPEMISMATCH, 0},
      {Variant(3e10), DISP_E_OVERFLOW, 0},
      {Variant::Missing(), DISP_E_TYPEMISMATCH, 0},
  };
  for (auto& c : cases) {
    std::int32_t out = 0;
    // The variant's type name is printed with a failure so the failing row can be found in the
    // table.
    EXPECT_EQ(c.v.ToI4(&out), c.hr) << VarTypeName(c.v.Type());
    // On a failure status the out value is not checked, since the table fixes only what a success
    // writes.
    if (c.hr == S_OK) {
      EXPECT_EQ(out, c.value);
    }
  }
}

TEST(ComVariant, IntegerRangeIsChecked) {
  std::int16_t i2;
  // 40000 is above the int16 maximum of 32767, so the narrowing is refused. -32768 is the exact
  // minimum and passes.
  EXPECT_EQ(Variant(std::int32_t{40000}).ToI2(&i2), DISP_E_OVERFLOW);
  EXPECT_EQ(Variant(std::int32_t{-32768}).ToI2(&i2), S_OK);
  EXPECT_EQ(i2, -32768);
}

TEST(ComVariant, TextsAreCopiedAndFreed) {
  long before = alloc::LiveStrings();
  {
    Variant a(u"hello");
    Variant b = a;
    EXPECT_EQ(b.ToText(), u"hello");
    // Different pointers show that the copy allocated its own string rather than sharing a's. That
    // is why the live count must come back to before.
    EXPECT_NE(a.StrVal(), b.StrVal());
    Variant c = std::move(a);
    EXPECT_EQ(c.ToText(), u"hello");
    EXPECT_EQ(a.Type(), VarType::Empty);  // NOLINT(bugprone-use-after-move): what a move leaves
  }
  EXPECT_EQ(alloc::LiveStrings(), before);
}

TEST(ComVariant, TextOutOfMemoryIsNeverASilentEmpty) {
  const long before = alloc::LiveStrings();
  {
    Variant text(u"kept");
    // While fail is alive, each of the text allocations below fails, as the expected throws show.
    alloc::ScopedFailure fail;
    EXPECT_THROW(Variant(u"x"), std::bad_alloc);
    // Copying a text variant needs its own string, so the copy raises bad_alloc instead of
    // producing an empty variant.
    EXPECT_THROW(Variant copy(text), std::bad_alloc);
    Variant target;
    EXPECT_THROW(target = text, std::bad_alloc);
    EXPECT_EQ(target.Type(), VarType::Empty);  // the assignment did not happen
    // The source is left intact by the failed copy and the failed assignment.
    EXPECT_EQ(text.ToText(), u"kept");
  }
  EXPECT_EQ(alloc::LiveStrings(), before);
}

TEST(ComVariant, ByRefFollowsTheTarget) {
  Variant target(std::int32_t{5});
  // Ref holds a pointer to target, not a copy, so target must outlive ref. Conversions read
  // target's value, and a write through Deref replaces target, even with a different type.
  Variant ref = Variant::Ref(&target);
  std::int32_t out;
  ASSERT_EQ(ref.ToI4(&out), S_OK);
  EXPECT_EQ(out, 5);
  ref.Deref() = Variant(u"changed");
  EXPECT_EQ(target.ToText(), u"changed");
}

TEST(ComVariant, MissingMarkerIsNotEmpty) {
  Variant m = Variant::Missing();
  EXPECT_TRUE(m.IsMissing());
  EXPECT_FALSE(m.IsEmpty());
  BSTR s = nullptr;
  // Missing is a marker of its own: Empty converts to 0, but Missing refuses conversion to text.
  EXPECT_EQ(m.ToBstr(&s), DISP_E_TYPEMISMATCH);
}

TEST(ComVariant, DisplayTexts) {
  EXPECT_EQ(Variant(true).ToText(), u"True");
  EXPECT_EQ(Variant(false).ToText(), u"False");
  EXPECT_EQ(Variant(std::int32_t{-12}).ToText(), u"-12");
  EXPECT_EQ(Variant(1.5).ToText(), u"1.5");
}

namespace {
// Parses with the platform's number rules through ToR8.
HRESULT Parse(std::u16string_view text, double* out) { return Variant(text).ToR8(out); }

// The same table runs under both locales, and each row must give the same status and value
// whichever LC_NUMERIC is active.
void CheckNumberRules() {
  struct Case {
    const char16_t* text;
    HRESULT hr;
    double value;
  } cases[] = {
      {u"1.5", S_OK, 1.5},
      {u" -2.25\t", S_OK, -2.25},
      {u"+7", S_OK, 7},
      {u".5", S_OK, 0.5},
      {u"1e3", S_OK, 1000},
      {u"2.5E-1", S_OK, 0.25},
      {u"1e-500", S_OK, 0},
      {u"42", S_OK, 42},
      {u"0x30", DISP_E_TYPEMISMATCH, 0},
      {u"0X1F", DISP_E_TYPEMISMATCH, 0},
      {u"1,5", DISP_E_TYPEMISMATCH, 0},
      {u"inf", DISP_E_TYPEMISMATCH, 0},
      {u"nan", DISP_E_TYPEMISMATCH, 0},
      {u"-", DISP_E_TYPEMISMATCH, 0},
      {u".", DISP_E_TYPEMISMATCH, 0},
      {u"1.5x", DISP_E_TYPEMISMATCH, 0},
      {u"+-1", DISP_E_TYPEMISMATCH, 0},
      {u"", DISP_E_TYPEMISMATCH, 0},
      {u"1e500", DISP_E_OVERFLOW, 0},
  };
  // Accepted forms are surrounding blanks, one sign, a leading dot and an exponent. Hex prefixes,
  // a comma decimal, the words inf and nan, a lone sign or dot, trailing junk, two signs and empty
  // text are refused. 1e-500 underflows to 0 and succeeds, but 1e500 overflows.
  for (const auto& c : cases) {
    // -99 is preset so that a success which never writes out shows up as a wrong value.
    double out = -99;
    EXPECT_EQ(Parse(c.text, &out), c.hr) << Utf16ToUtf8(c.text);
    if (c.hr == S_OK) {
      EXPECT_EQ(out, c.value) << Utf16ToUtf8(c.text);
    }
  }
  std::int32_t i = 0;
  // Hex text is refused by the integer conversion too, not only by ToR8.
  EXPECT_EQ(Variant(u"0x30").ToI4(&i), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(Variant(1.5).ToText(), u"1.5");
  EXPECT_EQ(Variant(-0.125).ToText(), u"-0.125");
  // Display keeps fifteen significant digits, so 1/3 prints as 0.333333333333333. 123456789012
  // prints in full, and 1e20, with more digits than that, switches to exponent form.
  EXPECT_EQ(Variant(1e20).ToText(), u"1e+20");
  EXPECT_EQ(Variant(123456789012.0).ToText(), u"123456789012");
  EXPECT_EQ(Variant(1.0 / 3).ToText(), u"0.333333333333333");
}

// Makes LC_NUMERIC a locale whose decimal mark is "," for the life of the object: an installed
// French or German locale, else one compiled for the test into a folder of its own (LOCPATH).
class CommaDecimalLocale {
 public:
  // Installed locales are tried first, and each is kept only if its decimal mark really is a
  // comma. Failing those, a French locale is built with localedef into a private temporary folder,
  // and LOCPATH points there. If that fails too, active_ stays false and the test skips.
  CommaDecimalLocale() {
    // The previous locale name is copied into a std::string, because the text setlocale returns
    // can be overwritten by a later setlocale call.
    old_ = std::setlocale(LC_NUMERIC, nullptr);
    for (const char* name : {"fr_FR.UTF-8", "fr_FR.utf8", "fr_FR", "de_DE.UTF-8", "de_DE.utf8"})
      if (Use(name)) return;
    namespace fs = std::filesystem;
    dir_ = fs::temp_directory_path() / ("zcom-locale-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    // All output is discarded; only the exit status decides whether the built locale is used.
    const std::string cmd = "localedef -i fr_FR -f UTF-8 '" + (dir_ / "fr_FR.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) == 0) {
      setenv("LOCPATH", dir_.c_str(), 1);
      Use("fr_FR.UTF-8");
    }
  }
  // The saved locale is always restored. LOCPATH and the folder are cleaned up only when the
  // constructor got as far as setting dir_.
  ~CommaDecimalLocale() {
    std::setlocale(LC_NUMERIC, old_.c_str());
    if (!dir_.empty()) {
      unsetenv("LOCPATH");
      std::error_code ec;
      std::filesystem::remove_all(dir_, ec);
    }
  }
  bool Active() const { return active_; }

 private:
  // A locale that loads but uses a dot is undone at once, so the next candidate starts from the
  // original locale.
  bool Use(const char* name) {
    if (!std::setlocale(LC_NUMERIC, name)) return false;
    active_ = std::localeconv()->decimal_point[0] == ',';
    if (!active_) std::setlocale(LC_NUMERIC, old_.c_str());
    return active_;
  }
  std::string old_;
  std::filesystem::path dir_;
  bool active_ = false;
};
}  // namespace

TEST(ComVariant, NumbersFollowThePlatformRulesNotTheLocale) {
  CheckNumberRules();
  // From here to the end of the test LC_NUMERIC is switched; the destructor puts it back.
  CommaDecimalLocale french;
  if (!french.Active()) GTEST_SKIP() << "no locale with a decimal comma can be had here";
  // This confirms the switch took effect before the table is repeated, so a pass really means
  // parsing ignored the comma locale.
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  CheckNumberRules();
}
