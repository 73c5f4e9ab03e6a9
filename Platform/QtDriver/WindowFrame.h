// The frame of a fixed dialog without a title bar. Window systems give a window either their
// whole decoration or none, so such a window is frameless and draws the platform's raised dialog
// frame around its client area itself.
#pragma once

class QBoxLayout;
class QWidget;

namespace zqt {

// The frame's width in pixels on each side.
inline constexpr int kDialogFrame = 3;
// Insets the window's layout by the frame and draws the frame around it.
void DrawDialogFrame(QWidget& window, QBoxLayout& layout);

}  // namespace zqt
