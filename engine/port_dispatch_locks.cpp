// The port's members by name that take its item locks (the U reads and writes) or free them.

#include "engine/port.h"
#include "engine/port_dispatch.h"

namespace orvik {
namespace {

using Args = DispatchArgs;

}  // namespace

void AddLockMembers(MemberTable<Port>& t) {
  t.Method("RReadU", [](Port& p, Args& a) {
    a.Expect(3, 3);
    return Variant(p.RReadU(a.Ref(0), a.Ref(1), a.Ref(2)));
  });
  t.Method("RReadVU", [](Port& p, Args& a) {
    a.Expect(4, 4);
    return Variant(p.RReadVU(a.Ref(0), a.Ref(1), a.Ref(2), a.Ref(3)));
  });
  t.Method("WWriteU", [](Port& p, Args& a) {
    a.Expect(3, 3);
    return Variant(p.WWriteU(a.String(0), a.String(1), a.String(2)));
  });
  t.Method("WWriteVU", [](Port& p, Args& a) {
    a.Expect(4, 4);
    return Variant(p.WWriteVU(a.String(0), a.String(1), a.String(2), a.Long(3)));
  });
  t.Method("Release", [](Port& p, Args& a) {
    a.Expect(0, 2);
    const Variant empty{std::string()};
    return Variant(p.Release(a.Present(0) ? a.Ref(0) : empty, a.Present(1) ? a.Ref(1) : empty));
  });
}

}  // namespace orvik
