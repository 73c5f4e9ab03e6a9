// A host that frees a library finds it gone from the process, and a library loaded again starts
// afresh. For each of the six libraries, objects are made through the registry and used (its
// windows and its CommonServices object included, where a member reaches them), released, and
// the library freed as a host frees it; dlopen without loading then finds neither the library
// nor the CommonServices library, and an object of the next load reads what an object of a first
// load reads, also where the value belongs to the library rather than to one object.
#include <dlfcn.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Com/Dispatch.h"
#include "Com/Registry.h"
#include "Controls/Intrinsic.h"
#include "Forms/ScriptedUser.h"
#include "TempRegistry.h"

using namespace zcom;

namespace {

bool Mapped(const char* path) {
  void* h = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

void Put(IDispatch* obj, std::u16string_view property, Variant value) {
  EXPECT_EQ(PutProperty(obj, property, std::move(value)), S_OK) << Utf16ToUtf8(property);
}

void Call(IDispatch* obj, std::u16string_view method, std::vector<Variant> args = {}) {
  Variant result;
  EXPECT_EQ(CallMethod(obj, method, args, &result), S_OK) << Utf16ToUtf8(method);
}

// Reads a property as text.
std::function<std::u16string(IDispatch*)> Property(const char16_t* name) {
  return [name](IDispatch* obj) {
    Variant v;
    EXPECT_EQ(GetProperty(obj, name, &v), S_OK) << Utf16ToUtf8(name);
    return v.ToText();
  };
}

// The reasons of the files the converter's last run left out, one after the other.
std::u16string SkippedReasons(IDispatch* converter) {
  const std::u16string text = Property(u"LastResult")(converter);
  std::u16string reasons;
  for (auto at = text.find(u"skipped\t"); at != std::u16string::npos; at = text.find(u"skipped\t", at + 1)) {
    const auto end = text.find(u'\n', at);
    const auto tab = text.rfind(u'\t', end);
    reasons += text.substr(tab + 1, end - tab - 1);
  }
  return reasons;
}

// What one library is asked, and what it answers before and after the reload.
struct LibraryCase {
  const char* name;
  const char* library;
  const char* progId;
  // Sets the state (properties, what a method leaves behind) through the object.
  std::function<void(IDispatch*)> use;
  // The answer that shows the state.
  std::function<std::u16string(IDispatch*)> read;
  std::u16string used;   // read after `use`
  std::u16string fresh;  // read from an object of a new load
  bool holdsServices;    // `use` makes the library create its CommonServices object
  bool libraryWide;      // another object of the same load reads `used` too
};

class LibraryUnload : public TempRegistry {
 protected:
  void SetUp() override {
    TempRegistry::SetUp();
    site_ = dir_ / "site";
    std::filesystem::create_directories(site_);
    std::ofstream(site_ / "page.txt") << "one\ntwo\n";  // already in Unix line ends
    std::filesystem::create_symlink("page.txt", site_ / "link.txt");
    ASSERT_EQ(registry::RegisterLibrary(ZELMAR_SERVICES_LIB), S_OK);
  }

  std::u16string Site() const { return Utf8ToUtf16(site_.string()); }

  // The user's next step: when the form is shown, press the button.
  void Press(const char16_t* form, const char16_t* button) {
    user_.OnForm(form, [this, button](zforms::Form& f) {
      auto* b = f.FindControl<zcontrols::CommandButton>(button);
      ASSERT_NE(b, nullptr) << Utf16ToUtf8(button);
      user_.Click(*b);
    });
  }

  std::vector<LibraryCase> Cases() {
    auto english = [](IDispatch* obj) { Put(obj, u"Language", Variant(std::int32_t{1})); };
    return {
        {"Varnel3x, text members only", VARNEL3X_LIB, "ZelmarLocalizer.Varnel3x",
         [=](IDispatch* obj) {
           english(obj);
           Call(obj, u"ID_BTN_NEXT_M");
         },
         Property(u"Language"), u"1", u"2", false, false},
        {"Varnel3x, credit line", VARNEL3X_LIB, "ZelmarLocalizer.Varnel3x",
         [=](IDispatch* obj) {
           english(obj);
           Call(obj, u"TXT_CREATED_BY");
         },
         Property(u"Language"), u"1", u"2", true, false},
        {"EditActions", EDITACTIONS_LIB, "ZelmarHtmlCtls.EditActions", english, Property(u"Language"), u"1", u"2",
         false, false},
        {"ZRVeskFtp", VESKFTP_LIB, "ZelmarVeskFTP.SingleClient",
         [=, this](IDispatch* obj) {
           english(obj);
           Put(obj, u"FontName", Variant(u"Courier New"));
           Put(obj, u"DownloadPath", Variant(Site()));
           Put(obj, u"FTPRoot", Variant(u"ftp.example.org"));
           Put(obj, u"FTPLogin", Variant(u"anonymous"));
           Press(u"frmFtpConnect", u"cmdCancel");
           Call(obj, u"OpenFileFromFTP");
         },
         Property(u"FontName"), u"Courier New", u"MS Sans Serif", true, false},
        {"ZRActiveChannel", CDF_LIB, "ZelmarCdf.ActiveChannel",
         [this](IDispatch* obj) {
           Put(obj, u"SaveFormat", Variant(std::int32_t{3}));
           Press(u"frmChannels", u"cmdCancel");
           Call(obj, u"MakeChannel", {Variant(Site()), Variant(u"www.example.org")});
         },
         Property(u"SaveFormat"), u"3", u"1", true, false},
        // The site folder belongs to the library: a Spider made later in the same load has it.
        {"ZRVeskRobot", ROBOT_LIB, "ZelmarVeskRobot.Spider",
         [=, this](IDispatch* obj) {
           english(obj);
           Put(obj, u"BasePath", Variant(Site()));
           Press(u"frmWizRobot", u"CmdCancel");
           Call(obj, u"MakeRobotFile");
         },
         Property(u"BasePath"), Site(), u"", true, true},
        // So does the last run's result: the symbolic link was left out.
        {"ZRFilesConverter", CONVERTER_LIB, "ZelmarFiles.Converter",
         [this](IDispatch* obj) {
           Press(u"frmMessage2", u"cmdOk");
           Call(obj, u"VerifyFormat", {Variant(Site()), Variant(std::int32_t{2})});
         },
         SkippedReasons, u"symbolic link", u"", true, true},
    };
  }

  zforms::ScriptedUser user_{[](const std::string& m) { ADD_FAILURE() << m; }};
  std::filesystem::path site_;
};

}  // namespace

TEST_F(LibraryUnload, EachFreedLibraryIsUnmappedAndStartsAfreshWhenLoadedAgain) {
  for (const auto& c : Cases()) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(registry::RegisterLibrary(c.library), S_OK);
    {
      HRESULT hr = S_OK;
      auto obj = registry::CreateDispatch(c.progId, &hr);
      ASSERT_TRUE(obj) << hr;
      c.use(obj.Get());
      EXPECT_EQ(user_.PendingSteps(), 0);
      EXPECT_EQ(c.read(obj.Get()), c.used);
      EXPECT_TRUE(Mapped(c.library));
      EXPECT_EQ(Mapped(ZELMAR_SERVICES_LIB), c.holdsServices);
      obj.Reset();
      auto next = registry::CreateDispatch(c.progId, &hr);
      ASSERT_TRUE(next) << hr;
      EXPECT_EQ(c.read(next.Get()), c.libraryWide ? c.used : c.fresh);
      EXPECT_EQ(registry::FreeUnusedLibraries(), 0);  // an object is alive
    }
    EXPECT_EQ(registry::FreeUnusedLibraries(), c.holdsServices ? 2 : 1);
    EXPECT_EQ(registry::LoadedLibraryCount(), 0);
    EXPECT_FALSE(Mapped(c.library));
    EXPECT_FALSE(Mapped(ZELMAR_SERVICES_LIB));
    {
      auto obj = registry::CreateDispatch(c.progId);
      ASSERT_TRUE(obj);
      EXPECT_EQ(c.read(obj.Get()), c.fresh);
    }
    EXPECT_GE(registry::FreeUnusedLibraries(), 1);
    EXPECT_EQ(registry::LoadedLibraryCount(), 0);
    EXPECT_FALSE(Mapped(c.library));
  }
}

