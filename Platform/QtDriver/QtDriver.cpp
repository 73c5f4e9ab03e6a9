#include "QtDriver.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Binding.h"
#include "ChordKeys.h"
#include "Com/BStr.h"
#include "Controls/Screen.h"
#include "EntryGuard.h"
#include "FileIcons.h"
#include "FormWindow.h"
#include "OneLineField.h"
#include "SaveDialog.h"
#include "Translations.h"

namespace zqt {
namespace zc = zcontrols;

bool DisplayAvailable() {
  for (const char* v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* s = std::getenv(v);
    if (s && *s) return true;
  }
  return false;
}

namespace {
int g_argc = 1;
char g_arg0[] = "zelmar";
char* g_argv[] = {g_arg0, nullptr};
}  // namespace

Application::Application() {
  if (!QApplication::instance()) owned_ = std::make_unique<QApplication>(g_argc, g_argv);
}
Application::~Application() = default;

// ---------------------------------------------------------------- life

void SubstituteWindowsFaces() {
  struct Face {
    const char* name;
    const char* instead;  // a face with the same (or closely the same) widths, from Debian's fonts
  };
  // The faces the forms name, each given one with its widths (fonts-liberation2, fonts-dejavu),
  // so captions laid out for them fit.
  static constexpr Face kFaces[] = {{"MS Sans Serif", "Liberation Sans"}, {"Microsoft Sans Serif", "Liberation Sans"},
                                    {"MS Shell Dlg", "Liberation Sans"},  {"MS Shell Dlg 2", "Liberation Sans"},
                                    {"Arial", "Liberation Sans"},         {"Helvetica", "Liberation Sans"},
                                    {"Tahoma", "Liberation Sans"},        {"Segoe UI", "Liberation Sans"},
                                    {"Verdana", "DejaVu Sans"},           {"Times New Roman", "Liberation Serif"},
                                    {"MS Serif", "Liberation Serif"},     {"Courier New", "Liberation Mono"},
                                    {"Courier", "Liberation Mono"},       {"Lucida Console", "Liberation Mono"}};
  for (const Face& f : kFaces) {
    const QString name = QString::fromLatin1(f.name);
    if (QFont::substitutes(name).isEmpty())
      QFont::insertSubstitutions(name, {QString::fromLatin1(f.instead), QStringLiteral("DejaVu Sans")});
  }
}

QtDriver::QtDriver() {
  SubstituteWindowsFaces();
  UseDesktopIcons();
  previousDriver_ = zforms::SetDriver(this);
  previousObserver_ = zc::SetControlObserver(this);
  auto* pointerWatch = new QTimer(this);
  On(pointerWatch, &QTimer::timeout, this, [this] { ApplyScreenPointer(); });
  pointerWatch->start(100);
  // A window whose hide ended its modal show is on its way back to the show's caller.
  heldKeys_.SetReturning([this](const QWindow& window) {
    return std::any_of(endingModal_.begin(), endingModal_.end(),
                       [&window](const FormWindow* w) { return w->windowHandle() == &window; });
  });
  // Forms loaded before the driver came get their windows now.
  for (zforms::Form* f : zforms::LoadedForms()) {
    FormWindow* w = EnsureWindow(*f);
    if (f->Visible()) w->ShowWindow(false);
  }
}

QtDriver::~QtDriver() {
  heldKeys_.SetReturning({});
  for (auto& [form, window] : windows_) window->Detach();
  windows_.clear();
  retiring_.clear();
  if (overrideCursor_) QGuiApplication::restoreOverrideCursor();
  FollowLanguage(zforms::Language::kEnglish);  // the next driver starts as a new program does
  zc::SetControlObserver(previousObserver_);
  zforms::SetDriver(previousDriver_);
}

FormWindow* QtDriver::EnsureWindow(zforms::Form& form) {
  auto& slot = windows_[&form];
  if (!slot) slot = std::make_unique<FormWindow>(*this, form);
  return slot.get();
}

QWidget* QtDriver::WindowOf(const zforms::Form& form) const {
  auto it = windows_.find(&form);
  return it == windows_.end() ? nullptr : it->second.get();
}

QWidget* QtDriver::WidgetOf(Subject subject) const {
  Binding* b = bound_.Of(subject);
  return b ? b->Widget() : nullptr;
}

QWidget* QtDriver::ShowWindowOnly(zforms::Form& form) {
  if (!form.IsLoaded()) return nullptr;
  FormWindow* w = EnsureWindow(form);
  Flush();
  w->ShowWindow(false);
  return w;
}

// ---------------------------------------------------------------- changes

void QtDriver::Forget(Binding* b) {
  dirty_.erase(b);
  bound_.Forget(b);
  lastSubject_.reset();
}

void QtDriver::MarkDirty(Binding* b) {
  if (!b || b->Detached()) return;
  dirty_.insert(b);
  Schedule();
}

void QtDriver::Schedule() {
  if (scheduled_) return;
  scheduled_ = true;
  Later(this, [this] { Flush(); });
}

void QtDriver::Changed(Subject subject, const zc::Control* control) {
  if (subject == lastSubject_) return;
  if (bound_.Knows(subject)) {
    Binding* b = bound_.Of(subject);
    if (!b) {
      lastSubject_ = subject;  // a control without a widget
      return;
    }
    if (b->Immediate()) {
      b->Refresh();
      ShowNow();
      return;
    }
    lastSubject_ = subject;
    MarkDirty(b);
    return;
  }
  if (!control) return;
  // A control the windows do not know yet (added at run time): its form's window takes it.
  const zc::ControlContainer* box = control->Container();
  while (box) {
    if (auto* form = dynamic_cast<const zforms::Form*>(box)) {
      auto w = windows_.find(form);
      if (w != windows_.end() && w->second->Built()) {
        structureDirty_.insert(w->second.get());
        Schedule();
      }
      return;
    }
    auto* c = dynamic_cast<const zc::Control*>(box);
    box = c ? c->Container() : nullptr;
  }
}

void QtDriver::ControlChanged(const zc::Control& control) { Changed(Subject(&control), &control); }
void QtDriver::TreeChanged(const zc::TreeView& tree, const zc::Node* node, zc::TreeChange what) {
  // The tree's binding follows it node by node; then the tree is refreshed like any control.
  if (what != zc::TreeChange::kState)
    if (Binding* b = bound_.Of(&tree)) b->TreeReport(node, what);
  Changed(Subject(&tree), nullptr);
}

void QtDriver::ShowNow() {
  if (flushing_ || showingNow_ || (shownNow_.isValid() && shownNow_.elapsed() < kLiveMs)) return;
  if (dirty_.empty() && structureDirty_.empty() && pendingShow_.empty()) return;  // nothing else to show
  showingNow_ = true;
  Flush();
  // Painted now: no event runs, so no input is taken in the middle of the step.
  for (auto& [form, window] : windows_)
    if (window->isVisible()) window->repaint();
  shownNow_.start();
  showingNow_ = false;
}

void QtDriver::Flush() {
  scheduled_ = false;
  if (!showingNow_) shownNow_.invalidate();  // events ran: the next long step shows at once
  if (flushing_) return;
  flushing_ = true;
  lastSubject_.reset();
  auto structure = std::move(structureDirty_);
  structureDirty_.clear();
  for (FormWindow* w : structure) w->AddMissing();
  while (!dirty_.empty()) {
    auto batch = std::move(dirty_);
    dirty_.clear();
    lastSubject_.reset();
    for (Binding* b : batch) b->Refresh();
  }
  lastSubject_.reset();
  if (restacked_) {
    restacked_ = false;
    for (auto& [form, window] : windows_) window->SyncCovered();
  }
  auto shows = std::move(pendingShow_);
  pendingShow_.clear();
  // What code hid leaves the screen when events run (not in the middle of a long step that only
  // paints), and before another window comes.
  ApplyHides(!shows.empty() ? Hides::kAll : showingNow_ ? Hides::kNone : Hides::kDue);
  // A form on its way into a modal show is shown modal at once: its loop then takes the window as
  // it is, where hiding it to change its modality would leave no window active.
  for (FormWindow* w : shows)
    if (w->Form().IsLoaded() && w->Form().Visible()) w->ShowWindow(w->Form().ShowingModally());
  flushing_ = false;
  ApplyScreenPointer();
}

void QtDriver::ApplyScreenPointer() {
  if (zc::Screen::MousePointerChanges() == pointerChanges_) return;
  pointerChanges_ = zc::Screen::MousePointerChanges();
  // Any pointer but the default one stands over every window of the program.
  const std::optional<Qt::CursorShape> shape = CursorOf(zc::Screen::MousePointer());
  if (shape && !overrideCursor_) {
    QGuiApplication::setOverrideCursor(*shape);
    overrideCursor_ = true;
  } else if (shape) {
    QGuiApplication::changeOverrideCursor(*shape);
  } else if (overrideCursor_) {
    QGuiApplication::restoreOverrideCursor();
    overrideCursor_ = false;
  }
}

void QtDriver::Act(const std::function<void()>& gesture) {
  Guarded(gesture);
  Flush();
}

// ---------------------------------------------------------------- forms

void QtDriver::FormLoaded(zforms::Form& form) { EnsureWindow(form); }

void QtDriver::FormVisibilityChanged(zforms::Form& form) {
  if (form.Visible()) {
    // Shown when events next run, unless a modal show takes the window first. A window whose hide
    // has not taken effect yet never left the screen.
    FormWindow* w = EnsureWindow(form);
    pendingHide_.erase(w);
    endingModal_.erase(w);
    pendingShow_.insert(w);
    Schedule();
  } else {
    auto it = windows_.find(&form);
    if (it != windows_.end()) {
      FormWindow* w = it->second.get();
      pendingShow_.erase(w);
      // Hidden when events next run: a hide-on-close dialog that its caller shows again at once
      // (to run the work it asked for) stays on the screen, and the keys typed meanwhile reach it.
      if (w->isVisible()) {
        pendingHide_.insert(w);
        if (EndsInnermostModal(form)) endingModal_.insert(w);
        Schedule();
      }
    }
    QuitLoopsOf(form);
  }
}

void QtDriver::ApplyHides(Hides which) {
  if (which == Hides::kNone) return;
  std::vector<FormWindow*> going;
  for (FormWindow* w : pendingHide_)
    if (which == Hides::kAll || !endingModal_.contains(w)) going.push_back(w);
  for (FormWindow* w : going) {
    pendingHide_.erase(w);
    endingModal_.erase(w);
  }
  for (FormWindow* w : going) {
    w->hide();
    w->setWindowModality(Qt::NonModal);
  }
}

bool QtDriver::EndsInnermostModal(const zforms::Form& form) const {
  return !loops_.empty() && loops_.back().form == &form &&
         loops_.back().level == QThread::currentThread()->loopLevel() && loops_.back().doEvents == doEvents_;
}

void QtDriver::FormUnloaded(zforms::Form& form) {
  QuitLoopsOf(form);
  auto it = windows_.find(&form);
  if (it == windows_.end()) return;
  std::unique_ptr<FormWindow> w = std::move(it->second);
  windows_.erase(it);
  structureDirty_.erase(w.get());
  pendingShow_.erase(w.get());
  pendingHide_.erase(w.get());
  endingModal_.erase(w.get());
  w->Detach();
  Retire(std::move(w));
}

void QtDriver::Retire(std::unique_ptr<FormWindow> window) {
  // A token deleted later (at the loop level running now) says when the window may go: the
  // handler of one of its widgets may still be running below.
  FormWindow* raw = window.get();
  retiring_.push_back(std::move(window));
  auto* token = new QObject;
  On(token, &QObject::destroyed, this,
     [this, raw] { std::erase_if(retiring_, [raw](const std::unique_ptr<FormWindow>& w) { return w.get() == raw; }); });
  token->deleteLater();
}

void QtDriver::FormChanged(zforms::Form& form) {
  auto it = windows_.find(&form);
  if (it != windows_.end()) it->second->SyncForm();
}

void QtDriver::QuitLoopsOf(const zforms::Form& form) {
  for (Loop& l : loops_)
    if (l.form == &form) l.loop->quit();
}

void QtDriver::RunModal(zforms::Form& form) {
  auto hold = form.weak_from_this().lock();
  FormWindow* w = EnsureWindow(form);
  pendingShow_.erase(w);
  // No window that code hid stays while the person is waited for.
  ApplyHides(Hides::kAll);
  Flush();
  w->ShowWindow(true);
  if (!form.IsLoaded() || !form.Visible()) return;
  // The keys typed into the window while it was being shown are its loop's.
  heldKeys_.HandToNextLoop(w->windowHandle());
  QEventLoop loop;
  loops_.push_back(Loop{&form, &loop, QThread::currentThread()->loopLevel() + 1, doEvents_});
  loop.exec();
  loops_.erase(std::remove_if(loops_.begin(), loops_.end(), [&](const Loop& l) { return l.loop == &loop; }),
               loops_.end());
  if (WindowOf(form) != w) return;
  // Back with the caller: a hide that ended the show takes effect when events next run, unless the
  // caller shows the form again first (its window then stays modal, as it is).
  if (endingModal_.erase(w) > 0) Schedule();
  if (!w->isVisible()) w->setWindowModality(Qt::NonModal);
}

// ---------------------------------------------------------------- dialogs

namespace {
QMessageBox::StandardButtons ButtonsOf(std::int32_t style) {
  switch (style & 7) {
    case 1: return QMessageBox::Ok | QMessageBox::Cancel;
    case 2: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case 3: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case 4: return QMessageBox::Yes | QMessageBox::No;
    case 5: return QMessageBox::Retry | QMessageBox::Cancel;
    default: return QMessageBox::Ok;
  }
}
std::int32_t AnswerOf(int button, std::int32_t style) {
  switch (button) {
    case QMessageBox::Ok: return zforms::vbOK;
    case QMessageBox::Cancel: return zforms::vbCancel;
    case QMessageBox::Abort: return 3;
    case QMessageBox::Retry: return 4;
    case QMessageBox::Ignore: return 5;
    case QMessageBox::Yes: return zforms::vbYes;
    case QMessageBox::No: return zforms::vbNo;
  }
  // Closed without a button: what Escape means for that set.
  switch (style & 7) {
    case 0: return zforms::vbOK;
    case 4: return zforms::vbNo;
    case 2: return 3;
    default: return zforms::vbCancel;
  }
}
QMessageBox::Icon IconOf(std::int32_t style) {
  switch (style & 0x70) {
    case 16: return QMessageBox::Critical;
    case 32: return QMessageBox::Question;
    case 48: return QMessageBox::Warning;
    case 64: return QMessageBox::Information;
  }
  return QMessageBox::NoIcon;
}
// "Text files (*.txt)|*.txt|All files|*.*" -> Qt's filter list: each description as given, its
// patterns added in parentheses unless it already ends with them (Qt reads a filter's patterns
// from its last parentheses, separated by blanks, so ";" between them shows as a blank).
QStringList FiltersOf(const std::u16string& filter) {
  QStringList parts = Q(filter).split(QChar(u'|'));
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i].trimmed();
    QString patterns = parts[i + 1].trimmed();
    const QString shown = QStringLiteral("(") + patterns + QStringLiteral(")");
    patterns.replace(QChar(u';'), QChar(u' '));
    if (description.endsWith(shown, Qt::CaseInsensitive)) {
      const qsizetype at = description.size() - shown.size();
      out << description.left(at) + description.mid(at).replace(QChar(u';'), QChar(u' '));
    } else {
      out << description + QStringLiteral(" (") + patterns + QStringLiteral(")");
    }
  }
  return out;
}
QWidget* ActiveWindow() {
  QWidget* w = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
  // A dialog speaks the language of the window it opens over.
  FollowLanguage(LanguageOfWindow(w));
  return w;
}
// Gives the window a dialog stood over the activation back once the dialog has closed: the window
// system gives it back only through a window manager, and without one the window stayed inactive,
// its focus unseen.
class ReturnTo {
 public:
  explicit ReturnTo(QWidget* over) : over_(over) {}
  ReturnTo(const ReturnTo&) = delete;
  ReturnTo& operator=(const ReturnTo&) = delete;
  ~ReturnTo() {
    if (over_ && over_->isVisible()) over_->activateWindow();
  }

