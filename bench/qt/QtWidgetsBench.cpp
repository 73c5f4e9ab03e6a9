// Filling the real list view with 10,000 rows and the real tree view with the 1,222-node tag tree,
// against the headless models in the same run. The real figure counts the fill, the driver
// bringing the widgets up to date and one paint of the window. Goal: within 3x of the headless
// model and under 0.3 s. Then 20,000 rows through real input: a row click, a header click that
// sorts the list and a page of scrolling, each with the widgets brought up to date and one paint.
// Last, trees of 2,000 and 20,000 nodes (folders of 39 files each, as a site's folder tree): the
// fill against the headless model, then what a person does on a tree that large (expand a folder,
// click a node, open a folder whose 40 entries are added one by one and sorted), each answered on
// the screen; the cost of each should depend on what changed, not on the size of the tree.
// Last, one folder of 1,000 and then 20,000 sub-folders (sorted, open): per sub-folder, what a
// click or a key costs, headless (brought into view, then clicked) and through real input (a press
// on its row, the Down key), each with the widgets brought up to date; the cost per sub-folder
// should be the same at both sizes.
//   QT_QPA_PLATFORM=offscreen build/bin/qt_widgets_bench [--rounds N] [--wide-only]
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Controls/ImageList.h"
#include "Controls/ListView.h"
#include "Controls/TreeView.h"
#include "Forms/Form.h"
#include "Forms/Gestures.h"
#include "QtDriver.h"
#include "TagTree/TagTree.h"

