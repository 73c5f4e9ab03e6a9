// The Spider class, its type library, and the two procedures of MakeRobotFile: the wizard session
// and the robots.txt writer.
#include "Com/BStr.h"
#include "Com/ComError.h"
#include "Controls/Screen.h"
#include "Files/FileSystem.h"
#include "Forms/WaitCursor.h"
#include "FrmWizRobot.h"
#include "Shared/ModConvert.h"
#include "ModVeskRobot.h"
#include "RobotFile.h"
#include "VeskRobot.h"

namespace zelmar::robot {

namespace {

namespace zc = zcontrols;

// The paired end of a wizard session: whatever happens after the wizard was touched, it is let
// go and unloaded, so the next session starts from a fresh one, and the busy pointer goes.
class WizardSession {
 public:
  WizardSession() = default;
  WizardSession(const WizardSession&) = delete;
  WizardSession& operator=(const WizardSession&) = delete;
  ~WizardSession() {
    zc::Screen::SetMousePointer(zc::kDefault);
    auto& instance = frmWizRobot();
    if (!instance.Exists()) return;
    try {
      FrmWizRobot& w = *instance;
      w.CanUnload = true;
      if (w.IsLoaded()) w.Unload();
    } catch (...) {
      // Unloading raises no error of its own; nothing more can be done here.
    }
    instance.Release();
  }
};

// Writes robots.txt into the site folder from the wizard's Disallow list; shows the outcome. A
// failed write leaves the previous file whole.
bool WriteRobotFile(FrmWizRobot& wizard, const std::u16string& httpRoot) {
  zforms::BusyPointer busy;
  try {
    const LibraryState& lib = Library();
    const std::u16string path = AddBackslash(lib.gBasePath) + u"robots.txt";
    RobotFileContent content{
        Text(RobotText::TXT_ROBOT_TITLE_PREFIX), Text(RobotText::TXT_ROBOT_ROOT_PREFIX), httpRoot, {}};
    const zc::ListItems& rows = wizard.FolderList->ListItems();
    for (int i = 1; i <= rows.Count(); ++i) content.paths.push_back(rows(i).Text());
    std::u16string text = RobotFileText(content);
    if (lib.gSaveFormat != shared::sfDos) text = shared::ConvertLineEnds(text, lib.gSaveFormat);
    wizard.TextToSave->SetText(std::move(text));
    wizard.TextToSave->SaveFile(path, zc::rtfText);
    ShowMessage(RobotText::MG_ROBOT_FILE_WRITTEN);
    return true;
  } catch (const zc::ScriptAbort&) {
    throw;
  } catch (const std::exception& e) {
    // The system's own words (the path and strerror) after the message, so that the user knows why.
    ShowMessage(Text(RobotText::MG_ROBOT_WRITE_ERROR) + u" " + zcom::Utf8ToUtf16Lossless(e.what()));
    return false;
  } catch (...) {
    ShowMessage(Text(RobotText::MG_ROBOT_WRITE_ERROR));
    return false;
  }
}

bool RunWizard(const std::u16string& httpRoot) {
  const std::u16string base = Library().gBasePath;
  if (base.empty()) return false;
  zc::Screen::SetMousePointer(zc::kHourglass);
  WizardSession session;
  FrmWizRobot& wizard = *frmWizRobot();
  wizard.yrGetLocalDir(base, true);
  wizard.Show(zforms::vbModal);
  return wizard.HitOk && WriteRobotFile(wizard, httpRoot);
}

class Spider final : public zcom::Dispatchable<Spider, ISpider> {
 public:
  static const zcom::DispatchTable<ISpider>& Table() {
    using I = ISpider;
    static const auto t = zcom::DispatchTable<I>("_Spider", IID_Spider, "")
                              .Property("Language", &I::get_Language, &I::put_Language, 0x68030005)
                              .As("LanguageConstants")
                              .Property("FontName", &I::get_FontName, &I::put_FontName, 0x68030003)
                              .Property("BasePath", &I::get_BasePath, &I::put_BasePath, 0x68030002)
                              .Property("HTTPRoot", &I::get_HTTPRoot, &I::put_HTTPRoot, 0x68030001)
                              .Property("SaveFormat", &I::get_SaveFormat, &I::put_SaveFormat, 0x68030000)
                              .As("SaveFormatConstants")
                              .Method("MakeRobotFile", &I::MakeRobotFile, {}, 0x60030006);
    return t;
  }

