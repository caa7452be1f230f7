#pragma once

// The per-thread error record.
//
// Operations that load, save or convert return a bool; the reason of a failure
// is stored in the calling thread's error record and raised as EXError only when
// the caller asks for it (the raise flag of SetError, or the record's raise mask
// applied by Check). Use Fail() to record a failure and return false in one step.
//
// Threads that never called RegisterThread share the main thread's record.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kelo {

// Error codes recorded by the program. The numbers are stored in no file but are
// part of the program's contract with its callers and tests.
enum ErrorCode : int32_t {
  ecNone = 0,
  ecAborted = 1,          // an operation was aborted
  ecGeneral = 3,          // unspecified failure; codes of 64 and above count as this one
  ecSystem = 4,           // a system call failed; detail holds errno
  ecInstallFolder = 20,   // an install folder could not be made
  ecFileNotFound = 31,    // a file to read does not exist
  ecChecksum = 41,        // a record's magic or CRC-32 is wrong, or a signature does not match
  ecVersion = 42,         // a container of an unknown version
  ecDescriptor = 43,      // a descriptor group names an unsupported layout
  ecRead = 44,            // reading or decoding failed
  ecWrite = 45,           // writing or encoding failed
  ecDamaged = 46,         // a container's structure is damaged
  ecNoEndRecord = 47,     // a container has no end record
  ecSkipped = -1,         // a table was skipped by a name filter (not a failure to report)
};

struct TXErrorData {
  int32_t code = 0;
  int32_t detail = 0;
  std::string text;
  uint64_t raiseMask = 0;  // bit n: raise for code n; bit 0: raise for every code
  uint64_t occurred = 0;   // bit n: code n occurred since the record was cleared
};

// The framework's exception: its message is the decimal text of the code.
class EXError : public std::runtime_error {
 public:
  explicit EXError(int32_t code);
  int32_t code() const { return m_code; }

 private:
  int32_t m_code;
};

class EEmptyError : public std::runtime_error {
 public:
  EEmptyError() : std::runtime_error("empty") {}
};

namespace errors {

// Stores code, detail and text; raises EXError(code) when raise is set.
void SetError(int32_t code, int32_t detail = 0, std::string_view text = {}, bool raise = false);
// Stores only when no code is stored yet; raises with the stored code when raise is set.
void SetFirstError(int32_t code, int32_t detail = 0, std::string_view text = {}, bool raise = false);
// ok clears the record; otherwise SetError. Returns ok.
bool SetOrClear(bool ok, int32_t code, int32_t detail = 0, std::string_view text = {}, bool raise = false);
// Stores with SetFirstError only when not ok. Returns ok.
bool SetFirstIfFailed(bool ok, int32_t code, int32_t detail = 0, std::string_view text = {}, bool raise = false);

void Clear();
int32_t LastCode();  // 3 while the registry is closing
int32_t LastDetail();
std::string LastText();
TXErrorData Current();  // a copy of the current thread's record

void SetRaiseMask(uint64_t mask);
uint64_t RaiseMask();
uint64_t Occurred();

// Applies the raise policy to the stored code: codes 1..63 set their occurred bit
// and raise when bit 0 or bit n of the mask is set; codes of 64 and above count as
// code 3. Code 0 does nothing.
void Check();
// Raises EXError with the stored code (0 is raised as 3).
[[noreturn]] void Raise();

void RegisterThread(uint32_t id);
void UnregisterThread(uint32_t id);
void SetMainAlias(uint32_t id);
void ClearMainAlias();
uint32_t CurrentThreadId();
// Marks the registry closing, waits 100 ms and frees every record; later calls do nothing.
void Shutdown();

}  // namespace errors

// Records a failure (SetError, then the raise policy of Check) and returns false,
// so that `return Fail(ecRead, offset, "...")` ends a failing bool operation.
bool Fail(int32_t code, int32_t detail = 0, std::string_view text = {});

}  // namespace kelo
