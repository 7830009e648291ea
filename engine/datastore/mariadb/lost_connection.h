// A connection the server closed under a session (it went away, was restarted, or ended the
// connection): which failures say so, how the driver finds it before it sends a statement,
// which statements may run again on a connection made anew, and what the session is told
// when one may not.

#ifndef ORVIK_ENGINE_DATASTORE_MARIADB_LOST_CONNECTION_H_
#define ORVIK_ENGINE_DATASTORE_MARIADB_LOST_CONNECTION_H_

#include <string_view>

#include "engine/functions/vb_error.h"

namespace orvik::mariadb_internal {

// The failure of a statement whose connection is gone; caught where the driver makes the
// connection anew, and otherwise told as any failure is.
class LostConnection : public VbError {
 public:
  using VbError::VbError;
};

// Whether a failure numbered `code` (the client library's or the server's) ends the connection.
bool EndsConnection(unsigned int code);

// Whether the server has closed the idle connection on `socket` (negative: the library has
// closed it after a failure). A server sends nothing unasked, so anything there to read (its
// farewell, or the end of the stream) means it is gone, and a statement sent now would be lost
// unseen.
bool ClosedWhileIdle(int socket);

// Whether `sql` only reads (a query, SHOW, DESCRIBE, EXPLAIN): run again after a loss, it
// changes nothing.
bool OnlyReads(std::string_view sql);

// What a statement that lost its connection had under way.
enum class LostWork {
  kNothingSent,  // the loss was found before it was sent
  kRead,         // a read outside a transaction
  kChange,       // a change that may have been committed before the loss
  kTransaction,  // work inside a transaction, which the server undid with the connection
};

// The plain failure to tell. `again`: the connection was made anew; otherwise `why` says why
// the server cannot be reached.
VbError LostConnectionError(LostWork work, bool again, std::string_view why);

}  // namespace orvik::mariadb_internal

#endif  // ORVIK_ENGINE_DATASTORE_MARIADB_LOST_CONNECTION_H_
