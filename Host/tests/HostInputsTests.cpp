// A host inside the test program, which reaches the libraries through the registry and calls their
// members by name, as a host does: what it hands them that no library may take, and what it reads
// of a failure.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "Com/Dispatch.h"
#include "Com/Registry.h"
#include "Controls/Control.h"
#include "Forms/Driver.h"
#include "Forms/Form.h"
#include "Forms/ScriptedUser.h"
#include "RegistryEnvironment.h"

using namespace zcom;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new RegistryEnvironment("zhostinputs", {ZELMAR_SERVICES_LIB, CONVERTER_LIB, ROBOT_LIB, CDF_LIB, VESKFTP_LIB}));

std::u16string U16(const fs::path& p) { return Utf8ToUtf16(p.string()); }

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class HostInputs : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("zhost-inputs-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(site_ = dir_ / "site");
    fs::create_directories(site_ / "a");
    std::ofstream(site_ / "a" / "page.txt", std::ios::binary) << "one\r\ntwo\r\n";
    std::ofstream(site_ / "upload.txt", std::ios::binary) << "data\n";
  }
  void TearDown() override {
    registry::FreeUnusedLibraries();
    fs::remove_all(dir_);
  }
  static ComPtr<IDispatch> Create(const char* progId) {
    HRESULT hr = S_OK;
    auto obj = registry::CreateDispatch(progId, &hr);
    EXPECT_EQ(hr, S_OK) << progId << ": " << registry::LastProblem();
    return obj;
  }
  // A new object with the given properties set.
  static ComPtr<IDispatch> Prepared(const char* progId, const std::vector<std::pair<std::u16string, Variant>>& set) {
    auto obj = Create(progId);
    for (const auto& [name, value] : set)
      if (obj) {
        EXPECT_EQ(PutProperty(obj.Get(), name, value), S_OK) << Utf16ToUtf8(name);
      }
    return obj;
  }
  // The properties of an FTP object that names a server and a login, then `more`.
  static std::vector<std::pair<std::u16string, Variant>> Server(
      std::vector<std::pair<std::u16string, Variant>> more = {}) {
    std::vector<std::pair<std::u16string, Variant>> all = {{u"FTPRoot", Variant(u"127.0.0.1")},
                                                           {u"FTPLogin", Variant(u"user")}};
    for (auto& p : more) all.push_back(std::move(p));
    return all;
  }
  // The text with a NUL and `rest` after it.
  static std::u16string WithNul(std::u16string text, std::u16string_view rest) {
    text += u'\0';
    text += rest;
    return text;
  }

  // A call of a member that shows a dialog: the object's class, the properties set first, the
  // member and its arguments; then the interface that a failure names and the form it shows first.
  struct DialogCall {
    const char* progId;
    std::vector<std::pair<std::u16string, Variant>> before;
    std::u16string member;
    std::vector<Variant> args;
    std::string source;
    std::string form;
  };
  // Every member of every library that shows a dialog, each called so that it shows one.
  std::vector<DialogCall> DialogCalls() const {
    const std::u16string site = U16(site_);
    auto with = [](std::u16string name, Variant value) { return Server({{std::move(name), std::move(value)}}); };
    return {
        {"ZelmarFiles.Converter",
         {},
         u"VerifyFormat",
         {Variant(site), Variant(std::int32_t{2})},
         "_Converter",
         "frmConvert"},
        {"ZelmarCdf.ActiveChannel",
         {},
         u"MakeChannel",
         {Variant(site), Variant(u"www.example.org")},
         "_ActiveChannel",
         "frmChannels"},
        {"ZelmarVeskRobot.Spider", {{u"BasePath", Variant(site)}}, u"MakeRobotFile", {}, "_Spider", "frmWizRobot"},
        {"ZelmarVeskFTP.SingleClient",
         with(u"DownloadPath", Variant(site)),
         u"OpenFileFromFTP",
         {},
         "_SingleClient",
         "frmFtpConnect"},
        {"ZelmarVeskFTP.SingleClient",
         Server(),
         u"SaveFileOnFTP",
         {Variant(U16(site_ / "upload.txt"))},
         "_SingleClient",
         "frmFtpConnect"},
        {"ZelmarVeskFTP.SiteManager",
         with(u"BasePath", Variant(site)),
         u"ConnectToFTP",
         {},
         "_SiteManager",
         "frmFtpConnect"},
    };
  }

  fs::path dir_, site_;
};

