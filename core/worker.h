#pragma once

// Workers and the progress manager.
//
// A worker is an observable operation: it may own a progress manager whose
// notifications it re-publishes as its own, and it announces its end with a
// TXOperationTerminatedAspect. The progress manager turns the changes of its
// section tree (core/progress.h) into progress aspects: one for the section text,
// one for the style, and one for each new global position (never moving back
// except to 0).

#include <cstdint>
#include <memory>
#include <string>

#include "core/errors.h"
#include "core/observable.h"
#include "core/progress.h"

namespace kelo {

class TXProgressManager;

class TXCustomWorker : public TXObservable {
 public:
  explicit TXCustomWorker(std::string name = {});
  ~TXCustomWorker() override;

  const std::string& Name() const { return m_name; }
  void SetName(std::string name) { m_name = std::move(name); }
  // The progress manager whose notifications this worker re-publishes (may be null).
  TXProgressManager* Progress() const { return m_progress.get(); }
  void SetProgress(std::shared_ptr<TXProgressManager> progress);
  const TXErrorData& Error() const { return m_error; }
  bool Terminated() const { return m_terminated; }

  // Ignored when already terminated; otherwise stores the error, runs the finish
  // hook and dispatches TXOperationTerminatedAspect(name, error) to observers.
  void Terminate(const TXErrorData& error);
  // Marks terminated with code 1 and runs the finish hook; no notification.
  void Abort();
  void Reset();

 protected:
  virtual void Finished() {}

 private:
  void Republish(TXNotification& n);

  std::string m_name;
  std::shared_ptr<TXProgressManager> m_progress;
  TXErrorData m_error;
  bool m_terminated = false;
};

class TXProgressManager : public TXCustomWorker {
 public:
  // Publishes through `gear` (its Post) when given, otherwise through itself.
  explicit TXProgressManager(TXObservable* gear = nullptr);
  ~TXProgressManager() override;

  // Frees the old tree, clears the error record, creates the root section (base 0,
  // span 1000, maximum 1000) and publishes the section text, the style and the
  // position when it differs from the last reported one.
  TXProgress* Begin(const std::string& sectionText);
  void End() { m_active = false; }
  bool Active() const { return m_active; }

  void SetSection(const std::string& text);
  void SetStyle(uint8_t style);
  // A value other than 0 that is not above the current global position is ignored.
  void SetGlobal(int32_t position);

  const std::string& SectionText() const { return m_sectionText; }
  uint8_t Style() const { return m_style; }
  int32_t Global() const { return m_global; }
  TXProgress* Root() const { return m_root.get(); }
  TXProgress* Current() const { return m_current; }

 private:
  friend class TXProgress;
  void SetCurrent(TXProgress* section) { m_current = section; }
  void SetGlobalSilently(int32_t position) { m_global = position; }
  void SectionDying(TXProgress* section);
  void Publish(NotificationPtr n);

  TXObservable* m_gear;
  std::string m_sectionText;
  uint8_t m_style = 0;
  bool m_active = false;
  int32_t m_global = 0;
  int32_t m_lastReported = -1;
  std::unique_ptr<TXProgress> m_root;
  TXProgress* m_current = nullptr;
};

// An observable gear that owns a progress manager publishing through it: the user
// interface subscribes to the gear.
class TXProgressGear : public TXCustomGear {
 public:
  explicit TXProgressGear(std::string name, IVAvevar* owner = nullptr);
  TXProgressManager& Manager() { return *m_manager; }
  std::shared_ptr<TXProgressManager> SharedManager() { return m_manager; }

 private:
  std::shared_ptr<TXProgressManager> m_manager;
};

}  // namespace kelo
