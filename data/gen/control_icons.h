#pragma once

// The sixteen 32 x 32 control icons of the desktop calendar ("WEImages"),
// drawn here: a white sign on a smoky rounded tile, on a see-through ground (PNG).

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kelo::gen {

inline constexpr int kControlIconSize = 32;

// The icons' names in the order they are carried.
std::span<const std::string_view> ControlIconNames();

// Draws the named icon; false for a name that is not one of ours.
bool DrawControlIcon(std::string_view name, std::vector<uint8_t>& png);

}  // namespace kelo::gen
