#include "RobotPaths.h"

#include <cstring>

#include "Text/PercentEncode.h"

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
bool CarriedAsIs(char32_t c) {
  return ztext::IsUrlUnreserved(c) || (c < 0x80 && c != 0 && std::strchr("/!&'()+,;=:@", static_cast<char>(c)));
}

}  // namespace

std::u16string EncodeDisallowPath(std::u16string_view path) { return ztext::PercentEncode(path, CarriedAsIs); }

}  // namespace zelmar::robot
