// Functions by name, for scripts, plugins and converted programs.

#include "engine/functions/functions.h"

namespace orvik {
namespace {

using Args = DispatchArgs;
using F = Functions;

// Builds the name table once: each property gets a getter and a setter, each method a lambda that
// checks its argument count with Expect(min, max) before reading any argument and wraps the
// member's result in a Variant.
MemberTable<F> BuildTable() {
  MemberTable<F> t;
  // Each property's getter accepts no arguments and its setter exactly one, so reading and
  // assigning a property go through separate lambdas under the same name.
  t.Property(
      "ErrorDetailFn",
      [](F& f, Args& a) {
        a.Expect(0, 0);
        return Variant(f.ErrorDetailFn());
      },
      [](F& f, Args& a) {
        a.Expect(1, 1);
        f.SetErrorDetailFn(a.String(0));
      });
  t.Property(
      "RReplaceSafety",
      [](F& f, Args& a) {
        a.Expect(0, 0);
        return Variant(f.RReplaceSafety());
      },
      [](F& f, Args& a) {
        a.Expect(1, 1);
        f.SetRReplaceSafety(a.Boolean(0));
      });
  t.Property(
      "InsertSafety",
      [](F& f, Args& a) {
        a.Expect(0, 0);
        return Variant(f.InsertSafety());
      },
      [](F& f, Args& a) {
        a.Expect(1, 1);
        f.SetInsertSafety(a.Boolean(0));
      });

  t.Method("PropertyParse", [](F& f, const Args& a) {
    a.Expect(3, 3);
    return f.PropertyParse(a.At(0), a.At(1), a.At(2));
  });
  t.Method("SegmentReplace", [](F& f, const Args& a) {
    a.Expect(3, 3);
    return Variant(f.SegmentReplace(a.Text(0), a.Text(1), a.Text(2)));
  });
  // Sleep has no result of its own, so callers get an empty Variant back.
  t.Method("Sleep", [](F& f, const Args& a) {
    a.Expect(1, 1);
    f.Sleep(a.Double(0));
    return Variant();
  });
  t.Method("DCount", [](F& f, const Args& a) {
    a.Expect(2, 2);
    return f.DCount(a.Text(0), a.Text(1));
  });
  t.Method("Field", [](F& f, const Args& a) {
    a.Expect(3, 3);
    return Variant(f.Field(a.Text(0), a.Text(1), a.Long(2)));
  });
  t.Method("Extract", [](F& f, const Args& a) {
    // The value and subvalue positions are optional and default to 0; Extract treats any position
    // below 1 as "the whole enclosing piece", so Extract(s, 2) returns all of attribute 2 and
    // Extract(s, 2, 3) returns value 3 of it.
    a.Expect(2, 4);
    return f.Extract(a.Text(0), a.Long(1), a.LongOr(2, 0), a.LongOr(3, 0));
  });
  t.Method("RReplace", [](F& f, const Args& a) {
    // The last two arguments may be absent; Store picks the depth (attribute, value or subvalue)
    // from which of them are missing, so three arguments replace a whole attribute.
    a.Expect(3, 5);
    return Variant(f.RReplace(a.Text(0), a.Long(1), a.At(2), a.Optional(3), a.Optional(4)));
  });
  t.Method("Insert", [](F& f, const Args& a) {
    a.Expect(3, 5);
    return Variant(f.Insert(a.Text(0), a.Long(1), a.At(2), a.Optional(3), a.Optional(4)));
  });
  // Locate writes the position into its last argument.
  t.Method("Locate", [](F& f, Args& a) {
    // The upper bound is unlimited because the options and the setting variable all trail the
    // three texts. Rest(3) hands them over as a span of the caller's arguments, so Locate can
    // write the position back, which is why this lambda takes Args without const.
    a.Expect(3, SIZE_MAX);
    return Variant(f.Locate(a.Text(0), a.Text(1), a.Text(2), a.Rest(3)));
  });
  t.Method("Col1", [](F& f, const Args& a) {
    a.Expect(0, 0);
    return Variant(f.Col1());
  });
  t.Method("Col2", [](F& f, const Args& a) {
    a.Expect(0, 0);
    return Variant(f.Col2());
  });
  t.Method("Num", [](F& f, const Args& a) {
    a.Expect(1, 1);
    return Variant(f.Num(a.At(0)));
  });
  t.Method("OConv", [](F& f, const Args& a) {
    a.Expect(2, 2);
    return f.OConv(a.Text(0), a.Text(1));
  });
  t.Method("Index", [](F& f, const Args& a) {
    a.Expect(3, 3);
    return Variant(f.Index(a.Text(0), a.Text(1), a.Long(2)));
  });
  t.Method("Matches", [](F& f, const Args& a) {
    a.Expect(2, 2);
    return Variant(f.Matches(a.Text(0), a.Text(1)));
  });
  t.Method("IConv", [](F& f, const Args& a) {
    a.Expect(2, 2);
    return f.IConv(a.Text(0), a.Text(1));
  });
  t.Method("MVR", [](F& f, const Args& a) {
    a.Expect(1, 1);
    return Variant(f.MVR(a.At(0)));
  });
  t.Method("MVW", [](F& f, const Args& a) {
    a.Expect(1, 1);
    return Variant(f.MVW(a.Text(0)));
  });
  t.Method("MVOConv", [](F& f, const Args& a) {
    a.Expect(2, 2);
    return Variant(f.MVOConv(a.At(0), a.Text(1)));
  });
  t.Method("MVIConv", [](F& f, const Args& a) {
    a.Expect(2, 2);
    return Variant(f.MVIConv(a.Text(0), a.Text(1)));
  });
  t.Method("Dylete", [](F& f, const Args& a) {
    // As with RReplace, absent trailing positions make Dylete delete a whole attribute or value
    // rather than a subvalue.
    a.Expect(2, 4);
    return Variant(f.Dylete(a.Text(0), a.Long(1), a.Optional(2), a.Optional(3)));
  });
  t.Method("Alpha", [](F& f, const Args& a) {
    a.Expect(1, 1);
    return Variant(f.Alpha(a.Text(0)));
  });
  t.Method("Seq", [](F& f, const Args& a) {
    a.Expect(1, 1);
    return Variant(f.Seq(a.Text(0)));
  });
  t.Method("SStr", [](F& f, const Args& a) {
    a.Expect(2, 2);
    return Variant(f.SStr(a.Text(0), a.Long(1)));
  });
  t.Method("Fmt", [](F& f, const Args& a) {
    a.Expect(2, 2);
    return Variant(f.Fmt(a.Text(0), a.Text(1)));
  });
  t.Method("CConvert", [](F& f, const Args& a) {
    a.Expect(3, 3);
    return Variant(f.CConvert(a.Text(0), a.Text(1), a.Text(2)));
  });
  return t;
}

// The function-local static is built on the first call and reused afterwards; C++ guarantees that
// this initialization happens only once even under concurrent first calls.
const MemberTable<F>& Table() {
  static const MemberTable<F> table = BuildTable();
  return table;
}

}  // namespace

// Every lookup below goes through the same shared table, passing this object as the target of the
// call.
Variant Functions::Invoke(std::string_view name, CallType type, std::span<Variant> args) {
  return Table().Invoke(*this, name, type, args);
}

Dispatch::MemberKind Functions::KindOf(std::string_view name) { return Table().Kind(name); }

bool Functions::LeavesArguments(std::string_view name) { return Table().LeavesArguments(name); }

std::vector<std::string> Functions::MemberNames() { return Table().Names(); }

}  // namespace orvik
