/*
 * Checks that ten notifications posted to an engine-owned observable before Qt processes events
 * are held back, then delivered in post order by a single drain. The owner is cleared at the end,
 * before the objects go out of scope.
 */
#include "app/qt_waker.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <vector>

namespace kelo {
namespace {

TEST(QtWaker, TenPostsBeforeTheLoopRunsAreDeliveredByOneDrainInOrder) {
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  TVAvevar engine;
  TXQtWaker waker(engine);
  TXObservable o;
  o.SetOwner(&engine);
  struct Sink {
    std::vector<int> got;
    void On(TXNotification& n) { got.push_back(n.As<TXActionAspect>()->action); }
  } sink;
  o.SubscribeAll(ObserverCallback::Of<&Sink::On>(&sink));
  for (int i = 0; i < 10; ++i) o.Post(MakeNotification<TXActionAspect>(&o, i));
  EXPECT_TRUE(sink.got.empty());
  QCoreApplication::processEvents();
  EXPECT_EQ(sink.got, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(waker.DrainCount(), 1);
  o.SetOwner(nullptr);
}

}  // namespace
}  // namespace kelo