 private:
  QPointer<QWidget> over_;
};
// The platform's dialogs speak in the face and size of the form they stand over (the forms' default
// face when none is active).
QFont FormsFont(const QWidget* over) {
  for (const QWidget* w = over; w; w = w->parentWidget())
    if (dynamic_cast<const FormWindow*>(w)) return w->font();
  return FormWindow::DefaultFont();
}
// Makes the dialog (a message box, an input box) at least as wide as its title needs, with room for
// the frame's icon and buttons: a dialog sized to a short text had its title cut by the window
// frame ("Zelmar Ve...ine Wizard", "Zelma... nager"). The frame draws the title in its own face,
// which the system's title face in bold stands for. A title too long for that keeps the dialog
// within three quarters of the screen's width.
void WideEnoughForTitle(QDialog& box) {
  QFont bold = QFontDatabase::systemFont(QFontDatabase::TitleFont);
  bold.setBold(true);
  const QFontMetrics metrics(bold);
  int needed = metrics.horizontalAdvance(box.windowTitle()) + 6 * metrics.height();
  if (const QScreen* screen = box.screen()) needed = std::min(needed, screen->availableGeometry().width() * 3 / 4);
  // Both take their size from their layout.
  auto* room = new QSpacerItem(needed, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(room, grid->rowCount(), 0, 1, grid->columnCount());
  else if (QLayout* layout = box.layout())
    layout->addItem(room);
  else
    delete room;
}
}  // namespace

