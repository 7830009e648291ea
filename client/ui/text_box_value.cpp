/*
 * Turns a text box's edited text into the Latin-1 value the core takes. Characters
 * TypedCharacterOf does not class as kept are stripped from the box itself. When any of them was
 * refused, the core's refusal notice is queued to run after the edit returns.
 */
#include "client/ui/text_box_value.h"

#include <QSignalBlocker>
#include <algorithm>

#include "client/core/screen/typed_text.h"
#include "client/ui/widget_look.h"

namespace orvik::client {

std::string TextBoxValue(QLineEdit* box, const QString& text, ScreenFormCore& core,
                         std::function<void()> told) {
  const auto kept = [](QChar c) { return TypedCharacterOf(c.unicode()) == TypedCharacter::kKept; };
  // Nothing to strip, so the box and its cursor are left untouched.
  if (std::all_of(text.begin(), text.end(), kept)) return ToLatin1(text);
  const bool refused = std::any_of(text.begin(), text.end(), [](QChar c) {
    return TypedCharacterOf(c.unicode()) == TypedCharacter::kRefused;
  });
  if (refused) {
    QMetaObject::invokeMethod(
        box,
        [&core, told = std::move(told)] {
          core.MarksRefused();
          if (told) told();
        },
        Qt::QueuedConnection);
  }
  QString clean = text;
  clean.removeIf([&](QChar c) { return !kept(c); });
  // Only kept characters before the cursor are counted, so the cursor stays in place. For example,
  // with one stripped character ahead of a cursor at 4, the cursor lands at 3.
  QString before = text.left(box->cursorPosition());
  before.removeIf([&](QChar c) { return !kept(c); });
  // The box's own signals stay quiet: the caller hands on the clean value once.
  const QSignalBlocker blocker(box);
  box->setText(clean);
  box->setCursorPosition(static_cast<int>(before.size()));
  return ToLatin1(clean);
}

}  // namespace orvik::client
