// Test stand-in for CommonServices: every member answers E_NOTIMPL until a test overrides it.
#pragma once
#include "CommonServices/CommonServices.h"

// Derived tests may override what they exercise. As written, the two property setters succeed and
// do nothing. Every other member, including by-name access through GetIDsOfNames and Invoke,
// answers E_NOTIMPL.
struct ServicesStandIn : zcom::Object<zcom::services::ICommonServices> {
  using HRESULT = zcom::HRESULT;
  using BSTR = zcom::BSTR;
  HRESULT GetIDsOfNames(std::u16string_view, zcom::DispId*) override { return zcom::E_NOTIMPL; }
  HRESULT Invoke(zcom::DispId, zcom::InvokeKind, std::span<zcom::Variant>, zcom::Variant*, zcom::ExcepInfo*) override {
    return zcom::E_NOTIMPL;
  }
  // Returns nullptr, so this object offers no type description.
  const zcom::InterfaceDesc* GetTypeInfo() override { return nullptr; }
  // These setters succeed without storing anything, so code that sets a font or a language on the
  // object before using it does not fail.
  HRESULT put_FontName(BSTR) override { return zcom::S_OK; }
  HRESULT put_Language(std::int32_t) override { return zcom::S_OK; }
  HRESULT FolderExists(BSTR, bool*) override { return zcom::E_NOTIMPL; }
  HRESULT FileExists(BSTR, bool*) override { return zcom::E_NOTIMPL; }
  HRESULT QuoteValue(BSTR, BSTR*) override { return zcom::E_NOTIMPL; }
  HRESULT FileExtension(BSTR, BSTR*) override { return zcom::E_NOTIMPL; }
  HRESULT AddBackslash(BSTR, BSTR*) override { return zcom::E_NOTIMPL; }
  HRESULT IsValidFileName(BSTR*, bool*) override { return zcom::E_NOTIMPL; }
  HRESULT ShowMessage(BSTR, BSTR, const zcom::Variant&) override { return zcom::E_NOTIMPL; }
  HRESULT ApplyFont(zcom::IUnknown**, BSTR) override { return zcom::E_NOTIMPL; }
  HRESULT FilterDigitKey(std::int16_t, BSTR*) override { return zcom::E_NOTIMPL; }

 protected:
  // Exactly IDispatch and ICommonServices are accepted; any other IID, IFontTarget included, gets
  // false.
  bool Supports(const zcom::IID& iid) const override {
    return iid == zcom::IID_IDispatch || iid == zcom::services::IID_ICommonServices;
  }
};