std::int32_t QtDriver::MessageBox(const std::u16string& prompt, std::int32_t style, const std::u16string& title) {
  ApplyHides(Hides::kAll);  // no window that code hid stays under the dialog
  Flush();
  QWidget* over = ActiveWindow();
  ReturnTo back(over);
  QMessageBox box(IconOf(style), Q(title), Lines(prompt), ButtonsOf(style), over);
  box.setObjectName(QStringLiteral("MsgBox"));
  box.setFont(FormsFont(over));
  WideEnoughForTitle(box);
  const QList<QAbstractButton*> buttons = box.buttons();
  const int preferred = (style >> 8) & 3;
  // The default button: first, second or third of the set, in the platform's order.
  QList<QMessageBox::StandardButton> order;
  for (auto b : {QMessageBox::Ok, QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore, QMessageBox::Yes,
                 QMessageBox::No, QMessageBox::Cancel})
    if (box.button(b)) order << b;
  if (preferred < order.size()) box.setDefaultButton(order[preferred]);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  return AnswerOf(clicked ? box.standardButton(clicked) : QMessageBox::NoButton, style);
}

std::optional<std::u16string> QtDriver::InputBox(const std::u16string& prompt, const std::u16string& title,
                                                 const std::u16string& defaultText) {
  ApplyHides(Hides::kAll);  // no window that code hid stays under the dialog
  Flush();
  QWidget* over = ActiveWindow();
  ReturnTo back(over);
  QInputDialog dlg(over);
  dlg.setObjectName(QStringLiteral("InputBox"));
  dlg.setFont(FormsFont(over));
  dlg.setWindowTitle(Q(title));
  dlg.setLabelText(Lines(prompt));
  // The dialog makes its field and its layout when first asked for a part of them.
  dlg.setOkButtonText(dlg.okButtonText());
  WideEnoughForTitle(dlg);
  // One line, as in the forms' single-line text boxes: a pasted line end adds nothing; and as
  // long as it is given or typed.
  if (auto* field = dlg.findChild<QLineEdit*>()) {
    KeepToOneLine(*field);
    LimitLength(*field, 0);
    TypeNoChords(*field);
  }
  dlg.setTextValue(Q(defaultText));
  if (dlg.exec() != QDialog::Accepted) return std::nullopt;
  return U(dlg.textValue());
}

