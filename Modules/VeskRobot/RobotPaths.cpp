#include "RobotPaths.h"

#include <cstring>

#include "Com/BStr.h"

namespace zelmar::robot {

std::int32_t CountSeparators(std::u16string_view text) {
  std::int32_t n = 0;
  for (char16_t c : text)
    if (c == u'/') ++n;
  return n;
}

std::int32_t CommonFolderEnd(std::u16string_view a, std::u16string_view b, std::int32_t* sharedSeparators) {
  std::int32_t end = 0, count = 0;
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n && a[i] == b[i]; ++i) {
    if (a[i] == u'/') {
      end = static_cast<std::int32_t>(i + 1);
      ++count;
    }
  }
  if (sharedSeparators) *sharedSeparators = count;
  return end;
}

std::u16string RelativeUrlPath(std::u16string_view base, std::u16string_view target) {
  const std::int32_t baseLevels = CountSeparators(base);
  std::int32_t shared = 0;
  const std::int32_t end = CommonFolderEnd(base, target, &shared);
  std::u16string_view tail = target.substr(static_cast<std::size_t>(end));
  if (shared < 1 || shared >= baseLevels) return std::u16string(tail);
  std::u16string up;
  for (std::int32_t i = shared; i < baseLevels; ++i) up += u"../";
  return up + std::u16string(tail);
}

namespace {

// What a URL path carries as it is and no robots reader takes for anything else: the unreserved
// characters, "/" and the characters a path segment may hold besides them, but for "*" and "$",
// which are patterns to robots readers.
bool CarriedAsIs(unsigned char b) {
  if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9')) return true;
  return b != 0 && std::strchr("-._~/!&'()+,;=:@", b) != nullptr;
}

}  // namespace

std::u16string EncodeDisallowPath(std::u16string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string bytes = zcom::Utf16ToUtf8Lossless(path);  // a name that is not UTF-8 keeps its bytes
  std::u16string out;
  out.reserve(bytes.size());
  for (unsigned char b : bytes) {
    if (CarriedAsIs(b)) {
      out += static_cast<char16_t>(b);
    } else {
      out += u'%';
      out += static_cast<char16_t>(kHex[b >> 4]);
      out += static_cast<char16_t>(kHex[b & 0xF]);
    }
  }
  return out;
}

}  // namespace zelmar::robot
