// The intrinsic controls: label, text box, command button, frame, check box, option button,
// combo box and menu. Property setters raise the events the platform raises for them; the
// User* members are what a user's gesture does (refused, returning false, when the control
// cannot take input).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Control.h"

namespace zcontrols {

class Label : public Control {
 public:
  using Control::Control;
  const std::u16string& Caption() const { return caption_; }
  void SetCaption(std::u16string c) {
    caption_ = std::move(c);
    NotifyChanged(*this);
  }

 private:
  std::u16string caption_;
};

// How many UTF-16 units the character that ends at `at` (before the caret), or starts at `at`
// (after it), takes in a text box's text: 2 for a line end written CR LF and for a character of
// two UTF-16 units, else 1; 0 at the start (before) or the end (after) of the text.
std::int32_t LengthOfCharacterBefore(std::u16string_view text, std::int32_t at);
std::int32_t LengthOfCharacterAt(std::u16string_view text, std::int32_t at);

class TextBox : public Control {
 public:
  using Control::Control;

  const std::u16string& Text() const { return text_; }
  // Raises Change when the text differs; the caret goes to the start.
  void SetText(std::u16string t);
  bool Locked() const { return locked_; }
  void SetLocked(bool on) {
    locked_ = on;
    NotifyChanged(*this);
  }
  bool MultiLine() const { return multiLine_; }
  void SetMultiLine(bool on) {
    multiLine_ = on;
    NotifyChanged(*this);
  }
  // The character shown for every typed one ("" = the text itself).
  const std::u16string& PasswordChar() const { return passwordChar_; }
  void SetPasswordChar(std::u16string c) {
    passwordChar_ = std::move(c);
    NotifyChanged(*this);
  }
  // What the box shows: the text, or one PasswordChar per character.
  std::u16string DisplayText() const;
  // How many UTF-16 units the text holds at most; 0 (the default) sets no limit. What goes past it
  // is cut off, from code as from the user: a paste keeps what fits, a key typed into a full box
  // types nothing, a longer Text (and a smaller limit) keeps the text's start. Below 0: error 380.
  std::int32_t MaxLength() const { return maxLength_; }
  void SetMaxLength(std::int32_t n);

  std::int32_t SelStart() const { return selStart_; }
  void SetSelStart(std::int32_t s);  // clamped to the text; clears the selection
  std::int32_t SelLength() const { return selLength_; }
  void SetSelLength(std::int32_t n);  // clamped to the text after SelStart
  std::u16string SelText() const { return text_.substr(selStart_, selLength_); }
  // Replaces the selection (an insertion when empty); raises Change when that changes the text.
  void SetSelText(const std::u16string& t);

  // One key typed by the user: KeyPress first (a handler that sets the key to 0 discards it),
  // then the edit (8 = backspace; 13 or 10 = a line end in a multi-line box, nothing in a
  // single-line one) and Change. False when the box is disabled or locked.
  bool UserKey(std::int16_t keyAscii);
  // Each character of the text as a key; a CR LF pair is one key 13 (Enter), and a lone CR or LF
  // is a line end too.
  bool UserType(const std::u16string& text);
  // A text the user pastes (or drops): as UserType, but a backspace character in it is put in as a
  // character, as any other is; a paste erases nothing outside the selection.
  bool UserPaste(const std::u16string& text);
  // Select all and delete, as the user would.
  bool UserClear();

  Event<> Change;
  Event<std::int16_t&> KeyPress;

 private:
  void Replace(std::int32_t start, std::int32_t length, const std::u16string& given);
  // UserKey, and UserType, with key 8 either the Backspace key or a character of a pasted text.
  bool Key(std::int16_t keyAscii, bool backspaceIsText);
  bool Type(const std::u16string& text, bool backspaceIsText);
  // How much of `t` fits in the box when `kept` units of the text stay beside it.
  std::size_t Fitting(std::u16string_view t, std::size_t kept) const;
  std::u16string text_;
  std::int32_t maxLength_ = 0;
  bool locked_ = false;
  bool multiLine_ = false;
  std::u16string passwordChar_;
  std::int32_t selStart_ = 0;
  std::int32_t selLength_ = 0;
};

class CommandButton : public Control {
 public:
  using Control::Control;
  const std::u16string& Caption() const { return caption_; }
  void SetCaption(std::u16string c) {
    caption_ = std::move(c);
    NotifyChanged(*this);
  }
  // The name of the picture the button shows beside (or instead of) its caption; empty: none.
  const std::u16string& Picture() const { return picture_; }
  void SetPicture(std::u16string name) {
    picture_ = std::move(name);
    NotifyChanged(*this);
  }
  // The dialog's default button: Enter presses it wherever the focus is, but on another button
  // (which Enter presses itself) or in a multi-line text box (where Enter breaks the line).
  bool Default() const { return default_; }
  void SetDefault(bool on) {
    default_ = on;
    NotifyChanged(*this);
  }
  bool UserClick();

