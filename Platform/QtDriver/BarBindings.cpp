// Widgets of the toolbar, status bar, tab strip, progress bar and up-down control.
#include <QAction>
#include <QDate>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabBar>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "Binding.h"
#include "EntryGuard.h"
#include "Controls/ListView.h"
#include "Controls/ProgressBar.h"
#include "Controls/Toolbar.h"
#include "Controls/UpDown.h"
#include "Translations.h"

namespace zqt {
namespace zc = zcontrols;

// MakeCommonBinding hands list views to this factory, as it does tree-view controls to
// MakeTreeBinding.
std::unique_ptr<Binding> MakeListBinding(BindingHost& d, zc::ListView& list, QWidget* parent);

namespace {

// Shows a toolbar as a QToolBar with one QAction per button, at the same position. Separator and
// placeholder buttons become separators. A click on any other button reaches the control as
// UserClickButton with the button's 1-based index.
class ToolbarBinding : public Binding {
 public:
  // The bar stays where the form put it: it can be neither moved nor torn off, and its icons are
  // 16 pixels.
  ToolbarBinding(BindingHost& d, zc::Toolbar& c, QWidget* parent) : Binding(d, &c), bar_(c) {
    auto* w = new QToolBar(parent);
    w->setObjectName(Q(c.Name()));
    w->setMovable(false);
    w->setFloatable(false);
    w->setIconSize(QSize(16, 16));
    widget_ = w;
  }
  void Sync() override {
    auto* w = static_cast<QToolBar*>(widget_);
    auto& buttons = bar_.Buttons();
    // The actions are rebuilt only when the number of buttons differs; with the same count, each
    // existing action is kept and only updated by the loop below.
    if (static_cast<int>(actions_.size()) != buttons.Count()) {
      w->clear();
      actions_.clear();
      // Buttons are numbered from 1, actions_ from 0, so button i is actions_[i - 1].
      for (int i = 1; i <= buttons.Count(); ++i) {
        zc::ToolbarButton& b = buttons(i);
        QAction* a = b.Style() == zc::tbrSeparator || b.Style() == zc::tbrPlaceholder ? w->addSeparator()
                                                                                      : w->addAction(QString());
        if (b.Style() != zc::tbrSeparator && b.Style() != zc::tbrPlaceholder) {
          a->setObjectName(Q(b.Key()));
          // The slot keeps the index the button had when the actions were built. Act drops the
          // click once the binding is detached.
          On(a, &QAction::triggered, this, [this, i] { Act([&] { bar_.UserClickButton(i); }); });
        }
        // Separators go into actions_ too, so that positions stay aligned with the buttons.
        actions_.push_back(a);
      }
    }
    w->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (int i = 1; i <= buttons.Count(); ++i) {
      zc::ToolbarButton& b = buttons(i);
      QAction* a = actions_[static_cast<std::size_t>(i - 1)];
      // A separator has no icon, text or state to update.
      if (b.Style() == zc::tbrSeparator || b.Style() == zc::tbrPlaceholder) continue;
      // The picture stands for the button's key; a button without one shows its caption.
      QIcon icon = PictureIcon(b.Key().empty() ? b.Caption() : b.Key());
      a->setIcon(icon);
      // With key "Connect" and an empty caption, the action shows the "Connect" picture and the
      // text "Connect". With an empty key and caption "Save", it looks up the picture "Save"; that
      // name is unknown, so it gets the plain file picture.
      a->setText(b.Caption().empty() ? Q(b.Key()) : Lines(b.Caption()));
      a->setToolTip(Q(b.ToolTipText()));
      a->setEnabled(b.Enabled());
      a->setVisible(b.Visible());
      a->setCheckable(b.Style() == zc::tbrCheck || b.Style() == zc::tbrButtonGroup);
    }
    // A flat toolbar's buttons stand out only under the pointer; the others are drawn raised.
    const bool flat = (bar_.WindowStyle() & zc::TBSTYLE_FLAT) != 0;
    // widgetForAction gives each action's button. A separator's widget is not a QToolButton, so
    // qobject_cast yields null and it is skipped.
    for (QAction* a : actions_)
      if (auto* button = qobject_cast<QToolButton*>(w->widgetForAction(a))) button->setAutoRaise(flat);
  }

