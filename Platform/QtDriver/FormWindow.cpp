#include "FormWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "Binding.h"
#include "EntryGuard.h"
#include "Controls/Intrinsic.h"
#include "Controls/Screen.h"
#include "Forms/Gestures.h"
#include "Translations.h"
#include "WindowFrame.h"

namespace zqt {
namespace zc = zcontrols;
using zforms::Arrangement;

namespace {

Qt::WindowFlags FlagsOf(const zforms::WindowLook& look) {
  if (look.border == zforms::BorderStyle::None || !look.titleBar) return Qt::Window | Qt::FramelessWindowHint;
  Qt::WindowFlags f = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (look.controlBox) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (look.border == zforms::BorderStyle::Sizable) {
    if (look.minButton) f |= Qt::WindowMinimizeButtonHint;
    if (look.maxButton) f |= Qt::WindowMaximizeButtonHint;
  }
  return f;
}

// A top-level menu's binding, which its items (and theirs) share: any change of the menu or of
// an item rebuilds the window's menu bar once.
class MenuBinding : public Binding {
 public:
  MenuBinding(BindingHost& d, zc::Menu& m, FormWindow& w) : Binding(d, &m), window_(w) {}
  void Sync() override { window_.SyncMenus(); }

 private:
  FormWindow& window_;
};

bool TakesFocus(const zc::Control* c) {
  return !dynamic_cast<const zc::Label*>(c) && !dynamic_cast<const zc::Frame*>(c) &&
         !dynamic_cast<const zc::Menu*>(c) && !IsWindowless(*c);
}

void FillMenu(BindingHost& host, QMenu* into, zc::Menu& menu) {
  for (zc::Control* child : menu.Children()) {
    auto* item = dynamic_cast<zc::Menu*>(child);
    if (!item || !item->Visible()) continue;
    if (item->Caption() == u"-") {
      into->addSeparator();
      continue;
    }
    if (!item->Children().empty()) {
      QMenu* sub = into->addMenu(Lines(item->Caption()));
      sub->setFont(into->font());
      sub->setEnabled(item->Enabled());
      FillMenu(host, sub, *item);
      continue;
    }
    QAction* a = into->addAction(Lines(item->Caption()));
    a->setObjectName(Q(item->Name()) + QString::number(item->Index()));
    a->setEnabled(item->Enabled());
    a->setCheckable(item->Checked());
    a->setChecked(item->Checked());
    On(a, &QAction::triggered, into, [&host, item] { host.Act([item] { item->UserClick(); }); });
  }
}

}  // namespace

FormWindow::FormWindow(BindingHost& host, zforms::Form& form)
    : QWidget(nullptr, FlagsOf(form.Layout().look)), host_(host), bound_(host.Bindings()), form_(&form) {
  setObjectName(Q(form.Name()));
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  menuBar_ = new QMenuBar(this);
  menuBar_->setVisible(false);  // until the form has a menu to show
  ShowMenuBarFocusPlainly(*menuBar_);
  box->setMenuBar(menuBar_);
  const zforms::WindowLook& look = form.Layout().look;
  if (look.border == zforms::BorderStyle::FixedDialog && !look.titleBar) DrawDialogFrame(*this, *box);
  client_ = new QWidget(this);
  client_->setObjectName(QStringLiteral("client"));
  box->addWidget(client_, 1);
  AddMissing();
}

FormWindow::~FormWindow() {
  // The widgets go before the bindings whose models they show.
  for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete w;
  if (!detached_)
    for (auto& b : bindings_) host_.Forget(b.get());
}

void BindingRegistry::Forget(const Binding* b) {
  for (auto it = bound_.begin(); it != bound_.end();) {
    const auto* control = std::get_if<const zc::Control*>(&it->first);
    if (it->second == b || (b && b->Control() && control && *control == b->Control()))
      it = bound_.erase(it);
    else
      ++it;
  }
}

void FormWindow::Bind(zc::ControlContainer& box, QWidget* parent) {
  for (zc::Control* c : box.Children()) {
    if (auto* menu = dynamic_cast<zc::Menu*>(c)) {
      BindMenu(*menu, nullptr);
      continue;
    }
    if (bound_.Knows(c)) continue;
    std::unique_ptr<Binding> b = MakeBinding(host_, *c, parent);
    if (!b) {
      bound_.Remember(c, nullptr);
      continue;
    }
    bound_.Remember(c, b.get());
    // A tree-view control's tree tells its changes itself.
    if (auto* tree = dynamic_cast<zc::TreeViewControl*>(c)) bound_.Remember(&tree->Tree(), b.get());
    Binding* raw = b.get();
    bindings_.push_back(std::move(b));
    if (auto* inner = dynamic_cast<zc::ControlContainer*>(c)) Bind(*inner, raw->Page() ? raw->Page() : parent);
    if (built_) {
      // A control added at run time: placed where the form's positions put it, else hidden.
      if (raw->Widget()) {
        const zforms::Twips* t = form_->Layout().PlaceOf(*c);
        if (t) raw->Widget()->setGeometry(Px(t->left), Px(t->top), Px(t->width), Px(t->height));
        raw->SetPlaced(t != nullptr);
      }
      host_.MarkDirty(raw);
    }
  }
}

void FormWindow::BindMenu(zc::Menu& menu, Binding* shared) {
  Binding* b = shared;
  if (!bound_.Knows(&menu)) {
    if (!b) {
      bindings_.push_back(std::make_unique<MenuBinding>(host_, menu, *this));
      b = bindings_.back().get();
    }
    bound_.Remember(&menu, b);
    // An item loaded at run time shows once the bar is rebuilt.
    if (built_) host_.MarkDirty(b);
  } else if (!b) {
    b = bound_.Of(&menu);
  }
  for (zc::Control* c : menu.Children())
    if (auto* item = dynamic_cast<zc::Menu*>(c)) BindMenu(*item, b);
}

void FormWindow::AddMissing() {
  if (detached_) return;
  Bind(*form_, client_);
  if (built_) return;
  built_ = true;
  Place();
  OrderTabs();
  SetBuddies(*form_);
  SyncForm();
  for (auto& b : bindings_) host_.MarkDirty(b.get());
  host_.Restacked();
}

void FormWindow::SetBuddies(zc::ControlContainer& box) {
  const auto& children = box.Children();
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (auto* inner = dynamic_cast<zc::Frame*>(children[i])) SetBuddies(*inner);
    if (!dynamic_cast<zc::Label*>(children[i])) continue;
    auto* label = qobject_cast<QLabel*>(host_.WidgetOf(children[i]));
    if (!label || label->buddy()) continue;
    for (std::size_t j = i + 1; j < children.size(); ++j) {
      if (!TakesFocus(children[j])) continue;
      if (QWidget* w = host_.WidgetOf(children[j])) label->setBuddy(w);
      break;
    }
  }
}

