// Widgets of the intrinsic controls: label, text box, button, frame, check box, option button,
// combo box, and the rich text box.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcutEvent>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include "Binding.h"
#include "ChordKeys.h"
#include "EntryGuard.h"
#include "Controls/Intrinsic.h"
#include "Controls/RichTextBox.h"
#include "Forms/Form.h"
#include "OneLineField.h"

namespace zqt {
namespace zc = zcontrols;

namespace {

// The place in twips the control's form gives it, or nullptr (a form laid out in words).
const zforms::Twips* PlaceOf(const zc::Control& c) {
  for (const zc::ControlContainer* box = c.Container(); box;) {
    if (auto* form = dynamic_cast<const zforms::Form*>(box)) return form->Layout().PlaceOf(c);
    auto* holder = dynamic_cast<const zc::Control*>(box);
    box = holder ? holder->Container() : nullptr;
  }
  return nullptr;
}

// A label wraps its caption only where its place holds two lines or more; a one-line label keeps
// one line, and when its caption is cut the whole of it shows as the tooltip (a long path does
// not push the window's layout).
class LabelBinding : public Binding {
 public:
  LabelBinding(BindingHost& d, zc::Label& c, QWidget* parent) : Binding(d, &c), label_(c) {
    auto* w = new QLabel(parent);
    w->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    w->setObjectName(Q(c.Name()));
    w->installEventFilter(this);
    widget_ = w;
  }
  void Sync() override {
    auto* w = static_cast<QLabel*>(widget_);
    // With a field to move to, the access key shows; otherwise the caption is plain text.
    w->setText(w->buddy() ? Lines(label_.Caption()) : WithoutAccessKeys(Lines(label_.Caption()).toStdU16String()));
    Fit();
  }

 private:
  bool Filter(QObject* o, QEvent* e) override {
    if (o != widget_ || detached_) return false;
    if (e->type() == QEvent::FontChange) Fit();
    if (e->type() == QEvent::Resize) ShowCut();
    return false;
  }
  void Fit() {
    auto* w = static_cast<QLabel*>(widget_);
    const QFontMetrics fm(w->font());
    const zforms::Twips* place = PlaceOf(label_);
    const bool wrap = place && Px(place->height) >= 2 * fm.lineSpacing();
    w->setWordWrap(wrap);
    // One line, even while empty, so that the layout does not move when a caption comes.
    const int line = fm.boundingRect(QRect(0, 0, 10000, 10000), Qt::TextWordWrap, QStringLiteral("Xg")).height();
    if (!wrap) w->setMinimumSize(1, std::max(line, fm.lineSpacing()));
    if (!place) w->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    ShowCut();
  }
  // The caption's whole text as the tooltip while the label cuts it (the control's own tooltip
  // otherwise).
  void ShowCut() {
    auto* w = static_cast<QLabel*>(widget_);
    const bool cut = !w->wordWrap() && QFontMetrics(w->font()).horizontalAdvance(w->text()) > w->width();
    w->setToolTip(cut && label_.ToolTipText().empty() ? WithoutAccessKeys(label_.Caption()) : Q(label_.ToolTipText()));
  }

  zc::Label& label_;
};

// The text box takes every key through the control's own key gesture (KeyPress, then the edit,
// then Change), and shows back what the control holds. Moving the caret or selecting with the
// mouse sets the control's selection.
template <class Edit>
class KeyRouter : public Edit {
 public:
  KeyRouter(QWidget* parent, std::function<bool(QKeyEvent*)> onKey) : Edit(parent), onKey_(std::move(onKey)) {}

 protected:
  // A key the control failed on is not the widget's either.
  void keyPressEvent(QKeyEvent* e) override {
    if (!Guarded(true, [&] { return onKey_(e); })) Edit::keyPressEvent(e);
  }
  std::function<bool(QKeyEvent*)> onKey_;
};

// A multi-line widget holds each line end as one character; the control's text holds CR LF (two)
// or a lone CR or LF (one). The text as the widget holds it, and positions from one to the other.
QString WidgetLines(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r') {
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      out += u'\n';
    } else {
      out += text[i];
    }
  }
  return Q(out);
}
int ToWidget(const std::u16string& text, std::int32_t at) {
  int position = 0;
  for (std::int32_t i = 0; i < at && i < static_cast<std::int32_t>(text.size()); ++i)
    if (!(text[i] == u'\n' && i > 0 && text[i - 1] == u'\r')) ++position;
  return position;
}
std::int32_t FromWidget(const std::u16string& text, int position) {
  std::size_t i = 0;
  for (int n = 0; n < position && i < text.size(); ++n)
    i += text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
  return static_cast<std::int32_t>(i);
}

