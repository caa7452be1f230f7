#pragma once

// What the program asks and tells the user goes through this interface: the
// desktop program shows message boxes, the command line prints and answers from
// its options, tests script the answers.

#include <string>
#include <vector>

namespace kelo {

enum class TXMessageIcon { Question, Warning, Information, Error };

// A button: its caption and the modal result it answers (OK 1, Cancel 2, Yes 6, No 7).
struct TXPromptButton {
  std::string caption;
  int result;
};

namespace buttons {
std::vector<TXPromptButton> Ok();
std::vector<TXPromptButton> OkCancel();
std::vector<TXPromptButton> YesNo();
std::vector<TXPromptButton> YesNoCancel();
}  // namespace buttons

class TXUserPrompt {
 public:
  virtual ~TXUserPrompt() = default;
  // Shows the text with the icon and buttons and answers the chosen button's
  // result (or Cancel 2 when the box is closed without a choice).
  virtual int Ask(TXMessageIcon icon, const std::string& text, const std::vector<TXPromptButton>& buttons) = 0;
  void Tell(TXMessageIcon icon, const std::string& text) { Ask(icon, text, buttons::Ok()); }
};

}  // namespace kelo
