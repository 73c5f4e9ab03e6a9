// A registry file of many lines, each naming a library that exists: one class registered again
// (a change: read, rewrite, rename, under the lock), one class found by ProgID and by class id, and
// every line read (as `zhost classes` reads them), with the library and its folder writable by the
// owner alone and by the owner's group too (a build made under a umask of 002: who is in the group
// is looked up once for the read, not once a line).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Com/Registry.h"

using namespace zcom;
namespace fs = std::filesystem;

namespace {

// A private folder holding a library file and a registry of `lines` lines naming it; removed with
// the object.
struct LargeRegistry {
  explicit LargeRegistry(int lines, bool groupWritable = false) {
    dir = fs::temp_directory_path() / ("zelmar-registry-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir / "lib");
    fs::permissions(dir, fs::perms::owner_all);
    fs::permissions(dir / "lib", fs::perms::owner_all);
    const fs::path library = dir / "lib" / "libbench.so";
    std::ofstream(library) << "";
    fs::permissions(library, fs::perms::owner_read | fs::perms::owner_write);
    if (groupWritable) {
      fs::permissions(dir / "lib", fs::perms::group_all, fs::perm_options::add);
      fs::permissions(library, fs::perms::group_read | fs::perms::group_write, fs::perm_options::add);
    }
    std::ofstream out(dir / "registry.tsv");
    for (int i = 0; i < lines; ++i) out << "Bench.Class" << i << '\t' << ClassId(i) << '\t' << library.string() << '\n';
    out.close();
    fs::permissions(dir / "registry.tsv", fs::perms::owner_read | fs::perms::owner_write);
    registry::SetPath((dir / "registry.tsv").string());
    entry = {"Bench.Added", *Guid::TryParse(ClassId(lines)), library.string()};
  }
  ~LargeRegistry() {
    registry::SetPath("");
    fs::remove_all(dir);
  }
  static std::string ClassId(int i) {
    char text[64];
    std::snprintf(text, sizeof text, "{0A1B2C3D-0000-4000-8000-%012X}", static_cast<unsigned>(i));
    return text;
  }
  fs::path dir;
  registry::Entry entry;
};

void BM_RegistryWrite(benchmark::State& state) {
  LargeRegistry large(static_cast<int>(state.range(0)));
  for (auto _ : state)
    if (registry::Write(large.entry) != S_OK) state.SkipWithError(registry::LastProblem().c_str());
}
BENCHMARK(BM_RegistryWrite)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_RegistryFindByProgId(benchmark::State& state) {
  LargeRegistry large(static_cast<int>(state.range(0)));
  registry::Write(large.entry);
  for (auto _ : state) benchmark::DoNotOptimize(registry::FindByProgId("Bench.Class7"));
}
BENCHMARK(BM_RegistryFindByProgId)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_RegistryFindByClsid(benchmark::State& state) {
  LargeRegistry large(static_cast<int>(state.range(0)));
  registry::Write(large.entry);
  for (auto _ : state) benchmark::DoNotOptimize(registry::FindByClsid(large.entry.clsid));
}
BENCHMARK(BM_RegistryFindByClsid)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_RegistryReadAll(benchmark::State& state) {
  LargeRegistry large(static_cast<int>(state.range(0)), state.range(1) != 0);
  std::vector<registry::Entry> entries;
  std::vector<registry::DamagedLine> damaged;
  for (auto _ : state) {
    registry::Read(&entries, &damaged);
    if (entries.size() != static_cast<std::size_t>(state.range(0)))
      state.SkipWithError(
          ("lines refused: " + (damaged.empty() ? registry::LastProblem() : damaged[0].reason)).c_str());
  }
}
BENCHMARK(BM_RegistryReadAll)->ArgsProduct({{1000, 20000}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
