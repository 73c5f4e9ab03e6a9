// The robots wizard at scale: a site with 20,000 folders (100 folders of 199 sub-folders each) and
// one folder holding 20,000 files. Measures what the user waits for:
//   TreeBuild       loading the wizard and reading the whole folder tree (yrGetLocalDir)
//   OpenBigFolder   a click on the folder of 20,000 files (its list rebuilt from the disk)
//   PickAndDisallow a click on one of those files, then Disallow (the enabling rules run each time)
//   WholeSession    MakeRobotFile end to end: tree, open, pick, Disallow, Make, robots.txt written
//   DisallowAll     one wizard run that disallows every page of the big folder (N paths), then
//                   every folder of the first top folder, and writes robots.txt
//   DisallowSiblings/K  one wizard run on a site whose one folder holds K sub-folders (1,000 to
//                   20,000): the folder opened, then every sub-folder clicked and disallowed; the
//                   cost per folder (us_per_folder) should not grow with K
//   Baseline*       the file system alone: the site walked, the big folder read, each entry examined
//   build-*/bin/robot_bench [--entries N]   (N files in the big folder and about N folders; default 20000)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "Com/Registry.h"
#include "Forms/ScriptedUser.h"
#include "FrmWizRobot.h"
#include "ModVeskRobot.h"
#include "VeskRobot.h"