  zcom::HRESULT get_Language(std::int32_t* out) override {
    if (!out) return zcom::E_POINTER;
    *out = language_;
    return zcom::S_OK;
  }
  zcom::HRESULT put_Language(std::int32_t value) override {
    language_ = value;
    return Guarded([&] { SetLanguage(value); });
  }
  zcom::HRESULT get_FontName(zcom::BSTR* out) override { return zcom::AllocInto(Library().gFontName, out); }
  zcom::HRESULT put_FontName(zcom::BSTR value) override {
    return Guarded([&] { Library().gFontName = zcom::BstrView(value); });
  }
  zcom::HRESULT get_BasePath(zcom::BSTR* out) override { return zcom::AllocInto(Library().gBasePath, out); }
  zcom::HRESULT put_BasePath(zcom::BSTR value) override {
    return Guarded([&] {
      std::u16string folder = BasePathCandidate(zcom::BstrView(value));
      if (CheckFolder(folder)) Library().gBasePath = std::move(folder);
    });
  }
  zcom::HRESULT get_HTTPRoot(zcom::BSTR* out) override { return zcom::AllocInto(httpRoot_, out); }
  zcom::HRESULT put_HTTPRoot(zcom::BSTR value) override {
    // The web root is a URL: one that cannot be one (it holds a NUL) is refused, the old one kept.
    return Guarded([&] {
      zfiles::RequirePathText(zcom::BstrView(value), "HTTPRoot");
      httpRoot_ = zcom::BstrView(value);
    });
  }
  zcom::HRESULT get_SaveFormat(std::int32_t* out) override {
    if (!out) return zcom::E_POINTER;
    *out = Library().gSaveFormat;
    return zcom::S_OK;
  }
  zcom::HRESULT put_SaveFormat(std::int32_t value) override {
    Library().gSaveFormat = value;
    return zcom::S_OK;
  }
  zcom::HRESULT MakeRobotFile(bool* out) override {
    if (!out) return zcom::E_POINTER;
    *out = false;
    return Guarded([&] { *out = RunWizard(httpRoot_); });
  }

 private:
  template <class F>
  static zcom::HRESULT Guarded(F&& body) {
    return zcom::CallGuarded(std::forward<F>(body), zcom::DISP_E_EXCEPTION);
  }

  std::int32_t language_ = 0;
  std::u16string httpRoot_;
};

}  // namespace

const zcom::TypeLibDesc& VeskRobotTypeLib() {
  static const zcom::TypeLibDesc lib = [] {
    zcom::TypeLibDesc l;
    l.name = "ZelmarVeskRobot";
    l.libid = LIBID_ZelmarVeskRobot;
    l.helpString = "Zelmar Vesk.Robot Library";
    l.classes.push_back({"Spider", CLSID_Spider, "", kSpiderProgId, &Spider::Table().Desc()});
    l.enums.push_back(
        {"LanguageConstants", GUID_LanguageConstants, "", {{"zrFrench", zrFrench}, {"zrEnglish", zrEnglish}}});
    l.enums.push_back({"SaveFormatConstants",
                       GUID_SaveFormatConstants,
                       "",
                       {{"sfDos", shared::sfDos}, {"sfUnix", shared::sfUnix}, {"sfMac", shared::sfMac}}});
    return l;
  }();
  return lib;
}

zcom::HRESULT CreateSpider(zcom::IUnknown** out) {
  return zcom::CreateObject<Spider, ISpider>(out, [](Spider& spider) {
    zcom::HRESULT hr = spider.put_Language(zrEnglish);
    if (zcom::Succeeded(hr)) hr = spider.put_FontName(zcom::BStr(u"Arial").Get());
    if (zcom::Succeeded(hr)) hr = spider.put_SaveFormat(shared::sfDos);
    return hr;
  });
}

zcom::ServerModule& VeskRobotModule() {
  static zcom::ServerModule m(&VeskRobotTypeLib(), {{&VeskRobotTypeLib().classes[0], CreateSpider}},
                              ReleaseCommonServices);
  return m;
}

}  // namespace zelmar::robot
