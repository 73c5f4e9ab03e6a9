// ZRRfc, the utility control that tells the content type of a file from its name and whether a
// text is already a full URL. No visible part; forms hold it as `ZRRfc1`.
#pragma once
#include <string>
#include <string_view>

#include "Controls/Control.h"

namespace zrfc {

// The MIME type of the file the name or path designates, from its extension (case ignored):
// "text/html", "text/asp", "text/css", "text/javascript", "text/vbscript", "text/tcl",
// "text/xsl", "text/plain", "application/x-cdf", "application/x-perl", "image/gif",
// "image/jpeg" and other common types; "application/octet-stream" for any other name.
std::u16string ContentTypeOf(std::u16string_view fileName);
// True when the text starts with a URL scheme of two or more characters followed by "://" and
// at least one more character, or with "mailto:" or "news:" (case ignored).
bool IsFullUrl(std::u16string_view text);

class ZRRfc : public zcontrols::Control {
 public:
  using Control::Control;
  std::u16string GetContentType(const std::u16string& FileName) const { return ContentTypeOf(FileName); }
  bool IsUrl(const std::u16string& Text) const { return IsFullUrl(Text); }
};

}  // namespace zrfc
