/*
 * Unit tests pin down the text helpers the translator relies on: substitution, delimited fields,
 * identifier and number checks, case folding, word search and blank handling. They also cover the
 * token and token-list types. Each test feeds literal inputs and compares exact results, so any
 * change in a helper's behaviour shows as a failing expectation. The token-list tests fix
 * one-based slots, where reads outside the list return empty text.
 */
#include "converter/core/text_routines.h"

#include <gtest/gtest.h>

#include "converter/core/text_rules.h"
#include "converter/core/token.h"

namespace orvik::massage {
namespace {

TEST(ReplaceAll, NeverSearchesInsertedText) {
  EXPECT_EQ(ReplaceAll("say \"hi", "\"", "\"\""), "say \"\"hi");
  // Replacing "a" by "aa" in "aaa" gives six letters and ends: the search resumes after each
  // inserted copy, so it never loops on its own output.
  EXPECT_EQ(ReplaceAll("aaa", "a", "aa"), "aaaaaa");
  EXPECT_EQ(ReplaceAll("a\r\nb\r\n", "\r\n", "|\r\n"), "a|\r\nb|\r\n");
}

TEST(ReplaceAll, ComparesCaseSensitively) {
  EXPECT_EQ(ReplaceAll("Body body", "body", "X"), "Body X");
  // An empty search string leaves the text unchanged rather than matching at every position.
  EXPECT_EQ(ReplaceAll("abc", "", "X"), "abc");
  EXPECT_EQ(ReplaceAll("", "a", "X"), "");
}

TEST(FieldOf, CountsFieldsFromOne) {
  EXPECT_EQ(FieldOf("FOR I = 1", " ", "1"), "FOR");
  EXPECT_EQ(FieldOf("FOR I = 1", " ", "2"), "I");
  EXPECT_EQ(FieldOf("FOR I = 1", " ", "4"), "1");
  // Asking past the last field returns empty text, not an error: "FOR I = 1" has four
  // blank-separated fields.
  EXPECT_EQ(FieldOf("FOR I = 1", " ", "5"), "");
  EXPECT_EQ(FieldOf("FOR", " ", "2"), "");
  EXPECT_EQ(FieldOf("a::b::c", "::", "3"), "c");
  // Two delimiters in a row enclose an empty field, so neighbouring delimiters are not merged and
  // field 2 of "a,,c" is empty.
  EXPECT_EQ(FieldOf("a,,c", ",", "2"), "");
}

TEST(FieldOf, RejectsFieldNumbersThatAreNotOneOrMore) {
  // The field number arrives as text; zero, negative or non-numeric text all give an empty result.
  EXPECT_EQ(FieldOf("a b", " ", "0"), "");
  EXPECT_EQ(FieldOf("a b", " ", "x"), "");
  EXPECT_EQ(FieldOf("a b", " ", "-1"), "");
}

TEST(CountFields, CountsDelimitersPlusOne) {
  // Empty text has no fields at all, while "abc" with no delimiter still has one.
  EXPECT_EQ(CountFields("", ","), 0);
  EXPECT_EQ(CountFields("abc", ","), 1);
  EXPECT_EQ(CountFields("a,,b", ","), 3);
  EXPECT_EQ(CountFields("aaa", "aa"), 3);  // overlapping hits count
  // An empty delimiter counts as found at each of the four positions around "abc", so three
  // characters give 4 fields.
  EXPECT_EQ(CountFields("abc", ""), 4);
}

TEST(IsIdentifier, LetterThenLettersOrDigits) {
  EXPECT_TRUE(IsIdentifier("L10"));
  EXPECT_TRUE(IsIdentifier("start"));
  EXPECT_FALSE(IsIdentifier("10"));
  EXPECT_FALSE(IsIdentifier("A.B"));
  EXPECT_FALSE(IsIdentifier(""));
  // After the first letter only letters and digits pass, so underscore and dollar fail.
  EXPECT_FALSE(IsIdentifier("A_B"));
  EXPECT_FALSE(IsIdentifier("A$"));
  EXPECT_FALSE(IsIdentifier("\xC9T\xC9"));  // a Latin-1 letter is not A-Z
}

TEST(Token, EmptyValueMakesABlank) {
  clsToken t("X", ttype::kElement);
  EXPECT_EQ(t.TType, "ELEMENT");
  // Setting an empty value also clears the type, making the token blank; building a token with an
  // empty value does the same.
  t.SetValue("");
  EXPECT_EQ(t.TType, "");
  EXPECT_TRUE(t.IsBlank());
  EXPECT_EQ(clsToken("", ttype::kString).TType, "");
}

TEST(TokenList, SlotsOutsideTheListReadBlankAndIgnoreWrites) {
  TokenList list;
  list.Add({"A", ttype::kElement});
  // Slots count from one, so in a one-element list slots 0, 2 and -5 are all outside it.
  EXPECT_EQ(list.V(0), "");
  EXPECT_EQ(list.V(2), "");
  EXPECT_EQ(list.T(-5), "");
  // Writes outside the list are dropped: the count stays at one and no slot is created.
  list.SetV(2, "B");
  list.SetT(0, ttype::kOp);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.V(2), "");
}

TEST(TokenList, CompactionRemovesBlanksInOrder) {
  TokenList list;
  for (const char* v : {"A", "B", "C", "D"}) list.Add({v, ttype::kElement});
  // Clear blanks slots 1 and 3 without moving anything; Compact then drops the blanks and keeps
  // the order of the rest, so B moves to slot 1 and D to slot 2.
  list.Clear(1);
  list.Clear(3);
  list.Compact();
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.V(1), "B");
  EXPECT_EQ(list.V(2), "D");
}

