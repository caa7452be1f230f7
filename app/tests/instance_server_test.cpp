/*
 * Tests that requests sent to the instance server, found by its title, come out as notifications
 * on its observable target. Received records the class name of each notification's aspect,
 * followed by the value for activate and open requests. A client thread sends four requests while
 * the main thread runs the Qt event loop that serves them.
 */
#include "app/instance_server.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <thread>
#include <vector>

namespace kelo {
namespace {

struct Received {
  std::vector<std::string> got;
  void On(TXNotification& n) {
    std::string s(n.Aspect().Class().name);
    // Only activate and open aspects carry a value, so only those get a number appended.
    if (auto* a = n.As<TXAppCustomActivateAspect>()) s += " " + std::to_string(a->value);
    if (auto* o = n.As<TXAppOpenAspect>()) s += " " + std::to_string(o->value);
    got.push_back(s);
  }
};

TEST(InstanceServer, RequestsFromAnotherProcessBecomeNotifications) {
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  // The server is served by this application's event loop, pumped below by processEvents.
  QCoreApplication app(argc, argv);
  TXObservable target;
  Received r;
  target.SubscribeAll(ObserverCallback::Of<&Received::On>(&r));
  // The process id in the title keeps concurrent test runs from reaching each other's servers.
  const std::string title = "Kelo request test " + std::to_string(::getpid());
  TXInstanceServer server(title, target);
  ASSERT_TRUE(server.Listening());

  // The client blocks, so it runs beside the event loop that serves it.
  std::thread client([&] {
    TXInstanceServer::SendRequest(title, "activate 5");
    TXInstanceServer::SendRequest(title, "open 2");
    TXInstanceServer::SendRequest(title, "bogus 1");
    TXInstanceServer::SendRequest(title, "terminate");
  });
  QElapsedTimer timer;
  timer.start();
  while (r.got.size() < 3 && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  client.join();
  EXPECT_EQ(r.got, (std::vector<std::string>{"TXAppCustomActivateAspect 5", "TXAppOpenAspect 2", "TXAppTerminateAspect"}));
  // With no server under that title, SendRequest gives up after the 200 ms it is given and returns
  // false.
  EXPECT_FALSE(TXInstanceServer::SendRequest("no such copy", "activate 1", 200));
}

}  // namespace
}  // namespace kelo
