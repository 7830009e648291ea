// Prints the whole-program counts for PICK BASIC sources: corpus_counts [-v] FILE...
// The same checks the corpus test asserts, for a before-and-after look at any programs.

#include <iostream>
#include <string>
#include <vector>

#include "converter/core/source_files.h"
#include "converter/tests/corpus_check/program_check.h"

namespace {

// The eight counts are printed in the order of the header row, each followed by a blank. The
// caller adds the file name.
void Print(const orvik::massage::corpus::ProgramCounts& c) {
  for (int n : {c.labelsLost, c.commentsAsCode, c.unbalancedBlocks, c.untranslated,
                c.loopExitsLost, c.rawClauses, c.clauseVerbsNotIf, c.tabChangedLines})
    std::cout << n << " ";
}

}  // namespace

// A "-v" applies only to the files named after it. An unreadable file stops the run with status 1
// and no total row.
int main(int argc, char** argv) {
  using namespace orvik::massage;
  bool verbose = false;
  corpus::ProgramCounts total;
  std::cout << "labels-lost comments-as-code unbalanced-blocks untranslated loop-exits-lost "
               "raw-clauses clause-verbs-not-if tab-changed-lines file\n";
  int unbalancedPrograms = 0;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-v") {
      verbose = true;
      continue;
    }
    std::string bytes;
    std::string error;
    if (!ReadWholeFile(arg, bytes, error)) {
      std::cerr << arg << ": " << error << "\n";
      return 1;
    }
    corpus::ProgramCounts c = corpus::ConvertAndCheck(SplitLines(bytes));
    Print(c);
    std::cout << arg << "\n";
    // Counts programs, not blocks: a file with any number of unbalanced blocks adds one.
    unbalancedPrograms += c.unbalancedBlocks > 0 ? 1 : 0;
    if (verbose) {
      for (const std::string& note : c.notes) std::cout << "    " << note << "\n";
    }
    // The running total collects each file's counts for the closing row.
    total += c;
  }
  Print(total);
  std::cout << "total; programs with unbalanced blocks: " << unbalancedPrograms << "\n";
  return 0;
}