std::optional<std::u16string> QtDriver::ShowSave(const zforms::SaveRequest& r) {
  ApplyHides(Hides::kAll);  // no window that code hid stays under the dialog
  Flush();
  QWidget* over = ActiveWindow();
  ReturnTo back(over);
  QFileDialog dlg(over, Q(r.title), Q(r.initDir));
  dlg.setObjectName(QStringLiteral("SaveDialog"));
  dlg.setFont(FormsFont(over));
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setFileMode(QFileDialog::AnyFile);
  // The dialog's caller asks before a file is replaced.
  dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
  dlg.setOption(QFileDialog::DontUseNativeDialog, true);
  QStringList filters = FiltersOf(r.filter);
  if (!filters.isEmpty()) {
    dlg.setNameFilters(filters);
    if (r.filterIndex >= 1 && r.filterIndex <= filters.size()) dlg.selectNameFilter(filters[r.filterIndex - 1]);
  }
  AddExtensionOfChosenType(dlg);
  ShowFilesInLanguage(dlg, FollowedLanguage());
  // The name is one line, as in the input box: a pasted line end would end up in the file's name.
  if (auto* name = dlg.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
    KeepToOneLine(*name);
    TypeNoChords(*name);
  }
  if (!r.fileName.empty()) dlg.selectFile(Q(r.fileName));
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
  return U(dlg.selectedFiles().front());
}

