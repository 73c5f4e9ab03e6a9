// Helpers for the localizer's tests: a fresh object, calls by name, a fake CommonServices.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Com/Registry.h"
#include "CommonServices/CommonServices.h"
#include "ServicesStandIn.h"
#include "Varnel3x.h"

namespace loctest {

using namespace zcom;
using zelmar::localizer::IVarnel3x;

inline ComPtr<IVarnel3x> NewObject() {
  IVarnel3x* raw = nullptr;
  EXPECT_EQ(zelmar::localizer::CreateVarnel3x(&raw), S_OK);
  return ComPtr<IVarnel3x>::Attach(raw);
}

struct Answer {
  HRESULT hr;
  std::u16string text;
};

// Calls a method by name (a property get when the member is a property).
inline Answer Call(IVarnel3x* obj, std::u16string_view name, std::vector<Variant> args = {}) {
  Variant result;
  DispId id = DISPID_UNKNOWN;
  HRESULT hr = obj->GetIDsOfNames(name, &id);
  if (Failed(hr)) return {hr, {}};
  hr = obj->Invoke(id, InvokeKind::Method, args, &result);
  if (hr == DISP_E_MEMBERNOTFOUND) hr = obj->Invoke(id, InvokeKind::PropertyGet, args, &result);
  return {hr, result.IsEmpty() ? std::u16string() : result.ToText()};
}

inline std::u16string Text(IVarnel3x* obj, std::u16string_view name, std::int32_t language,
                           std::vector<Variant> args = {}) {
  obj->put_Language(language);
  Answer a = Call(obj, name, std::move(args));
  EXPECT_EQ(a.hr, S_OK) << Utf16ToUtf8(name);
  return a.text;
}

inline std::u16string U(const char* utf8) { return Utf8ToUtf16(utf8); }

// The member names of the interface, in order, once each.
inline std::vector<std::string> MemberNames() {
  std::vector<std::string> names;
  auto obj = NewObject();
  for (const auto& m : obj->GetTypeInfo()->members)
    if (names.empty() || names.back() != m.name) names.push_back(m.name);
  return names;
}

// The no-argument text methods of the interface (the catalogue's fixed texts and LOCAL_DATE,
// TXT_CREATED_BY, the web addresses).
inline std::vector<std::string> PlainTextMethods() {
  std::vector<std::string> names;
  auto obj = NewObject();
  for (const auto& m : obj->GetTypeInfo()->members)
    if (m.kind == InvokeKind::Method && m.params.empty() && m.result == ValueType::Str) names.push_back(m.name);
  return names;
}

// A CommonServices stand-in: QuoteValue wraps the text in the configured marks, records every
// call and fails with `failWith` when set.
struct FakeServices final : ServicesStandIn {
  static inline std::vector<std::u16string> calls;
  static inline std::u16string open = u"\"", close = u"\"";
  static inline HRESULT failWith = S_OK;
  static inline int failOnCall = 0;  // 1-based call number that fails; 0 = every call when failWith set

  HRESULT QuoteValue(BSTR text, BSTR* out) override {
    *out = nullptr;
    calls.emplace_back(BstrView(text));
    if (failWith != S_OK && (failOnCall == 0 || failOnCall == static_cast<int>(calls.size()))) return failWith;
    return AllocInto(open + std::u16string(BstrView(text)) + close, out);
  }
};

inline void RegisterFakeServices() {
  registry::RegisterInProcess(services::CLSID_CommonServices, services::kProgId, [](IUnknown** out) {
    *out = static_cast<services::ICommonServices*>(new FakeServices);
    return S_OK;
  });
}

inline void ResetFakeServices() {
  registry::RevokeInProcess(services::CLSID_CommonServices);
  zelmar::localizer::ReleaseCommonServices();
  FakeServices::calls.clear();
  FakeServices::open = FakeServices::close = u"\"";
  FakeServices::failWith = S_OK;
  FakeServices::failOnCall = 0;
}

}  // namespace loctest
