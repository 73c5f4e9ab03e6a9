#include "Command.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "Arguments.h"
#include "Com/Registry.h"
#include "Text/Unseen.h"

namespace zhost {

std::map<std::string, CommandInfo>& Commands() {
  static std::map<std::string, CommandInfo> commands;
  return commands;
}

bool HiddenOnOutput(char32_t c) {
  // They would move the terminal or disguise a name.
  return ztext::IsUnseen(c, ztext::Unseen::Invisible);
}

namespace {

// Appends `value` as `format` writes it ("\\u%04X", "\\x%02X").
void AppendEscape(std::string& out, const char* format, unsigned value) {
  char hex[8];
  std::snprintf(hex, sizeof hex, format, value);
  out += hex;
}

}  // namespace

std::string Escape(std::u16string_view text) {
  std::string out;
  // A surrogate pair is judged as the one character it makes, a lone surrogate as itself.
  for (std::size_t i = 0, length = 1; i < text.size(); i += length) {
    const char32_t c = zcom::CharacterAt(text, i, &length);
    const std::u16string_view units = text.substr(i, length);
    switch (c) {
      case U'\r': out += "\\r"; break;
      case U'\n': out += "\\n"; break;
      case U'\t': out += "\\t"; break;
      case U'\\': out += "\\\\"; break;
      default:
        if (c >= 0xDC80 && c <= 0xDCFF) {  // a byte that is not UTF-8
          AppendEscape(out, "\\x%02X", static_cast<unsigned>(c - 0xDC00));
        } else if (HiddenOnOutput(c)) {
          for (char16_t unit : units) AppendEscape(out, "\\u%04X", unit);
        } else {
          out += zcom::Utf16ToUtf8(units);
        }
    }
  }
  return out;
}

std::string Escape(std::string_view bytes) { return Escape(std::u16string_view(zcom::Utf8ToUtf16Lossless(bytes))); }

std::string EscapedLines(std::u16string_view text, const char* indent) {
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t end = text.find_first_of(u"\r\n", pos);
    out += Escape(text.substr(pos, end == std::u16string_view::npos ? std::u16string_view::npos : end - pos));
    if (end == std::u16string_view::npos) return out;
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

int Usage(const std::string& command, const char* note) {
  auto it = Commands().find(command);
  std::fprintf(stderr, "usage: zhost %s\n", it == Commands().end() ? command.c_str() : it->second.usage.c_str());
  if (note) std::fprintf(stderr, "%s\n", note);
  return 2;
}

int UnexpectedArgument(const std::string& command, const std::string& arg, const char* note) {
  // A command's parser meets an option that takes a value here only when the value is missing:
  // one that the usage shows with a value ("--set Language=N"), not a flag ("[--meta]") or an
  // option that opens a group ("--item [...").
  if (arg.starts_with("--") && !ValueName(command, arg).empty())
    std::fprintf(stderr, "zhost %s: %s needs a value\n", command.c_str(), Escape(arg).c_str());
  else
    std::fprintf(stderr, "zhost %s: unexpected argument '%s'\n", command.c_str(), Escape(arg).c_str());
  return Usage(command, note);
}

std::string StatusLine(zcom::HRESULT hr) {
  char number[16];
  std::snprintf(number, sizeof number, "0x%08X", static_cast<unsigned>(hr));
  return std::string("status ") + number + ": " + zcom::StatusText(hr);
}

zcom::ComPtr<zcom::IDispatch> CreateOrExplain(const std::string& command, const std::string& progId) {
  zcom::HRESULT hr = zcom::S_OK;
  auto object = zcom::registry::CreateDispatch(progId, &hr);
  if (object) return object;
  // A refused registry has its own reason; anything else (a class that is not registered, a
  // library that moved) is mended by registering the built libraries again.
  const std::string why = zcom::registry::LastProblem();
  std::fprintf(stderr, "zhost %s: cannot create %s (%s)%s\n", command.c_str(), Escape(progId).c_str(),
               StatusLine(hr).c_str(), hr == zcom::E_ACCESSDENIED ? "" : "; run 'zhost register'");
  if (!why.empty()) std::fprintf(stderr, "zhost %s: %s\n", command.c_str(), Escape(why).c_str());
  return nullptr;
}

bool FolderOrExplain(const std::string& command, const std::string& folder) {
  struct stat st {};
  const std::string shown = Escape(folder);
  if (::stat(folder.c_str(), &st) != 0) {
    std::fprintf(stderr, "zhost %s: %s: %s\n", command.c_str(), shown.c_str(),
                 errno == ENOENT ? "no such folder" : std::strerror(errno));
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "zhost %s: %s is not a folder\n", command.c_str(), shown.c_str());
    return false;
  }
  return true;
}

bool SplitPair(const std::string& text, std::string* name, std::string* value) {
  auto eq = text.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  *name = text.substr(0, eq);
  *value = text.substr(eq + 1);
  return true;
}

}  // namespace zhost
