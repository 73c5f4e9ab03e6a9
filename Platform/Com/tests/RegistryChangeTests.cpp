// Changes of the registry file: processes changing it at once, the lines a change keeps, and what
// the file's rules refuse around it (its lock file, a library that others may write).
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Com/Registry.h"
#include "Files/AtomicFile.h"
#include "FileGroups.h"
#include "LockHolder.h"
#include "SampleComponent.h"
#include "TempRegistry.h"

using namespace zcom;
using zcom::registry::Entry;
using zcom_tests::FileGroup;
using zcom_tests::GroupOfAnotherUser;
using zcom_tests::kNoPrivateGroup;
using zcom_tests::kNoSharedGroup;
using zcom_tests::OwnPrivateGroup;
namespace fs = std::filesystem;

namespace {

using RegistryChangeTest = TempRegistry;

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
  fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write);
}

// A class id of its own for each process and number.
CLSID ClassOf(int process, int number) {
  char text[64];
  std::snprintf(text, sizeof text, "{0A1B2C3D-0000-4000-8000-1%03X%08X}", process, number);
  return *Guid::TryParse(text);
}

Entry EntryOf(int process, int number) {
  return {"Proc" + std::to_string(process) + ".Class" + std::to_string(number), ClassOf(process, number),
          "/opt/zelmar-test/p" + std::to_string(process) + "-" + std::to_string(number) + ".so"};
}

}  // namespace

// Processes that register and unregister classes of their own on one registry at the same time
// each keep every line they wrote: each change is made under the registry's lock from its read to
// its rename. Process 0 goes through a library's own DllRegisterServer / DllUnregisterServer.
// Whatever the order the scheduler gives them, one final file alone is right.
TEST_F(RegistryChangeTest, ProcessesChangingTheRegistryAtOnceKeepEveryLine) {
  constexpr int kProcesses = 8;
  constexpr int kRounds = 16;
  const std::string byHand = "# a line of the user's own\n";
  WriteText(path_, byHand);
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Each round registers a class, and takes out the one of the round before when that round
      // was odd: the classes of the even rounds stay.
      bool ok = true;
      for (int r = 0; r < kRounds; ++r) {
        ok = ok && registry::Write(EntryOf(p, r)) == S_OK;
        if (r % 2 == 1) ok = ok && registry::Remove(ClassOf(p, r)) == S_OK;
        if (p == 0)
          ok = ok && (r % 2 == 0 ? registry::RegisterLibrary(ZCOM_SAMPLE_LIB)
                                 : registry::UnregisterLibrary(ZCOM_SAMPLE_LIB)) == S_OK;
      }
      if (p == 0) ok = ok && registry::RegisterLibrary(ZCOM_SAMPLE_LIB) == S_OK;
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a process saw a change fail";
  }
  std::vector<Entry> entries;
  std::vector<registry::DamagedLine> damaged;
  ASSERT_EQ(registry::Read(&entries, &damaged), S_OK);
  std::set<std::string> found, expected{"ZelmarSample.Sample", "ZelmarSample.Nested"};
  for (const Entry& e : entries) found.insert(e.progId);
  for (int p = 0; p < kProcesses; ++p)
    for (int r = 0; r < kRounds; r += 2) expected.insert(EntryOf(p, r).progId);
  EXPECT_EQ(found, expected);
  EXPECT_EQ(entries.size(), expected.size()) << "a class has more than one line";
  ASSERT_EQ(damaged.size(), 1u);
  EXPECT_EQ(damaged[0].text + "\n", byHand);
  // Nothing is left beside the file but its lock file.
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"registry.tsv", "registry.tsv.lock"}));
}

