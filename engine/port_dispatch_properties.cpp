// The port's published properties by name: the session's state, who the user is, what the
// last member left.

#include "engine/functions/dictionary.h"
#include "engine/functions/vb_error.h"
#include "engine/port.h"
#include "engine/port_dispatch.h"

namespace orvik {
namespace {

using Args = DispatchArgs;

}  // namespace

// A getter here takes no arguments and a setter takes exactly one, the new value. Expect raises
// for any other count.
void AddPropertyMembers(MemberTable<Port>& t) {
  t.Property(
      "ExecuteCompareMethod",
      [](Port& p, Args& a) {
        a.Expect(0, 0);
        return Variant(p.ExecuteCompareMethod());
      },
      [](Port& p, Args& a) {
        a.Expect(1, 1);
        p.SetExecuteCompareMethod(a.Long(0));
      });
  t.Property(
      "State",
      [](Port& p, Args& a) {
        a.Expect(0, 0);
        return Variant(p.State());
      },
      [](Port&, Args& a) { a.Expect(1, 1); });
  t.Property(
      "UserName",
      [](Port& p, Args& a) {
        a.Expect(0, 0);
        return Variant(p.UserName());
      },
      [](Port&, Args& a) { a.Expect(1, 1); });
  t.Property(
      "TermType",
      [](Port& p, Args& a) {
        a.Expect(0, 0);
        return Variant(p.TermType());
      },
      [](Port& p, Args& a) {
        a.Expect(1, 1);
        p.SetTermType(a.String(0));
      });
  // UserInst, Connection_ID, SelectArray and ErrorDetail get a getter only.
  t.Property("UserInst", [](Port& p, Args& a) {
    a.Expect(0, 0);
    return Variant(p.UserInst());
  });
  t.Property("Connection_ID", [](Port& p, Args& a) {
    a.Expect(0, 0);
    return Variant(p.Connection_ID());
  });
  t.Property("SelectArray", [](Port& p, Args& a) {
    a.Expect(0, 0);
    // The lambda's return type is deduced as Variant, so the script receives a copy of the
    // session's rows rather than the session's own value.
    return p.SelectArray();
  });
  t.Property("ErrorDetail", [](Port& p, Args& a) {
    a.Expect(0, 0);
    return Variant(p.ErrorDetail());
  });
  // Description is the reverse: it has a setter and no getter.
  t.Property("Description", nullptr, [](Port& p, Args& a) {
    a.Expect(1, 1);
    p.SetDescription(a.String(0));
  });
  t.Property(
      "msState",
      [](Port& p, Args& a) {
        a.Expect(0, 0);
        return Variant(p.msState());
      },
      [](Port& p, Args& a) {
        a.Expect(1, 1);
        p.SetMsState(a.String(0));
      });
  t.Property(
      "XCommon",
      [](Port& p, Args& a) {
        a.Expect(0, 0);
        // The Dictionary is handed out shared, not copied, so a script's changes to it reach the
        // port's XCommon.
        return Variant(std::static_pointer_cast<Dispatch>(p.XCommon()));
      },
      [](Port& p, Args& a) {
        a.Expect(1, 1);
        auto dict = std::dynamic_pointer_cast<Dictionary>(a.Ref(0).ObjectRef());
        // A value that does not hold a Dictionary raises a type mismatch, and the current XCommon
        // stays.
        if (!dict) throw VbError(vberr::kTypeMismatch);
        p.SetXCommon(std::move(dict));
      });
}

}  // namespace orvik
