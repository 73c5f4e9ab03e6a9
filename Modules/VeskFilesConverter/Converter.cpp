/*
 * Exposes the line-end converter as an automation object whose properties and methods read and
 * write the shared Global() state rather than fields of their own. VerifyFormat stores the folder
 * and target format, clears the last run and shows the message window modally. Once that window
 * returns, it reads Global().lastRun and then shows either the conversion list or a
 * nothing-to-convert message. LastResult later reports that same lastRun as text. ConverterTypeLib
 * describes the class and its two enums, and CreateConverter and ConverterModule build and serve
 * the object from that description.
 */
#include "Converter.h"

#include "Com/ComError.h"
#include "Controls/Screen.h"
#include "Forms.h"
#include "Global.h"
#include "LineEnds.h"

namespace zelmar::converter {

namespace {

// The class has no fields, so every Converter object shares one font name, language, folder and
// last run through Global().
class Converter final : public zcom::Dispatchable<Converter, IConverter> {
 public:
  static const zcom::DispatchTable<IConverter>& Table() {
    // Built once, on the first call, as a function-local static. Each member gets a fixed dispatch
    // id, and Language and VerifyFormat's PlatForm parameter are typed by the enums that
    // ConverterTypeLib declares.
    static const auto t = zcom::DispatchTable<IConverter>("_Converter", IID_Converter, "")
                              .Property("FontName", &IConverter::get_FontName, &IConverter::put_FontName, 0x68030002)
                              .Property("Language", &IConverter::get_Language, &IConverter::put_Language, 0x68030000)
                              .As("LanguageConstants")
                              .Sub("VerifyFormat", &IConverter::VerifyFormat, {"Folder", "PlatForm"}, 0x60030003)
                              .ParamAs(1, "PlatformConstants")
                              .PropertyGet("LastResult", &IConverter::get_LastResult, 0x68030004);
    return t;
  }

  // Keeps a window from outliving the object that loaded it, including after a VerifyFormat that
  // threw.
  ~Converter() override { UnloadWindows(); }

  zcom::HRESULT put_FontName(zcom::BSTR value) override {
    return zcom::CallGuarded([&] { Global().gFontName = zcom::BstrView(value); });
  }
  zcom::HRESULT get_FontName(zcom::BSTR* out) override {
    if (!out) return zcom::E_POINTER;
    return zcom::AllocInto(Global().gFontName, out);
  }
  zcom::HRESULT get_Language(std::int32_t* out) override {
    if (!out) return zcom::E_POINTER;
    *out = Global().gLanguage;
    return zcom::S_OK;
  }
  zcom::HRESULT put_Language(std::int32_t value) override {
    Global().gLanguage = value;
    return zcom::S_OK;
  }

  // Returns S_OK without touching Global() when the folder is missing or PlatForm maps to no
  // LineEnd, so LastResult then still reports the previous run.
  zcom::HRESULT VerifyFormat(zcom::BSTR Folder, std::int32_t PlatForm) override {
    return zcom::CallGuarded(
        [&]() -> zcom::HRESULT {
          bool exists = false;
          zcom::HRESULT hr = Services().FolderExists(Folder, &exists);
          if (zcom::Failed(hr)) return hr;
          if (!exists) return zcom::S_OK;
          // A target outside the three formats has no rule: nothing is listed or rewritten.
          const std::optional<LineEnd> target = LineEndOf(PlatForm);
          if (!target) return zcom::S_OK;
          Global().gPlatForm = *target;
          Global().gFolder = zcom::BstrView(Folder);
          // Cleared before any window opens, so what LastResult reports comes only from this call.
          Global().lastRun = {};
          // Whatever happens below (a window the user's system refuses, a failed scan), no window
          // stays loaded for the next call.
          struct Unloader {
            ~Unloader() {
              UnloadWindows();
              zcontrols::Screen::SetMousePointer(zcontrols::kDefault);
            }
          } unloader;
          frmMessage()->Show(zforms::vbModal);
          // The modal window has returned by now. A failed scan is raised as a ComError carrying
          // E_FAIL and the scan's message, and the unloader still runs.
          if (Global().lastRun.scanFailed)
            throw zcom::ComError(zcom::E_FAIL, "scan failed: " + Global().lastRun.scanError);
          // Only a non-empty file list opens the conversion window; otherwise the counts explain
          // why nothing was listed.
          if (frmConvert()->lvFiles->ListItems().Count() > 0) {
            frmConvert()->Show(zforms::vbModal);
            return zcom::S_OK;
          }
          const RunResult& run = Global().lastRun;
          frmMessage2()->Label1->SetCaption(
              NothingToConvertMessage(run.NotConverted(), static_cast<int>(run.unreadFolders.size())));
          frmMessage2()->Show(zforms::vbModal);
          frmConvert()->Unload();
          zcontrols::Screen::SetMousePointer(zcontrols::kDefault);
          return zcom::S_OK;
        },
        zcom::DISP_E_EXCEPTION);
  }

