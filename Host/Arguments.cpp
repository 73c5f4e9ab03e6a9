/*
 * Checks the values on a command's line and refuses bad arguments, printing the reason on standard
 * error and then the usage through Usage. ValueName reads a value's name out of the command's
 * registered usage string, HoldsOf turns that name into a Holds rule, and CheckValue applies the
 * rule: UTF-8 for all but names, a length cap for logins, and NotHeld's scan for characters the
 * rule forbids. TakeValue reaches CheckValue through ValueAfter, which moves the caller's index
 * onto the value. The Refuse helpers hand back Usage's result for the caller to return as its exit
 * status.
 */
#include "Arguments.h"

#include <algorithm>
#include <cstdio>

#include "Command.h"
#include "Ftp/FtpListing.h"
#include "Text/Unseen.h"

namespace zhost {

int Refuse(const std::string& command, const std::string& reason, const char* note) {
  std::fprintf(stderr, "zhost %s: %s\n", command.c_str(), reason.c_str());
  return Usage(command, note);
}

std::string ValueName(const std::string& command, const std::string& option) {
  auto it = Commands().find(command);
  if (it == Commands().end()) return {};
  const std::string& usage = it->second.usage;
  // Each occurrence of the option followed by a blank is tried in turn, and searching on from at +
  // 1 passes over an occurrence that was rejected.
  for (std::size_t at = usage.find(option + " "); at != std::string::npos; at = usage.find(option + " ", at + 1)) {
    // A match counts only at the start of the usage or after a blank or '['; anything else is the
    // tail of a longer word.
    if (at > 0 && usage[at - 1] != ' ' && usage[at - 1] != '[') continue;
    const std::size_t from = at + option.size() + 1;
    const std::size_t end = usage.find(' ', from);
    std::string value = usage.substr(from, end == std::string::npos ? std::string::npos : end - from);
    // A following '[', '-' or '|' means the option shows no value there: in "[--item
    // [--item-control ...", "--item" is followed by '[', so it gets skipped and ValueName gives
    // empty.
    if (value.empty() || value[0] == '[' || value[0] == '-' || value[0] == '|') continue;
    // The brackets and dots that close optional or repeated parts are the usage's, not the value's
    // ("--item-pick BUTTON=RELPATH]...]..." closes two).
    for (bool trimmed = true; trimmed;) {
      trimmed = false;
      if (value.ends_with("...")) {
        value.resize(value.size() - 3);
        trimmed = true;
      }
      // Trace "BUTTON=RELPATH]...]...": dropping "..." leaves two ']' against no '[', so one goes;
      // a second "..." and ']' then go on the next pass, leaving "BUTTON=RELPATH". "HOST[:PORT]"
      // keeps its ']' because the counts are equal.
      if (value.ends_with(']') &&
          std::count(value.begin(), value.end(), ']') > std::count(value.begin(), value.end(), '[')) {
        value.pop_back();
        trimmed = true;
      }
    }
    return value;
  }
  return {};
}

namespace {

// By the name the usage gives the value (a pair's rule is that of its part after "="); any name
// not listed holds text.
struct HeldBy {
  std::string_view valueName;
  Holds holds;
};
constexpr HeldBy kHeld[] = {
    {"FOLDER", Holds::AnyName},         {"FILE", Holds::AnyName},         {"RELPATH", Holds::AnyName},
    {"BUTTON=RELPATH", Holds::AnyName}, {"REMOTE/PATH", Holds::AnyName},  {"REMOTE/DIR", Holds::AnyName},
    {"NAME", Holds::AnyName},           {"NAME=VALUE", Holds::FieldText}, {"USER", Holds::Login},
    {"HOST[:PORT]", Holds::ServerName},
};

// Names must match exactly, so "HOST[:PORT]" relies on ValueName keeping its balanced bracket.
Holds HoldsOf(std::string_view valueName) {
  for (const HeldBy& h : kHeld)
    if (h.valueName == valueName) return h.holds;
  return Holds::Text;
}

}  // namespace

std::optional<std::u16string> NotHeld(std::u16string_view text, Holds holds) {
  // Text and AnyName carry no character rule here; Text is only held to UTF-8, by CheckValue.
  if (holds != Holds::FieldText && holds != Holds::Login && holds != Holds::ServerName) return std::nullopt;
  const ztext::Unseen kind = holds == Holds::ServerName ? ztext::Unseen::Invisible : ztext::Unseen::LineBreaks;
  // units is the number of UTF-16 code units of the character at i (2 for a surrogate pair), so
  // both the step and the returned text cover the whole character.
  for (std::size_t i = 0, units = 1; i < text.size(); i += units) {
    const char32_t c = zcom::CharacterAt(text, i, &units);
    // TAB, CR and LF are let through for FieldText before the LineBreaks test could refuse them.
    if (holds == Holds::FieldText && (c == U'\t' || c == U'\r' || c == U'\n')) continue;
    if (ztext::IsUnseen(c, kind)) return std::u16string(text.substr(i, units));
  }
  return std::nullopt;
}

namespace {

// The value after the option at *at, or nullopt after refusing a missing or empty one, or one
// CheckValue refuses.
std::optional<std::string> ValueAfter(const std::string& command, const std::vector<std::string>& args, std::size_t* at,
                                      const char* note, bool emptyToo = false) {
  const std::string& option = args[*at];
  // The option is the last argument, so there is nothing to take.
  if (*at + 1 >= args.size()) {
    Refuse(command, option + " needs a value", note);
    return std::nullopt;
  }
  // *at moves onto the value even when that value is then refused.
  const std::string& value = args[++*at];
  if (value.empty() && !emptyToo) {
    const std::string name = ValueName(command, option);
    Refuse(command, option + " needs " + (name.empty() ? std::string("a value") : name) + ", not ''", note);
    return std::nullopt;
  }
  if (!CheckValue(command, option, value)) return std::nullopt;
  return value;
}

// "a", "a and b", "a, b and c".
std::string Names(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
    out += names[i];
  }
  return out;
}

}  // namespace

