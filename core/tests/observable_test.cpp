/*
 * Exercises TXObservable subscriptions, keepers and the TVAvevar engine through small observer
 * structs whose On methods count or record their calls. Subscribe ties a callback to an aspect
 * class, SubscribeAll to every notification. Dispatch delivers at once, while Post and Send go
 * through the queue of an engine set with SetOwner. An entry removed inside a callback is only
 * marked: it is skipped for the rest of the dispatch and purged when the outermost Dispatch
 * returns. An entry added inside a callback takes effect from the next dispatch. A KeeperPtr ties
 * a subscription's life to the keeper and reports the observable's own destruction through a
 * detach function.
 */
#include "core/observable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelo {
namespace {

// Records the aspect class names it receives.
struct Recorder {
  std::vector<std::string> seen;
  // Stores the class name the notification's aspect reports, so a receiver subscribed to a broader
  // class still records the concrete class.
  void On(TXNotification& n) { seen.emplace_back(n.Aspect().Class().name); }
};

struct Counter {
  int calls = 0;
  void On(TXNotification&) { ++calls; }
};

TEST(Observable, DeliversToTheAspectClassAndEveryAncestor) {
  TXObservable o;
  Recorder size, changed, custom, any, moved, time;
  o.Subscribe(TXSizeChangedAspect::StaticClass(), ObserverCallback::Of<&Recorder::On>(&size));
  o.Subscribe(TXChangedAspect::StaticClass(), ObserverCallback::Of<&Recorder::On>(&changed));
  o.Subscribe(TXCustomAspect::StaticClass(), ObserverCallback::Of<&Recorder::On>(&custom));
  o.SubscribeAll(ObserverCallback::Of<&Recorder::On>(&any));
  o.Subscribe(TXMovedAspect::StaticClass(), ObserverCallback::Of<&Recorder::On>(&moved));
  o.Subscribe(TXTimeAspect::StaticClass(), ObserverCallback::Of<&Recorder::On>(&time));

  // A TXSizeChangedAspect notification reaches the TXChangedAspect, TXCustomAspect and
  // SubscribeAll subscribers besides its own class, each exactly once, while the TXMovedAspect and
  // TXTimeAspect subscribers get nothing.
  o.Dispatch(*MakeNotification<TXSizeChangedAspect>(&o));

  for (Recorder* r : {&size, &changed, &custom, &any}) EXPECT_EQ(r->seen, std::vector<std::string>{"TXSizeChangedAspect"});
  EXPECT_TRUE(moved.seen.empty());
  EXPECT_TRUE(time.seen.empty());
}

TEST(Observable, SameSubscriptionExistsOnceAndKeepsItsFirstKeeper) {
  TXObservable o;
  Counter c;
  auto cb = ObserverCallback::Of<&Counter::On>(&c);
  o.Subscribe(TXChangedAspect::StaticClass(), cb);
  o.Subscribe(TXChangedAspect::StaticClass(), cb);
  // A second Subscribe with the same aspect class and callback adds no entry.
  EXPECT_EQ(o.SubscriptionCount(), 1u);

  TXObservable p;
  // The two nullptr arguments stand where SubscribeAllKept below takes the detach function and its
  // data; subscribing the same pair again hands back the keeper of the existing entry rather than
  // a new one.
  KeeperPtr first = p.SubscribeKept(TXChangedAspect::StaticClass(), nullptr, nullptr, cb);
  KeeperPtr second = p.SubscribeKept(TXChangedAspect::StaticClass(), nullptr, nullptr, cb);
  EXPECT_EQ(first, second);
  EXPECT_EQ(p.SubscriptionCount(), 1u);
}

// Unsubscribes itself (or another observer) from inside its callback.
struct Disrupter {
  TXObservable* observable = nullptr;
  ObserverCallback victim;
  int calls = 0;
  void On(TXNotification&) {
    ++calls;
    // With no victim set, the Disrupter removes its own method, and UnsubscribeMethod takes it out
    // of every entry that holds it, whatever the aspect class.
    observable->UnsubscribeMethod(victim ? victim : ObserverCallback::Of<&Disrupter::On>(this));
  }
};

TEST(Observable, SelfUnsubscribeDuringDispatchIsNotCalledAgainAndPurgedAtTheEnd) {
  TXObservable o;
  // d holds two entries, one for all aspects and one for TXChangedAspect. The first call marks
  // both, so the second is skipped, the later Counter still runs, and after the dispatch only the
  // Counter's entry is left.
  Disrupter d{&o, {}, 0};
  Counter after;
  o.SubscribeAll(ObserverCallback::Of<&Disrupter::On>(&d));
  o.Subscribe(TXChangedAspect::StaticClass(), ObserverCallback::Of<&Disrupter::On>(&d));
  o.SubscribeAll(ObserverCallback::Of<&Counter::On>(&after));

  o.Dispatch(*MakeNotification<TXChangedAspect>(&o));
  EXPECT_EQ(d.calls, 1);  // both of its entries were marked by the first call
  EXPECT_EQ(after.calls, 1);
  EXPECT_EQ(o.SubscriptionCount(), 1u);

  o.Dispatch(*MakeNotification<TXChangedAspect>(&o));
  EXPECT_EQ(d.calls, 1);
  EXPECT_EQ(after.calls, 2);
}

TEST(Observable, RemovingAnotherObserverDuringDispatchSkipsIt) {
  TXObservable o;
  Counter victim;
  // The victim is the Counter subscribed after the Disrupter, so its entry is marked before its
  // turn and never called; the brace initializer leaves calls at 0.
  Disrupter d{&o, ObserverCallback::Of<&Counter::On>(&victim)};
  o.SubscribeAll(ObserverCallback::Of<&Disrupter::On>(&d));
  o.SubscribeAll(ObserverCallback::Of<&Counter::On>(&victim));
  o.Dispatch(*MakeNotification<TXChangedAspect>(&o));
  EXPECT_EQ(victim.calls, 0);
  EXPECT_EQ(o.SubscriptionCount(), 1u);
}

// Adds a further observer from inside its callback.
struct AddInObserve {
  TXObservable* observable;
  Counter* added;
  void On(TXNotification&) { observable->SubscribeAll(ObserverCallback::Of<&Counter::On>(added)); }
};

TEST(Observable, ObserverAddedDuringDispatchIsCalledFromTheNextOne) {
  TXObservable o;
  Counter added;
  AddInObserve a{&o, &added};
  o.SubscribeAll(ObserverCallback::Of<&AddInObserve::On>(&a));
  // The SubscribeAll made inside AddInObserve::On is not called by the dispatch already running,
  // only by the next one.
  o.Dispatch(*MakeNotification<TXChangedAspect>(&o));
  EXPECT_EQ(added.calls, 0);
  o.Dispatch(*MakeNotification<TXChangedAspect>(&o));
  EXPECT_EQ(added.calls, 1);
}

TEST(Observable, NestedDispatchPurgesOnlyWhenTheOutermostEnds) {
  TXObservable o;
  struct Nester {
    TXObservable* o;
    int depth = 0;
    size_t countInside = 0;
    void On(TXNotification&) {
      if (depth++ == 0) {
        // This nested Dispatch runs while the outer one is still active, so the entry marked here
        // is skipped but stays counted until the outer Dispatch ends.
        o->UnsubscribeMethod(ObserverCallback::Of<&Nester::On>(this));
        o->Dispatch(*MakeNotification<TXChangedAspect>(o));
        countInside = o->SubscriptionCount();
      }
    }
  } n{&o, 0, 0};
  o.SubscribeAll(ObserverCallback::Of<&Nester::On>(&n));
  o.Dispatch(*MakeNotification<TXChangedAspect>(&o));
  EXPECT_EQ(n.depth, 1);          // the marked entry is skipped by the nested dispatch
  EXPECT_EQ(n.countInside, 1u);   // still marked, not removed, inside
  EXPECT_EQ(o.SubscriptionCount(), 0u);
}

TEST(Observable, CallbackExceptionRestoresTheDispatchDepth) {
  TXObservable o;
  struct Thrower {
    void On(TXNotification&) { throw std::runtime_error("boom"); }
  } t;
  o.SubscribeAll(ObserverCallback::Of<&Thrower::On>(&t));
  // The exception leaves Dispatch with the dispatch depth restored, so the later UnsubscribeObject
  // removes the entry at once instead of only marking it.
  EXPECT_THROW(o.Dispatch(*MakeNotification<TXChangedAspect>(&o)), std::runtime_error);
  o.UnsubscribeObject(&t);  // depth is back at 0: removed at once
  EXPECT_EQ(o.SubscriptionCount(), 0u);
}

struct DetachLog {
  int detaches = 0;
  uintptr_t id = 0;
  // Receives the data pointer given at subscription and the id of the observable that went away,
  // which the test compares with Identity().
  static void OnDetach(void* data, uintptr_t id) {
    auto* log = static_cast<DetachLog*>(data);
    ++log->detaches;
    log->id = id;
  }
};

TEST(Keeper, ReleasingTheKeeperEndsTheSubscription) {
  TXObservable o;
  Counter c;
  DetachLog log;
  KeeperPtr k = o.SubscribeAllKept(&DetachLog::OnDetach, &log, ObserverCallback::Of<&Counter::On>(&c));
  o.Dispatch(*MakeNotification<TXChangedAspect>(&o));
  // Releasing the keeper ends the subscription without calling the detach function, which runs
  // only when the observable dies first.
  k.reset();
  o.Dispatch(*MakeNotification<TXChangedAspect>(&o));
  EXPECT_EQ(c.calls, 1);
  EXPECT_EQ(o.SubscriptionCount(), 0u);
  EXPECT_EQ(log.detaches, 0);
}

TEST(Keeper, ObservableDeathDetachesOnceAndLaterReleaseDoesNothing) {
  Counter c;
  DetachLog log;
  KeeperPtr k;
  uintptr_t id;
  {
    TXObservable o;
    id = o.Identity();
    k = o.SubscribeAllKept(&DetachLog::OnDetach, &log, ObserverCallback::Of<&Counter::On>(&c));
  }
  // Leaving the scope destroyed the observable: the detach function ran once with its Identity and
  // the keeper is no longer Bound, so the later reset has nothing to unsubscribe.
  EXPECT_EQ(log.detaches, 1);
  EXPECT_EQ(log.id, id);
  EXPECT_FALSE(k->Bound());
  k.reset();  // must not touch the dead observable
  EXPECT_EQ(log.detaches, 1);
}

TEST(Keeper, UnsubscribedKeeperOutlivesItsObservableSafely) {
  Counter c;
  KeeperPtr k;
  {
    TXObservable o;
    auto cb = ObserverCallback::Of<&Counter::On>(&c);
    k = o.SubscribeAllKept(nullptr, nullptr, cb);
    // The subscription is removed directly, not through the keeper, and the keeper is still held
    // after the observable is destroyed; it then reports itself unbound.
    o.UnsubscribeMethod(cb);
  }
  EXPECT_FALSE(k->Bound());
  k.reset();
}

TEST(Engine, BurstOfPostsIsDeliveredByOneDrainInOrder) {
  TVAvevar engine;
  TXManualWaker waker(engine);
  TXObservable o;
  o.SetOwner(&engine);
  std::vector<int> got;
  struct Sink {
    std::vector<int>* got;
    void On(TXNotification& n) { got->push_back(n.As<TXActionAspect>()->action); }
  } sink{&got};
  o.Subscribe(TXActionAspect::StaticClass(), ObserverCallback::Of<&Sink::On>(&sink));

  // With an owner set, Post only queues. The ten messages wait until one Pump drains them all in
  // posting order, and a second Pump finds nothing.
  for (int i = 0; i < 10; ++i) o.Post(MakeNotification<TXActionAspect>(&o, i));
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(waker.Pump(), 1);
  EXPECT_EQ(waker.Pump(), 0);
  EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(Engine, SendDrainsAtOnceIncludingEarlierPostsAndMessagesQueuedMeanwhile) {
  TVAvevar engine;
  TXObservable o;
  o.SetOwner(&engine);
  std::vector<int> got;
  struct Sink {
    TXObservable* o;
    std::vector<int>* got;
    void On(TXNotification& n) {
      int a = n.As<TXActionAspect>()->action;
      got->push_back(a);
      if (a == 2) o->Post(MakeNotification<TXActionAspect>(o, 3));
    }
  } sink{&o, &got};
  o.SubscribeAll(ObserverCallback::Of<&Sink::On>(&sink));
  o.Post(MakeNotification<TXActionAspect>(&o, 1));
  // Send drains the queue before returning: first the earlier Post of 1, then 2, then 3, which was
  // posted from inside the callback during the drain, all without a waker.
  o.Send(MakeNotification<TXActionAspect>(&o, 2));
  EXPECT_EQ(got, (std::vector<int>{1, 2, 3}));
}

TEST(Engine, OwnerChangeAndDeathCancelQueuedMessages) {
  TVAvevar engine;
  TXManualWaker waker(engine);
  Counter c;
  TXObservable stays;
  stays.SetOwner(&engine);
  stays.SubscribeAll(ObserverCallback::Of<&Counter::On>(&c));
  {
    TXObservable dies;
    dies.SetOwner(&engine);
    // Destroying dies drops the message it had queued.
    dies.Post(MakeNotification<TXChangedAspect>(&dies));
  }
  stays.Post(MakeNotification<TXChangedAspect>(&stays));
  stays.Post(MakeNotification<TXChangedAspect>(&stays));
  // Clearing the owner drops the two queued posts of stays. The next Post has no queue and reaches
  // the Counter at once, giving one call in all, an empty queue and nothing for Pump to deliver.
  stays.SetOwner(nullptr);
  stays.Post(MakeNotification<TXChangedAspect>(&stays));  // no owner: dispatched at once
  EXPECT_EQ(c.calls, 1);
  EXPECT_EQ(engine.QueuedCount(), 0u);
  waker.Pump();
  EXPECT_EQ(c.calls, 1);
}

TEST(Engine, RequestsReachGearableTargetsAndGearsAreFoundByName) {
  TVAvevar engine;
  struct Handler : TXCustomGear, IXGearable {
    using TXCustomGear::TXCustomGear;
    int handled = 0;
    int started = 0;
    void HandleMessage(IXMessage&) override { ++handled; }
    void Start() override { ++started; }
  } gear("Clock", &engine);
  engine.RegisterGear(&gear);
  // StartGears calls Start of the registered gear once; FindGear looks gears up by the name given
  // to the constructor.
  engine.StartGears();
  EXPECT_EQ(gear.started, 1);
  EXPECT_EQ(engine.FindGear("Clock"), &gear);
  EXPECT_EQ(engine.FindGear("Nothing"), nullptr);
  EXPECT_EQ(engine.FindGearAs<Handler>("Clock"), &gear);

  engine.Send(&gear, std::make_shared<IXRequest>());
  engine.Send(&gear, std::make_shared<IXMessage>());  // neither request nor notification: dropped
  // Only the IXRequest reached HandleMessage, so handled is 1.
  EXPECT_EQ(gear.handled, 1);
}

TEST(AutoExecute, RunsEnterAndLeave) {
  std::string log;
  {
    // TXAutoExecute runs its first function on construction and its second on destruction,
    // bracketing the body.
    TXAutoExecute guard([&] { log += "in "; }, [&] { log += "out"; });
    log += "body ";
  }
  EXPECT_EQ(log, "in body out");
}

}  // namespace
}  // namespace kelo
