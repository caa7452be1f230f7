/*
 * Keeps per-observable subscription lists, delivers notifications to them, and runs the engine's
 * message queue. Subscribe and SubscribeKept append entries of aspect class, callback and optional
 * keeper. Dispatch walks these entries under the list's recursive lock and calls each one whose
 * aspect class the notification's aspect class inherits from. All removals go through RemoveWhere,
 * which only marks entries while a dispatch runs; the outermost Dispatch then erases them as it
 * leaves. Send and Post route through the owner engine when there is one and dispatch directly
 * otherwise. The engine's Send drains its queue at once, while its Post only wakes the waker.
 */
#include "core/observable.h"

#include <algorithm>

namespace kelo {

// Root of the aspect classes defined here, with a null parent; SubscribeAll and SubscribeAllKept
// subscribe with this class.
const AspectClass& AnyAspect() {
  static const AspectClass c{"TObject", nullptr};
  return c;
}

// Marker written into entries removed during a dispatch. Entries are compared by its address, so
// this single static instance identifies them; Dispatch skips them and the outermost Dispatch
// erases them.
const AspectClass& DeletedObserverAspect() {
  static const AspectClass c{"TXDeletedObserverAspect", &AnyAspect()};
  return c;
}

const AspectClass& TXObject::StaticClass() {
  static const AspectClass c{"TXObject", &AnyAspect()};
  return c;
}

// --- keeper ---

TXObserverKeeper::~TXObserverKeeper() {
  // The exchange clears the pointer only once. If Detach or Forget already cleared it, the
  // observable is not touched again.
  if (TXObservable* o = m_observable.exchange(nullptr)) o->UnsubscribeKeeper(this);
}

void TXObserverKeeper::Detach() {
  if (TXObservable* o = m_observable.exchange(nullptr)) {
    // The on-detach callback runs only on the call that cleared the pointer, so a second Detach,
    // or one after Forget, does nothing.
    if (m_onDetach) m_onDetach(m_data, o->Identity());
  }
}

// --- observable ---

TXObservable::TXObservable() : m_list(std::make_unique<TXObserverDataList>()) {}

TXObservable::~TXObservable() {
  // Dropping the owner first cancels the messages the engine still queues for this observable, so
  // none is delivered to it after destruction.
  SetOwner(nullptr);
  // Keepers are gathered under the lock and detached after it is released. Each keeper is detached
  // once even if several entries name it, newest entry first.
  std::vector<TXObserverKeeper*> keepers;
  {
    std::lock_guard guard(m_list->lock);
    for (auto it = m_list->entries.rbegin(); it != m_list->entries.rend(); ++it)
      if (it->keeper && std::find(keepers.begin(), keepers.end(), it->keeper) == keepers.end())
        keepers.push_back(it->keeper);
  }
  // Detach only clears the keeper's pointer and runs its callback; the entries themselves are
  // freed with m_list after this body.
  for (TXObserverKeeper* k : keepers) k->Detach();
}

void TXObservable::Subscribe(const AspectClass& aspect, ObserverCallback callback) {
  std::lock_guard guard(m_list->lock);
  // Matching uses the aspect class address plus callback code and instance. A repeated Subscribe
  // of the same pair is ignored, so each pair appears at most once.
  for (const TXObserverData& d : m_list->entries)
    if (d.aspectClass == &aspect && d.callback == callback) return;
  // Appended at the end. An entry added during a dispatch lies past the count Dispatch captured,
  // so it is not called in that pass.
  m_list->entries.push_back({&aspect, callback, nullptr});
}

// Shares the existing keeper when the same pair already has one. A plain entry for the pair takes
// the new keeper instead of gaining a duplicate.
KeeperPtr TXObservable::SubscribeKept(const AspectClass& aspect, DetachCallback onDetach, void* data,
                                      ObserverCallback callback) {
  std::lock_guard guard(m_list->lock);
  for (const TXObserverData& d : m_list->entries) {
    if (d.aspectClass == &aspect && d.callback == callback) {
      if (d.keeper) return d.keeper->shared_from_this();
      break;
    }
  }
  // The list keeps only a raw pointer; the returned shared pointer owns the keeper, and when the
  // last reference goes its destructor unsubscribes it.
  auto keeper = std::make_shared<TXObserverKeeper>(this, onDetach, data);
  bool found = false;
  for (TXObserverData& d : m_list->entries) {
    if (d.aspectClass == &aspect && d.callback == callback) {
      d.keeper = keeper.get();  // an existing plain subscription takes the keeper
      found = true;
      break;
    }
  }
  if (!found) m_list->entries.push_back({&aspect, callback, keeper.get()});
  return keeper;
}

template <typename Match>
void TXObservable::RemoveWhere(Match match) {
  std::lock_guard guard(m_list->lock);
  auto& entries = m_list->entries;
  std::vector<TXObserverKeeper*> released;
  // A depth above zero means a Dispatch of this list is running, possibly on this thread through a
  // callback since the lock is recursive. Erasing would shift the indices it walks.
  if (m_list->depth > 0) {
    // Entries are marked, not removed, while a dispatch walks the list.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      // Entries already marked are skipped, so their keeper is not released a second time.
      if (it->aspectClass != &DeletedObserverAspect() && match(*it)) {
        if (it->keeper) released.push_back(it->keeper);
        it->aspectClass = &DeletedObserverAspect();
        it->keeper = nullptr;
        m_list->purgePending = true;
      }
    }
  } else {
    std::erase_if(entries, [&](const TXObserverData& d) {
      if (!match(d)) return false;
      if (d.keeper) released.push_back(d.keeper);
      return true;
    });
  }
  // A keeper without subscriptions here must not reach back to this observable.
  for (TXObserverKeeper* k : released) {
    // A keeper stays bound while any entry still names it. Otherwise Forget clears it without the
    // on-detach callback, and its destructor then leaves this observable alone.
    bool stillUsed = std::any_of(entries.begin(), entries.end(), [k](const TXObserverData& d) { return d.keeper == k; });
    if (!stillUsed) k->Forget();
  }
}

