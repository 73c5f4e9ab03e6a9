// Programs that write a file while its replacement is under way, each arriving at a chosen step of
// it: every line any of them wrote must be somewhere afterwards, in the file or, where programs
// wrote to both the original and the converted copy, in the copy kept beside it.
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "FileRewrite.h"
#include "FolderScan.h"
#include "OtherPrograms.h"
#include "TempTree.h"

using namespace zelmar::converter;
using namespace converter_tests;

namespace {

class ReplacementRace : public TempTree {
 protected:
  void TearDown() override {
    hooks::SetAfterStep({});
    hooks::SetLeasesRefused(false);
    TempTree::TearDown();
  }
  // How many times each line ("TAG N") appears in the files of the scratch folder.
  std::map<std::string, int> LinesFound() const {
    std::map<std::string, int> found;
    for (const auto& e : std::filesystem::directory_iterator(root_)) {
      std::istringstream text(Read(e.path().string()));
      for (std::string line; std::getline(text, line, '\n');) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ++found[line];
      }
    }
    return found;
  }
};

const char* StepName(Step step) {
  switch (step) {
    case Step::ReadAndLease: return "read and lease";
    case Step::WriteTemporary: return "write the temporary";
    case Step::Check: return "check";
    case Step::Swap: return "swap";
    case Step::CheckAgain: return "check again";
    case Step::PutBack: return "put back";
  }
  return "?";
}

TEST_F(ReplacementRace, NoLineAProgramWritesIsLostWhicheverStepItComesAt) {
  // `first` comes before the swap and opens the original (under a lease it is held in its open
  // until the converter lets go); `second` comes at a later step and opens what the name then
  // leads to: after the swap, the converted copy. Each appends a line every 2 ms; `keepOpen`, the
  // second opens the file once and keeps writing to it. Without leases each writes two lines and
  // stops at its step.
  struct Case {
    std::optional<Step> first, second;
    bool keepOpen;
    bool leases;
    Outcome outcome;
    Reason reason;
  } cases[] = {
      {Step::ReadAndLease, {}, false, true, Outcome::Failed, Reason::InUse},
      {Step::WriteTemporary, {}, false, true, Outcome::Failed, Reason::InUse},
      {Step::Check, {}, false, true, Outcome::Failed, Reason::InUse},
      {{}, Step::Swap, false, true, Outcome::Converted, Reason::None},
      {{}, Step::CheckAgain, false, true, Outcome::Converted, Reason::None},
      {Step::Check, Step::Swap, false, true, Outcome::Failed, Reason::CopyKept},
      {Step::ReadAndLease, Step::Swap, false, true, Outcome::Failed, Reason::CopyKept},
      {Step::Check, Step::CheckAgain, false, true, Outcome::Failed, Reason::CopyKept},
      {Step::Check, Step::Swap, true, true, Outcome::Failed, Reason::CopyKept},
      {Step::Check, Step::PutBack, false, true, Outcome::Failed, Reason::InUse},
      {Step::Check, {}, false, false, Outcome::Failed, Reason::Changed},
      {{}, Step::Swap, false, false, Outcome::Converted, Reason::None},
      {Step::Check, Step::Swap, false, false, Outcome::Failed, Reason::CopyKept},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("first at ") + (c.first ? StepName(*c.first) : "-") + ", second at " +
                 (c.second ? StepName(*c.second) : "-") + (c.keepOpen ? ", kept open" : "") +
                 (c.leases ? "" : ", without leases"));
    hooks::SetLeasesRefused(!c.leases);
    const std::string p = Write("app.log", "old 1\r\nold 2\r\n");
    LineWriter first("first"), second("second");
    // A program that comes at a step: held there by a lease, or it has written two lines.
    auto comes = [&](LineWriter& w, bool keepOpen) {
      const ino_t reached = Stat(p).st_ino;
      w.Start(p, keepOpen);
      EXPECT_TRUE(WaitUntil([&] { return (c.leases && LeaseBreaking(reached)) || w.Written() >= 2; }));
      if (!c.leases) w.Stop();
    };
    hooks::SetAfterStep([&](Step step, const std::string&) {
      if (c.first && step == *c.first) comes(first, false);
      if (c.second && step == *c.second) comes(second, c.keepOpen);
    });
    FileConverter files(false);
    const FileOutcome r = files.Convert(p, LineEnd::Unix);
    hooks::SetAfterStep({});
    // The programs still at work go on a little after the conversion, then stop.
    if (c.leases) {
      const int before[] = {first.Written(), second.Written()};
      EXPECT_TRUE(WaitUntil([&] {
        return (!c.first || first.Written() >= before[0] + 3) && (!c.second || second.Written() >= before[1] + 3);
      }));
    }
    const int written[] = {first.Stop(), second.Stop()};
    EXPECT_FALSE(first.Failed() || second.Failed());
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.reason, c.reason);
    const std::string kept = Path("app.log.converted");
    EXPECT_EQ(std::filesystem::exists(kept), c.reason == Reason::CopyKept);
    EXPECT_EQ(r.keptAs, c.reason == Reason::CopyKept ? kept : "");
    EXPECT_EQ(EntryCount(), c.reason == Reason::CopyKept ? 2 : 1) << "nothing else left";
    // Every line is in one of the files, once; the old lines in the file or the copy (or both).
    const std::map<std::string, int> found = LinesFound();
    for (int i = 0; i < 2; ++i)
      for (int n = 1; n <= written[i]; ++n) {
        const std::string line = std::string(i == 0 ? "first " : "second ") + std::to_string(n);
        EXPECT_EQ(found.count(line) ? found.at(line) : 0, 1) << line;
      }
    EXPECT_GE(found.count("old 1") ? found.at("old 1") : 0, 1);
    EXPECT_EQ(Read(p).rfind("old 1\r\nold 2\r\n", 0) == 0, r.outcome == Outcome::Failed) << Read(p);
    std::filesystem::remove(p);
    std::filesystem::remove(kept);
  }
}

