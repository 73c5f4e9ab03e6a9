// Checks of a form's real window for the layout tests, and its screenshot.
#pragma once
#include <string>
#include <vector>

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

}  // namespace zqt::testing
