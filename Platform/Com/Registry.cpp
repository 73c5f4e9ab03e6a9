#include "Registry.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

namespace zcom::registry {

void Diagnose(const std::string& text) {
  NoteProblem(text);
  if (const char* d = std::getenv("ZELMAR_DIAGNOSTICS"); d && *d && std::string(d) != "0")
    std::fprintf(stderr, "zcom: %s\n", text.c_str());
}

namespace {

using GetClassObjectFn = HRESULT (*)(const CLSID*, const IID*, void**);
using SimpleFn = HRESULT (*)();
using TypeLibFn = const TypeLibDesc* (*)();

struct Loaded {
  void* handle = nullptr;
  const void* base = nullptr;  // where the library is mapped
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
  std::atomic<std::thread::id> freeing;        // the thread that frees unused libraries, while it does
  std::map<std::string, Loaded> loaded;        // by library path
  std::map<std::string, InProcess> inProcess;  // by class id text
};

// Never destroyed, for libraries may still be released at exit; in static storage rather than on
// the heap, so that the platform library, unloaded with no library loaded (by a host that frees
// the last library it loaded alone), leaves nothing allocated behind.
State& S() {
  static union Forever {
    Forever() : s() {}
    ~Forever() {}
    State s;
  } forever;
  return forever.s;
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Where the library that holds `address` is mapped; nullptr for none.
const void* BaseOf(const void* address) {
  Dl_info info{};
  return address && dladdr(address, &info) != 0 ? info.dli_fbase : nullptr;
}

// The one place a library is loaded: only a path a registry line may hold, naming a regular file
// (a link to one is followed), is handed to dlopen; nothing of a refused path is loaded.
HRESULT OpenLibrary(const std::string& path, void** handle) {
  *handle = nullptr;
  if (const std::string problem = LibraryPathProblem(path); !problem.empty()) {
    Diagnose(problem + "; nothing is loaded for it");
    return CO_E_DLLNOTFOUND;
  }
  *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!*handle) {
    Diagnose("cannot load " + Shown(path) + ": " + dlerror());
    return CO_E_DLLNOTFOUND;
  }
  return S_OK;
}

HRESULT LoadLibrary(const std::string& path, Loaded** out) {
  auto& s = S();
  auto it = s.loaded.find(path);
  if (it == s.loaded.end()) {
    void* h = nullptr;
    if (HRESULT hr = OpenLibrary(path, &h); Failed(hr)) return hr;
    Loaded l;
    l.handle = h;
    l.getClassObject = reinterpret_cast<GetClassObjectFn>(dlsym(h, "DllGetClassObject"));
    l.canUnload = reinterpret_cast<SimpleFn>(dlsym(h, "DllCanUnloadNow"));
    l.typeLib = reinterpret_cast<TypeLibFn>(dlsym(h, "DllGetTypeLib"));
    if (!l.getClassObject) {
      dlclose(h);
      Diagnose(path + " is not a component library: it has no DllGetClassObject");
      return CO_E_ERRORINDLL;
    }
    l.base = BaseOf(reinterpret_cast<const void*>(l.getClassObject));
    it = s.loaded.emplace(path, l).first;
  }
  *out = &it->second;
  return S_OK;
}
}  // namespace

namespace {
std::optional<Entry> InProcessEntry(const std::string& progId) {
  std::lock_guard lock(S().mu);
  for (const auto& [id, ip] : S().inProcess)
    if (Lower(ip.progId) == Lower(progId)) return Entry{ip.progId, *Guid::TryParse(id), ""};
  return std::nullopt;
}
}  // namespace

std::optional<Entry> FindByProgId(const std::string& progId) {
  if (auto local = InProcessEntry(progId)) return local;
  Entry e;
  if (Failed(Find(progId, &e))) return std::nullopt;
  return e;
}

std::optional<Entry> FindByClsid(const CLSID& clsid) {
  Entry e;
  if (Failed(Find(clsid, &e))) return std::nullopt;
  return e;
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
  Entry e;
  if (HRESULT hr = Find(clsid, &e); Failed(hr)) return hr;
  ComPtr<IClassFactory> factory;
  {
    std::lock_guard lock(S().mu);
    Loaded* lib = nullptr;
    HRESULT hr = LoadLibrary(e.libraryPath, &lib);
    if (Failed(hr)) return hr;
    hr = lib->getClassObject(&clsid, &IID_IClassFactory, reinterpret_cast<void**>(factory.Out()));
    if (Failed(hr)) return hr;
  }
  // Outside the lock: a constructor may create other registered objects.
  return factory->CreateInstance(nullptr, iid, out);
}

HRESULT CreateInstance(const std::string& progId, const IID& iid, void** out) {
  if (out) *out = nullptr;
  if (auto local = InProcessEntry(progId)) return CreateInstance(local->clsid, iid, out);
  Entry e;
  if (HRESULT hr = Find(progId, &e); Failed(hr)) return hr;
  return CreateInstance(e.clsid, iid, out);
}

ComPtr<IDispatch> CreateDispatch(const std::string& progId, HRESULT* hr) {
  ComPtr<IDispatch> d;
  HRESULT r = CreateInstance(progId, IID_IDispatch, reinterpret_cast<void**>(d.Out()));
  if (hr) *hr = r;
  return d;
}

const TypeLibDesc* TypeLibOf(const CLSID& clsid, HRESULT* hr) {
  Entry e;
  if (HRESULT r = Find(clsid, &e); Failed(r)) {
    if (hr) *hr = r;
    return nullptr;
  }
  std::lock_guard lock(S().mu);
  Loaded* lib = nullptr;
  HRESULT r = LoadLibrary(e.libraryPath, &lib);
  if (hr) *hr = r;
  if (Failed(r) || !lib->typeLib) return nullptr;
  return lib->typeLib();
}

int FreeUnusedLibraries() { return FreeUnusedLibrariesBut(nullptr); }

int FreeUnusedLibrariesBut(const void* self) {
  auto& s = S();
  if (s.freeing == std::this_thread::get_id()) return 0;
  const void* kept = BaseOf(self);
  std::lock_guard lock(s.mu);
  s.freeing = std::this_thread::get_id();
  int n = 0;
  // A library's answer lets go of what it keeps of other libraries (its CommonServices object),
  // which may let another library go: repeat until a round frees nothing.
  for (bool freed = true; freed;) {
    freed = false;
    for (auto it = s.loaded.begin(); it != s.loaded.end();) {
      if ((!kept || it->second.base != kept) && it->second.canUnload && it->second.canUnload() == S_OK) {
        dlclose(it->second.handle);
        it = s.loaded.erase(it);
        ++n;
        freed = true;
      } else {
        ++it;
      }
    }
  }
  s.freeing = std::thread::id();
  return n;
}

int LoadedLibraryCount() {
  std::lock_guard lock(S().mu);
  return static_cast<int>(S().loaded.size());
}

namespace {
HRESULT CallEntry(const std::string& path, const char* name) {
  void* h = nullptr;
  if (HRESULT hr = OpenLibrary(path, &h); Failed(hr)) return hr;
  auto fn = reinterpret_cast<SimpleFn>(dlsym(h, name));
  if (!fn) Diagnose(path + " is not a component library: it has no " + name);
  HRESULT hr = fn ? fn() : CO_E_ERRORINDLL;
  dlclose(h);
  return hr;
}
}  // namespace

HRESULT RegisterLibrary(const std::string& path) { return CallEntry(path, "DllRegisterServer"); }
HRESULT UnregisterLibrary(const std::string& path) { return CallEntry(path, "DllUnregisterServer"); }

}  // namespace zcom::registry
