// How a window model asks and tells the user. The forms answer with message
// boxes; tests answer with a script.
#pragma once

#include <string>

namespace kv::ui {

class IPrompts {
 public:
  virtual ~IPrompts() = default;
  // A question (question icon) with OK and Cancel; true only for OK.
  virtual bool Confirm(const std::string& text) = 0;
  // A warning (warning icon) with OK and Cancel; true only for OK.
  virtual bool WarnOkCancel(const std::string& text) = 0;
  // A plain message with OK.
  virtual void Inform(const std::string& text) = 0;
  // A warning (warning icon) with OK only: it informs and cannot cancel.
  virtual void Warn(const std::string& text) { Inform(text); }
  // The application's error box.
  virtual void Error(const std::string& text) = 0;
};

}  // namespace kv::ui