void TXObservable::Unsubscribe(const AspectClass& aspect, ObserverCallback callback) {
  RemoveWhere([&](const TXObserverData& d) { return d.aspectClass == &aspect && d.callback == callback; });
}

// Removes this callback under every aspect class.
void TXObservable::UnsubscribeMethod(ObserverCallback callback) {
  RemoveWhere([&](const TXObserverData& d) { return d.callback == callback; });
}

void TXObservable::UnsubscribeObject(const void* instance) {
  // A null instance returns early, so callbacks built without an instance are never removed by
  // this method.
  if (!instance) return;
  RemoveWhere([&](const TXObserverData& d) { return d.callback.instance() == instance; });
}

void TXObservable::UnsubscribeKeeper(const IXObserverKeeper* keeper) {
  if (!keeper) return;
  // This path is taken from the keeper's destructor; it removes every entry that names the keeper.
  RemoveWhere([&](const TXObserverData& d) { return d.keeper && d.keeper == keeper; });
}

void TXObservable::Dispatch(TXNotification& notification) {
  TXObserverDataList& list = *m_list;
  std::lock_guard guard(list.lock);
  // Depth counts nested dispatches of this list, and RemoveWhere marks instead of erasing while it
  // is above zero.
  ++list.depth;
  struct Leave {
    TXObserverDataList& list;
    ~Leave() {
      // Only the outermost dispatch purges, when depth is still 1 before its decrement. Being a
      // destructor, the purge also runs when a callback throws.
      if (list.purgePending && list.depth == 1) {
        std::erase_if(list.entries, [](const TXObserverData& d) { return d.aspectClass == &DeletedObserverAspect(); });
        list.purgePending = false;
      }
      --list.depth;
    }
  } leave{list};

  const AspectClass& c = notification.Aspect().Class();
  // The count is taken once, so entries appended by callbacks are left for later dispatches.
  const size_t n = list.entries.size();
  for (size_t i = 0; i < n; ++i) {
    // Copy: a callback may add entries and so move the vector.
    TXObserverData d = list.entries[i];
    // A notification whose aspect class derives from a subscribed class reaches that subscriber as
    // well, and marked entries are skipped.
    if (d.aspectClass != &DeletedObserverAspect() && c.InheritsFrom(*d.aspectClass)) d.callback(notification);
  }
}

void TXObservable::Send(NotificationPtr notification) {
  // With an owner, the notification joins the engine's queue behind earlier messages; without one,
  // it is dispatched at once on the calling thread.
  if (m_owner)
    m_owner->Send(this, std::move(notification));
  else
    Dispatch(*notification);
}

void TXObservable::Post(NotificationPtr notification) {
  // Without an owner, Post behaves like Send: the notification is dispatched immediately.
  if (m_owner)
    m_owner->Post(this, std::move(notification));
  else
    Dispatch(*notification);
}

