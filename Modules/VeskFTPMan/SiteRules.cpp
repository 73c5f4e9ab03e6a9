/*
 * Implements the site rules that SiteRules.h does not define inline: the icon key of a file row,
 * the size text of a remote file, the check on a new directory name and a transfer's progress
 * range.
 */
#include "SiteRules.h"

#include <algorithm>
#include <cmath>

#include "Text/Locale.h"
#include "FtpRules.h"

namespace zelmar::ftp {

std::u16string SiteFileIconKey(std::u16string_view contentType, std::u16string_view extension) {
  // No HTML or text type holds "image/", so the picture test can come first.
  if (contentType.find(u"image/") != std::u16string_view::npos) return u"Pictures";
  return FileIconKey(contentType, extension);
}

std::u16string RemoteSizeText(std::int64_t bytes) {
  // Below 1,000 bytes the text is 1, and that includes zero and negative sizes; 1,000 bytes gives
  // round(0.98) = 1, and 1,536 gives round(1.5) = 2.
  const double n = bytes < 1000 ? 1.0 : std::round(static_cast<double>(bytes) / 1024.0);
  return ztext::FormatGroupedNumber(n) + u" Ko";
}

bool IsSendableDirectoryName(std::u16string_view name) {
  if (name == u"." || name == u"..") return false;
  return std::none_of(name.begin(), name.end(),
                      [](char16_t c) { return c == u'/' || c == u'\\' || c < 0x20 || (c >= 0x7F && c <= 0x9F); });
}

ProgressRange ProgressOf(std::int64_t bytesTransferred, std::int64_t totalBytes) {
  ProgressRange r;
  r.max = totalBytes > 0 ? static_cast<double>(totalBytes) : 1.0;
  // A total of 0 with 0 bytes transferred counts as finished, with max 1 and value 1.
  r.finished = bytesTransferred >= totalBytes;
  r.value = r.finished ? r.max : std::clamp(static_cast<double>(bytesTransferred), 0.0, r.max);
  return r;
}

}  // namespace zelmar::ftp
