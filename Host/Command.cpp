#include "Command.h"

#include <filesystem>

namespace zhost {

std::map<std::string, CommandInfo>& Commands() {
  static std::map<std::string, CommandInfo> commands;
  return commands;
}

bool HiddenOnOutput(char16_t c) {
  // They would move the terminal or disguise a name.
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || (c >= 0xD800 && c <= 0xDFFF);
}

std::string Escape(const std::u16string& text) {
  // Control characters, bidirectional controls and lone surrogates are each printed as an escape.
  auto hidden = HiddenOnOutput;
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      out += c;
      out += text[++i];
      continue;
    }
    switch (c) {
      case u'\r': out += u"\\r"; break;
      case u'\n': out += u"\\n"; break;
      case u'\t': out += u"\\t"; break;
      case u'\\': out += u"\\\\"; break;
      default:
        if (hidden(c)) {
          static const char16_t* hex = u"0123456789ABCDEF";
          out += u"\\u";
          for (int shift = 12; shift >= 0; shift -= 4) out += hex[(c >> shift) & 15];
        } else {
          out += c;
        }
    }
  }
  return zcom::Utf16ToUtf8(out);
}

std::string WithLineBreaks(const std::u16string& text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;  // the LF follows
    out += text[i] == u'\r' ? u'\n' : text[i];
  }
  return zcom::Utf16ToUtf8(out);
}

std::string EscapedLines(const std::u16string& text, const char* indent) {
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t end = text.find_first_of(u"\r\n", pos);
    out += Escape(text.substr(pos, end == std::u16string::npos ? std::u16string::npos : end - pos));
    if (end == std::u16string::npos) return out;
    out += "\n";
    out += indent;
    pos = end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
  }
}

std::u16string PathArgument(const std::string& arg, bool absolute) {
  std::string path = arg;
  if (absolute && !path.empty() && path[0] != '/') {
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    if (!ec) path = (here / path).string();
  }
  return zcom::Utf8ToUtf16Lossless(path);
}

std::vector<std::u16string> PathSegments(const std::u16string& path) {
  std::vector<std::u16string> out;
  std::u16string cur;
  for (char16_t c : path) {
    if (c == u'/') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

bool SplitPair(const std::string& text, std::string* name, std::string* value) {
  auto eq = text.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  *name = text.substr(0, eq);
  *value = text.substr(eq + 1);
  return true;
}

}  // namespace zhost
