/*
 * Implements the site manager object: each object stores a base folder, server, login, password,
 * language and font. ConnectToFTP hands these to the session driver's site manager session, which
 * returns once its window closes. Setters share the ModFtpManager.h helpers with SingleClient, so
 * BasePath must name an existing folder and FTPRoot is normalised. Creation goes through
 * ConstructWithDefaults, which applies English and the default font via the object's own setters.
 */
#include "FtpRules.h"
#include "ModFtpManager.h"
#include "VeskFtp.h"

namespace zelmar::ftp {

namespace {

using zcom::BstrView;
using zcom::S_OK;

class SiteManager final : public zcom::Dispatchable<SiteManager, ISiteManager> {
 public:
  static const zcom::DispatchTable<ISiteManager>& Table() {
    using I = ISiteManager;
    // This table has the same layout as SingleClient's, with ConnectToFTP as the only method.
    static const auto t = zcom::DispatchTable<I>("_SiteManager", IID_SiteManager, "Zelmar Vesk.FTP Manager Library 1.2")
                              .Property("BasePath", &I::get_BasePath, &I::put_BasePath, 0x68030006)
                              .Property("FTPRoot", &I::get_FTPRoot, &I::put_FTPRoot, 0x68030005)
                              .Property("FTPLogin", &I::get_FTPLogin, &I::put_FTPLogin, 0x68030004)
                              .Property("FTPPassword", &I::get_FTPPassword, &I::put_FTPPassword, 0x68030003)
                              .Property("Language", &I::get_Language, &I::put_Language, 0x68030002)
                              .As("LanguageConstants")
                              .Property("FontName", &I::get_FontName, &I::put_FontName, 0x68030001)
                              .Method("ConnectToFTP", &I::ConnectToFTP, {}, 0x60030007);
    return t;
  }

  HRESULT get_BasePath(BSTR* out) override { return zcom::AllocInto(basePath_, out); }
  HRESULT put_BasePath(BSTR v) override { return PutFolderProperty(v, &basePath_); }
  HRESULT get_FTPRoot(BSTR* out) override { return zcom::AllocInto(ftpRoot_, out); }
  HRESULT put_FTPRoot(BSTR v) override { return PutServerProperty(v, &ftpRoot_); }
  HRESULT get_FTPLogin(BSTR* out) override { return zcom::AllocInto(ftpLogin_, out); }
  HRESULT put_FTPLogin(BSTR v) override {
    return Guarded([&] { ftpLogin_ = BstrView(v); });
  }
  HRESULT get_FTPPassword(BSTR* out) override { return zcom::AllocInto(ftpPassword_, out); }
  HRESULT put_FTPPassword(BSTR v) override {
    return Guarded([&] { ftpPassword_ = BstrView(v); });
  }
  HRESULT get_Language(std::int32_t* out) override {
    if (!out) return zcom::E_POINTER;
    *out = language_;
    return S_OK;
  }
  HRESULT put_Language(std::int32_t v) override { return PutLanguageProperty(v, &language_); }
  HRESULT get_FontName(BSTR* out) override { return zcom::AllocInto(fontName_, out); }
  HRESULT put_FontName(BSTR v) override { return PutFontNameProperty(v, &fontName_); }

  // True as soon as the three properties are set, whatever happened in the session.
  HRESULT ConnectToFTP(bool* out) override {
    if (!out) return zcom::E_POINTER;
    *out = false;
    return Guarded([&] {
      // An empty password does not block the session; a missing base path, server or login leaves
      // *out false and returns S_OK.
      if (ftpRoot_.empty() || ftpLogin_.empty() || basePath_.empty()) return;
      // If the driver throws, *out stays false and Guarded returns the error status.
      Sessions().RunSiteManager(basePath_, ftpRoot_, ftpLogin_, ftpPassword_);
      *out = true;
    });
  }

 protected:
  bool Supports(const zcom::IID& iid) const override { return iid == zcom::IID_IDispatch || iid == IID_SiteManager; }

 private:
  std::u16string basePath_;
  std::u16string ftpRoot_;
  std::u16string ftpLogin_;
  std::u16string ftpPassword_;
  std::int32_t language_ = zrEnglish;
  std::u16string fontName_ = u"MS Sans Serif";
};

}  // namespace

const zcom::InterfaceDesc& SiteManagerInterface() { return SiteManager::Table().Desc(); }

// Creation fails when either default setter fails; put_Language is tried first, and FontName is
// set only after it succeeds.
HRESULT CreateSiteManager(zcom::IUnknown** out) { return ConstructWithDefaults<SiteManager, ISiteManager>(out); }

}  // namespace zelmar::ftp