  Event<> Click;

 private:
  std::u16string caption_;
  std::u16string picture_;
  bool default_ = false;
};

// A frame: a caption around the controls it holds.
class Frame : public Control, public ControlContainer {
 public:
  using Control::Control;
  const std::u16string& Caption() const { return caption_; }
  void SetCaption(std::u16string c) {
    caption_ = std::move(c);
    NotifyChanged(*this);
  }
  bool InputEnabled() const override { return Control::InputEnabled(); }

 private:
  std::u16string caption_;
};

inline constexpr std::int16_t vbUnchecked = 0;
inline constexpr std::int16_t vbChecked = 1;
inline constexpr std::int16_t vbGrayed = 2;

class CheckBox : public Control {
 public:
  using Control::Control;
  const std::u16string& Caption() const { return caption_; }
  void SetCaption(std::u16string c) {
    caption_ = std::move(c);
    NotifyChanged(*this);
  }
  std::int16_t Value() const { return value_; }
  // Raises Click when the value changes, from code as from the user.
  void SetValue(std::int16_t v);
  // Checked becomes unchecked, anything else checked.
  bool UserClick();

  Event<> Click;

 private:
  std::u16string caption_;
  std::int16_t value_ = vbUnchecked;
};

// Option buttons in one container form one group: selecting one clears the others.
class OptionButton : public Control {
 public:
  using Control::Control;
  const std::u16string& Caption() const { return caption_; }
  void SetCaption(std::u16string c) {
    caption_ = std::move(c);
    NotifyChanged(*this);
  }
  bool Value() const { return value_; }
  // True clears the other options of the group and raises Click when it was False.
  void SetValue(bool on);
  // Selects the option and raises Click (also when it was selected already).
  bool UserClick();

  Event<> Click;

 private:
  void Select();
  std::u16string caption_;
  bool value_ = false;
};

inline constexpr std::int16_t vbComboDropdown = 0;
inline constexpr std::int16_t vbComboDropdownList = 2;

class ComboBox : public Control {
 public:
  using Control::Control;
  std::int16_t Style() const { return style_; }
  void SetStyle(std::int16_t s) {
    style_ = s;
    NotifyChanged(*this);
  }
  // Sorted lists insert every added item at its place by text (case ignored).
  bool Sorted() const { return sorted_; }
  void SetSorted(bool on) { sorted_ = on; }

  // Index -1 appends (or, when Sorted, inserts in order).
  void AddItem(const std::u16string& text, int index = -1);
  void RemoveItem(int index);
  void Clear();
  int ListCount() const { return static_cast<int>(items_.size()); }
  const std::u16string& List(int index) const;
  std::int32_t ItemData(int index) const;
  void SetItemData(int index, std::int32_t data);
  int NewIndex() const { return newIndex_; }

  int ListIndex() const { return listIndex_; }
  // -1 to ListCount-1 (else error 380); the text follows; raises Click when it changes.
  void SetListIndex(int index);
  const std::u16string& Text() const { return text_; }
  // Selects the item with exactly this text, else (editable style) keeps the text with no item.
  void SetText(const std::u16string& t);
  // The user picks an item from the list.
  bool UserSelect(int index);

  Event<> Click;
  Event<> Change;

 private:
  struct Item {
    std::u16string text;
    std::int32_t data = 0;
  };
  const Item& At(int index) const;
  std::vector<Item> items_;
  std::int16_t style_ = vbComboDropdown;
  bool sorted_ = false;
  int listIndex_ = -1;
  int newIndex_ = -1;
  std::u16string text_;
};

// A menu title or item; a title holds its items (Hold), so disabling it cuts them off.
class Menu : public Control, public ControlContainer {
 public:
  using Control::Control;
  const std::u16string& Caption() const { return caption_; }
  void SetCaption(std::u16string c) {
    caption_ = std::move(c);
    NotifyChanged(*this);
  }
  bool Checked() const { return checked_; }
  void SetChecked(bool on) {
    checked_ = on;
    NotifyChanged(*this);
  }
  bool InputEnabled() const override { return Control::InputEnabled(); }
  // The user picks the item: refused when it, or a menu above it, is disabled, when it is a
  // separator ("-"), or when it is hidden.
  bool UserClick();

  Event<> Click;

 private:
  std::u16string caption_;
  bool checked_ = false;
};

}  // namespace zcontrols