// Every member of every library that takes a folder, a file, a server or a URL, given a value that
// holds a NUL: each refuses it as it refuses a missing folder (or with E_INVALIDARG), keeps what
// it had, and does nothing with it (no window, no file converted or written).
TEST_F(HostInputs, AValueHoldingANulIsRefusedByEveryMemberThatTakesAPath) {
  const std::u16string site = U16(site_), folderA = U16(site_ / "a"), upload = U16(site_ / "upload.txt");
  const std::u16string nulFolder = WithNul(folderA, u"/../../elsewhere");
  struct Case {
    std::string what;
    const char* progId;
    std::vector<std::pair<std::u16string, Variant>> before;  // properties set first
    std::u16string member;
    InvokeKind kind;
    std::vector<Variant> args;
    HRESULT status;
    std::optional<bool> returns;  // a Boolean result
    std::u16string kept;          // a property read back afterwards, with the value `before` gave it
    std::size_t messages;         // message boxes shown (a missing folder's)
  };
  std::vector<Case> cases;
  // A property set to `value` keeps what `before` gave it.
  auto put = [&](const char* progId, const std::u16string& property, const Variant& before, const Variant& value,
                 HRESULT status, std::size_t messages) {
    cases.push_back({std::string(progId) + "." + Utf16ToUtf8(property),
                     progId,
                     {{property, before}},
                     property,
                     InvokeKind::PropertyPut,
                     {value},
                     status,
                     std::nullopt,
                     property,
                     messages});
  };
  auto call = [&](const char* progId, std::vector<std::pair<std::u16string, Variant>> before,
                  const std::u16string& method, std::vector<Variant> args, HRESULT status, std::optional<bool> returns,
                  std::size_t messages) {
    cases.push_back({std::string(progId) + "." + Utf16ToUtf8(method) + " #" + std::to_string(cases.size()), progId,
                     std::move(before), method, InvokeKind::Method, std::move(args), status, returns, u"", messages});
  };
  const Variant nulUrl(WithNul(u"www.example.org", u"/x")), nulServer(WithNul(u"127.0.0.1", u"x"));
  call("ZelmarFiles.Converter", {}, u"VerifyFormat", {Variant(nulFolder), Variant(std::int32_t{2})}, S_OK, std::nullopt,
       0);
  put("ZelmarVeskRobot.Spider", u"BasePath", Variant(site), Variant(WithNul(u"/tmp", u"/etc")), S_OK, 1);
  put("ZelmarVeskRobot.Spider", u"HTTPRoot", Variant(u"www.example.org"), nulUrl, E_INVALIDARG, 0);
  call("ZelmarCdf.ActiveChannel", {}, u"MakeChannel", {Variant(nulFolder), Variant(u"www.example.org")}, S_OK, false,
       0);
  call("ZelmarCdf.ActiveChannel", {}, u"MakeChannel", {Variant(site), nulUrl}, S_OK, false, 0);
  for (const char* progId : {"ZelmarVeskFTP.SingleClient", "ZelmarVeskFTP.SiteManager"}) {
    const std::u16string folder = std::string_view(progId).ends_with("SingleClient") ? u"DownloadPath" : u"BasePath";
    put(progId, folder, Variant(site), Variant(nulFolder), S_OK, 1);
    put(progId, u"FTPRoot", Variant(u"ftp.example.org"), nulServer, E_INVALIDARG, 0);
  }
  call("ZelmarVeskFTP.SingleClient", Server(), u"SaveFileOnFTP", {Variant(WithNul(upload, u"/x"))}, S_OK, false, 1);
  call("ZelmarVeskFTP.SingleClient", {}, u"SaveFileOnFTP", {Variant(upload), nulServer, Variant(u"user"), Variant(u"")},
       E_INVALIDARG, std::nullopt, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> failures;
    zforms::ScriptedUser user([&](const std::string& m) { failures.push_back(m); });
    user.AcknowledgeMessages(true);
    auto obj = Prepared(c.progId, c.before);
    ASSERT_TRUE(obj);
    const std::size_t messagesBefore = user.Messages().size();

    std::vector<Variant> args = c.args;
    Variant result;
    EXPECT_EQ(InvokeByName(obj.Get(), c.member, c.kind, args, &result), c.status);
    if (c.returns) {
      EXPECT_EQ(result.ToText(), *c.returns ? u"True" : u"False");
    }
    if (!c.kept.empty()) {
      Variant now;
      ASSERT_EQ(GetProperty(obj.Get(), c.kept, &now), S_OK);
      EXPECT_TRUE(now.ToText() == c.before[0].second.ToText()) << Utf16ToUtf8(now.ToText());
    }
    EXPECT_THAT(user.ModalForms(), ::testing::IsEmpty()) << "a window was shown";
    EXPECT_EQ(user.Messages().size() - messagesBefore, c.messages);
    EXPECT_THAT(failures, ::testing::IsEmpty());
  }
  // Nothing was converted or written.
  EXPECT_EQ(ReadFile(site_ / "a" / "page.txt"), "one\r\ntwo\r\n");
  EXPECT_FALSE(fs::exists(site_ / "robots.txt"));
  EXPECT_EQ(std::distance(fs::directory_iterator(site_), fs::directory_iterator()), 2);
}

