#include "engine/datastore/odbc/tests/fake_tds_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace orvik::tds {

namespace {

// Packets are at most this size including the 8-byte header, so SendMessage puts at most 4088
// payload bytes in each.
constexpr int kPacketSize = 4096;
// Collation of the server's varchar data: LCID 0x0409, sort order 52 (code page 1252).
constexpr char kCollation[5] = {0x09, 0x04, static_cast<char>(0xD0), 0x00, 0x34};

// All multi-byte numbers inside token bodies are little-endian, lowest byte first; only the packet
// header length in ReadMessage and SendMessage is big-endian.
void Put16(std::string& out, unsigned value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}
void Put32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}
void Put64(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}
// Callers must ensure at + 1 is inside the string; ParseLogin checks the size before each call.
unsigned Get16(const std::string& in, std::size_t at) {
  return static_cast<unsigned char>(in[at]) | (static_cast<unsigned char>(in[at + 1]) << 8);
}

// B_VARCHAR: a length in characters, then UCS-2.
std::string ShortText(std::string_view text) {
  // The length is a single byte, so it only holds texts of up to 255 characters.
  std::string out(1, static_cast<char>(text.size()));
  return out + Ucs2(text);
}

// Every token built here is the type byte, a 16-bit body length and the body, so a three-byte body
// yields a six-byte token.
std::string Token(unsigned char type, const std::string& body) {
  std::string out(1, static_cast<char>(type));
  Put16(out, static_cast<unsigned>(body.size()));
  return out + body;
}

// Keeps only the low byte of each 16-bit unit, so it reverses Ucs2 exactly for any byte string;
// units of 256 or more become '?', and a trailing odd byte is dropped.
std::string FromUcs2(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const unsigned code =
        static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out.push_back(code < 256 ? static_cast<char>(code) : '?');
  }
  return out;
}