  // First come five count lines, each "tag TAB number LF", then one line per entry. For example,
  // an unread folder "a<TAB>b" with reason "denied" gives "unread TAB a\tb TAB denied".
  zcom::HRESULT get_LastResult(zcom::BSTR* out) override {
    if (!out) return zcom::E_POINTER;
    const RunResult& run = Global().lastRun;
    std::u16string text;
    // A field holds no tab or line break of its own: a path may (a name can hold any byte but
    // "/"), so "\", TAB, LF and CR are written as "\\", "\t", "\n" and "\r", and every line
    // still reads as its own fields.
    auto field = [&](std::u16string_view value) {
      for (char16_t c : value) {
        switch (c) {
          case u'\\': text += u"\\\\"; break;
          case u'\t': text += u"\\t"; break;
          case u'\n': text += u"\\n"; break;
          case u'\r': text += u"\\r"; break;
          default: text += c;
        }
      }
    };
    auto line = [&](std::u16string_view a, std::u16string_view b, std::string_view c = {},
                    std::u16string_view after = {}) {
      text.append(a).append(u"\t");
      field(b);
      // A line gets a third field only when the reason is non-empty. An empty reason leaves just
      // the tag and the path.
      if (!c.empty()) {
        text.append(u"\t");
        field(zcom::Utf8ToUtf16(c));
        field(after);
      }
      text += u'\n';
    };
    auto number = [](int n) { return zcom::Utf8ToUtf16(std::to_string(n)); };
    line(u"converted", number(run.converted));
    line(u"unchanged", number(run.unchanged));
    line(u"failed", number(run.NotConverted()));
    line(u"unread", number(static_cast<int>(run.unreadFolders.size())));
    line(u"unprotected", number(static_cast<int>(run.unprotected.size())));
    for (const auto& f : run.failures) line(u"failed", f.path, f.reason, f.kept);
    for (const auto& f : run.unreadFolders) line(u"unread", f.path, f.reason);
    for (const auto& f : run.unprotected) line(u"unprotected", f.path, f.reason);
    for (const auto& f : run.skipped) line(u"skipped", f.path, f.reason);
    for (const auto& f : run.removed) line(u"removed", f.path, f.reason);
    for (const auto& f : run.kept) line(u"kept", f.path, f.reason);
    // The scan's error is reported last, as its own "error" line.
    if (run.scanFailed) line(u"error", zcom::Utf8ToUtf16(run.scanError));
    return zcom::AllocInto(text, out);
  }

 private:
  // Unloads the three windows, in case one is still loaded, ignoring every error.
  static void UnloadWindows() {
    // The unary + turns each captureless lambda into a plain function pointer, so the three share
    // one type in the initializer list. Each runs in its own try, so an unload that throws still
    // lets the others run.
    for (auto unload : {+[] {
                          if (frmMessage().IsLoaded()) frmMessage()->Unload();
                        },
                        +[] {
                          if (frmConvert().IsLoaded()) frmConvert()->Unload();
                        },
                        +[] {
                          if (frmMessage2().IsLoaded()) frmMessage2()->Unload();
                        }}) {
      try {
        unload();
      } catch (...) {
      }
    }
  }
};

}  // namespace

const zcom::TypeLibDesc& ConverterTypeLib() {
  // The description is built once, and the class's dispatch description comes from
  // Converter::Table.
  static const zcom::TypeLibDesc lib = [] {
    zcom::TypeLibDesc l;
    l.name = "ZelmarFiles";
    l.libid = LIBID_ZelmarFiles;
    l.helpString = "Zelmar Vesk.Files Converter 1.0";
    l.classes.push_back({"Converter", CLSID_Converter, "", kConverterProgId, &Converter::Table().Desc()});
    l.enums.push_back(
        {"LanguageConstants", GUID_LanguageConstants, "", {{"fcFrench", fcFrench}, {"fcEnglish", fcEnglish}}});
    l.enums.push_back(
        {"PlatformConstants", GUID_PlatformConstants, "", {{"fcDos", fcDos}, {"fcUnix", fcUnix}, {"fcMac", fcMac}}});
    return l;
  }();
  return lib;
}

zcom::HRESULT CreateConverter(zcom::IUnknown** out) {
  // A new object starts in English with "MS Sans Serif". A failure to set the language skips the
  // font and is returned.
  return zcom::CreateObject<Converter, IConverter>(out, [](Converter& converter) {
    zcom::HRESULT hr = converter.put_Language(fcEnglish);
    if (zcom::Succeeded(hr)) hr = converter.put_FontName(zcom::BStr(u"MS Sans Serif").Get());
    return hr;
  });
}

zcom::ServerModule& ConverterModule() {
  // The module serves exactly one class, classes[0] of the type library, made by CreateConverter.
  // It is built once, on first use.
  static zcom::ServerModule m(&ConverterTypeLib(), {{&ConverterTypeLib().classes[0], CreateConverter}},
                              ReleaseCommonServices);
  return m;
}

}  // namespace zelmar::converter
