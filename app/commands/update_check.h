#pragma once

// "Check for Updates". The program comes as the Debian package "kelopub", so
// its updates come through the package system: the check asks the package
// system's local lists (`apt-cache policy kelopub`) which version the package
// sources offer and compares it with the running program's version. Nothing
// goes over the network; how fresh the answer is depends on the system's own
// list updates. The answer is shown through the user-prompt service.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/user_prompt.h"

namespace kelo {

inline constexpr const char* kPackageName = "kelopub";

// What the package system says of the package.
struct TXUpdateOffer {
  std::string installed;  // empty: not installed as a package
  std::string candidate;  // empty: no package source offers it
};

// Reads the output of `apt-cache policy PACKAGE` (no output: the package is
// unknown). "(none)" stands for no version.
TXUpdateOffer ParseAptPolicy(std::string_view output);

// A package version without its epoch and Debian revision: "1:1.2.0-3" -> "1.2.0".
std::string UpstreamVersion(std::string_view packageVersion);

// The question to the package system: its output, or nothing (with `error`
// set) when it could not be asked.
using TXPackageQuery = std::function<std::optional<std::string>(std::string& error)>;

// Runs `program policy kelopub` (program: "apt-cache", or a stand-in in tests)
// and answers its standard output; a program that cannot start, fails or runs
// longer than `timeout` gives nothing.
std::optional<std::string> AskPackageSystem(const std::string& program, std::chrono::milliseconds timeout,
                                            std::string& error);

// The message of the check for the running program's `version`.
std::string UpdateCheckText(const TXUpdateOffer& offer, const std::string& version);

// The whole check: asks, then tells the user. Answers whether a newer version
// is offered.
bool RunUpdateCheck(TXUserPrompt& prompt, const TXPackageQuery& query, const std::string& version);

}  // namespace kelo