// ---- layout

QWidget* FormWindow::WidgetFor(const Arrangement& a, QWidget* parent) {
  if (a.kind == Arrangement::Kind::Tree) {
    Binding* tree = bound_.Of(a.tree);
    if (!tree) {
      auto b = MakeTreeBinding(host_, *a.tree, parent);
      if (!a.name.empty()) b->Widget()->setObjectName(Q(a.name));
      bound_.Remember(a.tree, b.get());
      host_.MarkDirty(b.get());
      tree = b.get();
      bindings_.push_back(std::move(b));
    }
    mentioned_.push_back(a.tree);
    return tree->Widget();
  }
  mentioned_.push_back(a.control);
  return host_.WidgetOf(a.control);
}

void FormWindow::AddItem(QBoxLayout* into, const Arrangement& a, QWidget* parent) {
  switch (a.kind) {
    case Arrangement::Kind::Space: into->addStretch(a.stretch); return;
    case Arrangement::Kind::Control:
    case Arrangement::Kind::Tree:
      if (QWidget* w = WidgetFor(a, parent)) into->addWidget(w, a.stretch);
      return;
    case Arrangement::Kind::On: {
      QWidget* holder = WidgetFor(a, parent);
      Binding* holding = bound_.Of(a.control);
      QWidget* page = holding ? holding->Page() : nullptr;
      if (!holder || !page || a.items.empty()) return;
      QLayout* inner = Build(a.items.front(), page);
      page->setLayout(inner);
      into->addWidget(holder, a.stretch);
      return;
    }
    default: into->addLayout(Build(a, parent), a.stretch);
  }
}

QLayout* FormWindow::Build(const Arrangement& a, QWidget* parent) {
  if (a.kind == Arrangement::Kind::LabelledFields) {
    auto* grid = new QGridLayout;
    for (std::size_t i = 0; i + 1 < a.items.size(); i += 2) {
      QWidget* label = WidgetFor(a.items[i], parent);
      QWidget* field = WidgetFor(a.items[i + 1], parent);
      const int row = static_cast<int>(i / 2);
      if (label) grid->addWidget(label, row, 0);
      if (field) grid->addWidget(field, row, 1);
      if (auto* l = qobject_cast<QLabel*>(label); l && field) l->setBuddy(field);
    }
    grid->setColumnStretch(1, 1);
    return grid;
  }
  auto* box = a.kind == Arrangement::Kind::LeftToRight ? static_cast<QBoxLayout*>(new QHBoxLayout)
                                                       : static_cast<QBoxLayout*>(new QVBoxLayout);
  if (a.kind == Arrangement::Kind::TopToBottom || a.kind == Arrangement::Kind::LeftToRight) {
    for (const Arrangement& item : a.items) AddItem(box, item, parent);
  } else {
    AddItem(box, a, parent);
  }
  return box;
}

