// Checks of a form's real window for the layout tests, and its screenshot.
#pragma once
#include <string>
#include <vector>

#include <QTreeView>
#include <QWidget>

#include "Forms/Form.h"
#include "QtDriver.h"

namespace zqt::testing {

// Loads the form and shows its window (not the form: its activation does not run), lets the window lay itself out, and
// returns what is wrong with it: a visible control without a widget of non-zero size inside the window, sibling widgets
// that overlap, a caption that does not fit its widget (font metrics), a window caption or a control text that differs
// from the model's. Empty when all is well. What lies wholly behind a sibling in front of it (the pages of a tab strip
// other than the one in front) is not seen, so not checked: bring it forward and check again.
std::vector<std::string> CheckWindow(QtDriver& driver, zforms::Form& form);

// Saves the window's picture as DIR/NAME.png when ZELMAR_SCREENSHOT_DIR names a folder.
void SaveScreenshot(QtDriver& driver, zforms::Form& form, const std::string& name);

// The layout test of one window: each problem CheckWindow finds is a test failure, then the
// window's picture is saved as `name` (see SaveScreenshot).
void ExpectLaidOut(QtDriver& driver, zforms::Form& form, const std::string& name);

// The controls the keyboard focus goes through in `window` when the person presses Tab (or
// Shift+Tab, `backwards`) again and again, from the control named `from` until the focus comes back
// there: each by its control's name (the tabs of a tab strip by the strip's; every option of an
// array by the array's). The keys are real key presses on the focused widget; the window is made
// the active one first.
std::vector<std::string> TabCycle(QWidget& window, const std::string& from, bool backwards = false);

// What keeps the current node of a tree view (or row of a list) from being read: "" when its
// picture and name lie inside the view (or, for a name wider than the view, its start), else what
// is out of sight.
std::string CurrentNameOutOfSight(const QTreeView& view);

// A Tab walk's list as the Shift+Tab walk from the same control gives it: the first, then the
// others backwards.
std::vector<std::string> Reversed(const std::vector<std::string>& cycle);

// The window's keyboard order is `walk` (from its first control, round to it again) with Tab, and
// the same backwards with Shift+Tab: each that differs is a test failure.
void ExpectTabOrder(QWidget& window, const std::vector<std::string>& walk);

}  // namespace zqt::testing
