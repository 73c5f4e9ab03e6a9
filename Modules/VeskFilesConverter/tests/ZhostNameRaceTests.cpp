// zhost convert while other programs act on a file's name during its replacement: an editor that
// saves by renaming a new file over the name, a log rotation that moves the name away and renames
// a new file in, a logger that opens the file just before the swap (held in its open by the lease).
// Each system call that moves or removes a name is slowed in turn (strace), or zhost is held in
// one while a program acts. Whatever the outcome, every program's file must still be in the folder,
// whole, under its own name or under one the run names, and every line must be in one of them.
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "Files/AtomicFile.h"
#include "HeldCall.h"
#include "OtherPrograms.h"
#include "ZhostRun.h"

namespace {

using converter_tests::HeldCall;
using converter_tests::HostRun;
using converter_tests::Slowed;

// Names given in a folder (made, or moved in), each seen however briefly it stays: the kernel
// tells them, from the moment the watch is made.
class NamesGiven {
 public:
  explicit NamesGiven(const std::string& folder) : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    ::inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MOVED_TO);
  }
  ~NamesGiven() { ::close(fd_); }
  NamesGiven(const NamesGiven&) = delete;
  NamesGiven& operator=(const NamesGiven&) = delete;

  // Waits until a name `wanted` takes is given; false once `over` holds first.
  bool WaitFor(const std::function<bool(const std::string&)>& wanted, const std::function<bool()>& over) {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      pollfd ready{fd_, POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0) {
        if (over() && ::poll(&ready, 1, 0) <= 0) return false;
        continue;
      }
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0 && wanted(event->name)) return true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  int fd_;
};

enum class Program {
  Editor,      // writes .ed.save and renames it over ed.txt
  Rotation,    // renames ed.txt to ed.txt.1, then a new file over ed.txt
  Intruder,    // writes .intruder and renames it over the converter's temporary's name
  MoveHidden,  // moves the converter's temporary away, and back once zhost has ended
  None,        // none: the file is left alone
};

class ZhostNameRace : public converter_tests::ZhostFolder {
 protected:
  static constexpr const char* kSaved = "saved by the editor\n";
  static constexpr const char* kNewLog = "new log\n";
  static constexpr const char* kIntruder = "the intruder's own\n";

  // What the program puts in the folder, which must be found there afterwards ("": nothing).
  static std::string Own(Program program) {
    return program == Program::Editor     ? kSaved
           : program == Program::Rotation ? kNewLog
           : program == Program::Intruder ? kIntruder
                                          : "";
  }

  // Whether the rotation found the file to move (where names cannot be swapped, the name is free
  // for an instant).
  bool rotated_ = false;

  // The converter's hidden file in the folder ("" when none).
  std::string Hidden() const { return HiddenIn("site"); }

  void Act(Program program) {
    rotated_ = false;
    if (program == Program::None) return;
    if (program == Program::Intruder || program == Program::MoveHidden) {
      const std::string hidden = Hidden();
      if (hidden.empty()) return;
      const std::string at = Path("site/" + hidden);
      if (program == Program::Intruder) {
        std::filesystem::rename(Write("site/.intruder", kIntruder), at);
      } else if (::rename(at.c_str(), Path("site/moved").c_str()) == 0) {
        movedFrom_ = at;
      }
      return;
    }
    rotated_ = program == Program::Rotation &&
               ::rename(Path("site/" + file_).c_str(), Path("site/" + file_ + ".1").c_str()) == 0;
    const std::string fresh = Write("site/.ed.save", program == Program::Editor ? kSaved : kNewLog);
    std::filesystem::rename(fresh, Path("site/" + file_));
  }

  // Where MoveHidden took the converter's temporary from ("": nowhere); PutBack puts it back there.
  std::string movedFrom_;
  void PutBack() {
    if (!movedFrom_.empty()) ::rename(Path("site/moved").c_str(), movedFrom_.c_str());
    movedFrom_.clear();
  }

  // True once the converter's temporary has a name in the folder.
  bool TemporaryNamed() const { return !Hidden().empty(); }

  // Puts the file in the folder: what follows converts it.
  void WriteTheFile() { Write("site/" + file_, "one\r\ntwo\r\n"); }

