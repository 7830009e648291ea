/*
 * Tells a lost server connection apart from other failures and builds the message a session gets
 * after one. EndsConnection reads error codes. ClosedWhileIdle checks the socket without blocking
 * before a statement is sent. OnlyReads judges a statement by its first word. The LostWork value
 * then picks how much the message may promise.
 */
#include "engine/datastore/mariadb/lost_connection.h"

#include <errmsg.h>
#include <mysqld_error.h>
#include <poll.h>

#include <string>

#include "engine/datastore/driver.h"
#include "engine/functions/text.h"

namespace orvik::mariadb_internal {

bool EndsConnection(unsigned int code) {
  return code == CR_SERVER_GONE_ERROR || code == CR_SERVER_LOST ||
         code == CR_SERVER_LOST_EXTENDED || code == ER_SERVER_SHUTDOWN ||
         code == ER_CONNECTION_KILLED || code == ER_NET_READ_ERROR || code == ER_NET_ERROR_ON_WRITE;
}

bool ClosedWhileIdle(int socket) {
  if (socket < 0) return true;
  // A zero timeout: poll answers at once and never waits on the socket.
  pollfd p{socket, POLLIN, 0};
  // A failed poll returns -1 and counts as still open.
  return poll(&p, 1, 0) > 0;
}

bool OnlyReads(std::string_view sql) {
  std::string_view rest = TrimBlanks(sql);
  while (!rest.empty() && rest.front() == '(') rest = TrimBlanks(rest.substr(1));
  const std::size_t end = rest.find_first_of(" \t\r\n(");
  const std::string_view word = rest.substr(0, end);
  for (std::string_view reader : {"SELECT", "SHOW", "DESCRIBE", "DESC", "EXPLAIN"}) {
    if (EqualsNoCase(word, reader)) return true;
  }
  return false;
}

VbError LostConnectionError(LostWork work, bool again, std::string_view why) {
  std::string text = "The connection to the datastore server was lost";
  text += again ? " and has been made again"
                : " and cannot be made again now (" + std::string(why) + ")";
  switch (work) {
    // The first two cases fall through to the closing "Try again" advice. The last two return with
    // their own advice in place of it.
    case LostWork::kNothingSent:
      text += ": nothing was done.";
      break;
    case LostWork::kRead:
      text += ": nothing was changed.";
      break;
    case LostWork::kChange:
      return VbError(dberr::kUnspecified,
                     text +
                         ": whether the change was kept is not known. Read the item again "
                         "before you repeat the change.");
    case LostWork::kTransaction:
      return VbError(dberr::kUnspecified,
                     text +
                         ": the work under way was undone, and the item locks taken in it "
                         "were freed. Read the items again before you repeat the change.");
  }
  return VbError(dberr::kUnspecified,
                 text + (again ? " Try again." : " Try again once it is back."));
}

}  // namespace orvik::mariadb_internal
