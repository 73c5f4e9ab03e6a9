// The FTP library's classes as the host sees them: SingleClient (open one remote file, save one
// local file on the server) and SiteManager (the two-pane site manager).
#pragma once
#include <cstdint>

#include "Com/ClassFactory.h"
#include "Com/DispatchTable.h"

namespace zelmar::ftp {

// Registration and creation go by these fixed identifiers. The tests compare the SingleClient
// class id against the same text, so changing one here breaks them.
inline constexpr zcom::Guid LIBID_ZelmarVeskFTP = zcom::Guid::Parse("{95F0FEC0-BFE1-11D1-A916-002018805818}");
inline constexpr zcom::CLSID CLSID_SingleClient = zcom::Guid::Parse("{95F0FEB5-BFE1-11D1-A916-002018805818}");
inline constexpr zcom::IID IID_SingleClient = zcom::Guid::Parse("{95F0FEB4-BFE1-11D1-A916-002018805818}");
inline constexpr zcom::CLSID CLSID_SiteManager = zcom::Guid::Parse("{95F0FEB8-BFE1-11D1-A916-002018805818}");
inline constexpr zcom::IID IID_SiteManager = zcom::Guid::Parse("{95F0FEB7-BFE1-11D1-A916-002018805818}");
inline constexpr zcom::Guid GUID_LanguageConstants = zcom::Guid::Parse("{95F0FEB6-BFE1-11D1-A916-002018805818}");

// These are the values the language enum publishes. The Language property still stores other
// numbers, as the tests show with 7.
inline constexpr std::int32_t zrFrench = 1;
inline constexpr std::int32_t zrEnglish = 2;

using zcom::BSTR;
using zcom::HRESULT;

struct ISingleClient : zcom::IDispatch {
  virtual HRESULT get_FontName(BSTR* out) = 0;
  virtual HRESULT put_FontName(BSTR v) = 0;
  virtual HRESULT get_Language(std::int32_t* out) = 0;
  virtual HRESULT put_Language(std::int32_t v) = 0;
  virtual HRESULT get_DownloadPath(BSTR* out) = 0;
  virtual HRESULT put_DownloadPath(BSTR v) = 0;
  virtual HRESULT get_FTPRoot(BSTR* out) = 0;
  virtual HRESULT put_FTPRoot(BSTR v) = 0;
  virtual HRESULT get_FTPLogin(BSTR* out) = 0;
  virtual HRESULT put_FTPLogin(BSTR v) = 0;
  virtual HRESULT get_FTPPassword(BSTR* out) = 0;
  virtual HRESULT put_FTPPassword(BSTR v) = 0;
  virtual HRESULT OpenFileFromFTP(BSTR* out) = 0;
  // Only the local file is required. A Missing root, user or password falls back to the stored
  // property. A given argument is used as given, even when it is empty.
  virtual HRESULT SaveFileOnFTP(BSTR lpLocalFileToSave, const zcom::Variant& lpFTPRoot,
                                const zcom::Variant& lpFTPUserID, const zcom::Variant& lpFTPPassword, bool* out) = 0;
};

// The tests show ConnectToFTP answering false without BasePath, and true once BasePath, FTPRoot
// and FTPLogin are all set.
struct ISiteManager : zcom::IDispatch {
  virtual HRESULT get_BasePath(BSTR* out) = 0;
  virtual HRESULT put_BasePath(BSTR v) = 0;
  virtual HRESULT get_FTPRoot(BSTR* out) = 0;
  virtual HRESULT put_FTPRoot(BSTR v) = 0;
  virtual HRESULT get_FTPLogin(BSTR* out) = 0;
  virtual HRESULT put_FTPLogin(BSTR v) = 0;
  virtual HRESULT get_FTPPassword(BSTR* out) = 0;
  virtual HRESULT put_FTPPassword(BSTR v) = 0;
  virtual HRESULT get_Language(std::int32_t* out) = 0;
  virtual HRESULT put_Language(std::int32_t v) = 0;
  virtual HRESULT get_FontName(BSTR* out) = 0;
  virtual HRESULT put_FontName(BSTR v) = 0;
  virtual HRESULT ConnectToFTP(bool* out) = 0;
};

// The type library ZelmarVeskFTP and the server module of the two classes.
const zcom::TypeLibDesc& VeskFtpTypeLib();
// Both are built on their first call and live for the whole process.
zcom::ServerModule& VeskFtpModule();

// Creates a new object (one reference), running its constructor's property sets.
HRESULT CreateSingleClient(zcom::IUnknown** out);
// The caller owns the one reference put in *out and must release it; the tests attach it to a
// smart pointer.
HRESULT CreateSiteManager(zcom::IUnknown** out);

}  // namespace zelmar::ftp
