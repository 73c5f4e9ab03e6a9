#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Com/Registry.h"
#include "TempRegistry.h"
#include "SampleComponent.h"

using namespace zcom;
namespace fs = std::filesystem;

using RegistryTest = TempRegistry;

TEST_F(RegistryTest, RegisterCreateUnregister) {
  ASSERT_EQ(registry::RegisterLibrary(ZCOM_SAMPLE_LIB), S_OK);
  auto e = registry::FindByProgId("zelmarsample.sample");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->clsid, sample::CLSID_Sample);
  EXPECT_EQ(fs::canonical(e->libraryPath), fs::canonical(ZCOM_SAMPLE_LIB));

  HRESULT hr = E_FAIL;
  auto obj = registry::CreateDispatch("ZelmarSample.Sample", &hr);
  ASSERT_EQ(hr, S_OK);
  Variant r;
  ASSERT_EQ(CallMethod(obj.Get(), u"Greeting", {}, &r), S_OK);
  EXPECT_EQ(r.ToText(), u"Hello");
  EXPECT_EQ(registry::LoadedLibraryCount(), 1);

  // The library stays while an object lives, and goes once the last one is released.
  EXPECT_EQ(registry::FreeUnusedLibraries(), 0);
  obj.Reset();
  EXPECT_EQ(registry::FreeUnusedLibraries(), 1);
  EXPECT_EQ(registry::LoadedLibraryCount(), 0);

  ASSERT_EQ(registry::UnregisterLibrary(ZCOM_SAMPLE_LIB), S_OK);
  EXPECT_FALSE(registry::FindByProgId("ZelmarSample.Sample"));
  EXPECT_FALSE(registry::CreateDispatch("ZelmarSample.Sample", &hr));
  EXPECT_EQ(hr, REGDB_E_CLASSNOTREG);
}

TEST_F(RegistryTest, LibrariesShareTheHostsStringAllocator) {
  ASSERT_EQ(registry::RegisterLibrary(ZCOM_SAMPLE_LIB), S_OK);
  auto obj = registry::CreateDispatch("ZelmarSample.Sample");
  ASSERT_TRUE(obj);
  Variant r;
  {
    alloc::ScopedFailure fail;
    EXPECT_EQ(CallMethod(obj.Get(), u"Greeting", {}, &r), E_OUTOFMEMORY);
  }
  long before = alloc::LiveStrings();
  ASSERT_EQ(CallMethod(obj.Get(), u"Greeting", {}, &r), S_OK);
  EXPECT_EQ(alloc::LiveStrings(), before + 1);
}

TEST_F(RegistryTest, AConstructorMayCreateAnotherRegisteredObject) {
  ASSERT_EQ(registry::RegisterLibrary(ZCOM_SAMPLE_LIB), S_OK);
  HRESULT hr = E_FAIL;
  auto obj = registry::CreateDispatch("ZelmarSample.Nested", &hr);
  ASSERT_EQ(hr, S_OK);
  Variant r;
  EXPECT_EQ(CallMethod(obj.Get(), u"Greeting", {}, &r), S_OK);
  EXPECT_EQ(r.ToText(), u"Hello");
}

TEST_F(RegistryTest, TypeLibraryIsReadable) {
  ASSERT_EQ(registry::RegisterLibrary(ZCOM_SAMPLE_LIB), S_OK);
  const TypeLibDesc* lib = registry::TypeLibOf(sample::CLSID_Sample);
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(lib->name, "ZelmarSample");
  ASSERT_EQ(lib->classes.size(), 2u);
  EXPECT_EQ(lib->classes[0].defaultInterface->members.size(), 9u);
  EXPECT_EQ(lib->enums.at(0).values.at(1).first, "smEnglish");
}

TEST_F(RegistryTest, UnknownAndBrokenEntries) {
  HRESULT hr = S_OK;
  EXPECT_FALSE(registry::CreateDispatch("Nobody.Here", &hr));
  EXPECT_EQ(hr, REGDB_E_CLASSNOTREG);
  {
    std::ofstream out(path_);
    out << "garbage line\n";
    out << "Broken.Class\t{0A1B2C3D-0000-4000-8000-0000000000FF}\t/nonexistent/libbroken.so\n";
  }
  EXPECT_EQ(registry::ReadAll().size(), 1u);
  EXPECT_FALSE(registry::CreateDispatch("Broken.Class", &hr));
  EXPECT_EQ(hr, CO_E_DLLNOTFOUND);
}

TEST_F(RegistryTest, InProcessClassesComeFirstAndCanFail) {
  const CLSID id = Guid::Parse("{0A1B2C3D-0000-4000-8000-0000000000AA}");
  registry::RegisterInProcess(id, "Fake.Thing", [](IUnknown**) { return CLASS_E_CLASSNOTAVAILABLE; });
  IUnknown* p = nullptr;
  EXPECT_EQ(registry::CreateInstance("Fake.Thing", IID_IUnknown, reinterpret_cast<void**>(&p)), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(p, nullptr);
  registry::RevokeInProcess(id);
  EXPECT_EQ(registry::CreateInstance("Fake.Thing", IID_IUnknown, reinterpret_cast<void**>(&p)), REGDB_E_CLASSNOTREG);
}
