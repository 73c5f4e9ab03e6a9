/*
 * Maps a file name to a MIME type by its last extension, through a table built once, and tells
 * whether a text starts with a URL scheme. Both lower-case ASCII letters first, so the table keys
 * and the scheme checks are all lower case. An unknown or missing extension gives the octet-stream
 * type.
 */
#include "ZRRfc.h"

#include <algorithm>
#include <map>

namespace zrfc {

namespace {

// Only A to Z are lowered; accented letters stay as they are, so no non-ASCII extension is ever
// folded.
std::u16string Lower(std::u16string_view s) {
  std::u16string r(s);
  for (auto& c : r) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return r;
}

const std::map<std::u16string, std::u16string>& Types() {
  static const std::map<std::u16string, std::u16string> types = {
      // pages and server pages
      {u"htm", u"text/html"},
      {u"html", u"text/html"},
      {u"shtml", u"text/html"},
      {u"shtm", u"text/html"},
      {u"stm", u"text/html"},
      {u"htt", u"text/html"},
      {u"htx", u"text/html"},
      {u"asp", u"text/asp"},
      {u"asa", u"text/asp"},
      // style sheets and scripts
      {u"css", u"text/css"},
      {u"js", u"text/javascript"},
      {u"vbs", u"text/vbscript"},
      {u"tcl", u"text/tcl"},
      {u"xsl", u"text/xsl"},
      {u"pl", u"application/x-perl"},
      {u"pm", u"application/x-perl"},
      {u"cdf", u"application/x-cdf"},
      // plain texts
      {u"txt", u"text/plain"},
      {u"text", u"text/plain"},
      {u"log", u"text/plain"},
      {u"ini", u"text/plain"},
      {u"xml", u"text/xml"},
      {u"rtf", u"text/richtext"},
      {u"csv", u"text/csv"},
      // pictures
      {u"gif", u"image/gif"},
      {u"jpg", u"image/jpeg"},
      {u"jpeg", u"image/jpeg"},
      {u"jpe", u"image/jpeg"},
      {u"png", u"image/png"},
      {u"bmp", u"image/bmp"},
      {u"ico", u"image/x-icon"},
      {u"tif", u"image/tiff"},
      {u"tiff", u"image/tiff"},
      {u"xbm", u"image/x-xbitmap"},
      // sound and video
      {u"wav", u"audio/wav"},
      {u"mid", u"audio/midi"},
      {u"midi", u"audio/midi"},
      {u"mp3", u"audio/mpeg"},
      {u"au", u"audio/basic"},
      {u"avi", u"video/x-msvideo"},
      {u"mpg", u"video/mpeg"},
      {u"mpeg", u"video/mpeg"},
      {u"mov", u"video/quicktime"},
      // documents and archives
      {u"pdf", u"application/pdf"},
      {u"doc", u"application/msword"},
      {u"xls", u"application/vnd.ms-excel"},
      {u"zip", u"application/zip"},
      {u"gz", u"application/x-gzip"},
      {u"tar", u"application/x-tar"},
      {u"exe", u"application/octet-stream"},
      {u"class", u"application/java"},
      {u"swf", u"application/x-shockwave-flash"},
  };
  return types;
}

}  // namespace

std::u16string ContentTypeOf(std::u16string_view fileName) {
  // Only the last path part counts, after either slash kind: "/site/v1.5/README" leaves "README",
  // so the dot in the folder name is ignored.
  auto sep = fileName.find_last_of(u"/\\");
  std::u16string_view name = sep == std::u16string_view::npos ? fileName : fileName.substr(sep + 1);
  auto dot = name.find_last_of(u'.');
  // A final dot gives no extension ("trailing." falls through); in "archive.html.zip" the last dot
  // wins, giving "zip".
  if (dot != std::u16string_view::npos && dot + 1 < name.size()) {
    auto it = Types().find(Lower(name.substr(dot + 1)));
    if (it != Types().end()) return it->second;
  }
  return u"application/octet-stream";
}

bool IsFullUrl(std::u16string_view text) {
  std::u16string t = Lower(text);
  // Only one character after the first colon is needed: "mailto:" is false, "mailto:a" is true.
  if (t.rfind(u"mailto:", 0) == 0 || t.rfind(u"news:", 0) == 0) return t.size() > t.find(u':') + 1;
  auto colon = t.find(u"://");
  if (colon == std::u16string::npos || colon < 2 || colon + 3 >= t.size()) return false;
  if (t[0] < u'a' || t[0] > u'z') return false;
  return std::all_of(t.begin(), t.begin() + static_cast<long>(colon), [](char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
  });
}

}  // namespace zrfc