 private:
  zc::Toolbar& bar_;
  std::vector<QAction*> actions_;
};

// Shows a status bar as one QLabel per panel. Text panels stretch, and date and time panels take
// only the width they need. The date and time are read from the clock in the window's locale on
// each Sync, and a 10-second timer keeps them current.
class StatusBarBinding : public Binding {
 public:
  StatusBarBinding(BindingHost& d, zc::StatusBar& c, QWidget* parent) : Binding(d, &c), bar_(c) {
    auto* w = new QStatusBar(parent);
    w->setSizeGripEnabled(false);
    w->setObjectName(Q(c.Name()));
    widget_ = w;
    // Each tick runs the whole Refresh, which returns early once the binding is detached.
    On(&clock_, &QTimer::timeout, this, [this] { Refresh(); });
  }
  void Sync() override {
    auto* w = static_cast<QStatusBar*>(widget_);
    // Labels are only added, never removed. A label's stretch is fixed by its panel's style when
    // the label is made. With three panels and one label, labels are made for panels 2 and 3.
    while (static_cast<int>(panels_.size()) < bar_.PanelCount()) {
      const std::int16_t style = bar_.Panels(static_cast<int>(panels_.size()) + 1).Style();
      auto* l = new QLabel(w);
      w->addWidget(l, style == zc::sbrText ? 1 : 0);  // a date or a time takes the room it needs
      panels_.push_back(l);
    }
    bool clock = false;
    const QLocale locale = LocaleOf(LanguageOfWindow(w));  // dates in the window's language
    // The loop above guarantees a label for each panel, so panels_[i - 1] exists.
    for (int i = 1; i <= bar_.PanelCount(); ++i) {
      const zc::Panel& p = bar_.Panels(i);
      QString text = Q(p.Text());
      if (p.Style() == zc::sbrDate) text = locale.toString(QDate::currentDate(), QLocale::ShortFormat);
      if (p.Style() == zc::sbrTime) text = locale.toString(QTime::currentTime(), QLocale::ShortFormat);
      // Any panel whose style is not sbrText starts the clock.
      clock = clock || p.Style() != zc::sbrText;
      panels_[static_cast<std::size_t>(i - 1)]->setText(text);
    }
    // Date and time panels follow the clock.
    if (clock && !clock_.isActive()) clock_.start(10000);
  }

 private:
  void OnDetach() override { clock_.stop(); }

