#include "Options.h"

#include "Arguments.h"
#include "Com/ComError.h"
#include "Command.h"
#include "Gui.h"
#include "Ftp/FtpListing.h"
#include "Ftp/FtpPaths.h"
#include "Text/Unseen.h"

#include <strings.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace zhost {

namespace {

const NumericOption kLanguage{"Language", {{1, "", "French"}, {2, "", "English"}}};
const NumericOption kSaveFormat{"SaveFormat", {{1, "", "DOS, CR LF"}, {2, "", "Unix, LF"}, {3, "", "Mac, CR"}}};
const NumericOption kDllVersion{"DllVersion", {}};

bool ByWord(const NumericOption& option) { return !option.choices.empty() && !option.choices.front().word.empty(); }

}  // namespace

std::string Accepted(const NumericOption& option) {
  // The bounds are said: "99999999999" is a whole number, but not one that fits.
  if (option.choices.empty()) return "a whole number from -2147483648 to 2147483647";
  std::string out;
  for (std::size_t i = 0; i < option.choices.size(); ++i) {
    if (i > 0) out += i + 1 == option.choices.size() ? " or " : ", ";
    const Choice& c = option.choices[i];
    out += c.word.empty() ? std::to_string(c.value) + " (" + std::string(c.meaning) + ")" : std::string(c.word);
  }
  return out;
}

std::string Refusal(const NumericOption& option, std::string_view text) {
  // Both are shown escaped: `call` names a value by the name it was given with.
  const std::string name = Escape(std::string(option.name));
  return "'" + Escape(std::string(text)) + "' is not a value of " + name + ". " + name + ": " + Accepted(option);
}