// A process killed while it holds the registry's lock leaves nobody waiting: the lock goes with it,
// and the lock file it leaves is the one the next change takes.
TEST_F(RegistryChangeTest, ALockHeldByAKilledProcessIsLetGo) {
  LockHolder holder(path_ + ".lock", LockHolder::State::Running);
  ASSERT_TRUE(holder.Holds());
  holder.End();
  ASSERT_EQ(registry::Write(EntryOf(0, 0)), S_OK) << registry::LastProblem();
  EXPECT_TRUE(registry::FindByProgId(EntryOf(0, 0).progId));
}

// A process killed in the middle of a change leaves the registry as it was, and the next change
// takes away whatever temporary file it left beside it: the one it had named just before its
// rename, and one of the "registry.tsv.tmpPID-NUMBER" names an earlier version used.
TEST_F(RegistryChangeTest, AChangeKilledInTheMiddleLeavesNothingBehind) {
  const std::string before = "# a line of the user's own\n";
  WriteText(path_, before);
  WriteText(path_ + ".tmp4242-123456", before);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Stops with its temporary named, right before the rename.
    zfiles::hooks::SetBeforeReplace([&](int, const std::string&) {
      (void)!::write(ready[1], "y", 1);
      for (;;) ::pause();
    });
    registry::Write(EntryOf(1, 0));
    ::_exit(1);
  }
  ::close(ready[1]);
  char named = 0;
  const bool stopped = ::read(ready[0], &named, 1) == 1;
  ::close(ready[0]);
  ::kill(pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(stopped) << "the change never reached its rename";
  EXPECT_EQ(ReadText(path_), before);
  ASSERT_EQ(registry::Write(EntryOf(0, 0)), S_OK) << registry::LastProblem();
  EXPECT_EQ(ReadText(path_), before + EntryOf(0, 0).progId + "\t" + EntryOf(0, 0).clsid.ToString() + "\t" +
                                 EntryOf(0, 0).libraryPath + "\n");
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"registry.tsv", "registry.tsv.lock"}));
}

// A change keeps every line that is not of its class as it was (a damaged one, a CR LF line end, a
// last line without its LF), and replaces or takes out the lines of its class, damaged or not.
TEST_F(RegistryChangeTest, AChangeKeepsTheLinesOfOtherClassesAsTheyAre) {
  const Entry entry{"Zelmar.Test", Guid::Parse("{0A1B2C3D-0000-4000-8000-000000000001}"), "/opt/libtest.so"};
  const std::string others =
      "not an entry\n"
      "Kept.Class\t{0A1B2C3D-0000-4000-8000-0000000000F2}\t/kept.so\r\n"
      "\n"
      "Bad.Guid\tnot-a-guid\t/x.so\n"
      "Relative.Class\t{0A1B2C3D-0000-4000-8000-0000000000F3}\tzelmar/librelative.so\n";
  WriteText(path_, "zelmar.TEST\t{0A1B2C3D-0000-4000-8000-0000000000F1}\t/stale/by-progid.so\n" + others +
                       "Renamed.Class\t{0A1B2C3D-0000-4000-8000-000000000001}\t/stale/by-clsid.so\n"
                       " Zelmar.Test\t{0A1B2C3D-0000-4000-8000-0000000000F4}\tdamaged/same-progid.so\n"
                       "Last.Class\t{0A1B2C3D-0000-4000-8000-0000000000F5}\t/last.so");
  const std::string last = "Last.Class\t{0A1B2C3D-0000-4000-8000-0000000000F5}\t/last.so\n";
  const std::string line = "Zelmar.Test\t{0A1B2C3D-0000-4000-8000-000000000001}\t/opt/libtest.so\n";
  ASSERT_EQ(registry::Write(entry), S_OK);
  EXPECT_EQ(ReadText(path_), others + last + line);
  EXPECT_EQ(registry::FindByProgId("zelmar.test")->libraryPath, "/opt/libtest.so");
  ASSERT_EQ(registry::Remove(entry.clsid), S_OK);
  EXPECT_EQ(ReadText(path_), others + last);
}

