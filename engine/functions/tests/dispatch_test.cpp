/*
 * Checks that Functions members are reachable by name. Call, Get and Let find names in any case
 * and convert Variant arguments, such as "2" to a number or "True" to a boolean. Unknown names,
 * wrong counts, unconvertible or missing arguments, and assignment to a property without a setter
 * raise VbError numbers. LeavesArguments sorts members by whether they write back to the arguments
 * they are given.
 */
#include <gtest/gtest.h>

#include "engine/functions/functions.h"
#include "engine/functions/tests/error_number.h"
#include "engine/functions/vb_error.h"

namespace orvik {
namespace {

using test_support::ErrorNumber;

TEST(FunctionsByName, NamesIgnoreCaseAndArgumentsConvert) {
  Functions f(true);
  Variant args[] = {Variant("a,b,c"), Variant(","), Variant("2")};
  EXPECT_EQ(f.Call("FIELD", args).ToString(), "b");
  // Col1 here is set by the Field call before it: "b" starts at offset 2 of "a,b,c".
  EXPECT_EQ(f.Call("col1", {}).ToLong(), 2);
  Variant dc[] = {Variant("a,b"), Variant(",")};
  EXPECT_EQ(f.Call("DCount", dc).ToLong(), 2);
}

TEST(FunctionsByName, Properties) {
  Functions f(true);
  f.Let("RReplaceSafety", Variant(true));
  EXPECT_TRUE(f.RReplaceSafety());
  EXPECT_TRUE(f.Get("rreplacesafety").ToBoolean());
  f.Let("ErrorDetailFn", Variant("x"));
  EXPECT_EQ(f.Get("ErrorDetailFn").ToString(), "x");
  f.Let("InsertSafety", Variant("True"));
  EXPECT_TRUE(f.InsertSafety());
}

// Col1 can be read but has no setter, so assigning it by name raises kNoSuchMember.
TEST(FunctionsByName, ArgumentErrors) {
  Functions f(true);
  EXPECT_EQ(ErrorNumber([&] { f.Call("NoSuchThing", {}); }), vberr::kNoSuchMember);
  Variant one[] = {Variant("a")};
  EXPECT_EQ(ErrorNumber([&] { f.Call("Field", one); }), vberr::kWrongArgumentCount);
  Variant bad[] = {Variant("a"), Variant(","), Variant("x")};
  EXPECT_EQ(ErrorNumber([&] { f.Call("Field", bad); }), vberr::kTypeMismatch);
  Variant missing[] = {Variant("a"), Variant::Missing(), Variant(1)};
  EXPECT_EQ(ErrorNumber([&] { f.Call("Field", missing); }), vberr::kArgumentNotOptional);
  EXPECT_EQ(ErrorNumber([&] { f.Let("Col1", Variant(3)); }), vberr::kNoSuchMember);
}

// A script host lends these members its converted text and takes it back unchecked.
TEST(FunctionsByName, MembersThatLeaveTheirArgumentsSaySo) {
  Functions f(true);
  for (const char* name : {"Extract", "rreplace", "Insert", "Dylete", "Field", "DCount", "OConv"})
    EXPECT_TRUE(f.LeavesArguments(name)) << name;
  // Locate writes its setting variable; properties are assigned.
  for (const char* name : {"Locate", "ErrorDetailFn", "RReplaceSafety", "NoSuchThing"})
    EXPECT_FALSE(f.LeavesArguments(name)) << name;
  // Text read in place still takes numbers.
  Variant args[] = {Variant(12321), Variant(2), Variant(2)};
  // The number 12321 is taken as the text "12321" and split at "2" into "1", "3", "1", so field 2
  // is "3".
  EXPECT_EQ(f.Call("Field", args).ToString(), "3");
  Variant d[] = {Variant("b"), Variant(""), Variant(std::string("a") + kValueMark + "b"),
                 Variant(1), Variant()};
  // The fifth argument receives the setting 2 in place, because Locate writes back to the caller's
  // array.
  EXPECT_TRUE(f.Call("Locate", d).ToBoolean());
  EXPECT_EQ(d[4].ToLong(), 2);
}

TEST(FunctionsByName, EveryMemberIsReachable) {
  Functions f(true);
  for (const char* name :
       {"ErrorDetailFn", "PropertyParse", "SegmentReplace", "Sleep",        "DCount",  "Field",
        "Extract",       "RReplace",      "Insert",         "Locate",       "Col1",    "Col2",
        "Num",           "OConv",         "Index",          "Matches",      "IConv",   "MVR",
        "MVW",           "MVOConv",       "MVIConv",        "Dylete",       "Alpha",   "Seq",
        "SStr",          "Fmt",           "RReplaceSafety", "InsertSafety", "CConvert"}) {
    // An argument-count error proves the name was found; only 438 would mean it was not.
    const int err = ErrorNumber([&] {
      // Eight Empty arguments are passed to each name, so any error other than kNoSuchMember shows
      // that the name was found.
      Variant tooMany[8];
      f.Call(name, tooMany);
    });
    EXPECT_NE(err, vberr::kNoSuchMember) << name;
  }
}

}  // namespace
}  // namespace orvik
