// Work a thread puts off until it next waits. What a session holds open only while it is busy
// (a datastore read kept across a run of look-ups, which holds back the writing back of the
// datastore's log) is given back before its thread sleeps: before a wait for events, and when
// the port has handled its input.

#ifndef ORVIK_ENGINE_FUNCTIONS_IDLE_WORK_H_
#define ORVIK_ENGINE_FUNCTIONS_IDLE_WORK_H_

#include <functional>

namespace orvik {

// Runs `work` on the calling thread at its next RunIdleWork.
void WhenIdle(std::function<void()> work);
// Runs what the calling thread put off, in order, and forgets it; what one piece puts off
// anew waits for the next call. A piece that throws is dropped.
void RunIdleWork();

}  // namespace orvik

#endif  // ORVIK_ENGINE_FUNCTIONS_IDLE_WORK_H_