namespace {
namespace zc = zcontrols;
constexpr int kRows = 10000;
constexpr int kLongRows = 20000;

class BenchForm : public zforms::Form {
 public:
  BenchForm() : Form(u"frmBench") {
    tree = zc::TreeView::Create();
    images = zc::ImageList::Create();
    for (auto k : {u"Ferme", u"ScriptObject", u"Script", u"ScriptProperty", u"ScriptMethod", u"Ouvert"}) images->Add(k);
    tree->SetImageList(images.Get());
    List.Design().SetView(zc::lvwReport);
    for (auto h : {u"File", u"Type", u"Format"}) List.Design().ColumnHeaders().Add(-1, u"", h);
    Layout().SetClientSize(9000, 7000);
    Layout().Arrange(zforms::LeftToRight({zforms::Show(*tree, 1), zforms::Show(List.Design(), 2)}));
    // A header click sorts by that column and turns the order round, as the file windows do.
    List.Design().ColumnClick = [this](zc::ColumnHeader& c) {
      List->SetSortKey(static_cast<std::int16_t>(c.Index() - 1));
      List->SetSortOrder(List->SortOrder() == zc::lvwAscending ? zc::lvwDescending : zc::lvwAscending);
      List->SetSorted(true);
    };
  }
  zforms::Ctl<zc::ListView> List{this, u"List"};
  zcom::ComPtr<zc::TreeView> tree;
  zcom::ComPtr<zc::ImageList> images;
};

void FillRows(zc::ListView& list, int rows = kRows) {
  list.ListItems().Clear();
  for (int i = 0; i < rows; ++i) {
    std::string n = std::to_string(i);
    zc::ListItem& row = list.ListItems().Add(-1, u"", u"/srv/site/page" + std::u16string(n.begin(), n.end()) + u".html",
                                             zcom::Variant(), zcom::Variant(u"File"));
    row.SetSubItems(1, u"HTML Document");
    row.SetSubItems(2, u"Dos");
  }
}

void FillTree(zc::TreeView& tree) {
  zcom::IUnknown* ref = &tree;
  ref->AddRef();
  zelmar::localizer::GetAllTagsList(&ref, 2);
  if (tree.Nodes().Count() != 1222) std::fprintf(stderr, "incomplete tag tree: %d nodes\n", tree.Nodes().Count());
}

// `nodes` nodes: folders at the top level, each holding 39 files.
void FillBigTree(zc::TreeView& tree, int nodes) {
  tree.Nodes().Clear();
  const zcom::Variant child(static_cast<std::int32_t>(zc::tvwChild));
  for (int f = 0; f < nodes / 40; ++f) {
    std::string n = std::to_string(1000 + f);
    zc::Node& folder =
        tree.Nodes().Add(zcom::Variant::Missing(), zcom::Variant::Missing(), zcom::Variant::Missing(),
                         zcom::Variant(u"folder" + std::u16string(n.begin(), n.end())), zcom::Variant(u"Ferme"));
    const zcom::Variant parent(static_cast<std::int32_t>(folder.Index()));
    for (int i = 0; i < 39; ++i) {
      std::string m = std::to_string(100 + i);
      tree.Nodes().Add(parent, child, zcom::Variant::Missing(),
                       zcom::Variant(u"page" + std::u16string(m.begin(), m.end()) + u".html"),
                       zcom::Variant(u"Script"));
    }
  }
}

// Opens a folder as the file windows do: its entries added one by one, then sorted.
void OpenFolder(zc::TreeView& tree, zc::Node& folder, int round) {
  folder.SetExpanded(true);
  const zcom::Variant parent(static_cast<std::int32_t>(folder.Index()));
  const zcom::Variant child(static_cast<std::int32_t>(zc::tvwChild));
  for (int i = 40; i > 0; --i) {
    std::string m = std::to_string(round * 100 + i);
    tree.Nodes().Add(parent, child, zcom::Variant::Missing(),
                     zcom::Variant(u"new" + std::u16string(m.begin(), m.end())), zcom::Variant(u"Ferme"));
  }
  folder.SetSorted(true);
}

struct TreeFigures {
  double headlessFill = 1e9, realFill = 1e9;
  double headlessExpand = 1e9, realExpand = 1e9;
  double headlessClick = 1e9, realClick = 1e9;
  double headlessOpen = 1e9, realOpen = 1e9;
  // The same changes with the widgets brought up to date, before the paint.
  double flushExpand = 1e9, flushClick = 1e9, flushOpen = 1e9;
};

// Runs `change` with the widgets brought up to date, then paints the window; keeps the best
// times of the whole and of the part before the paint.
void Answered(zqt::QtDriver& driver, QWidget* window, const std::function<void()>& change, double* best,
              double* bestBeforePaint) {
  auto t0 = std::chrono::steady_clock::now();
  change();
  driver.Flush();
  auto t1 = std::chrono::steady_clock::now();
  window->repaint();
  auto t2 = std::chrono::steady_clock::now();
  *best = std::min(*best, std::chrono::duration<double>(t2 - t0).count());
  *bestBeforePaint = std::min(*bestBeforePaint, std::chrono::duration<double>(t1 - t0).count());
}

double Seconds(const std::function<void()>& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A bench form shown in a real window, unloaded at the end of the scope.
struct ShownBench {
  ShownBench() : form(std::make_shared<BenchForm>()) {
    form->Show();
    driver.Flush();
    window = driver.WindowOf(*form);
    view = static_cast<QTreeView*>(driver.WidgetOf(form->tree.Get()));
    QApplication::processEvents();
  }
  ~ShownBench() {
    form->Unload();
    QApplication::processEvents();
  }
  zqt::QtDriver driver;
  std::shared_ptr<BenchForm> form;
  QWidget* window = nullptr;
  QTreeView* view = nullptr;
};

TreeFigures MeasureTree(int nodes, int rounds);

// Per sub-folder of one wide folder, in seconds (best of the rounds).
struct WideFigures {
  double headlessClick = 1e9;  // EnsureVisible, then a click at its row (hit test, events)
  double realClick = 1e9;      // brought into view, then a press on its row
  double realKey = 1e9;        // Down from the sub-folder above it
};
WideFigures MeasureWide(int count, int samples, int rounds);
void PrintWide(int rounds);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int rounds = 5;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
  QApplication app(argc, argv);
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--wide-only") == 0) {
      PrintWide(rounds);
      return 0;
    }