void FormWindow::Place() {
  const zforms::FormLayout& layout = form_->Layout();
  std::optional<Arrangement> words = layout.Words();
  bool twips = false;
  for (auto& b : bindings_)
    if (b->Control() && layout.PlaceOf(*b->Control())) twips = true;
  if (!words && !twips) {
    // A form that says nothing of its layout: its controls one under another.
    std::vector<Arrangement> all;
    for (zc::Control* c : form_->Children())
      if (!IsWindowless(*c)) all.push_back(zforms::Show(*c, 1));
    words = zforms::TopToBottom(std::move(all));
  }
  if (words) {
    QLayout* top = Build(*words, client_);
    top->setContentsMargins(6, 6, 6, 6);
    client_->setLayout(top);
    if (layout.ClientWidth() > 0 && layout.ClientHeight() > 0)
      client_->setMinimumSize(std::min(Px(layout.ClientWidth()), client_->sizeHint().width()),
                              std::min(Px(layout.ClientHeight()), client_->sizeHint().height()));
  } else {
    placedInTwips_ = true;
    for (auto& b : bindings_) {
      if (!b->Control() || !b->Widget()) continue;
      if (const zforms::Twips* t = layout.PlaceOf(*b->Control())) {
        b->Widget()->setGeometry(Px(t->left), Px(t->top), Px(t->width), Px(t->height));
        mentioned_.push_back(Subject(b->Control()));
      }
    }
    client_->setFixedSize(Px(layout.ClientWidth()), Px(layout.ClientHeight()));
    // A fixed window is its client area, its menu bar and its frame: no room added.
    if (layout.look.border != zforms::BorderStyle::Sizable) this->layout()->setSizeConstraint(QLayout::SetFixedSize);
  }
  for (auto& b : bindings_) {
    if (!b->Control() || !b->Widget()) continue;
    if (std::find(mentioned_.begin(), mentioned_.end(), Subject(b->Control())) != mentioned_.end()) continue;
    b->SetPlaced(false);
  }
}

void FormWindow::OrderTabs() {
  // The widgets in the order the layout names them (a word layout: top to bottom and left to
  // right, a container before what it holds; positions: the form's own order of its controls), then
  // those it leaves out. Trees that are objects of the form come in their place, not after every
  // control.
  std::vector<QWidget*> stops;
  auto add = [&](QWidget* w) {
    if (w && std::find(stops.begin(), stops.end(), w) == stops.end()) stops.push_back(w);
  };
  for (const Subject& s : mentioned_) add(host_.WidgetOf(s));
  for (auto& b : bindings_) add(b->Widget());
  // A stop that does not take the keyboard itself is passed through to its own widgets that do (a
  // tab strip's tabs), not those of another stop inside it (the controls on its page).
  auto ownStop = [&](QWidget* w) {
    for (; w && w != client_; w = w->parentWidget())
      if (std::find(stops.begin(), stops.end(), w) != stops.end()) return w;
    return static_cast<QWidget*>(nullptr);
  };
  std::vector<QWidget*> chain;
  for (QWidget* stop : stops) {
    if (stop->focusPolicy() & Qt::TabFocus) {
      chain.push_back(stop);  // what it is made of is its own affair
      continue;
    }
    for (QWidget* inner : stop->findChildren<QWidget*>())
      if ((inner->focusPolicy() & Qt::TabFocus) && ownStop(inner) == stop) chain.push_back(inner);
  }
  for (std::size_t i = 1; i < chain.size(); ++i) setTabOrder(chain[i - 1], chain[i]);
  tabOrder_.assign(chain.begin(), chain.end());
}

namespace {
// Whether a sibling in front of the widget covers it whole.
bool Covered(const QWidget* w) {
  const QWidget* parent = w->parentWidget();
  if (!parent || w->isHidden()) return false;
  const QObjectList& siblings = parent->children();
  for (qsizetype i = siblings.indexOf(w) + 1; i < siblings.size(); ++i) {
    auto* s = qobject_cast<const QWidget*>(siblings[i]);
    if (s && !s->isWindow() && !s->isHidden() && s->geometry().contains(w->geometry())) return true;
  }
  return false;
}
}  // namespace

void FormWindow::SyncCovered() {
  // Only controls placed in twips lie upon one another; Qt layouts never stack widgets.
  if (detached_ || !placedInTwips_) return;
  for (auto& b : bindings_)
    if (b->Control() && b->Widget()) b->SetCovered(Covered(b->Widget()));
}

