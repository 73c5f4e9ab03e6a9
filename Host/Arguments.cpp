#include "Arguments.h"

#include <algorithm>
#include <cstdio>

#include "Command.h"

namespace zhost {

int Refuse(const std::string& command, const std::string& reason, const char* note) {
  std::fprintf(stderr, "zhost %s: %s\n", command.c_str(), reason.c_str());
  return Usage(command, note);
}

std::string ValueName(const std::string& command, const std::string& option) {
  auto it = Commands().find(command);
  if (it == Commands().end()) return {};
  const std::string& usage = it->second.usage;
  for (std::size_t at = usage.find(option + " "); at != std::string::npos; at = usage.find(option + " ", at + 1)) {
    if (at > 0 && usage[at - 1] != ' ' && usage[at - 1] != '[') continue;
    const std::size_t from = at + option.size() + 1;
    const std::size_t end = usage.find(' ', from);
    std::string value = usage.substr(from, end == std::string::npos ? std::string::npos : end - from);
    if (value.empty() || value[0] == '[' || value[0] == '-' || value[0] == '|') continue;
    // The brackets and dots that close optional or repeated parts are the usage's, not the value's
    // ("--item-pick BUTTON=RELPATH]...]..." closes two).
    for (bool trimmed = true; trimmed;) {
      trimmed = false;
      if (value.ends_with("...")) {
        value.resize(value.size() - 3);
        trimmed = true;
      }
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

// The value after the option at *at, or nullopt after refusing a missing or empty one.
std::optional<std::string> ValueAfter(const std::string& command, const std::vector<std::string>& args, std::size_t* at,
                                      const char* note, bool emptyToo = false) {
  const std::string& option = args[*at];
  if (*at + 1 >= args.size()) {
    Refuse(command, option + " needs a value", note);
    return std::nullopt;
  }
  const std::string& value = args[++*at];
  if (value.empty() && !emptyToo) {
    const std::string name = ValueName(command, option);
    Refuse(command, option + " needs " + (name.empty() ? std::string("a value") : name) + ", not ''", note);
    return std::nullopt;
  }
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

bool TakeValue(const std::string& command, const std::vector<std::string>& args, std::size_t* at,
               std::optional<std::string>* once, const char* note, bool emptyToo) {
  const std::string option = args[*at];
  std::optional<std::string> value = ValueAfter(command, args, at, note, emptyToo);
  if (!value) return false;
  if (*once) {
    Refuse(command,
           option + " is given twice ('" + Escape(zcom::Utf8ToUtf16Lossless(**once)) + "', then '" +
               Escape(zcom::Utf8ToUtf16Lossless(*value)) + "')",
           note);
    return false;
  }
  *once = std::move(value);
  return true;
}

bool TakeValue(const std::string& command, const std::vector<std::string>& args, std::size_t* at, std::string* each,
               const char* note) {
  std::optional<std::string> value = ValueAfter(command, args, at, note);
  if (!value) return false;
  *each = std::move(*value);
  return true;
}

int RefuseMissing(const std::string& command, const std::vector<std::string>& missing, const char* note) {
  return Refuse(command, Names(missing) + (missing.size() > 1 ? " are missing" : " is missing"), note);
}

int RefuseExtra(const std::string& command, const std::string& arg, const std::string& takes) {
  return Refuse(command, "unexpected argument '" + Escape(zcom::Utf8ToUtf16Lossless(arg)) + "' (" + command +
                             " takes " + takes + ")");
}

int RefuseWithGui(const std::string& command, const std::vector<std::string>& options) {
  std::fprintf(stderr, "zhost %s: with --gui the person at the screen does the work; leave out %s\n", command.c_str(),
               Names(options).c_str());
  return 2;
}

}  // namespace zhost
