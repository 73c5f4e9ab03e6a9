#include "Registry.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace zcom::registry {

namespace {
namespace fs = std::filesystem;

using GetClassObjectFn = HRESULT (*)(const CLSID*, const IID*, void**);
using SimpleFn = HRESULT (*)();
using TypeLibFn = const TypeLibDesc* (*)();

struct Loaded {
  void* handle = nullptr;
  GetClassObjectFn getClassObject = nullptr;
  SimpleFn canUnload = nullptr;
  TypeLibFn typeLib = nullptr;
};

struct InProcess {
  std::string progId;
  CreateFn create;
};

struct State {
  std::mutex mu;
  std::string pathOverride;
  std::map<std::string, Loaded> loaded;  // by library path
  std::map<std::string, InProcess> inProcess;  // by class id text
};

State& S() {
  static State* s = new State;  // never destroyed: libraries may still be released at exit
  return *s;
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

HRESULT LoadLibrary(const std::string& path, Loaded** out) {
  auto& s = S();
  auto it = s.loaded.find(path);
  if (it == s.loaded.end()) {
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      std::fprintf(stderr, "zcom: cannot load %s: %s\n", path.c_str(), dlerror());
      return CO_E_DLLNOTFOUND;
    }
    Loaded l;
    l.handle = h;
    l.getClassObject = reinterpret_cast<GetClassObjectFn>(dlsym(h, "DllGetClassObject"));
    l.canUnload = reinterpret_cast<SimpleFn>(dlsym(h, "DllCanUnloadNow"));
    l.typeLib = reinterpret_cast<TypeLibFn>(dlsym(h, "DllGetTypeLib"));
    if (!l.getClassObject) {
      dlclose(h);
      return CO_E_ERRORINDLL;
    }
    it = s.loaded.emplace(path, l).first;
  }
  *out = &it->second;
  return S_OK;
}
}  // namespace

std::string Path() {
  auto& s = S();
  {
    std::lock_guard lock(s.mu);
    if (!s.pathOverride.empty()) return s.pathOverride;
  }
  if (const char* e = std::getenv("ZELMAR_REGISTRY"); e && *e) return e;
  fs::path base;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) base = x;
  else if (const char* h = std::getenv("HOME"); h && *h) base = fs::path(h) / ".config";
  else base = fs::temp_directory_path();
  return (base / "zelmar" / "registry.tsv").string();
}

void SetPath(std::string path) {
  std::lock_guard lock(S().mu);
  S().pathOverride = std::move(path);
}

std::vector<Entry> ReadAll() {
  std::vector<Entry> out;
  std::ifstream in(Path());
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string prog, id, path;
    if (!std::getline(ls, prog, '\t') || !std::getline(ls, id, '\t') || !std::getline(ls, path)) continue;
    auto g = Guid::TryParse(id);
    if (!g || prog.empty() || path.empty()) continue;  // a damaged line is ignored, not fatal
    out.push_back({prog, *g, path});
  }
  return out;
}

namespace {
HRESULT WriteAll(const std::vector<Entry>& entries) {
  fs::path p = Path();
  std::error_code ec;
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  fs::path tmp = p;
  tmp += ".tmp" + std::to_string(getpid());
  {
    std::ofstream out(tmp, std::ios::trunc);
    if (!out) return E_ACCESSDENIED;
    for (const auto& e : entries) out << e.progId << '\t' << e.clsid.ToString() << '\t' << e.libraryPath << '\n';
    out.flush();
    if (!out) {
      fs::remove(tmp, ec);
      return E_FAIL;
    }
  }
  fs::rename(tmp, p, ec);
  if (ec) {
    fs::remove(tmp, ec);
    return E_ACCESSDENIED;
  }
  return S_OK;
}
}  // namespace

HRESULT Write(const Entry& e) {
  auto all = ReadAll();
  std::erase_if(all, [&](const Entry& x) { return x.clsid == e.clsid || Lower(x.progId) == Lower(e.progId); });
  all.push_back(e);
  return WriteAll(all);
}

HRESULT Remove(const CLSID& clsid) {
  auto all = ReadAll();
  std::erase_if(all, [&](const Entry& x) { return x.clsid == clsid; });
  return WriteAll(all);
}

