#pragma once

// Observables, notifications and the application engine.
//
// OVERVIEW
// An observable keeps a list of subscriptions (aspect class, callback, optional
// keeper). Dispatch(notification) calls, in subscription order, every callback
// whose aspect class is the notification's aspect class or one of its ancestors.
// Send/Post go through the observable's owner engine when it has one: Send drains
// the engine's queue at once, Post wakes the user-interface thread, which drains
// the queue later (a burst of posts causes one drain).
//
// RE-ENTRANCY
// Callbacks run with the list's (re-entrant) lock held and may subscribe,
// unsubscribe and notify. Subscriptions added during a dispatch are not called in
// it; subscriptions removed during a dispatch are marked and purged when the
// outermost dispatch ends.
//
// TYPICAL USAGE
//   class View {
//     void OnChanged(TXNotification& n);
//   };
//   project.Subscribe(TXChangedAspect::StaticClass(), ObserverCallback::Of<&View::OnChanged>(&view));
//   project.Post(MakeNotification<TXChangedAspect>(&project));
//
// LIFETIMES
// A subscription does not own its callback instance: unsubscribe (or release the
// keeper) before the instance dies. The engine's queue holds raw targets; an
// observable cancels its queued messages when it dies or changes owner.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/aspects.h"

namespace kelo {

class TXObservable;
class IVAvevar;

// Anything that can be queued on the engine.
class IXMessage {
 public:
  virtual ~IXMessage() = default;
};

// A request handed to gearable targets (not a notification).
class IXRequest : public IXMessage {};

// One notification: a sender (may be null) and an owned aspect.
class TXNotification : public IXMessage {
 public:
  TXNotification(TXObject* sender, std::shared_ptr<TXCustomAspect> aspect)
      : m_sender(sender), m_aspect(std::move(aspect)) {}

  TXObject* Sender() const { return m_sender; }
  TXCustomAspect& Aspect() const { return *m_aspect; }
  const std::shared_ptr<TXCustomAspect>& SharedAspect() const { return m_aspect; }
  // The aspect as A, or null when it is not an A.
  template <typename A>
  A* As() const {
    return m_aspect->Class().InheritsFrom(A::StaticClass()) ? static_cast<A*>(m_aspect.get()) : nullptr;
  }

 private:
  TXObject* m_sender;
  std::shared_ptr<TXCustomAspect> m_aspect;  // never null
};

using NotificationPtr = std::shared_ptr<TXNotification>;

template <typename A, typename... Args>
NotificationPtr MakeNotification(TXObject* sender, Args&&... args) {
  return std::make_shared<TXNotification>(sender, std::make_shared<A>(std::forward<Args>(args)...));
}

// A callback: code and instance. Two callbacks are the same when both are equal.
class ObserverCallback {
 public:
  using Code = void (*)(void* instance, TXNotification& n);

  ObserverCallback() = default;
  ObserverCallback(Code code, void* instance) : m_code(code), m_instance(instance) {}

  // A member function `void T::Method(TXNotification&)` of instance.
  template <auto Method, typename T>
  static ObserverCallback Of(T* instance) {
    return ObserverCallback([](void* i, TXNotification& n) { (static_cast<T*>(i)->*Method)(n); }, instance);
  }

  void operator()(TXNotification& n) const { m_code(m_instance, n); }
  explicit operator bool() const { return m_code != nullptr; }
  Code code() const { return m_code; }
  void* instance() const { return m_instance; }
  bool operator==(const ObserverCallback&) const = default;

 private:
  Code m_code = nullptr;
  void* m_instance = nullptr;
};

// The on-detach callback of a keeper: called with its data and the identity value
// of the observable that dies.
using DetachCallback = void (*)(void* data, uintptr_t observableId);

class IXObserverKeeper {
 public:
  virtual ~IXObserverKeeper() = default;
  // Tells the keeper its observable is going away: calls the on-detach callback
  // (when set) once and forgets the observable.
  virtual void Detach() = 0;
  virtual bool Bound() const = 0;
};
using KeeperPtr = std::shared_ptr<IXObserverKeeper>;

// Binds subscriptions to its lifetime: releasing the last reference while still
// bound unsubscribes them.
class TXObserverKeeper : public IXObserverKeeper, public std::enable_shared_from_this<TXObserverKeeper> {
 public:
  TXObserverKeeper(TXObservable* observable, DetachCallback onDetach, void* data)
      : m_observable(observable), m_onDetach(onDetach), m_data(data) {}
  ~TXObserverKeeper() override;

