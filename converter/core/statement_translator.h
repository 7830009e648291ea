// Translates one PICK BASIC statement into Visual Basic text written against the engine's
// Port and the function library's Functions.

#ifndef ORVIK_CONVERTER_CORE_STATEMENT_TRANSLATOR_H_
#define ORVIK_CONVERTER_CORE_STATEMENT_TRANSLATOR_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "converter/core/token.h"

namespace orvik::massage {

// Written between a label and the comment behind it: START: * note gives
// START: '-- label, was * note.
inline constexpr std::string_view kLabelCommentNote = " '-- label, was ";

// An open FOR .. UNTIL / FOR .. WHILE loop turned into a DO loop: its NEXT closes it.
struct ForLoopEntry {
  std::string variable;  // upper case
  std::string limit;
};

class StatementTranslator {
 public:
  // Returns the VB text for one statement as the line splitter cut it out: several lines
  // joined by CR LF (a label, comment lines, a closing line), no CR LF at the end.
  std::string ConvertStatement(const std::string& statement);

  // Starts a new file: no open loops, no open If blocks, no loop kind, no pending CASE.
  void StartConversion();

  // Tells the translator the next source line with a statement behind the one it is given
  // next: an ELSE opening that line belongs to the If that the line given next ends, so that If stays open.
  void SeeNextLine(std::string_view next);

  // Called once per statement, after its text is built, so that a window stays responsive.
  std::function<void()> yield;

  // State kept from statement to statement while one file converts.
  std::vector<ForLoopEntry> ForLoopStack;
  int OpenIfCount = 0;
  // For each open read whose LOCKED ended its line, the OpenIfCount its block stands at.
  std::vector<int> LockedReads;
  std::string LoopKind;  // "Do" or "For": the kind of the loop opened last
  bool CasePending = false;
  // What VB calls each loop still open ("Do" or "For"), innermost last: a loop's exit names
  // the loop it is in, not the one opened last.
  std::vector<std::string> OpenLoops;
  // The next source line opens with ELSE: an END or a one-line If leaves its block open.
  bool NextLineOpensWithElse = false;
  // The next source line's first word, upper case: a LOCKED there is the clause of the read
  // on the line given next.
  std::string NextLineOpener;
  // The LockedReads levels of reads whose clauses all came on the lines below them: a clause
  // with its statement on its line is one line, and no END follows the last one.
  std::vector<int> SplitReads;
  // The open-block count of a clause verb's If whose THEN opens the next line; 0 for none.
  int ThenPending = 0;
  // A block left open for the ELSE opening the next line.
  bool ElsePending = false;
  // The open-block counts of Ifs that are the only statement of an outer If's ELSE
  // (END ELSE IF B THEN): the END closing one closes that outer If too. Innermost last.
  std::vector<int> ElseIfChains;
  TokenList Tokens;  // the statement being translated

 private:
  struct Work;
  // The text stage: strings hidden, operators spaced, blocks, references and file verbs
  // rewritten. Returns true when the statement's result is already final (in work.result).
  bool RewriteText(const std::string& statement, Work& work);
  // Takes a label off the front; true when the label is all the statement's text.
  bool RewriteLabel(Work& work);
  bool RewriteBlocks(Work& work);
  // The statement behind an ELSE that opens its line: inside its If's block when it opens a
  // block of its own, else on the line under the Else with the End If behind it.
  void PlaceElseStatement(Work& work);
  // IF C THEN S, S a file verb or LOCATE whose clause ends the line: a one-line If cannot
  // hold S's block, so the If becomes a block that S's END closes too.
  void NestBlockInOneLineIf(Work& work, int openBeforeVerbs);
  // IF C ELSE, and a THEN clause's statement followed by an ELSE that ends the line.
  void RewriteElseBlocks(Work& work);
  // An END closed the innermost open block.
  // Returns the End If lines of the outer Ifs that closed with it, each on a line of its own.
  std::string CloseBlock(const std::string& indent = "");
  void RewriteLoopsAndDefinitions(Work& work);
  // The token stage: words to tokens, strings restored, groups reduced, tokens joined.
  std::string TokenizeAndJoin(Work& work);
  // One VB line of it; `strings` counts the literals met so far in the statement.
  std::string TokenizeAndJoinLine(const Work& work, const std::vector<std::string>& words,
                                  int& strings);
};

}  // namespace orvik::massage

#endif  // ORVIK_CONVERTER_CORE_STATEMENT_TRANSLATOR_H_
