#include "RobotFile.h"

#include "Com/BStr.h"
#include "RobotPaths.h"

namespace zelmar::robot {

namespace {

// Characters that end a line for some reader: the C0 controls and DEL, and the Unicode next-line,
// line and paragraph separators (Python's reader splits on them).
bool BreaksLine(char16_t c) { return c < 0x20 || c == 0x7F || c == 0x85 || c == 0x2028 || c == 0x2029; }

std::u16string OneLine(std::u16string_view text) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (!BreaksLine(c)) {
      out += c;
      continue;
    }
    // Percent-encoded as its UTF-8 bytes.
    for (unsigned char b : zcom::Utf16ToUtf8(std::u16string_view(&c, 1))) {
      out += u'%';
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    }
  }
  return out;
}

}  // namespace

std::u16string RobotFileText(const RobotFileContent& content) {
  std::u16string text = u"User-agent: *\r\n";
  text += content.titlePrefix;
  text += kWizardTitle;
  text += u"\r\n";
  if (!content.httpRoot.empty()) text += content.rootPrefix + OneLine(content.httpRoot) + u"\r\n";
  if (!content.paths.empty()) text += u"#";
  for (const auto& path : content.paths) text += u"\r\nDisallow : " + EncodeDisallowPath(path);
  return text;
}

}  // namespace zelmar::robot