  double headlessList = 1e9, realList = 1e9, headlessTree = 1e9, realTree = 1e9;
  for (int r = 0; r < rounds; ++r) {
    {  // headless: the models alone
      BenchForm f;
      f.Load();
      headlessList = std::min(headlessList, Seconds([&] { FillRows(*f.List); }));
      headlessTree = std::min(headlessTree, Seconds([&] { FillTree(*f.tree); }));
      f.Unload();
    }
    {  // real: the same fills shown in a window
      zqt::QtDriver driver;
      auto f = std::make_shared<BenchForm>();
      f->Show();
      driver.Flush();
      QWidget* window = driver.WindowOf(*f);
      QApplication::processEvents();
      realList = std::min(realList, Seconds([&] {
                            FillRows(*f->List);
                            driver.Flush();
                            window->repaint();
                          }));
      realTree = std::min(realTree, Seconds([&] {
                            FillTree(*f->tree);
                            driver.Flush();
                            window->repaint();
                          }));
      f->Unload();
      QApplication::processEvents();
    }
  }
  // 20,000 rows: what the person does, each answered on the screen.
  double click = 1e9, sort = 1e9, scroll = 1e9;
  {
    zqt::QtDriver driver;
    auto f = std::make_shared<BenchForm>();
    f->Show();
    driver.Flush();
    QWidget* window = driver.WindowOf(*f);
    auto* view = static_cast<QTreeView*>(driver.WidgetOf(&*f->List));
    QApplication::processEvents();  // the window is on the screen
    FillRows(*f->List, kLongRows);
    driver.Flush();
    window->repaint();
    for (int r = 0; r < rounds; ++r) {
      click = std::min(click, Seconds([&] {
                         QTest::mouseClick(
                             view->viewport(), Qt::LeftButton, {},
                             view->visualRect(view->model()->index(view->indexAt({0, 0}).row() + 2, 0)).center());
                         window->repaint();
                       }));
      sort = std::min(sort, Seconds([&] {
                        QTest::mouseClick(
                            view->header()->viewport(), Qt::LeftButton, {},
                            QPoint(view->header()->sectionViewportPosition(0) + 5, view->header()->height() / 2));
                        window->repaint();
                      }));
      scroll = std::min(scroll, Seconds([&] {
                          QScrollBar* bar = view->verticalScrollBar();
                          bar->setValue((bar->value() + bar->pageStep()) % std::max(1, bar->maximum()));
                          view->viewport()->repaint();
                        }));
    }
    if (f->List->ListItems().Count() != kLongRows || !f->List->SelectedItem())
      std::fprintf(stderr, "the long list lost rows or its selection\n");
    f->Unload();
    QApplication::processEvents();
  }
  const TreeFigures small = MeasureTree(kLongRows / 10, rounds);
  const TreeFigures big = MeasureTree(kLongRows, rounds);
  auto line = [](const char* what, double headless, double real) {
    std::printf("%-34s headless %8.2f ms   real %8.2f ms   ratio %5.2f   %s\n", what, headless * 1e3, real * 1e3,
                real / headless, real <= 3 * headless && real < 0.3 ? "goal met" : "GOAL MISSED");
  };
  std::printf("best of %d rounds\n", rounds);
  line("list view, 10,000 rows x 3 columns", headlessList, realList);
  line("tree view, 1,222-node tag tree", headlessTree, realTree);
  std::printf("20,000 rows, real input: row click %.2f ms, header click (sort) %.2f ms, page scroll %.2f ms\n",
              click * 1e3, sort * 1e3, scroll * 1e3);
  line("tree view, 20,000 nodes", big.headlessFill, big.realFill);
  std::printf(
      "tree, one change: headless at 20,000 | widgets up to date at 2,000 / 20,000 | and painted at 2,000 / 20,000\n");
  auto change = [&](const char* what, double TreeFigures::*headless, double TreeFigures::*flushed,
                    double TreeFigures::*real) {
    std::printf("  %-30s %7.3f ms | %7.3f / %7.3f ms | %6.2f / %6.2f ms\n", what, big.*headless * 1e3,
                small.*flushed * 1e3, big.*flushed * 1e3, small.*real * 1e3, big.*real * 1e3);
  };
  change("expand a folder", &TreeFigures::headlessExpand, &TreeFigures::flushExpand, &TreeFigures::realExpand);
  change("click a node", &TreeFigures::headlessClick, &TreeFigures::flushClick, &TreeFigures::realClick);
  change("open a folder (40 adds, sort)", &TreeFigures::headlessOpen, &TreeFigures::flushOpen, &TreeFigures::realOpen);
  PrintWide(rounds);
  return 0;
}

