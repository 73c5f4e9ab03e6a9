/*
 * Keeps the module state as a static built on first call, and the services reference that Services
 * requires and ReleaseCommonServices resets; ApplyFont uses both.
 */
#include "Global.h"

#include "Com/ComError.h"

namespace zelmar::converter {

namespace {
zcom::services::ServicesRef g_services;
}

ModuleState& Global() {
  static ModuleState state;
  return state;
}

zcom::services::ICommonServices& Services() { return g_services.Require(); }

void ReleaseCommonServices() { g_services.Reset(); }

void ApplyFont(zforms::Form& form) {
  form.SetTextLanguage(French() ? zforms::Language::kFrench : zforms::Language::kEnglish);
  zcom::IUnknown* fontTarget = form.FontTarget();
  zcom::BStr name(Global().gFontName);
  // The font target is passed by address, and a failed result is rethrown as ComError.
  zcom::HRESULT hr = Services().ApplyFont(&fontTarget, name.Get());
  if (zcom::Failed(hr)) throw zcom::ComError(hr, "ApplyFont failed");
}

}  // namespace zelmar::converter
