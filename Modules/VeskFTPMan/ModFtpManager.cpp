/*
 * Library-wide state behind ModFtpManager.h lives here: a CommonServices reference made on demand,
 * and the catalogue, connection flag and font name as function-local statics, plus the replaceable
 * session driver. Every CommonServices call goes through Check, which turns a failed status into a
 * zcom::ComError, so members wrapped in Guarded report that status to the host. SetLanguage and
 * SetFontName update CommonServices first and change the local copy only once that call succeeds.
 */
#include "ModFtpManager.h"

#include "Com/BStr.h"
#include "Com/Variant.h"

namespace zelmar::ftp {

namespace {
zcom::services::ServicesRef g_services;
SessionDriver* g_driver = nullptr;
}  // namespace

// Require hands back the held object, making one when none is held; after ReleaseCommonServices
// empties it, the next call makes another.
zcom::services::ICommonServices& Services() { return g_services.Require(); }

void ReleaseCommonServices() { g_services.Reset(); }

FtpStrings& Strings() {
  static FtpStrings strings;
  return strings;
}

bool& Connected() {
  static bool connected = false;
  return connected;
}

std::u16string& FontName() {
  static std::u16string name;
  return name;
}

static void Check(zcom::HRESULT hr, const char* what) {
  if (zcom::Failed(hr)) throw zcom::ComError(hr, what);
}

void ShowMessage(std::u16string_view title, std::u16string_view prompt, std::int32_t style) {
  auto& s = Services();
  zcom::BStr t(title), p(prompt);
  Check(s.ShowMessage(t.Get(), p.Get(), zcom::Variant(style)), "ShowMessage failed");
}

// An empty path skips the lookup and falls through to the message, so it is refused like a missing
// one; a failing lookup throws instead of showing the message.
static bool CheckPath(std::u16string_view path, bool folder) {
  if (!path.empty()) {
    zcom::BStr p(path);
    bool exists = false;
    auto& s = Services();
    Check(folder ? s.FolderExists(p.Get(), &exists) : s.FileExists(p.Get(), &exists), "CommonServices failed");
    if (exists) return true;
  }
  ShowMessage(kManagerTitle, Text(folder ? FtpText::MG_FTP_FOLDER_NOT_FOUND : FtpText::MG_FTP_FILE_NOT_FOUND),
              zcom::services::kStyleExclamation);
  return false;
}

// Calls a CommonServices member that takes a text and gives one back through an out parameter,
// then copies the result out; FileExtensionOf and AddBackslash both use it.
static std::u16string ServicesText(zcom::HRESULT (zcom::services::ICommonServices::*member)(zcom::BSTR, zcom::BSTR*),
                                   const std::u16string& in) {
  zcom::BStr arg(in), out;
  Check((Services().*member)(arg.Get(), out.Out()), "CommonServices failed");
  return out.Str();
}

std::u16string FileExtensionOf(const std::u16string& name) {
  return ServicesText(&zcom::services::ICommonServices::FileExtension, name);
}

std::u16string AddBackslash(const std::u16string& folder) {
  return ServicesText(&zcom::services::ICommonServices::AddBackslash, folder);
}

bool FolderExists(const std::u16string& path) {
  zcom::BStr p(path);
  bool exists = false;
  Check(Services().FolderExists(p.Get(), &exists), "FolderExists failed");
  return exists;
}

bool CheckFolder(std::u16string_view path) { return CheckPath(path, true); }
bool CheckFile(std::u16string_view path) { return CheckPath(path, false); }

void SetLanguage(std::int16_t language) {
  Check(Services().put_Language(language), "CommonServices.Language failed");
  Strings().SetLanguage(language);
}

void SetFontName(std::u16string_view fontName) {
  zcom::BStr f(fontName);
  Check(Services().put_FontName(f.Get()), "CommonServices.FontName failed");
  FontName() = std::u16string(fontName);
}

// With no replacement set, the forms driver is used.
SessionDriver& Sessions() { return g_driver ? *g_driver : FormsSessionDriver(); }

SessionDriver* SetSessionDriver(SessionDriver* driver) { return std::exchange(g_driver, driver); }

}  // namespace zelmar::ftp
