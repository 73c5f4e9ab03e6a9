// A SingleClient object set up for the test FTP server and its download call; a SiteManager object
// set up for the same server.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Com/BStr.h"
#include "Com/Dispatch.h"
#include "Ftp/tests/FtpServerFixture.h"
#include "VeskFtp.h"

namespace zelmar::ftp::testing {

inline zcom::ComPtr<zcom::IDispatch> SingleClientFor(const zftp::test::FtpServer& server, const std::string& password) {
  auto U = [](const std::string& s) { return zcom::Variant(zcom::Utf8ToUtf16(s)); };
  zcom::IUnknown* u = nullptr;
  EXPECT_EQ(CreateSingleClient(&u), zcom::S_OK);
  auto d = zcom::ComPtr<zcom::IUnknown>::Attach(u).As<zcom::IDispatch>(zcom::IID_IDispatch);
  EXPECT_EQ(zcom::PutProperty(d.Get(), u"DownloadPath", U(server.LocalDir().string())), zcom::S_OK);
  EXPECT_EQ(zcom::PutProperty(d.Get(), u"FTPRoot", U("ftp://" + server.HostPort() + "/")), zcom::S_OK);
  EXPECT_EQ(zcom::PutProperty(d.Get(), u"FTPLogin", U(server.Settings().user)), zcom::S_OK);
  EXPECT_EQ(zcom::PutProperty(d.Get(), u"FTPPassword", U(password)), zcom::S_OK);
  return d;
}

// OpenFileFromFTP; the returned local path.
inline std::u16string OpenFromFtp(zcom::IDispatch* d) {
  zcom::Variant r;
  EXPECT_EQ(zcom::CallMethod(d, u"OpenFileFromFTP", {}, &r), zcom::S_OK);
  return r.ToText();
}

// A SiteManager for the server, with the local site folder `site`.
inline zcom::ComPtr<zcom::IDispatch> SiteManagerFor(const zftp::test::FtpServer& server,
                                                    const std::filesystem::path& site, const std::string& password) {
  auto U = [](const std::string& s) { return zcom::Variant(zcom::Utf8ToUtf16(s)); };
  zcom::IUnknown* u = nullptr;
  EXPECT_EQ(CreateSiteManager(&u), zcom::S_OK);
  auto d = zcom::ComPtr<zcom::IUnknown>::Attach(u).As<zcom::IDispatch>(zcom::IID_IDispatch);
  EXPECT_EQ(zcom::PutProperty(d.Get(), u"BasePath", U(site.string())), zcom::S_OK);
  EXPECT_EQ(zcom::PutProperty(d.Get(), u"FTPRoot", U(server.HostPort())), zcom::S_OK);
  EXPECT_EQ(zcom::PutProperty(d.Get(), u"FTPLogin", U(server.Settings().user)), zcom::S_OK);
  EXPECT_EQ(zcom::PutProperty(d.Get(), u"FTPPassword", U(password)), zcom::S_OK);
  return d;
}

}  // namespace zelmar::ftp::testing