namespace {

TreeFigures MeasureTree(int nodes, int rounds) {
  TreeFigures t;
  for (int r = 0; r < rounds; ++r) {
    {  // headless
      BenchForm f;
      f.Load();
      zc::TreeView& tree = *f.tree;
      t.headlessFill = std::min(t.headlessFill, Seconds([&] { FillBigTree(tree, nodes); }));
      zc::Node& a = *tree.TopLevel()[static_cast<std::size_t>(r + 1)];
      t.headlessExpand = std::min(t.headlessExpand, Seconds([&] { a.SetExpanded(true); }));
      zc::Node& b = *a.ChildNodes()[3];
      t.headlessClick = std::min(t.headlessClick, Seconds([&] { zforms::UserClickNode(tree, b); }));
      zc::Node& c = *tree.TopLevel()[static_cast<std::size_t>(r + 20)];
      t.headlessOpen = std::min(t.headlessOpen, Seconds([&] { OpenFolder(tree, c, r); }));
      f.Unload();
    }
    {  // real
      ShownBench shown;
      zqt::QtDriver& driver = shown.driver;
      QWidget* window = shown.window;
      QTreeView* view = shown.view;
      zc::TreeView& tree = *shown.form->tree;
      t.realFill = std::min(t.realFill, Seconds([&] {
                              FillBigTree(tree, nodes);
                              driver.Flush();
                              window->repaint();
                            }));
      zc::Node& a = *tree.TopLevel()[static_cast<std::size_t>(r + 1)];
      Answered(
          driver, window, [&] { a.SetExpanded(true); }, &t.realExpand, &t.flushExpand);
      // The person clicks the fourth file of the folder just opened.
      QApplication::processEvents();
      const QModelIndex folder = view->model()->index(r + 1, 0);
      const QRect row = view->visualRect(view->model()->index(3, 0, folder));
      Answered(
          driver, window, [&] { QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center()); }, &t.realClick,
          &t.flushClick);
      if (tree.SelectedItem() != a.ChildNodes()[3]) std::fprintf(stderr, "the click missed its node\n");
      zc::Node& c = *tree.TopLevel()[static_cast<std::size_t>(r + 20)];
      Answered(
          driver, window, [&] { OpenFolder(tree, c, r); }, &t.realOpen, &t.flushOpen);
      if (view->model()->rowCount(view->model()->index(r + 20, 0)) != 79)
        std::fprintf(stderr, "the folder did not open\n");
    }
  }
  return t;
}

}  // namespace

