/*
 * Tests of ReduceTokens, which rewrites a span of a token list into merged tokens. The cases cover
 * jump targets, MAT, MATCHES, format masks, function calls, INSERT and LOCATE with semicolon
 * marks, CONVERT, and call by name. Make builds a list from value and type pairs, and ReduceAll
 * reduces each innermost parenthesised group before the whole list. Joined shows the remaining
 * slots separated by " | ", so an expected string with no bar means the statement ended as one
 * token.
 */
#include "converter/core/token_reducer.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "converter/core/text_rules.h"

namespace orvik::massage {
namespace {

using Words = std::initializer_list<std::pair<const char*, std::string_view>>;

// Pairs are added in order, so the first pair lands in slot 1.
TokenList Make(Words words) {
  TokenList t;
  for (const auto& [v, type] : words) t.Add({v, type});
  return t;
}

std::string Joined(const TokenList& t) {
  std::string r;
  // Slots are read one-based, with the bar written only between slots.
  for (int k = 1; k <= t.Count(); ++k) r += (k > 1 ? " | " : "") + t.V(k);
  return r;
}

// Reduces every group innermost first, then the whole list, as the translator does.
std::string ReduceAll(TokenList t) {
  // The loop ends because a reduced group no longer reads as "(", as the last test checks;
  // otherwise the same pair would be found on every pass.
  for (;;) {
    int open = 0, close = 0;
    // Scanning stops at the first ")" after an "(", with open holding the latest "(" before it, so
    // the innermost group is taken: in X = F ( G ( A ) , B ) the first pass takes slots 6 to 8.
    for (int k = 1; k <= t.Count() && close == 0; ++k) {
      if (t.V(k) == "(") open = k;
      if (t.V(k) == ")" && open != 0) close = k;
    }
    if (close == 0) break;
    ReduceTokens(t, open, close);
  }
  ReduceTokens(t, 1, t.Count());
  return Joined(t);
}

// One-letter aliases for the token types keep the lists below readable.
const std::string_view K = ttype::kKeyword;
const std::string_view E = ttype::kElement;
const std::string_view N = ttype::kNumber;
const std::string_view S = ttype::kString;
const std::string_view C = ttype::kComma;
const std::string_view R = ttype::kRelate;
const std::string_view O = ttype::kOpen;
const std::string_view X = ttype::kClose;
// The tests place this mark where a semicolon separated arguments.
const char* const kMark = "\xF6";

TEST(ReduceTokens, JumpTargets) {
  EXPECT_EQ(ReduceAll(Make({{"GOSUB", K}, {"100", N}})), "GOSUB 100");
  // A numeric target with a point becomes a label name, 10.5 turning into L10_5, while a whole
  // number stays as written.
  EXPECT_EQ(ReduceAll(Make({{"GOTO", K}, {"10.5", N}})), "GOTO L10_5");
  // TO after a jump keyword is dropped when a target follows and kept when none does; the keyword
  // keeps its own spelling.
  EXPECT_EQ(ReduceAll(Make({{"Goto", K}, {"TO", K}, {"10", N}})), "Goto 10");
  EXPECT_EQ(ReduceAll(Make({{"Goto", K}, {"TO", K}})), "Goto TO");
  EXPECT_EQ(ReduceAll(Make({{"ON", K}, {"X", E}, {"GOTO", K}, {"10", N}, {",", C}, {"20", N}})),
            "ON X GOTO 10 , 20");
  // A label that is a name keeps its dots' meaning only for numbers.
  EXPECT_EQ(ReduceAll(Make({{"GOTO", K}, {"A_B", E}})), "GOTO A_B");
}

TEST(ReduceTokens, JumpWithoutTargetStaysAlone) {
  // A jump keyword in the last slot is left as written, with nothing past the list read as its
  // target.
  EXPECT_EQ(ReduceAll(Make({{"X", E}, {"=", R}, {"1", N}, {"GOTO", K}})), "X = 1 GOTO");
}

TEST(ReduceTokens, MatAssignmentAndWholeArrays) {
  // MAT followed by an assignment becomes a call taking both arrays in order.
  EXPECT_EQ(ReduceAll(Make({{"MAT", E}, {"A", E}, {"=", R}, {"B", E}})), "Call Mat(A, B)");
  // Inside a group, MAT before a name marks the whole array, written as A().
  EXPECT_EQ(ReduceAll(Make({{"CALL", K}, {"S", E}, {"(", O}, {"MAT", E}, {"A", E}, {")", X}})),
            "CALL S( A() )");
  // MAT as the last word: nothing behind it to rewrite.
  EXPECT_EQ(ReduceAll(Make({{"X", K}, {"MAT", E}})), "X MAT");
}

TEST(ReduceTokens, MatchesBecomesOneValue) {
  TokenList t = Make({{"IF", K}, {"X", E}, {"MATCHES", K}, {"\"3N\"", S}, {"THEN", K}});
  // The value in front and the pattern behind become the two arguments of a MATCHES call.
  EXPECT_EQ(ReduceAll(std::move(t)), "IF MATCHES(X, \"3N\") THEN");
  // With no value in front there is nothing to test: left as written, nothing read before
  // the first slot.
  EXPECT_EQ(ReduceAll(Make({{"MATCHES", K}, {"\"3N\"", S}})), "MATCHES \"3N\"");
}

TEST(ReduceTokens, FormatMasks) {
  // A string right after a printed value is read as its mask, so both go into FMT; without the
  // string the value stays plain.
  EXPECT_EQ(ReduceAll(Make({{"CRT", K}, {"X", E}, {"\"R#10\"", S}})), "CRT FMT(X, \"R#10\")");
  EXPECT_EQ(ReduceAll(Make({{"CRT", K}, {"X", E}})), "CRT X");
  EXPECT_EQ(ReduceAll(Make({{"IF", K}, {"X", E}, {"THEN", K}, {"Y", E}, {"=", R}, {"1", N}})),
            "IF X THEN Y = 1");
  // Two elements in a row are read as value and mask here as well, while a number after SLEEP is
  // not wrapped.
  EXPECT_EQ(ReduceAll(Make({{"EXECUTE", E}, {"CMD", E}})), "FMT(EXECUTE, CMD)");
  EXPECT_EQ(ReduceAll(Make({{"COMMON", E}, {"A", E}})), "FMT(COMMON, A)");
  EXPECT_EQ(ReduceAll(Make({{"SLEEP", E}, {"5", N}})), "SLEEP 5");
}

TEST(ReduceTokens, FunctionCallsMergeWithTheirName) {
  // An empty group still merges with the name before it, giving "DATE( )".
  EXPECT_EQ(ReduceAll(Make({{"X", E}, {"=", R}, {"DATE", E}, {"(", O}, {")", X}})), "X = DATE( )");
  EXPECT_EQ(ReduceAll(Make({{"X", E}, {"=", R}, {"F", E}, {"(", O}, {"A", E}, {")", X}})),
            "X = F( A )");
  // A keyword in front of a group is not a function name.
  EXPECT_EQ(ReduceAll(Make({{"IF", K}, {"(", O}, {"A", E}, {")", X}, {"THEN", K}})),
            "IF ( A ) THEN");
}

TEST(ReduceTokens, NestedGroupsReduceInnermostFirst) {
  TokenList t = Make({{"X", E},
                      {"=", R},
                      {"F", E},
                      {"(", O},
                      {"G", E},
                      {"(", O},
                      {"A", E},
                      {")", X},
                      {",", C},
                      {"B", E},
                      {")", X}});
  // G's group is reduced first and then sits as one value inside F's group.
  EXPECT_EQ(ReduceAll(std::move(t)), "X = F( G( A ) , B )");
}

TEST(ReduceTokens, InsertWithSemicolon) {
  TokenList t = Make({{"D", E},
                      {"=", R},
                      {"INSERT", E},
                      {"(", O},
                      {"D", E},
                      {",", C},
                      {"1", N},
                      {",", C},
                      {"0", N},
                      {",", C},
                      {"0", N},
                      {kMark, E},
                      {"X", E},
                      {")", X}});
  // Inside INSERT the mark turns into a comma, giving five arguments.
  EXPECT_EQ(ReduceAll(std::move(t)), "D = INSERT( D , 1 , 0 , 0 , X )");
}

TEST(ReduceTokens, SemicolonOfAnotherFunctionStaysAMarker) {
  TokenList t =
      Make({{"X", E}, {"=", R}, {"F", E}, {"(", O}, {"1", N}, {kMark, E}, {"2", N}, {")", X}});
  // For any other function the mark is kept in the output as it stands.
  EXPECT_EQ(ReduceAll(std::move(t)), "X = F( 1 \xF6 2 )");
}

TEST(ReduceTokens, LocateFunctionWithOneSemicolon) {
  TokenList t = Make({{"LOCATE", K},
                      {"(", O},
                      {"X", E},
                      {",", C},
                      {"L", E},
                      {",", C},
                      {"1", N},
                      {kMark, E},
                      {"P", E},
                      {")", X},
                      {"ELSE", K}});
  // ELSE after a LOCATE call gives IF NOT ... THEN; "IN" is added after the first argument and the
  // mark before P becomes "SETTING".
  EXPECT_EQ(ReduceAll(std::move(t)), "IF NOT LOCATE ( X, \"IN\" , L , 1 , \"SETTING\",  P ) THEN");
}

TEST(ReduceTokens, LocateFunctionWithOrderAndThen) {
  TokenList t = Make({{"LOCATE", K},
                      {"(", O},
                      {"X", E},
                      {",", C},
                      {"L", E},
                      {kMark, E},
                      {"P", E},
                      {kMark, E},
                      {"\"AL\"", S},
                      {")", X},
                      {"THEN", K}});
  // With two marks the part after the second is the order and follows "BY"; THEN gives IF without
  // NOT.
  EXPECT_EQ(ReduceAll(std::move(t)),
            "IF LOCATE ( X, \"IN\" , L , \"BY\", \"AL\", \"SETTING\", P ) THEN");
}

TEST(ReduceTokens, LocateFunctionWithoutClauseIsACall) {
  TokenList t =
      Make({{"LOCATE", K}, {"(", O}, {"X", E}, {",", C}, {"L", E}, {kMark, E}, {"P", E}, {")", X}});
  // With neither THEN nor ELSE after it, the LOCATE is written as a CALL.
  EXPECT_EQ(ReduceAll(std::move(t)), "CALL LOCATE ( X, \"IN\" , L , \"SETTING\",  P )");
}

TEST(ReduceTokens, LocateStatement) {
  TokenList t =
      Make({{"LOCATE", K}, {"X", E}, {"IN", K}, {"L", E}, {"SETTING", E}, {"P", E}, {"ELSE", K}});
  // In the statement form, IN and SETTING become quoted argument names, and the lower-case words
  // in the next list are quoted in upper case.
  EXPECT_EQ(ReduceAll(std::move(t)), "IF NOT LOCATE( X , \"IN\", L , \"SETTING\", P ) THEN");
  TokenList u = Make({{"LOCATE", K},
                      {"X", E},
                      {"in", K},
                      {"L", E},
                      {"by", K},
                      {"\"AR\"", S},
                      {"setting", E},
                      {"P", E},
                      {"THEN", K}});
  EXPECT_EQ(ReduceAll(std::move(u)),
            "IF LOCATE( X , \"IN\", L , \"BY\", \"AR\" , \"SETTING\", P ) THEN");
  TokenList plain = Make({{"LOCATE", K}, {"X", E}, {"IN", K}, {"L", E}, {"SETTING", E}, {"P", E}});
  // With no THEN or ELSE after it the statement is rewritten but gets neither IF nor CALL.
  EXPECT_EQ(ReduceAll(std::move(plain)), "LOCATE X , \"IN\", L , \"SETTING\", P");
}

TEST(ReduceTokens, ConvertStatementAndFunctionForm) {
  TokenList t = Make({{"CONVERT", E}, {"\"a\"", S}, {"TO", K}, {"\"b\"", S}, {"IN", K}, {"S", E}});
  // CONVERT ... IN S assigns the converted S back to S; the expected text ends with a blank.
  EXPECT_EQ(ReduceAll(std::move(t)), "S = CConvert(S, \"a\", \"b\") ");
  TokenList f =
      Make({{"CONVERT", E}, {"(", O}, {"S", E}, {",", C}, {"X", E}, {",", C}, {"Y", E}, {")", X}});
  // In the function form the first argument is also taken as the variable assigned.
  EXPECT_EQ(ReduceAll(std::move(f)), "S = CConvert( S , X , Y )");
}

TEST(ReduceTokens, CallByName) {
  TokenList t = Make({{"CALL", K}, {"@S", E}, {"(", O}, {"A", E}, {",", C}, {"B", E}, {")", X}});
  // The name after @ loses the sign and goes first into XCallByName, followed by the group's
  // arguments; an empty group leaves "S, ".
  EXPECT_EQ(ReduceAll(std::move(t)), "Call XCallByName(S, A , B )");
  TokenList empty = Make({{"CALL", K}, {"@S", E}, {"(", O}, {")", X}});
  EXPECT_EQ(ReduceAll(std::move(empty)), "Call XCallByName(S, )");
}

TEST(ReduceTokens, GroupBecomesOneValueThatNoLongerOpens) {
  TokenList t = Make({{"X", E}, {"(", O}, {"1", N}, {")", X}, {"Y", E}});
  // Only slots 2 to 4 are reduced: the group merges with X before it, takes the type VARVAL, and Y
  // stays a slot of its own.
  ReduceTokens(t, 2, 4);
  EXPECT_EQ(Joined(t), "X( 1 ) | Y");
  EXPECT_EQ(t.T(1), "VARVAL");
}

}  // namespace
}  // namespace orvik::massage
