#pragma once

// Starting programs and talking to running ones, for the install machine.

#include <string>
#include <vector>

namespace kelo {

// The message by which one Norvane program asks another to activate, open or
// terminate. Here the request travels over the receiving program's per-user
// local socket as one line: "activate N", "open N" or "terminate".
inline constexpr const char* kActivateMessage = "APMActivateApplication";

// Starts a program detached, without waiting for it; a file that is not a
// program is opened with the desktop's program for it (xdg-open). False
// (ecSystem) when it cannot be started.
bool LaunchProgram(const std::string& path, const std::vector<std::string>& args, const std::string& workingFolder);

// Where the program with that title listens for requests: the title made safe
// for a file name with the user's id, in the temporary folder.
std::string ProgramRequestSocket(const std::string& title);

// Sends one request line to the running program with that title; false
// (ecGeneral) when none is listening.
bool SendProgramRequest(const std::string& title, const std::string& line);

}  // namespace kelo
