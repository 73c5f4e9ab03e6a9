#include "Global.h"

#include "Com/ComError.h"

namespace zelmar::converter {

namespace {
zcom::services::ServicesRef gServices;
}

ModuleState& Global() {
  static thread_local ModuleState state;
  return state;
}

zcom::services::ICommonServices& Services() {
  zcom::services::ICommonServices* s = nullptr;
  zcom::HRESULT hr = gServices.Get(&s);
  if (zcom::Failed(hr) || !s) throw zcom::ComError(hr, "CommonServices cannot be created");
  return *s;
}

void ApplyFont(zcom::IUnknown* fontTarget) {
  zcom::BStr name(Global().gFontName);
  zcom::HRESULT hr = Services().ApplyFont(&fontTarget, name.Get());
  if (zcom::Failed(hr)) throw zcom::ComError(hr, "ApplyFont failed");
}

}  // namespace zelmar::converter