void FormWindow::ShowWindow(bool modal) {
  if (detached_) return;
  const auto wanted = modal ? Qt::ApplicationModal : Qt::NonModal;
  if (windowModality() != wanted) {
    if (isVisible()) hide();
    setWindowModality(wanted);
  }
  if (!shownOnce_) {
    shownOnce_ = true;
    const zforms::FormLayout& layout = form_->Layout();
    adjustSize();
    if (layout.Words() && layout.ClientWidth() > 0)
      resize(std::max(width(), Px(layout.ClientWidth())), std::max(height(), Px(layout.ClientHeight())));
    if (layout.look.border != zforms::BorderStyle::Sizable) setFixedSize(size());
    if (layout.look.centred) {
      if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    }
  }
  show();
  FocusFirstField();
  raise();
  activateWindow();
}

void FormWindow::FocusFirstField() {
  if (focusWidget()) return;
  auto takes = [this](const QWidget* w) {
    return w && isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible() &&
           !qobject_cast<const QTabBar*>(w);
  };
  // The layout's order first: the window's own place in the focus chain may lie anywhere in it.
  QWidget* first = nullptr;
  for (const QPointer<QWidget>& w : tabOrder_)
    if (takes(w)) {
      first = w;
      break;
    }
  for (QWidget* w = nextInFocusChain(); !first && w && w != this; w = w->nextInFocusChain())
    if (takes(w)) first = w;
  if (first) first->setFocus(Qt::TabFocusReason);  // as Tab would: a text field's text is selected
}

// ---- the form itself

void FormWindow::SyncForm() {
  if (detached_) return;
  setWindowTitle(Q(form_->Caption()));
  // A form without a font name of its own (a host that set none) shows the platform's default face.
  const std::u16string name = form_->FontName();
  QFont f = DefaultFont();
  if (!name.empty()) f.setFamily(Q(name));
  if (font().family() != f.family()) {
    setFont(f);
    // Menus are windows of their own: they take the form's face too.
    SyncMenus();
  }
  setEnabled(form_->Enabled());
  if (const auto shape = CursorOf(form_->MousePointer()))
    setCursor(*shape);
  else
    unsetCursor();
}

QFont FormWindow::DefaultFont() {
  QFont f(QStringLiteral("MS Sans Serif"));
  f.setPointSize(8);
  return f;
}

void FormWindow::SyncMenus() {
  if (detached_) return;
  menuBar_->clear();
  bool any = false;
  for (zc::Control* c : form_->Children()) {
    auto* menu = dynamic_cast<zc::Menu*>(c);
    if (!menu || !menu->Visible()) continue;  // a hidden top-level menu is a popup menu
    QMenu* m = menuBar_->addMenu(Lines(menu->Caption()));
    m->setObjectName(Q(menu->Name()));
    m->setFont(font());
    m->setEnabled(menu->Enabled());
    FillMenu(host_, m, *menu);
    any = true;
  }
  menuBar_->setVisible(any);
}

void FormWindow::Detach() {
  if (detached_) return;
  for (auto& b : bindings_) {
    host_.Forget(b.get());
    b->Detach();
  }
  detached_ = true;
  hide();
}

void FormWindow::closeEvent(QCloseEvent* e) {
  e->ignore();
  Guarded([this] { AskClose(); });
}

void FormWindow::keyPressEvent(QKeyEvent* e) {
  if (Guarded(false, [&] { return TakeKey(e); })) return;
  QWidget::keyPressEvent(e);
}

bool FormWindow::TakeKey(const QKeyEvent* e) {
  const bool plain = (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (e->key() == Qt::Key_Escape && plain) {
    AskClose();
    return true;
  }
  // Enter that no widget took (a button takes it, a multi-line box breaks the line): the form's
  // default button, when it has one.
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && plain && !detached_ &&
      zforms::DefaultButton(*form_)) {
    host_.Act([this] { zforms::UserPressEnter(*form_); });
    return true;
  }
  return false;
}

void FormWindow::AskClose() {
  if (detached_) return;
  // The close box asks the form; it may refuse (or only hide).
  std::weak_ptr<zforms::Form> weak = form_->weak_from_this();
  Later(this, [this, weak, guard = QPointer<FormWindow>(this)] {
    auto f = weak.lock();
    if (!guard || detached_ || !f || !f->IsLoaded()) return;
    host_.Act([&] { f->RequestClose(zforms::vbFormControlMenu); });
  });
}

void FormWindow::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isActiveWindow() && !detached_) Guarded([this] { Activated(); });
}

void FormWindow::Activated() {
  FollowLanguage(form_->TextLanguage());
  std::weak_ptr<zforms::Form> weak = form_->weak_from_this();
  Later(this, [this, weak, guard = QPointer<FormWindow>(this)] {
    auto f = weak.lock();
    if (!guard || detached_ || !f || !f->IsLoaded() || !f->Visible()) return;
    host_.Act([&] { f->RaiseActivate(); });
  });
}

}  // namespace zqt
