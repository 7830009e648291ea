/*
 * Checks two Functions members on an instance built with true: Fmt, which justifies text to a
 * count written after a letter and '#', and Matches, which tests text against a pattern of counted
 * character classes and quoted literals. A bad count makes Fmt return empty text and leave a
 * numbered message in ErrorDetailFn instead of throwing. A good call leaves that detail empty.
 */
#include <gtest/gtest.h>

#include "engine/functions/functions.h"

namespace orvik {
namespace {

TEST(FmtTest, Justifies) {
  Functions f(true);
  EXPECT_EQ(f.Fmt("abc", "L#5"), "abc  ");
  EXPECT_EQ(f.Fmt("abc", " r#5 "), "  abc");
  // Too short a width cuts the text: right justification keeps the last three characters and left
  // keeps the first three.
  EXPECT_EQ(f.Fmt("abcdef", "R#3"), "def");
  EXPECT_EQ(f.Fmt("abcdef", "L#3"), "abc");
  EXPECT_EQ(f.Fmt("abc", "L#0"), "");
  // An unknown letter yields empty text but sets no error detail, as the next check shows.
  EXPECT_EQ(f.Fmt("abc", "Q#5"), "");
  EXPECT_EQ(f.ErrorDetailFn(), "");
  EXPECT_EQ(f.Fmt("abc", "L5#5"), "");  // anything between letter and '#' is another code
}

TEST(FmtTest, BadCountsAreTrapped) {
  Functions f(true);
  // Each bad count gives its own number: a missing count is 13, a negative one is 5, and one too
  // large for a string is 14.
  EXPECT_EQ(f.Fmt("abc", "L#"), "");
  EXPECT_EQ(f.ErrorDetailFn(), "[13] Type mismatch");
  EXPECT_EQ(f.Fmt("abc", "L#-2"), "");
  EXPECT_EQ(f.ErrorDetailFn(), "[5] Invalid procedure call or argument");
  EXPECT_EQ(f.Fmt("abc", "R#2000000000"), "");
  EXPECT_EQ(f.ErrorDetailFn(), "[14] Out of string space");
  EXPECT_EQ(f.Fmt("abc", "L#2"), "ab");
  EXPECT_EQ(f.ErrorDetailFn(), "");
}

TEST(FmtTest, LeavesTheColumnsOfItsSecondField) {
  Functions f(true);
  // Col1 and Col2 are left as reading the count field "12" after '#' set them.
  f.Fmt("abc", "L#12");
  EXPECT_EQ(f.Col1(), 2);
  EXPECT_EQ(f.Col2(), 5);
}

TEST(MatchesTest, CountedClassesAndLiterals) {
  Functions f(true);
  // Each counted class must match exactly that many characters, so texts with one digit too few or
  // too many fail.
  EXPECT_TRUE(f.Matches("123-45", "3N'-'2N"));
  EXPECT_FALSE(f.Matches("12-45", "3N'-'2N"));
  EXPECT_FALSE(f.Matches("123-456", "3N'-'2N"));
  EXPECT_FALSE(f.Matches("123-4", "3N'-'2N"));
  // The empty literal '' is what lets two counted tokens stand next to each other.
  EXPECT_TRUE(f.Matches("AB12", "2A''2N"));
  EXPECT_FALSE(f.Matches("AB12", "2A2N"));  // one token of two letters is dropped
  EXPECT_TRUE(f.Matches("x1y2", "2X''2X"));
  EXPECT_FALSE(f.Matches("a b", "3X"));
  // Class letters ignore case, so "1a" takes 'b' just as "1A" takes 'A'.
  EXPECT_TRUE(f.Matches("a-b", "1A'-'1a"));
  EXPECT_FALSE(f.Matches("A-b", "1A'-'1N"));
}

TEST(MatchesTest, ZeroCountsTakeTheLongestRun) {
  Functions f(true);
  // A zero count takes the whole run of its class, so 0A consumes "abc" and leaves "123" for 0N.
  EXPECT_TRUE(f.Matches("abc123", "0A''0N"));
  EXPECT_TRUE(f.Matches("a b", "0X"));
  // An empty pattern matches only empty text, while a zero count also accepts an empty run.
  EXPECT_TRUE(f.Matches("", ""));
  EXPECT_FALSE(f.Matches("x", ""));
  EXPECT_TRUE(f.Matches("", "0N"));
  EXPECT_FALSE(f.Matches("12a", "0N"));
  EXPECT_TRUE(f.Matches("INV-0042", "'INV-'0N"));
  EXPECT_FALSE(f.Matches("inv-0042", "'INV-'0N"));  // literals count case
}

TEST(MatchesTest, UnclosedLiteralEndsWithThePattern) {
  Functions f(true);
  // A quote with no closing quote runs to the end of the pattern, and the text must end where the
  // literal does.
  EXPECT_TRUE(f.Matches("ab", "'ab"));
  EXPECT_FALSE(f.Matches("abc", "'ab"));
}

TEST(MatchesTest, EvaluatingATokenClearsTheErrorDetail) {
  Functions f(true);
  // The detail is set beforehand so that the clearing done by evaluating "1N" can be seen.
  f.SetErrorDetailFn("old");
  f.Matches("1", "1N");
  EXPECT_EQ(f.ErrorDetailFn(), "");
}

}  // namespace
}  // namespace orvik
