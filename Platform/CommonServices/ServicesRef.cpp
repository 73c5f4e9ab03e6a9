#include "CommonServices.h"

#include "Com/ComError.h"
#include "Com/Registry.h"

namespace zcom::services {

HRESULT ServicesRef::Get(ICommonServices** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  const auto self = std::this_thread::get_id();
  {
    std::lock_guard lock(mu_);
    if (auto it = objects_.find(self); it != objects_.end()) {
      *out = it->second.Get();
      return S_OK;
    }
  }
  // Created outside the lock: the registry may load a library. Only this thread adds its own
  // entry, so no other call can add it meanwhile.
  ComPtr<ICommonServices> made;
  HRESULT hr =
      registry::CreateInstance(CLSID_CommonServices, IID_ICommonServices, reinterpret_cast<void**>(made.Out()));
  if (Failed(hr) || !made) return Failed(hr) ? hr : E_FAIL;
  std::lock_guard lock(mu_);
  auto& slot = objects_[self];
  slot = std::move(made);
  *out = slot.Get();
  return S_OK;
}

ICommonServices& ServicesRef::Require() {
  ICommonServices* s = nullptr;
  HRESULT hr = Get(&s);
  if (Failed(hr)) throw ComError(hr, "CommonServices cannot be created");
  return *s;
}

void ServicesRef::Reset() {
  std::map<std::thread::id, ComPtr<ICommonServices>> gone;
  {
    std::lock_guard lock(mu_);
    gone.swap(objects_);
  }
}

std::size_t ServicesRef::Count() {
  std::lock_guard lock(mu_);
  return objects_.size();
}

}  // namespace zcom::services
