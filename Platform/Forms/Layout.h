// Where a form's controls stand in its window, for a driver that shows real windows (the
// headless driver ignores it). The form fills its layout in its constructor, in one of two ways:
//
// - Positions: the client area's size and each control's place, in twips (1,440 an inch),
//   relative to its container (the form or a frame). The driver scales them to the screen.
//       Layout().SetClientSize(4680, 855);
//       Layout().Place(cmdOk.Design(), 3600, 480, 975, 300);
//
// - Words: the arrangement as the form's description says it, from which the driver builds
//   resizable layouts ("the toolbar runs across the top; below it the tab strip fills the
//   window" is TopToBottom({Show(toolbar), On(tabStrip, ..., 1)})).
//
// A stretch factor shares the room left over among the items of a row or column (0 = keep the
// natural size). Menus are not placed: the form's top-level menus form its menu bar.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Controls/Control.h"
#include "Controls/TreeView.h"

namespace zforms {

enum class BorderStyle : std::uint8_t {
  Sizable,      // a frame the user can resize
  FixedDialog,  // a fixed-size dialog frame
  None,         // no frame and no title bar
};

// How the window's frame looks.
struct WindowLook {
  BorderStyle border = BorderStyle::Sizable;
  bool controlBox = true;  // the close box (and window menu)
  bool minButton = true;
  bool maxButton = true;
  bool centred = true;  // centred on the screen when first shown
  // A fixed dialog without a title bar (no caption, no close box) keeps its frame.
  bool titleBar = true;
};

// One node of a word arrangement.
struct Arrangement {
  enum class Kind : std::uint8_t { Control, Tree, TopToBottom, LeftToRight, LabelledFields, On, Space };
  Kind kind = Kind::Space;
  zcontrols::Control* control = nullptr;  // Control, On (the frame or tab strip), LabelledFields labels
  zcontrols::TreeView* tree = nullptr;    // Tree
  std::vector<Arrangement> items;         // rows, columns, On's body (one item), LabelledFields (label, field pairs)
  int stretch = 0;
  std::u16string name;  // Tree: the name its widget goes by
};

// A control at its natural height (or filling what its stretch gives it).
Arrangement Show(zcontrols::Control& control, int stretch = 0);
// A tree view that is an object of the form rather than one of its controls.
Arrangement Show(zcontrols::TreeView& tree, int stretch = 0, std::u16string name = u"");
Arrangement TopToBottom(std::vector<Arrangement> items, int stretch = 0);
Arrangement LeftToRight(std::vector<Arrangement> items, int stretch = 0);
// Fields one under another, each with its label to its left; a label's access key moves the
// focus to its field.
Arrangement LabelledFields(std::vector<std::pair<zcontrols::Control*, zcontrols::Control*>> rows, int stretch = 0);
// A frame or a tab strip holding an arrangement (a tab strip holds it on its page).
Arrangement On(zcontrols::Control& container, Arrangement body, int stretch = 0);
// Room that takes what is left (pushes the next items to the far end).
Arrangement Space();

struct Twips {
  int left = 0, top = 0, width = 0, height = 0;
};

class FormLayout {
 public:
  WindowLook look;

  // Positions. The size is also the starting size of a word layout (0 = the driver's choice).
  void SetClientSize(int width, int height) {
    clientWidth_ = width;
    clientHeight_ = height;
  }
  int ClientWidth() const { return clientWidth_; }
  int ClientHeight() const { return clientHeight_; }
  void Place(const zcontrols::Control& control, int left, int top, int width, int height) {
    places_[&control] = Twips{left, top, width, height};
  }
  // The control's place, or nullptr when the form gave none.
  const Twips* PlaceOf(const zcontrols::Control& control) const {
    auto it = places_.find(&control);
    return it == places_.end() ? nullptr : &it->second;
  }

  // Words.
  void Arrange(Arrangement root) { words_ = std::move(root); }
  const std::optional<Arrangement>& Words() const { return words_; }

 private:
  int clientWidth_ = 0, clientHeight_ = 0;
  std::unordered_map<const zcontrols::Control*, Twips> places_;
  std::optional<Arrangement> words_;
};

}  // namespace zforms
