// Toolbar, status bar and tab strip of the common controls.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Com/Variant.h"
#include "Control.h"

namespace zcontrols {

// Button styles kept in ToolbarButton::style_; UserClickButton ignores tbrSeparator and
// tbrPlaceholder buttons.
inline constexpr std::int16_t tbrDefault = 0;
inline constexpr std::int16_t tbrCheck = 1;
inline constexpr std::int16_t tbrButtonGroup = 2;
inline constexpr std::int16_t tbrSeparator = 3;
inline constexpr std::int16_t tbrPlaceholder = 4;

// Style bits of the toolbar window inside the control.
inline constexpr std::int32_t TBSTYLE_FLAT = 0x800;
inline constexpr std::int32_t TBSTYLE_TRANSPARENT = 0x8000;
inline constexpr std::int32_t CCS_NODIVIDER = 0x40;

// A button held by ToolbarButtons. Its key and index are set only by ToolbarButtons, a friend, and
// each setter reports a change to the owning control.
class ToolbarButton {
 public:
  int Index() const { return index_; }
  const std::u16string& Key() const { return key_; }
  const std::u16string& Caption() const { return caption_; }
  void SetCaption(std::u16string c) {
    caption_ = std::move(c);
    Touch();
  }
  std::int16_t Style() const { return style_; }
  void SetStyle(std::int16_t s) {
    style_ = s;
    Touch();
  }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on) {
    enabled_ = on;
    Touch();
  }
  bool Visible() const { return visible_; }
  void SetVisible(bool on) {
    visible_ = on;
    Touch();
  }
  const std::u16string& ToolTipText() const { return toolTip_; }
  void SetToolTipText(std::u16string t) {
    toolTip_ = std::move(t);
    Touch();
  }
  const zcom::Variant& Image() const { return image_; }
  void SetImage(zcom::Variant v) {
    image_ = std::move(v);
    Touch();
  }

 private:
  // Reports nothing for a button whose collection was built without an owner.
  void Touch() const {
    if (owner_) NotifyChanged(*owner_);
  }
  // Not owned; copied from the collection's owner when the button is added.
  const Control* owner_ = nullptr;
  friend class ToolbarButtons;
  // 1-based, and rewritten for every button on each Add.
  int index_ = 0;
  std::u16string key_, caption_, toolTip_;
  std::int16_t style_ = tbrDefault;
  bool enabled_ = true;
  bool visible_ = true;
  zcom::Variant image_;
};

// Buttons, 1-based.
class ToolbarButtons {
 public:
  // A collection built with the default nullptr owner adds buttons that report no changes.
  explicit ToolbarButtons(const Control* owner = nullptr) : owner_(owner) {}
  ToolbarButton& Add(int index = -1, std::u16string key = u"", std::u16string caption = u"",
                     std::int16_t style = tbrDefault, zcom::Variant image = zcom::Variant());
  int Count() const { return static_cast<int>(buttons_.size()); }
  ToolbarButton& operator()(int index) const;            // error 35600 outside 1..Count
  ToolbarButton& Item(const std::u16string& key) const;  // error 35601

 private:
  const Control* owner_;
  // unique_ptr keeps each button at a fixed address while the vector grows or shifts, so
  // references returned by Add keep naming the same button.
  std::vector<std::unique_ptr<ToolbarButton>> buttons_;
};

class Toolbar : public Control {
 public:
  using Control::Control;
  ToolbarButtons& Buttons() { return buttons_; }
  // The style word of the platform toolbar inside the control (flat, transparent, divider).
  std::int32_t WindowStyle() const { return windowStyle_; }
  void SetWindowStyle(std::int32_t s) {
    windowStyle_ = s;
    NotifyChanged(*this);
  }
  // Counts the calls and reports a change; RefreshCount reads the count.
  void Refresh() {
    ++refreshCount_;
    NotifyChanged(*this);
  }
  int RefreshCount() const { return refreshCount_; }
  // A click on a button: ButtonClick, unless the toolbar or the button is disabled or hidden, or
  // the button is a separator or placeholder.
  bool UserClickButton(int index);

  Event<ToolbarButton&> ButtonClick;

 private:
  // The toolbar passes itself, so edits through any of its buttons report to it.
  ToolbarButtons buttons_{this};
  std::int32_t windowStyle_ = 0;
  int refreshCount_ = 0;
};

// Panel styles kept in Panel::style_.
inline constexpr std::int16_t sbrText = 0;
inline constexpr std::int16_t sbrDate = 6;
inline constexpr std::int16_t sbrTime = 5;

// A status-bar panel. Its index, key and owner are set by StatusBar::AddPanel, a friend, and its
// setters report to that owner.
class Panel {
 public:
  int Index() const { return index_; }
  const std::u16string& Key() const { return key_; }
  const std::u16string& Text() const { return text_; }
  void SetText(std::u16string t) {
    text_ = std::move(t);
    Touch();
  }
  std::int16_t Style() const { return style_; }
  void SetStyle(std::int16_t s) {
    style_ = s;
    Touch();
  }

 private:
  void Touch() const {
    if (owner_) NotifyChanged(*owner_);
  }
  const Control* owner_ = nullptr;
  friend class StatusBar;
  // StatusBar offers no removal, so the index set when the panel is added stays equal to its
  // place.
  int index_ = 0;
  std::u16string key_, text_;
  std::int16_t style_ = sbrText;
};

class StatusBar : public Control {
 public:
  using Control::Control;
  Panel& AddPanel(std::u16string key = u"", std::u16string text = u"", std::int16_t style = sbrText);
  int PanelCount() const { return static_cast<int>(panels_.size()); }
  Panel& Panels(int index) const;  // 1-based; error 35600

 private:
  std::vector<std::unique_ptr<Panel>> panels_;
};

// A tab of a TabStrip. Its index, key and owner are set by TabStrip::AddTab, and its caption and
// image setters report to the strip.
class Tab {
 public:
  int Index() const { return index_; }
  const std::u16string& Key() const { return key_; }
  const std::u16string& Caption() const { return caption_; }
  void SetCaption(std::u16string c) {
    caption_ = std::move(c);
    Touch();
  }
  const zcom::Variant& Image() const { return image_; }
  void SetImage(zcom::Variant v) {
    image_ = std::move(v);
    Touch();
  }

 private:
  void Touch() const {
    if (owner_) NotifyChanged(*owner_);
  }
  const Control* owner_ = nullptr;
  friend class TabStrip;
  int index_ = 0;
  std::u16string key_, caption_;
  zcom::Variant image_;
};

class TabStrip : public Control {
 public:
  using Control::Control;
  // The first tab added becomes the selected one.
  Tab& AddTab(std::u16string key = u"", std::u16string caption = u"", zcom::Variant image = zcom::Variant());
  int TabCount() const { return static_cast<int>(tabs_.size()); }
  Tab& Tabs(int index) const;  // 1-based; error 35600
  // nullptr until the first tab is added.
  Tab* SelectedItem() const { return selected_; }
  // Selecting another tab raises Click.
  void SetSelectedItem(Tab& tab);
  // Returns false and does nothing when the strip is disabled or hidden or the index lies outside
  // 1..TabCount. Otherwise it selects the tab, which raises Click only if that tab was not already
  // selected.
  bool UserClickTab(int index);

  Event<> Click;

 private:
  std::vector<std::unique_ptr<Tab>> tabs_;
  // Not owned; points at a tab held in tabs_.
  Tab* selected_ = nullptr;
};

}  // namespace zcontrols
