/*
 * Keeps one error record per thread in a process-wide registry guarded by a recursive mutex, and
 * every getter and setter reaches the calling thread's record through withCurrent and current(). A
 * thread without its own record shares the main thread's record, and the main thread uses the
 * aliased record while an alias is set. Check turns the stored code into an occurred bit and
 * throws EXError when the raise mask asks for it. After Shutdown sets the closing flag, the record
 * accessors store nothing and return their fallback values.
 */
#include "core/errors.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace kelo {

// The exception message is the code in decimal: code 41 gives "41".
EXError::EXError(int32_t code) : std::runtime_error(std::to_string(code)), m_code(code) {}

namespace errors {
namespace {

struct Registry {
  std::recursive_mutex lock;
  std::vector<std::pair<uint32_t, TXErrorData>> records;
  // Atomic because Shutdown sets it before it takes the lock, while other threads read it under
  // the lock.
  std::atomic<bool> closing{false};
  // While set, the main thread reads and writes the record registered under alias instead of its
  // own.
  bool hasAlias = false;
  uint32_t alias = 0;
};

Registry& registry() {
  static Registry* r = new Registry;  // lives until the process ends
  return *r;
}

// On Linux the main thread's kernel thread id equals the process id, so this is the value
// CurrentThreadId returns on the main thread.
uint32_t mainThreadId() { return static_cast<uint32_t>(::getpid()); }

TXErrorData* find(Registry& r, uint32_t id) {
  for (auto& [tid, data] : r.records)
    if (tid == id) return &data;
  return nullptr;
}

// The caller holds the lock and has checked that the registry is not closing.
TXErrorData& current(Registry& r) {
  uint32_t id = CurrentThreadId();
  if (id == mainThreadId() && r.hasAlias) id = r.alias;
  if (TXErrorData* d = find(r, id)) return *d;
  if (TXErrorData* d = find(r, mainThreadId())) return *d;
  r.records.emplace_back(mainThreadId(), TXErrorData{});
  return r.records.back().second;
}

// Runs f on the current record under the lock; does nothing while closing.
template <typename F>
auto withCurrent(F&& f, decltype(f(std::declval<TXErrorData&>())) whenClosing = {}) {
  Registry& r = registry();
  std::lock_guard guard(r.lock);
  if (r.closing) return whenClosing;
  return f(current(r));
}

void store(TXErrorData& d, int32_t code, int32_t detail, std::string_view text) {
  d.code = code;
  d.detail = detail;
  d.text = std::string(text);
}

}  // namespace

uint32_t CurrentThreadId() {
  // The gettid syscall runs once per thread; the result is cached in thread-local storage.
  thread_local const uint32_t id = static_cast<uint32_t>(::syscall(SYS_gettid));
  return id;
}

void SetError(int32_t code, int32_t detail, std::string_view text, bool raise) {
  withCurrent([&](TXErrorData& d) { store(d, code, detail, text); return 0; });
  if (raise) throw EXError(code);
}

void SetFirstError(int32_t code, int32_t detail, std::string_view text, bool raise) {
  // A code that is already stored is kept, so the first failure of a chain is the one reported.
  // The kept code is returned and is the one raised.
  int32_t stored = withCurrent([&](TXErrorData& d) {
    if (d.code == 0) store(d, code, detail, text);
    return d.code;
  }, code);
  if (raise) throw EXError(stored);
}

bool SetOrClear(bool ok, int32_t code, int32_t detail, std::string_view text, bool raise) {
  if (ok)
    Clear();
  else
    SetError(code, detail, text, raise);
  return ok;
}

bool SetFirstIfFailed(bool ok, int32_t code, int32_t detail, std::string_view text, bool raise) {
  if (!ok) SetFirstError(code, detail, text, raise);
  return ok;
}

void Clear() {
  withCurrent([](TXErrorData& d) {
    d.code = 0;
    d.detail = 0;
    d.text.clear();
    d.occurred = 0;
    return 0;
  });
}

int32_t LastCode() { return withCurrent([](TXErrorData& d) { return d.code; }, ecGeneral); }
int32_t LastDetail() { return withCurrent([](TXErrorData& d) { return d.detail; }); }
std::string LastText() { return withCurrent([](TXErrorData& d) { return d.text; }); }
TXErrorData Current() { return withCurrent([](TXErrorData& d) { return d; }); }

void SetRaiseMask(uint64_t mask) {
  withCurrent([&](TXErrorData& d) { d.raiseMask = mask; return 0; });
}
uint64_t RaiseMask() { return withCurrent([](TXErrorData& d) { return d.raiseMask; }); }
uint64_t Occurred() { return withCurrent([](TXErrorData& d) { return d.occurred; }); }

void Check() {
  auto [code, raise] = withCurrent([](TXErrorData& d) -> std::pair<int32_t, bool> {
    if (d.code == 0) return {0, false};
    // Negative codes and codes of 64 and above count as code 3.
    int bit = (d.code >= 1 && d.code <= 63) ? d.code : 3;
    // Code 41 sets bit 41. Code 70 and code -1 both set bit 3.
    d.occurred |= uint64_t{1} << bit;
    // Bit 0 of the mask raises for every code. Mask 1<<41 raises only for code 41.
    bool raise = (d.raiseMask & 1) || (d.raiseMask & (uint64_t{1} << bit));
    return {d.code, raise};
  });
  if (raise) throw EXError(code);
}

void Raise() {
  int32_t code = LastCode();
  throw EXError(code == 0 ? ecGeneral : code);
}

void RegisterThread(uint32_t id) {
  Registry& r = registry();
  std::lock_guard guard(r.lock);
  // A thread that is already registered keeps its existing record.
  if (r.closing || find(r, id)) return;
  r.records.emplace_back(id, TXErrorData{});
}

void UnregisterThread(uint32_t id) {
  Registry& r = registry();
  std::lock_guard guard(r.lock);
  if (r.closing) return;
  // After removal, calls from that thread fall back to the main thread's record.
  std::erase_if(r.records, [id](const auto& p) { return p.first == id; });
}

void SetMainAlias(uint32_t id) {
  Registry& r = registry();
  std::lock_guard guard(r.lock);
  r.hasAlias = true;
  r.alias = id;
}

void ClearMainAlias() {
  Registry& r = registry();
  std::lock_guard guard(r.lock);
  r.hasAlias = false;
}

void Shutdown() {
  Registry& r = registry();
  r.closing = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::lock_guard guard(r.lock);
  // The records are cleared under the lock, so a call already inside withCurrent finishes first.
  // current() is never reached again, so no record is recreated.
  r.records.clear();
}

}  // namespace errors

// Returns false even when Check does not raise, so callers can return its result directly.
bool Fail(int32_t code, int32_t detail, std::string_view text) {
  errors::SetError(code, detail, text);
  errors::Check();
  return false;
}

}  // namespace kelo