// The lock file beside the registry is held to the registry file's own rules: one that is a
// symbolic link, that others may write (a group that holds another user included) or that is not
// a regular file refuses every change, and the registry stays as it was.
TEST_F(RegistryChangeTest, ALockFileThatIsNotTheUsersOwnRefusesChanges) {
  const Entry entry{"Zelmar.Test", Guid::Parse("{0A1B2C3D-0000-4000-8000-000000000001}"), "/opt/libtest.so"};
  ASSERT_EQ(registry::Write(entry), S_OK);
  const fs::path lock = path_ + ".lock";
  const fs::path elsewhere = dir_ / "elsewhere";
  const std::optional<FileGroup> shared = GroupOfAnotherUser();
  struct Case {
    const char* what;
    std::function<void()> make;  // puts something in the lock file's place
    const char* reason;
    bool sharedGroup = false;  // the lock file's group holds another user
  } cases[] = {
      {"symbolic link",
       [&] {
         WriteText(elsewhere, "");
         fs::create_symlink(elsewhere, lock);
       },
       "is a symbolic link"},
      {"other-writable",
       [&] {
         WriteText(lock, "");
         fs::permissions(lock, fs::perms::others_write, fs::perm_options::add);
       },
       "belongs to another user or may be written by others"},
      {"writable by a group that holds another user",
       [&] {
         WriteText(lock, "");
         ASSERT_EQ(::chown(lock.c_str(), static_cast<uid_t>(-1), shared->gid), 0);
         fs::permissions(lock, fs::perms::group_write, fs::perm_options::add);
       },
       "belongs to another user or may be written by others", true},
      {"named pipe", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }, "is not a regular file"},
      {"folder", [&] { fs::create_directory(lock); }, "is a folder"},
  };
  const std::string before = ReadText(path_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.sharedGroup && !shared) continue;  // said below
    fs::remove_all(lock);
    c.make();
    std::string why;
    EXPECT_EQ(registry::Check(true, &why), E_ACCESSDENIED);
    EXPECT_NE(why.find("lock file " + lock.string() + " " + c.reason), std::string::npos) << why;
    EXPECT_EQ(registry::Write({"Other.Class", Guid::Parse("{0A1B2C3D-0000-4000-8000-000000000009}"), "/o.so"}),
              E_ACCESSDENIED);
    EXPECT_NE(registry::LastProblem().find(c.reason), std::string::npos) << registry::LastProblem();
    EXPECT_EQ(registry::Remove(entry.clsid), E_ACCESSDENIED);
    EXPECT_EQ(ReadText(path_), before);
    EXPECT_TRUE(registry::FindByProgId("Zelmar.Test")) << "reading takes no lock";
  }
  fs::remove_all(lock);
  EXPECT_EQ(ReadText(elsewhere), "");
  if (!shared) GTEST_SKIP() << "the case of a group that holds another user: " << kNoSharedGroup;
}

