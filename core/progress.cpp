/*
 * Maps nested progress sections onto one global scale and publishes the result, alongside the
 * worker base class that progress managers build on. Each TXProgress maps its position, from 0 to
 * its maximum, onto its slice from base to base plus span. BeginSection and BeginStep open a child
 * slice starting at the parent's current global value; finishing the child moves the parent to
 * where that slice ends. Every position change reports the global value to the manager. The
 * manager keeps that value rising and posts progress aspects through its gear, or through its own
 * Post without one.
 */
#include "core/progress.h"

#include <cmath>

#include "core/worker.h"

namespace kelo {
namespace {

// round(a * b / c) in extended precision, ties to even.
int32_t scaled(long double a, long double b, long double c) {
  // Example: span 1000, position 1, maximum 3 gives 333.33, rounded to 333. Under the default
  // rounding mode, a tie such as 2.5 becomes 2.
  return static_cast<int32_t>(std::nearbyint(a * b / c));
}

}  // namespace

TXProgress::TXProgress(TXProgressManager* manager, int32_t base, int32_t span)
    : m_base(base), m_span(span), m_manager(manager) {}

// A child shares the parent's manager.
TXProgress::TXProgress(TXProgress* parent, int32_t base, int32_t span, uint32_t parentEnd)
    : m_base(base), m_span(span), m_parentEnd(parentEnd), m_parent(parent), m_manager(parent->m_manager) {}

TXProgress::~TXProgress() {
  // The child is freed first, so its SectionDying runs before this one and the manager drops
  // whichever of the two it held as current.
  m_child.reset();
  if (m_manager) m_manager->SectionDying(this);
}

// Example: base 250, span 500, maximum 4 and position 1 give round(500 * 1 / 4) = 125, plus 250,
// which is 375.
int32_t TXProgress::GlobalAt(uint32_t position) const { return scaled(m_span, position, m_maximum) + m_base; }

int32_t TXProgress::Global() const { return GlobalAt(m_position); }

void TXProgress::SetPosition(uint32_t p) {
  // The manager ignores values not above its current global, so moving a section back shows no
  // change.
  m_position = p > m_maximum ? m_maximum : p;
  if (m_manager) m_manager->SetGlobal(Global());
}

void TXProgress::SetMaximum(uint32_t m) {
  // A zero maximum would divide by zero in GlobalAt, so it is refused. Unlike SetPosition, this
  // does not report to the manager.
  if (m == 0 || m == m_maximum) return;
  m_maximum = m;
  if (m_position > m_maximum) m_position = m_maximum;
}

void TXProgress::SetMaximumKeep(uint32_t m) {
  if (m == 0) return;
  SetMaximum(m);
  if (m < m_position) SetPosition(m);
}

void TXProgress::SetPercent(double percent) {
  // Example: 25 percent of maximum 200 is 50. Negative percentages give 0, and values over 100 are
  // capped by SetPosition.
  SetPosition(static_cast<uint32_t>(std::max(0.0L, std::nearbyint(static_cast<long double>(percent) * m_maximum * 0.01L))));
}

void TXProgress::CloseChild() {
  // Finishing the open child moves this section on to the child's end position.
  if (m_child) {
    m_child->Finish();
    m_child.reset();
  }
}

TXProgress* TXProgress::OpenChild(int32_t base, int32_t span, uint32_t parentEnd) {
  // Replacing m_child frees any previous child; callers close it first so that this section moves
  // to the child's end.
  m_child.reset(new TXProgress(this, base, span, parentEnd));
  if (m_manager) m_manager->SetCurrent(m_child.get());
  return m_child.get();
}

TXProgress* TXProgress::BeginSection(uint32_t percent) {
  // Only the low 7 bits are kept, so 130 becomes 2.
  percent &= 0x7F;
  CloseChild();
  int32_t base = Global();
  // Example: position 10 of maximum 100 with span 1000 gives base 100. A 20 percent section gets
  // parentEnd 30 and span 200, so the child covers 100 to 300.
  uint32_t parentEnd = m_position + static_cast<uint32_t>(std::nearbyint(percent * static_cast<long double>(m_maximum) * 0.01L));
  int32_t span = static_cast<int32_t>(std::nearbyint(percent * static_cast<long double>(m_span) * 0.01L));
  return OpenChild(base, span, parentEnd);
}

TXProgress* TXProgress::BeginStep() {
  CloseChild();
  int32_t base = Global();
  // Example: maximum 3, span 1000 and position 0 give base 0 and a step ending at 333. The child's
  // span is 333, and finishing it moves this section to 1.
  return OpenChild(base, GlobalAt(m_position + 1) - base, m_position + 1);
}

void TXProgress::Finish() {
  SetPosition(m_maximum);
  if (m_parent) {
    // The child's own end and the parent's parentEnd can round to different global values. The
    // manager keeps only the higher one.
    m_parent->SetPosition(m_parentEnd);
  } else if (m_manager) {
    // A finished root sets 1000 without publishing a progress notification.
    m_manager->SetGlobalSilently(1000);
  }
  m_child.reset();
  // The parent becomes current again, while a finished root stays current.
  if (m_manager) m_manager->SetCurrent(m_parent ? m_parent : this);
}

// --- worker ---

TXCustomWorker::TXCustomWorker(std::string name) : m_name(std::move(name)) {}

TXCustomWorker::~TXCustomWorker() {
  // Removes every callback bound to this worker so the manager stops calling into it.
  if (m_progress) m_progress->UnsubscribeObject(this);
}

void TXCustomWorker::SetProgress(std::shared_ptr<TXProgressManager> progress) {
  if (m_progress) m_progress->UnsubscribeObject(this);
  m_progress = std::move(progress);
  // Every aspect the manager dispatches is forwarded through Republish.
  if (m_progress) m_progress->SubscribeAll(ObserverCallback::Of<&TXCustomWorker::Republish>(this));
}

// Post uses this worker's owner engine when it has one.
void TXCustomWorker::Republish(TXNotification& n) {
  // The aspect is shared with the progress notification; only the sender changes.
  Post(std::make_shared<TXNotification>(this, n.SharedAspect()));
}

void TXCustomWorker::Terminate(const TXErrorData& error) {
  // Only the first Terminate counts; later calls keep the first error and send nothing. The
  // terminated aspect is dispatched at once, not queued.
  if (m_terminated) return;
  m_terminated = true;
  m_error = error;
  Finished();
  auto n = MakeNotification<TXOperationTerminatedAspect>(this, m_name, m_error);
  Dispatch(*n);
}

void TXCustomWorker::Abort() {
  // Unlike Terminate, this overwrites any earlier error with ecAborted and notifies no one.
  m_terminated = true;
  m_error = TXErrorData{};
  m_error.code = ecAborted;
  Finished();
}

void TXCustomWorker::Reset() {
  // Reset lets a later Terminate report again.
  m_terminated = false;
  m_error = TXErrorData{};
}

// --- progress manager ---

TXProgressManager::TXProgressManager(TXObservable* gear) : TXCustomWorker("Progress"), m_gear(gear) {}

TXProgressManager::~TXProgressManager() {
  // The current pointer is cleared and the root moved out first, so the dying sections'
  // SectionDying calls find nothing to clear.
  m_current = nullptr;
  std::unique_ptr<TXProgress> root = std::move(m_root);
  root.reset();
}

void TXProgressManager::SectionDying(TXProgress* section) {
  if (m_current == section) m_current = nullptr;
}

TXProgress* TXProgressManager::Begin(const std::string& sectionText) {
  // Drops any previous tree, clears the error state and starts a root over the whole scale.
  // Section text and style are always published, but progress only when it differs from the last
  // reported value.
  m_root.reset();
  m_active = true;
  errors::Clear();
  m_root = std::make_unique<TXProgress>(this, 0, 1000);
  m_current = m_root.get();
  m_sectionText = sectionText;
  Publish(MakeNotification<TXProgressSectionChangedAspect>(this, m_sectionText));
  Publish(MakeNotification<TXProgressStyleChangedAspect>(this, m_style));
  if (m_global != m_lastReported) {
    m_lastReported = m_global;
    Publish(MakeNotification<TXProgressChangedAspect>(this, m_global));
  }
  return m_root.get();
}

void TXProgressManager::SetSection(const std::string& text) {
  if (text == m_sectionText) return;
  m_sectionText = text;
  Publish(MakeNotification<TXProgressSectionChangedAspect>(this, m_sectionText));
}

void TXProgressManager::SetStyle(uint8_t style) {
  if (style == m_style) return;
  m_style = style;
  Publish(MakeNotification<TXProgressStyleChangedAspect>(this, m_style));
}

void TXProgressManager::SetGlobal(int32_t position) {
  // The global value only rises: anything not above the current value is ignored, except 0, which
  // resets it. Example: at 400, a value of 350 is dropped.
  if (position != 0 && position <= m_global) return;
  m_global = position;
  if (position != m_lastReported) {
    m_lastReported = position;
    Publish(MakeNotification<TXProgressChangedAspect>(this, position));
  }
}

void TXProgressManager::Publish(NotificationPtr n) {
  // With a gear, subscribers of the gear receive progress; without one, the manager's own
  // subscribers do.
  if (m_gear)
    m_gear->Post(std::move(n));
  else
    Post(std::move(n));
}

// The manager posts through this gear.
TXProgressGear::TXProgressGear(std::string name, IVAvevar* owner)
    : TXCustomGear(std::move(name), owner), m_manager(std::make_shared<TXProgressManager>(this)) {}

}  // namespace kelo
