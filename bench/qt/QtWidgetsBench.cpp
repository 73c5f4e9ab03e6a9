// Filling the real list view with 10,000 rows and the real tree view with the 1,222-node tag tree,
// against the headless models in the same run. The real figure counts the fill, the driver
// bringing the widgets up to date and one paint of the window. Goal: within 3x of the headless
// model and under 0.3 s. Then 20,000 rows through real input: a row click, a header click that
// sorts the list and a page of scrolling, each with the widgets brought up to date and one paint.
//   QT_QPA_PLATFORM=offscreen build/bin/qt_widgets_bench [--rounds N]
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

#include "Controls/ImageList.h"
#include "Controls/ListView.h"
#include "Controls/TreeView.h"
#include "Forms/Form.h"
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

double Seconds(const std::function<void()>& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int rounds = 5;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
  QApplication app(argc, argv);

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
  auto line = [](const char* what, double headless, double real) {
    std::printf("%-34s headless %8.2f ms   real %8.2f ms   ratio %5.2f   %s\n", what, headless * 1e3, real * 1e3,
                real / headless, real <= 3 * headless && real < 0.3 ? "goal met" : "GOAL MISSED");
  };
  std::printf("best of %d rounds\n", rounds);
  line("list view, 10,000 rows x 3 columns", headlessList, realList);
  line("tree view, 1,222-node tag tree", headlessTree, realTree);
  std::printf("20,000 rows, real input: row click %.2f ms, header click (sort) %.2f ms, page scroll %.2f ms\n",
              click * 1e3, sort * 1e3, scroll * 1e3);
  return 0;
}
