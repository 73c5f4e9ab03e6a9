#include "CommonServices.h"

#include "Com/ComError.h"
#include "Com/Registry.h"

namespace zcom::services {

HRESULT ServicesRef::Get(ICommonServices** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!object_) {
    ComPtr<ICommonServices> made;
    HRESULT hr =
        registry::CreateInstance(CLSID_CommonServices, IID_ICommonServices, reinterpret_cast<void**>(made.Out()));
    // The host sees the failure as its own class's ("Class not registered" for a class it has
    // just registered): name the one that is missing, or say why the lines that name it cannot be
    // used (a damaged line, two lines), as the registry said.
    if (hr == REGDB_E_CLASSNOTREG) {
      const std::string why = registry::LastProblem();
      registry::NoteProblem(std::string(kProgId) + ", which this class uses, " +
                            (why.empty() ? "is not registered (libZelmarServices.so)" : "cannot be created: " + why));
    }
    if (Failed(hr) || !made) return Failed(hr) ? hr : E_FAIL;
    object_ = std::move(made);
  }
  *out = object_.Get();
  return S_OK;
}

ICommonServices& ServicesRef::Require() {
  ICommonServices* s = nullptr;
  HRESULT hr = Get(&s);
  if (Failed(hr)) throw ComError(hr, "CommonServices cannot be created");
  return *s;
}

void ServicesRef::Reset() { object_.Reset(); }

}  // namespace zcom::services
