// The function library as the client uses it.

#include "client/core/base/client_functions.h"

#include <gtest/gtest.h>

#include "engine/functions/date_order.h"

namespace orvik::client {
namespace {

// Each MakeClientFunctions call made after SetDateOrderOverride reports that override through
// MonthFirst; resetting to nullopt at the end keeps the forced order from reaching later tests in
// the process.
TEST(ClientFunctionsTest, DateOrderComesFromTheProbe) {
  SetDateOrderOverride(false);
  EXPECT_FALSE(MakeClientFunctions()->MonthFirst());
  SetDateOrderOverride(true);
  EXPECT_TRUE(MakeClientFunctions()->MonthFirst());
  SetDateOrderOverride(std::nullopt);
}

// The replacement's own \xFE is kept, so field 2 of "A\xFEB" becomes "X\xFEY" and the result gains
// a mark.
TEST(ClientFunctionsTest, RReplaceStoresAttributeMarksWithoutASafetyCheck) {
  auto fns = MakeClientFunctions();
  EXPECT_EQ(fns->RReplace("A\xFE"
                          "B",
                          2, Variant("X\xFEY")),
            "A\xFEX\xFEY");
}

}  // namespace
}  // namespace orvik::client
