// State and procedures shared by every class and form of the FTP library: the CommonServices
// object (created on first use, kept while the library has objects) and the text catalogue
// (created on first use, kept for the library's life), the connection flag, the font name, the
// folder and file checks, and the connection procedures.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "Com/BStr.h"
#include "Com/ComError.h"
#include "Com/Status.h"
#include "Com/Unknown.h"
#include "CommonServices/CommonServices.h"
#include "Files/FileSystem.h"
#include "FtpRules.h"
#include "FtpStrings.h"
#include "VeskFtp.h"

namespace zelmar::ftp {

// Title of the classes' messages, and the windows' application title.
inline constexpr std::u16string_view kManagerTitle = u"Zelmar Vesk.FTP Manager";
inline constexpr std::u16string_view kAppTitle = u"Zelmar Vesk.FTP Library";

// The library's CommonServices object; throws zcom::ComError (its creation status) when it
// cannot be created. A later call tries again.
zcom::services::ICommonServices& Services();
// Lets go of the library's CommonServices object, as its DllCanUnloadNow does once no object of
// the library is left; the next call that needs one makes another.
void ReleaseCommonServices();
FtpStrings& Strings();
inline const std::u16string& Text(FtpText id) { return Strings().Text(id); }

// True while a connection opened by one of the library's windows is believed open.
bool& Connected();
// The font name every form of the library applies when it loads.
std::u16string& FontName();

// Shows a message box through CommonServices.
void ShowMessage(std::u16string_view title, std::u16string_view prompt, std::int32_t style);

// True when the path names an existing folder (file); otherwise shows the folder (file) message
// with the title kManagerTitle and returns false. An empty path is refused the same way.
bool CheckFolder(std::u16string_view path);
bool CheckFile(std::u16string_view path);
// CommonServices' FileExtension (the name's extension with its dot), AddBackslash (the folder
// path with one separator at its end) and FolderExists.
std::u16string FileExtensionOf(const std::u16string& name);
std::u16string AddBackslash(const std::u16string& folder);
bool FolderExists(const std::u16string& path);
// Pass the language to CommonServices and the catalogue, the font name to CommonServices and
// FontName().
void SetLanguage(std::int16_t language);
void SetFontName(std::u16string_view fontName);

// Runs the member body and turns what it throws into a status code for the host.
template <class F>
zcom::HRESULT Guarded(F&& body) {
  return zcom::CallGuarded(std::forward<F>(body), zcom::E_FAIL);
}

// ---- Connection procedures ----

enum class SessionCommand { Open, Save };

struct SingleSessionResult {
  std::u16string localFile;  // the FTP window's local path after it hid itself
  bool fileSaved = false;    // true only when a transfer finished
};

// The connection procedures as the classes call them. The library's own driver runs them on the
// forms; tests of the classes can put a recording driver in its place.
class SessionDriver {
 public:
  virtual ~SessionDriver() = default;
  // Runs the single-file session (connect dialog, then the FTP window shown modally), then reads
  // the window's results, lets it unload and unloads it. No window is left loaded.
  virtual SingleSessionResult RunSingleFile(const std::u16string& host, const std::u16string& user,
                                            const std::u16string& password, const std::u16string& downloadFolder,
                                            const std::u16string& localFile, SessionCommand command) = 0;
  // Runs the site manager's session; returns when its window has closed (or the connect dialog
  // was cancelled).
  virtual void RunSiteManager(const std::u16string& baseFolder, const std::u16string& host, const std::u16string& login,
                              const std::u16string& password) = 0;
};

SessionDriver& Sessions();
// Replaces the driver (nullptr restores the library's own); returns the previous replacement.
SessionDriver* SetSessionDriver(SessionDriver* driver);
// The library's own driver, on the forms.
SessionDriver& FormsSessionDriver();

// The set operations that both classes share. Each stores into the class's own field.
// Language: stored, then passed on as a 16-bit value (a wider value fails with the overflow status).
inline zcom::HRESULT PutLanguageProperty(std::int32_t value, std::int32_t* field) {
  *field = value;
  if (value < INT16_MIN || value > INT16_MAX) return zcom::DISP_E_OVERFLOW;
  return Guarded([&] { SetLanguage(static_cast<std::int16_t>(value)); });
}
// FontName: stored, then made the library's font.
inline zcom::HRESULT PutFontNameProperty(zcom::BSTR value, std::u16string* field) {
  return Guarded([&] {
    *field = zcom::BstrView(value);
    SetFontName(*field);
  });
}
// A folder property: kept only when the folder exists (else CheckFolder shows its message).
inline zcom::HRESULT PutFolderProperty(zcom::BSTR value, std::u16string* field) {
  return Guarded([&] {
    if (CheckFolder(zcom::BstrView(value))) *field = zcom::BstrView(value);
  });
}

// A server property (FTPRoot): normalised and stored; a text that cannot name a server (one that
// holds a NUL) is refused with E_INVALIDARG, saying why, and the previous value kept.
inline zcom::HRESULT PutServerProperty(zcom::BSTR value, std::u16string* field) {
  return Guarded([&] {
    zfiles::RequirePathText(zcom::BstrView(value), "FTPRoot");
    *field = NormaliseFtpRoot(zcom::BstrView(value));
  });
}

// Creation of either class: a new object, then Language = English and FontName = "MS Sans
// Serif" through its own set operations, so the outside objects get both at once.
template <class Impl, class Iface>
zcom::HRESULT ConstructWithDefaults(zcom::IUnknown** out) {
  return zcom::CreateObject<Impl, Iface>(out, [](Impl& obj) {
    zcom::HRESULT hr = obj.put_Language(zrEnglish);
    if (zcom::Succeeded(hr)) hr = obj.put_FontName(zcom::BStr(u"MS Sans Serif").Get());
    return hr;
  });
}

}  // namespace zelmar::ftp
