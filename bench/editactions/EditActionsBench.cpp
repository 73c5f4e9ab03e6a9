// GetCmdString over all 1,276 command values (0..1275) in French and English: the bare table
// lookup, the direct interface call, and the call by name through dispatch.
#include <benchmark/benchmark.h>

#include "EditActions.h"

using namespace zcom;
using namespace zelmar::editactions;

namespace {

ComPtr<IEditActions> NewObject() {
  IUnknown* p = nullptr;
  if (CreateEditActions(&p) != S_OK) std::abort();
  return ComPtr<IEditActions>::Attach(static_cast<IEditActions*>(p));
}

// One pass = every command in one language; items = commands named.
void BM_CommandTextLookup(benchmark::State& state) {
  const auto language = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {
    for (std::int32_t c = 0; c <= kLastCommand; ++c) benchmark::DoNotOptimize(CommandText(c, language));
  }
  state.SetItemsProcessed(state.iterations() * kCommandCount);
}
BENCHMARK(BM_CommandTextLookup)->Arg(1)->Arg(2);

void BM_GetCmdStringDirect(benchmark::State& state) {
  auto obj = NewObject();
  obj->put_Language(static_cast<std::int32_t>(state.range(0)));
  for (auto _ : state) {
    for (std::int32_t c = 0; c <= kLastCommand; ++c) {
      BSTR s = nullptr;
      obj->SetCommandValue(c);
      obj->GetCmdString(&s);
      benchmark::DoNotOptimize(s);
      SysFreeString(s);
    }
  }
  state.SetItemsProcessed(state.iterations() * kCommandCount);
}
BENCHMARK(BM_GetCmdStringDirect)->Arg(1)->Arg(2);

// The host's late-bound call: both member names looked up on every call.
void BM_GetCmdStringByName(benchmark::State& state) {
  auto obj = NewObject();
  IDispatch* d = obj.Get();
  PutProperty(d, u"Language", Variant(static_cast<std::int32_t>(state.range(0))));
  Variant result;
  for (auto _ : state) {
    for (std::int32_t c = 0; c <= kLastCommand; ++c) {
      Variant arg[] = {Variant(c)};
      CallMethod(d, u"SetCommandValue", arg, &result);
      CallMethod(d, u"GetCmdString", {}, &result);
      benchmark::DoNotOptimize(result.StrVal());
    }
  }
  state.SetItemsProcessed(state.iterations() * kCommandCount);
}
BENCHMARK(BM_GetCmdStringByName)->Arg(1)->Arg(2);

// By member id, the names resolved once beforehand.
void BM_GetCmdStringByDispId(benchmark::State& state) {
  auto obj = NewObject();
  IDispatch* d = obj.Get();
  PutProperty(d, u"Language", Variant(static_cast<std::int32_t>(state.range(0))));
  DispId setId = 0, getId = 0;
  d->GetIDsOfNames(u"SetCommandValue", &setId);
  d->GetIDsOfNames(u"GetCmdString", &getId);
  Variant result;
  for (auto _ : state) {
    for (std::int32_t c = 0; c <= kLastCommand; ++c) {
      Variant arg[] = {Variant(c)};
      d->Invoke(setId, InvokeKind::Method, arg, &result);
      d->Invoke(getId, InvokeKind::Method, {}, &result);
      benchmark::DoNotOptimize(result.StrVal());
    }
  }
  state.SetItemsProcessed(state.iterations() * kCommandCount);
}
BENCHMARK(BM_GetCmdStringByDispId)->Arg(1)->Arg(2);

}  // namespace

BENCHMARK_MAIN();