void TXObservable::SetOwner(IVAvevar* owner) {
  if (owner == m_owner) return;
  // The cast leaves out an engine that owns itself, so clearing its own owner does not cancel its
  // own queue.
  if (m_owner && dynamic_cast<TXObservable*>(m_owner) != this) m_owner->CancelFor(this);
  m_owner = owner;
}

// The count includes entries marked deleted but not yet purged.
size_t TXObservable::SubscriptionCount() {
  std::lock_guard guard(m_list->lock);
  return m_list->entries.size();
}

// --- engine ---

TXCustomEngine::TXCustomEngine(std::string name) : TXCustomGear(std::move(name)) { SetOwner(this); }

TXCustomEngine::~TXCustomEngine() {
  SetOwner(nullptr);  // while the engine is whole; the observable base must not look at it
  // Queued messages are dropped undelivered, and gears are only forgotten, not stopped.
  std::lock_guard guard(m_queueLock);
  m_queue.clear();
  m_gears.clear();
}

// Removes every queued pair aimed at target. A pair Drain has already taken off the queue is still
// delivered.
void TXCustomEngine::CancelFor(const TXObservable* target) {
  std::lock_guard guard(m_queueLock);
  std::erase_if(m_queue, [target](const auto& p) { return p.first == target; });
}

// Queues behind earlier messages, then drains on the calling thread. Posted messages waiting ahead
// are delivered first, and Send returns only once the queue is empty.
void TXCustomEngine::Send(TXObservable* target, std::shared_ptr<IXMessage> message) {
  {
    std::lock_guard guard(m_queueLock);
    m_queue.emplace_back(target, std::move(message));
  }
  Drain();
}

// Only queues and wakes, calling the waker outside the queue lock. Without a waker the message
// waits for the next drain.
void TXCustomEngine::Post(TXObservable* target, std::shared_ptr<IXMessage> message) {
  {
    std::lock_guard guard(m_queueLock);
    m_queue.emplace_back(target, std::move(message));
  }
  if (m_waker) m_waker->Wake();
}

// Takes one pair at a time under the lock and delivers it outside the lock. A delivery may
// therefore queue or cancel messages, and the next pass sees those changes.
void TXCustomEngine::Drain() {
  for (;;) {
    std::pair<TXObservable*, std::shared_ptr<IXMessage>> next;
    {
      std::lock_guard guard(m_queueLock);
      if (m_queue.empty()) return;
      next = std::move(m_queue.front());
      m_queue.pop_front();
    }
    Deliver(next.first, *next.second);
  }
}

// A null target is skipped. Notifications reach the target's subscribers, requests reach
// HandleMessage only on gearable targets, and other messages are dropped.
void TXCustomEngine::Deliver(TXObservable* target, IXMessage& message) {
  if (!target) return;
  if (auto* n = dynamic_cast<TXNotification*>(&message)) {
    target->Dispatch(*n);
  } else if (dynamic_cast<IXRequest*>(&message)) {
    if (auto* g = dynamic_cast<IXGearable*>(target)) g->HandleMessage(message);
  }
}

size_t TXCustomEngine::QueuedCount() {
  std::lock_guard guard(m_queueLock);
  return m_queue.size();
}

IXGear* TXCustomEngine::FindGear(std::string_view name) {
  // Returns the first gear whose name is exactly equal.
  for (IXGear* g : m_gears)
    if (g->Name() == name) return g;
  return nullptr;
}

void TXCustomEngine::RegisterGear(IXGear* gear) {
  // Null and duplicate registrations are ignored.
  if (gear && std::find(m_gears.begin(), m_gears.end(), gear) == m_gears.end()) m_gears.push_back(gear);
}

void TXCustomEngine::UnregisterGear(IXGear* gear) { std::erase(m_gears, gear); }

void TXCustomEngine::StartGears() {
  // Gears are started and stopped in registration order.
  for (IXGear* g : m_gears) g->Start();
}

void TXCustomEngine::StopGears() {
  for (IXGear* g : m_gears) g->Stop();
}

int TXManualWaker::Pump() {
  // The exchange clears the flag before draining, so a Wake during the drain leaves a new drain
  // pending for the next Pump.
  if (!m_pending.exchange(false)) return 0;
  m_engine.Drain();
  return 1;
}

}  // namespace kelo
