// A control's widget and the two ways between them: Refresh shows the control's state on the
// widget; the widget's signals run the control's gestures through the host (BindingHost.h).
#pragma once
#include <QElapsedTimer>
#include <QIcon>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Com/Variant.h"
#include "Controls/Control.h"
#include "Controls/TreeView.h"

class QAbstractItemView;
class QKeyEvent;
class QMenuBar;
class QModelIndex;
class QWidget;

namespace zqt {

class BindingHost;

inline QString Q(std::u16string_view s) {
  return QString(reinterpret_cast<const QChar*>(s.data()), static_cast<qsizetype>(s.size()));
}
inline std::u16string U(const QString& s) {
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size()));
}
// Text with the platform's line ends as Qt shows it.
QString Lines(std::u16string_view s);
// zcontrols::WithoutAccessKeys as Qt shows it.
QString WithoutAccessKeys(std::u16string_view caption);
// Twips to pixels on the screen (1,440 twips an inch).
int Px(double twips);
// Pixels on the screen to twips.
float TwipsOf(int px);
// The Qt cursor of a screen or form pointer (0 default .. 15 size-all; 12 the no-drop pointer);
// nullopt for the default pointer and for values without a shape of their own (99, custom).
std::optional<Qt::CursorShape> CursorOf(std::int16_t pointer);
// The platform's Button and Shift arguments from Qt's.
std::int16_t ButtonOf(Qt::MouseButton b);
std::int16_t ShiftOf(Qt::KeyboardModifiers m);
// A picture of an image list, a list item's icon or a toolbar button, by the name it is known by
// ("Closed", "Open", "File", "Connect", ...). Unknown names get a plain document picture.
QIcon PictureIcon(std::u16string_view name);
// The picture name an image reference stands for: a key as it is, an index through the list.
std::u16string PictureName(const zcom::Variant& image, zcontrols::ImageList* list);

// Type-ahead in a list or a tree: letters typed in quick succession make a prefix, and the row
// to go to is the next one whose text starts with it (case ignored), wrapping round; the first
// letter, or the same letter again, starts after the current row, a longer prefix at it.
class TypeAhead {
 public:
  // What a key adds to the prefix; empty for a key that does not search (no text, a control
  // character, Ctrl or Alt held).
  static QString TextOf(const QKeyEvent& key);
  // The 0-based row to go to among `count` rows (`current` is -1 when none), -1 when none matches.
  int Find(const QString& typed, int current, int count, const std::function<QString(int)>& textAt);

 private:
  QString prefix_;
  QElapsedTimer last_;
};

// Puts a list or tree view's current row (where it draws its focus mark, and where the keys start)
// on `preferred`, the row the control has focused, when valid; a view without one that has the
// keyboard focus gets the first row, so that it draws its mark. The selection, the scroll
// position and the form see nothing of it.
void MarkFocus(QAbstractItemView& view, const QModelIndex& preferred);
// Makes a list or tree view show plainly that it has the keyboard focus (FocusLook.cpp): a frame
// of the highlight colour, a solid mark around the current row, its selection in the highlight
// colour while the views without the focus show theirs in grey.
void ShowFocusPlainly(QAbstractItemView& view);
// Makes a menu bar that has the keyboard (after Escape out of one of its menus) show its current
// title as chosen, as it shows while that title's menu is open.
void ShowMenuBarFocusPlainly(QMenuBar& bar);

class Binding : public QObject {
 public:
  Binding(BindingHost& host, zcontrols::Control* control) : host_(host), control_(control) {}
  ~Binding() override;

  zcontrols::Control* Control() const { return control_; }
  QWidget* Widget() const { return widget_; }
  // Where the controls this control holds are put (a frame's inside, a tab strip's page).
  virtual QWidget* Page() const { return nullptr; }
  // Shows the control's state on its widget.
  void Refresh();
  // The form is going away: the control is not touched again.
  void Detach();
  bool Detached() const { return detached_; }
  // Whether the layout gave the widget a place (a widget without one stays hidden).
  void SetPlaced(bool placed) { placed_ = placed; }
  // Whether the widget lies wholly behind a sibling in front of it (a page of a tab strip that is
  // not the one in front): it then takes no input, neither focus nor access keys nor typing.
  void SetCovered(bool covered);
  // The events of the widgets the binding watches go to Filter, inside the guard (EntryGuard.h),
  // while the control is there; an error there lets the event go on to the widget.
  bool eventFilter(QObject* watched, QEvent* event) final;
  // Whether a change shows at once rather than when events next run (progress bars).
  virtual bool Immediate() const { return false; }
  // What changed in the tree this binding shows, as the tree reports it (tree views only).
  virtual void TreeReport(const zcontrols::Node*, zcontrols::TreeChange) {}

 protected:
  virtual void Sync() = 0;
  virtual void OnDetach() {}
  // An event of a watched widget (installEventFilter(this)); true when the binding took it.
  virtual bool Filter(QObject*, QEvent*) { return false; }
  // Runs a gesture unless the control is gone.
  void Act(const std::function<void()>& gesture);

  BindingHost& host_;
  zcontrols::Control* control_;
  QWidget* widget_ = nullptr;
  bool detached_ = false;
  bool placed_ = true;
  bool covered_ = false;
  long zstamp_ = 0;  // the control's place in front of or behind its siblings, as last shown
};

// The binding of a control, or nullptr for a kind without a widget of its own (a menu lives in
// the menu bar; the save dialog and the content-type control have no visible part).
std::unique_ptr<Binding> MakeBinding(BindingHost& host, zcontrols::Control& control, QWidget* parent);
std::unique_ptr<Binding> MakeIntrinsicBinding(BindingHost& host, zcontrols::Control& control, QWidget* parent);
std::unique_ptr<Binding> MakeCommonBinding(BindingHost& host, zcontrols::Control& control, QWidget* parent);
// A tree view that is an object of the form, or the tree of a tree-view control (`control`).
std::unique_ptr<Binding> MakeTreeBinding(BindingHost& host, zcontrols::TreeView& tree, QWidget* parent,
                                         zcontrols::Control* control = nullptr);
// Controls that never have a widget.
bool IsWindowless(const zcontrols::Control& control);

}  // namespace zqt
