#pragma once

// Single values of the files install scripts change: object-text settings
// files (XML object text, plain or deflated) and ini profiles.
//
// A settings value is addressed by the object's name, its class and the
// property's name, which may be a path into nested objects ("Project.AutoCompress").
// The object is the top object of the file when its name is empty or equal, or
// a nested object of that name. A file that wraps its object (ObjClassName,
// Obj) must name the class given; other files name no class and are taken as
// they are. Values are the element texts of the XML object format.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "package/install_types.h"

namespace kelo {

// Nothing when the file holds no such value; false-like nothing with ecRead
// recorded when the file is no XML object text.
std::optional<std::string> ReadSettingsText(const std::vector<uint8_t>& file, const std::string& objectName,
                                            const std::string& objectClass, const std::string& valueName);

// Sets the value (or removes it, when `value` is nothing) in the file's bytes,
// which are replaced by the changed document in the file's own form: indented
// or on one line, deflated when they were. An empty file becomes a new
// document. False (ecRead) when the file is no XML object text or names
// another class, (ecGeneral) when the path leads through a simple value.
bool EditSettingsText(std::vector<uint8_t>& file, const std::string& objectName, const std::string& objectClass,
                      const std::string& valueName, const std::optional<std::string>& value);

// An ini text with one section replaced by `lines` (the profile-section types;
// CR LF or LF separated "key=value" lines) or one key set (the string types):
// sections and keys compare without regard to case; a missing section is added
// at the end, a missing key at the end of its section. Lines end with CR LF.
std::string EditProfileText(std::string_view text, TXUISysProfileType type, const std::string& section,
                            const std::string& key, const std::string& value);

}  // namespace kelo
