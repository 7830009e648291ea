/*
 * Checks Variant's conversions to integers, text, doubles and booleans, the free functions
 * IsNumeric and Val, copying of arrays, and VbError's messages. Failures are compared by number
 * through ErrorNumber, which returns the number of the VbError a call throws, or 0. Text is parsed
 * by the numeric rules before any integer or boolean conversion.
 */
#include "engine/functions/variant.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/functions/numbers.h"
#include "engine/functions/tests/error_number.h"
#include "engine/functions/vb_error.h"

namespace orvik {
namespace {

using test_support::ErrorNumber;

// Exact halves go to the even neighbour (0.5 gives 0, 2.5 gives 2, -3.5 gives -4), and anything
// past the half, like 2.5000001, rounds away from zero.
TEST(VariantToLong, RoundsHalvesToEven) {
  EXPECT_EQ(Variant(0.5).ToLong(), 0);
  EXPECT_EQ(Variant(1.5).ToLong(), 2);
  EXPECT_EQ(Variant(2.5).ToLong(), 2);
  EXPECT_EQ(Variant(-2.5).ToLong(), -2);
  EXPECT_EQ(Variant(-3.5).ToLong(), -4);
  EXPECT_EQ(Variant(2.5000001).ToLong(), 3);
  EXPECT_EQ(Variant("12.5").ToLong(), 12);
  EXPECT_EQ(Variant("13.5").ToLong(), 14);
}

TEST(VariantToLong, RangeAndTypeErrors) {
  // Long is 32-bit: both limits fit, but 2147483647.5 rounds to the even 2147483648 and overflows.
  EXPECT_EQ(Variant(2147483647.0).ToLong(), 2147483647);
  EXPECT_EQ(Variant(-2147483648.0).ToLong(), -2147483647 - 1);
  EXPECT_EQ(ErrorNumber([] { Variant(2147483647.5).ToLong(); }), vberr::kOverflow);
  EXPECT_EQ(ErrorNumber([] { Variant("3000000000").ToLong(); }), vberr::kOverflow);
  EXPECT_EQ(ErrorNumber([] { Variant("12ab").ToLong(); }), vberr::kTypeMismatch);
  // Empty text is a type mismatch, while an empty Variant converts to 0.
  EXPECT_EQ(ErrorNumber([] { Variant("").ToLong(); }), vberr::kTypeMismatch);
  EXPECT_EQ(ErrorNumber([] { Variant::Null().ToLong(); }), vberr::kInvalidUseOfNull);
  EXPECT_EQ(Variant().ToLong(), 0);
  // True converts to -1.
  EXPECT_EQ(Variant(true).ToLong(), -1);
  // ToInteger is 16-bit: 40000 overflows while -32768 fits.
  EXPECT_EQ(ErrorNumber([] { Variant(40000).ToInteger(); }), vberr::kOverflow);
  EXPECT_EQ(Variant(-32768).ToInteger(), -32768);
}

TEST(VariantToString, DoublesUseFifteenSignificantDigits) {
  EXPECT_EQ(Variant(0.1).ToString(), "0.1");
  // Fifteen significant digits: 1/3 prints fifteen 3s, 2/3 rounds its last digit to 7, and 0.1 +
  // 0.2 rounds back to 0.3.
  EXPECT_EQ(Variant(1.0 / 3.0).ToString(), "0.333333333333333");
  EXPECT_EQ(Variant(2.0 / 3.0).ToString(), "0.666666666666667");
  EXPECT_EQ(Variant(0.1 + 0.2).ToString(), "0.3");
  EXPECT_EQ(Variant(100.0).ToString(), "100");
  EXPECT_EQ(Variant(-12.5).ToString(), "-12.5");
  EXPECT_EQ(Variant(123456789012345.0).ToString(), "123456789012345");
  // A number with sixteen or more integer digits switches to the E form, and so does one below
  // 0.000001, with at least two exponent digits.
  EXPECT_EQ(Variant(1e15).ToString(), "1E+15");
  EXPECT_EQ(Variant(1234567890123456789.0).ToString(), "1.23456789012346E+18");
  EXPECT_EQ(Variant(0.000001).ToString(), "0.000001");
  EXPECT_EQ(Variant(0.00000015).ToString(), "1.5E-07");
  EXPECT_EQ(Variant(-1e-10).ToString(), "-1E-10");
}

TEST(VariantToString, OtherTypes) {
  EXPECT_EQ(Variant(true).ToString(), "True");
  EXPECT_EQ(Variant(false).ToString(), "False");
  EXPECT_EQ(Variant(-42).ToString(), "-42");
  EXPECT_EQ(Variant().ToString(), "");
  // A whole serial prints the date alone, month first; the fraction .75 is 18 hours, shown as
  // 6:00:00 PM.
  EXPECT_EQ(Variant::Date(36713.0).ToString(), "7/6/2000");
  EXPECT_EQ(Variant::Date(36713.75).ToString(), "7/6/2000 6:00:00 PM");
  EXPECT_EQ(ErrorNumber([] { Variant::Null().ToString(); }), vberr::kInvalidUseOfNull);
}

// A script may hand over a Date that is any double at all: one that names no day is an
// overflow, not a date made up from undefined arithmetic.
TEST(VariantToString, DateBeyondTheCalendarIsAnOverflow) {
  // NaN, both infinities and serials past the calendar's reach raise overflow instead of printing
  // a date.
  for (double serial : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, -1e300, 1e17}) {
    EXPECT_EQ(ErrorNumber([serial] { Variant::Date(serial).ToString(); }), vberr::kOverflow)
        << serial;
  }
  // The far days the calendar still holds are written out.
  EXPECT_EQ(Variant::Date(-657434.0).ToString(), "1/1/100");
  EXPECT_EQ(Variant::Date(2958465.5).ToString(), "12/31/9999 12:00:00 PM");
  // 1e15 still names a day and is written with its long year, while 1e17 overflows.
  EXPECT_EQ(Variant::Date(1e15).ToString(), "7/2/2737907008888");
}

TEST(VariantToDouble, TextFollowsTheNumericRules) {
  // Surrounding spaces and a thousands comma are allowed, D serves as an exponent letter like E,
  // &H reads hex and &O octal (17 gives 15).
  EXPECT_DOUBLE_EQ(Variant(" 1,234.5 ").ToDouble(), 1234.5);
  EXPECT_DOUBLE_EQ(Variant("-1.5E3").ToDouble(), -1500.0);
  EXPECT_DOUBLE_EQ(Variant("2D2").ToDouble(), 200.0);
  EXPECT_DOUBLE_EQ(Variant("&HFF").ToDouble(), 255.0);
  // &HFFFF reads as a 16-bit signed value, so it gives -1.
  EXPECT_DOUBLE_EQ(Variant("&HFFFF").ToDouble(), -1.0);
  EXPECT_DOUBLE_EQ(Variant("&O17").ToDouble(), 15.0);
  EXPECT_DOUBLE_EQ(Variant(".5").ToDouble(), 0.5);
  // A second point, an exponent letter with no digits after it, and a leading comma each make the
  // text no number.
  EXPECT_EQ(ErrorNumber([] { Variant("1.2.3").ToDouble(); }), vberr::kTypeMismatch);
  EXPECT_EQ(ErrorNumber([] { Variant("1e").ToDouble(); }), vberr::kTypeMismatch);
  EXPECT_EQ(ErrorNumber([] { Variant(",5").ToDouble(); }), vberr::kTypeMismatch);
}

TEST(VariantToBoolean, AcceptsWordsAndNumbers) {
  // The words are matched without regard to case; numeric text converts by value, and any other
  // word is a type mismatch.
  EXPECT_TRUE(Variant("true").ToBoolean());
  EXPECT_FALSE(Variant("FALSE").ToBoolean());
  EXPECT_TRUE(Variant("-1").ToBoolean());
  EXPECT_FALSE(Variant("0").ToBoolean());
  EXPECT_EQ(ErrorNumber([] { Variant("yes").ToBoolean(); }), vberr::kTypeMismatch);
}

TEST(IsNumericTest, Kinds) {
  // An empty Variant counts as numeric, but empty text and Null do not.
  EXPECT_TRUE(IsNumeric(Variant("  42  ")));
  EXPECT_TRUE(IsNumeric(Variant("-0.5e-3")));
  EXPECT_TRUE(IsNumeric(Variant("1,000")));
  EXPECT_TRUE(IsNumeric(Variant()));
  EXPECT_TRUE(IsNumeric(Variant(3)));
  EXPECT_FALSE(IsNumeric(Variant("")));
  EXPECT_FALSE(IsNumeric(Variant("abc")));
  EXPECT_FALSE(IsNumeric(Variant("12ab")));
  EXPECT_FALSE(IsNumeric(Variant("-")));
  EXPECT_FALSE(IsNumeric(Variant::Null()));
}

TEST(ValTest, ReadsTheLeadingNumber) {
  // Val skips spaces even inside the number, so "1 2 3abc" gives 123; it stops at the first
  // character that can't continue a number, such as a comma or a second point, ignores an exponent
  // letter with no digits, and gives 0 when no number leads.
  EXPECT_DOUBLE_EQ(Val("  1 2 3abc"), 123.0);
  EXPECT_DOUBLE_EQ(Val("12.5.6"), 12.5);
  EXPECT_DOUBLE_EQ(Val("1,234"), 1.0);
  EXPECT_DOUBLE_EQ(Val("-3e2x"), -300.0);
  EXPECT_DOUBLE_EQ(Val("2e"), 2.0);
  EXPECT_DOUBLE_EQ(Val("&H10"), 16.0);
  EXPECT_DOUBLE_EQ(Val("&HFFFF"), -1.0);
  EXPECT_DOUBLE_EQ(Val("abc"), 0.0);
  EXPECT_DOUBLE_EQ(Val(""), 0.0);
}

TEST(VariantArrayTest, CopiesDoNotShareChanges) {
  Variant a(VariantArray{Variant(1), Variant("x")});
  Variant b = a;
  // Assignment copies the array, so writing through b's ArrayRef leaves a's first element at 1.
  b.ArrayRef()[0] = Variant(2);
  EXPECT_EQ(a.ArrayRef()[0].ToLong(), 1);
  EXPECT_EQ(b.ArrayRef()[0].ToLong(), 2);
}

TEST(VbErrorTest, NumberedMessages) {
  EXPECT_EQ(VbError(13).Message(), "[13] Type mismatch");
  // A given description replaces the standard one, and description() gives the bare text without
  // the number.
  EXPECT_EQ(VbError(941, "RReplace safety violation").Message(), "[941] RReplace safety violation");
  EXPECT_EQ(VbError(6).description(), "Overflow");
  std::string caught;
  try {
    throw VbError(9);
  } catch (...) {
    // CurrentExceptionMessage writes the exception being handled in the same numbered form as
    // Message.
    caught = CurrentExceptionMessage();
  }
  EXPECT_EQ(caught, "[9] Subscript out of range");
}

}  // namespace
}  // namespace orvik