// A member that shows a dialog, called in a host that set up no forms driver: the call fails at
// once, and the host reads why, naming the form, in the exception information of the call.
TEST_F(HostInputs, ADialogMemberWithoutADriverSaysWhichFormItCouldNotShow) {
  ASSERT_EQ(zforms::CurrentDriver(), nullptr);
  for (const DialogCall& c : DialogCalls()) {
    SCOPED_TRACE(std::string(c.progId) + "." + Utf16ToUtf8(c.member));
    auto obj = Prepared(c.progId, c.before);
    ASSERT_TRUE(obj);
    std::vector<Variant> args = c.args;
    Variant result;
    ExcepInfo info;
    const HRESULT hr = CallMethod(obj.Get(), c.member, args, &result, &info);
    EXPECT_TRUE(Failed(hr)) << StatusText(hr);
    EXPECT_EQ(info.scode, hr);
    EXPECT_EQ(Utf16ToUtf8(info.source.View()), c.source);
    EXPECT_THAT(Utf16ToUtf8(info.description.View()), HasSubstr("no driver installed: modal show of form " + c.form));
  }
}

// A forms driver whose every modal wait fails, without hiding or unloading the form (a host's
// script that gives up): it notes the forms it was asked to show.
class GivingUpDriver final : public zforms::Driver {
 public:
  void RunModal(zforms::Form& form) override {
    shown.push_back(Utf16ToUtf8(form.Name()));
    throw zcontrols::ScriptAbort("the script gave up at " + shown.back());
  }
  std::int32_t MessageBox(const std::u16string&, std::int32_t, const std::u16string&) override {
    return zforms::vbCancel;
  }
  std::optional<std::u16string> InputBox(const std::u16string&, const std::u16string&, const std::u16string&) override {
    return std::nullopt;
  }
  std::optional<std::u16string> ShowSave(const zforms::SaveRequest&) override { return std::nullopt; }
  void PopupMenu(zforms::Form&, zcontrols::Menu&) override {}
  void DoEvents() override {}
  void Beep() override {}

  std::vector<std::string> shown;
};

// Every member that shows a dialog, in every library, on a driver whose modal wait fails: the
// member leaves no form loaded, so that the same call on a new object starts afresh and shows the
// same form first, however often it is made.
TEST_F(HostInputs, AFailedModalWaitLeavesNoFormLoaded) {
  std::vector<DialogCall> cases = DialogCalls();
  cases.push_back(
      {"ZelmarVeskFTP.SingleClient",
       {},
       u"SaveFileOnFTP",
       {Variant(U16(site_ / "upload.txt")), Variant(u"ftp://127.0.0.1:1/"), Variant(u"user"), Variant(u"pw")},
       "_SingleClient",
       "frmFtpConnect"});
  // The page that the converter would convert: the wait fails before it is.
  std::ofstream(site_ / "page.htm", std::ios::binary) << "<html>\r\n</html>\r\n";
  GivingUpDriver driver;
  zforms::Driver* const previous = zforms::SetDriver(&driver);
  for (const DialogCall& c : cases) {
    SCOPED_TRACE(std::string(c.progId) + "." + Utf16ToUtf8(c.member));
    std::vector<std::vector<std::string>> shown;
    for (int call = 0; call < 3; ++call) {
      driver.shown.clear();
      auto obj = Prepared(c.progId, c.before);
      ASSERT_TRUE(obj);
      std::vector<Variant> args = c.args;
      Variant result;
      CallMethod(obj.Get(), c.member, args, &result);
      EXPECT_THAT(zforms::LoadedForms(), ::testing::IsEmpty()) << "call " << call;
      shown.push_back(driver.shown);
    }
    EXPECT_THAT(shown[0], ::testing::Not(::testing::IsEmpty()));
    EXPECT_EQ(shown[1], shown[0]);
    EXPECT_EQ(shown[2], shown[0]);
  }
  zforms::SetDriver(previous);
  EXPECT_EQ(ReadFile(site_ / "page.htm"), "<html>\r\n</html>\r\n");
}

