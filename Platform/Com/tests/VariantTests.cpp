#include <gtest/gtest.h>

#include <limits>
#include <new>

#include "Com/Variant.h"

using namespace zcom;

TEST(ComVariant, CoercesToLongLikeTheRuntime) {
  struct Case {
    Variant v;
    HRESULT hr;
    std::int32_t value;
  };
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
    EXPECT_EQ(c.v.ToI4(&out), c.hr) << VarTypeName(c.v.Type());
    if (c.hr == S_OK) {
      EXPECT_EQ(out, c.value);
    }
  }
}

TEST(ComVariant, IntegerRangeIsChecked) {
  std::int16_t i2;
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
    EXPECT_NE(a.StrVal(), b.StrVal());
    Variant c = std::move(a);
    EXPECT_EQ(c.ToText(), u"hello");
    EXPECT_EQ(a.Type(), VarType::Empty);
  }
  EXPECT_EQ(alloc::LiveStrings(), before);
}

TEST(ComVariant, TextOutOfMemoryIsNeverASilentEmpty) {
  const long before = alloc::LiveStrings();
  {
    Variant text(u"kept");
    alloc::ScopedFailure fail;
    EXPECT_THROW(Variant(u"x"), std::bad_alloc);
    EXPECT_THROW(Variant copy(text), std::bad_alloc);
    Variant target;
    EXPECT_THROW(target = text, std::bad_alloc);
    EXPECT_EQ(target.Type(), VarType::Empty);  // the assignment did not happen
    EXPECT_EQ(text.ToText(), u"kept");
  }
  EXPECT_EQ(alloc::LiveStrings(), before);
}

TEST(ComVariant, ByRefFollowsTheTarget) {
  Variant target(std::int32_t{5});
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
  EXPECT_EQ(m.ToBstr(&s), DISP_E_TYPEMISMATCH);
}

TEST(ComVariant, DisplayTexts) {
  EXPECT_EQ(Variant(true).ToText(), u"True");
  EXPECT_EQ(Variant(false).ToText(), u"False");
  EXPECT_EQ(Variant(std::int32_t{-12}).ToText(), u"-12");
  EXPECT_EQ(Variant(1.5).ToText(), u"1.5");
}
