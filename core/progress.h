#pragma once

// Progress: a tree of nested sections mapped onto one global scale of 0 to 1000.
//
// An operation receives a section (TXProgress*, may be null = no progress) and
// reports within it: SetMaximum for its number of steps, Step/SetPosition as it
// goes, BeginSection(percent) to hand a share of its range to a sub-operation,
// and Finish at the end. A section's global position is
//   round(span * position / maximum) + base.
// The manager (TXProgressManager) owns the root section, keeps the global position
// monotonic (it never moves back except to 0) and publishes the progress aspects.
//
// Sections are used from the thread that runs the operation. A child section is
// owned by its parent: it lives until the parent begins another child, finishes,
// or dies.

#include <cstdint>
#include <memory>
#include <string>

namespace kelo {

class TXProgressManager;

class TXProgress {
 public:
  // A root section of the manager (which may be null for a free-standing tree).
  explicit TXProgress(TXProgressManager* manager = nullptr, int32_t base = 0, int32_t span = 1000);
  ~TXProgress();
  TXProgress(const TXProgress&) = delete;
  TXProgress& operator=(const TXProgress&) = delete;

  uint32_t Position() const { return m_position; }
  uint32_t Maximum() const { return m_maximum; }
  int32_t Base() const { return m_base; }
  int32_t Span() const { return m_span; }
  // This section's position on the global scale.
  int32_t Global() const;

  // p is limited to the maximum.
  void SetPosition(uint32_t p);
  // Ignored for 0 or an unchanged value; the position is limited afterwards.
  void SetMaximum(uint32_t m);
  // For m other than 0: SetMaximum(m) and, when m is below the position, SetPosition(m).
  void SetMaximumKeep(uint32_t m);
  void Step() { SetPosition(m_position + 1); }
  void SetPercent(double percent);

  // Finishes and frees the open child, then opens a child covering `percent` of
  // this section's range from the current position (low 7 bits of percent used).
  TXProgress* BeginSection(uint32_t percent);
  // Opens a child covering exactly the next step of this section.
  TXProgress* BeginStep();
  // Moves to the maximum, then sets the parent to its end position (for the root:
  // the manager's global position becomes 1000 without a notification).
  void Finish();

  TXProgress* Parent() const { return m_parent; }
  TXProgress* Child() const { return m_child.get(); }
  TXProgressManager* Manager() const { return m_manager; }

 private:
  TXProgress(TXProgress* parent, int32_t base, int32_t span, uint32_t parentEnd);
  void CloseChild();
  TXProgress* OpenChild(int32_t base, int32_t span, uint32_t parentEnd);
  int32_t GlobalAt(uint32_t position) const;

  uint32_t m_position = 0;
  uint32_t m_maximum = 1000;
  int32_t m_base = 0;
  int32_t m_span = 1000;
  uint32_t m_parentEnd = 0;
  TXProgress* m_parent = nullptr;
  std::unique_ptr<TXProgress> m_child;
  TXProgressManager* m_manager = nullptr;
};

// Null-safe helpers for operations whose progress section is optional.
inline void ProgressMaximum(TXProgress* p, uint32_t m) { if (p) p->SetMaximum(m); }
inline void ProgressStep(TXProgress* p) { if (p) p->Step(); }
inline void ProgressPosition(TXProgress* p, uint32_t pos) { if (p) p->SetPosition(pos); }
inline TXProgress* ProgressSection(TXProgress* p, uint32_t percent) { return p ? p->BeginSection(percent) : nullptr; }
inline TXProgress* ProgressStepSection(TXProgress* p) { return p ? p->BeginStep() : nullptr; }
inline void ProgressFinish(TXProgress* p) { if (p) p->Finish(); }

}  // namespace kelo
