/*
 * Exercises the sample component as a caller sees it: each test builds a fresh object through the
 * registry, then calls it directly through its interface or by name through CallMethod,
 * GetProperty, PutProperty and Invoke. Both paths must give the same answers. The tests also check
 * the argument rules of by-name calls, arguments passed by reference and written back, and the
 * type description. The last two check that repeated calls leave no strings alive and that a
 * failed allocation reaches the caller as a status.
 */
#include <gtest/gtest.h>

#include "Com/Registry.h"
#include "SampleComponent.h"
#include "TempRegistry.h"

using namespace zcom;

namespace {
// Creates the sample object through the registry, asking for its own interface.
ComPtr<sample::ISample> NewSample() {
  // These are EXPECTs rather than ASSERTs because gtest's ASSERT macros can only be used in
  // functions returning void; on failure this returns an empty pointer.
  EXPECT_EQ(registry::RegisterLibrary(ZCOM_SAMPLE_LIB), S_OK);
  ComPtr<sample::ISample> s;
  EXPECT_EQ(registry::CreateInstance(sample::CLSID_Sample, sample::IID_ISample, reinterpret_cast<void**>(s.Out())),
            S_OK);
  return s;
}

// Counts its live instances, so a test can see whether a variant still holds a reference to one;
// Supports says no to every IID it is asked about.
struct Counted final : Object<IUnknown> {
  static inline int alive = 0;
  Counted() { ++alive; }
  ~Counted() override { --alive; }
  bool Supports(const IID&) const override { return false; }
};
}  // namespace

using ComDispatch = TempRegistry;

TEST_F(ComDispatch, DirectAndByNameGiveTheSameAnswer) {
  auto s = NewSample();
  ASSERT_TRUE(s);
  // Two languages, so the direct and by-name answers are compared for more than one greeting.
  for (std::int32_t lang : {1, 2}) {
    ASSERT_EQ(s->put_Language(lang), S_OK);
    BStr direct;
    ASSERT_EQ(s->Greeting(direct.Out()), S_OK);
    Variant byName;
    ASSERT_EQ(CallMethod(s.Get(), u"greeting", {}, &byName), S_OK);  // names ignore case
    EXPECT_EQ(byName.ToText(), direct.Str());
  }
}

TEST_F(ComDispatch, DefaultMemberIsLanguage) {
  auto s = NewSample();
  Variant one(std::int32_t{1});
  // Putting DISPID_VALUE sets Language, which get_Language then reads back as 1.
  ASSERT_EQ(s->Invoke(DISPID_VALUE, InvokeKind::PropertyPut, std::span<Variant>(&one, 1), nullptr), S_OK);
  std::int32_t lang = 0;
  s->get_Language(&lang);
  EXPECT_EQ(lang, 1);
  Variant got;
  ASSERT_EQ(s->Invoke(DISPID_VALUE, InvokeKind::PropertyGet, {}, &got), S_OK);
  EXPECT_EQ(got.ToText(), u"1");
}

TEST_F(ComDispatch, ArgumentRules) {
  auto s = NewSample();
  struct Case {
    const char16_t* member;
    std::vector<Variant> args;
    HRESULT hr;
    std::u16string result;
  };
  std::vector<Case> cases;
  // The text "3" is converted for the call, so 2 and "3" add up to 5.
  cases.push_back({u"Add", {Variant(std::int32_t{2}), Variant(u"3")}, S_OK, u"5"});
  cases.push_back({u"Add", {Variant(std::int32_t{2})}, DISP_E_BADPARAMCOUNT, u""});
  cases.push_back({u"Add", {Variant(1), Variant(2), Variant(3)}, DISP_E_BADPARAMCOUNT, u""});
  cases.push_back({u"Add", {Variant(u"x"), Variant(1)}, DISP_E_TYPEMISMATCH, u""});
  // 40000 is refused by Add with an overflow rather than being truncated.
  cases.push_back({u"Add", {Variant(std::int32_t{40000}), Variant(1)}, DISP_E_OVERFLOW, u""});
  cases.push_back({u"Add", {Variant::Missing(), Variant(1)}, DISP_E_PARAMNOTOPTIONAL, u""});
  // Describe's second parameter is optional: leaving it off and passing Missing both show as
  // "missing".
  cases.push_back({u"Describe", {Variant(u"a")}, S_OK, u"a/missing"});
  cases.push_back({u"Describe", {Variant(u"a"), Variant::Missing()}, S_OK, u"a/missing"});
  cases.push_back({u"Describe", {Variant(u"a"), Variant(std::int32_t{7})}, S_OK, u"a/7"});
  cases.push_back({u"NoSuchMember", {}, DISP_E_UNKNOWNNAME, u""});
  // A failing call leaves the result empty, so its text is "".
  for (auto& c : cases) {
    Variant r;
    EXPECT_EQ(CallMethod(s.Get(), c.member, c.args, &r), c.hr) << Utf16ToUtf8(c.member);
    EXPECT_EQ(r.ToText(), c.result) << Utf16ToUtf8(c.member);
  }
}