// Where two texts differ: the length of the part they begin with and of the part they end with
// (never splitting a character of two UTF-16 units), the rest of each being what changed.
struct ChangedPart {
  qsizetype head = 0;
  qsizetype tail = 0;
};
ChangedPart ChangedBetween(const QString& before, const QString& now) {
  ChangedPart p;
  while (p.head < before.size() && p.head < now.size() && before[p.head] == now[p.head]) ++p.head;
  if (p.head > 0 && before[p.head - 1].isHighSurrogate()) --p.head;
  while (p.tail < before.size() - p.head && p.tail < now.size() - p.head &&
         before[before.size() - 1 - p.tail] == now[now.size() - 1 - p.tail])
    ++p.tail;
  if (p.tail > 0 && before[before.size() - p.tail].isLowSurrogate()) --p.tail;
  return p;
}

// Shows `now` in a multi-line widget by replacing only the part that changed, so that a key typed
// into a long text neither lays the whole of it out again nor moves the view away from where the
// person scrolled it. The widget keeps no undo step of it, as it kept none when the whole text
// was set.
void ShowChangedPart(QPlainTextEdit& w, const QString& now) {
  const QString before = w.toPlainText();
  const ChangedPart p = ChangedBetween(before, now);
  QTextDocument& document = *w.document();
  document.setUndoRedoEnabled(false);
  QTextCursor cursor(&document);
  cursor.setPosition(static_cast<int>(p.head));
  cursor.setPosition(static_cast<int>(before.size() - p.tail), QTextCursor::KeepAnchor);
  cursor.insertText(now.mid(p.head, now.size() - p.head - p.tail));
  document.setUndoRedoEnabled(true);
}

// A password field shows each character as the control's password character ("*"), where the
// style would draw its own.
class PasswordCharStyle : public QProxyStyle {
 public:
  explicit PasswordCharStyle(QChar shown) : shown_(shown) {}
  QChar Shown() const { return shown_; }
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* answer) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return shown_.unicode();
    return QProxyStyle::styleHint(hint, option, widget, answer);
  }

 private:
  QChar shown_;
};

class TextBoxBinding : public Binding {
 public:
  TextBoxBinding(BindingHost& d, zc::TextBox& c, QWidget* parent) : Binding(d, &c), box_(c) {
    multi_ = c.MultiLine();
    auto onKey = [this](QKeyEvent* e) { return Key(e); };
    if (multi_) {
      auto* w = new KeyRouter<QPlainTextEdit>(parent, onKey);
      w->setTabChangesFocus(true);  // Tab moves on, as in every dialog
      On(w, &QPlainTextEdit::cursorPositionChanged, this, [this] { PushSelection(); });
      On(w, &QPlainTextEdit::textChanged, this, [this, w] { TakeWidgetEdit(w->toPlainText()); });
      widget_ = w;
    } else {
      auto* w = new KeyRouter<QLineEdit>(parent, onKey);
      On(w, &QLineEdit::selectionChanged, this, [this] { PushSelection(); });
      On(w, &QLineEdit::cursorPositionChanged, this, [this] { PushSelection(); });
      On(w, &QLineEdit::textEdited, this, [this](const QString& now) { TakeWidgetEdit(now); });
      widget_ = w;
    }
    widget_->setObjectName(Q(c.Name()));
  }

  void Sync() override {
    syncing_ = true;
    const int start = box_.SelStart(), length = box_.SelLength();
    if (multi_) {
      auto* w = static_cast<QPlainTextEdit*>(widget_);
      const std::u16string shown = box_.DisplayText();
      QString text = WidgetLines(shown);
      if (w->toPlainText() != text) ShowChangedPart(*w, text);
      w->setReadOnly(box_.Locked());
      QTextCursor cursor = w->textCursor();
      cursor.setPosition(ToWidget(shown, start));
      cursor.setPosition(ToWidget(shown, start + length), QTextCursor::KeepAnchor);
      w->setTextCursor(cursor);
    } else {
      auto* w = static_cast<QLineEdit*>(widget_);
      ShowPasswordChar(*w);
      LimitLength(*w, box_.MaxLength());
      QString text = Q(box_.Text());
      if (w->text() != text) w->setText(text);
      w->setReadOnly(box_.Locked());
      if (length > 0)
        w->setSelection(start, length);
      else
        w->setCursorPosition(start);
    }
    syncing_ = false;
  }