TEST_F(ReplacementRace, TheCopyKeptTakesANameOfItsOwnNeverAnotherFiles) {
  // One program appends to the file right before the swap (held by the lease), another right after
  // (to the converted copy): the copy is kept beside the file, under a name no file has.
  // The longest name that is swapped (a longer one is renamed over, and never put back).
  const std::string longName = std::string(196, 'n') + ".log";
  struct {
    std::string name;
    std::vector<std::string> taken;  // names of files already there
    std::string kept;
  } cases[] = {
      {"app.log", {}, "app.log.converted"},
      {"app.log", {"app.log.converted", "app.log.converted-2"}, "app.log.converted-3"},
      {"line\nbreak.log", {}, "line\nbreak.log.converted"},
      {longName, {}, longName + ".converted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kept);
    const std::string p = Write(c.name, "one\r\n");
    for (const auto& name : c.taken) Write(name, "mine\r\n");
    OtherProgram before, after;
    hooks::SetAfterStep([&](Step step, const std::string&) {
      auto append = [](const std::string& q) { std::ofstream(q, std::ios::app) << "more\r\n"; };
      if (step == Step::Check) before.Start(p, append);
      if (step == Step::Swap) after.Start(p, append);
    });
    FileConverter files(false);
    const FileOutcome r = files.Convert(p, LineEnd::Unix);
    hooks::SetAfterStep({});
    before.Wait();
    after.Wait();
    EXPECT_EQ(r.reason, Reason::CopyKept);
    EXPECT_EQ(r.keptAs, Path(c.kept));
    EXPECT_EQ(Read(p), "one\r\nmore\r\n");
    EXPECT_EQ(Read(Path(c.kept)), "one\nmore\r\n");
    for (const auto& name : c.taken) EXPECT_EQ(Read(Path(name)), "mine\r\n") << name;
    EXPECT_EQ(EntryCount(), static_cast<int>(2 + c.taken.size()));
    for (const auto& e : std::vector<std::filesystem::path>(std::filesystem::directory_iterator(root_), {}))
      std::filesystem::remove(e);
  }
}

TEST_F(ReplacementRace, ARunKilledMidReplacementLeavesTheNextScanNothingAProgramWroteToRemove) {
  // A run killed at a step of the replacement while programs wait in their opens, held there by its
  // leases: once it is gone they go on, to the original, now under the temporary's name (killed
  // after the swap), or to the converted copy (killed after the swap back). The next run's scan
  // removes what it left that no program wrote to, and nothing any program wrote.
  struct Case {
    const char* what;
    Step kill;
    std::optional<Step> first, second;  // programs that come at these steps and append a line
    bool firstLate;                     // the first writes only after the next scan
    std::size_t removed;                // leftovers the next scan removes
  } cases[] = {
      {"killed after the swap, no program", Step::Swap, {}, {}, false, 1},
      {"killed after the swap, a program held by the original's lease", Step::Swap, Step::Check, {}, false, 0},
      {"the same, writing only after the next scan", Step::Swap, Step::Check, {}, true, 0},
      {"killed after the swap back, a program held by the copy's lease", Step::PutBack, Step::Check, Step::Swap, false,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string p = Write("app.log", "old 1\r\nold 2\r\n");
    // Last written a while ago, as a file is that waits for its conversion.
    std::filesystem::last_write_time(p, std::filesystem::last_write_time(p) - std::chrono::seconds(10));
    int late[2], told[2], go[2];
    ASSERT_EQ(::pipe(late), 0);
    ASSERT_EQ(::pipe(told), 0);
    ASSERT_EQ(::pipe(go), 0);
    auto append = [&](const std::string& line, bool waits) {
      return [line, waits, &late](const std::string& path) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        char x;
        if (waits) (void)!::read(late[0], &x, 1);
        (void)!::write(fd, line.data(), line.size());
        ::close(fd);
      };
    };
    const pid_t run = ::fork();
    if (run == 0) {
      // The run: at each program's step it has the test start that program, and waits until the
      // kernel holds it in its open; at the step chosen it is killed.
      hooks::SetAfterStep([&](Step step, const std::string&) {
        char x = 0;
        if ((c.first && step == *c.first) || (c.second && step == *c.second)) {
          (void)!::write(told[1], &step, sizeof step);
          (void)!::read(go[0], &x, 1);
        }
        if (step == c.kill) ::raise(SIGKILL);
      });
      FileConverter files(false);
      files.Convert(p, LineEnd::Unix);
      ::_exit(1);
    }
    ::close(told[1]);
    ::close(go[0]);
    OtherProgram first, second;
    for (Step step; ::read(told[0], &step, sizeof step) == sizeof step;) {
      if (c.first && step == *c.first) first.Start(p, append("first\r\n", c.firstLate));
      if (c.second && step == *c.second) second.Start(p, append("second\r\n", false));
      (void)!::write(go[1], "x", 1);
    }
    int status = 0;
    ::waitpid(run, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    if (!c.firstLate) first.Wait();
    second.Wait();

    FileConverter files(false);
    ASSERT_EQ(files.SetRoot(root_.string()), 0);
    ScanCounts counts;
    ListFilesToConvert(root_.string(), LineEnd::Unix, ContentTypeOfPath, files, &counts);
    EXPECT_EQ(counts.removed.size(), c.removed);
    (void)!::write(late[1], "x", 1);
    first.Wait();
    const std::map<std::string, int> found = LinesFound();
    EXPECT_EQ(found.count("first"), c.first ? 1u : 0u) << "the first program's line is somewhere";
    EXPECT_EQ(found.count("second"), c.second ? 1u : 0u) << "the second program's line is somewhere";
    EXPECT_EQ(found.count("old 1"), 1u);
    for (int fd : {late[0], late[1], told[0], go[1]}) ::close(fd);
    for (const auto& e : std::vector<std::filesystem::path>(std::filesystem::directory_iterator(root_), {}))
      std::filesystem::remove(e);
  }
}

}  // namespace