namespace {

// One top-level folder holding `count` sub-folders, added in the reverse of their sorted order,
// in mixed case; then sorted and opened.
zc::Node& FillWide(zc::TreeView& tree, int count) {
  tree.Nodes().Clear();
  zc::Node& wide = tree.Nodes().Add(zcom::Variant::Missing(), zcom::Variant::Missing(), zcom::Variant::Missing(),
                                    zcom::Variant(u"wide"), zcom::Variant(u"Ferme"));
  const zcom::Variant parent(static_cast<std::int32_t>(wide.Index()));
  const zcom::Variant child(static_cast<std::int32_t>(zc::tvwChild));
  for (int i = count - 1; i >= 0; --i) {
    char name[24];
    std::snprintf(name, sizeof name, i % 2 ? "Folder%05d" : "folder%05d", i);
    tree.Nodes().Add(parent, child, zcom::Variant::Missing(),
                     zcom::Variant(std::u16string(name, name + std::strlen(name))), zcom::Variant(u"Ferme"));
  }
  wide.SetSorted(true);
  wide.SetExpanded(true);
  return wide;
}

// `samples` sub-folders spread over the displayed order.
std::vector<zc::Node*> Picks(const zc::Node& wide, int samples) {
  const std::vector<zc::Node*> shown = wide.DisplayedChildren();
  std::vector<zc::Node*> picks;
  for (int i = 0; i < samples; ++i)
    picks.push_back(shown[static_cast<std::size_t>(i) * shown.size() / static_cast<std::size_t>(samples)]);
  return picks;
}

WideFigures MeasureWide(int count, int samples, int rounds) {
  WideFigures t;
  for (int r = 0; r < rounds; ++r) {
    {  // headless
      BenchForm f;
      f.Load();
      zc::TreeView& tree = *f.tree;
      tree.SetSize(3000, 3000);  // a few dozen rows in view: most picks must be scrolled to
      const std::vector<zc::Node*> picks = Picks(FillWide(tree, count), samples);
      t.headlessClick = std::min(t.headlessClick, Seconds([&] {
                                                    for (zc::Node* n : picks) {
                                                      n->EnsureVisible();
                                                      zforms::UserClickNode(tree, *n);
                                                    }
                                                  }) / samples);
      if (tree.SelectedItem() != picks.back()) std::fprintf(stderr, "a headless click missed its node\n");
      f.Unload();
    }
    {  // real
      ShownBench shown;
      zqt::QtDriver& driver = shown.driver;
      QTreeView* view = shown.view;
      zc::TreeView& tree = *shown.form->tree;
      zc::Node& wide = FillWide(tree, count);
      driver.Flush();
      const std::vector<zc::Node*> picks = Picks(wide, samples);
      const QModelIndex folder = view->model()->index(0, 0);
      auto rowOf = [&](zc::Node* n) { return view->model()->index(tree.RowOf(*n) - 1, 0, folder); };
      t.realClick = std::min(t.realClick, Seconds([&] {
                                            for (zc::Node* n : picks) {
                                              const QModelIndex at = rowOf(n);
                                              view->scrollTo(at);
                                              QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                                                                view->visualRect(at).center());
                                              driver.Flush();
                                            }
                                          }) / samples);
      if (tree.SelectedItem() != picks.back()) std::fprintf(stderr, "a real click missed its node\n");
      zforms::UserClickNode(tree, *picks.front());
      driver.Flush();
      t.realKey = std::min(t.realKey, Seconds([&] {
                                        for (int i = 0; i < samples; ++i) {
                                          QTest::keyClick(view, Qt::Key_Down);
                                          driver.Flush();
                                        }
                                      }) / samples);
      if (tree.RowOf(*tree.SelectedItem()) != tree.RowOf(*picks.front()) + samples)
        std::fprintf(stderr, "a Down key was lost\n");
    }
  }
  return t;
}

void PrintWide(int rounds) {
  constexpr int kSamples = 500;
  const WideFigures small = MeasureWide(1000, kSamples, rounds);
  const WideFigures big = MeasureWide(20000, kSamples, rounds);
  std::printf("one folder of 1,000 / 20,000 sub-folders, per sub-folder (best of %d rounds of %d):\n", rounds,
              kSamples);
  auto row = [&](const char* what, double WideFigures::*f) {
    std::printf("  %-44s %8.2f / %8.2f us   ratio %5.2f\n", what, small.*f * 1e6, big.*f * 1e6, big.*f / small.*f);
  };
  row("headless: EnsureVisible, then a click", &WideFigures::headlessClick);
  row("real: a press on its row, widgets up to date", &WideFigures::realClick);
  row("real: Down, widgets up to date", &WideFigures::realKey);
}

}  // namespace
