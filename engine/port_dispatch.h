// The port's members by name, a table for each concern (port_dispatch_*.cpp), which the
// port's one registry (port_dispatch.cpp) joins. A member is added to the table of its
// concern only.

#ifndef ORVIK_ENGINE_PORT_DISPATCH_H_
#define ORVIK_ENGINE_PORT_DISPATCH_H_

#include "engine/functions/dispatch.h"

namespace orvik {

class Port;

// The published properties: the session's state, who the user is, what the last member left.
void AddPropertyMembers(MemberTable<Port>& t);
// Terminal output and input, and the host's requests.
void AddTerminalMembers(MemberTable<Port>& t);
// Record sets, files and items.
void AddItemMembers(MemberTable<Port>& t);
// The members that take this port's item locks or free them.
void AddLockMembers(MemberTable<Port>& t);
// Sentences, printing and programs.
void AddProgramMembers(MemberTable<Port>& t);

}  // namespace orvik

#endif  // ORVIK_ENGINE_PORT_DISPATCH_H_