// A library that answers DllCanUnloadNow with yes has let go of its CommonServices object, and the
// registry has freed the services library; a host that goes on with the library instead of
// freeing it finds a CommonServices object made again when an object needs one.
TEST_F(LibraryUnload, ALibraryThatMayUnloadLetsGoOfItsServicesAndMakesThemAgainWhenUsed) {
  for (const auto& c : Cases()) {
    if (!c.holdsServices) continue;
    SCOPED_TRACE(c.name);
    ASSERT_EQ(registry::RegisterLibrary(c.library), S_OK);
    auto obj = registry::CreateDispatch(c.progId);
    ASSERT_TRUE(obj);
    c.use(obj.Get());
    obj.Reset();
    void* library = dlopen(c.library, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    auto canUnload = reinterpret_cast<HRESULT (*)()>(dlsym(library, "DllCanUnloadNow"));
    ASSERT_NE(canUnload, nullptr);
    EXPECT_EQ(canUnload(), S_OK);
    dlclose(library);
    EXPECT_FALSE(Mapped(ZELMAR_SERVICES_LIB));
    EXPECT_EQ(registry::LoadedLibraryCount(), 1);

    obj = registry::CreateDispatch(c.progId);
    ASSERT_TRUE(obj);
    c.use(obj.Get());
    EXPECT_EQ(user_.PendingSteps(), 0);
    EXPECT_EQ(c.read(obj.Get()), c.used);
    EXPECT_TRUE(Mapped(ZELMAR_SERVICES_LIB));
    obj.Reset();
    EXPECT_EQ(registry::FreeUnusedLibraries(), 2);
    EXPECT_FALSE(Mapped(c.library));
  }
}
