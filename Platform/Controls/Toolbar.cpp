/*
 * Implements the 1-based item collections of the toolbar, status bar and tab strip, and the entry
 * points that turn a user's click into events. Each collection owns its items through unique_ptr
 * and returns references into them. Each item gets a non-owning pointer to its control when it is
 * added, and its setters use that pointer to report changes. A bad index raises ComError 35600
 * through IndexOutOfBounds.
 */
#include "Toolbar.h"

#include "Com/ComError.h"

namespace zcontrols {

namespace {
[[noreturn]] void IndexOutOfBounds() { throw zcom::ComError(35600, "Index out of bounds"); }
}  // namespace

ToolbarButton& ToolbarButtons::Add(int index, std::u16string key, std::u16string caption, std::int16_t style,
                                   zcom::Variant image) {
  // -1 means append: with 3 buttons the index becomes 4.
  if (index == -1) index = Count() + 1;
  if (index < 1 || index > Count() + 1) IndexOutOfBounds();
  if (!key.empty()) {
    for (auto& b : buttons_) {
      // Keys compare exactly, and empty keys may repeat.
      if (b->key_ == key) throw zcom::ComError(35602, "Key is not unique in collection");
    }
  }
  auto b = std::make_unique<ToolbarButton>();
  b->key_ = std::move(key);
  b->caption_ = std::move(caption);
  b->style_ = style;
  b->image_ = std::move(image);
  b->owner_ = owner_;
  // The reference is taken before b is moved into the vector and left empty.
  auto& ref = *b;
  buttons_.insert(buttons_.begin() + (index - 1), std::move(b));
  // Every button after the insertion point shifts by one, so all indexes are rewritten: inserting
  // at 2 among three buttons turns the old second button into the third.
  for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->index_ = static_cast<int>(i) + 1;
  if (owner_) NotifyChanged(*owner_);
  return ref;
}

ToolbarButton& ToolbarButtons::operator()(int index) const {
  if (index < 1 || index > Count()) IndexOutOfBounds();
  return *buttons_[index - 1];
}

ToolbarButton& ToolbarButtons::Item(const std::u16string& key) const {
  for (auto& b : buttons_) {
    if (!key.empty() && b->key_ == key) return *b;
  }
  throw zcom::ComError(35601, "Element not found");
}

bool Toolbar::UserClickButton(int index) {
  if (!InputEnabled() || !Visible() || index < 1 || index > buttons_.Count()) return false;
  ToolbarButton& b = buttons_(index);
  // Separators and placeholders never raise ButtonClick.
  if (!b.Enabled() || !b.Visible() || b.Style() == tbrSeparator || b.Style() == tbrPlaceholder) return false;
  ButtonClick(b);
  return true;
}

Panel& StatusBar::AddPanel(std::u16string key, std::u16string text, std::int16_t style) {
  auto p = std::make_unique<Panel>();
  p->index_ = PanelCount() + 1;
  p->key_ = std::move(key);
  p->text_ = std::move(text);
  p->style_ = style;
  p->owner_ = this;
  panels_.push_back(std::move(p));
  NotifyChanged(*this);
  return *panels_.back();
}

Panel& StatusBar::Panels(int index) const {
  if (index < 1 || index > PanelCount()) IndexOutOfBounds();
  return *panels_[index - 1];
}

Tab& TabStrip::AddTab(std::u16string key, std::u16string caption, zcom::Variant image) {
  auto t = std::make_unique<Tab>();
  t->index_ = TabCount() + 1;
  t->key_ = std::move(key);
  t->caption_ = std::move(caption);
  t->image_ = std::move(image);
  t->owner_ = this;
  tabs_.push_back(std::move(t));
  // Only the first tab added becomes selected here, and no Click is raised.
  if (!selected_) selected_ = tabs_.back().get();
  NotifyChanged(*this);
  return *tabs_.back();
}

Tab& TabStrip::Tabs(int index) const {
  if (index < 1 || index > TabCount()) IndexOutOfBounds();
  return *tabs_[index - 1];
}

void TabStrip::SetSelectedItem(Tab& tab) {
  // Reselecting the current tab raises neither a change nor Click.
  if (selected_ == &tab) return;
  selected_ = &tab;
  NotifyChanged(*this);
  Click();
}

bool TabStrip::UserClickTab(int index) {
  if (!InputEnabled() || !Visible() || index < 1 || index > TabCount()) return false;
  SetSelectedItem(Tabs(index));
  return true;
}

}  // namespace zcontrols