  void Detach() override;
  bool Bound() const override { return m_observable.load() != nullptr; }
  // Unbinds without calling the on-detach callback: its last subscription was
  // removed while the observable lives on.
  void Forget() { m_observable.store(nullptr); }

 private:
  std::atomic<TXObservable*> m_observable;
  DetachCallback m_onDetach;
  void* m_data;
};

struct TXObserverData {
  const AspectClass* aspectClass;
  ObserverCallback callback;
  TXObserverKeeper* keeper;  // not owned; the keeper unsubscribes itself when it dies
};

class TXObserverDataList {
 public:
  std::vector<TXObserverData> entries;
  int depth = 0;
  bool purgePending = false;
  std::recursive_mutex lock;
};

class IXObservable {
 public:
  virtual ~IXObservable() = default;
  virtual void Subscribe(const AspectClass& aspect, ObserverCallback callback) = 0;
  virtual void SubscribeAll(ObserverCallback callback) = 0;
  virtual KeeperPtr SubscribeKept(const AspectClass& aspect, DetachCallback onDetach, void* data,
                                  ObserverCallback callback) = 0;
  virtual KeeperPtr SubscribeAllKept(DetachCallback onDetach, void* data, ObserverCallback callback) = 0;
  virtual void Unsubscribe(const AspectClass& aspect, ObserverCallback callback) = 0;
  virtual void UnsubscribeMethod(ObserverCallback callback) = 0;
  virtual void UnsubscribeObject(const void* instance) = 0;
  virtual void UnsubscribeKeeper(const IXObserverKeeper* keeper) = 0;
  virtual void Dispatch(TXNotification& notification) = 0;
  virtual void Send(NotificationPtr notification) = 0;
  virtual void Post(NotificationPtr notification) = 0;
};

// A target that accepts requests that are not notifications.
class IXGearable {
 public:
  virtual ~IXGearable() = default;
  virtual void HandleMessage(IXMessage& message) = 0;
};

class TXObservable : public TXObject, public IXObservable {
 public:
  TXObservable();
  ~TXObservable() override;
  TXObservable(const TXObservable&) = delete;
  TXObservable& operator=(const TXObservable&) = delete;

  void Subscribe(const AspectClass& aspect, ObserverCallback callback) override;
  void SubscribeAll(ObserverCallback callback) override { Subscribe(AnyAspect(), callback); }
  KeeperPtr SubscribeKept(const AspectClass& aspect, DetachCallback onDetach, void* data,
                          ObserverCallback callback) override;
  KeeperPtr SubscribeAllKept(DetachCallback onDetach, void* data, ObserverCallback callback) override {
    return SubscribeKept(AnyAspect(), onDetach, data, callback);
  }
  void Unsubscribe(const AspectClass& aspect, ObserverCallback callback) override;
  void UnsubscribeMethod(ObserverCallback callback) override;
  void UnsubscribeObject(const void* instance) override;
  void UnsubscribeKeeper(const IXObserverKeeper* keeper) override;
  void Dispatch(TXNotification& notification) override;
  void Send(NotificationPtr notification) override;
  void Post(NotificationPtr notification) override;

  IVAvevar* Owner() const { return m_owner; }
  // A different owner first cancels what the previous owner still queues for us.
  void SetOwner(IVAvevar* owner);
  // The owning component; null for a plain observable.
  virtual TXObject* OwnerComponent() const { return nullptr; }
  // A stable identity handed to keepers' on-detach callbacks.
  uintptr_t Identity() const { return reinterpret_cast<uintptr_t>(this); }

  size_t SubscriptionCount();

 private:
  template <typename Match>
  void RemoveWhere(Match match);

