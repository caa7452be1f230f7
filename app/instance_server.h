#pragma once

// Requests from other processes: a per-user local socket named after the
// application title accepts one line per request,
//   "activate N"   -> TXAppCustomActivateAspect(N)
//   "open N"       -> TXAppOpenAspect(N)
//   "terminate"    -> TXAppTerminateAspect
//   "file PATH"    -> onOpenFile(PATH), a project file to open
// and posts the matching notification through the given observable (so the
// observers run on the user-interface thread). Unknown lines are ignored.

#include <functional>
#include <memory>
#include <string>

#include "core/observable.h"

class QLocalServer;

namespace kelo {

class TXInstanceServer {
 public:
  // `target` must outlive the server. Needs a running Qt event loop.
  TXInstanceServer(const std::string& title, TXObservable& target);
  ~TXInstanceServer();
  TXInstanceServer(const TXInstanceServer&) = delete;
  TXInstanceServer& operator=(const TXInstanceServer&) = delete;

  bool Listening() const;
  // Hears the "file" requests on the user-interface thread.
  std::function<void(const std::string& path)> onOpenFile;
  // The socket name for a title: the title made safe, with the user id.
  static std::string SocketName(const std::string& title);
  // Sends one request line to the running copy; false when none answers.
  static bool SendRequest(const std::string& title, const std::string& line, int timeoutMs = 2000);

 private:
  void HandleLine(const std::string& line);

  TXObservable& m_target;
  std::unique_ptr<QLocalServer> m_server;
};

}  // namespace kelo