// A registry line naming a library that another user may have placed or changed loads nothing,
// as a registry file that others may write is refused: the library, the folder it is named in
// and the folder it really lies in, and the folder above each (where its run path looks for the
// libraries it needs), must be the user's (or root's) and writable by nobody else, even with the
// sticky bit (others may add a library there that the run path finds). The group may write them
// when it holds the user alone (the user's private group, as a umask of 002 goes with); a group
// that holds another user may not.
TEST_F(RegistryChangeTest, ALibraryOthersMayWriteIsNotLoaded) {
  const fs::path safe = dir_ / "safe", open = dir_ / "open";
  const std::optional<FileGroup> shared = GroupOfAnotherUser(), own = OwnPrivateGroup();
  const std::string sharedName = shared ? shared->name : "";
  enum class Group { Any, Private, Shared };  // what the library and its folders' group must be
  struct Case {
    const char* what;
    fs::path folder;       // where the library lies
    fs::perms folderMode;  // that folder's mode
    fs::perms libraryMode;
    bool throughLink;                                   // the line names a link to it in the safe folder
    std::string reason;                                 // "" when the library loads
    std::optional<fs::perms> aboveMode = std::nullopt;  // the mode of the folder above, when it is the open one
    Group group = Group::Any;
  } cases[] = {
      {"the user's own", safe, fs::perms::owner_all, fs::perms::owner_all, false, ""},
      {"other-writable library", safe, fs::perms::owner_all, fs::perms::owner_all | fs::perms::others_write, false,
       "may be written by others; refusing to load it (it is writable by others, mode 0702: 'chmod o-w' on it "
       "lifts this refusal)"},
      {"library writable by a group that holds another user", safe, fs::perms::owner_all,
       fs::perms::owner_all | fs::perms::group_write, false,
       "may be written by others; refusing to load it (it is writable by its group '" + sharedName +
           "', which holds the user '",
       std::nullopt, Group::Shared},
      {"library and folders writable by the user's private group", open / "lib",
       fs::perms::owner_all | fs::perms::group_all, fs::perms::owner_all | fs::perms::group_all, false, "",
       fs::perms::owner_all | fs::perms::group_all, Group::Private},
      {"through a link into folders writable by the user's private group", open / "lib",
       fs::perms::owner_all | fs::perms::group_all, fs::perms::owner_all | fs::perms::group_all, true, "",
       fs::perms::owner_all | fs::perms::group_all, Group::Private},
      {"folder writable by a group that holds another user", open, fs::perms::owner_all | fs::perms::group_all,
       fs::perms::owner_all, false,
       "lies in the folder '" + open.string() +
           "', which belongs to another user or may be written by others; refusing to load it (that folder is "
           "writable by its group '" +
           sharedName + "', which holds the user '",
       std::nullopt, Group::Shared},
      {"folder above writable by a group that holds another user", open / "lib", fs::perms::owner_all,
       fs::perms::owner_all, false, "looks for the libraries it needs in the folder '" + open.string() + "'",
       fs::perms::owner_all | fs::perms::group_all, Group::Shared},
      {"folder others may write", open, fs::perms::all, fs::perms::owner_all, false,
       "lies in the folder '" + open.string() +
           "', which belongs to another user or may be written by others; refusing to load it (that folder is "
           "writable by its group and others, mode 0777: 'chmod go-w' on that folder lifts this refusal)"},
      {"through a link from a safe folder", open, fs::perms::all, fs::perms::owner_all, true,
       "lies in the folder '" + open.string() + "'"},
      {"sticky folder others may write (they may add a library there)", open, fs::perms::all | fs::perms::sticky_bit,
       fs::perms::owner_all, false, "lies in the folder '" + open.string() + "'"},
      {"folder above others may write", open / "lib", fs::perms::owner_all, fs::perms::owner_all, false,
       "looks for the libraries it needs in the folder '" + open.string() + "'", fs::perms::all},
      {"through a link into a folder whose folder above others may write", open / "lib", fs::perms::owner_all,
       fs::perms::owner_all, true, "looks for the libraries it needs in the folder '" + open.string() + "'",
       fs::perms::all},
      {"sticky folder above others may write", open / "lib", fs::perms::owner_all, fs::perms::owner_all, false,
       "looks for the libraries it needs in the folder '" + open.string() + "'",
       fs::perms::all | fs::perms::sticky_bit},
  };
  std::set<std::string> skipped;  // why cases were left out
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<FileGroup>& group = c.group == Group::Shared ? shared : own;
    if (c.group != Group::Any && !group) {
      skipped.insert(c.group == Group::Shared ? kNoSharedGroup : kNoPrivateGroup);
      continue;
    }
    registry::FreeUnusedLibraries();
    fs::remove_all(safe);
    fs::remove_all(open);
    fs::create_directories(c.folder);
    fs::create_directories(safe);
    fs::permissions(safe, fs::perms::owner_all);
    const fs::path library = c.folder / "libsample.so";
    fs::copy_file(ZCOM_SAMPLE_LIB, library);
    if (c.group != Group::Any) {
      for (const fs::path& p : {library, c.folder, c.folder.parent_path()})
        ASSERT_EQ(::chown(p.c_str(), static_cast<uid_t>(-1), group->gid), 0) << p;
    }
    fs::permissions(library, c.libraryMode);
    fs::permissions(c.folder, c.folderMode);
    if (c.aboveMode) fs::permissions(c.folder.parent_path(), *c.aboveMode);
    fs::path named = library;
    if (c.throughLink) fs::create_symlink(library, named = safe / "liblinked.so");
    WriteText(path_, "ZelmarSample.Sample\t" + sample::CLSID_Sample.ToString() + "\t" + named.string() + "\n");
    HRESULT hr = E_FAIL;
    auto object = registry::CreateDispatch("ZelmarSample.Sample", &hr);
    if (c.reason.empty()) {
      EXPECT_EQ(hr, S_OK) << registry::LastProblem();
      continue;
    }
    EXPECT_EQ(hr, REGDB_E_CLASSNOTREG);
    EXPECT_NE(registry::LastProblem().find(c.reason), std::string::npos) << registry::LastProblem();
    EXPECT_EQ(registry::LoadedLibraryCount(), 0);
    EXPECT_EQ(registry::RegisterLibrary(named.string()), CO_E_DLLNOTFOUND);
    EXPECT_NE(registry::LastProblem().find(c.reason), std::string::npos) << registry::LastProblem();
  }
  registry::FreeUnusedLibraries();
  fs::permissions(open, fs::perms::owner_all);
  if (!skipped.empty())
    GTEST_SKIP() << "cases left out: " << *skipped.begin() << (skipped.size() > 1 ? "; " + *skipped.rbegin() : "");
}

