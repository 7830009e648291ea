#include "engine/console/relay_socket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <utility>

namespace orvik::console {
namespace {

// A connection silent this long is probed, every kKeepAliveInterval, and counted as gone when
// kKeepAliveProbes probes in a row go unanswered: a peer that vanished without a word (its
// machine or its network gone) otherwise holds its slot and its locks for ever.
constexpr int kKeepAliveIdleSeconds = 60;
constexpr int kKeepAliveIntervalSeconds = 10;
constexpr int kKeepAliveProbes = 6;
// How long a closed connection may take to deliver what was written to it.
constexpr int kCloseGraceMs = 5000;

// Connections being closed at most; beyond, one is cut at once. A flood of clients turned
// away that never close their end would otherwise each keep a descriptor for the grace time.
constexpr int kMaxClosing = 256;
int closing = 0;

}  // namespace

void CloseGracefully(QTcpSocket* socket) {
  socket->flush();
  socket->disconnect();
  if (closing >= kMaxClosing) {
    socket->abort();
    socket->deleteLater();
    return;
  }
  ++closing;
  QObject::connect(socket, &QObject::destroyed, [] { --closing; });
  const auto endSending = [socket] {
    if (socket->bytesToWrite() > 0 || socket->state() != QAbstractSocket::ConnectedState) return;
    ::shutdown(static_cast<int>(socket->socketDescriptor()), SHUT_WR);
  };
  QObject::connect(socket, &QIODevice::bytesWritten, socket, endSending);
  QObject::connect(socket, &QIODevice::readyRead, socket, [socket] { socket->readAll(); });
  QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
  QTimer::singleShot(kCloseGraceMs, socket, [socket] {
    socket->abort();
    socket->deleteLater();
  });
  socket->setReadBufferSize(0);
  socket->readAll();
  endSending();
  if (socket->state() == QAbstractSocket::UnconnectedState) socket->deleteLater();
}

void WatchForDeadPeer(QTcpSocket* socket) {
  socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
  const int fd = static_cast<int>(socket->socketDescriptor());
  if (fd < 0) return;
  for (const auto& [option, value] : {std::pair{TCP_KEEPIDLE, kKeepAliveIdleSeconds},
                                      std::pair{TCP_KEEPINTVL, kKeepAliveIntervalSeconds},
                                      std::pair{TCP_KEEPCNT, kKeepAliveProbes}}) {
    ::setsockopt(fd, IPPROTO_TCP, option, &value, sizeof value);
  }
}

bool HungUp(const QTcpSocket* socket) {
  pollfd p{};
  p.fd = static_cast<int>(socket->socketDescriptor());
  p.events = POLLRDHUP;
  return p.fd >= 0 && ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

std::string PeerOf(const QTcpSocket* socket) {
  QHostAddress address = socket->peerAddress();
  bool isV4 = false;
  const quint32 v4 = address.toIPv4Address(&isV4);
  if (isV4) address = QHostAddress(v4);
  return address.toString().toStdString() + ":" + std::to_string(socket->peerPort());
}

}  // namespace orvik::console
