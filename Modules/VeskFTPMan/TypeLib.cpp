/*
 * Describes the library to the host's runtime. One type library record, built on first use, names
 * the two creatable classes and the language enum. The server module pairs each class record with
 * its create function.
 */
#include "VeskFtp.h"

#include "ModFtpManager.h"

namespace zelmar::ftp {

const zcom::InterfaceDesc& SingleClientInterface();
const zcom::InterfaceDesc& SiteManagerInterface();

const zcom::TypeLibDesc& VeskFtpTypeLib() {
  static const zcom::TypeLibDesc lib = [] {
    zcom::TypeLibDesc l;
    l.name = "ZelmarVeskFTP";
    l.libid = LIBID_ZelmarVeskFTP;
    l.helpString = "Zelmar Vesk.FTP Library";
    l.majorVersion = 1;
    l.minorVersion = 0;
    l.locale = 1033;
    // Class order matters here: VeskFtpModule takes classes[0] as SingleClient and classes[1] as
    // SiteManager.
    l.classes.push_back({"SingleClient", CLSID_SingleClient, "Zelmar Vesk.FTP Client Library 1.2",
                         "ZelmarVeskFTP.SingleClient", &SingleClientInterface()});
    l.classes.push_back({"SiteManager", CLSID_SiteManager, "Zelmar Vesk.FTP Manager Library 1.2",
                         "ZelmarVeskFTP.SiteManager", &SiteManagerInterface()});
    l.enums.push_back({"LanguageConstants",
                       GUID_LanguageConstants,
                       "Zelmar Vesk.FTP Client Library 1.2",
                       {{"zrFrench", zrFrench}, {"zrEnglish", zrEnglish}}});
    return l;
  }();
  return lib;
}

zcom::ServerModule& VeskFtpModule() {
  // The module keeps addresses into the static library's class list. That list is not changed
  // after it is built, so the addresses stay valid.
  static zcom::ServerModule m(
      &VeskFtpTypeLib(),
      {{&VeskFtpTypeLib().classes[0], &CreateSingleClient}, {&VeskFtpTypeLib().classes[1], &CreateSiteManager}},
      ReleaseCommonServices);
  return m;
}

}  // namespace zelmar::ftp
