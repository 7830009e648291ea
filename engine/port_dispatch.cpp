// Port by name, for scripts and plugins: the registry that joins the tables of each concern
// (port_dispatch.h).

#include "engine/port_dispatch.h"

#include "engine/port.h"

namespace orvik {
namespace {

MemberTable<Port> BuildTable() {
  MemberTable<Port> t;
  AddPropertyMembers(t);
  AddTerminalMembers(t);
  AddItemMembers(t);
  AddLockMembers(t);
  AddProgramMembers(t);
  return t;
}

const MemberTable<Port>& Table() {
  static const MemberTable<Port> table = BuildTable();
  return table;
}

}  // namespace

Variant Port::Invoke(std::string_view name, CallType type, std::span<Variant> args) {
  const auto self = shared_from_this();  // a member may pump events and outlive the host
  return Table().Invoke(*this, name, type, args);
}

Dispatch::MemberKind Port::KindOf(std::string_view name) { return Table().Kind(name); }

std::vector<std::string> Port::MemberNames() { return Table().Names(); }

}  // namespace orvik