// Polls in 100 ms slices rather than blocking in recv, so a set stop flag ends the wait within
// about 100 ms; this is what lets the destructor join the thread while a client sits idle.
bool ReadExactly(int fd, char* data, std::size_t size, const std::atomic<bool>& stop) {
  std::size_t got = 0;
  while (got < size) {
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, 100);
    if (stop) return false;
    if (ready <= 0) continue;
    const ssize_t n = ::recv(fd, data + got, size - got, 0);
    // Zero means the peer closed the connection, which ends the session just as an error does.
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// One whole message (it may span several packets): its type and payload.
bool ReadMessage(int fd, const std::atomic<bool>& stop, int& type, std::string& payload) {
  // The payload accumulates across packets, so it has to start empty for every message.
  payload.clear();
  for (;;) {
    char header[8];
    if (!ReadExactly(fd, header, sizeof header, stop)) return false;
    type = static_cast<unsigned char>(header[0]);
    // The header length is big-endian and counts the 8 header bytes, e.g. bytes 0x10 0x08 give
    // 4104, leaving a 4096-byte body.
    const unsigned length =
        (static_cast<unsigned char>(header[2]) << 8) | static_cast<unsigned char>(header[3]);
    // A length under 8 would make length - 8 wrap around to a huge size, so such a header ends the
    // session instead.
    if (length < 8) return false;
    std::string body(length - 8, '\0');
    if (!ReadExactly(fd, body.data(), body.size(), stop)) return false;
    payload += body;
    // Bit 0x01 of the status byte marks the last packet of a message; without it the loop reads
    // the next packet and appends its body.
    if (header[1] & 0x01) return true;
  }
}

void SendMessage(int fd, const std::string& payload) {
  std::size_t at = 0;
  unsigned char packet = 1;
  // The do-while sends one packet even for an empty payload. A 10000-byte payload goes out as
  // 4088, 4088 and 1824 bytes, and only the third carries the last-packet flag.
  do {
    const std::size_t size = std::min<std::size_t>(payload.size() - at, kPacketSize - 8);
    const bool last = at + size == payload.size();
    std::string out;
    out.push_back(0x04);
    out.push_back(last ? 0x01 : 0x00);
    out.push_back(static_cast<char>(((size + 8) >> 8) & 0xFF));
    out.push_back(static_cast<char>((size + 8) & 0xFF));
    out += std::string("\0\0", 2);
    // Packet numbers count up from 1 within each message and wrap at 256.
    out.push_back(static_cast<char>(packet++));
    out.push_back(0);
    out.append(payload, at, size);
    ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
    at += size;
  } while (at < payload.size());
}

std::string PreloginReply() {
  // VERSION and ENCRYPTION (not supported), then the terminator and the option data.
  std::string out;
  const std::string version("\x0F\x00\x07\xD0\x00\x00", 6);
  // Each option entry is 5 bytes (token, 2-byte offset, 2-byte length); with two entries and the
  // terminator byte the data begins at offset 11, so the version data sits at 11 and the single
  // encryption byte at 17.
  const unsigned data_start = 2 * 5 + 1;
  out += std::string("\x00", 1);
  out.push_back(0);
  out.push_back(static_cast<char>(data_start));
  out.push_back(0);
  out.push_back(static_cast<char>(version.size()));
  out += std::string("\x01", 1);
  out.push_back(0);
  out.push_back(static_cast<char>(data_start + version.size()));
  out.push_back(0);
  out.push_back(1);
  out.push_back(static_cast<char>(0xFF));
  out += version;
  out.push_back(0x02);
  return out;
}

// The reply the client waits for after its login: the requested database as the current one, the
// collation, the packet size, a login acknowledgement and a final Done. The database sent back is
// whatever the login asked for, so the driver's CurrentDatabase starts at that name.
std::string LoginAccepted(std::string_view database) {
  std::string tokens = DatabaseChanged(database, "master");
  std::string collation = "\x07";
  collation.push_back(5);
  collation.append(kCollation, 5);
  collation.push_back(0);
  tokens += Token(0xE3, collation);
  // The packet size is sent as text and matches kPacketSize.
  tokens += Token(0xE3, std::string("\x04", 1) + ShortText("4096") + ShortText("4096"));
  std::string ack = "\x01";
  ack += std::string("\x74\x00\x00\x04", 4);
  ack += ShortText("Fake");
  ack += std::string("\x0F\x00\x00\x00", 4);
  tokens += Token(0xAD, ack);
  return tokens + Done(0);
}

Login ParseLogin(const std::string& payload) {
  auto field = [&payload](int index) {
    // The login payload holds a table of 4-byte entries from byte 36: a 16-bit offset from the
    // start of the payload and a 16-bit length in characters. Index 8 reads the entry at byte 68;
    // a table or field lying outside the payload gives an empty string.
    const std::size_t at = 36 + 4 * static_cast<std::size_t>(index);
    if (payload.size() < at + 4) return std::string();
    const unsigned offset = Get16(payload, at);
    const unsigned chars = Get16(payload, at + 2);
    if (payload.size() < offset + 2 * chars) return std::string();
    return payload.substr(offset, 2 * chars);
  };
  Login login;
  login.user = FromUcs2(field(1));
  std::string password = field(2);
  // Each password byte is XORed with 0xA5 and its two nibbles are swapped: byte 0xB3 becomes 0x16,
  // then 0x61, which is 'a'.
  for (char& c : password) {
    const unsigned char b = static_cast<unsigned char>(c) ^ 0xA5;
    c = static_cast<char>((b >> 4) | ((b & 0x0F) << 4));
  }
  login.password = FromUcs2(password);
  login.app = FromUcs2(field(3));
  login.database = FromUcs2(field(8));
  return login;
}

}  // namespace

// Each byte becomes the low byte of one 16-bit unit, so bytes 0x80 to 0xFF turn into code points
// U+0080 to U+00FF; the driver tests rely on this to compare high-byte text.
std::string Ucs2(std::string_view text) {
  std::string out;
  for (char c : text) {
    out.push_back(c);
    out.push_back(0);
  }
  return out;
}

// 13 bytes: the type byte, a status that always carries 0x10 together with the more (0x01) and
// error (0x02) bits, the 16-bit value 0xC1 and a 64-bit row count.
std::string Done(std::int64_t count, bool more, bool error) {
  std::string out(1, static_cast<char>(0xFD));
  Put16(out, 0x10 | (more ? 0x01 : 0) | (error ? 0x02 : 0));
  Put16(out, 0xC1);
  Put64(out, static_cast<std::uint64_t>(count));
  return out;
}

// It is a Done with the more bit forced on and a different type byte.
std::string DoneInProc(std::int64_t count, bool error) {
  std::string out = Done(count, true, error);
  out[0] = static_cast<char>(0xFF);
  return out;
}

