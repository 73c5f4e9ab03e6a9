/*
 * Implements the single-file client object reached through IDispatch: each object stores its own
 * properties, and its two methods hand them to the session driver. Setters go through the shared
 * helpers of ModFtpManager.h, so FTPRoot is normalised, DownloadPath is kept only for an existing
 * folder, and Language and FontName are also pushed to the library's shared CommonServices and
 * catalogue. OpenFileFromFTP returns the local path the FTP window ends on, and SaveFileOnFTP
 * returns whether a transfer finished. Each member runs its body under Guarded, so exceptions come
 * back as status codes.
 */
#include <optional>

#include "FtpRules.h"
#include "ModFtpManager.h"
#include "VeskFtp.h"

namespace zelmar::ftp {

namespace {

using zcom::BstrView;
using zcom::S_OK;

// A missing argument gives nullopt, so ResolveSaveTarget falls back to the stored properties; a
// present value that cannot convert to text throws a ComError carrying the conversion's status.
std::optional<std::u16string> OptionalText(const zcom::Variant& v) {
  if (v.IsMissing()) return std::nullopt;
  zcom::BStr s;
  zcom::HRESULT hr = v.ToBstr(s.Out());
  if (zcom::Failed(hr)) throw zcom::ComError(hr, "argument is not a text");
  return s.Str();
}

class SingleClient final : public zcom::Dispatchable<SingleClient, ISingleClient> {
 public:
  // Built once, it holds the names, accessor pairs and dispatch ids of the interface's members,
  // with Language typed as LanguageConstants; SaveFileOnFTP's four parameter names are listed in
  // call order.
  static const zcom::DispatchTable<ISingleClient>& Table() {
    using I = ISingleClient;
    static const auto t =
        zcom::DispatchTable<I>("_SingleClient", IID_SingleClient, "Zelmar Vesk.FTP Client Library 1.2")
            .Property("FontName", &I::get_FontName, &I::put_FontName, 0x68030006)
            .Property("Language", &I::get_Language, &I::put_Language, 0x68030005)
            .As("LanguageConstants")
            .Property("DownloadPath", &I::get_DownloadPath, &I::put_DownloadPath, 0x68030004)
            .Property("FTPRoot", &I::get_FTPRoot, &I::put_FTPRoot, 0x68030003)
            .Property("FTPLogin", &I::get_FTPLogin, &I::put_FTPLogin, 0x68030002)
            .Property("FTPPassword", &I::get_FTPPassword, &I::put_FTPPassword, 0x68030001)
            .Method("OpenFileFromFTP", &I::OpenFileFromFTP, {}, 0x60030007)
            .Method("SaveFileOnFTP", &I::SaveFileOnFTP,
                    {"lpLocalFileToSave", "lpFTPRoot", "lpFTPUserID", "lpFTPPassword"}, 0x60030008);
    return t;
  }

  HRESULT get_FontName(BSTR* out) override { return zcom::AllocInto(fontName_, out); }
  HRESULT put_FontName(BSTR v) override { return PutFontNameProperty(v, &fontName_); }
  HRESULT get_Language(std::int32_t* out) override {
    if (!out) return zcom::E_POINTER;
    *out = language_;
    return S_OK;
  }
  HRESULT put_Language(std::int32_t v) override { return PutLanguageProperty(v, &language_); }
  HRESULT get_DownloadPath(BSTR* out) override { return zcom::AllocInto(downloadPath_, out); }
  HRESULT put_DownloadPath(BSTR v) override { return PutFolderProperty(v, &downloadPath_); }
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

  HRESULT OpenFileFromFTP(BSTR* out) override {
    if (!out) return zcom::E_POINTER;
    *out = nullptr;
    std::u16string result;
    HRESULT hr = Guarded([&] {
      // A missing download folder, server or login returns S_OK with an empty result and opens no
      // session; an empty password is allowed.
      if (downloadPath_.empty() || ftpRoot_.empty() || ftpLogin_.empty()) return;
      result =
          Sessions()
              .RunSingleFile(ftpRoot_, ftpLogin_, ftpPassword_, downloadPath_, std::u16string(), SessionCommand::Open)
              .localFile;
    });
    // On failure *out stays null rather than holding an allocated empty string.
    if (zcom::Failed(hr)) return hr;
    return zcom::AllocInto(result, out);
  }

  HRESULT SaveFileOnFTP(BSTR file, const zcom::Variant& root, const zcom::Variant& user, const zcom::Variant& password,
                        bool* out) override {
    if (!out) return zcom::E_POINTER;
    *out = false;
    return Guarded([&]() -> HRESULT {
      std::u16string local(BstrView(file));
      // A missing or empty local file shows CheckFile's message and returns success, with *out
      // still false.
      if (!CheckFile(local)) return S_OK;
      // A server named by the call is taken as it is given: one that cannot name a server is
      // refused before anything is shown.
      const std::optional<std::u16string> host = OptionalText(root);
      if (host) zfiles::RequirePathText(*host, "lpFTPRoot");
      auto target =
          ResolveSaveTarget(host, OptionalText(user), OptionalText(password), ftpRoot_, ftpLogin_, ftpPassword_);
      // For example, with lpFTPRoot given, lpFTPUserID not passed and FTPLogin empty,
      // ResolveSaveTarget gives nullopt and no window is shown.
      if (!target) return S_OK;
      *out = Sessions()
                 .RunSingleFile(target->host, target->user, target->password, std::u16string(), local,
                                SessionCommand::Save)
                 .fileSaved;
      return S_OK;
    });
  }

 protected:
  bool Supports(const zcom::IID& iid) const override { return iid == zcom::IID_IDispatch || iid == IID_SingleClient; }

 private:
  // These start values match what ConstructWithDefaults then sets through the setters.
  std::int32_t language_ = zrEnglish;
  std::u16string downloadPath_;
  std::u16string ftpRoot_;
  std::u16string ftpLogin_;
  std::u16string ftpPassword_;
  std::u16string fontName_ = u"MS Sans Serif";
};

}  // namespace

const zcom::InterfaceDesc& SingleClientInterface() { return SingleClient::Table().Desc(); }

HRESULT CreateSingleClient(zcom::IUnknown** out) { return ConstructWithDefaults<SingleClient, ISingleClient>(out); }

}  // namespace zelmar::ftp
