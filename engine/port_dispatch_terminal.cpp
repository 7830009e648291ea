// The port's terminal members by name: output and input, and the host's requests.

#include "engine/port.h"
#include "engine/port_dispatch.h"

namespace orvik {
namespace {

using Args = DispatchArgs;

}  // namespace

void AddTerminalMembers(MemberTable<Port>& t) {
  // Response is a property with a getter only. Reading it empties the collected output, as
  // Port::Response does.
  t.Property("Response", [](Port& p, Args& a) {
    a.Expect(0, 0);
    return Variant(p.Response());
  });
  t.Method("Echo", [](Port& p, Args& a) {
    a.Expect(1, 1);
    p.Echo(a.Ref(0));
    return Variant();
  });
  t.Method("IInput", [](Port& p, Args& a) {
    a.Expect(1, 4);
    // Arguments that are left out take IInput's defaults: -1 for a whole line, a new line after
    // the input, and -1 tenths to wait for ever.
    const bool ok = p.IInput(a.Ref(0), a.LongOr(1, -1), a.Present(2) ? a.Boolean(2) : true,
                             a.Present(3) ? a.Double(3) : -1.0);
    return Variant(ok);
  });
  t.Method("CRT", [](Port& p, Args& a) {
    a.Expect(1, 2);
    p.CRT(a.String(0), a.Present(1) ? a.Boolean(1) : true);
    return Variant();
  });
  t.Method("TTag", [](Port& p, Args& a) {
    a.Expect(1, 2);
    // A missing y becomes -1, which makes TTag build @(x) rather than @(x, y).
    return Variant(p.TTag(a.Long(0), a.LongOr(1, -1)));
  });
  t.Method("Execute", [](Port& p, Args& a) {
    a.Expect(1, 2);
    // A missing end marker becomes empty text, and with an empty marker Execute returns any output
    // at all.
    return Variant(p.Execute(a.String(0), a.Present(1) ? a.String(1) : std::string()));
  });
  t.Method("ExecuteTX", [](Port& p, Args& a) {
    a.Expect(1, 1);
    return Variant(p.ExecuteTX(a.String(0)));
  });
  t.Method("RequestA", [](Port& p, Args& a) {
    a.Expect(1, 1);
    return Variant(p.RequestA(a.String(0)));
  });
  t.Method("PortCClose", [](Port& p, Args& a) {
    a.Expect(0, 0);
    p.PortCClose();
    return Variant();
  });
}

}  // namespace orvik