  // zhost converts site/ed.txt to Unix line ends under strace's `slowed` options while `meanwhile`
  // runs beside it, with `logger` to open ed.txt to append a line.
  HostRun Convert(const std::vector<std::string>& slowed, const std::vector<std::string>& options,
                  const std::function<void(converter_tests::OtherProgram& logger)>& meanwhile) {
    converter_tests::OtherProgram appender;
    std::thread beside([&] { meanwhile(appender); });
    std::vector<std::string> args{"convert", Path("site"), "--to", "unix"};
    args.insert(args.end(), options.begin(), options.end());
    HostRun r = Zhost(args, 0, slowed);
    beside.join();
    appender.Wait();
    PutBack();
    return r;
  }
  void Log(converter_tests::OtherProgram& logger) const {
    logger.Start(Path("site/" + file_),
                 [](const std::string& path) { std::ofstream(path, std::ios::app) << "logger\r\n"; });
  }

  // zhost converts site/ed.txt under `slowed`; once the temporary is named, a logger (`logger`)
  // opens ed.txt to append a line, and `afterUs` later `program` acts.
  HostRun Race(Program program, bool logger, int afterUs, const std::vector<std::string>& slowed,
               const std::vector<std::string>& options = {}) {
    WriteTheFile();
    running_ = -1;
    NamesGiven names(Path("site"));
    return Convert(slowed, options, [&](converter_tests::OtherProgram& appender) {
      EXPECT_TRUE(names.WaitFor(zfiles::AtomicFile::IsTemporaryName, [&] { return running_ == 0; }))
          << "no temporary named";
      if (logger) Log(appender);
      ::usleep(static_cast<useconds_t>(afterUs));
      Act(program);
    });
  }

  // The calls zhost is held in: the swap, and the naming of the temporary.
  enum class Call { Swap, Naming };

  // zhost converts site/ed.txt, held in its first call `call`: a logger (`logger`) opens ed.txt
  // while it is held before the call is made, and `program` acts while it is held before the call
  // is made (`before`) or after. Each comes at that moment, whatever the machine's load.
  HostRun HeldRace(Program program, bool logger, Call call, bool before, const std::vector<std::string>& options = {}) {
    const bool swap = call == Call::Swap;
    HeldCall held(running_, swap ? SYS_renameat2 : SYS_linkat);
    WriteTheFile();
    const ino_t original = Stat(Path("site/" + file_)).st_ino;
    // Whether the call is made: the file's name leads to the converted copy, or the temporary is named.
    auto made = [&] { return swap ? Stat(Path("site/" + file_)).st_ino != original : TemporaryNamed(); };
    const std::vector<std::string> slowed = Slowed(
        swap ? "renameat2" : "linkat", converter_tests::Held(swap ? "renameat2" : "linkat", logger || before, !before));
    return Convert(slowed, options, [&](converter_tests::OtherProgram& appender) {
      if (logger) {
        EXPECT_TRUE(held.Hold(true, made)) << "zhost never came to the call";
        Log(appender);
        held.Release();
      }
      EXPECT_TRUE(held.Hold(before, made)) << "zhost never came to the call";
      if (swap && !before) converter_tests::PastTheTickOf(Path("site/" + file_), Path("tick"));
      Act(program);
      held.Release();
    });
  }

  // The file's name: ed.txt, or one too long for a temporary's name to carry, whose replacement
  // renames it aside instead of swapping names.
  std::string file_ = "ed.txt";

  // Every program's file is in the folder: the editor's save or the new log whole under ed.txt or
  // under a name the run gives, the rotated log under ed.txt.1; the first line and the logger's
  // line in some file; every other file named in the run's output. Then the folder is emptied.
  void ExpectEveryFileKept(Program program, bool logger, const HostRun& r) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(root_ / "site"))
      files[e.path().filename().string()] = Read(e.path().string());
    std::string all;
    for (const auto& [name, bytes] : files) all += bytes;
    const std::string mine = Own(program);
    bool found = mine.empty();
    for (const auto& [name, bytes] : files) found |= bytes == mine;
    EXPECT_TRUE(found) << "the other program's file (" << mine << ") is lost; " << r.out;
    // Where the program left the file's name alone, its contents are in some file, converted or not.
    if (program == Program::Intruder || program == Program::MoveHidden || program == Program::None) {
      EXPECT_TRUE(all.find("one\r\ntwo\r\n") != std::string::npos || all.find("one\ntwo\n") != std::string::npos)
          << "the file's contents are lost; " << r.out;
    }
    // A rotation keeps the old log (an editor's save replaces it, the logger's line with it).
    if (rotated_) {
      EXPECT_TRUE(files.count(file_ + ".1")) << "the rotated log is gone";
      EXPECT_NE(all.find("one"), std::string::npos) << "the first lines are lost; " << r.out;
      if (logger) {
        EXPECT_NE(all.find("logger"), std::string::npos) << "the logger's line is lost; " << r.out;
      }
    }
    // Any file under another name than the programs gave is named by the run.
    for (const auto& [name, bytes] : files) {
      if (name == file_ || name == file_ + ".1" || name == ".ed.save") continue;
      EXPECT_NE(r.out.find(Path("site/" + name)), std::string::npos) << name << " is not named; " << r.out;
    }
    for (const auto& [name, bytes] : files) std::filesystem::remove(Path("site/" + name));
  }
};

