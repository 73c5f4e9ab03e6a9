// zhost register | unregister | classes | members | call
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <strings.h>
#include <cstdlib>
#include <filesystem>

#include "Arguments.h"
#include "BuiltInUser.h"
#include "Com/Registry.h"
#include "Command.h"
#include "ComponentLibraries.h"
#include "Forms/Form.h"
#include "Gui.h"
#include "Options.h"

namespace zhost {
namespace {
namespace fs = std::filesystem;
using namespace zcom;

// The built component libraries: $ZHOST_LIB_DIR, else ../lib beside this program.
fs::path LibraryDir() {
  if (const char* d = std::getenv("ZHOST_LIB_DIR"); d && *d) return d;
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "lib";
  self[n] = '\0';
  return fs::path(self).parent_path().parent_path() / "lib";
}

// The component libraries of the library folder, found without loading anything. Every other
// "*.so" name is named on standard error; one that is not a regular file (or cannot be read) fails
// the command before anything is registered: false.
bool ComponentLibraries(const char* command, bool reg, std::vector<std::string>* out) {
  bool usable = true;
  for (const LibraryFile& f : LibraryFiles(LibraryDir())) {
    if (f.kind == LibraryKind::Component) {
      out->push_back(f.path);
      continue;
    }
    std::fprintf(stderr, "zhost %s: %s %s%s\n", command, Escape((LibraryDir() / f.name).string()).c_str(),
                 Escape(f.why).c_str(), f.kind == LibraryKind::Unusable ? "" : "; passed over");
    usable = usable && f.kind != LibraryKind::Unusable;
  }
  if (!usable) std::fprintf(stderr, "zhost %s: nothing was %sregistered\n", command, reg ? "" : "un");
  return usable;
}

// The damaged lines of the registry, as they are listed; with `entries`, the lines of its entries
// too (all sorted).
std::vector<std::string> RegistryLines(bool entries) {
  std::vector<registry::Entry> good;
  std::vector<registry::DamagedLine> damaged;
  registry::Read(&good, &damaged);
  std::vector<std::string> texts;
  for (const auto& d : damaged) texts.push_back(d.text);
  if (!entries) return texts;
  for (const auto& e : good) texts.push_back(e.progId + '\t' + e.clsid.ToString() + '\t' + e.libraryPath);
  std::sort(texts.begin(), texts.end());
  return texts;
}
std::vector<std::string> DamagedLines() { return RegistryLines(false); }

// Names each damaged line of `before` that the registry no longer holds: a line of a class that
// was registered or unregistered, replaced or taken out with it.
void NameReplacedLines(const char* command, bool reg, const std::vector<std::string>& before) {
  std::vector<std::string> after = DamagedLines();
  for (const std::string& line : before) {
    if (auto it = std::find(after.begin(), after.end(), line); it != after.end()) {
      after.erase(it);
      continue;
    }
    std::fprintf(stderr, "zhost %s: the damaged line of a class %s was %s: %s\n", command,
                 reg ? "registered now" : "unregistered now", reg ? "replaced" : "taken out", Escape(line).c_str());
  }
}

// "zhost COMMAND: WHAT: status ..." (without WHAT when it is empty), then the registry's reason when
// it refused itself; gives 1.
int Fail(const std::string& command, HRESULT hr, const std::string& what) {
  std::fprintf(stderr, "zhost %s: %s%s%s\n", command.c_str(), Escape(what).c_str(), what.empty() ? "" : ": ",
               StatusLine(hr).c_str());
  if (std::string why = registry::LastProblem(); !why.empty())
    std::fprintf(stderr, "zhost %s: %s\n", command.c_str(), Escape(why).c_str());
  return 1;
}

// Refuses a registry that cannot be used (for writing too, when asked), saying why.
bool RegistryUsable(const std::string& command, bool forWriting) {
  std::string why;
  if (Succeeded(registry::Check(forWriting, &why))) return true;
  std::fprintf(stderr, "zhost %s: %s\n", command.c_str(), Escape(why).c_str());
  return false;
}

// True when the registry file does not exist yet (and could be looked for).
bool NoRegistryYet() {
  std::error_code ec;
  return !registry::Path().empty() && !fs::exists(registry::Path(), ec) && !ec;
}

int RunRegister(const std::vector<std::string>& args, bool reg) {
  const char* command = reg ? "register" : "unregister";
  if (!args.empty()) return RefuseExtra(command, args[0], "no argument");
  // Nothing to take out of a registry that does not exist; neither it nor its folder is created
  // for that.
  if (!RegistryUsable(command, reg)) return 1;
  if (!reg && NoRegistryYet()) {
    std::printf("no registry file %s: nothing to unregister\n", Escape(registry::Path()).c_str());
    return 0;
  }
  if (!reg && !RegistryUsable(command, true)) return 1;
  // A change that waits for the lock another zhost holds (one stopped with Ctrl+Z) says so.
  registry::SetWaitNotice(
      [command](const std::string& text) { std::fprintf(stderr, "zhost %s: %s\n", command, Escape(text).c_str()); });
  std::vector<std::string> libs;
  if (!ComponentLibraries(command, reg, &libs)) return 1;
  if (libs.empty()) {
    std::fprintf(stderr, "zhost %s: no component library found in %s\n", command,
                 Escape(LibraryDir().string()).c_str());
    return 1;
  }
  const std::vector<std::string> damagedBefore = DamagedLines();
  int rc = 0;
  // A library is unregistered when lines of its classes were taken out, whichever copy of it they
  // named (another build folder, an installed tree): the registry's lines before and after it.
  std::vector<std::string> before = reg ? std::vector<std::string>{} : RegistryLines(true);
  for (const auto& lib : libs) {
    HRESULT hr = reg ? registry::RegisterLibrary(lib) : registry::UnregisterLibrary(lib);
    // The reason is told before the registry is read again, which clears it.
    if (Failed(hr)) rc = Fail(command, hr, lib);
    std::vector<std::string> after = reg ? std::vector<std::string>{} : RegistryLines(true);
    const bool listed = !std::includes(after.begin(), after.end(), before.begin(), before.end());
    before = std::move(after);
    if (Failed(hr)) continue;
    std::printf("%s %s\n",
                reg      ? "registered"
                : listed ? "unregistered"
                         : "not registered",
                Escape(fs::path(lib).filename().string()).c_str());
  }
  NameReplacedLines(command, reg, damagedBefore);
  std::printf("registry: %s\n", Escape(registry::Path()).c_str());
  return rc;
}

int RunClasses(const std::vector<std::string>& args) {
  if (!args.empty()) return RefuseExtra("classes", args[0], "no argument");
  if (!RegistryUsable("classes", false)) return 1;
  if (NoRegistryYet()) {
    std::fprintf(stderr, "zhost classes: there is no registry yet (no file %s); run 'zhost register'\n",
                 Escape(registry::Path()).c_str());
    return 0;
  }
  std::vector<registry::Entry> entries;
  std::vector<registry::DamagedLine> damaged;
  HRESULT hr = registry::Read(&entries, &damaged);
  if (Failed(hr)) return Fail("classes", hr, "");
  for (const auto& d : damaged)
    std::fprintf(stderr, "zhost classes: %s line %d is damaged and was skipped: %s\n", Escape(registry::Path()).c_str(),
                 d.number, Escape(d.text).c_str());
  for (const auto& e : entries)
    std::printf("%s\t%s\t%s\n", Escape(e.progId).c_str(), e.clsid.ToString().c_str(), Escape(e.libraryPath).c_str());
  return 0;
}

// A member's parameters as `members` shows them: "A As T, [ByRef B As U]".
std::string ParamList(const MemberDesc& m) {
  std::string params;
  for (const auto& p : m.params) {
    if (!params.empty()) params += ", ";
    if (p.optional) params += "[";
    if (p.byRef) params += "ByRef ";
    params += p.name + " As " + TypeNameOf(p.type, p.enumName);
    if (p.optional) params += "]";
  }
  return params;
}

int RunMembers(const std::vector<std::string>& args) {
  if (args.empty()) return RefuseMissing("members", {"PROGID"});
  if (args.size() > 1) return RefuseExtra("members", args[1], "one PROGID");
  if (args[0].empty()) return Refuse("members", "PROGID is empty");
  if (!CheckValue("members", "PROGID", args[0])) return 2;
  auto obj = CreateOrExplain("members", args[0]);
  if (!obj) return 1;
  const InterfaceDesc* d = obj->GetTypeInfo();
  for (const auto& m : d->members)
    std::printf("%s\t%s\t(%s)\t%s\n", Escape(m.name).c_str(), InvokeKindName(m.kind), Escape(ParamList(m)).c_str(),
                Escape(TypeNameOf(m.result, m.resultEnumName)).c_str());
  return 0;
}

// A member whose work is done in windows, and the command that drives it ("" for none).
struct WindowMember {
  const char* progId;
  const char* member;
  const char* command;
  const char16_t* reached;  // the window its work always reaches, when its result does not tell
};

// The row of a member whose work is done in windows (names in any letter case); nullptr for others.
const WindowMember* FindWindowMember(const std::string& progId, const std::string& member) {
  static const WindowMember kRows[] = {
#define WINDOW_MEMBER(progId, member, command, reached) {progId, member, command, reached},
#include "WindowMembers.def"
#undef WINDOW_MEMBER
  };
  for (const WindowMember& r : kRows)
    if (strcasecmp(r.progId, progId.c_str()) == 0 && strcasecmp(r.member, member.c_str()) == 0) return &r;
  return nullptr;
}

// One line: the member shows windows, what it asked for (when it was seen asking) and the command
// that drives it (when there is one).
std::string ShowsWindows(const std::string& progId, const std::string& member, const std::string& asked = "") {
  const WindowMember* row = FindWindowMember(progId, member);
  std::string line = row ? std::string(row->progId) + "." + row->member : Escape(progId + "." + member);
  line += " shows windows, which 'zhost call' cannot answer";
  if (!asked.empty()) line += " (it asked for a " + asked + ")";
  if (row) line += *row->command ? std::string("; use 'zhost ") + row->command + "'" : "; no zhost command drives it";
  return line;
}

// While `call` runs: a message box with only an OK button is printed on standard error (standard
// output is the result's) and answered; any other window is noted and the call is stopped, as it
// is without a driver.
class CallUser : public BuiltInUser {
 public:
  CallUser() : BuiltInUser("call", stderr) {}
  std::string window;  // what the member tried to show

