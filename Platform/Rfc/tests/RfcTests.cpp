/*
 * Table-driven checks of the control's two methods. Each file name is checked against its expected
 * MIME type, covering upper-case extensions, both slash kinds, dotted folders, a trailing dot and
 * the empty name. Each text is checked against whether it counts as a full URL.
 */
#include <gtest/gtest.h>

#include "Rfc/ZRRfc.h"

namespace {

TEST(RfcTest, ContentTypesTheDialogsCompare) {
  zrfc::ZRRfc rfc(u"ZRRfc1");
  struct Case {
    std::u16string name, type;
  };
  const Case cases[] = {
      {u"index.html", u"text/html"},
      {u"C:\\Site\\DEFAULT.HTM", u"text/html"},
      {u"/site/global.asa", u"text/asp"},
      {u"login.asp", u"text/asp"},
      {u"style.css", u"text/css"},
      {u"menu.js", u"text/javascript"},
      {u"tools.vbs", u"text/vbscript"},
      {u"run.tcl", u"text/tcl"},
      {u"view.xsl", u"text/xsl"},
      {u"readme.txt", u"text/plain"},
      {u"channel.cdf", u"application/x-cdf"},
      {u"/cgi-bin/form.pl", u"application/x-perl"},
      {u"logo.GIF", u"image/gif"},
      {u"photo.jpeg", u"image/jpeg"},
      {u"photo.jpg", u"image/jpeg"},
      // The extension is the last one of the last path part.
      {u"archive.html.zip", u"application/zip"},
      {u"/site/v1.5/README", u"application/octet-stream"},
      {u"trailing.", u"application/octet-stream"},
      {u"", u"application/octet-stream"},
  };
  for (const auto& c : cases) {
    std::u16string name = c.name;
    // The failure message narrows each UTF-16 unit to a char, which prints the ASCII names of this
    // table as they are.
    EXPECT_EQ(rfc.GetContentType(name), c.type) << std::string(name.begin(), name.end());
  }
}

TEST(RfcTest, IsUrl) {
  struct Case {
    std::u16string text;
    bool url;
  };
  const Case cases[] = {
      {u"http://www.example.com/index.html", true},
      {u"HTTPS://host", true},
      {u"ftp://ftp.example.com", true},
      {u"mailto:someone@example.com", true},
      {u"http://", false},
      {u"/images/logo.gif", false},
      {u"images/logo.gif", false},
      {u"C://temp", false},
      {u"C:\\site\\index.htm", false},
      {u"", false},
  };
  zrfc::ZRRfc rfc;
  // Drive-letter paths, bare schemes and relative paths must all be refused, while upper-case
  // schemes and mailto are accepted.
  for (const auto& c : cases) EXPECT_EQ(rfc.IsUrl(c.text), c.url) << std::string(c.text.begin(), c.text.end());
}

}  // namespace
