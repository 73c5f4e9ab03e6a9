/*
 * Implements the intrinsic controls' setters and user gestures. Setters call NotifyChanged for
 * each control they touch, then raise Change or Click when the value differs. The text box passes
 * every edit, whether from SetText, SetSelText, keys or pastes, through Fitting, so the text stays
 * within MaxLength and is not cut inside a CR LF pair or a surrogate pair. The User* members check
 * InputEnabled and Visible before acting.
 */
#include "Intrinsic.h"

#include <algorithm>

#include "Com/ComError.h"
#include "Text/TextCompare.h"

namespace zcontrols {

namespace {
[[noreturn]] void InvalidValue() { throw zcom::ComError(380, "Invalid property value"); }
}  // namespace

// ---- TextBox

void TextBox::SetText(std::u16string t) {
  // The text is cut to MaxLength before the comparison, so a text that differed only past the
  // limit raises no Change. The caret reset and NotifyChanged happen even when the text is
  // unchanged.
  t.resize(Fitting(t, 0));
  selStart_ = 0;
  selLength_ = 0;
  NotifyChanged(*this);
  if (t == text_) return;
  text_ = std::move(t);
  Change();
}

std::u16string TextBox::DisplayText() const {
  if (passwordChar_.empty()) return text_;
  // There is one mask character per UTF-16 unit, so a surrogate pair shows as two, and only the
  // first unit of PasswordChar is used.
  return std::u16string(text_.size(), passwordChar_[0]);
}

void TextBox::SetSelStart(std::int32_t s) {
  selStart_ = std::clamp<std::int32_t>(s, 0, static_cast<std::int32_t>(text_.size()));
  selLength_ = 0;
  NotifyChanged(*this);
}

void TextBox::SetSelLength(std::int32_t n) {
  // With a 10-unit text and SelStart 7, a request for 5 gives 3 and a negative request gives 0.
  selLength_ = std::clamp<std::int32_t>(n, 0, static_cast<std::int32_t>(text_.size()) - selStart_);
  NotifyChanged(*this);
}

void TextBox::SetMaxLength(std::int32_t n) {
  if (n < 0) InvalidValue();
  maxLength_ = n;
  NotifyChanged(*this);
  // A limit of 0 means none, so Fitting then keeps the whole text. A smaller limit keeps the
  // text's start and pulls the selection back inside it before Change.
  const std::size_t fits = Fitting(text_, 0);
  if (fits == text_.size()) return;
  text_.resize(fits);
  selStart_ = std::min(selStart_, static_cast<std::int32_t>(fits));
  selLength_ = std::min(selLength_, static_cast<std::int32_t>(fits) - selStart_);
  Change();
}

void TextBox::Replace(std::int32_t start, std::int32_t length, const std::u16string& given) {
  // The room is the limit minus what stays outside the replaced range. With MaxLength 5, text
  // "abc", no selection and given "d\r\ne", the room is 2, and since "\r\n" would be split, only
  // "d" goes in.
  const std::u16string_view with =
      std::u16string_view(given).substr(0, Fitting(given, text_.size() - static_cast<std::size_t>(length)));
  // Edited in place: a key typed at the end of a long text costs what it adds, not the text.
  const bool changed = text_.compare(static_cast<std::size_t>(start), static_cast<std::size_t>(length), with) != 0;
  if (changed) text_.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(length), with);
  // The caret lands after the inserted text even when nothing changed, so typing over a selected
  // character with the same one still moves on.
  selStart_ = start + static_cast<std::int32_t>(with.size());
  selLength_ = 0;
  NotifyChanged(*this);
  if (!changed) return;
  Change();
}

void TextBox::SetSelText(const std::u16string& t) { Replace(selStart_, selLength_, t); }

namespace {
// Whether a and b, in this order, make one character: CR LF, or a surrogate pair.
bool OneCharacter(char16_t a, char16_t b) {
  return (a == u'\r' && b == u'\n') || (a >= 0xD800 && a <= 0xDBFF && b >= 0xDC00 && b <= 0xDFFF);
}
}  // namespace

