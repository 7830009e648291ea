/*
 * Checks the conversion codes of Functions against fixed expected values. OConv turns stored day
 * numbers and scaled integers into shown dates, amounts and filtered text. IConv reads shown text
 * back, and MVOConv and MVIConv apply a code to each value of a multivalued list. After a call,
 * most cases read ErrorDetailFn, because these conversions still return a value when they report
 * trouble. A Functions built with true reads and shows numeric dates month first, and one built
 * with false day first.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "engine/functions/date_text.h"
#include "engine/functions/functions.h"

namespace orvik {
namespace {

// One-character strings of the marks, so that multivalued inputs can be built by concatenation.
const std::string kAm(1, kAttributeMark);
const std::string kVm(1, kValueMark);

// localtime_r fills the calendar fields, and tm_year counts from 1900, so adding 1900 gives the
// full year for dates whose year is taken from the clock.
std::string ThisYear() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return std::to_string(local.tm_year + 1900);
}

// The expected value is a Variant, so each case also fixes the type returned, for example a Double
// against a 32-bit integer.
struct Case {
  const char* in;
  const char* code;
  Variant out;
};

// The input and code are streamed on failure so that a failing entry in a long list can be told
// apart.
void ExpectOConv(Functions& f, std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(f.OConv(c.in, c.code), c.out) << c.in << " " << c.code;
}

void ExpectIConv(Functions& f, std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(f.IConv(c.in, c.code), c.out) << c.in << " " << c.code;
}

// --- OConv: dates ----------------------------------------------------------------------

TEST(OConvDate, ZeroOrNoNumberIsNoDate) {
  // A text with spaces around a zero still reads as zero, and every one of these gives empty text
  // with no detail.
  Functions f(true);
  for (const char* s : {"0", "", "abc", "0x", " 0 "}) {
    EXPECT_EQ(f.OConv(s, "D2/"), Variant("")) << s;
    EXPECT_EQ(f.OConv(s, "DZ"), Variant("")) << s;
    EXPECT_EQ(f.ErrorDetailFn(), "");
  }
}

// Day 11876 counts from day 1 = 01 Jan 1968 and lands on Thursday 6 July 2000: DW gives 4, DQ
// quarter 3, and DJ the year then day of year 188 (31+29+31+30+31+30+6, 2000 being leap).
TEST(OConvDate, EveryCodeFor6July2000) {
  Functions us(true), eu(false);
  const std::pair<const char*, const char*> sameInBothOrders[] = {
      {"D", "06 Jul 2000"}, {"D2", "06 Jul 00"}, {"D0", "06 Jul"}, {"DD", "6"}, {"DM", "7"},
      {"DMM", "Jul"},       {"DMA", "July"},     {"DQ", "3"},      {"DW", "4"}, {"DWA", "Thursday"},
      {"DY", "2000"},       {"D2Y", "00"},       {"DJ", "2000188"}};
  for (const auto& [code, shown] : sameInBothOrders) {
    EXPECT_EQ(us.OConv("11876", code), Variant(shown)) << code;
    EXPECT_EQ(eu.OConv("11876", code), Variant(shown)) << code;
    EXPECT_EQ(us.ErrorDetailFn(), "") << code;
  }
  // The digit after D sets the shown year digits and the next character the separator; only the
  // order of month and day depends on the constructor flag.
  const char* const numeric[][3] = {
      {"D2/", "07/06/00", "06/07/00"},     {"D2-", "07-06-00", "06-07-00"},
      {"D2.", "07.06.00", "06.07.00"},     {"D4/", "07/06/2000", "06/07/2000"},
      {"D4-", "07-06-2000", "06-07-2000"}, {"D4.", "07.06.2000", "06.07.2000"},
      {"D0-", "07-06", "06-07"},           {"D0.", "07.06", "06.07"}};
  for (const auto& [code, monthFirst, dayFirst] : numeric) {
    EXPECT_EQ(us.OConv("11876", code), Variant(monthFirst)) << code;
    EXPECT_EQ(eu.OConv("11876", code), Variant(dayFirst)) << code;
  }
  // Each alias must give the same text as its code: D alone shows a four-digit year, and lower
  // case is accepted.
  const std::pair<const char*, const char*> aliases[] = {
      {"D4", "D"},     {"D/", "D4/"},    {"D-", "D4-"}, {"D.", "D4."},
      {"DMMM", "DMM"}, {"DMMMM", "DMA"}, {"d2/", "D2/"}};
  for (const auto& [alias, code] : aliases) {
    EXPECT_EQ(eu.OConv("11876", alias), eu.OConv("11876", code)) << alias;
  }
}

// Day 0 is 31 Dec 1967, and " 1,000 " is read past its spaces and comma as 1000, which lands 269
// days into 1970 after 366 + 365 days, on 26 Sep. 11748 is 29 Feb 2000 (day 60) and 12054 is its
// day 366.
TEST(OConvDate, AroundDayZeroAndRounding) {
  Functions f(true);
  ExpectOConv(f, {{"1", "D", "01 Jan 1968"},
                  {"-1", "D", "30 Dec 1967"},
                  {"0.4", "D", "31 Dec 1967"},
                  // The day is 24837 plus the number, rounded halves to even: the sum is
                  // rounded, not the number, and 24837 is odd.
                  {"0.5", "D", "01 Jan 1968"},
                  {"1.5", "D", "01 Jan 1968"},
                  {"2.5", "D", "03 Jan 1968"},
                  {"-0.5", "D", "30 Dec 1967"},
                  {"-1.5", "D", "30 Dec 1967"},
                  {"0.5", "DW", "1"},
                  {"1.6", "D", "02 Jan 1968"},
                  {" 1,000 ", "D", "26 Sep 1970"},
                  {"11748", "DJ", "2000060"},
                  {"12054", "DJ", "2000366"},
                  {"11879", "DW", "7"}});
  // Only the text before the first attribute mark is converted.
  EXPECT_EQ(f.OConv("11876" + kAm + "99", "D"), Variant("06 Jul 2000"));
}

// Years past 9999 and before year 1 convert without error. In D4- the year's own minus follows the
// separator, and D2Y takes the year modulo 100 rounded down, so -5877643 gives 57.
TEST(OConvDate, FarDaysAreExact) {
  Functions f(false);
  ExpectOConv(f, {{"2933628", "D", "31 Dec 9999"},
                  {"2933629", "D", "01 Jan 10000"},
                  {"2147483647", "D", "10 Jul 5881578"},
                  {"2147483647", "DJ", "5881578191"},
                  {"-2147483648", "D4-", "21-06--5877643"},
                  {"-2147483648", "D2Y", "57"},
                  {"-718431", "D", "31 Dec 0000"}});
  EXPECT_EQ(f.ErrorDetailFn(), "");
}

// Rejected codes show "####" with a numbered detail. D0/ is refused although D0- and D0. were
// accepted above, and input that is not wholly a number, or out of range, comes back unchanged.
TEST(OConvDate, BadCodesAndBadNumbers) {
  Functions f(true);
  EXPECT_EQ(f.OConv("11876", "DZ"), Variant("####"));
  EXPECT_EQ(f.ErrorDetailFn(), "[951] Invalid Processing Code");
  EXPECT_EQ(f.OConv("11876", "D0/"), Variant("####"));
  EXPECT_EQ(f.OConv("12ab", "D"), Variant("12ab"));
  EXPECT_EQ(f.ErrorDetailFn(), "[13] Type mismatch");
  EXPECT_EQ(f.OConv("1E300", "D"), Variant("1E300"));
  EXPECT_EQ(f.ErrorDetailFn(), "[6] Overflow");
  // Each call starts with a clean detail.
  f.OConv("1", "D");
  EXPECT_EQ(f.ErrorDetailFn(), "");
}

// --- OConv: amounts --------------------------------------------------------------------

TEST(OConvAmount, ScaledIntegersShowExactly) {
  // MR2 places the point two digits in from the stored integer as text: -5 gives -0.05, empty
  // gives 0.00, 1E3 is 1000 and gives 10.00. MR99 puts the single digit nine places in.
  Functions f(true);
  ExpectOConv(f, {{"123456", "MR2", "1234.56"},
                  {"-5", "MR2", "-0.05"},
                  {"", "MR2", "0.00"},
                  {"1E3", "MR2", "10.00"},
                  {"12.345", "MR2", "0.12"},
                  // Past what a Double holds: every digit is kept.
                  {"123456789012345678", "MR2", "1234567890123456.78"},
                  {"1", "MR99", "0.000000001"}});
  EXPECT_EQ(f.ErrorDetailFn(), "");
}

// The first digit is the decimals shown and the second the scale. With MR23, 45 is 0.045, which
// rounds to 0.05, and 99995 becomes 99.995, which rounds to 100.00. A scale of 0 behaves like MR2,
// and 1.005 scaled by 100 is 0.01005, which gives 0.01.
TEST(OConvAmount, DecimalsAndScaleRoundHalvesAwayFromZero) {
  Functions f(true);
  ExpectOConv(f, {{"45", "MR23", "0.05"},
                  {"-45", "MR23", "-0.05"},
                  {"99995", "MR23", "100.00"},
                  {"123456", "MR25", "1.23"},
                  {"123456", "MR20", "1234.56"},
                  {"1.005", "MR20", "0.01"},
                  // A negative amount that rounds to nothing carries no sign.
                  {"-4", "MR23", "0.00"}});
}

// With Z, a result that rounds to zero is empty: 4 under MR23 is 0.004 and shows as 0.00. With
// MR*2 no digits are left after the fill character, so 1234 comes back as a Double and leaves the
// message checked below.
TEST(OConvAmount, ZeroSuppressionAndFillCharacters) {
  Functions f(true);
  ExpectOConv(f, {{"", "MR2Z", ""},
                  {"4", "MR23Z", ""},
                  {"0", "MRZ", ""},
                  // The fill character ends the mask; nothing is padded.
                  {"123456", "MR2#10", "1234.56"},
                  {"123456", "MR4#*2", "12.3456"},
                  {"1234", "MR*2", 1234.0}});
  EXPECT_EQ(f.ErrorDetailFn(), "Received MR with no numerics");
}

// With a comma, digits are grouped in threes, trailing fraction zeros are dropped but the point
// stays, and no zero is put before it: 123400 gives "1,234." and 50 gives ".5". With no decimals,
// the input's own fraction is kept.
TEST(OConvAmount, ThousandsPattern) {
  Functions f(true);
  ExpectOConv(f, {{"123456", "MR2,", "1,234.56"},
                  {"123450", "MR2,", "1,234.5"},
                  {"123400", "MR2,", "1,234."},
                  {"50", "MR2,", ".5"},
                  {"-5", "MR2,", "-.05"},
                  {"123456789012345678", "MR2,", "1,234,567,890,123,456.78"},
                  {"1234", "MR,", "1,234."},
                  {"1234.50", "MR,", "1,234.5"},
                  {"1.5E-7", "MR,", ".00000015"}});
}

// A mask with no digits returns the number as a Double and a non-number as an empty Variant,
// leaving the message from the last call.
TEST(OConvAmount, MaskWithoutDigitsGivesTheNumberBack) {
  Functions f(true);
  ExpectOConv(f, {{"1234", "MR", 1234.0}, {"-12.5", "MD0", -12.5}, {"abc", "MR", Variant()}});
  EXPECT_EQ(f.ErrorDetailFn(), "Received MR with no numerics");
}

// After an amount with a point, "1,234.56", eight characters long, gives Col1 5 and Col2 8. An
// amount shown without a point sets both back to 0.
TEST(OConvAmount, FieldColumnsFollowTheFraction) {
  Functions f(true);
  f.OConv("123456", "MR2,");
  EXPECT_EQ(f.Col1(), 5);
  EXPECT_EQ(f.Col2(), 8);
  f.OConv("1234", "MR");
  EXPECT_EQ(f.Col1(), 0);
  EXPECT_EQ(f.Col2(), 0);
}

// --- OConv: character classes and unknown codes ----------------------------------------

TEST(OConvClass, KeepsOrDropsLettersAndDigits) {
  // A keeps letters, N digits and NA both, and a slash keeps the rest instead; U uppercases. The
  // non-ASCII bytes are uppercased by MCU as the expected text shows, yet dropped by MCA.
  Functions f(true);
  ExpectOConv(f, {{"a1-B2", "MCA", "aB"},
                  {"a1-B2", "MCN", "12"},
                  {"a1-B2", "mcna", "a1B2"},
                  {"a1-B2", "MC/A", "1-2"},
                  {"a1-B2", "MC/AN", "-"},
                  {"a1-B2", "MCU", "A1-B2"},
                  {"\xE9t\xE9", "MCU", "\xC9T\xC9"},
                  {"\xE9t\xE9", "MCA", "t"}});
  // Only the text before the first attribute mark is converted.
  EXPECT_EQ(f.OConv("a" + kAm + "b", "MCU"), Variant("A"));
}

// When nothing is kept, and for unknown MC subcodes and bare M, the result is an empty Variant
// with no detail, unlike the hashes of an unknown family.
TEST(OConvClass, NothingKeptIsEmpty) {
  Functions f(true);
  EXPECT_EQ(f.OConv("123", "MCA"), Variant());
  EXPECT_EQ(f.OConv("a1", "MC/AN"), Variant());
  for (const char* code : {"MCDX", "MCXD", "MCS", "MCT", "MC", "MX", "M"}) {
    EXPECT_EQ(f.OConv("a1", code), Variant()) << code;
    EXPECT_EQ(f.ErrorDetailFn(), "") << code;
  }
}

// The detail here has no number in brackets. Empty input returns empty text and clears it, and
// empty input with MC gives empty text where "a1" above gave an empty Variant.
TEST(OConvUnknown, OtherFamiliesShowHashes) {
  Functions f(true);
  EXPECT_EQ(f.OConv("abc", "X1"), Variant("####"));
  EXPECT_EQ(f.ErrorDetailFn(), "Invalid Processing Code");
  EXPECT_EQ(f.OConv("", "X1"), Variant(""));
  EXPECT_EQ(f.ErrorDetailFn(), "");
  EXPECT_EQ(f.OConv("", "MC"), Variant(""));
}

// --- IConv: dates ----------------------------------------------------------------------

TEST(IConvDate, NumericDatesFollowTheMonthOrder) {
  // Month first, 07/06/2000 is 6 July (11876). Day first it is 7 June, 29 days earlier. Text that
  // starts with the year is read year, month, day in either order.
  Functions us(true), eu(false);
  ExpectIConv(us, {{"01/01/1968", "D", 1.0},
                   {"07/06/2000", "D", 11876.0},
                   {"7-6-00", "D2-", 11876.0},
                   {"07.06.2000", "D", 11876.0}});
  ExpectIConv(eu, {{"01/01/1968", "D", 1.0},
                   {"07/06/2000", "D", 11847.0},
                   {"2000-07-06", "D", 11876.0},
                   {"31/12/1967", "D", 0.0}});
  EXPECT_EQ(us.ErrorDetailFn(), "");
}

// Named months in any case, order and punctuation, with a full or short name and a two- or
// four-digit year, give the same day in both orders.
TEST(IConvDate, MonthNamesInAnyCase) {
  Functions us(true), eu(false);
  for (const char* s : {"6 Jul 2000", "July 6, 2000", "06-JUL-2000", "Jul 6 2000", "6jul2000",
                        "Jul. 6, 2000", "2000 jul 06", "6 JULY 00"}) {
    EXPECT_EQ(us.IConv(s, "D"), Variant(11876.0)) << s;
    EXPECT_EQ(eu.IConv(s, "D"), Variant(11876.0)) << s;
  }
}

// Two-digit years 29 and below go to 2000 onward and 30 and above to the 1900s, so 1/1/30 falls
// before day 0. A date without a year takes the current one.
TEST(IConvDate, YearsOfTwoDigitsAndOmittedYears) {
  Functions f(true);
  ExpectIConv(f, {{"1/1/29", "D", 22282.0}, {"1/1/30", "D", -13878.0}});
  EXPECT_EQ(f.OConv(f.IConv("7/6", "D").ToString(), "D4/"), Variant("07/06/" + ThisYear()));
  EXPECT_EQ(f.OConv(f.IConv("6 Jul", "D").ToString(), "D4/"), Variant("07/06/" + ThisYear()));
  // The reader asks for the year only when it needs one, and checks 29 February by it.
  const auto leap = [] { return std::int64_t{2024}; };
  const auto common = [] { return std::int64_t{2023}; };
  // ReadDateText takes the text, the month-first flag and a function giving the year, and returns
  // an optional whose year field is checked.
  ASSERT_TRUE(ReadDateText("2/29", true, leap).has_value());
  EXPECT_EQ(ReadDateText("2/29", true, leap)->year, 2024);
  EXPECT_FALSE(ReadDateText("2/29", true, common).has_value());
  EXPECT_FALSE(ReadDateText("29 Feb", false, common).has_value());
}

// A time after the date is ignored up to its last second.
TEST(IConvDate, TimeOfDayIsCutOffExactly) {
  Functions f(true);
  // Close to midnight is still the same day.
  ExpectIConv(f, {{"7/6/2000 13:45", "D", 11876.0},
                  {"7/6/2000 23:59:59", "D", 11876.0},
                  {"July 6, 2000 11:59:59 pm", "D", 11876.0}});
  EXPECT_EQ(f.ErrorDetailFn(), "");
}

// Each text gives empty text with [13]: a bare number, a time alone, 30 February, hour 25, a
// misspelt month, mixed or doubled separators, too many parts, or a sign. Day first, 12/13/2000
// has month 13, and empty input gives empty text with no detail.
TEST(IConvDate, TextThatIsNoDateGivesNoDayNumber) {
  Functions us(true), eu(false);
  for (const char* s :
       {"abc", "12ab", "11876", "12.5", "13/13/2000", "2/30/2000", "7/6/2000 25:00", "13:45",
        "6 Jull 2000", "7/6-2000", "7//6/2000", "1/2/3/4", "-7/6/2000", "6 Jul Aug"}) {
    EXPECT_EQ(us.IConv(s, "D"), Variant("")) << s;
    EXPECT_EQ(us.ErrorDetailFn(), "[13] Type mismatch") << s;
  }
  EXPECT_EQ(eu.IConv("12/13/2000", "D"), Variant(""));
  EXPECT_EQ(us.IConv("", "D"), Variant(""));
  EXPECT_EQ(us.ErrorDetailFn(), "");
}

// DJ reads a year followed by a three-digit day of the year. A two-digit year follows the rule
// above, so 99001 is 1 Jan 1999, and the result is a 32-bit integer, not a Double.
TEST(IConvJulian, YearAndDayOfYear) {
  Functions f(true);
  ExpectIConv(f, {{"2000188", "DJ", std::int32_t{11876}},
                  {"00188", "DJ", std::int32_t{11876}},
                  {"99001", "DJ", std::int32_t{11324}},
                  {"2000366", "DJ", std::int32_t{12054}}});
  EXPECT_EQ(f.OConv(f.IConv("001", "DJ").ToString(), "DJ"), Variant(ThisYear() + "001"));
  EXPECT_EQ(f.ErrorDetailFn(), "");
}

// Day 400, day 0, day 366 of common 2001, and lengths other than the accepted forms return the
// input as a Double with [950]. Non-digits return empty text with [13].
TEST(IConvJulian, OutOfRangeGivesTheNumberBack) {
  Functions f(true);
  for (const char* s : {"2000400", "2000000", "2001366", "2188", "12345678", "-12", "5"}) {
    EXPECT_EQ(f.IConv(s, "DJ"), Variant(std::stod(s))) << s;
    EXPECT_EQ(f.ErrorDetailFn(), "[950] Julian date value out of range") << s;
  }
  EXPECT_EQ(f.IConv("20x0188", "DJ"), Variant(""));
  EXPECT_EQ(f.ErrorDetailFn(), "[13] Type mismatch");
  EXPECT_EQ(f.IConv("2000abc", "DJ"), Variant(""));
}

// --- IConv: amounts --------------------------------------------------------------------

TEST(IConvAmount, LeadingNumberScaledAndRoundedHalfToEven) {
  // The leading number is multiplied by ten to the mask's first digit and rounded half to even:
  // 12.5 gives 12, 13.5 gives 14 and 101.5 gives 102. Text after the number is ignored, spaces
  // inside the sign and digits are skipped, and no number gives 0.
  Functions f(true);
  using L = std::int32_t;
  ExpectIConv(f, {{"0.125", "MD2", L{12}},
                  {"0.135", "MD2", L{14}},
                  {"1.015", "MR2", L{102}},
                  {"-5", "MR2", L{-500}},
                  {"12abc", "MR2", L{1200}},
                  {" - 1 2.5", "MR1", L{-125}},
                  {"abc", "MR2", L{0}},
                  {"1.5", "md12", L{15}},
                  {"1.5e2", "MR1", L{1500}},
                  {"&H10", "MR1", L{160}}});
  EXPECT_EQ(f.ErrorDetailFn(), "");
}

// A comma before any digit gives 0. In the loop, each amount is shown and then read back with the
// code's first three characters, so "MR4," is read back as MR4.
TEST(IConvAmount, ThousandsSeparatorsAreRead) {
  Functions f(true);
  EXPECT_EQ(f.IConv("1,234.56", "MR2"), Variant(std::int32_t{123456}));
  EXPECT_EQ(f.IConv(",5", "MR2"), Variant(std::int32_t{0}));
  // Every amount comes back from its own shown form.
  for (const char* v : {"0", "1", "-5", "99", "123456", "-123456789", "100000", "2147483647"}) {
    for (const char* code : {"MR2", "MR2,", "MR4,"}) {
      const std::string shown = f.OConv(v, code).ToString();
      const std::string mask(code, 3);
      EXPECT_EQ(f.IConv(shown, mask), Variant(std::stoi(v))) << v << ' ' << code;
    }
  }
}

// Results past a 32-bit integer come back as exact Doubles: 90071992547409.92 gives 2^53. One more
// cent would need 2^53 + 1, which a Double cannot hold, so the text comes back with [6].
TEST(IConvAmount, BeyondALongStaysExact) {
  Functions f(true);
  ExpectIConv(f, {{"30,000,000", "MR2", 3000000000.0},
                  {"-21474836.49", "MR2", -2147483649.0},
                  {"90071992547409.92", "MR2", 9007199254740992.0},
                  {"1e-999", "MR2", std::int32_t{0}}});
  EXPECT_EQ(f.ErrorDetailFn(), "");
  for (const char* s : {"90071992547409.93", "1e999"}) {
    EXPECT_EQ(f.IConv(s, "MR2"), Variant(s));
    EXPECT_EQ(f.ErrorDetailFn(), "[6] Overflow");
  }
}

// Other codes give an empty Variant, except that empty input gives empty text.
TEST(IConvUnknown, OtherCodesGiveEmpty) {
  Functions f(true);
  EXPECT_EQ(f.IConv("abc", "X"), Variant());
  EXPECT_EQ(f.IConv("abc", "MCU"), Variant());
  EXPECT_EQ(f.IConv("", "X"), Variant(""));
}

// --- Multivalued -----------------------------------------------------------------------

TEST(MVConv, OConvEachValueJoinedByLineBreaks) {
  // Each value-marked piece is converted and the results are joined by CR LF. A piece that gives
  // an empty Variant leaves an empty line, and a number input is one value.
  Functions f(true);
  EXPECT_EQ(f.MVOConv(Variant("1" + kVm + "2"), "D"), "01 Jan 1968\r\n02 Jan 1968");
  EXPECT_EQ(f.MVOConv(Variant("1" + kVm + kVm + "a1"), "MCN"), "1\r\n\r\n1");
  EXPECT_EQ(f.MVOConv(Variant("1234" + kVm + "x"), "MR"), "1234\r\n");
  EXPECT_EQ(f.MVOConv(Variant(std::int32_t{123456}), "MR2,"), "1,234.56");
  EXPECT_EQ(f.MVOConv(Variant::Null(), "D"), "");
  EXPECT_EQ(f.MVOConv(Variant(), "MR2"), "");
  // The last value's message is the one left.
  EXPECT_EQ(f.MVOConv(Variant("1" + kVm + "12ab"), "D"), "01 Jan 1968\r\n12ab");
  EXPECT_EQ(f.ErrorDetailFn(), "[13] Type mismatch");
}

// Input is split at CR LF or at a value mark and rejoined with value marks. "1\r" reads 1, giving
// 100, and "\n" gives 0. An unknown code leaves only the mark, and 5e12 is shown without an
// exponent.
TEST(MVConv, IConvAcceptsLineBreaksOrValueMarks) {
  Functions f(true);
  EXPECT_EQ(f.MVIConv("1\r\n2", "MR2"), "100" + kVm + "200");
  EXPECT_EQ(f.MVIConv("1\r" + kVm + "\n", "MR2"), "100" + kVm + "0");
  EXPECT_EQ(f.MVIConv("1" + kVm + "x", "X"), kVm);
  EXPECT_EQ(f.MVIConv("1/1/1968\r\n7/6/2000", "D"), "1" + kVm + "11876");
  EXPECT_EQ(f.MVIConv("50,000,000,000", "MR2"), "5000000000000");
  EXPECT_EQ(f.MVIConv("", "MR2"), "");
}

}  // namespace
}  // namespace orvik