// The return-status token takes bytes 0 to 4, so the Done that follows begins at byte 5; rewriting
// its type byte and clearing the low status byte removes both the 0x10 bit and the more bit.
std::string ProcEnd() {
  std::string out = std::string("\x79\0\0\0\0", 5);  // return status 0
  out += Done(0);
  out[5] = static_cast<char>(0xFE);
  out[6] = 0;  // no count of its own
  return out;
}

// The body is the number, a byte 1, the severity, the message with a 16-bit count of characters
// and then its UCS-2 text, two short texts and a 32-bit 1.
std::string Error(int number, std::string_view message, int severity) {
  std::string body;
  Put32(body, static_cast<std::uint32_t>(number));
  body.push_back(1);
  body.push_back(static_cast<char>(severity));
  Put16(body, static_cast<unsigned>(message.size()));
  body += Ucs2(message);
  body += ShortText("FAKE");
  body += ShortText("");
  Put32(body, 1);
  return Token(0xAA, body);
}

std::string DatabaseChanged(std::string_view now, std::string_view before) {
  return Token(0xE3, std::string("\x01", 1) + ShortText(now) + ShortText(before));
}

// Describes the result columns; it must precede the Row tokens built from the same vector, since
// those carry values only and take their layout from it.
std::string Columns(const std::vector<Column>& columns) {
  std::string out(1, static_cast<char>(0x81));
  Put16(out, static_cast<unsigned>(columns.size()));
  for (const auto& column : columns) {
    Put32(out, 0);       // user type
    Put16(out, 0x0009);  // nullable, updatable unknown
    switch (column.type) {
      case Column::Type::kNVarChar:
        out.push_back(static_cast<char>(0xE7));
        // The declared length is in bytes, and UCS-2 needs two per character, so 40 characters are
        // declared as 80.
        Put16(out, static_cast<unsigned>(2 * column.length));
        out.append(kCollation, 5);
        break;
      case Column::Type::kNVarCharMax:
        out.push_back(static_cast<char>(0xE7));
        // 0xFFFF in place of a length marks the unlimited type, whose values Row sends in pieces.
        Put16(out, 0xFFFF);
        out.append(kCollation, 5);
        break;
      case Column::Type::kVarChar:
        out.push_back(static_cast<char>(0xA7));
        Put16(out, static_cast<unsigned>(column.length));
        out.append(kCollation, 5);
        break;
      case Column::Type::kInt:
        out += std::string("\x26\x04", 2);
        break;
      case Column::Type::kSmallInt:
        out += std::string("\x26\x02", 2);
        break;
    }
    out += ShortText(column.name);
  }
  return out;
}

std::string Row(const std::vector<Column>& columns,
                const std::vector<std::optional<std::string>>& values) {
  // A row needs exactly one value per column; anything else throws before any byte is built.
  if (values.size() != columns.size()) throw std::invalid_argument("row width");
  std::string out(1, static_cast<char>(0xD1));
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const auto& value = values[i];
    switch (columns[i].type) {
      case Column::Type::kNVarChar:
      case Column::Type::kVarChar: {
        if (!value) {
          // For the short text types NULL is the length 0xFFFF, whereas an empty string is the
          // length 0, so the two stay distinct.
          Put16(out, 0xFFFF);
          break;
        }
        const std::string bytes =
            columns[i].type == Column::Type::kNVarChar ? Ucs2(*value) : *value;
        Put16(out, static_cast<unsigned>(bytes.size()));
        out += bytes;
        break;
      }
      case Column::Type::kNVarCharMax: {
        if (!value) {
          // All ones as the total length marks NULL, with no pieces and no terminator following.
          Put64(out, ~std::uint64_t{0});
          break;
        }
        const std::string bytes = Ucs2(*value);
        // The total is in bytes: a 150000-character value is 300000 bytes, sent as 100 pieces of
        // 3000 bytes each.
        Put64(out, bytes.size());
        // In pieces, as the server sends long values.
        for (std::size_t at = 0; at < bytes.size(); at += 3000) {
          const std::size_t size = std::min<std::size_t>(3000, bytes.size() - at);
          Put32(out, static_cast<std::uint32_t>(size));
          out.append(bytes, at, size);
        }
        // A piece of length 0 ends the value; an empty value consists of just the total 0 and this
        // terminator.
        Put32(out, 0);
        break;
      }
      case Column::Type::kInt:
      case Column::Type::kSmallInt: {
        const int width = columns[i].type == Column::Type::kInt ? 4 : 2;
        // A length byte of 0 marks NULL; otherwise the width (4 or 2) follows, then that many low
        // bytes.
        if (!value) {
          out.push_back(0);
          break;
        }
        out.push_back(static_cast<char>(width));
        // std::stol throws on text that is not a number. Negative values keep their two's
        // complement low bytes, so "-9" as a smallint becomes F7 FF.
        const auto number = static_cast<std::uint32_t>(std::stol(*value));
        for (int b = 0; b < width; ++b)
          out.push_back(static_cast<char>((number >> (8 * b)) & 0xFF));
        break;
      }
    }
  }
  return out;
}