 private:
  void ShowPasswordChar(QLineEdit& w) {
    const std::u16string& shown = box_.PasswordChar();
    if (!shown.empty()) {
      auto* style = dynamic_cast<PasswordCharStyle*>(w.style());
      if (!style || style->Shown() != QChar(shown.front())) {
        auto* made = new PasswordCharStyle(QChar(shown.front()));
        made->setParent(&w);
        w.setStyle(made);
        if (style) style->deleteLater();
      }
    }
    w.setEchoMode(shown.empty() ? QLineEdit::Normal : QLineEdit::Password);
  }

  void PushSelection() {
    if (syncing_ || detached_) return;
    int start = 0, length = 0;
    if (multi_) {
      QTextCursor c = static_cast<QPlainTextEdit*>(widget_)->textCursor();
      start = FromWidget(box_.Text(), c.selectionStart());
      length = FromWidget(box_.Text(), c.selectionEnd()) - start;
    } else {
      auto* w = static_cast<QLineEdit*>(widget_);
      start = w->hasSelectedText() ? w->selectionStart() : w->cursorPosition();
      length = w->hasSelectedText() ? static_cast<int>(w->selectedText().size()) : 0;
    }
    if (start == box_.SelStart() && length == box_.SelLength()) return;
    box_.SetSelStart(start);
    box_.SetSelLength(length);
  }

  // An edit the widget made by itself rather than through a key the box takes: its context menu's
  // Paste, Cut or Delete, a paste with the middle button, a drop. The same edit is made through the
  // control, as typed (the changed part selected, then the new text typed, or deleted), so the
  // control holds what the box shows, its KeyPress sees each character and a line end follows the
  // box's rule; then the box shows the control's text (it used to keep the widget's edit to itself).
  void TakeWidgetEdit(const QString& now) {
    if (syncing_ || detached_) return;
    const std::u16string text = box_.Text();
    const QString before = multi_ ? WidgetLines(box_.DisplayText()) : Q(text);
    if (now == before) return;
    const auto [head, tail] = ChangedBetween(before, now);
    const std::u16string typed = U(now.mid(head, now.size() - head - tail));
    const auto from = static_cast<std::int32_t>(multi_ ? FromWidget(text, static_cast<int>(head)) : head);
    const auto to = static_cast<std::int32_t>(multi_ ? FromWidget(text, static_cast<int>(before.size() - tail))
                                                     : before.size() - tail);
    Act([&] {
      box_.SetSelStart(from);
      box_.SetSelLength(to - from);
      if (!typed.empty())
        box_.UserPaste(typed);
      else if (to > from)
        box_.UserKey(8);
    });
    Refresh();
  }

  // True when the key was taken; false lets the widget move the caret (navigation, copying).
  bool Key(QKeyEvent* e) {
    if (detached_) return true;
    PushSelection();
    const auto mods = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (e->matches(QKeySequence::SelectAll)) {
      Act([&] {
        box_.SetSelStart(0);
        box_.SetSelLength(static_cast<std::int32_t>(box_.Text().size()));
      });
      return true;
    }
    if (e->matches(QKeySequence::Paste)) {
      std::u16string text = U(QApplication::clipboard()->text());
      Act([&] { box_.UserPaste(text); });
      return true;
    }
    if (e->matches(QKeySequence::Cut)) {
      // Nothing selected, nothing is cut (the key is no Backspace).
      if (box_.SelLength() == 0) return true;
      if (box_.PasswordChar().empty()) QApplication::clipboard()->setText(Q(box_.SelText()));
      Act([&] { box_.UserKey(8); });
      return true;
    }
    switch (e->key()) {
      case Qt::Key_Backspace: Act([&] { box_.UserKey(8); }); return true;
      case Qt::Key_Delete:
        Act([&] {
          // The character after the caret, whole (a line end written CR LF, a character of two
          // UTF-16 units).
          if (box_.SelLength() == 0) box_.SetSelLength(zc::LengthOfCharacterAt(box_.Text(), box_.SelStart()));
          if (box_.SelLength() > 0) box_.UserKey(8);
        });
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        if (!multi_) {
          e->ignore();  // the window's default button
          return true;
        }
        Act([&] { box_.UserKey(13); });
        return true;
      default: break;
    }
    if (IsChordText(*e)) {
      e->ignore();  // no access key took it: it types nothing, and goes on to the window
      return true;
    }
    QString text = e->text();
    // The first character whole: one of two UTF-16 units (an emoji) is as printable as any other.
    if (mods != 0 || text.isEmpty() || !QChar::isPrint(text.toUcs4().front())) return false;
    std::u16string typed = U(text);
    Act([&] {
      // A character of two UTF-16 units typed with one key goes whole, or not at all in a box
      // that has room for one unit only.
      if (typed.size() == 1)
        box_.UserKey(static_cast<std::int16_t>(typed.front()));
      else
        box_.UserType(typed);
    });
    return true;
  }

