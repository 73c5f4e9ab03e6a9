// Programs that write a file while its replacement is under way, each arriving at a chosen step of
// it: every line any of them wrote must be somewhere afterwards, in the file or, where programs
// wrote to both the original and the converted copy, in the copy kept beside it.
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "FileRewrite.h"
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

}  // namespace
