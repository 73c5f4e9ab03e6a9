// Creation at the component boundary: the class factory and CreateObject turn every failure,
// thrown or returned, into a status, and leave no object behind; so do a library's C entry points.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string_view>

#include "Com/ClassFactory.h"

namespace zcom {
namespace {

inline constexpr IID IID_IProbe = Guid::Parse("{6D1C55A0-3E0B-4F7A-9C2D-5B8E1A4F0C11}");

struct IProbe : IUnknown {
  virtual HRESULT put_Value(std::int32_t value) = 0;
  virtual std::int32_t Value() const = 0;
};

// What the probe's constructor and put_Value do, and how many probes are alive.
enum class Fault { kNone, kStatus, kComError, kBadAlloc, kOther };
Fault g_constructorFault = Fault::kNone;
int g_liveProbes = 0;

HRESULT Raise(Fault fault) {
  switch (fault) {
    case Fault::kNone: return S_OK;
    case Fault::kStatus: return E_INVALIDARG;
    case Fault::kComError: throw ComError(5, "Invalid procedure call");
    case Fault::kBadAlloc: throw std::bad_alloc();
    case Fault::kOther: throw std::runtime_error("unexpected");
  }
  return S_OK;
}

class Probe final : public Object<IProbe> {
 public:
  Probe() {
    Raise(g_constructorFault);
    ++g_liveProbes;
  }
  ~Probe() override { --g_liveProbes; }
  HRESULT put_Value(std::int32_t value) override {
    value_ = value;
    return Raise(static_cast<Fault>(value));
  }
  std::int32_t Value() const override { return value_; }

 protected:
  bool Supports(const IID& iid) const override { return iid == IID_IProbe; }

 private:
  std::int32_t value_ = 0;
};

struct Outcome {
  Fault fault;
  HRESULT status;
};
// Each fault and the status it gives.
const Outcome kOutcomes[] = {
    {Fault::kNone, S_OK},
    {Fault::kStatus, E_INVALIDARG},
    {Fault::kComError, static_cast<HRESULT>(0x800A0005u)},
    {Fault::kBadAlloc, E_OUTOFMEMORY},
    {Fault::kOther, E_FAIL},
};

class Creation : public ::testing::Test {
 protected:
  void TearDown() override {
    g_constructorFault = Fault::kNone;
    EXPECT_EQ(g_liveProbes, 0);
  }
};

TEST_F(Creation, TheInitStatusOrWhatItThrowsFailsTheCreationAndReleasesTheObject) {
  for (const Outcome& o : kOutcomes) {
    IProbe* probe = nullptr;
    HRESULT hr =
        CreateObject<Probe, IProbe>(&probe, [&](Probe& p) { return p.put_Value(static_cast<std::int32_t>(o.fault)); });
    EXPECT_EQ(hr, o.status) << static_cast<int>(o.fault);
    if (o.status == S_OK) {
      ASSERT_NE(probe, nullptr);
      EXPECT_EQ(probe->Value(), 0);
      EXPECT_EQ(probe->Release(), 0u);  // handed over with exactly one reference
    } else {
      EXPECT_EQ(probe, nullptr) << static_cast<int>(o.fault);
    }
    EXPECT_EQ(g_liveProbes, 0) << static_cast<int>(o.fault);
  }
}

TEST_F(Creation, AThrowingConstructorOrANullOutGivesAStatus) {
  for (const Outcome& o : kOutcomes) {
    if (o.fault == Fault::kStatus) continue;  // a constructor has no status to return
    g_constructorFault = o.fault;
    IUnknown* unknown = nullptr;
    EXPECT_EQ((CreateObject<Probe, IProbe>(&unknown)), o.status) << static_cast<int>(o.fault);
    EXPECT_EQ(unknown != nullptr, o.status == S_OK);
    if (unknown) unknown->Release();
  }
  g_constructorFault = Fault::kNone;
  EXPECT_EQ((CreateObject<Probe, IProbe, IUnknown>(nullptr)), E_POINTER);
  EXPECT_EQ(g_liveProbes, 0);
}

TEST_F(Creation, TheClassFactoryTurnsEveryThrowIntoAStatusAndCountsOnlyLiveObjects) {
  ModuleCounter counter;
  for (const Outcome& o : kOutcomes) {
    auto factory = MakeClassFactory(
        [&](IUnknown** out) -> HRESULT {
          HRESULT hr = Raise(o.fault);
          return Failed(hr) ? hr : CreateObject<Probe, IProbe>(out);
        },
        &counter);
    IProbe* probe = nullptr;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IProbe, reinterpret_cast<void**>(&probe)), o.status)
        << static_cast<int>(o.fault);
    EXPECT_EQ(counter.objects.load(), o.status == S_OK ? 1 : 0);
    if (probe) probe->Release();
    EXPECT_EQ(counter.objects.load(), 0);
  }
  // A creation function that reports success but hands out nothing.
  auto empty = MakeClassFactory([](IUnknown**) { return S_OK; }, &counter);
  void* out = this;
  EXPECT_EQ(empty->CreateInstance(nullptr, IID_IProbe, &out), E_FAIL);
  EXPECT_EQ(out, nullptr);
}

