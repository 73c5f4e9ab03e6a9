#include "Com/ComError.h"
#include "Com/Registry.h"
#include "CommonServices.h"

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

ICommonServices& ServicesRef::Require() {
  ICommonServices* s = nullptr;
  HRESULT hr = Get(&s);
  if (Failed(hr) || !s) throw ComError(Failed(hr) ? hr : E_FAIL, "CommonServices cannot be created");
  return *s;
}

}  // namespace zcom::services