TEST_F(ComDispatch, PropertyKindsAreChecked) {
  auto s = NewSample();
  Variant r;
  EXPECT_EQ(PutProperty(s.Get(), u"Name", Variant(u"Zed")), S_OK);
  EXPECT_EQ(GetProperty(s.Get(), u"Name", &r), S_OK);
  EXPECT_EQ(r.ToText(), u"Zed");
  // Greeting is a method, not a property, so asking for it as a property is refused.
  EXPECT_EQ(GetProperty(s.Get(), u"Greeting", &r), DISP_E_MEMBERNOTFOUND);
}

TEST_F(ComDispatch, ObjectByReferenceCanBeSetToNothing) {
  auto s = NewSample();
  ASSERT_EQ(Counted::alive, 0);
  // The holder owns the only reference. Forget gets the holder by reference and sets it to
  // Nothing, which releases the reference, so alive drops back to 0.
  Variant holder = Variant::FromObject(new Counted);
  Variant ref = Variant::Ref(&holder);
  ASSERT_EQ(CallMethod(s.Get(), u"Forget", std::span<Variant>(&ref, 1), nullptr), S_OK);
  EXPECT_EQ(holder.Type(), VarType::Object);
  EXPECT_EQ(holder.ObjVal(), nullptr);
  EXPECT_EQ(Counted::alive, 0);
}

TEST_F(ComDispatch, TextByReferenceComesBack) {
  auto s = NewSample();
  Variant holder(u"dirty");
  Variant ref = Variant::Ref(&holder);
  Variant r;
  ASSERT_EQ(CallMethod(s.Get(), u"Clean", std::span<Variant>(&ref, 1), &r), S_OK);
  EXPECT_EQ(holder.ToText(), u"clean");
  EXPECT_EQ(r.ToText(), u"True");
}

TEST_F(ComDispatch, TypeDescriptionFollowsTheTable) {
  auto s = NewSample();
  const InterfaceDesc* d = s->GetTypeInfo();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->name, "_Sample");
  ASSERT_EQ(d->members.size(), 9u);
  EXPECT_EQ(d->members[0].name, "Language");
  EXPECT_EQ(d->members[0].kind, InvokeKind::PropertyGet);
  EXPECT_EQ(d->members[1].kind, InvokeKind::PropertyPut);
  EXPECT_EQ(d->members[0].id, DISPID_VALUE);
  EXPECT_EQ(d->members[1].params.at(0).name, "New_Language");
  // Get and put count as separate members, which is why nine entries describe fewer names.
  EXPECT_EQ(d->members[2].id, d->members[3].id);  // Name get and put share one id
  EXPECT_TRUE(d->members[6].params.at(1).optional);
  EXPECT_TRUE(d->members[7].params.at(0).byRef);
}

TEST_F(ComDispatch, NoLeakAcrossCalls) {
  long before = alloc::LiveStrings();
  {
    auto s = NewSample();
    for (int i = 0; i < 10; ++i) {
      Variant r;
      CallMethod(s.Get(), u"Greeting", {}, &r);
    }
  }
  EXPECT_EQ(alloc::LiveStrings(), before);
}

TEST_F(ComDispatch, OutOfMemoryReachesTheCaller) {
  auto s = NewSample();
  Variant r;
  {
    // Allocations fail while fail is in scope; afterwards r is left empty.
    alloc::ScopedFailure fail;
    EXPECT_EQ(CallMethod(s.Get(), u"Greeting", {}, &r), E_OUTOFMEMORY);
  }
  EXPECT_EQ(r.ToText(), u"");
}