bool CheckValue(const std::string& command, const std::string& name, const std::string& value) {
  const bool option = name.starts_with("--");
  // An argument that no option introduces is named by itself (e.g. "PROGID"), and the message then
  // names the command.
  const std::string valueName = option ? ValueName(command, name) : name;
  const std::string who = option ? name : command;
  const Holds holds = HoldsOf(valueName);
  // A pair ("NAME=VALUE", "BUTTON=RELPATH"): its name part is text, its value part held as above.
  const std::size_t namedAt = valueName.find('='), givenAt = value.find('=');
  // A pair only when both the usage name and the value contain '='; for --control "CTitle=a",
  // "CTitle" is checked as UTF-8 and "a" as FieldText. A value without '=' is checked whole under
  // the part's rule.
  const bool pair = namedAt != std::string::npos && givenAt != std::string::npos;
  const std::string part = pair ? value.substr(givenAt + 1) : value;
  const auto refuse = [&](const std::string& why) {
    std::fprintf(stderr, "zhost %s: '%s' %s\n", command.c_str(), Escape(value).c_str(), why.c_str());
    return false;
  };
  if (pair && !zftp::listing::IsUtf8(value.substr(0, givenAt)))
    return refuse("is not UTF-8: " + who + " takes " + valueName.substr(0, namedAt) + " as UTF-8 text");
  // An AnyName part skips this test and is taken as whatever bytes were given.
  if (holds != Holds::AnyName && !zftp::listing::IsUtf8(part))
    return refuse("is not UTF-8: " + who + " takes " + valueName + " as UTF-8 text");
  // The cap counts bytes of the whole value, not characters.
  if (holds == Holds::Login && value.size() > kLongestLogin) {
    // Named by its start: the whole value would fill the screen.
    std::fprintf(stderr,
                 "zhost %s: '%s...' is %zu bytes long: %s takes %s of %zu bytes at most (the longest the FTP "
                 "client sends in one command)\n",
                 command.c_str(), Escape(value.substr(0, 20)).c_str(), value.size(), who.c_str(), valueName.c_str(),
                 kLongestLogin);
    return false;
  }
  if (const auto c = NotHeld(zcom::Utf8ToUtf16(part), holds)) {
    const std::string held = "holds " + Escape(*c) + ", which ";
    if (holds == Holds::ServerName)
      return refuse(held + "no server name holds: " + who + " takes HOST[:PORT] or ftp://HOST[:PORT]");
    if (holds == Holds::Login)
      return refuse(held + "a field of one line does not take: " + who + " takes " + valueName +
                    " without control characters or line separators");
    return refuse(held + "no field takes: " + who + " takes " + valueName +
                  " without control characters or line separators but TAB, CR and LF");
  }
  return true;
}

bool TakeValue(const std::string& command, const std::vector<std::string>& args, std::size_t* at,
               std::optional<std::string>* once, const char* note, bool emptyToo) {
  const std::string option = args[*at];
  std::optional<std::string> value = ValueAfter(command, args, at, note, emptyToo);
  if (!value) return false;
  // The second value is checked first, so a bad one is refused for its content rather than as a
  // repeat.
  if (*once) {
    Refuse(command, option + " is given twice ('" + Escape(**once) + "', then '" + Escape(*value) + "')", note);
    return false;
  }
  *once = std::move(value);
  return true;
}

// Each call overwrites *each; the caller keeps the values it collects.
bool TakeValue(const std::string& command, const std::vector<std::string>& args, std::size_t* at, std::string* each,
               const char* note, bool emptyToo) {
  std::optional<std::string> value = ValueAfter(command, args, at, note, emptyToo);
  if (!value) return false;
  *each = std::move(*value);
  return true;
}

int RefuseMissing(const std::string& command, const std::vector<std::string>& missing, const char* note) {
  // Two or more names take "are", as in "--host and --user are missing".
  return Refuse(command, Names(missing) + (missing.size() > 1 ? " are missing" : " is missing"), note);
}

int RefuseExtra(const std::string& command, const std::string& arg, const std::string& takes) {
  return Refuse(command, "unexpected argument '" + Escape(arg) + "' (" + command + " takes " + takes + ")");
}

int RefuseWithGui(const std::string& command, const std::vector<std::string>& options) {
  std::fprintf(stderr, "zhost %s: with --gui the person at the screen does the work; leave out %s\n", command.c_str(),
               Names(options).c_str());
  // Unlike the other refusals, this one prints no usage and returns 2 itself.
  return 2;
}

}  // namespace zhost
