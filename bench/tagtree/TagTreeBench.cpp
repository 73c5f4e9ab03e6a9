// One complete tag-tree fill (1,222 nodes through the tree view model, with the key index and the
// image checks) against a baseline that pushes 1,222 plain records into a vector.
//   build-*/bin/tagtree_bench    (the ratio is the fill time over the baseline time)
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Controls/ImageList.h"
#include "Controls/TreeView.h"
#include "TagTree/TagTree.h"

namespace {

constexpr int kNodes = 1222;

void FullFill(benchmark::State& state) {
  auto images = zcontrols::ImageList::Create();
  for (auto k : {u"Ferme", u"ScriptObject", u"Script", u"ScriptProperty", u"ScriptMethod", u"Ouvert"}) images->Add(k);
  auto tree = zcontrols::TreeView::Create();
  tree->SetImageList(images.Get());
  const auto language = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {
    zcom::IUnknown* ref = tree.Get();
    ref->AddRef();
    zelmar::localizer::GetAllTagsList(&ref, language);  // clears, then fills; releases ref
    if (tree->Nodes().Count() != kNodes) state.SkipWithError("incomplete fill");
    benchmark::DoNotOptimize(tree->Nodes().Count());
  }
  state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(FullFill)->Arg(1)->Arg(2);

// The baseline: the same five texts per node, as owned strings, and nothing else.
struct PlainRecord {
  std::u16string parent, key, text, image, tag;
};

void VectorBaseline(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<PlainRecord> records;
    for (int i = 0; i < kNodes; ++i)
      records.push_back(
          PlainRecord{u"ScriptObject", i % 7 ? u"" : u"SomeCategory", u"A node text", u"ScriptMethod", u"1066"});
    benchmark::DoNotOptimize(records.data());
  }
  state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(VectorBaseline);

// A lower bound: records of pointers and a number, no string copies.
struct PointerRecord {
  const char16_t *parent, *key, *text, *image;
  int tag;
};

void VectorBaselinePointers(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<PointerRecord> records;
    for (int i = 0; i < kNodes; ++i)
      records.push_back(
          PointerRecord{u"ScriptObject", i % 7 ? nullptr : u"SomeCategory", u"A node text", u"ScriptMethod", i});
    benchmark::DoNotOptimize(records.data());
  }
  state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(VectorBaselinePointers);

}  // namespace

BENCHMARK_MAIN();
