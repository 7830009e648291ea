// The port's members by name for record sets, files and items. Those that take or free the
// port's item locks are in port_dispatch_locks.cpp.

#include "engine/datastore/recordset.h"
#include "engine/port.h"
#include "engine/port_dispatch.h"

namespace orvik {
namespace {

using Args = DispatchArgs;

}  // namespace

// Each entry checks its argument count with Expect, then passes the script's arguments to the Port
// member of the same name. Arguments that the member fills in are taken by reference through Ref.
void AddItemMembers(MemberTable<Port>& t) {
  t.Method("RsOOpen", [](Port& p, Args& a) {
    a.Expect(2, 2);
    std::shared_ptr<Recordset> rs;
    const bool ok = p.RsOOpen(a.String(0), rs);
    // Whatever RsOOpen left in rs goes back through the second argument, possibly no record set at
    // all. Only the Boolean says whether the open worked.
    a.Ref(1) = Variant(std::static_pointer_cast<Dispatch>(rs));
    return Variant(ok);
  });
  t.Method("JetQRef", [](Port& p, Args& a) {
    a.Expect(4, 4);
    std::shared_ptr<Recordset> rs;
    const std::string answer = p.JetQRef(a.String(0), a.String(1), a.String(2), rs);
    // If JetQRef raises, this line is skipped and the script's fourth argument keeps its old
    // value.
    a.Ref(3) = Variant(std::static_pointer_cast<Dispatch>(rs));
    return Variant(answer);
  });
  t.Method("OOpen", [](Port& p, Args& a) {
    a.Expect(2, 2);
    // OOpen reads the file name from the first argument and writes the file variable into the
    // second.
    return Variant(p.OOpen(a.Ref(0), a.Ref(1)));
  });
  t.Method("CClose", [](Port& p, Args& a) {
    a.Expect(1, 1);
    return Variant(p.CClose(a.Ref(0)));
  });
  t.Method("RRead", [](Port& p, Args& a) {
    a.Expect(3, 3);
    return Variant(p.RRead(a.Ref(0), a.Ref(1), a.Ref(2)));
  });
  t.Method("RReadTR", [](Port& p, Args& a) {
    a.Expect(3, 3);
    return Variant(p.RReadTR(a.Ref(0), a.Ref(1), a.Ref(2)));
  });
  t.Method("RReadV", [](Port& p, Args& a) {
    a.Expect(4, 4);
    return Variant(p.RReadV(a.Ref(0), a.Ref(1), a.Ref(2), a.Ref(3)));
  });
  t.Method("WWrite", [](Port& p, Args& a) {
    a.Expect(3, 3);
    return Variant(p.WWrite(a.String(0), a.String(1), a.String(2)));
  });
  t.Method("WWriteV", [](Port& p, Args& a) {
    a.Expect(4, 4);
    return Variant(p.WWriteV(a.String(0), a.String(1), a.String(2), a.Long(3)));
  });
  t.Method("Delete", [](Port& p, Args& a) {
    a.Expect(2, 2);
    return Variant(p.Delete(a.Ref(0), a.Ref(1)));
  });
  t.Method("JDecode", [](Port& p, Args& a) {
    a.Expect(2, 2);
    const std::string text = a.String(0);
    std::string key = a.String(1);
    Variant result = p.JDecode(text, key);
    // JDecode takes the key by reference, so writing it back lets the script see the key as the
    // call left it.
    a.Ref(1) = Variant(key);
    return result;
  });
}

}  // namespace orvik
