#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

#include "Com/Registry.h"
#include "FileGroups.h"
#include "TempRegistry.h"
#include "SampleComponent.h"

using namespace zcom;
using zcom::registry::Entry;
using zcom_tests::FileGroup;
using zcom_tests::GroupOfAnotherUser;
using zcom_tests::kNoPrivateGroup;
using zcom_tests::kNoSharedGroup;
using zcom_tests::OwnPrivateGroup;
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

// A library that answers DllCanUnloadNow has the registry free the other libraries that can
// unload, never itself: the registry's handle may be all that keeps it, and its code is running.
TEST_F(RegistryTest, ALibrarysAnswerNeverFreesItself) {
  ASSERT_EQ(registry::RegisterLibrary(ZCOM_SAMPLE_LIB), S_OK);
  ASSERT_TRUE(registry::CreateDispatch("ZelmarSample.Sample"));  // made and released
  ASSERT_EQ(registry::LoadedLibraryCount(), 1);
  void* own = dlopen(ZCOM_SAMPLE_LIB, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(own, nullptr);
  auto canUnload = reinterpret_cast<HRESULT (*)()>(dlsym(own, "DllCanUnloadNow"));
  dlclose(own);
  ASSERT_NE(canUnload, nullptr);
  EXPECT_EQ(canUnload(), S_OK);
  EXPECT_EQ(registry::LoadedLibraryCount(), 1);
  EXPECT_EQ(registry::FreeUnusedLibraries(), 1);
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
  // Made by one class's factory and handed out by another's, the object counts once: once it is
  // gone, the library can be unloaded.
  obj.Reset();
  registry::FreeUnusedLibraries();
  EXPECT_EQ(registry::LoadedLibraryCount(), 0);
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

  // A library that is no component library (the platform library itself) is named as such, to
  // create a class from and to register.
  const std::string platform = LibraryPathOf(reinterpret_cast<const void*>(&registry::FreeUnusedLibraries));
  ASSERT_FALSE(platform.empty());
  {
    std::ofstream out(path_);
    out << "Platform.Class\t{0A1B2C3D-0000-4000-8000-0000000000FE}\t" << platform << "\n";
  }
  EXPECT_FALSE(registry::CreateDispatch("Platform.Class", &hr));
  EXPECT_EQ(hr, CO_E_ERRORINDLL);
  EXPECT_NE(registry::LastProblem().find(platform + " is not a component library"), std::string::npos)
      << registry::LastProblem();
  EXPECT_EQ(registry::RegisterLibrary(platform), CO_E_ERRORINDLL);
  EXPECT_NE(registry::LastProblem().find(platform + " is not a component library"), std::string::npos)
      << registry::LastProblem();
}

TEST_F(RegistryTest, InProcessClassesComeFirstAndCanFail) {
  const CLSID id = Guid::Parse("{0A1B2C3D-0000-4000-8000-0000000000AA}");
  registry::RegisterInProcess(id, "Fake.Thing", [](IUnknown**) { return CLASS_E_CLASSNOTAVAILABLE; });
  IUnknown* p = nullptr;
  EXPECT_EQ(registry::CreateInstance("Fake.Thing", IID_IUnknown, reinterpret_cast<void**>(&p)),
            CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(p, nullptr);
  registry::RevokeInProcess(id);
  EXPECT_EQ(registry::CreateInstance("Fake.Thing", IID_IUnknown, reinterpret_cast<void**>(&p)), REGDB_E_CLASSNOTREG);
}

namespace {
// Sets an environment variable for the life of the object (unset when `value` is null).
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

const Entry kEntry{"Zelmar.Test", Guid::Parse("{0A1B2C3D-0000-4000-8000-000000000001}"), "/opt/libtest.so"};

std::string ReadText(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

// Without a home folder the registry has no place of its own: it never falls back to a shared
// folder, and says what to set.
TEST_F(RegistryTest, NoHomeMeansNoRegistryButAClearError) {
  ScopedEnv registryEnv("ZELMAR_REGISTRY", nullptr), xdg("XDG_CONFIG_HOME", nullptr), home("HOME", nullptr);
  EXPECT_EQ(registry::Path(), "");
  std::string why;
  EXPECT_EQ(registry::Check(false, &why), E_ACCESSDENIED);
  EXPECT_NE(why.find("ZELMAR_REGISTRY"), std::string::npos) << why;
  EXPECT_EQ(registry::Write(kEntry), E_ACCESSDENIED);
  HRESULT hr = S_OK;
  EXPECT_FALSE(registry::CreateDispatch("ZelmarSample.Sample", &hr));
  EXPECT_EQ(hr, E_ACCESSDENIED);
  EXPECT_NE(registry::LastProblem().find("ZELMAR_REGISTRY"), std::string::npos);
}

// A registry file or folder that someone else may write (its group too, when the group holds
// another user), or a file reached through a symbolic link, is refused: nothing it names is loaded,
// and nothing is written through it.
TEST_F(RegistryTest, FilesOthersMayWriteAreRefused) {
  ASSERT_EQ(registry::Write(kEntry), S_OK);
  EXPECT_EQ(fs::status(dir_ / "registry.tsv").permissions() & fs::perms::group_write, fs::perms::none);
  const std::optional<FileGroup> shared = GroupOfAnotherUser();
  // Gives `p` the group that holds another user, and lets the group write it.
  const auto toSharedGroup = [&](const fs::path& p) {
    ASSERT_EQ(::chown(p.c_str(), static_cast<uid_t>(-1), shared->gid), 0);
    fs::permissions(p, fs::perms::group_write, fs::perm_options::add);
  };
  struct Case {
    const char* what;
    std::function<void()> spoil, mend;
    bool sharedGroup;  // it needs a group that holds another user
  } cases[] = {
      {"file writable by a group that holds another user", [&] { toSharedGroup(path_); },
       [&] { fs::permissions(path_, fs::perms::group_write, fs::perm_options::remove); }, true},
      {"other-writable file", [&] { fs::permissions(path_, fs::perms::others_write, fs::perm_options::add); },
       [&] { fs::permissions(path_, fs::perms::others_write, fs::perm_options::remove); }, false},
      {"folder writable by a group that holds another user", [&] { toSharedGroup(dir_); },
       [&] { fs::permissions(dir_, fs::perms::group_write, fs::perm_options::remove); }, true},
      {"other-writable folder", [&] { fs::permissions(dir_, fs::perms::others_write, fs::perm_options::add); },
       [&] { fs::permissions(dir_, fs::perms::others_write, fs::perm_options::remove); }, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.sharedGroup && !shared) continue;  // said at the end
    c.spoil();
    std::vector<Entry> entries;
    EXPECT_EQ(registry::Read(&entries, nullptr), E_ACCESSDENIED);
    EXPECT_TRUE(entries.empty());
    std::string why;
    EXPECT_EQ(registry::Check(false, &why), E_ACCESSDENIED);
    EXPECT_NE(why.find("may be written by others"), std::string::npos) << why;
    const std::string before = ReadText(path_);
    EXPECT_EQ(registry::Write({"Other.Class", Guid::Parse("{0A1B2C3D-0000-4000-8000-000000000002}"), "/x.so"}),
              E_ACCESSDENIED);
    EXPECT_EQ(ReadText(path_), before);
    c.mend();
    EXPECT_EQ(registry::Read(&entries, nullptr), S_OK);
    EXPECT_EQ(entries.size(), 1u);
  }
  // A registry file that is a symbolic link is not followed, for reading or writing.
  const fs::path victim = dir_ / "victim.tsv";
  std::ofstream(victim) << "Victim.Class\t{0A1B2C3D-0000-4000-8000-000000000003}\t/v.so\n";
  fs::remove(path_);
  fs::create_symlink(victim, path_);
  std::string why;
  EXPECT_EQ(registry::Check(false, &why), E_ACCESSDENIED);
  EXPECT_NE(why.find("symbolic link"), std::string::npos) << why;
  EXPECT_FALSE(registry::FindByProgId("Victim.Class"));
  EXPECT_EQ(registry::Write(kEntry), E_ACCESSDENIED);
  EXPECT_EQ(ReadText(victim), "Victim.Class\t{0A1B2C3D-0000-4000-8000-000000000003}\t/v.so\n");
  EXPECT_TRUE(fs::is_symlink(path_));
  if (!shared) GTEST_SKIP() << "the cases of a group that holds another user: " << kNoSharedGroup;
}

// The group may write the registry file, its folder and its lock file when it holds the user
// alone: a user private group, as a umask of 002 goes with, adds nobody who may change them. A
// group that holds another user may not; the reason names the group and that user.
TEST_F(RegistryTest, AGroupMayWriteTheRegistryWhenItHoldsTheUserAlone) {
  const std::optional<FileGroup> own = OwnPrivateGroup();
  if (!own) GTEST_SKIP() << kNoPrivateGroup;
  ASSERT_EQ(registry::Write(kEntry), S_OK);
  const fs::path lock = path_ + ".lock";
  for (const fs::path& p : {fs::path(path_), lock, dir_})
    fs::permissions(p, fs::perms::group_read | fs::perms::group_write, fs::perm_options::add);
  std::string why;
  EXPECT_EQ(registry::Check(true, &why), S_OK) << why;
  ASSERT_EQ(registry::Write({"Other.Class", Guid::Parse("{0A1B2C3D-0000-4000-8000-000000000002}"), "/x.so"}), S_OK)
      << registry::LastProblem();
  std::vector<Entry> entries;
  EXPECT_EQ(registry::Read(&entries, nullptr), S_OK);
  EXPECT_EQ(entries.size(), 2u);
  ASSERT_EQ(registry::RegisterLibrary(ZCOM_SAMPLE_LIB), S_OK) << registry::LastProblem();
  EXPECT_TRUE(registry::CreateDispatch("ZelmarSample.Sample")) << registry::LastProblem();

  const std::optional<FileGroup> shared = GroupOfAnotherUser();
  if (!shared) GTEST_SKIP() << "the group that holds another user: " << kNoSharedGroup;
  ASSERT_EQ(::chown(lock.c_str(), static_cast<uid_t>(-1), shared->gid), 0);
  EXPECT_EQ(registry::Check(true, &why), E_ACCESSDENIED);
  EXPECT_NE(why.find("lock file " + lock.string() +
                     " belongs to another user or may be written by others; refusing "
                     "to use it (it is writable by its group '" +
                     shared->name + "', which holds the user '"),
            std::string::npos)
      << why;
}

// A folder the registry creates is private to the user; a registry that is a folder, or in a
// folder the user may not write, is refused for writing with a message that says so.
TEST_F(RegistryTest, FoldersAndUnwritablePlaces) {
  {
    ScopedEnv registryEnv("ZELMAR_REGISTRY", (dir_ / "new" / "deeper" / "registry.tsv").c_str());
    ASSERT_EQ(registry::Write(kEntry), S_OK);
    for (const auto& d : {dir_ / "new", dir_ / "new" / "deeper"})
      EXPECT_EQ(fs::status(d).permissions() & fs::perms::all, fs::perms::owner_all) << d;
  }
  {
    ScopedEnv registryEnv("ZELMAR_REGISTRY", dir_.c_str());
    std::string why;
    EXPECT_EQ(registry::Check(true, &why), E_ACCESSDENIED);
    EXPECT_NE(why.find("is a folder"), std::string::npos) << why;
    EXPECT_EQ(registry::Write(kEntry), E_ACCESSDENIED);
    EXPECT_NE(registry::LastProblem().find("is a folder"), std::string::npos);
  }
  if (::geteuid() != 0) {  // root may write anywhere
    fs::create_directory(dir_ / "locked");
    fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    ScopedEnv registryEnv("ZELMAR_REGISTRY", (dir_ / "locked" / "registry.tsv").c_str());
    std::string why;
    EXPECT_EQ(registry::Check(false, &why), S_OK);  // nothing to read is no error
    EXPECT_EQ(registry::Check(true, &why), E_ACCESSDENIED);
    EXPECT_NE(why.find("cannot write"), std::string::npos) << why;
    EXPECT_EQ(registry::Write(kEntry), E_ACCESSDENIED);
    fs::permissions(dir_ / "locked", fs::perms::owner_all);
  }
}

TEST_F(RegistryTest, ARewriteKeepsTheFilesPermissions) {
  // A new registry is readable by all; one its owner made private (or read-only) stays so after
  // every register and unregister.
  ASSERT_EQ(registry::Write(kEntry), S_OK);
  EXPECT_EQ(fs::status(path_).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  for (fs::perms chosen : {fs::perms::owner_read | fs::perms::owner_write, fs::perms::owner_read}) {
    fs::permissions(path_, chosen);
    ASSERT_EQ(registry::RegisterLibrary(ZCOM_SAMPLE_LIB), S_OK);
    EXPECT_EQ(fs::status(path_).permissions() & fs::perms::all, chosen);
    ASSERT_EQ(registry::UnregisterLibrary(ZCOM_SAMPLE_LIB), S_OK);
    EXPECT_EQ(fs::status(path_).permissions() & fs::perms::all, chosen);
  }
  fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write);
}

// Registering replaces every entry of the same ProgID (any case) or class id, wherever it stands;
// damaged lines are reported, skipped and kept.
TEST_F(RegistryTest, WriteReplacesStaleEntriesAndReportsDamagedLines) {
  {
    std::ofstream out(path_);
    out << "zelmar.TEST\t{0A1B2C3D-0000-4000-8000-0000000000F1}\t/stale/by-progid.so\n";
    out << "not an entry\n";
    out << "Renamed.Class\t{0A1B2C3D-0000-4000-8000-000000000001}\t/stale/by-clsid.so\n";
    out << "Kept.Class\t{0A1B2C3D-0000-4000-8000-0000000000F2}\t/kept.so\n";
    out << "Bad.Guid\tnot-a-guid\t/x.so\n";
  }
  fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write);
  std::vector<Entry> entries;
  std::vector<registry::DamagedLine> damaged;
  ASSERT_EQ(registry::Read(&entries, &damaged), S_OK);
  EXPECT_EQ(entries.size(), 3u);
  ASSERT_EQ(damaged.size(), 2u);
  EXPECT_EQ(damaged[0].number, 2);
  EXPECT_EQ(damaged[1].number, 5);
  EXPECT_EQ(damaged[1].text, "Bad.Guid\tnot-a-guid\t/x.so");

  ASSERT_EQ(registry::Write(kEntry), S_OK);
  damaged.clear();
  ASSERT_EQ(registry::Read(&entries, &damaged), S_OK);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].progId, "Kept.Class");
  EXPECT_EQ(entries[1].progId, "Zelmar.Test");
  EXPECT_EQ(damaged.size(), 2u);  // kept as they were
  EXPECT_EQ(registry::FindByProgId("zelmar.test")->libraryPath, "/opt/libtest.so");
  EXPECT_EQ(registry::FindByClsid(kEntry.clsid)->libraryPath, "/opt/libtest.so");
  // No temporary file is left beside it, only its lock file.
  int files = 0;
  for (auto& e : fs::directory_iterator(dir_)) files += e.is_regular_file();
  EXPECT_EQ(files, 2);
}