TEST_F(ZhostNameRace, AFileRenamedOverTheNameDuringASlowedSwapStaysWhereItIs) {
  // zhost is held at the swap: before it, a logger opens ed.txt and is held in its open by the
  // lease, so the original must be put back; after it, the names being swapped, the editor saves
  // by rename (or the log is rotated). The editor's save, or the new log,
  // stays under the name; the original, with the logger's line, is kept beside and named (in the
  // run's language); the rotated log keeps the converted copy it took with it.
  if (!converter_tests::StraceWorks()) GTEST_SKIP() << "strace is not installed or cannot trace here";
  const struct {
    Program program;
    const char* language;
    std::string reason;
  } cases[] = {
      {Program::Editor, "2",
       "changed during conversion, and another program put another file under this name, which stays there; the "
       "file as it was, with what was written to it meanwhile, is kept as "},
      {Program::Rotation, "1",
       "modifié pendant la conversion, et un autre programme a mis un autre fichier sous ce nom, qui y reste ; le "
       "fichier tel qu'il était, avec ce qui y a été écrit entre-temps, est gardé sous le nom "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program == Program::Editor ? "editor" : "rotation");
    HostRun r = HeldRace(c.program, true, Call::Swap, false, {"--set", std::string("Language=") + c.language});
    EXPECT_EQ(Read(Path("site/ed.txt")), c.program == Program::Editor ? kSaved : kNewLog) << r.out;
    EXPECT_EQ(Read(Path("site/ed.txt.original")), "one\r\ntwo\r\nlogger\r\n");
    if (c.program == Program::Rotation) {
      EXPECT_EQ(Read(Path("site/ed.txt.1")), "one\ntwo\n");
    }
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(
        r.out.find("not converted: " + Path("site/ed.txt") + ": " + c.reason + Path("site/ed.txt.original") + "\n"),
        std::string::npos)
        << r.out;
    EXPECT_EQ(EntryCount("site"), c.program == Program::Editor ? 2 : 3) << "nothing else";
    ExpectEveryFileKept(c.program, true, r);
  }
}

TEST_F(ZhostNameRace, EveryProgramsFileIsKeptWhicheverNameCallIsSlowed) {
  // Each call that gives, moves or removes a name slowed 60 ms before and after it is done (every
  // kind of rename for a name too long to be swapped: it was renamed over); the
  // program acts at several instants after the temporary is named, so that it comes before and
  // after each of the swap, the swap back, the copy's own name and each removal.
  if (!converter_tests::StraceWorks()) GTEST_SKIP() << "strace is not installed or cannot trace here";
  const struct {
    const char* call;
    bool logger;
    bool longName;  // renamed aside rather than swapped
  } slowed[] = {{"renameat2", true, false},
                {"renameat2", false, false},
                {"linkat", true, false},
                {"unlinkat", true, false},
                {"renameat,renameat2", true, true}};
  for (const auto& [call, logger, longName] : slowed)
    for (Program program : {Program::Editor, Program::Rotation})
      for (int afterUs : {30000, 90000, 150000, 210000}) {
        file_ = longName ? std::string(220, 'e') + ".txt" : "ed.txt";
        SCOPED_TRACE(std::string(call) + (logger ? ", logger" : "") + (longName ? ", long name" : "") +
                     (program == Program::Editor ? ", editor" : ", rotation") + " after " + std::to_string(afterUs));
        HostRun r =
            Race(program, logger, afterUs, Slowed(call, std::string(call) + ":delay_enter=60000:delay_exit=60000"));
        ExpectEveryFileKept(program, logger, r);
      }
}