  void RunModal(zforms::Form& form) override {
    form.SetVisible(false);
    Stop("window " + Escape(form.Name()));
  }
  std::int32_t MessageBox(const std::u16string& prompt, std::int32_t style, const std::u16string& title) override {
    if ((style & 7) != zforms::vbOKOnly) Stop("message box");
    PrintMessage(title, prompt);
    return zforms::vbOK;
  }
  std::optional<std::u16string> InputBox(const std::u16string&, const std::u16string&, const std::u16string&) override {
    Stop("input box");
  }
  std::optional<std::u16string> ShowSave(const zforms::SaveRequest&) override { Stop("save dialog"); }
  void PopupMenu(zforms::Form&, zcontrols::Menu&) override { Stop("popup menu"); }

 private:
  [[noreturn]] void Stop(const std::string& what) {
    if (window.empty()) window = what;
    throw zcontrols::ScriptAbort("zhost call answers no " + what);
  }
};

// The member of that name (in any letter case) among `kinds`, or nullptr.
const MemberDesc* FindMember(IDispatch* object, const std::string& name, InvokeKind kinds) {
  if (const InterfaceDesc* d = object->GetTypeInfo())
    for (const MemberDesc& m : d->members)
      if (Allows(kinds, m.kind) && strcasecmp(m.name.c_str(), name.c_str()) == 0) return &m;
  return nullptr;
}

// The value of TEXT given to `param` (nullptr: a parameter the type description does not show). A
// parameter that the type description gives as a whole number or an enumeration takes any whole
// number, which the library then judges (what `Language` 0 or 3 means is the library's to say);
// any other takes a whole number as one and anything else as text. False with *error set when TEXT
// is not a whole number that the parameter needs (`label` names it).
bool TypedValue(const ParamDesc* param, const std::string& label, const std::string& text, Variant* out,
                std::string* error) {
  const bool whole =
      param && (!param->enumName.empty() || param->type == ValueType::I2 || param->type == ValueType::I4);
  if (!whole) {
    *out = ArgumentValue(text);
    return true;
  }
  auto number = ParseWholeNumber(text);
  if (!number) {
    *error = Refusal(NumericOption{label, {}}, text);
    return false;
  }
  *out = Variant(*number);
  return true;
}

int RunCall(const std::vector<std::string>& args) {
  if (args.size() < 2 || args[0].rfind("--", 0) == 0 || args[1].rfind("--", 0) == 0) {
    std::vector<std::string> missing;
    if (args.empty() || args[0].rfind("--", 0) == 0) missing.push_back("PROGID");
    missing.push_back("MEMBER");
    return RefuseMissing("call", missing);
  }
  if (args[0].empty() || args[1].empty())
    return Refuse("call", args[0].empty() ? "PROGID is empty" : "MEMBER is empty");
  const std::string& progId = args[0];
  const std::string& member = args[1];
  if (!CheckValue("call", "PROGID", progId) || !CheckValue("call", "MEMBER", member)) return 2;
  // Without --gui, a member that shows windows has no one to work them.
  if (FindWindowMember(progId, member) && !GuiRequested()) {
    std::fprintf(stderr, "zhost call: %s\n", ShowsWindows(progId, member).c_str());
    return 2;
  }
  // The arguments are read first and every value is judged before the first one is put, so that a
  // refused value stops the command before it has done anything.
  struct Step {
    bool isSet;
    PropertySet set;   // --set, or --do with the method's name and argument
    std::string text;  // the value as given
  };
  std::vector<Step> steps;
  std::vector<std::string> argTexts;
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a != "--set" && a != "--do") {
      if (!CheckValue("call", "ARG", a)) return 2;
      argTexts.push_back(a);
      continue;
    }
    std::string pair;
    if (!TakeValue("call", args, &i, &pair, nullptr, true)) return 2;
    Step step{a == "--set", {}, {}};
    if (!SplitPair(pair, &step.set.name, &step.text)) {
      std::fprintf(stderr, "zhost call: %s needs %s, not '%s'\n", a.c_str(), step.isSet ? "NAME=VALUE" : "METHOD=ARG",
                   Escape(pair).c_str());
      return 2;
    }
    step.set.value = ArgumentValue(step.text);
    steps.push_back(std::move(step));
  }
  auto obj = CreateOrExplain("call", progId);
  if (!obj) return 1;
  // Each value is judged by what its parameter takes. A name the class does not have is left to
  // the call, which fails on it in its turn.
  auto refused = [](const std::string& error) {
    std::fprintf(stderr, "zhost call: %s\n", error.c_str());
    return 2;
  };
  std::string error;
  for (Step& step : steps) {
    const InvokeKind kind = step.isSet ? InvokeKind::PropertyPut : InvokeKind::Method;
    const MemberDesc* m = FindMember(obj.Get(), step.set.name, kind);
    if (step.isSet && !m && FindMember(obj.Get(), step.set.name, InvokeKind::PropertyGet))
      return refused(Escape(step.set.name) + " can only be read: --set cannot change it");
    const ParamDesc* param = m && !m->params.empty() ? &m->params[0] : nullptr;
    if (!TypedValue(param, param && !step.isSet ? param->name : step.set.name, step.text, &step.set.value, &error))
      return refused(error);
  }
  std::vector<Variant> callArgs;
  const MemberDesc* called = FindMember(obj.Get(), member, InvokeKind::Method | InvokeKind::PropertyGet);
  if (called) {
    std::size_t required = 0;
    for (const ParamDesc& p : called->params) required += p.optional ? 0 : 1;
    if (argTexts.size() < required || argTexts.size() > called->params.size())
      return Refuse("call", Escape(called->name) + " takes " +
                                (required == called->params.size()
                                     ? std::to_string(required)
                                     : std::to_string(required) + " to " + std::to_string(called->params.size())) +
                                (called->params.size() == 1 ? " argument" : " arguments") + ", not " +
                                std::to_string(argTexts.size()) + ": " + Escape(called->name) + " (" +
                                Escape(ParamList(*called)) + ")");
  }
  for (std::size_t k = 0; k < argTexts.size(); ++k) {
    const ParamDesc* param = called ? &called->params[k] : nullptr;
    callArgs.emplace_back();
    if (!TypedValue(param, param ? param->name : member, argTexts[k], &callArgs.back(), &error)) return refused(error);
  }
  HRESULT hr = S_OK;
  CallUser user;
  DriverScope scope(&user);
  std::string failedStep;
  Variant result;
  for (Step& step : steps) {
    if (step.isSet) {
      hr = PutProperty(obj.Get(), Utf8ToUtf16(step.set.name), step.set.value);
    } else {
      Variant ignored;
      hr = CallMethod(obj.Get(), Utf8ToUtf16(step.set.name), std::span<Variant>(&step.set.value, 1), &ignored);
    }
    if (Failed(hr)) {
      failedStep = (step.isSet ? "--set " : "--do ") + step.set.name;
      break;
    }
  }
  if (failedStep.empty())
    hr = InvokeByName(obj.Get(), Utf8ToUtf16(member), InvokeKind::Method | InvokeKind::PropertyGet, callArgs, &result);
  if (!user.window.empty()) {
    std::string who = failedStep.empty() ? member : failedStep.substr(failedStep.find(' ') + 1);
    std::fprintf(stderr, "zhost call: %s\n", ShowsWindows(progId, who, user.window).c_str());
    return 1;
  }
  if (Failed(hr)) return Fail("call", hr, failedStep.empty() ? member : failedStep);
  std::printf("%s\n", Escape(result.ToText()).c_str());
  // In real windows, a run the person ended with nothing done (and no message saying why after
  // its windows closed) is said.
  if (const WindowMember* row = FindWindowMember(progId, member); row && scope.Gui()) {
    bool done = true;
    const bool told = !scope.MessageOutsideWindows().empty();
    if (*row->reached)
      done = !scope.Showed(u"") || scope.Showed(row->reached);
    else if (result.Type() == VarType::Bool)
      result.ToBool(&done);
    else
      done = !result.ToText().empty();
    if (!done && !told)
      std::fprintf(stderr, "zhost call: %s.%s was cancelled in its window; nothing was done\n", row->progId,
                   row->member);
  }
  return 0;
}

}  // namespace

ZHOST_COMMAND("register", "register", "Registers every built component library",
              [](const std::vector<std::string>& a) { return RunRegister(a, true); })
ZHOST_COMMAND("unregister", "unregister", "Unregisters every built component library",
              [](const std::vector<std::string>& a) { return RunRegister(a, false); })
ZHOST_COMMAND("classes", "classes", "Lists the registered classes (ProgID, class id, library)", RunClasses)
ZHOST_COMMAND("members", "members PROGID", "Lists a class's members in interface order", RunMembers)
ZHOST_GUI_COMMAND("call", "call PROGID MEMBER [ARG...] [--set PROP=VALUE]... [--do METHOD=ARG]...",
                  "Creates the object, applies --set/--do in order, calls MEMBER by name and prints the result",
                  RunCall)

}  // namespace zhost
