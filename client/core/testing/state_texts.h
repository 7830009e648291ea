// Tests compare a state register with the text the traffic monitor shows for it, as the
// conversation's rules name its states; the client itself compares names only.

#ifndef ORVIK_CLIENT_CORE_TESTING_STATE_TEXTS_H_
#define ORVIK_CLIENT_CORE_TESTING_STATE_TEXTS_H_

#include <string_view>

#include "client/core/screen/screen_states.h"

namespace orvik::client {

inline bool operator==(const State& s, std::string_view text) { return s.Text() == text; }
inline bool operator==(const State& s, const char* text) { return s.Text() == text; }

}  // namespace orvik::client

#endif  // ORVIK_CLIENT_CORE_TESTING_STATE_TEXTS_H_