std::optional<std::int32_t> ParseWholeNumber(std::string_view text) {
  // from_chars takes an optional "-" and digits only; the whole text must be used.
  std::int32_t value = 0;
  const char* end = text.data() + text.size();
  auto [stop, ec] = std::from_chars(text.data(), end, value, 10);
  if (text.empty() || ec != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::optional<std::int32_t> ParseOption(const NumericOption& option, std::string_view text, std::string* error) {
  if (ByWord(option)) {
    for (const Choice& c : option.choices)
      if (c.word == text) return c.value;
  } else if (auto number = ParseWholeNumber(text)) {
    if (option.choices.empty()) return number;
    for (const Choice& c : option.choices)
      if (c.value == *number) return number;
  }
  if (error) *error = Refusal(option, text);
  return std::nullopt;
}

const NumericOption* NumericProperty(std::string_view name) {
  for (const NumericOption* option : {&kLanguage, &kSaveFormat, &kDllVersion})
    if (name.size() == option->name.size() && strncasecmp(name.data(), option->name.data(), name.size()) == 0)
      return option;
  return nullptr;
}

zcom::Variant ArgumentValue(const std::string& text) {
  if (auto number = ParseWholeNumber(text)) return zcom::Variant(*number);
  return zcom::Variant(std::u16string_view(zcom::Utf8ToUtf16(text)));
}

bool ParsePropertySet(const std::string& pair, PropertySet* out, std::string* error) {
  auto eq = pair.find('=');
  if (eq == std::string::npos || eq == 0) {
    if (error) *error = "--set needs NAME=VALUE, not '" + Escape(pair) + "'";
    return false;
  }
  out->name = pair.substr(0, eq);
  const std::string text = pair.substr(eq + 1);
  if (const NumericOption* numeric = NumericProperty(out->name)) {
    auto value = ParseOption(*numeric, text, error);
    if (!value) return false;
    out->value = zcom::Variant(*value);
  } else {
    out->value = ArgumentValue(text);
  }
  return true;
}

zcom::HRESULT ApplyPropertySets(zcom::IDispatch* object, const std::vector<PropertySet>& sets, std::string* failed) {
  for (const PropertySet& set : sets) {
    zcom::HRESULT hr = zcom::PutProperty(object, zcom::Utf8ToUtf16(set.name), set.value);
    if (zcom::Failed(hr)) {
      if (failed) *failed = set.name;
      return hr;
    }
  }
  return zcom::S_OK;
}

bool AddPropertySet(const std::string& command, const std::string& pair, std::vector<PropertySet>* sets,
                    const std::vector<OwnProperty>& own) {
  PropertySet set;
  std::string error;
  if (!ParsePropertySet(pair, &set, &error)) {
    std::fprintf(stderr, "zhost %s: %s\n", command.c_str(), error.c_str());
    return false;
  }
  for (const OwnProperty& p : own)
    if (set.name.size() == p.name.size() && strncasecmp(set.name.data(), p.name.data(), p.name.size()) == 0) {
      std::fprintf(stderr, "zhost %s: %s is given by %s, not by --set\n", command.c_str(), std::string(p.name).c_str(),
                   std::string(p.givenBy).c_str());
      return false;
    }
  sets->push_back(std::move(set));
  return true;
}

bool ApplyOrExplain(const std::string& command, zcom::IDispatch* object, const std::vector<PropertySet>& sets) {
  std::string refused;
  const zcom::HRESULT hr = ApplyPropertySets(object, sets, &refused);
  if (zcom::Succeeded(hr)) return true;
  std::fprintf(stderr, "zhost %s: cannot set %s (%s)\n", command.c_str(), Escape(refused).c_str(),
               StatusLine(hr).c_str());
  return false;
}

namespace {

constexpr std::size_t kLongestServerName = 253;
constexpr std::size_t kLongestLabel = 63;

bool IsHex(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// A server name: letters (of any script), digits, "-", ".", "_" and "~", or an IPv6 address in
// brackets; then nothing, or after ":" a port: a whole number from 1 to 65535 in plain digits
// ("080" is refused rather than read as 80: the root is written as given into the files, where
// readers would each take it their own way).
bool ServerPart(std::u16string_view server) {
  std::u16string_view name = server, port;
  if (!server.empty() && server.front() == u'[') {
    const std::size_t close = server.find(u']');
    if (close == std::u16string_view::npos || close == 1) return false;
    for (char16_t c : server.substr(1, close - 1))
      if (!IsHex(c) && c != u':' && c != u'.') return false;
    name = {};
    port = server.substr(close + 1);
  } else if (const std::size_t colon = server.find(u':'); colon != std::u16string_view::npos) {
    name = server.substr(0, colon);
    port = server.substr(colon);
    if (name.empty()) return false;
  } else if (server.empty()) {
    return false;
  }
  // A name the domain name system can hold: 253 characters at most, 63 between dots (a name in
  // another script is never shorter in the form the system carries it).
  std::size_t characters = 0, label = 0;
  for (char16_t c : name) {
    if (c >= 0xDC00 && c <= 0xDFFF) continue;  // the second half of a pair
    ++characters;
    label = c == u'.' ? 0 : label + 1;
    if (characters > kLongestServerName || label > kLongestLabel) return false;
  }
  for (char16_t c : name)
    if (c < 0x80 && !IsDigit(c) && !(c >= u'a' && c <= u'z') && !(c >= u'A' && c <= u'Z') && c != u'-' && c != u'.' &&
        c != u'_' && c != u'~')
      return false;
  if (port.empty()) return true;
  if (port.size() < 2 || port.front() != u':') return false;
  const std::u16string_view digits = port.substr(1);
  if (digits.size() > 5 || digits.front() == u'0') return false;
  long number = 0;
  for (char16_t c : digits) {
    if (!IsDigit(c)) return false;
    number = number * 10 + (c - u'0');
  }
  return number <= 65535;
}

// A path as an address carries it: no "?" or "#" (a query or a fragment would take in every
// address built on the root), nothing an address cannot hold as it is (" < > \ ^ ` { | }"), and
// "%" only as the start of a percent-encoded byte.
bool PathPart(std::u16string_view path) {
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char16_t c = path[i];
    if (c < 0x80 && std::u16string_view(u"?#\"<>\\^`{|}").find(c) != std::u16string_view::npos) return false;
    if (c == u'%' && (i + 2 >= path.size() || !IsHex(path[i + 1]) || !IsHex(path[i + 2]))) return false;
  }
  return true;
}

bool WebRootForm(const std::string& root) {
  const std::u16string text = zcom::Utf8ToUtf16Lossless(root);
  // No character has its place in a web root that a person cannot see as it is typed: blanks of
  // every kind and every character nobody sees (controls, bidirectional controls, line and
  // paragraph separators, zero widths, the byte-order mark, noncharacters, language tags), and no
  // byte that is not UTF-8 (a lone surrogate).
  if (ztext::WithoutUnseen(text, ztext::Unseen::InvisibleOrBlank).size() != text.size()) return false;
  std::u16string_view rest = text;
  if (const std::size_t scheme = rest.find(u"://"); scheme != std::u16string_view::npos) {
    const std::string name = zcom::Utf16ToUtf8(rest.substr(0, scheme));
    if (strcasecmp(name.c_str(), "http") != 0 && strcasecmp(name.c_str(), "https") != 0) return false;
    rest.remove_prefix(scheme + 3);
  }
  const std::size_t slash = std::min(rest.find(u'/'), rest.size());
  return ServerPart(rest.substr(0, slash)) && PathPart(rest.substr(slash));
}

}  // namespace

bool CheckWebRoot(const std::string& root, std::string* error) {
  const bool ok = WebRootForm(root);
  if (!ok)
    *error = "'" + Escape(root) +
             "' is not a web root. --root: a server name with or without a path, alone or after http:// or https:// "
             "(www.example.org, http://www.example.org/), a port from 1 to 65535 after the name "
             "(www.example.org:8080); a name of 253 characters "
             "at most, 63 between dots";
  return ok;
}

bool CheckPassword(const std::string& command, std::string* error) {
  const char* password = std::getenv("ZHOST_FTP_PASSWORD");
  if (!password) {
    if (GuiRequested()) return true;
    *error = "ZHOST_FTP_PASSWORD is not set: 'zhost " + command +
             "' reads the FTP password from it, never from the command line (export ZHOST_FTP_PASSWORD=...)";
    return false;
  }
  // Judged as --user is, the other field of the connect dialog; the value is never shown.
  if (!zftp::listing::IsUtf8(password)) {
    *error = "ZHOST_FTP_PASSWORD is not UTF-8: the password is taken as UTF-8 text (the value is not shown)";
    return false;
  }
  if (std::strlen(password) > kLongestLogin) {
    *error = "ZHOST_FTP_PASSWORD is " + std::to_string(std::strlen(password)) + " bytes long: the password is " +
             std::to_string(kLongestLogin) + " bytes at most (the longest the FTP client sends in one command)";
    return false;
  }
  if (NotHeld(zcom::Utf8ToUtf16(password), Holds::Login)) {
    *error =
        "ZHOST_FTP_PASSWORD holds a control character or a line separator, which the password field does not "
        "take (the value is not shown)";
    return false;
  }
  return true;
}

void AddConnection(const std::string& server, const std::string& user, std::vector<PropertySet>* sets) {
  const char* password = std::getenv("ZHOST_FTP_PASSWORD");
  sets->push_back({"FTPRoot", zcom::Variant(std::u16string_view(zcom::Utf8ToUtf16(server)))});
  sets->push_back({"FTPLogin", zcom::Variant(std::u16string_view(zcom::Utf8ToUtf16(user)))});
  sets->push_back({"FTPPassword", zcom::Variant(std::u16string_view(zcom::Utf8ToUtf16(password ? password : "")))});
}

std::vector<OwnProperty> ConnectionProperties(OwnProperty folder) {
  return {folder, {"FTPRoot", "--host"}, {"FTPLogin", "--user"}, {"FTPPassword", "ZHOST_FTP_PASSWORD"}};
}

bool ServerName(const std::string& given, std::string* name, std::string* error) {
  std::string text = given;
  if (const std::size_t scheme = text.find("://"); scheme != std::string::npos) {
    if (scheme != 3 || strncasecmp(text.data(), "ftp", 3) != 0) {
      *error = "'" + Escape(given) + "' is not an FTP server: give HOST[:PORT] or ftp://HOST[:PORT]";
      return false;
    }
    text.erase(0, scheme + 3);
    if (!text.empty() && text.back() == '/') text.pop_back();
  }
  // A folder after the server is not part of its name: the remote path has an option of its own.
  if (const std::size_t slash = text.find('/'); slash != std::string::npos && slash > 0) {
    *error = "'" + Escape(given) + "' names a folder (" + Escape(text.substr(slash)) +
             ") after the server: give the server alone, HOST[:PORT] or ftp://HOST[:PORT]/, and the remote path "
             "with its own option";
    return false;
  }
  try {
    zftp::paths::ParseHost(zcom::Utf8ToUtf16Lossless(text));
  } catch (const zcom::ComError& e) {
    // The FTP client's own words, then what --host takes.
    *error = Escape(e.Description()) + " --host takes HOST[:PORT] or ftp://HOST[:PORT]";
    return false;
  }
  *name = text;
  return true;
}

}  // namespace zhost
