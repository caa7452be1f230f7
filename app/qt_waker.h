#pragma once

// Wakes the Qt event loop to drain the engine's queue: the first Wake after a
// drain posts one event to a QObject living on the user-interface thread; wakes
// before that event is handled post nothing more, so a burst of posts causes one
// drain. Wake may be called from any thread.

#include <QObject>
#include <atomic>

#include "core/observable.h"

namespace kelo {

class TXQtWaker : public QObject, public IXWaker {
 public:
  // Registers itself as the engine's waker; the engine must outlive it.
  explicit TXQtWaker(TXCustomEngine& engine);
  ~TXQtWaker() override;

  void Wake() override;
  int DrainCount() const { return m_drains; }

 protected:
  bool event(QEvent* e) override;

 private:
  TXCustomEngine& m_engine;
  std::atomic<bool> m_pending{false};
  int m_drains = 0;
};

}  // namespace kelo