std::size_t TextBox::Fitting(std::u16string_view t, std::size_t kept) const {
  if (maxLength_ == 0) return t.size();
  // kept is clamped to the limit so the unsigned subtraction cannot wrap. The room is then 0 when
  // the kept text already fills the box.
  const std::size_t room = static_cast<std::size_t>(maxLength_) - std::min<std::size_t>(kept, maxLength_);
  if (t.size() <= room) return t.size();
  // Never half a character: a line end written CR LF, or a character of two UTF-16 units.
  return room > 0 && OneCharacter(t[room - 1], t[room]) ? room - 1 : room;
}

std::int32_t LengthOfCharacterBefore(std::u16string_view text, std::int32_t at) {
  const auto end = static_cast<std::size_t>(std::clamp<std::int32_t>(at, 0, static_cast<std::int32_t>(text.size())));
  if (end == 0) return 0;
  return end >= 2 && OneCharacter(text[end - 2], text[end - 1]) ? 2 : 1;
}

std::int32_t LengthOfCharacterAt(std::u16string_view text, std::int32_t at) {
  const auto start = static_cast<std::size_t>(std::clamp<std::int32_t>(at, 0, static_cast<std::int32_t>(text.size())));
  if (start == text.size()) return 0;
  return start + 1 < text.size() && OneCharacter(text[start], text[start + 1]) ? 2 : 1;
}

bool TextBox::UserKey(std::int16_t keyAscii) { return Key(keyAscii, false); }

bool TextBox::Key(std::int16_t keyAscii, bool backspaceIsText) {
  if (!InputEnabled() || !Visible()) return false;
  KeyPress(keyAscii);
  // KeyPress takes the key by reference, so a handler may change or zero it. A zeroed key returns
  // true unless the box is locked; a locked box raises KeyPress and then refuses.
  if (keyAscii == 0 || locked_) return !locked_;
  if (keyAscii == 8 && !backspaceIsText) {
    if (selLength_ > 0) {
      Replace(selStart_, selLength_, u"");
    } else if (selStart_ > 0) {
      // The character before the caret goes whole: a line end (CR LF), or a character of two
      // UTF-16 units, would otherwise leave half of itself behind (a lone CR that still shows as a
      // line break, a lone surrogate).
      const std::int32_t n = LengthOfCharacterBefore(text_, selStart_);
      Replace(selStart_ - n, n, u"");
    }
  } else if (keyAscii == 13 || keyAscii == 10) {
    // Enter and Ctrl+Enter alike: a line end in a multi-line box, nothing in a single-line one.
    if (multiLine_) Replace(selStart_, selLength_, u"\r\n");
  } else {
    Replace(selStart_, selLength_, std::u16string(1, static_cast<char16_t>(keyAscii)));
  }
  return true;
}

bool TextBox::UserType(const std::u16string& text) { return Type(text, false); }

bool TextBox::UserPaste(const std::u16string& text) { return Type(text, true); }

bool TextBox::Type(const std::u16string& text, bool backspaceIsText) {
  if (!InputEnabled() || !Visible() || locked_) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // CR LF is one press of Enter (one line end), not Enter and then a line feed.
    if (text[i] == u'\n' && i > 0 && text[i - 1] == u'\r') continue;
    // A character of two UTF-16 units goes whole or not at all: what follows it stays out too.
    if (maxLength_ > 0 && i + 1 < text.size() && text[i] != u'\r' && OneCharacter(text[i], text[i + 1]) &&
        text_.size() - static_cast<std::size_t>(selLength_) + 2 > static_cast<std::size_t>(maxLength_))
      break;
    // Each unit goes through Key, so KeyPress is raised once per unit, and with backspaceIsText a
    // pasted backspace is inserted rather than erasing.
    Key(static_cast<std::int16_t>(text[i]), backspaceIsText);
  }
  return true;
}

bool TextBox::UserClear() {
  if (!InputEnabled() || !Visible() || locked_) return false;
  selStart_ = 0;
  // Selecting the whole text makes the backspace delete all of it. With an empty text nothing is
  // deleted, but KeyPress is still raised.
  selLength_ = static_cast<std::int32_t>(text_.size());
  return UserKey(8);
}

// ---- buttons

bool CommandButton::UserClick() {
  if (!InputEnabled() || !Visible()) return false;
  Click();
  return true;
}

