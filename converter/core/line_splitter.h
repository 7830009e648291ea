// Character-level work on one source line before any word is looked at: comment lines,
// string literals, the "&", ":" and ";" operators, and the cut into statements.

#ifndef ORVIK_CONVERTER_CORE_LINE_SPLITTER_H_
#define ORVIK_CONVERTER_CORE_LINE_SPLITTER_H_

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "converter/core/statement_translator.h"

namespace orvik::massage {

// Statements translated per line; the rest of a longer line is returned as it was.
inline constexpr int kMaxStatementsPerLine = 30;
// Bytes of one statement that are translated. The translator's work grows with the square of
// a statement's length, so one hostile line of megabytes would hold a conversion for hours; a
// statement longer than this, far past anything VB can hold on a line, is returned as it was.
inline constexpr std::size_t kMaxStatementBytes = 4096;

// Turns one statement, as the splitter cut it out, into its translation.
using StatementConverter = std::function<std::string(const std::string& statement)>;

// The VB translation of one source line (depth 0 for a line from the file); several VB
// lines may come back, joined by CR LF.
std::string SplitSourceLine(StatementTranslator& translator, std::string line, int depth = 0);
// The same with any converter of statements; every statement, an empty one included, goes
// through it in order, except those over kMaxStatementBytes.
std::string SplitSourceLine(const StatementConverter& convert, std::string line, int depth = 0);

// The program's lines with every statement written over several lines joined into its
// first line, the lines it took left empty, so that each line still stands where it stood. A
// line goes on when its code (strings and a comment behind ";" aside) ends where no statement
// can: in "~" (taken off), an open parenthesis, an operator, AND, OR or a relational word, a
// "," (except behind PRINT, CRT and DISPLAY, where it places the next value); and an IF with
// neither THEN nor ELSE goes on on a next line that opens with either.
std::vector<std::string> JoinContinuedLines(std::vector<std::string> lines);

// The first of lines[from..] that holds a statement, not only blanks or a comment; empty
// when none does. What the translator is told comes next.
std::string NextStatementLine(const std::vector<std::string>& lines, std::size_t from);

}  // namespace orvik::massage

#endif  // ORVIK_CONVERTER_CORE_LINE_SPLITTER_H_