  zc::TextBox& box_;
  bool multi_ = false;
  bool syncing_ = false;
};

// An access key presses its button, check box or option button while the key is handled, as a
// click does. The widget's own answer shows the button pressed and clicks it a tenth of a second
// later, so a key typed just after the access key acted first (Alt+D then Down disallowed the
// folder below, and a second Alt+D within the tenth was lost). A key that several captions share
// is left to the widget, which moves the focus among them.
bool ClickOnAccessKey(QAbstractButton& button, QEvent* e) {
  if (e->type() != QEvent::Shortcut || static_cast<QShortcutEvent*>(e)->isAmbiguous()) return false;
  button.click();
  return true;
}

// A button: a click, Space or an access key presses it; so does Enter while it has the focus.
class ButtonBinding : public Binding {
 public:
  ButtonBinding(BindingHost& d, zc::CommandButton& c, QWidget* parent) : Binding(d, &c), button_(c) {
    auto* w = new QPushButton(parent);
    w->setAutoDefault(false);
    w->setObjectName(Q(c.Name()));
    On(w, &QPushButton::clicked, this, [this] { Act([this] { button_.UserClick(); }); });
    w->installEventFilter(this);
    widget_ = w;
  }
  void Sync() override {
    auto* w = static_cast<QPushButton*>(widget_);
    w->setText(Lines(button_.Caption()));
    w->setIcon(PictureIcon(button_.Picture()));
    w->setDefault(button_.Default());  // drawn as the dialog's default button
  }

 private:
  bool Filter(QObject* o, QEvent* e) override {
    if (o != widget_ || detached_) return false;
    if (ClickOnAccessKey(*static_cast<QPushButton*>(widget_), e)) return true;
    if (e->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if ((k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) ||
        (k->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) != Qt::NoModifier)
      return false;
    Act([this] { button_.UserClick(); });
    return true;
  }

  zc::CommandButton& button_;
};

class FrameBinding : public Binding {
 public:
  FrameBinding(BindingHost& d, zc::Frame& c, QWidget* parent) : Binding(d, &c), frame_(c) {
    auto* w = new QGroupBox(parent);
    w->setObjectName(Q(c.Name()));
    w->setAutoFillBackground(true);  // a frame in front hides what lies behind it
    widget_ = w;
  }
  QWidget* Page() const override { return widget_; }
  void Sync() override { static_cast<QGroupBox*>(widget_)->setTitle(Lines(frame_.Caption())); }

 private:
  zc::Frame& frame_;
};

class CheckBoxBinding : public Binding {
 public:
  CheckBoxBinding(BindingHost& d, zc::CheckBox& c, QWidget* parent) : Binding(d, &c), box_(c) {
    auto* w = new QCheckBox(parent);
    w->setTristate(true);
    w->setObjectName(Q(c.Name()));
    On(w, &QCheckBox::clicked, this, [this] { Act([this] { box_.UserClick(); }); });
    w->installEventFilter(this);
    widget_ = w;
  }
  void Sync() override {
    auto* w = static_cast<QCheckBox*>(widget_);
    w->setText(Lines(box_.Caption()));
    QSignalBlocker block(w);
    w->setCheckState(box_.Value() == zc::vbChecked  ? Qt::Checked
                     : box_.Value() == zc::vbGrayed ? Qt::PartiallyChecked
                                                    : Qt::Unchecked);
  }

 private:
  bool Filter(QObject* o, QEvent* e) override {
    return o == widget_ && !detached_ && ClickOnAccessKey(*static_cast<QCheckBox*>(widget_), e);
  }

