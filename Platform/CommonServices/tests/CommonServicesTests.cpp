/*
 * Tests for the services component, loaded from its shared library through a temporary registry,
 * and for ServicesRef. CommonServicesTest registers the library, takes the object once in SetUp
 * and releases it in TearDown before the registry folder is removed. The ServicesRef tests instead
 * register in-process factories that fail, return nothing or count the objects they make. Each of
 * those tests revokes its factory at the end, so later tests start without it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Com/ComError.h"
#include "CommonServices/CommonServices.h"
#include "CommonServices/MessageBox.h"
#include "ServicesStandIn.h"
#include "TempRegistry.h"

using namespace zcom;
using namespace zcom::services;

namespace {
class CommonServicesTest : public TempRegistry {
 protected:
  void SetUp() override {
    TempRegistry::SetUp();
    ASSERT_EQ(registry::RegisterLibrary(ZELMAR_SERVICES_LIB), S_OK);
    // cs_ is not AddRef'd, so it stays valid only while ref_ holds the object.
    ASSERT_EQ(ref_.Get(&cs_), S_OK);
  }
  void TearDown() override {
    // Reset comes first so the services object is released before FreeUnusedLibraries, in the base
    // TearDown, can unload its library.
    ref_.Reset();
    TempRegistry::TearDown();
  }
  // Takes a member pointer so one helper serves every text-to-text member. A non-S_OK status is
  // recorded as a test failure, and whatever text came back is still returned.
  std::u16string Text(HRESULT (ICommonServices::*fn)(BSTR, BSTR*), std::u16string_view in) {
    BStr arg(in), out;
    EXPECT_EQ((cs_->*fn)(arg.Get(), out.Out()), S_OK);
    return out.Str();
  }
  ServicesRef ref_;
  ICommonServices* cs_ = nullptr;
};
}  // namespace

TEST_F(CommonServicesTest, QuoteValueMakesASafeAttributeValue) {
  struct Case {
    std::u16string in, out;
  } cases[] = {
      {u"1.0", u"\"1.0\""},
      {u"", u"\"\""},
      {u"_top", u"\"_top\""},
      {u"a\"b", u"\"a&#34;b\""},
      {u"<x> & y", u"\"&#60;x&#62; &#38; y\""},
      {u"caf\u00e9", u"\"caf\u00e9\""},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(&ICommonServices::QuoteValue, c.in), c.out);
}

TEST_F(CommonServicesTest, FileExtensionKeepsCase) {
  struct Case {
    std::u16string in, out;
  } cases[] = {
      {u"page.htx", u".htx"},
      {u"ICON.ICO", u".ICO"},
      {u"archive.tar.gz", u".gz"},
      {u"noext", u""},
      {u".profile", u""},
      {u"dir.d/file", u""},
      {u"", u""},
  };
  // .profile and dir.d/file both give empty text: a leading dot is not an extension, and a dot
  // before the last / is ignored.
  for (const auto& c : cases) EXPECT_EQ(Text(&ICommonServices::FileExtension, c.in), c.out) << Utf16ToUtf8(c.in);
}

TEST_F(CommonServicesTest, AddBackslashEndsWithExactlyOneSeparator) {
  struct Case {
    std::u16string in, out;
  } cases[] = {
      {u"/site", u"/site/"}, {u"/site/", u"/site/"}, {u"/site//", u"/site/"}, {u"", u"/"}, {u"/", u"/"},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(&ICommonServices::AddBackslash, c.in), c.out) << Utf16ToUtf8(c.in);
}

TEST_F(CommonServicesTest, IsValidFileName) {
  struct Case {
    std::u16string name;
    bool valid;
  } cases[] = {
      {u"index.html", true},
      {u"caf\u00e9 menu.txt", true},
      {u"", false},
      {u".", false},
      {u"..", false},
      {u"a/b", false},
      {u"a\\b", false},
      {u"bad\nname", false},
      {std::u16string(u"nul\0x", 5), false},
  };
  for (const auto& c : cases) {
    BSTR name = SysAllocString(c.name);
    // ok starts as the opposite of the expected answer, so a member that never writes it fails the
    // check.
    bool ok = !c.valid;
    EXPECT_EQ(cs_->IsValidFileName(&name, &ok), S_OK);
    EXPECT_EQ(ok, c.valid) << Utf16ToUtf8(c.name);
    EXPECT_EQ(BstrView(name), c.name);  // the caller's variable is left as it was
    SysFreeString(name);
  }
}

TEST_F(CommonServicesTest, FilterDigitKeyLetsDigitsAndBackspaceThrough) {
  struct Case {
    std::int16_t key;
    std::u16string out;
  } cases[] = {{'0', u"0"}, {'9', u"9"}, {8, u"\b"}, {'a', u""}, {'-', u""}, {13, u""}, {0, u""}};
  for (const auto& c : cases) {
    BStr out;
    EXPECT_EQ(cs_->FilterDigitKey(c.key, out.Out()), S_OK);
    EXPECT_EQ(out.Str(), c.out) << c.key;
  }
}

TEST_F(CommonServicesTest, FileAndFolderExist) {
  auto file = dir_ / "f.txt";
  // The file is made inside the test's private folder, which TearDown removes along with
  // everything in it.
  std::ofstream(file) << "x";
  struct Case {
    std::string path;
    bool file, folder;
  } cases[] = {{file.string(), true, false},
               {dir_.string(), false, true},
               {(dir_ / "none").string(), false, false},
               {"", false, false}};
  // The empty path is refused by UsablePath before stat is reached, so both answers are false.
  for (const auto& c : cases) {
    BStr p(Utf8ToUtf16(c.path));
    bool f = false, d = false;
    cs_->FileExists(p.Get(), &f);
    cs_->FolderExists(p.Get(), &d);
    EXPECT_EQ(f, c.file) << c.path;
    EXPECT_EQ(d, c.folder) << c.path;
  }
}

TEST_F(CommonServicesTest, ShowMessageGoesToTheHandler) {
  std::u16string seenTitle, seenPrompt;
  std::int32_t seenStyle = 0;
  // The previous handler is kept so it can be put back right after the call.
  auto old = SetMessageBoxHandler([&](const std::u16string& t, const std::u16string& p, std::int32_t s) {
    seenTitle = t;
    seenPrompt = p;
    seenStyle = s;
  });
  BStr title(u"Zelmar Vesk.FTP Manager"), prompt(u"Folder not found");
  EXPECT_EQ(cs_->ShowMessage(title.Get(), prompt.Get(), Variant(std::int32_t{48})), S_OK);
  // The handler is restored before the locals its lambda captures by reference go out of scope.
  SetMessageBoxHandler(old);
  EXPECT_EQ(seenTitle, u"Zelmar Vesk.FTP Manager");
  EXPECT_EQ(seenPrompt, u"Folder not found");
  EXPECT_EQ(seenStyle, 48);
}

TEST_F(CommonServicesTest, ByNameCallsReachTheSameMembers) {
  // The by-name route goes through IDispatch. Reaching FileExtension this way checks the dispatch
  // table's binding and parameter passing.
  auto* d = static_cast<IDispatch*>(cs_);
  Variant r;
  Variant arg(u"x.ico");
  ASSERT_EQ(CallMethod(d, u"FileExtension", std::span<Variant>(&arg, 1), &r), S_OK);
  EXPECT_EQ(r.ToText(), u".ico");
  // Language has only a put entry in the table, so only a put is tried.
  EXPECT_EQ(PutProperty(d, u"Language", Variant(std::int32_t{1})), S_OK);
}

// A library whose class needs CommonServices, registered without the services library, fails
// as "Class not registered": the registry's reason names the class that is missing.
using CommonServicesRefWithoutServices = TempRegistry;
// The base fixture registers nothing, so Get must fail with REGDB_E_CLASSNOTREG and the registry's
// problem text must name the ProgID.
TEST_F(CommonServicesRefWithoutServices, NamesTheMissingClass) {
  ServicesRef ref;
  ICommonServices* cs = nullptr;
  EXPECT_EQ(ref.Get(&cs), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(cs, nullptr);
  EXPECT_NE(registry::LastProblem().find("ZelmarServices.CommonServices"), std::string::npos)
      << registry::LastProblem();
}

// The holder tries again after a failed creation, and keeps the object once it has one.
TEST(CommonServicesRef, RetriesAfterAFailedCreation) {
  int attempts = 0;
  // Registered straight into the process, without a registry file. Each creation attempt is
  // counted, and each one fails.
  registry::RegisterInProcess(CLSID_CommonServices, kProgId, [&](IUnknown**) {
    ++attempts;
    return E_OUTOFMEMORY;
  });
  ServicesRef ref;
  ICommonServices* cs = nullptr;
  EXPECT_EQ(ref.Get(&cs), E_OUTOFMEMORY);
  EXPECT_EQ(cs, nullptr);
  // Two calls make two attempts: the holder did not keep the failure.
  EXPECT_EQ(ref.Get(&cs), E_OUTOFMEMORY);
  EXPECT_EQ(attempts, 2);
  // Revoked so that the factory, which captures attempts by reference, is not left behind for
  // later tests.
  registry::RevokeInProcess(CLSID_CommonServices);
}

// Members with an out value answer the pointer error, without touching anything, when the out
// pointer is null.
TEST_F(CommonServicesTest, ANullOutPointerIsThePointerError) {
  BStr text(u"a.txt");
  BSTR name = text.Get();
  // text.Get() and name are the same string; the last check shows that no call changed it.
  EXPECT_EQ(cs_->FolderExists(text.Get(), nullptr), E_POINTER);
  EXPECT_EQ(cs_->FileExists(text.Get(), nullptr), E_POINTER);
  EXPECT_EQ(cs_->QuoteValue(text.Get(), nullptr), E_POINTER);
  EXPECT_EQ(cs_->FileExtension(text.Get(), nullptr), E_POINTER);
  EXPECT_EQ(cs_->AddBackslash(text.Get(), nullptr), E_POINTER);
  EXPECT_EQ(cs_->IsValidFileName(&name, nullptr), E_POINTER);
  EXPECT_EQ(cs_->FilterDigitKey('1', nullptr), E_POINTER);
  EXPECT_EQ(text.View(), u"a.txt");
}

// A backslash is an ordinary character of a POSIX name, not a separator.
TEST_F(CommonServicesTest, OnlyTheSlashSeparatesPathParts) {
  // A trailing backslash stays part of the name and a / is added after it. In a.b\c the last dot
  // gives the extension .b\c.
  EXPECT_EQ(Text(&ICommonServices::AddBackslash, u"/site\\"), u"/site\\/");
  EXPECT_EQ(Text(&ICommonServices::FileExtension, u"a.b\\c"), u".b\\c");
}

namespace {
// A CommonServices stand-in that counts the objects made and still alive.
struct CountedServices final : ServicesStandIn {
  // Static counters shared by every instance: made counts constructions, and alive counts
  // constructions minus destructions.
  static inline int made = 0, alive = 0;
  CountedServices() {
    ++made;
    ++alive;
  }
  ~CountedServices() override { --alive; }
};
}  // namespace

// The library's one object: made at the first call and kept, let go by Reset (the next call makes
// another) and by the holder's end, as when the library unloads.
TEST(CommonServicesRef, OneObjectKeptUntilResetOrTheHoldersEnd) {
  // Each creation makes a new CountedServices. made is zeroed after registering, so only this
  // test's objects are counted.
  registry::RegisterInProcess(CLSID_CommonServices, kProgId, [](IUnknown** out) {
    *out = static_cast<ICommonServices*>(new CountedServices);
    return S_OK;
  });
  CountedServices::made = 0;
  {
    ServicesRef ref;
    EXPECT_FALSE(ref.Holds());
    ICommonServices* first = nullptr;
    ICommonServices* second = nullptr;
    ASSERT_EQ(ref.Get(&first), S_OK);
    ASSERT_EQ(ref.Get(&second), S_OK);
    ASSERT_NE(first, nullptr);
    // The same pointer from both calls shows that the second Get reused the held object.
    EXPECT_EQ(first, second);
    EXPECT_TRUE(ref.Holds());
    EXPECT_EQ(CountedServices::made, 1);
    ref.Reset();
    EXPECT_FALSE(ref.Holds());
    // Reset released the only reference, so the object was destroyed at once.
    EXPECT_EQ(CountedServices::alive, 0);
    ASSERT_EQ(ref.Get(&second), S_OK);
    EXPECT_EQ(CountedServices::made, 2);
    EXPECT_EQ(CountedServices::alive, 1);
  }
  EXPECT_EQ(CountedServices::alive, 0);  // the holder's end let go of its object
  registry::RevokeInProcess(CLSID_CommonServices);
}

// Require raises the creation's failure, never a success status.
TEST(CommonServicesRef, RequireRaisesTheFailure) {
  // A factory that always fails: Require must throw a ComError carrying E_OUTOFMEMORY instead of
  // returning.
  registry::RegisterInProcess(CLSID_CommonServices, kProgId, [](IUnknown**) { return E_OUTOFMEMORY; });
  ServicesRef ref;
  try {
    ref.Require();
    ADD_FAILURE() << "no error raised";
  } catch (const ComError& e) {
    EXPECT_EQ(e.Number(), E_OUTOFMEMORY);
  }
  registry::RevokeInProcess(CLSID_CommonServices);
  // Success without an object: Get turns this into E_FAIL, so Require still throws with a failed
  // status.
  registry::RegisterInProcess(CLSID_CommonServices, kProgId, [](IUnknown** out) {
    *out = nullptr;  // a creation that reports success without an object
    return S_OK;
  });
  try {
    ref.Require();
    ADD_FAILURE() << "no error raised";
  } catch (const ComError& e) {
    // Only that the status is a failure is checked, not which code it is.
    EXPECT_TRUE(Failed(e.Number()));
  }
  registry::RevokeInProcess(CLSID_CommonServices);
}