  IVAvevar* m_owner = nullptr;
  std::unique_ptr<TXObserverDataList> m_list;
};

// Wakes the user-interface thread so that it drains the engine's queue. Wake may
// be called from any thread; the drain must run on the engine's thread, and a
// burst of wakes before the drain must cause one drain.
class IXWaker {
 public:
  virtual ~IXWaker() = default;
  virtual void Wake() = 0;
};

class IXGear;

// The application engine's interface.
class IVAvevar {
 public:
  virtual ~IVAvevar() = default;
  virtual void CancelFor(const TXObservable* target) = 0;
  virtual void Send(TXObservable* target, std::shared_ptr<IXMessage> message) = 0;
  virtual void Post(TXObservable* target, std::shared_ptr<IXMessage> message) = 0;
  virtual IXGear* FindGear(std::string_view name) = 0;
  template <typename I>
  I* FindGearAs(std::string_view name);
};

// A named observable; its own Send and Post go to its owner engine.
class IXGear {
 public:
  virtual ~IXGear() = default;
  virtual const std::string& Name() const = 0;
  virtual void Start() {}
  virtual void Stop() {}
};

template <typename I>
I* IVAvevar::FindGearAs(std::string_view name) {
  return dynamic_cast<I*>(FindGear(name));
}

class TXCustomGear : public TXObservable, public IXGear {
 public:
  explicit TXCustomGear(std::string name, IVAvevar* owner = nullptr) : m_name(std::move(name)) { SetOwner(owner); }
  const std::string& Name() const override { return m_name; }

 private:
  std::string m_name;
};

// The engine: a FIFO queue of (target, message) pairs drained on the thread that
// owns the waker, and the registered gears.
class TXCustomEngine : public TXCustomGear, public IVAvevar {
 public:
  explicit TXCustomEngine(std::string name = "Engine");
  ~TXCustomEngine() override;

  void CancelFor(const TXObservable* target) override;
  void Send(TXObservable* target, std::shared_ptr<IXMessage> message) override;
  void Post(TXObservable* target, std::shared_ptr<IXMessage> message) override;
  IXGear* FindGear(std::string_view name) override;

  // The waker is not owned and must outlive the engine's posts. Without a waker,
  // posted messages wait for the next Drain or Send.
  void SetWaker(IXWaker* waker) { m_waker = waker; }
  // Delivers queued pairs until the queue is empty (also those queued meanwhile).
  void Drain();
  size_t QueuedCount();

  // Gears are not owned; they must outlive the engine or be unregistered.
  void RegisterGear(IXGear* gear);
  void UnregisterGear(IXGear* gear);
  void StartGears();
  void StopGears();

  using TXObservable::Post;
  using TXObservable::Send;

 private:
  void Deliver(TXObservable* target, IXMessage& message);

  std::mutex m_queueLock;
  std::deque<std::pair<TXObservable*, std::shared_ptr<IXMessage>>> m_queue;
  std::vector<IXGear*> m_gears;
  IXWaker* m_waker = nullptr;
};

// The application's engine.
class TVAvevar : public TXCustomEngine {
 public:
  TVAvevar() : TXCustomEngine("Avevar") {}
};

// A waker for headless runs and tests: Wake only marks a drain as pending, and
// Pump runs it. Several wakes before a Pump cause one drain.
class TXManualWaker : public IXWaker {
 public:
  explicit TXManualWaker(TXCustomEngine& engine) : m_engine(engine) { engine.SetWaker(this); }
  ~TXManualWaker() override { m_engine.SetWaker(nullptr); }
  void Wake() override { m_pending = true; }
  // Runs the pending drain, if any; returns the number of drains run (0 or 1).
  int Pump();

 private:
  TXCustomEngine& m_engine;
  std::atomic<bool> m_pending{false};
};

// A scope guard: calls `enter` on creation and `leave` on destruction.
class TXAutoExecute {
 public:
  TXAutoExecute(const std::function<void()>& enter, std::function<void()> leave) : m_leave(std::move(leave)) {
    if (enter) enter();
  }
  ~TXAutoExecute() {
    if (m_leave) m_leave();
  }
  TXAutoExecute(const TXAutoExecute&) = delete;
  TXAutoExecute& operator=(const TXAutoExecute&) = delete;

 private:
  std::function<void()> m_leave;
};

}  // namespace kelo