  zc::StatusBar& bar_;
  std::vector<QLabel*> panels_;
  QTimer clock_;
};

// The tab strip: the tabs across the top and a page below, on which a word layout puts what
// the strip holds.
class TabStripBinding : public Binding {
 public:
  TabStripBinding(BindingHost& d, zc::TabStrip& c, QWidget* parent) : Binding(d, &c), strip_(c) {
    auto* w = new QWidget(parent);
    w->setObjectName(Q(c.Name()));
    auto* box = new QVBoxLayout(w);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    tabs_ = new QTabBar(w);
    tabs_->setDrawBase(false);
    tabs_->setExpanding(false);
    page_ = new QFrame(w);
    page_->setFrameShape(QFrame::StyledPanel);
    page_->setAutoFillBackground(true);
    box->addWidget(tabs_);
    box->addWidget(page_, 1);
    // tabBarClicked gives a 0-based index, or -1 off the tabs; the control counts tabs from 1. The
    // bar may hold more tabs than the strip, because Sync only ever adds them, hence the bound.
    On(tabs_, &QTabBar::tabBarClicked, this, [this](int i) {
      if (i >= 0 && i < strip_.TabCount()) Act([&] { strip_.UserClickTab(i + 1); });
    });
    // Ctrl+Tab and Ctrl+Shift+Tab (Ctrl+PgDown, Ctrl+PgUp) go to the next and previous tab, from
    // anywhere in the window, as in every tabbed dialog.
    for (const auto& [keys, step] :
         {std::pair{QKeySequence(Qt::CTRL | Qt::Key_Tab), 1}, std::pair{QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
          std::pair{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
          std::pair{QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1}}) {
      // WindowShortcut lets the keys act while the focus is anywhere in the strip's window.
      auto* shortcut = new QShortcut(keys, w, nullptr, nullptr, Qt::WindowShortcut);
      On(shortcut, &QShortcut::activated, this, [this, step = step] {
        const int n = tabs_->count();
        // With three tabs and tab 0 current, step -1 gives (0 - 1 + 3) % 3 = 2, and step +1 from
        // tab 2 gives 0. A disabled or hidden strip ignores the keys. The index change then
        // reaches the control through currentChanged.
        if (n > 0 && TakesKeys()) tabs_->setCurrentIndex((tabs_->currentIndex() + step + n) % n);
      });
    }
    // A tab chosen from the keyboard (its access key, the arrows) is clicked too.
    On(tabs_, &QTabBar::currentChanged, this, [this](int i) {
      // A tab the strip already has selected is not clicked again, so a mouse click already
      // reported by tabBarClicked is not reported twice once the strip has selected that tab.
      if (i >= 0 && i < strip_.TabCount() && strip_.SelectedItem() != &strip_.Tabs(i + 1))
        Act([&] { strip_.UserClickTab(i + 1); });
    });
    widget_ = w;
  }
  QWidget* Page() const override { return page_; }
  bool TakesKeys() const { return widget_->isEnabled() && widget_->isVisible(); }
  void Sync() override {
    // Blocking the signals keeps the addTab and setCurrentIndex calls below from being taken as
    // the user's choice.
    QSignalBlocker block(tabs_);
    while (tabs_->count() < strip_.TabCount()) tabs_->addTab(QString());
    for (int i = 1; i <= strip_.TabCount(); ++i) {
      zc::Tab& t = strip_.Tabs(i);
      tabs_->setTabText(i - 1, Lines(t.Caption()));
      // With no image list, a string image names its picture, an empty one gives none, and a
      // number gives "File".
      tabs_->setTabIcon(i - 1, PictureIcon(PictureName(t.Image(), nullptr)));
      // When no tab is selected, the bar keeps its current tab.
      if (strip_.SelectedItem() == &t) tabs_->setCurrentIndex(i - 1);
    }
  }

 private:
  zc::TabStrip& strip_;
  QTabBar* tabs_;
  QFrame* page_;
};

// Progress shows at once: the bar repaints as soon as the value changes, also while the
// program runs without letting events through.
class ProgressBinding : public Binding {
 public:
  // The bar's range is 0..kSteps. Min 0, Max 200, Value 50 gives 50 / 200 * 10000 = 2500. A span
  // of zero or less shows 0.
  static constexpr int kSteps = 10000;
  bool Immediate() const override { return true; }
  ProgressBinding(BindingHost& d, zc::ProgressBar& c, QWidget* parent) : Binding(d, &c), bar_(c) {
    auto* w = new QProgressBar(parent);
    w->setObjectName(Q(c.Name()));
    w->setRange(0, kSteps);
    w->setTextVisible(false);
    widget_ = w;
  }
  void Sync() override {
    auto* w = static_cast<QProgressBar*>(widget_);
    const double span = bar_.Max() - bar_.Min();
    int v = span > 0 ? static_cast<int>(std::lround((bar_.Value() - bar_.Min()) / span * kSteps)) : 0;
    if (w->value() != v) {
      w->setValue(v);
      // repaint draws at once, without waiting for the event loop. It runs only when the step
      // changed, so repeated equal values cost nothing.
      if (w->isVisible()) w->repaint();
    }
  }

 private:
  zc::ProgressBar& bar_;
};

// Shows an up-down control as two arrow buttons stacked in a column, whose clicks run UserUp and
// UserDown.
class UpDownBinding : public Binding {
 public:
  UpDownBinding(BindingHost& d, zc::UpDown& c, QWidget* parent) : Binding(d, &c), spin_(c) {
    auto* w = new QWidget(parent);
    w->setObjectName(Q(c.Name()));
    auto* box = new QVBoxLayout(w);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    auto* up = new QToolButton(w);
    auto* down = new QToolButton(w);
    up->setObjectName(QStringLiteral("up"));
    down->setObjectName(QStringLiteral("down"));
    up->setArrowType(Qt::UpArrow);
    down->setArrowType(Qt::DownArrow);
    // Expanding vertically, the two buttons share the widget's height.
    for (QToolButton* b : {up, down}) b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    box->addWidget(up);
    box->addWidget(down);
    On(up, &QToolButton::clicked, this, [this] { Act([this] { spin_.UserUp(); }); });
    On(down, &QToolButton::clicked, this, [this] { Act([this] { spin_.UserDown(); }); });
    widget_ = w;
  }
  // The buttons take nothing from the control beyond what Refresh sets: enabled, hidden and tool
  // tip.
  void Sync() override {}

 private:
  zc::UpDown& spin_;
};

}  // namespace

// Tries each kind in order by dynamic_cast, and the first match makes the binding. It returns
// nullptr when the control is none of these kinds.
std::unique_ptr<Binding> MakeCommonBinding(BindingHost& d, zc::Control& c, QWidget* parent) {
  if (auto* x = dynamic_cast<zc::ListView*>(&c)) return MakeListBinding(d, *x, parent);
  if (auto* x = dynamic_cast<zc::Toolbar*>(&c)) return std::make_unique<ToolbarBinding>(d, *x, parent);
  if (auto* x = dynamic_cast<zc::StatusBar*>(&c)) return std::make_unique<StatusBarBinding>(d, *x, parent);
  if (auto* x = dynamic_cast<zc::TabStrip*>(&c)) return std::make_unique<TabStripBinding>(d, *x, parent);
  if (auto* x = dynamic_cast<zc::ProgressBar*>(&c)) return std::make_unique<ProgressBinding>(d, *x, parent);
  if (auto* x = dynamic_cast<zc::UpDown*>(&c)) return std::make_unique<UpDownBinding>(d, *x, parent);
  // A tree-view control shows its Tree(); the control itself is passed too, so the binding is tied
  // to it.
  if (auto* x = dynamic_cast<zc::TreeViewControl*>(&c)) return MakeTreeBinding(d, x->Tree(), parent, x);
  return nullptr;
}

}  // namespace zqt
