// The port's members by name for sentences, printing and programs.

#include "engine/port.h"
#include "engine/port_dispatch.h"

namespace orvik {
namespace {

using Args = DispatchArgs;

}  // namespace

void AddProgramMembers(MemberTable<Port>& t) {
  t.Method("ExecutePS", [](Port& p, Args& a) {
    a.Expect(1, 1);
    std::string sentence = a.String(0);
    const std::string answer = p.ExecutePS(sentence);
    a.Ref(0) = Variant(sentence);
    return Variant(answer);
  });
  t.Method("PPrint", [](Port& p, Args& a) {
    a.Expect(1, 2);
    p.PPrint(a.String(0), a.Present(1) ? a.Boolean(1) : true);
    return Variant();
  });
  t.Method("XRun", [](Port& p, Args& a) {
    a.Expect(1, 9);
    // The arguments up to the first one left out, each by reference.
    std::span<Variant> rest = a.Rest(1);
    std::size_t n = 0;
    while (n < rest.size() && !rest[n].IsMissing()) ++n;
    return p.XRun(a.String(0), rest.first(n));
  });
}

}  // namespace orvik