TEST_F(ZhostNameRace, AFileRenamedOverEitherNameAtTheSwapStaysWhereItWasPutAndTheFileIsKept) {
  // Another program renames its own file over the converter's hidden name, or over the file's name
  // (or moves the hidden file away, and back once zhost has ended) while zhost is held at the swap,
  // or right after naming its temporary: in the instant before the swap or right after it. What that program put under
  // a name stays there (a swap that moved it is undone), the file's contents are never left without a name (after the
  // swap the converted copy under the file's name is the only copy of them), and the run names the hidden name, or the
  // copy kept.
  if (!converter_tests::StraceWorks()) GTEST_SKIP() << "strace is not installed or cannot trace here";
  const struct {
    const char* what;
    Program program;
    Call call;
    bool before;       // the program acts before the call is made, or after
    std::string name;  // what ed.txt holds afterwards
    std::string said;  // the reason printed, before the hidden name
  } cases[] = {
      {"over the hidden name before the swap", Program::Intruder, Call::Swap, true, "one\r\ntwo\r\n",
       "another program put its own file under the converter's temporary name, where it stays: "},
      {"over the hidden name after the swap", Program::Intruder, Call::Swap, false, "one\ntwo\n",
       "converted, but another program put its own file under the converter's temporary name, in place of the file "
       "as it was; the converted copy has this name, and the other file stays at "},
      {"over the file's name before the swap", Program::Editor, Call::Swap, true, kSaved,
       "put another file under this name, which stays there; the converted copy of the file as it was is kept as "},
      {"the hidden file moved away and back", Program::MoveHidden, Call::Naming, false, "one\r\ntwo\r\n",
       "another program moved away the file under the converter's temporary name "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HostRun r = HeldRace(c.program, false, c.call, c.before);
    EXPECT_EQ(Read(Path("site/ed.txt")), c.name) << r.out;
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
    ExpectEveryFileKept(c.program, false, r);
  }
}

TEST_F(ZhostNameRace, ARunKilledAtEachStepLeavesEveryFileNamedToTheNextRunWhateverTheNameHoldsSince) {
  // zhost is killed as it enters a call that moves or removes a name (strace: the call is not made);
  // then another program may save over the file's name or rotate it; then zhost runs again. The
  // file's contents are under its name or under a name that second run gives, and every hidden file
  // of ours left is named, whatever the file's name holds by then. Where names cannot be swapped (a
  // long name), a kill at any step leaves the file under its name, or puts it back there, converted
  // by the next run.
  if (!converter_tests::StraceWorks()) GTEST_SKIP() << "strace is not installed or cannot trace here";
  const struct {
    const char* step;  // where the run is killed
    const char* kill;
    bool longName;
    Program then;
  } cases[] = {
      {"before the swap", "renameat2:signal=KILL:when=1", false, Program::Editor},
      {"after the swap", "unlinkat:signal=KILL:when=1", false, Program::None},
      {"after the swap", "unlinkat:signal=KILL:when=1", false, Program::Editor},
      {"after the swap", "unlinkat:signal=KILL:when=1", false, Program::Rotation},
      {"before the file is renamed aside", "renameat2:signal=KILL:when=1", true, Program::None},
      {"before the copy takes the free name", "linkat:signal=KILL:when=2", true, Program::None},
      {"before the copy's hidden name goes", "unlinkat:signal=KILL:when=1", true, Program::None},
      {"before the file renamed aside goes", "unlinkat:signal=KILL:when=2", true, Program::None},
      {"before the file renamed aside goes", "unlinkat:signal=KILL:when=2", true, Program::Rotation},
  };
  for (const auto& c : cases) {
    file_ = c.longName ? std::string(220, 'e') + ".txt" : "ed.txt";
    SCOPED_TRACE(std::string("killed ") + c.step + (c.longName ? ", long name" : "") +
                 (c.then == Program::None     ? ""
                  : c.then == Program::Editor ? ", then saved over"
                                              : ", then rotated"));
    Write("site/" + file_, "one\r\ntwo\r\n");
    const std::string kill(c.kill);
    HostRun killed = Zhost({"convert", Path("site"), "--to", "unix"}, 0, Slowed(kill.substr(0, kill.find(':')), kill));
    EXPECT_NE(killed.status, 0) << "not killed";
    Act(c.then);
    HostRun r = Zhost({"convert", Path("site"), "--to", "unix"});
    EXPECT_TRUE(r.status == 0 || r.status == 1) << r.out << r.err;
    if (c.then == Program::None) {
      // Nothing but the file, under its name, converted.
      EXPECT_EQ(Read(Path("site/" + file_)), "one\ntwo\n") << r.out;
      EXPECT_EQ(EntryCount("site"), 1) << r.out;
    }
    ExpectEveryFileKept(c.then, false, r);
  }
}

}  // namespace