  zc::CheckBox& box_;
};

class OptionBinding : public Binding {
 public:
  OptionBinding(BindingHost& d, zc::OptionButton& c, QWidget* parent) : Binding(d, &c), option_(c) {
    auto* w = new QRadioButton(parent);
    w->setAutoExclusive(false);  // the control keeps its group
    w->setObjectName(Q(c.Name()));
    On(w, &QRadioButton::clicked, this, [this] { Act([this] { option_.UserClick(); }); });
    w->installEventFilter(this);
    widget_ = w;
  }
  void Sync() override {
    auto* w = static_cast<QRadioButton*>(widget_);
    w->setText(Lines(option_.Caption()));
    QSignalBlocker block(w);
    w->setChecked(option_.Value());
  }

 private:
  bool Filter(QObject* o, QEvent* e) override {
    return o == widget_ && !detached_ && ClickOnAccessKey(*static_cast<QRadioButton*>(widget_), e);
  }

  zc::OptionButton& option_;
};

class ComboBinding : public Binding {
 public:
  ComboBinding(BindingHost& d, zc::ComboBox& c, QWidget* parent) : Binding(d, &c), combo_(c) {
    auto* w = new QComboBox(parent);
    w->setObjectName(Q(c.Name()));
    w->setInsertPolicy(QComboBox::NoInsert);
    On(w, &QComboBox::activated, this, [this](int i) { Act([&] { combo_.UserSelect(i); }); });
    widget_ = w;
  }
  void Sync() override {
    auto* w = static_cast<QComboBox*>(widget_);
    QSignalBlocker block(w);
    const bool editable = combo_.Style() != zc::vbComboDropdownList;
    if (w->isEditable() != editable) {
      w->setEditable(editable);
      if (editable) {
        LimitLength(*w->lineEdit(), 0);
        TypeNoChords(*w);
        TypeNoChords(*w->lineEdit());
        On(w->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) {
          std::u16string text = U(t);
          Act([&] { combo_.SetText(text); });
        });
      }
    }
    QStringList items;
    for (int i = 0; i < combo_.ListCount(); ++i) items << Q(combo_.List(i));
    QStringList shown;
    for (int i = 0; i < w->count(); ++i) shown << w->itemText(i);
    if (items != shown) {
      w->clear();
      w->addItems(items);
    }
    w->setCurrentIndex(combo_.ListIndex());
    if (editable && w->currentText() != Q(combo_.Text())) w->setEditText(Q(combo_.Text()));
  }

 private:
  zc::ComboBox& combo_;
};

class RichTextBinding : public Binding {
 public:
  RichTextBinding(BindingHost& d, zc::RichTextBox& c, QWidget* parent) : Binding(d, &c), box_(c) {
    auto* w = new QPlainTextEdit(parent);
    w->setReadOnly(true);
    w->setObjectName(Q(c.Name()));
    widget_ = w;
  }
  void Sync() override {
    auto* w = static_cast<QPlainTextEdit*>(widget_);
    QString text = Lines(box_.Text());
    if (w->toPlainText() != text) w->setPlainText(text);
  }

 private:
  zc::RichTextBox& box_;
};

}  // namespace

std::unique_ptr<Binding> MakeIntrinsicBinding(BindingHost& d, zc::Control& c, QWidget* parent) {
  if (auto* x = dynamic_cast<zc::Label*>(&c)) return std::make_unique<LabelBinding>(d, *x, parent);
  if (auto* x = dynamic_cast<zc::TextBox*>(&c)) return std::make_unique<TextBoxBinding>(d, *x, parent);
  if (auto* x = dynamic_cast<zc::CommandButton*>(&c)) return std::make_unique<ButtonBinding>(d, *x, parent);
  if (auto* x = dynamic_cast<zc::Frame*>(&c)) return std::make_unique<FrameBinding>(d, *x, parent);
  if (auto* x = dynamic_cast<zc::CheckBox*>(&c)) return std::make_unique<CheckBoxBinding>(d, *x, parent);
  if (auto* x = dynamic_cast<zc::OptionButton*>(&c)) return std::make_unique<OptionBinding>(d, *x, parent);
  if (auto* x = dynamic_cast<zc::ComboBox*>(&c)) return std::make_unique<ComboBinding>(d, *x, parent);
  if (auto* x = dynamic_cast<zc::RichTextBox*>(&c)) return std::make_unique<RichTextBinding>(d, *x, parent);
  return nullptr;
}

}  // namespace zqt
