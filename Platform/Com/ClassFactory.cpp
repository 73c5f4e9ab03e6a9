#include "ClassFactory.h"

#include <dlfcn.h>

#include "Forms/Form.h"
#include "Registry.h"

namespace zcom {

namespace {
class Factory final : public Object<IClassFactory> {
 public:
  Factory(CreateFn create, ModuleCounter* counter) : create_(std::move(create)), counter_(counter) {
    if (counter_) ++counter_->locks;
  }
  ~Factory() override {
    if (counter_) --counter_->locks;
  }
  HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    IUnknown* obj = nullptr;
    HRESULT hr = CallGuarded([&] { return create_(&obj); });
    if (Failed(hr)) return hr;
    if (!obj) return E_FAIL;
    if (auto* rc = dynamic_cast<RefCountedBase*>(obj)) rc->AttachModule(counter_);
    hr = obj->QueryInterface(iid, out);
    obj->Release();
    return hr;
  }
  HRESULT LockServer(bool lock) override {
    if (counter_) lock ? ++counter_->locks : --counter_->locks;
    return S_OK;
  }

 protected:
  bool Supports(const IID& iid) const override { return iid == IID_IClassFactory; }

 private:
  CreateFn create_;
  ModuleCounter* counter_;
};
}  // namespace

ComPtr<IClassFactory> MakeClassFactory(CreateFn create, ModuleCounter* counter) {
  return ComPtr<IClassFactory>::Attach(new Factory(std::move(create), counter));
}

HRESULT ServerModule::GetClassObject(const CLSID& clsid, const IID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  for (const auto& c : classes_) {
    if (c.desc->clsid == clsid) {
      auto f = MakeClassFactory(c.create, &counter_);
      // The factory itself does not keep the library loaded once released.
      return f->QueryInterface(iid, out);
    }
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT ServerModule::CanUnloadNow(const void* self) {
  if (!Unused()) return S_FALSE;
  // Forms that the library's calls unloaded while an event or a modal show still ran in them are
  // kept until none runs (Forms/Form.h); their code leaves with the library, so they go first, and
  // while one must stay the library stays too.
  if (!zforms::detail::CollectRetired()) return S_FALSE;
  if (releaseKept_) releaseKept_();
  registry::FreeUnusedLibrariesBut(self);
  return Unused() ? S_OK : S_FALSE;
}

HRESULT ServerModule::Register(const std::string& libraryPath) const {
  if (libraryPath.empty()) return SELFREG_E_CLASS;
  // Every line is judged before the first is written: a library whose lines the registry cannot
  // hold (a line break in the folder it lies in, say) registers no class.
  for (const auto& c : classes_) {
    if (std::string problem = registry::EntryProblem({c.desc->progId, c.desc->clsid, libraryPath}); !problem.empty()) {
      registry::Diagnose(problem + "; nothing was registered");
      return SELFREG_E_CLASS;
    }
  }
  for (const auto& c : classes_) {
    HRESULT hr = registry::Write({c.desc->progId, c.desc->clsid, libraryPath});
    if (Failed(hr)) return SELFREG_E_CLASS;
  }
  return S_OK;
}

HRESULT ServerModule::Unregister() const {
  HRESULT result = S_OK;
  for (const auto& c : classes_)
    if (Failed(registry::Remove(c.desc->clsid))) result = SELFREG_E_CLASS;
  return result;
}

std::string LibraryPathOf(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || !info.dli_fname) return {};
  char resolved[4096];
  if (realpath(info.dli_fname, resolved)) return resolved;
  return info.dli_fname;
}

}  // namespace zcom
