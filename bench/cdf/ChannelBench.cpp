// The channel library at scale: the file text of a channel with many items, the site file
// picker listing a folder of many files (the tree built, the folder read, every name typed), and
// a long text typed key by key into a field (typing is linear: 4 times the text, 4 times the time).
//   cdf_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ChannelWriter.h"
#include "Com/Registry.h"
#include "Controls/Intrinsic.h"
#include "FrmSelectFile.h"
#include "ModCdf.h"

using namespace zelmar::channel;
namespace fs = std::filesystem;

namespace {

ChannelDescription ChannelWithItems(int n) {
  ChannelDescription c;
  c.href = u"http://www.example.org/index.htm";
  c.title = u"News & views";
  c.scheduled = true;
  c.days = u"7";
  for (int i = 0; i < n; ++i) {
    std::u16string k = zcom::Utf8ToUtf16(std::to_string(i));
    c.items.push_back({u"http://www.example.org/p" + k + u".htm", u"Page " + k, u"", u"", u"About <" + k + u">",
                       u"Channel", i % 3 ? u"" : u"1"});
  }
  return c;
}

// items = channel items written.
void BM_BuildChannelText(benchmark::State& state) {
  ChannelDescription c = ChannelWithItems(static_cast<int>(state.range(0)));
  auto quote = [](const std::u16string& v) { return u"\"" + v + u"\""; };
  for (auto _ : state) benchmark::DoNotOptimize(BuildChannelText(c, u"http://www.example.org/c.cdf", quote));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildChannelText)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

// A site folder with n pages and a few sub-folders, and a registry with CommonServices.
class Site {
 public:
  explicit Site(int n) {
    std::string t = (fs::temp_directory_path() / "zcdf-bench-XXXXXX").string();
    dir_ = ::mkdtemp(t.data());
    for (int i = 0; i < n; ++i) std::ofstream(dir_ / ("page" + std::to_string(i) + (i % 2 ? ".htm" : ".gif"))) << "x";
    for (int i = 0; i < 20; ++i) fs::create_directories(dir_ / ("folder" + std::to_string(i)) / "inner");
    setenv("ZELMAR_REGISTRY", (dir_ / "registry.tsv").c_str(), 1);
    if (zcom::registry::RegisterLibrary(ZELMAR_SERVICES_LIB) != zcom::S_OK) std::abort();
  }
  ~Site() { fs::remove_all(dir_); }
  std::u16string Folder() const { return zcom::Utf8ToUtf16(dir_.string()); }

 private:
  fs::path dir_;
};

// items = folder entries read by one showing of the picker.
void BM_PickerListsAFolder(benchmark::State& state) {
  Site site(static_cast<int>(state.range(0)));
  Library().gBaseFolder = site.Folder();
  Library().gHttpRoot = u"http://www.example.org";
  Library().gFontName = u"Arial";
  for (auto _ : state) {
    frmSelectFile()->pmGetLocalDir(site.Folder(), true, kPickPages);
    benchmark::DoNotOptimize(frmSelectFile()->FileList->ListItems().Count());
    frmSelectFile()->CanUnload = true;
    frmSelectFile()->Unload();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PickerListsAFolder)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

// characters = keys typed into an empty multi-line field, one by one, lines of 70 with CR LF.
void BM_TypeIntoField(benchmark::State& state) {
  std::u16string text;
  while (text.size() < static_cast<std::size_t>(state.range(0)))
    text += text.size() % 72 == 70 ? u"\r\n" : std::u16string(1, static_cast<char16_t>(u'a' + text.size() % 26));
  for (auto _ : state) {
    zcontrols::TextBox field(u"CAbstract");
    field.SetMultiLine(true);
    field.UserType(text);
    benchmark::DoNotOptimize(field.Text().size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TypeIntoField)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