// A library whose module throws when it is reached (the first call builds it; building a class
// factory allocates), as this test program's own entry points.
Fault g_moduleFault = Fault::kNone;

ServerModule& FaultyModule() {
  Raise(g_moduleFault);
  static const TypeLibDesc lib;
  static ServerModule module(&lib, {});
  return module;
}

}  // namespace
}  // namespace zcom

ZCOM_EXPORT_SERVER(zcom::FaultyModule())

namespace zcom {
namespace {

TEST_F(Creation, EveryEntryPointTurnsWhatItMeetsIntoAStatus) {
  struct EntryPoint {
    const char* name;
    std::function<HRESULT()> call;
    HRESULT unfaulted;
  };
  const CLSID clsid = Guid::Parse("{6D1C55A0-3E0B-4F7A-9C2D-5B8E1A4F0C12}");
  void* factory = this;
  const EntryPoint entryPoints[] = {
      {"DllRegisterServer", [] { return DllRegisterServer(); }, S_OK},  // no class: writes nothing
      {"DllUnregisterServer", [] { return DllUnregisterServer(); }, S_OK},
      {"DllGetClassObject", [&] { return DllGetClassObject(&clsid, &IID_IClassFactory, &factory); },
       CLASS_E_CLASSNOTAVAILABLE},
      {"DllCanUnloadNow", [] { return DllCanUnloadNow(); }, S_OK},
      {"DllGetTypeLib", [] { return DllGetTypeLib() ? S_OK : E_FAIL; }, S_OK},
  };
  for (const Outcome& o : kOutcomes) {
    if (o.fault == Fault::kStatus) continue;  // the module has no status to return
    g_moduleFault = o.fault;
    for (const EntryPoint& e : entryPoints) {
      SCOPED_TRACE(e.name);
      HRESULT hr = S_OK;
      EXPECT_NO_THROW(hr = e.call()) << static_cast<int>(o.fault);
      const bool typeLib = std::string_view(e.name) == "DllGetTypeLib";
      EXPECT_EQ(hr, o.fault == Fault::kNone ? e.unfaulted : typeLib ? E_FAIL : o.status) << static_cast<int>(o.fault);
    }
    EXPECT_EQ(factory, nullptr);
  }
  g_moduleFault = Fault::kNone;
  // A missing argument is the pointer error, and the object pointer, when there is one, is cleared.
  EXPECT_EQ(DllGetClassObject(&clsid, &IID_IClassFactory, nullptr), E_POINTER);
  for (const bool withClass : {false, true}) {
    factory = this;
    EXPECT_EQ(DllGetClassObject(withClass ? &clsid : nullptr, withClass ? nullptr : &IID_IClassFactory, &factory),
              E_POINTER);
    EXPECT_EQ(factory, nullptr) << withClass;
  }
}

}  // namespace
}  // namespace zcom