FakeServer::FakeServer() {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (listener_ < 0) throw std::runtime_error("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port; getsockname then reads back the one it chose.
  address.sin_port = 0;
  socklen_t size = sizeof address;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 4) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::close(listener_);
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
  // The thread starts last, once listener_ and port_ are set, since Serve reads both.
  thread_ = std::thread([this] { Serve(); });
}

// Serve and ReadExactly check stop_ after each poll of at most 100 ms, so join returns soon after
// stop_ is set; the listener is closed only after join so the thread never polls a closed
// descriptor.
FakeServer::~FakeServer() {
  stop_ = true;
  thread_.join();
  ::close(listener_);
}

// Only the next login attempt is refused; Session takes the tokens out, so the attempt after it
// succeeds again.
void FakeServer::RefuseNextLogin(std::string tokens) {
  std::lock_guard lock(mutex_);
  login_refusal_ = std::move(tokens);
}

// Scripts are kept in registration order and each is used once, so two scripts with the same
// needle answer two matching requests in turn.
void FakeServer::Reply(std::string needle, std::string tokens) {
  std::lock_guard lock(mutex_);
  scripts_.push_back({std::move(needle), std::move(tokens)});
}

// Returns a copy taken under the lock, so callers can read it while the serving thread keeps
// appending.
std::vector<Login> FakeServer::logins() const {
  std::lock_guard lock(mutex_);
  return logins_;
}

std::vector<std::string> FakeServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// One client at a time: a second connection waits in the listen backlog until the current session
// ends.
void FakeServer::Serve() {
  while (!stop_) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    // connections_ counts accepted connections, including those that end at prelogin or login.
    ++connections_;
    Session(client);
    ::close(client);
  }
}

void FakeServer::Session(int client) {
  int type = 0;
  std::string payload;
  // A first message other than type 0x12, or any read failure, simply closes the connection with
  // no reply.
  if (!ReadMessage(client, stop_, type, payload) || type != 0x12) return;
  SendMessage(client, PreloginReply());
  if (!ReadMessage(client, stop_, type, payload) || type != 0x10) return;
  const Login login = ParseLogin(payload);
  std::optional<std::string> refusal;
  {
    std::lock_guard lock(mutex_);
    // Every login is recorded, including refused ones, so tests can check what a failed attempt
    // sent.
    logins_.push_back(login);
    // The swap moves out the pending refusal and leaves login_refusal_ empty for the next attempt.
    refusal.swap(login_refusal_);
  }
  if (refusal) {
    SendMessage(client, *refusal);
    return;
  }
  SendMessage(client, LoginAccepted(login.database));
  while (ReadMessage(client, stop_, type, payload)) {
    if (type == 0x06) {  // attention: the client cancels; acknowledge it
      std::string done = Done(0);
      // Byte 1 is the low status byte, so this replaces the 0x10 from Done with 0x20.
      done[1] = 0x20;
      SendMessage(client, done);
      continue;
    }
    SendMessage(client, AnswerFor(payload));
  }
}

// Records each request in arrival order, then answers with the first script whose needle occurs in
// the payload as UCS-2, which covers SQL text sent as UCS-2.
std::string FakeServer::AnswerFor(const std::string& payload) {
  std::lock_guard lock(mutex_);
  requests_.push_back(payload);
  for (auto it = scripts_.begin(); it != scripts_.end(); ++it) {
    if (payload.find(Ucs2(it->needle)) != std::string::npos) {
      std::string tokens = std::move(it->tokens);
      scripts_.erase(it);
      return tokens;
    }
  }
  // An unscripted request gets an empty Done with count 0, e.g. a DELETE nobody scripted reports 0
  // rows.
  return Done(0);
}

}  // namespace orvik::tds