void CheckBox::SetValue(std::int16_t v) {
  if (v < vbUnchecked || v > vbGrayed) InvalidValue();
  if (v == value_) return;
  value_ = v;
  NotifyChanged(*this);
  Click();
}

bool CheckBox::UserClick() {
  if (!InputEnabled() || !Visible()) return false;
  SetValue(value_ == vbChecked ? vbUnchecked : vbChecked);
  return true;
}

void OptionButton::Select() {
  // Only options sharing this container are cleared. An option with no container clears no other.
  if (ControlContainer* group = Container()) {
    for (Control* c : group->Children()) {
      if (auto* o = dynamic_cast<OptionButton*>(c); o && o != this && o->value_) {
        o->value_ = false;
        NotifyChanged(*o);
      }
    }
  }
  value_ = true;
  NotifyChanged(*this);
}

void OptionButton::SetValue(bool on) {
  // Clearing raises no Click and touches no other option.
  if (!on) {
    value_ = false;
    NotifyChanged(*this);
    return;
  }
  if (value_) return;
  Select();
  Click();
}

bool OptionButton::UserClick() {
  if (!InputEnabled() || !Visible()) return false;
  Select();
  Click();
  return true;
}

// ---- ComboBox

const ComboBox::Item& ComboBox::At(int index) const {
  if (index < 0 || index >= ListCount()) InvalidValue();
  return items_[index];
}

void ComboBox::AddItem(const std::u16string& text, int index) {
  // Any negative index appends or does a sorted insert, while an index above ListCount raises 380.
  if (index > ListCount()) InvalidValue();
  if (index < 0) {
    index = ListCount();
    if (sorted_) {
      // upper_bound puts the new item after every item that compares equal, so equal texts keep
      // the order they were added in.
      auto it = std::upper_bound(items_.begin(), items_.end(), text, [](const std::u16string& t, const Item& i) {
        return ztext::CompareTextNoCase(t, i.text) < 0;
      });
      index = static_cast<int>(it - items_.begin());
    }
  }
  items_.insert(items_.begin() + index, Item{text, 0});
  // ListIndex stays on the same item when the new one goes in at or before it.
  if (listIndex_ >= index) ++listIndex_;
  newIndex_ = index;
  NotifyChanged(*this);
}

void ComboBox::RemoveItem(int index) {
  At(index);
  items_.erase(items_.begin() + index);
  // Removing the selected item clears the selection and the text without raising Click or Change.
  if (listIndex_ == index) {
    listIndex_ = -1;
    text_.clear();
  } else if (listIndex_ > index) {
    --listIndex_;
  }
  NotifyChanged(*this);
}

void ComboBox::Clear() {
  items_.clear();
  listIndex_ = -1;
  newIndex_ = -1;
  text_.clear();
  NotifyChanged(*this);
}

const std::u16string& ComboBox::List(int index) const { return At(index).text; }
std::int32_t ComboBox::ItemData(int index) const { return At(index).data; }
void ComboBox::SetItemData(int index, std::int32_t data) {
  At(index);
  items_[index].data = data;
}

void ComboBox::SetListIndex(int index) {
  if (index < -1 || index >= ListCount()) InvalidValue();
  if (index == listIndex_) return;
  listIndex_ = index;
  text_ = index >= 0 ? items_[index].text : u"";
  NotifyChanged(*this);
  Click();
}

void ComboBox::SetText(const std::u16string& t) {
  // Matching is exact and case-sensitive, and the first equal item wins. SetListIndex raises Click
  // only when the index moves.
  for (int i = 0; i < ListCount(); ++i) {
    if (items_[i].text == t) {
      SetListIndex(i);
      return;
    }
  }
  // A drop-down list accepts only its items' texts; any other text raises 380.
  if (style_ == vbComboDropdownList) InvalidValue();
  listIndex_ = -1;
  NotifyChanged(*this);
  if (t == text_) return;
  text_ = t;
  Change();
}

bool ComboBox::UserSelect(int index) {
  if (!InputEnabled() || !Visible() || index < 0 || index >= ListCount()) return false;
  SetListIndex(index);
  return true;
}

// ---- Menu

bool Menu::UserClick() {
  if (!InputEnabled() || !Visible() || caption_ == u"-") return false;
  Click();
  return true;
}

}  // namespace zcontrols
