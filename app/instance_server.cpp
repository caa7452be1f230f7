/*
 * Accepts one-line requests from other processes of the same user over a local socket and turns
 * them into notifications or a file-open callback. The constructor clears any leftover socket,
 * listens and wires every new connection so that each complete line it delivers goes to
 * HandleLine. HandleLine splits a line into a verb and an optional argument and posts through the
 * target observable, so the work happens wherever that observable runs its observers. SendRequest
 * is the client side: it connects, writes one line and disconnects without waiting for any answer.
 */
#include "app/instance_server.h"

#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <cctype>
#include <charconv>

#include "core/text.h"

namespace kelo {

// Every character that is not a letter or digit becomes '_', and the user id is appended, so each
// user gets a separate socket; for example, title "My App" and uid 1000 give "My_App-1000".
std::string TXInstanceServer::SocketName(const std::string& title) {
  std::string name;
  for (char c : title) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name + "-" + std::to_string(::getuid());
}

TXInstanceServer::TXInstanceServer(const std::string& title, TXObservable& target)
    : m_target(target), m_server(std::make_unique<QLocalServer>()) {
  const QString name = QString::fromStdString(SocketName(title));
  // Only the same user may connect to the socket.
  m_server->setSocketOptions(QLocalServer::UserAccessOption);
  // A socket file left by a crashed copy would block listening; the
  // single-instance lock guarantees no live copy owns it.
  QLocalServer::removeServer(name);
  m_server->listen(name);
  // The server is the context object, so the connection ends when m_server is destroyed and the
  // lambda never runs against a dead server.
  QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [this] {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
      QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
        while (socket->canReadLine()) HandleLine(socket->readLine(8192).trimmed().toStdString());
      });
      // The socket is its own context and deletes itself once the peer disconnects.
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
}

TXInstanceServer::~TXInstanceServer() = default;

bool TXInstanceServer::Listening() const { return m_server->isListening(); }

void TXInstanceServer::HandleLine(const std::string& line) {
  std::string_view l = TrimView(line);
  size_t space = l.find(' ');
  std::string_view verb = l.substr(0, space);
  if (verb == "file") {
    // A "file" line with no path is ignored; the path keeps its inner spaces.
    if (space != std::string_view::npos && onOpenFile) onOpenFile(std::string(TrimView(l.substr(space + 1))));
    return;
  }
  // A verb with no argument keeps value 0. A non-numeric argument drops the whole line: "open 3"
  // posts TXAppOpenAspect with 3, while "open x" posts nothing.
  int value = 0;
  if (space != std::string_view::npos) {
    std::string_view v = TrimView(l.substr(space + 1));
    if (std::from_chars(v.data(), v.data() + v.size(), value).ec != std::errc()) return;
  }
  if (verb == "activate")
    m_target.Post(MakeNotification<TXAppCustomActivateAspect>(&m_target, value));
  else if (verb == "open")
    m_target.Post(MakeNotification<TXAppOpenAspect>(&m_target, value));
  else if (verb == "terminate")
    m_target.Post(MakeNotification<TXAppTerminateAspect>(&m_target));
}

bool TXInstanceServer::SendRequest(const std::string& title, const std::string& line, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(SocketName(title)));
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(QByteArray::fromStdString(line + "\n"));
  // Success means only that the bytes left within the timeout; no reply is read.
  bool ok = socket.waitForBytesWritten(timeoutMs);
  socket.disconnectFromServer();
  return ok;
}

}  // namespace kelo
