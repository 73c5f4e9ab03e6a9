#include "Command.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "Arguments.h"
#include "Com/Registry.h"
#include "Ftp/FtpListing.h"
#include "Text/Unseen.h"

namespace zhost {

std::map<std::string, CommandInfo>& Commands() {
  static std::map<std::string, CommandInfo> commands;
  return commands;
}

bool HiddenOnOutput(char16_t c) {
  // They would move the terminal or disguise a name.
  return ztext::IsUnseen(c, ztext::Unseen::Invisible);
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

std::u16string RemoteArgument(const std::string& arg) { return zftp::listing::DisplayName(arg); }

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
    std::fprintf(stderr, "zhost %s: %s needs a value\n", command.c_str(), arg.c_str());
  else
    std::fprintf(stderr, "zhost %s: unexpected argument '%s'\n", command.c_str(),
                 Escape(zcom::Utf8ToUtf16Lossless(arg)).c_str());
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
  std::fprintf(stderr, "zhost %s: cannot create %s (%s)%s\n", command.c_str(),
               Escape(zcom::Utf8ToUtf16Lossless(progId)).c_str(), StatusLine(hr).c_str(),
               hr == zcom::E_ACCESSDENIED ? "" : "; run 'zhost register'");
  if (!why.empty()) std::fprintf(stderr, "zhost %s: %s\n", command.c_str(), why.c_str());
  return nullptr;
}

std::string PathOut(std::u16string_view path) {
  std::string out;
  char hex[8];
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char16_t c = path[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < path.size() && path[i + 1] >= 0xDC00 && path[i + 1] <= 0xDFFF) {
      out += zcom::Utf16ToUtf8Lossless(path.substr(i, 2));  // a character beyond the first 65,536
      ++i;
    } else if (HiddenOnOutput(c)) {
      std::snprintf(hex, sizeof hex, c > 0xFF && !(c >= 0xDC80 && c <= 0xDCFF) ? "\\u%04X" : "\\x%02X",
                    static_cast<unsigned>(c >= 0xDC80 && c <= 0xDCFF ? c - 0xDC00 : c));
      out += hex;
    } else if (c == u'\\') {
      out += "\\\\";
    } else {
      out += zcom::Utf16ToUtf8Lossless(std::u16string_view(&c, 1));
    }
  }
  return out;
}

bool FolderOrExplain(const std::string& command, const std::string& folder) {
  struct stat st {};
  const std::string shown = PathOut(zcom::Utf8ToUtf16Lossless(folder));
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
