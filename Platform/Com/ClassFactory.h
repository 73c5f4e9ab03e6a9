// Class objects and the server side of a component library: its type library, its creatable
// classes, self-registration and the can-unload answer.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "ComError.h"
#include "TypeInfo.h"
#include "Unknown.h"

namespace zcom {

inline constexpr IID IID_IClassFactory = Guid::Parse("{00000001-0000-0000-C000-000000000046}");

struct IClassFactory : IUnknown {
  virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) = 0;
  virtual HRESULT LockServer(bool lock) = 0;
};

// Makes a new object with one reference. May fail (e.g. out of memory).
using CreateFn = std::function<HRESULT(IUnknown** out)>;

// A class factory around a creation function; counts the objects it makes in `counter`. Whatever
// the creation function throws becomes a status (CallGuarded).
ComPtr<IClassFactory> MakeClassFactory(CreateFn create, ModuleCounter* counter);

// The one way a library creates an object of its class Impl: a new object, then `init` on it (the
// property sets a new object makes through its own set operations, so that what they share is set
// at once), then *out receives its interface Iface with one reference. A failure status from
// `init` fails the creation and releases the object; what the constructor or `init` throws
// becomes a status through CallGuarded. *out stays null unless the result is S_OK; a null `out`
// gives E_POINTER. Out is Iface or IUnknown.
//
//   return zcom::CreateObject<Spider, ISpider>(out, [](Spider& s) { return s.put_Language(2); });
template <class Impl, class Iface, class Out, class Init>
HRESULT CreateObject(Out** out, Init&& init) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return CallGuarded([&]() -> HRESULT {
    ComPtr<Impl> obj = MakeObject<Impl>();
    const HRESULT hr = init(*obj);
    if (Failed(hr)) return hr;
    *out = static_cast<Iface*>(obj.Detach());
    return S_OK;
  });
}
// The same for a class whose new objects need no property set.
template <class Impl, class Iface, class Out>
HRESULT CreateObject(Out** out) {
  return CreateObject<Impl, Iface>(out, [](Impl&) { return S_OK; });
}

struct CreatableClass {
  const ClassDesc* desc;
  CreateFn create;
};

class ServerModule {
 public:
  // `releaseKept` lets go of the objects of other libraries that this library keeps between calls
  // (its CommonServices object); none for a library that keeps none.
  ServerModule(const TypeLibDesc* lib, std::vector<CreatableClass> classes, std::function<void()> releaseKept = {})
      : lib_(lib), classes_(std::move(classes)), releaseKept_(std::move(releaseKept)) {}

  HRESULT GetClassObject(const CLSID& clsid, const IID& iid, void** out);
  // S_FALSE while an object of the library lives or a lock holds it. Otherwise the library may be
  // unloaded next, so it lets go of what it keeps of other libraries (made again on first use if
  // the host goes on with it instead), and the registry frees the libraries it loaded that can
  // now unload (the services library its CommonServices object came from), never the one that
  // holds `self` (an address inside the library that asks): S_OK. A host that frees the library
  // with dlclose alone thus leaves nothing of it mapped. Called on the thread that calls the
  // library (Forms/Form.h).
  HRESULT CanUnloadNow(const void* self);
  // Writes ProgID -> class id -> library path for every class into the registry; none when the
  // registry cannot hold the line of one (registry::EntryProblem): SELFREG_E_CLASS, with the reason
  // in registry::LastProblem.
  HRESULT Register(const std::string& libraryPath) const;
  HRESULT Unregister() const;
  const TypeLibDesc* TypeLib() const { return lib_; }
  ModuleCounter& Counter() { return counter_; }

 private:
  bool Unused() const { return counter_.objects == 0 && counter_.locks == 0; }

  const TypeLibDesc* lib_;
  std::vector<CreatableClass> classes_;
  std::function<void()> releaseKept_;
  ModuleCounter counter_;
};

// Path of the shared object (or executable) that holds `address`.
std::string LibraryPathOf(const void* address);

}  // namespace zcom

// Defines the library's five C entry points around `expr`, an expression giving its ServerModule&.
// Use once per library, at namespace scope in one source file. Nothing is thrown through them:
// whatever the module or the library meets on the way (bad_alloc making the class factory, a
// ComError writing the registry) becomes a status through CallGuarded, and DllGetTypeLib answers
// nullptr. They are the library's only exported symbols (Com/component.map). Once DllCanUnloadNow
// says yes (ServerModule::CanUnloadNow), the host (or the registry) frees the library and the
// loader unmaps it; what the library keeps between calls follows the module-state rule of
// Forms/Form.h, so that its next load starts afresh.
#define ZCOM_EXPORT_SERVER(expr)                                                                             \
  namespace {                                                                                                \
  zcom::ServerModule& ZcomThisModule() { return (expr); }                                                    \
  }                                                                                                          \
  extern "C" __attribute__((visibility("default"))) zcom::HRESULT DllRegisterServer() noexcept {             \
    return zcom::CallGuarded([] {                                                                            \
      return ZcomThisModule().Register(zcom::LibraryPathOf(reinterpret_cast<const void*>(&ZcomThisModule))); \
    });                                                                                                      \
  }                                                                                                          \
  extern "C" __attribute__((visibility("default"))) zcom::HRESULT DllUnregisterServer() noexcept {           \
    return zcom::CallGuarded([] { return ZcomThisModule().Unregister(); });                                  \
  }                                                                                                          \
  extern "C" __attribute__((visibility("default"))) zcom::HRESULT DllGetClassObject(                         \
      const zcom::CLSID* clsid, const zcom::IID* iid, void** out) noexcept {                                 \
    if (out) *out = nullptr;                                                                                 \
    if (!clsid || !iid || !out) return zcom::E_POINTER;                                                      \
    return zcom::CallGuarded([&] { return ZcomThisModule().GetClassObject(*clsid, *iid, out); });            \
  }                                                                                                          \
  extern "C" __attribute__((visibility("default"))) zcom::HRESULT DllCanUnloadNow() noexcept {               \
    return zcom::CallGuarded(                                                                                \
        [] { return ZcomThisModule().CanUnloadNow(reinterpret_cast<const void*>(&ZcomThisModule)); });       \
  }                                                                                                          \
  extern "C" __attribute__((visibility("default"))) const zcom::TypeLibDesc* DllGetTypeLib() noexcept {      \
    const zcom::TypeLibDesc* lib = nullptr;                                                                  \
    zcom::CallGuarded([&] { lib = ZcomThisModule().TypeLib(); });                                            \
    return lib;                                                                                              \
  }
