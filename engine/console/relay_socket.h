// How the relay treats a client's socket, whether or not it has a slot: what is kept of its
// input, how a peer that vanished is found, and how a connection is closed so that the client
// sees its last line. The relay's thread only.

#ifndef ORVIK_ENGINE_CONSOLE_RELAY_SOCKET_H_
#define ORVIK_ENGINE_CONSOLE_RELAY_SOCKET_H_

#include <QtGlobal>
#include <string>

class QTcpSocket;

namespace orvik::console {

// What Qt buffers of a connection's input; beyond it the client waits (TCP flow control).
inline constexpr qint64 kSocketReadBuffer = 64 * 1024;

// Closes a connection once what was written to it has gone out (or the grace time has
// passed); the socket then deletes itself. It sends the relay nothing more. What fits goes to
// the system at once: a console that stops ends its event loop right after. Until the client
// closes its end too, what it sends is read and dropped: input left unread when a connection
// closes makes the system reset it, and the client may then never see the last line, the
// reason it was closed.
void CloseGracefully(QTcpSocket* socket);

// Has the system probe a connection that falls silent, so that a peer that vanished without
// a word is counted as gone.
void WatchForDeadPeer(QTcpSocket* socket);

// Whether the peer has closed its side: seen without reading, for a connection whose input
// the relay holds back (Qt learns of the close only by reading, and stops reading when its
// buffer is full).
bool HungUp(const QTcpSocket* socket);

// The peer's address and port, for the log; an IPv4 address as such, not mapped into IPv6.
std::string PeerOf(const QTcpSocket* socket);

}  // namespace orvik::console

#endif  // ORVIK_ENGINE_CONSOLE_RELAY_SOCKET_H_