std::optional<Entry> FindByProgId(const std::string& progId) {
  {
    std::lock_guard lock(S().mu);
    for (const auto& [id, ip] : S().inProcess)
      if (Lower(ip.progId) == Lower(progId)) return Entry{ip.progId, *Guid::TryParse(id), ""};
  }
  for (auto& e : ReadAll())
    if (Lower(e.progId) == Lower(progId)) return e;
  return std::nullopt;
}

std::optional<Entry> FindByClsid(const CLSID& clsid) {
  for (auto& e : ReadAll())
    if (e.clsid == clsid) return e;
  return std::nullopt;
}

void RegisterInProcess(const CLSID& clsid, const std::string& progId, CreateFn create) {
  std::lock_guard lock(S().mu);
  S().inProcess[clsid.ToString()] = InProcess{progId, std::move(create)};
}

void RevokeInProcess(const CLSID& clsid) {
  std::lock_guard lock(S().mu);
  S().inProcess.erase(clsid.ToString());
}

HRESULT CreateInstance(const CLSID& clsid, const IID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  CreateFn local;
  {
    std::lock_guard lock(S().mu);
    auto it = S().inProcess.find(clsid.ToString());
    if (it != S().inProcess.end()) local = it->second.create;
  }
  if (local) {
    auto f = MakeClassFactory(local, nullptr);
    return f->CreateInstance(nullptr, iid, out);
  }
  auto e = FindByClsid(clsid);
  if (!e) return REGDB_E_CLASSNOTREG;
  ComPtr<IClassFactory> factory;
  {
    std::lock_guard lock(S().mu);
    Loaded* lib = nullptr;
    HRESULT hr = LoadLibrary(e->libraryPath, &lib);
    if (Failed(hr)) return hr;
    hr = lib->getClassObject(&clsid, &IID_IClassFactory, reinterpret_cast<void**>(factory.Out()));
    if (Failed(hr)) return hr;
  }
  // Outside the lock: a constructor may create other registered objects.
  return factory->CreateInstance(nullptr, iid, out);
}

HRESULT CreateInstance(const std::string& progId, const IID& iid, void** out) {
  if (out) *out = nullptr;
  auto e = FindByProgId(progId);
  if (!e) return REGDB_E_CLASSNOTREG;
  return CreateInstance(e->clsid, iid, out);
}

ComPtr<IDispatch> CreateDispatch(const std::string& progId, HRESULT* hr) {
  ComPtr<IDispatch> d;
  HRESULT r = CreateInstance(progId, IID_IDispatch, reinterpret_cast<void**>(d.Out()));
  if (hr) *hr = r;
  return d;
}

const TypeLibDesc* TypeLibOf(const CLSID& clsid, HRESULT* hr) {
  auto e = FindByClsid(clsid);
  if (!e) {
    if (hr) *hr = REGDB_E_CLASSNOTREG;
    return nullptr;
  }
  std::lock_guard lock(S().mu);
  Loaded* lib = nullptr;
  HRESULT r = LoadLibrary(e->libraryPath, &lib);
  if (hr) *hr = r;
  if (Failed(r) || !lib->typeLib) return nullptr;
  return lib->typeLib();
}

int FreeUnusedLibraries() {
  std::lock_guard lock(S().mu);
  int n = 0;
  for (auto it = S().loaded.begin(); it != S().loaded.end();) {
    if (it->second.canUnload && it->second.canUnload() == S_OK) {
      dlclose(it->second.handle);
      it = S().loaded.erase(it);
      ++n;
    } else {
      ++it;
    }
  }
  return n;
}

int LoadedLibraryCount() {
  std::lock_guard lock(S().mu);
  return static_cast<int>(S().loaded.size());
}

namespace {
HRESULT CallEntry(const std::string& path, const char* name) {
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    std::fprintf(stderr, "zcom: cannot load %s: %s\n", path.c_str(), dlerror());
    return CO_E_DLLNOTFOUND;
  }
  auto fn = reinterpret_cast<SimpleFn>(dlsym(h, name));
  HRESULT hr = fn ? fn() : CO_E_ERRORINDLL;
  dlclose(h);
  return hr;
}
}  // namespace

HRESULT RegisterLibrary(const std::string& path) { return CallEntry(path, "DllRegisterServer"); }
HRESULT UnregisterLibrary(const std::string& path) { return CallEntry(path, "DllUnregisterServer"); }

}  // namespace zcom::registry
