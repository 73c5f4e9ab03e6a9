/*
 * Keeps Qt one-line fields to a single line and a set length: a validator drops CR and LF from
 * what is typed or pasted, the caret staying after the same kept characters, and a limit of zero
 * or less sets no limit.
 */
#include "OneLineField.h"

#include <QLineEdit>
#include <QValidator>
#include <limits>

namespace zqt {

namespace {

class OneLineOfText : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& pos) const override {
    if (!input.contains(u'\r') && !input.contains(u'\n')) return Acceptable;
    QString kept;
    int keptBeforeCaret = 0;
    for (int i = 0; i < input.size(); ++i) {
      if (input[i] == u'\r' || input[i] == u'\n') continue;
      kept += input[i];
      // Counts only kept characters before the caret: "a\r\nb" with the caret at 4 becomes "ab"
      // with the caret at 2.
      if (i < pos) ++keptBeforeCaret;
    }
    input = kept;
    pos = keptBeforeCaret;
    return Acceptable;
  }
};

}  // namespace

void KeepToOneLine(QLineEdit& field) { field.setValidator(new OneLineOfText(&field)); }

void LimitLength(QLineEdit& field, std::int32_t limit) {
  const int length = limit > 0 ? static_cast<int>(limit) : std::numeric_limits<int>::max();
  if (field.maxLength() != length) field.setMaxLength(length);
}

}  // namespace zqt
