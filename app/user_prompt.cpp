/*
 * Builds the standard button sets, each pairing a caption with the modal result that `Ask` returns
 * when that button is chosen.
 */
#include "app/user_prompt.h"

#include "app/project_manager.h"

namespace kelo::buttons {

std::vector<TXPromptButton> Ok() { return {{"OK", mrOk}}; }
std::vector<TXPromptButton> OkCancel() { return {{"OK", mrOk}, {"Cancel", mrCancel}}; }
std::vector<TXPromptButton> YesNo() { return {{"Yes", mrYes}, {"No", mrNo}}; }
std::vector<TXPromptButton> YesNoCancel() { return {{"Yes", mrYes}, {"No", mrNo}, {"Cancel", mrCancel}}; }

}  // namespace kelo::buttons
