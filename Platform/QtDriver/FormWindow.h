// The top-level window of one loaded form: its widgets, their layout, its menu bar and the
// close box.
#pragma once
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "BindingHost.h"
#include "Forms/Form.h"

class QKeyEvent;
class QMenuBar;
class QLayout;
class QBoxLayout;

namespace zqt {

class Binding;

class FormWindow : public QWidget {
 public:
  FormWindow(BindingHost& host, zforms::Form& form);
  ~FormWindow() override;

  zforms::Form& Form() const { return *form_; }
  // The face of a form that names none: the platform's default, 8 points.
  static QFont DefaultFont();
  // Creates the widgets of controls that have none yet (all of them the first time).
  void AddMissing();
  // Shows the form's caption, font, enabled state and pointer.
  void SyncForm();
  // Rebuilds the menu bar from the form's top-level menus.
  void SyncMenus();
  // The form has unloaded: every binding lets go of its control; the window goes.
  void Detach();
  bool Detached() const { return detached_; }
  // Lets only widgets that are not wholly behind a sibling take input.
  void SyncCovered();
  // Shows the window (centred the first time, modal when asked).
  void ShowWindow(bool modal);
  // Whether the widgets of the form's controls exist (controls added later join at the next flush).
  bool Built() const { return built_; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  // Escape is the close box.
  void keyPressEvent(QKeyEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void Bind(zcontrols::ControlContainer& box, QWidget* parent);
  // Binds a menu and its items to `shared` (a new binding of its own when nullptr).
  void BindMenu(zcontrols::Menu& menu, Binding* shared);
  void Place();
  QLayout* Build(const zforms::Arrangement& a, QWidget* parent);
  void AddItem(QBoxLayout* into, const zforms::Arrangement& a, QWidget* parent);
  QWidget* WidgetFor(const zforms::Arrangement& a, QWidget* parent);
  void SetBuddies(zcontrols::ControlContainer& box);
  // Tab and Shift+Tab go through the controls as the window lays them out.
  void OrderTabs();
  // The close box: asks the form when events next run; it may refuse.
  void AskClose();
  // A key no widget took: Escape (the close box), Enter (the default button). False when neither.
  bool TakeKey(const QKeyEvent* e);
  // The window became the active one: the platform speaks its form's language, and the form
  // hears of it when events next run.
  void Activated();
  // Gives the focus to the first control that Tab reaches, past a tab strip (whose keys only
  // change the page), when nothing has it yet: a window opens ready for typing in its first field.
  void FocusFirstField();

  BindingHost& host_;
  BindingRegistry& bound_;
  zforms::Form* form_;
  QMenuBar* menuBar_ = nullptr;
  QWidget* client_ = nullptr;
  std::vector<std::unique_ptr<Binding>> bindings_;
  std::vector<Subject> mentioned_;
  std::vector<QPointer<QWidget>> tabOrder_;  // the widgets that take the focus, in the layout's order
  bool built_ = false;
  bool placedInTwips_ = false;
  bool shownOnce_ = false;
  bool detached_ = false;
};

}  // namespace zqt
