#include "CommonServices.h"
#include "Com/Registry.h"

namespace zcom::services {

HRESULT ServicesRef::Get(ICommonServices** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!obj_) {
    HRESULT hr = registry::CreateInstance(CLSID_CommonServices, IID_ICommonServices, reinterpret_cast<void**>(obj_.Out()));
    if (Failed(hr)) {
      obj_.Reset();
      return hr;
    }
  }
  *out = obj_.Get();
  return S_OK;
}

}  // namespace zcom::services