namespace {

namespace stdfs = std::filesystem;
namespace zc = zcontrols;
using namespace zelmar::robot;

int g_entries = 20000;
stdfs::path g_site;

void MakeSite() {
  g_site = stdfs::temp_directory_path() / ("zrobot-bench-" + std::to_string(::getpid()));
  stdfs::remove_all(g_site);
  const int top = 100, per = g_entries / top - 1;  // top folders plus their sub-folders: about g_entries
  for (int i = 0; i < top; ++i)
    for (int j = 0; j < per; ++j)
      stdfs::create_directories(g_site / ("f" + std::to_string(i)) / ("s" + std::to_string(j)));
  stdfs::create_directories(g_site / "big");
  for (int i = 0; i < g_entries; ++i) std::ofstream(g_site / "big" / ("page" + std::to_string(i) + ".htm")) << "x";
}

zc::Node* Child(zc::Node& parent, const std::u16string& name) {
  for (zc::Node* c : parent.ChildNodes())
    if (c->Text() == name) return c;
  return nullptr;
}

// A loaded wizard with its tree read, unloaded at the end of the scope.
struct LoadedWizard {
  LoadedWizard() {
    Library().gBasePath = zcom::Utf8ToUtf16(g_site.string());
    frmWizRobot()->yrGetLocalDir(Library().gBasePath, true);
  }
  ~LoadedWizard() {
    frmWizRobot()->CanUnload = true;
    frmWizRobot()->Unload();
  }
  FrmWizRobot& w() { return *frmWizRobot(); }
};

void TreeBuild(benchmark::State& state) {
  zforms::ScriptedUser user;
  for (auto _ : state) {
    std::optional<LoadedWizard> wizard;
    wizard.emplace();
    benchmark::DoNotOptimize(wizard->w().Tree().Nodes().Count());
    state.PauseTiming();
    wizard.reset();  // unloading is not what the user waits for here
    state.ResumeTiming();
  }
  state.counters["nodes"] = static_cast<double>(g_entries + 1);
}
BENCHMARK(TreeBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

void OpenBigFolder(benchmark::State& state) {
  zforms::ScriptedUser user;
  LoadedWizard wizard;
  FrmWizRobot& w = wizard.w();
  zc::Node* big = Child(w.Tree().Nodes().Item(1), u"big");
  for (auto _ : state) {
    user.ClickNode(w.Tree(), *big);
    if (w.FileView->ListItems().Count() != g_entries) state.SkipWithError("incomplete list");
  }
  state.counters["rows"] = static_cast<double>(w.FileView->ListItems().Count());
}
BENCHMARK(OpenBigFolder)->Unit(benchmark::kMillisecond)->Iterations(5);

void PickAndDisallow(benchmark::State& state) {
  zforms::ScriptedUser user;
  LoadedWizard wizard;
  FrmWizRobot& w = wizard.w();
  user.ClickNode(w.Tree(), *Child(w.Tree().Nodes().Item(1), u"big"));
  int i = 1;
  for (auto _ : state) {
    // Spread over the list; every page is added once.
    i = (i + 7919) % g_entries + 1;
    user.ClickRow(*w.FileView, w.FileView->ListItems()(i));
    user.Click(*w.CmdDisallow);
  }
  state.counters["listed"] = w.FolderList->ListItems().Count();
}
BENCHMARK(PickAndDisallow)->Unit(benchmark::kMicrosecond)->Iterations(200);

// What the file system alone costs: every folder of the site read and each entry examined once
// (the tree's share), and the big folder read with each entry examined once (a listing's share).
void BaselineWalkSite(benchmark::State& state) {
  for (auto _ : state) {
    std::size_t n = 0;
    for (auto& e : stdfs::recursive_directory_iterator(g_site))
      n += stdfs::is_directory(stdfs::status(e.path())) ? 1 : 0;
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BaselineWalkSite)->Unit(benchmark::kMillisecond)->Iterations(3);

void BaselineReadBigFolder(benchmark::State& state) {
  for (auto _ : state) {
    std::size_t n = 0;
    for (auto& e : stdfs::directory_iterator(g_site / "big"))
      n += stdfs::is_regular_file(stdfs::status(e.path())) ? 1 : 0;
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BaselineReadBigFolder)->Unit(benchmark::kMillisecond)->Iterations(5);

// A Spider with the site as its BasePath.
zcom::ComPtr<ISpider> SpiderOnSite(const stdfs::path& site) {
  zcom::IUnknown* unk = nullptr;
  CreateSpider(&unk);
  auto spider = zcom::ComPtr<zcom::IUnknown>::Attach(unk).As<ISpider>(IID_Spider);
  zcom::BStr base(zcom::Utf8ToUtf16(site.string()));
  spider->put_BasePath(base.Get());
  return spider;
}

void WholeSession(benchmark::State& state) {
  zforms::ScriptedUser user;
  user.AcknowledgeMessages(true);
  auto spider = SpiderOnSite(g_site);
  for (auto _ : state) {
    user.OnForm<FrmWizRobot>(u"frmWizRobot", [&](FrmWizRobot& w) {
      user.ClickNode(w.Tree(), *Child(w.Tree().Nodes().Item(1), u"big"));
      user.ClickRow(*w.FileView, w.FileView->ListItems()(g_entries / 2));
      user.Click(*w.CmdDisallow);
      user.Click(*w.CmdMake);
    });
    bool written = false;
    spider->MakeRobotFile(&written);
    if (!written) state.SkipWithError("robots.txt not written");
  }
}
BENCHMARK(WholeSession)->Unit(benchmark::kMillisecond)->Iterations(3);

// One MakeRobotFile run: in the wizard, `prepare`, then `work` timed, then Make. The seconds of
// `work` and the rows listed at the end.
struct TimedRun {
  double seconds = 0;
  int listed = 0;
};
TimedRun RunWizardTimed(benchmark::State& state, zforms::ScriptedUser& user, ISpider& spider,
                        const std::function<void(FrmWizRobot&)>& prepare,
                        const std::function<void(FrmWizRobot&)>& work) {
  TimedRun run;
  user.OnForm<FrmWizRobot>(u"frmWizRobot", [&](FrmWizRobot& w) {
    prepare(w);
    const auto start = std::chrono::steady_clock::now();
    work(w);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.listed = w.FolderList->ListItems().Count();
    user.Click(*w.CmdMake);
  });
  bool written = false;
  spider.MakeRobotFile(&written);
  if (!written) state.SkipWithError("robots.txt not written");
  return run;
}

// paths = Disallow rows added in the one run (goal: 20,000 under 2 s, each click in about constant
// time however long the list already is).
void DisallowAll(benchmark::State& state) {
  zforms::ScriptedUser user;
  user.AcknowledgeMessages(true);
  auto spider = SpiderOnSite(g_site);
  TimedRun run;  // seconds spent in the clicks on rows, nodes and Disallow alone
  for (auto _ : state) {
    run = RunWizardTimed(
        state, user, *spider,
        [&](FrmWizRobot& w) {
          user.ClickNode(w.Tree(), *Child(w.Tree().Nodes().Item(1), u"big"));
          Child(w.Tree().Nodes().Item(1), u"f0")->SetExpanded(true);  // its expand box: the sub-folders show
        },
        [&](FrmWizRobot& w) {
          for (int i = 1; i <= w.FileView->ListItems().Count(); ++i) {
            user.ClickRow(*w.FileView, w.FileView->ListItems()(i));
            user.Click(*w.CmdDisallow);
          }
          for (zc::Node* sub : Child(w.Tree().Nodes().Item(1), u"f0")->ChildNodes()) {
            user.ClickNode(w.Tree(), *sub);
            user.Click(*w.CmdDisallow);
          }
        });
  }
  state.counters["paths"] = run.listed;
  state.counters["disallow_s"] = run.seconds;
}
BENCHMARK(DisallowAll)->Unit(benchmark::kMillisecond)->Iterations(1);

// A site of one folder, "wide", holding `count` empty sub-folders.
stdfs::path MakeWideSite(int count) {
  stdfs::path site = stdfs::temp_directory_path() / ("zrobot-wide-" + std::to_string(::getpid()));
  stdfs::remove_all(site);
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "d%05d", i);
    stdfs::create_directories(site / "wide" / name);
  }
  return site;
}

void DisallowSiblings(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const stdfs::path site = MakeWideSite(count);
  zforms::ScriptedUser user;
  user.AcknowledgeMessages(true);
  auto spider = SpiderOnSite(site);
  TimedRun run;
  for (auto _ : state) {
    run = RunWizardTimed(
        state, user, *spider,
        [&](FrmWizRobot& w) {
          zc::Node* wide = Child(w.Tree().Nodes().Item(1), u"wide");
          user.ClickNode(w.Tree(), *wide);
          wide->SetExpanded(true);  // its expand box
        },
        [&](FrmWizRobot& w) {
          for (zc::Node* sub : Child(w.Tree().Nodes().Item(1), u"wide")->ChildNodes()) {
            user.ClickNode(w.Tree(), *sub);
            user.Click(*w.CmdDisallow);
          }
        });
  }
  if (run.listed != count) state.SkipWithError("not every folder was disallowed");
  state.counters["folders"] = run.listed;
  state.counters["disallow_s"] = run.seconds;
  state.counters["us_per_folder"] = run.seconds / std::max(1, run.listed) * 1e6;
  stdfs::remove_all(site);
}
BENCHMARK(DisallowSiblings)->Arg(1000)->Arg(4000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--entries") == 0 && i + 1 < argc) {
      g_entries = std::max(200, std::atoi(argv[i + 1]));
      for (int j = i; j + 2 <= argc; ++j) argv[j] = argv[j + 2];
      argc -= 2;
      break;
    }
  }
  stdfs::path reg = stdfs::temp_directory_path() / ("zrobot-bench-reg-" + std::to_string(::getpid()));
  stdfs::create_directories(reg);
  setenv("ZELMAR_REGISTRY", (reg / "registry.tsv").c_str(), 1);
  if (zcom::Failed(zcom::registry::RegisterLibrary(ZELMAR_SERVICES_LIB))) {
    std::fprintf(stderr, "cannot register %s\n", ZELMAR_SERVICES_LIB);
    return 1;
  }
  std::fprintf(stderr, "making a site of %d folders and a folder of %d files...\n", g_entries, g_entries);
  MakeSite();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  stdfs::remove_all(g_site);
  stdfs::remove_all(reg);
  return 0;
}