// The exception information is filled for the call that failed only: a later call that succeeds,
// or one that fails without a text, carries nothing of it.
TEST_F(HostInputs, TheExceptionInformationBelongsToTheCallThatFailed) {
  auto converter = Create("ZelmarFiles.Converter");
  ASSERT_TRUE(converter);
  std::vector<Variant> args = {Variant(U16(site_)), Variant(std::int32_t{2})};
  Variant result;
  ExcepInfo failed;
  ASSERT_TRUE(Failed(CallMethod(converter.Get(), u"VerifyFormat", args, &result, &failed)));
  ASSERT_FALSE(failed.description.Empty());

  ExcepInfo ok;
  EXPECT_EQ(GetProperty(converter.Get(), u"Language", &result, &ok), S_OK);
  EXPECT_EQ(ok.scode, S_OK);
  EXPECT_TRUE(ok.description.Empty());

  // The same information given again to a call that succeeds keeps nothing of the failure.
  EXPECT_EQ(GetProperty(converter.Get(), u"Language", &result, &failed), S_OK);
  EXPECT_EQ(failed.scode, S_OK);
  EXPECT_TRUE(failed.source.Empty());
  EXPECT_TRUE(failed.description.Empty());

  // A failure with a text of its own (a wrong argument count) names no earlier one.
  ASSERT_TRUE(Failed(CallMethod(converter.Get(), u"VerifyFormat", args, &result, nullptr)));
  std::vector<Variant> none;
  ExcepInfo count;
  EXPECT_EQ(CallMethod(converter.Get(), u"VerifyFormat", none, &result, &count), DISP_E_BADPARAMCOUNT);
  EXPECT_THAT(Utf16ToUtf8(count.description.View()),
              ::testing::AllOf(HasSubstr("arguments"), ::testing::Not(HasSubstr("driver"))));
}

// An argument that a member refuses, whether the member or the call's own checks refuse it: the
// exception information says what is wrong with it.
TEST_F(HostInputs, ARefusedArgumentSaysWhatIsWrongWithIt) {
  const std::u16string site = U16(site_);
  struct Case {
    const char* progId;
    std::u16string member;
    InvokeKind kind;
    std::vector<Variant> args;
    HRESULT status;
    std::string says;
  };
  const Variant nulServer(WithNul(u"127.0.0.1", u"x"));
  const Case cases[] = {
      {"ZelmarVeskRobot.Spider",
       u"HTTPRoot",
       InvokeKind::PropertyPut,
       {Variant(WithNul(u"www.example.org", u"/x"))},
       E_INVALIDARG,
       "HTTPRoot: the value holds a NUL character"},
      {"ZelmarVeskFTP.SingleClient",
       u"FTPRoot",
       InvokeKind::PropertyPut,
       {nulServer},
       E_INVALIDARG,
       "FTPRoot: the value holds a NUL character"},
      {"ZelmarVeskFTP.SiteManager",
       u"FTPRoot",
       InvokeKind::PropertyPut,
       {nulServer},
       E_INVALIDARG,
       "FTPRoot: the value holds a NUL character"},
      {"ZelmarVeskFTP.SingleClient",
       u"SaveFileOnFTP",
       InvokeKind::Method,
       {Variant(U16(site_ / "upload.txt")), nulServer, Variant(u"user"), Variant(u"")},
       E_INVALIDARG,
       "lpFTPRoot: the value holds a NUL character"},
      {"ZelmarServices.CommonServices",
       u"FileExtension",
       InvokeKind::Method,
       {Variant(WithNul(u"x.htm", u".exe"))},
       E_INVALIDARG,
       "FileExtension: the value holds a NUL character"},
      {"ZelmarServices.CommonServices",
       u"AddBackslash",
       InvokeKind::Method,
       {Variant(WithNul(u"/tmp", u"/x"))},
       E_INVALIDARG,
       "AddBackslash: the value holds a NUL character"},
      {"ZelmarFiles.Converter",
       u"VerifyFormat",
       InvokeKind::Method,
       {Variant::Missing(), Variant(std::int32_t{2})},
       DISP_E_PARAMNOTOPTIONAL,
       "argument 1 is missing"},
      {"ZelmarFiles.Converter",
       u"VerifyFormat",
       InvokeKind::Method,
       {Variant(site), Variant(u"two")},
       DISP_E_TYPEMISMATCH,
       "argument 2 cannot be taken"},
      {"ZelmarFiles.Converter",
       u"Language",
       InvokeKind::PropertyGet,
       {Variant(site)},
       DISP_E_BADPARAMCOUNT,
       "no argument"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.progId) + "." + Utf16ToUtf8(c.member));
    auto obj = Create(c.progId);
    ASSERT_TRUE(obj);
    std::vector<Variant> args = c.args;
    Variant result;
    ExcepInfo info;
    EXPECT_EQ(InvokeByName(obj.Get(), c.member, c.kind, args, &result, &info), c.status);
    EXPECT_EQ(info.scode, c.status);
    EXPECT_FALSE(info.source.Empty());
    EXPECT_THAT(Utf16ToUtf8(info.description.View()), HasSubstr(c.says));
  }
}

}  // namespace
