/*
 * Checks the library's two classes as a host would use them, through dispatch calls by name. It
 * covers the type library's member ids and parameters, creation by ProgId through the registry,
 * defaults and property checks, the language the library shares, and what OpenFileFromFTP,
 * SaveFileOnFTP and ConnectToFTP pass on. A RecordingDriver installed as the session driver
 * records those calls instead of connecting. MessageRecorder collects the message boxes shown, and
 * TempDir gives each test a folder of its own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "Com/Registry.h"
#include "ModFtpManager.h"
#include "VeskFtp.h"
#include "VeskTestSupport.h"

using namespace zelmar::ftp;
using zcom::BStr;
using zcom::Variant;
using zelmar::ftp::testing::MessageRecorder;

namespace {

// Registered at static initialisation, so the environment is set up before the first test runs;
// Google Test takes ownership of it.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new zelmar::ftp::testing::ServicesRegistryEnvironment);

// Records what the classes hand to the connection procedures.
struct Call {
  // For a site manager run, downloadFolder holds the base folder and localFile stays empty.
  std::u16string host, user, password, downloadFolder, localFile;
  SessionCommand command;
};
class RecordingDriver : public SessionDriver {
 public:
  // Installs itself as the session driver for its lifetime and puts the previous driver back
  // afterwards, so each test's driver stays within that test's scope.
  RecordingDriver() { previous_ = SetSessionDriver(this); }
  ~RecordingDriver() override { SetSessionDriver(previous_); }
  SingleSessionResult RunSingleFile(const std::u16string& host, const std::u16string& user,
                                    const std::u16string& password, const std::u16string& downloadFolder,
                                    const std::u16string& localFile, SessionCommand command) override {
    calls.push_back({host, user, password, downloadFolder, localFile, command});
    // Whatever the test puts in result is what the class receives, such as the local file that
    // OpenFileFromFTP then returns.
    return result;
  }
  void RunSiteManager(const std::u16string& base, const std::u16string& host, const std::u16string& login,
                      const std::u16string& password) override {
    calls.push_back({host, login, password, base, u"", SessionCommand::Open});
  }
  std::vector<Call> calls;
  SingleSessionResult result;

 private:
  SessionDriver* previous_;
};

// Takes over the single reference the create function hands back, then queries IDispatch, which
// every call below goes through.
zcom::ComPtr<zcom::IDispatch> Make(HRESULT (*create)(zcom::IUnknown**)) {
  zcom::IUnknown* u = nullptr;
  EXPECT_EQ(create(&u), zcom::S_OK);
  auto p = zcom::ComPtr<zcom::IUnknown>::Attach(u);
  return p.As<zcom::IDispatch>(zcom::IID_IDispatch);
}

// Reads any property as text, so the numeric Language comes back as "2".
std::u16string GetText(zcom::IDispatch* d, std::u16string_view name) {
  Variant v;
  EXPECT_EQ(zcom::GetProperty(d, name, &v), zcom::S_OK) << std::string(name.begin(), name.end());
  return v.ToText();
}

HRESULT Put(zcom::IDispatch* d, std::u16string_view name, Variant v) {
  return zcom::PutProperty(d, name, std::move(v));
}
// Text from a literal or a string is wrapped as a text Variant; numbers use the Variant overload.
HRESULT Put(zcom::IDispatch* d, std::u16string_view name, const char16_t* v) {
  return zcom::PutProperty(d, name, Variant(v));
}
HRESULT Put(zcom::IDispatch* d, std::u16string_view name, const std::u16string& v) {
  return zcom::PutProperty(d, name, Variant(std::u16string_view(v)));
}

// Named with an underscore to keep it apart from the Call record above.
HRESULT Call_(zcom::IDispatch* d, std::u16string_view name, std::vector<Variant> args, Variant* result) {
  return zcom::CallMethod(d, name, args, result);
}

class TempDir {
 public:
  // The folder is named by process id and test name, so concurrent runs and different tests do not
  // share one. The destructor removes it together with its contents.
  TempDir() {
    path = std::filesystem::temp_directory_path() / ("veskftp-" + std::to_string(::getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(path);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  // With no argument this is the folder itself, without a trailing separator; with an argument it
  // is that entry inside the folder.
  std::u16string U(const std::string& sub = "") const {
    return zcom::Utf8ToUtf16((sub.empty() ? path : path / sub).string());
  }
  std::filesystem::path path;
};

TEST(VeskFtpTypeLib, IdentifiersAndMemberIds) {
  const auto& lib = VeskFtpTypeLib();
  EXPECT_EQ(lib.name, "ZelmarVeskFTP");
  EXPECT_EQ(lib.helpString, "Zelmar Vesk.FTP Library");
  ASSERT_EQ(lib.classes.size(), 2u);
  EXPECT_EQ(lib.classes[0].progId, "ZelmarVeskFTP.SingleClient");
  EXPECT_EQ(lib.classes[1].progId, "ZelmarVeskFTP.SiteManager");
  EXPECT_EQ(lib.classes[0].clsid, zcom::Guid::Parse("{95F0FEB5-BFE1-11D1-A916-002018805818}"));
  ASSERT_EQ(lib.enums.size(), 1u);
  EXPECT_EQ(lib.enums[0].values.size(), 2u);

  // Interface order and ids: a property's get and put share the id; the put's argument is New_<name>.
  auto ids = [](const zcom::InterfaceDesc& d) {
    std::vector<std::pair<std::string, zcom::DispId>> out;
    // Puts are left out because they share the get's id, which leaves one entry per name in
    // interface order.
    for (const auto& m : d.members)
      if (m.kind != zcom::InvokeKind::PropertyPut) out.push_back({m.name, m.id});
    return out;
  };
  // The vector comparison checks order as well as ids, so reordering the interface's members makes
  // this fail.
  const std::vector<std::pair<std::string, zcom::DispId>> single = {
      {"FontName", 0x68030006},        {"Language", 0x68030005},     {"DownloadPath", 0x68030004},
      {"FTPRoot", 0x68030003},         {"FTPLogin", 0x68030002},     {"FTPPassword", 0x68030001},
      {"OpenFileFromFTP", 0x60030007}, {"SaveFileOnFTP", 0x60030008}};
  EXPECT_EQ(ids(*lib.classes[0].defaultInterface), single);
  const std::vector<std::pair<std::string, zcom::DispId>> site = {
      {"BasePath", 0x68030006}, {"FTPRoot", 0x68030005},  {"FTPLogin", 0x68030004},    {"FTPPassword", 0x68030003},
      {"Language", 0x68030002}, {"FontName", 0x68030001}, {"ConnectToFTP", 0x60030007}};
  EXPECT_EQ(ids(*lib.classes[1].defaultInterface), site);
  // Only SingleClient's puts are checked for the New_ argument name.
  for (const auto& m : lib.classes[0].defaultInterface->members) {
    if (m.kind == zcom::InvokeKind::PropertyPut) {
      EXPECT_EQ(m.params.at(0).name, "New_" + m.name);
    }
  }
  // Relies on SaveFileOnFTP being the interface's last member.
  const auto& save = lib.classes[0].defaultInterface->members.back();
  ASSERT_EQ(save.params.size(), 4u);
  EXPECT_FALSE(save.params[0].optional);
  EXPECT_TRUE(save.params[1].optional && save.params[2].optional && save.params[3].optional);
}

TEST(VeskFtpClasses, CreatedByProgIdThroughTheRegistry) {
  // The ProgIds can only be resolved once the library is registered.
  ASSERT_EQ(zcom::registry::RegisterLibrary(VESKFTP_LIB), zcom::S_OK);
  // The registry still holds its lock while a class factory runs (noted for the runtime); with the
  // library's CommonServices already made, the constructor does not come back into the registry.
  Services();
  for (const char* progId : {"ZelmarVeskFTP.SingleClient", "ZelmarVeskFTP.SiteManager"}) {
    HRESULT hr = zcom::E_FAIL;
    auto d = zcom::registry::CreateDispatch(progId, &hr);
    ASSERT_EQ(hr, zcom::S_OK) << progId;
    EXPECT_EQ(GetText(d.Get(), u"FontName"), u"MS Sans Serif");
    // On a fresh object, Language reads as the text of the English constant, 2.
    EXPECT_EQ(GetText(d.Get(), u"Language"), u"2");
  }
}

TEST(VeskFtpClasses, DefaultsAndPlainProperties) {
  for (auto create : {&CreateSingleClient, &CreateSiteManager}) {
    auto d = Make(create);
    EXPECT_EQ(GetText(d.Get(), u"FontName"), u"MS Sans Serif");
    EXPECT_EQ(GetText(d.Get(), u"FTPRoot"), u"");
    // The login is stored as given, spaces included.
    EXPECT_EQ(Put(d.Get(), u"FTPLogin", u"  me  "), zcom::S_OK);
    EXPECT_EQ(GetText(d.Get(), u"FTPLogin"), u"  me  ");
    EXPECT_EQ(Put(d.Get(), u"FTPRoot", u"ftp://Server.Example/"), zcom::S_OK);
    // FTPRoot keeps only the host: the scheme and the trailing slash are dropped, and the letter
    // case stays.
    EXPECT_EQ(GetText(d.Get(), u"FTPRoot"), u"Server.Example");
    EXPECT_EQ(Put(d.Get(), u"FontName", u"Arial"), zcom::S_OK);
    // The font name is library-wide: the free FontName() reflects the object's put.
    EXPECT_EQ(FontName(), u"Arial");
  }
}

TEST(VeskFtpClasses, FolderPropertiesAreCheckedWithAMessage) {
  TempDir dir;
  std::filesystem::create_directories(dir.path / "other");
  std::ofstream(dir.path / "file.txt") << "x";
  struct Case {
    std::u16string value;
    bool kept;
  };
  // The first two values are existing folders and are kept as given. An empty value, a missing
  // entry and a plain file are each refused with one message, and the last kept value stays in
  // place.
  const Case cases[] = {
      {dir.U(), true}, {dir.U("other") + u"/", true},  // stored unchanged, separator included
      {u"", false},    {dir.U("missing"), false},     {dir.U("file.txt"), false},
  };
  for (auto [create, prop] :
       {std::pair{&CreateSingleClient, u"DownloadPath"}, std::pair{&CreateSiteManager, u"BasePath"}}) {
    auto d = Make(create);
    ASSERT_EQ(Put(d.Get(), prop, u"fr"), zcom::S_OK);  // not a folder: stays empty
    // French is set so the expected message is looked up in the catalogue's current language. The
    // language is shared by the library, so 2 is put back at the end.
    ASSERT_EQ(Put(d.Get(), u"Language", std::int32_t{1}), zcom::S_OK);
    std::u16string current = GetText(d.Get(), prop);
    for (const auto& c : cases) {
      MessageRecorder rec;
      EXPECT_EQ(Put(d.Get(), prop, c.value), zcom::S_OK);
      if (c.kept) {
        current = c.value;
        EXPECT_TRUE(rec.messages.empty());
      } else {
        ASSERT_EQ(rec.messages.size(), 1u);
        EXPECT_EQ(rec.messages[0].title, u"Zelmar Vesk.FTP Manager");
        EXPECT_EQ(rec.messages[0].prompt, Strings().Text(FtpText::MG_FTP_FOLDER_NOT_FOUND));
        EXPECT_EQ(rec.messages[0].style, 48);
      }
      // After each case the property equals the last kept value, starting from the empty one that
      // "fr" left.
      EXPECT_EQ(GetText(d.Get(), prop), current);
    }
    ASSERT_EQ(Put(d.Get(), u"Language", std::int32_t{2}), zcom::S_OK);
  }
}

TEST(VeskFtpClasses, LanguageIsStoredAsGivenAndSharedByTheLibrary) {
  auto first = Make(&CreateSingleClient);
  auto second = Make(&CreateSiteManager);
  ASSERT_EQ(Put(second.Get(), u"Language", std::int32_t{1}), zcom::S_OK);
  EXPECT_EQ(Strings().Language(), 1);  // the dialogs the first object opens next speak French
  // The first object's own stored value is untouched: each object keeps its own Language, while
  // the catalogue's language is shared.
  EXPECT_EQ(GetText(first.Get(), u"Language"), u"2");
  ASSERT_EQ(Put(first.Get(), u"Language", std::int32_t{7}), zcom::S_OK);
  EXPECT_EQ(GetText(first.Get(), u"Language"), u"7");
  EXPECT_EQ(Strings().Language(), 7);
  // Outside the 16-bit range: stored, then the set fails with an overflow, the catalogue untouched.
  EXPECT_EQ(Put(first.Get(), u"Language", std::int32_t{70000}), zcom::DISP_E_OVERFLOW);
  EXPECT_EQ(GetText(first.Get(), u"Language"), u"70000");
  EXPECT_EQ(Strings().Language(), 7);
  // Set back to 2 so that later tests start with the English catalogue.
  ASSERT_EQ(Put(first.Get(), u"Language", std::int32_t{2}), zcom::S_OK);
}

TEST(VeskFtpClasses, OpenFileFromFtpNeedsFolderServerAndUser) {
  TempDir dir;
  RecordingDriver driver;
  driver.result.localFile = u"/tmp/x";
  auto d = Make(&CreateSingleClient);
  Variant r;
  // With nothing set, the call still succeeds, returns an empty path and does not reach the
  // driver.
  ASSERT_EQ(Call_(d.Get(), u"OpenFileFromFTP", {}, &r), zcom::S_OK);
  EXPECT_EQ(r.ToText(), u"");
  ASSERT_EQ(Put(d.Get(), u"DownloadPath", dir.U()), zcom::S_OK);
  ASSERT_EQ(Put(d.Get(), u"FTPRoot", u"ftp://h/"), zcom::S_OK);
  ASSERT_EQ(Call_(d.Get(), u"OpenFileFromFTP", {}, &r), zcom::S_OK);  // no user
  EXPECT_EQ(r.ToText(), u"");
  EXPECT_TRUE(driver.calls.empty());
  ASSERT_EQ(Put(d.Get(), u"FTPLogin", u"u"), zcom::S_OK);  // an empty password is allowed
  ASSERT_EQ(Call_(d.Get(), u"OpenFileFromFTP", {}, &r), zcom::S_OK);
  // The returned path is the driver's result.localFile.
  EXPECT_EQ(r.ToText(), u"/tmp/x");
  ASSERT_EQ(driver.calls.size(), 1u);
  const Call& c = driver.calls[0];
  EXPECT_EQ(c.host, u"h");
  EXPECT_EQ(c.user, u"u");
  EXPECT_EQ(c.password, u"");
  EXPECT_EQ(c.downloadFolder, dir.U());
  EXPECT_EQ(c.localFile, u"");
  EXPECT_EQ(c.command, SessionCommand::Open);
}

TEST(VeskFtpClasses, SaveFileOnFtpArgumentRule) {
  TempDir dir;
  std::ofstream(dir.path / "page.html") << "<p>";
  const std::u16string file = dir.U("page.html");
  RecordingDriver driver;
  driver.result.fileSaved = true;
  Variant M = Variant::Missing();
  struct Case {
    std::u16string root, login;
    std::vector<Variant> args;  // after the file
    bool runs;
    std::u16string host, user, password;
  };
  // A Missing argument falls back to the stored property, as the host of the last case shows. A
  // present argument replaces the stored one as given, whether empty or unparsed. In the first two
  // cases no user argument is given and a stored property is empty, so nothing runs and no message
  // is shown.
  const std::vector<Case> cases = {
      {u"r", u"", {}, false},
      {u"", u"l", {Variant(u"h")}, false},  // a host but no user: stored properties needed
      {u"r", u"l", {}, true, u"r", u"l", u"stored"},
      {u"", u"", {Variant(u""), Variant(u"")}, true, u"", u"", u"stored"},
      {u"", u"", {Variant(u"ftp://h/"), Variant(u"me"), Variant(u"pw")}, true, u"ftp://h/", u"me", u"pw"},
      {u"r", u"l", {M, Variant(u"me")}, true, u"r", u"me", u"stored"},
  };
  for (const auto& c : cases) {
    // A fresh object is made for each case so that no stored value leaks between cases.
    auto d = Make(&CreateSingleClient);
    ASSERT_EQ(Put(d.Get(), u"FTPRoot", c.root), zcom::S_OK);
    ASSERT_EQ(Put(d.Get(), u"FTPLogin", c.login), zcom::S_OK);
    ASSERT_EQ(Put(d.Get(), u"FTPPassword", u"stored"), zcom::S_OK);
    driver.calls.clear();
    MessageRecorder rec;
    std::vector<Variant> args{Variant(file)};
    for (const auto& a : c.args) args.push_back(a);
    Variant r;
    // The call succeeds whether or not the session runs; the Boolean result says which, and no
    // message is shown in either case.
    ASSERT_EQ(Call_(d.Get(), u"SaveFileOnFTP", args, &r), zcom::S_OK);
    EXPECT_TRUE(rec.messages.empty());
    bool ok = false;
    ASSERT_EQ(r.ToBool(&ok), zcom::S_OK);
    EXPECT_EQ(ok, c.runs);
    ASSERT_EQ(driver.calls.size(), c.runs ? 1u : 0u);
    if (c.runs) {
      EXPECT_EQ(driver.calls[0].host, c.host);
      EXPECT_EQ(driver.calls[0].user, c.user);
      EXPECT_EQ(driver.calls[0].password, c.password);
      // A save passes no download folder, only the local file and the Save command.
      EXPECT_EQ(driver.calls[0].downloadFolder, u"");
      EXPECT_EQ(driver.calls[0].localFile, file);
      EXPECT_EQ(driver.calls[0].command, SessionCommand::Save);
    }
  }
}

TEST(VeskFtpClasses, SaveFileOnFtpRefusesAMissingFileWithAMessage) {
  TempDir dir;
  RecordingDriver driver;
  auto d = Make(&CreateSingleClient);
  ASSERT_EQ(Put(d.Get(), u"FTPRoot", u"h"), zcom::S_OK);
  ASSERT_EQ(Put(d.Get(), u"FTPLogin", u"u"), zcom::S_OK);
  // An empty path, a missing file and a folder are all refused in the same way.
  for (std::u16string file : {std::u16string(), dir.U("none.txt"), dir.U()}) {
    MessageRecorder rec;
    Variant r;
    ASSERT_EQ(Call_(d.Get(), u"SaveFileOnFTP", {Variant(file)}, &r), zcom::S_OK);
    EXPECT_FALSE(r.BoolVal());
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].title, u"Zelmar Vesk.FTP Manager");
    EXPECT_EQ(rec.messages[0].prompt, Strings().Text(FtpText::MG_FTP_FILE_NOT_FOUND));
    EXPECT_EQ(rec.messages[0].style, 48);
  }
  // None of the refused files reaches the driver.
  EXPECT_TRUE(driver.calls.empty());
}

TEST(VeskFtpClasses, ConnectToFtpIsTrueOnceItsThreePropertiesAreSet) {
  TempDir dir;
  RecordingDriver driver;
  auto d = Make(&CreateSiteManager);
  Variant r;
  ASSERT_EQ(Put(d.Get(), u"FTPRoot", u"h"), zcom::S_OK);
  ASSERT_EQ(Put(d.Get(), u"FTPLogin", u"u"), zcom::S_OK);
  ASSERT_EQ(Call_(d.Get(), u"ConnectToFTP", {}, &r), zcom::S_OK);
  EXPECT_FALSE(r.BoolVal());  // no BasePath
  EXPECT_TRUE(driver.calls.empty());
  ASSERT_EQ(Put(d.Get(), u"BasePath", dir.U()), zcom::S_OK);
  ASSERT_EQ(Call_(d.Get(), u"ConnectToFTP", {}, &r), zcom::S_OK);
  EXPECT_TRUE(r.BoolVal());
  ASSERT_EQ(driver.calls.size(), 1u);
  // RunSiteManager's base folder is recorded in the downloadFolder slot.
  EXPECT_EQ(driver.calls[0].downloadFolder, dir.U());
  EXPECT_EQ(driver.calls[0].host, u"h");
}

}  // namespace