void QtDriver::PopupMenu(zforms::Form& form, zc::Menu& menu) {
  ApplyHides(Hides::kAll);  // no window that code hid stays under the dialog
  Flush();
  QMenu popup(WindowOf(form));
  popup.setObjectName(Q(menu.Name()));
  popup.setFont(FormsFont(WindowOf(form)));
  zc::Menu* chosen = nullptr;
  for (zc::Control* child : menu.Children()) {
    auto* item = dynamic_cast<zc::Menu*>(child);
    if (!item || !item->Visible()) continue;
    if (item->Caption() == u"-") {
      popup.addSeparator();
      continue;
    }
    QAction* a = popup.addAction(Lines(item->Caption()));
    a->setEnabled(item->Enabled());
    a->setCheckable(item->Checked());
    a->setChecked(item->Checked());
    On(a, &QAction::triggered, &popup, [&chosen, item] { chosen = item; });
  }
  popup.exec(QCursor::pos());
  if (chosen) Act([chosen] { chosen->UserClick(); });
}

void QtDriver::DoEvents() {
  Flush();
  // The keys that came into a dialog while it went back to this work come first.
  heldKeys_.TypeReturned();
  HeldKeys::Yield keysWait(heldKeys_);
  struct Count {
    int& n;
    explicit Count(int& counter) : n(counter) { ++n; }
    ~Count() { --n; }
    Count(const Count&) = delete;
    Count& operator=(const Count&) = delete;
  } running(doEvents_);
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtDriver::Beep() { QApplication::beep(); }

}  // namespace zqt
