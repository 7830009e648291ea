/*
 * Runs a server on a QThread with its own event loop and talks to it as blocking loopback TCP
 * clients. ServerThread's constructor starts the thread and blocks until run() has built the
 * server through the factory and published its port by a promise. The destructor quits that loop
 * and waits, so the server is dropped on its own thread. MakeRelay is such a factory for the
 * console relay on an engine home. Terminal keeps received bytes between reads so that ReadUntil
 * can match prompts split across recv calls; ok_, once false after a failed connect, send or read,
 * stays false.
 */
#include "bench/relay_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>

#include "engine/console/relay_server.h"
#include "engine/home/home.h"
#include "engine/port.h"

namespace orvik::bench {

ServerThread::ServerThread(Make make) : make_(std::move(make)) {
  start();
  // Blocks until run() has set the promise, so Port() is known once the constructor returns.
  port_ = listening_.get_future().get();
}

ServerThread::~ServerThread() {
  quit();
  wait();
}

void ServerThread::run() {
  std::uint16_t port = 0;
  std::shared_ptr<void> server = make_(&port);
  listening_.set_value(port);
  exec();
  // Dropping the server and then delivering DeferredDelete events runs its teardown and any
  // deleteLater on this thread, after exec() has returned.
  server.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::shared_ptr<void> MakeRelay(const std::string& home, std::uint16_t* port) {
  const std::shared_ptr<Home> engineHome = Home::Open(home);
  auto relay = std::make_shared<console::RelayServer>(engineHome);
  relay->SetListenAddress(QHostAddress::LocalHost);
  // One user logs every session of a benchmark in, and many at once: the shares that keep
  // one user or a crowd of logins from taking every slot would stop it at half of them.
  relay->SetSlotShares({.loggingIn = 100, .perUser = 100});
  relay->SetPortFactory([engineHome](std::int32_t) {
    auto p = engineHome->MakePort();
    p->Echo(Variant(true));
    return p;
  });
  relay->EngineStart(console::RelayServer::kMaxSlots, 0);
  *port = relay->ListeningPort();
  return relay;
}

Terminal::Terminal(std::uint16_t port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ok_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

Terminal::~Terminal() { ::close(fd_); }

void Terminal::Send(const std::string& s) {
  // A partial send counts as a failure, and so does any send after ok_ has turned false.
  ok_ = ok_ && ::send(fd_, s.data(), s.size(), 0) == ssize_t(s.size());
}

bool Terminal::ReadUntil(const std::string& text, std::size_t* bytes, std::string* seen) {
  char buf[65536];
  if (seen) seen->clear();
  for (;;) {
    const std::size_t at = got_.find(text);
    if (at != std::string::npos) {
      if (seen) seen->append(got_, 0, at);
      // Bytes after the match stay in got_ for the next call.
      got_.erase(0, at + text.size());
      return true;
    }
    // Keep only what could still be the start of `text`.
    if (got_.size() > text.size()) {
      // For text "\r\n:" (3 bytes) and 10 buffered bytes with no match, 7 go to `seen` and 3 stay,
      // enough for a match completed by the next recv.
      const std::size_t drop = got_.size() - text.size();
      if (seen) seen->append(got_, 0, drop);
      got_.erase(0, drop);
    }
    const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    // End of stream (0) and error (-1) both end the read with ok_ false.
    if (n <= 0) return ok_ = false;
    // Added to, never reset, so the caller must start it at zero.
    if (bytes) *bytes += static_cast<std::size_t>(n);
    got_.append(buf, static_cast<std::size_t>(n));
  }
}

bool Terminal::LogIn(const std::string& user, const std::string& password) {
  Send("\r");
  if (!ReadUntil("username: ")) return false;
  Send(user + "\r");
  if (!ReadUntil("password: ")) return false;
  Send(password + "\r");
  return ReadUntil("\r\n:");
}

}  // namespace orvik::bench
