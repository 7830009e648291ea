// The message boxes the core shows: developer warnings, the About box and, in later parts,
// the screen's questions.
//
// Called on the GUI thread only. A box blocks until the user answers (it is modal) and
// returns the button pressed; a notice does not wait. Texts and titles are Latin-1 bytes; the widgets turn them
// into Qt text. The widget implementation is in client/ui; tests answer with a script.

#ifndef ORVIK_CLIENT_CORE_MONITOR_DIALOGS_H_
#define ORVIK_CLIENT_CORE_MONITOR_DIALOGS_H_

#include <string>

namespace orvik::client {

enum class BoxButtons { kOk, kYesNo };
enum class BoxIcon { kNone, kExclamation, kInformation, kQuestion, kCritical };
enum class BoxAnswer { kOk, kYes, kNo };

// The title of the client's boxes when a caller gives none.
inline constexpr const char* kProgramTitle = "OrvikLink";

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  virtual BoxAnswer MessageBox(const std::string& text, BoxButtons buttons, BoxIcon icon,
                               const std::string& title = kProgramTitle) = 0;
  // Says `text` where the user is looking, at the control that has the keyboard, without
  // taking it: the keys that follow go on where they went. Returns at once.
  virtual void Notice(const std::string& text) = 0;
};

}  // namespace orvik::client

#endif  // ORVIK_CLIENT_CORE_MONITOR_DIALOGS_H_