TEST(TextRules, CaseFoldingLeavesMarksAndMarkersAlone) {
  // Letters above the ASCII range that have an upper-case form change too, while the bytes the
  // test name calls marks and markers keep their value.
  EXPECT_EQ(UpperText("abc\xE9\xFE\xFD\xF7"), "ABC\xC9\xFE\xFD\xF7");
  EXPECT_EQ(UpperText("\xF4\xF5\xF6"), "\xF4\xF5\xF6");
  EXPECT_TRUE(EqualsNoCase("Else", "ELSE"));
}

TEST(TextRules, WordSearchNeedsBlanksOrEnds) {
  // A hit must sit between blanks or at an end: "DONE" at position 6 starts with "DO" but is
  // skipped, so the result is 11.
  EXPECT_EQ(FindWordNoCase("UNTIL DONE DO ", "DO"), 11u);
  EXPECT_EQ(FindWordNoCase("ELSEWHERE", "ELSE"), std::string::npos);
  // Case is ignored on both sides: lower-case "else" in the text matches "ELSE".
  EXPECT_EQ(FindWordNoCase("x else", "ELSE"), 2u);
  EXPECT_EQ(FindWordNoCase("UNTIL\tDONE\tDO", "DO"), 11u);
}

// A tab is white space like a blank, for words and for trimming.
TEST(TextRules, TabsAreBlanks) {
  EXPECT_EQ(TrimBlanks("\t X = 1 \t"), "X = 1");
  EXPECT_EQ(SplitWords("\tIF\tX THEN"), (std::vector<std::string>{"IF", "X", "THEN"}));
  EXPECT_TRUE(IsBlank('\t'));
  EXPECT_FALSE(IsBlank('\n'));
}

TEST(TextRules, NumbersAsTheTranslatorReadsThem) {
  // Leading zeros, a leading point and an exponent all pass; the streamed value names the failing
  // input.
  for (const char* yes : {"10", "10.5", ".5", "1E5", "007"}) EXPECT_TRUE(ReadsAsNumber(yes)) << yes;
  // A bare point, two points, an exponent without digits on either side, or a letter outside an
  // exponent all fail.
  for (const char* no : {"", ".", "1.2.3", "E5", "1E", "A1", "10X"}) {
    EXPECT_FALSE(ReadsAsNumber(no)) << no;
  }
}

}  // namespace
}  // namespace orvik::massage