// A library lying in a folder whose name holds a line break or another control character registers
// nothing through its own DllRegisterServer (as a host loading it alone calls it), nor through
// RegisterLibrary on a symbolic link to it: the line written would be cut, and another library
// than this one named. Neither does a change of the registry that names such a ProgID or library
// path. The registry stays as it was, and the reason names what is wrong.
TEST_F(RegistryChangeTest, NothingIsWrittenThatTheRegistryCannotReadBackWhole) {
  const std::string before = "# a line of the user's own\n";
  WriteText(path_, before);
  const fs::path safe = dir_ / "safe";
  fs::create_directory(safe);
  fs::permissions(safe, fs::perms::owner_all);
  using RegisterFn = HRESULT (*)();
  struct Folder {
    const char* what;
    std::string name;
  } folders[] = {{"line feed", "lib\nplanted"}, {"carriage return", "lib\r"}, {"tab", "a\tb"}, {"escape", "a\x1b"}};
  for (const Folder& f : folders) {
    SCOPED_TRACE(f.what);
    const fs::path folder = dir_ / f.name, library = folder / "libsample.so", link = safe / "link";
    fs::create_directory(folder);
    fs::copy_file(ZCOM_SAMPLE_LIB, library, fs::copy_options::overwrite_existing);
    fs::permissions(folder, fs::perms::owner_all);
    fs::permissions(library, fs::perms::owner_all);
    fs::remove(link);
    fs::create_directory_symlink(folder, link);
    const std::string reason = "the library path " + registry::Shown(library.string()) + " holds a control character";

    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    auto reg = reinterpret_cast<RegisterFn>(::dlsym(handle, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    // A host written in C, which cannot ask LastProblem, reads the reason on standard error.
    setenv("ZELMAR_DIAGNOSTICS", "1", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(reg(), SELFREG_E_CLASS);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(reason), std::string::npos);
    unsetenv("ZELMAR_DIAGNOSTICS");
    ::dlclose(handle);
    EXPECT_NE(registry::LastProblem().find(reason), std::string::npos) << registry::LastProblem();
    EXPECT_NE(registry::LastProblem().find("nothing was registered"), std::string::npos) << registry::LastProblem();
    EXPECT_EQ(ReadText(path_), before);

    EXPECT_EQ(registry::RegisterLibrary((link / "libsample.so").string()), SELFREG_E_CLASS);
    EXPECT_NE(registry::LastProblem().find(reason), std::string::npos) << registry::LastProblem();
    EXPECT_EQ(ReadText(path_), before);
    EXPECT_FALSE(registry::FindByProgId("ZelmarSample.Sample"));
  }
  struct Change {
    const char* what;
    Entry entry;
    const char* reason;
  } changes[] = {
      {"line feed in the ProgID",
       {"Zelmar.Test\nPlanted", sample::CLSID_Sample, "/opt/libtest.so"},
       "its ProgID 'Zelmar.Test\nPlanted' holds a control character"},
      {"NUL in the ProgID",
       {std::string("Zelmar.Test\0", 12), sample::CLSID_Sample, "/opt/libtest.so"},
       "holds a control character"},
      {"line feed in the library path",
       {"Zelmar.Test", sample::CLSID_Sample, "/opt\n/tmp/libplanted.so"},
       "the library path '/opt\n/tmp/libplanted.so' holds a control character"},
      {"relative library path", {"Zelmar.Test", sample::CLSID_Sample, "lib/libtest.so"}, "is not a full path"},
      {"empty ProgID", {"", sample::CLSID_Sample, "/opt/libtest.so"}, "separated by tabs"},
      {"byte-order mark before the ProgID",
       {"\xEF\xBB\xBFZelmar.Test", sample::CLSID_Sample, "/opt/libtest.so"},
       "its line would not read back as written"},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(registry::Write(c.entry), E_INVALIDARG);
    EXPECT_NE(registry::LastProblem().find(c.reason), std::string::npos) << registry::LastProblem();
    EXPECT_NE(registry::LastProblem().find("nothing was written"), std::string::npos) << registry::LastProblem();
    EXPECT_EQ(ReadText(path_), before);
  }
}

// A change that waits for the registry's lock held by a stopped process says, after a moment, what
// it waits for: the lock file, and the process that holds it. Here the one told ends the holder,
// and the change goes on; nothing ever takes the lock from its holder.
TEST_F(RegistryChangeTest, AChangeWaitingForAStoppedHolderOfTheLockSaysSo) {
  const std::string lock = path_ + ".lock";
  // The process that /proc/locks names as the lock's holder is the one that took it; when that one
  // has ended and a process it started holds the lock, the ended one is not named as the holder
  // (its number may be another program's by then).
  struct Case {
    const char* what;
    LockHolder::State state;
    std::function<std::string(const LockHolder&)> holder;
  };
  const Case cases[] = {
      {"a stopped holder", LockHolder::State::Stopped,
       [](const LockHolder& h) { return "process " + std::to_string(h.Pid()) + " (zcom_tests), which is stopped"; }},
      {"a lock passed on by a process that has ended", LockHolder::State::PassedOn,
       [](const LockHolder& h) {
         return "another process (process " + std::to_string(h.Taker()) + ", which took it, has ended)";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LockHolder holder(lock, c.state);
    ASSERT_TRUE(holder.Holds()) << "the holder did not take the lock";
    std::vector<std::string> notices;
    registry::SetWaitNotice([&](const std::string& text) {
      notices.push_back(text);
      holder.Kill();
    });
    const HRESULT hr = registry::Write(EntryOf(0, 0));
    registry::SetWaitNotice({});
    EXPECT_EQ(hr, S_OK) << registry::LastProblem();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "waiting for the registry's lock file " + lock + ", held by " + c.holder(holder));
    EXPECT_TRUE(registry::FindByProgId(EntryOf(0, 0).progId));
    EXPECT_EQ(registry::Remove(EntryOf(0, 0).clsid), S_OK) << registry::LastProblem();
  }
}
