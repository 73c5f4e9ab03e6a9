// zhost register | unregister | classes | members | call
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <strings.h>
#include <cstdlib>
#include <filesystem>

#include "Com/Registry.h"
#include "Command.h"
#include "Gui.h"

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

std::vector<std::string> ComponentLibraries() {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(LibraryDir(), ec)) {
    if (e.path().extension() != ".so") continue;
    void* h = dlopen(e.path().c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!h) continue;
    bool isComponent = dlsym(h, "DllRegisterServer") != nullptr;
    dlclose(h);
    if (isComponent) out.push_back(fs::canonical(e.path()).string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

int Fail(HRESULT hr, const std::string& what) {
  std::fprintf(stderr, "%s: status 0x%08X: %s\n", what.c_str(), static_cast<unsigned>(hr), StatusText(hr));
  return 1;
}

int RunRegister(const std::vector<std::string>&, bool reg) {
  auto libs = ComponentLibraries();
  if (libs.empty()) {
    std::fprintf(stderr, "zhost: no component library found in %s\n", LibraryDir().c_str());
    return 1;
  }
  int rc = 0;
  for (const auto& lib : libs) {
    HRESULT hr = reg ? registry::RegisterLibrary(lib) : registry::UnregisterLibrary(lib);
    if (Failed(hr)) rc = Fail(hr, lib);
    else std::printf("%s %s\n", reg ? "registered" : "unregistered", fs::path(lib).filename().c_str());
  }
  std::printf("registry: %s\n", registry::Path().c_str());
  return rc;
}

int RunClasses(const std::vector<std::string>&) {
  for (const auto& e : registry::ReadAll()) std::printf("%s\t%s\t%s\n", e.progId.c_str(), e.clsid.ToString().c_str(), e.libraryPath.c_str());
  return 0;
}

int RunMembers(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: zhost members PROGID\n");
    return 2;
  }
  HRESULT hr;
  auto obj = registry::CreateDispatch(args[0], &hr);
  if (!obj) return Fail(hr, args[0]);
  const InterfaceDesc* d = obj->GetTypeInfo();
  for (const auto& m : d->members) {
    std::string params;
    for (const auto& p : m.params) {
      if (!params.empty()) params += ", ";
      if (p.optional) params += "[";
      if (p.byRef) params += "ByRef ";
      params += p.name + " As " + ValueTypeName(p.type);
      if (p.optional) params += "]";
    }
    std::printf("%s\t%s\t(%s)\t%s\n", m.name.c_str(), InvokeKindName(m.kind), params.c_str(), ValueTypeName(m.result));
  }
  return 0;
}

// An argument that parses as a whole 32-bit integer is passed as one, anything else as text.
Variant ParseArg(const std::string& s) {
  if (!s.empty()) {
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno == 0 && end == s.c_str() + s.size() && v >= INT32_MIN && v <= INT32_MAX && s.find_first_of(" \t+") == std::string::npos)
      return Variant(static_cast<std::int32_t>(v));
  }
  return Variant(Utf8ToUtf16(s));
}

// Method when the member is one, else property get.
InvokeKind KindOf(IDispatch* obj, const std::string& name) {
  for (const auto& m : obj->GetTypeInfo()->members) {
    if (m.kind == InvokeKind::Method && strcasecmp(m.name.c_str(), name.c_str()) == 0) return InvokeKind::Method;
  }
  return InvokeKind::PropertyGet;
}

int RunCall(const std::vector<std::string>& args) {
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: zhost call PROGID MEMBER [ARG...] [--set PROP=VALUE]... [--do METHOD=ARG]...\n");
    return 2;
  }
  DriverScope driver(nullptr);  // with --gui, the windows a call shows are real
  HRESULT hr;
  auto obj = registry::CreateDispatch(args[0], &hr);
  if (!obj) return Fail(hr, args[0]);
  std::vector<Variant> callArgs;
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--set" || a == "--do") {
      std::string name, value;
      if (i + 1 >= args.size() || !SplitPair(args[i + 1], &name, &value)) {
        std::fprintf(stderr, "zhost: %s needs NAME=VALUE\n", a.c_str());
        return 2;
      }
      ++i;
      Variant v = ParseArg(value);
      if (a == "--set") {
        hr = PutProperty(obj.Get(), Utf8ToUtf16(name), v);
      } else {
        Variant ignored;
        hr = CallMethod(obj.Get(), Utf8ToUtf16(name), std::span<Variant>(&v, 1), &ignored);
      }
      if (Failed(hr)) return Fail(hr, a + " " + name);
      continue;
    }
    callArgs.push_back(ParseArg(a));
  }
  Variant result;
  hr = InvokeByName(obj.Get(), Utf8ToUtf16(args[1]), KindOf(obj.Get(), args[1]), callArgs, &result);
  if (Failed(hr)) return Fail(hr, args[1]);
  std::printf("%s\n", Escape(result.ToText()).c_str());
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
