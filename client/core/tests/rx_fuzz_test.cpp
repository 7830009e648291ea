// 10,000 random and truncated transmissions through the dispatcher: it never throws, never
// touches memory outside the model (run it under a sanitizer to see that too), and always
// leaves states that the client's rules name.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "client/core/receive/grid_fill.h"
#include "client/core/tests/corpus_file.h"
#include "client/core/tests/example_transmissions.h"
#include "client/core/tests/reader_fixture.h"
#include "engine/functions/vb_error.h"

namespace orvik::client {
namespace {

// Drives the length of the loop and the bound on recoveries at the end, which must stay under a
// quarter of it (2500 of 10,000 runs).
constexpr int kRuns = 10000;

// Every text the corpora hold, the engine's recorded pieces and the example transmissions.
std::vector<std::string> Seeds() {
  // Each corpus step's chunks are joined into one whole transmission, so every seed is complete
  // and the mutator alone decides where it gets cut.
  std::vector<std::string> seeds;
  // Opened in binary mode so carriage returns and any high bytes in the corpus reach the seeds
  // unchanged.
  std::ifstream file(std::filesystem::path(ORVIK_CLIENT_CORPUS_DIR) / "engine_session.txt",
                     std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  for (const CorpusStep& step : ParseCorpus(text.str())) {
    std::string whole;
    for (const std::string& chunk : step.chunks) whole += chunk;
    seeds.push_back(whole);
  }
  // The example transmissions are appended after the corpus ones, so a seed index says nothing
  // about where the text came from.
  for (const ExampleTransmission& c : ExampleTransmissions()) seeds.push_back(c.text);
  return seeds;
}

// The runs are the same every time; ORVIK_FUZZ_SEED gives others.
unsigned FuzzSeed() {
  // strtoul reads the variable as a decimal number, and text that is not a number gives 0. Without
  // the variable, the fixed default makes every run replay the same inputs.
  const char* seed = std::getenv("ORVIK_FUZZ_SEED");
  return seed ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10)) : 20240522u;
}

// Draws mutated transmissions from the seeds with its own generator, so its sequence does not
// depend on how many numbers the test's generator uses.
class Mutator {
 public:
  explicit Mutator(std::vector<std::string> seeds) : seeds_(std::move(seeds)) {}

  std::string Next() {
    // The six kinds are chosen by rng_() % 6, so each appears about one time in six.
    switch (Pick(6)) {
      case 0: {  // truncated
        const std::string& s = Seed();
        // Pick(size + 1) ranges over 0..size, so both the empty text and the whole seed can come
        // out.
        return s.substr(0, Pick(s.size() + 1));
      }
      case 1: {  // a piece cut out, or doubled
        std::string s = Seed();
        // at ranges over 0..size and n over 0..size-at, so the erase and substr calls stay in
        // range. For example, with a size of 10 and at = 10, n is 0 and the text is unchanged.
        const std::size_t at = Pick(s.size() + 1);
        const std::size_t n = Pick(s.size() - at + 1);
        // The insert puts a copy of the piece just before itself, so the piece appears twice in a
        // row.
        if (Pick(2))
          s.erase(at, n);
        else
          s.insert(at, s.substr(at, n));
        return s;
      }
      case 2: {  // the end of one with the start of another
        const std::string& end = Seed();
        const std::string& start = Seed();
        // The tail of one seed followed by the head of another, the way a buffer can hold the end
        // of one transmission before the next begins.
        return end.substr(Pick(end.size() + 1)) + start.substr(0, Pick(start.size() + 1));
      }
      case 3:
        return Tags();
      case 4: {  // random bytes, marks and angle brackets among them
        // 0 to 63 bytes, each drawn from all 256 values, zero included.
        std::string s(Pick(64), ' ');
        for (char& c : s) c = static_cast<char>(Pick(256));
        return s;
      }
      default: {  // a seed with some bytes changed
        std::string s = Seed();
        // Up to three bytes are replaced. The empty check keeps s[Pick(0)] from indexing an empty
        // string.
        for (int k = 0, n = static_cast<int>(Pick(4)); k < n && !s.empty(); ++k) {
          // The view ends at the literal's terminating zero, so no zero byte is ever written.
          // "0-9AZ" stands for the five characters themselves, not a range.
          static constexpr std::string_view kBytes = "<>=, \\|/\xFE\r\n0-9AZ";
          s[Pick(s.size())] = kBytes[Pick(kBytes.size())];
        }
        return s;
      }
    }
  }

 private:
  // Returns 0 for an empty range instead of dividing by zero; otherwise the result lies in [0, n).
  std::size_t Pick(std::size_t n) { return n == 0 ? 0 : rng_() % n; }
  // Returns a reference into seeds_, which stays valid because the vector is never changed after
  // construction.
  const std::string& Seed() { return seeds_[Pick(seeds_.size())]; }

  // Well-formed small numbers mixed with boundary values, an empty value and texts that are not
  // integers, for the readers' numeric parsing.
  std::string Number() {
    static const char* const kNumbers[] = {"0",  "1",          "2",   "3",   "5",     "80",
                                           "99", "100",        "200", "201", "-1",    "-7",
                                           "",   "2147483647", "1e9", "2.5", "&H10&", "x"};
    return kNumbers[Pick(std::size(kNumbers))];
  }

  // Tags of the client's grammar with attribute values good and bad.
  std::string Tags() {
    static const char* const kWords[] = {
        "FORM",     "POSITION", "TEXTBOX",   "COMBO",      "CHECK",     "COMMAND",  "LABEL",
        "GRID",     "COLUMN",   "GRIDCELL",  "GRIDFILL",   "/GRIDFILL", "DATA",     "MSGBOX",
        "POPUP",    "/POPUP",   "DO_POPUP",  "ACTIONCODE", "REFRESH",   "TERMINAL", "FORMHEADER",
        "FH",       "PROGRAM",  "INI",       "STYLE",      "STEPOPEN",  "FULLOPEN", "NOMINATE",
        "SETFOCUS", "ATF",      "ADDON",     "GRID.CLEAR", "/TX",       "C",        "L",
        "A",        "H",        "LOGOFF_OK", "SUBFORM"};
    static const char* const kKeys[] = {"TYPE",     "ACTION",      "SUBACTION", "TOP",   "LEFT",
                                        "ROW",      "COL",         "WIDTH",     "ROWS",  "INDEX",
                                        "ETYPE",    "SCREEN",      "GUIPLUS",   "STYLE", "NAME",
                                        "TOPASSOC", "BOTTOMASSOC", "ENABLED",   "@"};
    static const char* const kTypes[] = {"MENU",     "FUNCTION", "SEARCH", "REFRESH", "UPDATE",
                                         "READONLY", "GUIPLUS",  "INTEG",  "YESNO",   "INFO",
                                         "NOMINATE", "BOX",      "TRUE",   "FALSE",   "OKONLY"};
    std::string s;
    // One separator per call, a comma one time in four, so both tag-separator conventions the
    // readers accept are exercised.
    const char separator = Pick(4) == 0 ? ',' : ' ';
    // One to twelve tags, each with zero to three attributes.
    for (int t = 0, n = 1 + static_cast<int>(Pick(12)); t < n; ++t) {
      s += '<';
      s += kWords[Pick(std::size(kWords))];
      for (int a = 0, m = static_cast<int>(Pick(4)); a < m; ++a) {
        s += separator;
        s += kKeys[Pick(std::size(kKeys))];
        s += '=';
        // One value in three is a type word even under a numeric key such as ROW, so type
        // mismatches reach the readers.
        if (Pick(3) == 0) {
          s += kTypes[Pick(std::size(kTypes))];
        } else {
          s += Number();
          // One numeric value in four gets two or three "|"-separated parts, like ACTION=500|2.
          if (Pick(4) == 0) s += "|" + Number() + (Pick(2) ? "|" + Number() : "");
        }
      }
      // One tag in twelve is left without its closing bracket.
      if (Pick(12) != 0) s += '>';
      static const char* const kTails[] = {"",        "text",  " x ",  "{NULL}", "A\\B",
                                           "CHAR(65", "a,b,c", "\r\n", "&amp;",  "1|2|3"};
      s += kTails[Pick(std::size(kTails))];
    }
    // One transmission in three lacks the end marker, so the dispatcher's waiting and time-out
    // paths run too.
    if (Pick(3) != 0) s += "</TX>";
    return s;
  }

  std::vector<std::string> seeds_;
  std::mt19937 rng_{FuzzSeed()};
};

// An empty state counts as named; any other state's name must appear in the list.
bool Named(const State& value, std::span<const StateName> names) {
  return value.empty() || std::find(names.begin(), names.end(), value.name()) != names.end();
}

class RxFuzzTest : public ReaderTest {};

TEST_F(RxFuzzTest, RandomAndTruncatedTransmissionsLeaveNamedStates) {
  Mutator mutator(Seeds());
  std::mt19937 rng(FuzzSeed() + 1);
  // Starts from terminal mode, as a fresh session would.
  SetStates(state::kTerminal, state::kTerminal);
  std::string rx;
  int recoveries = 0;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    // Now and then the rest of the screen changes the states as it would.
    if (rng() % 4 == 0) {
      // One run in four puts arbitrary states from the client's lists in place, the way other
      // screen code would, before the next transmission arrives.
      states().msState = kConversationStates[rng() % kConversationStates.size()];
      states().msFormState = kScreenKinds[rng() % kScreenKinds.size()];
      states().msState2 =
          rng() % 2 ? kSecondaryStates[rng() % kSecondaryStates.size()] : state::kNone;
    }
    // Replaced every run and sharing the test's generator: one master call in 50 throws
    // VbError(5), which drives the error recovery.
    form.onCall = [&](const std::string& name, ScreenModel&) {
      if (name == "FormRXProcessMaster" && rng() % 50 == 0) throw VbError(5);
    };
    // One run in five is past the time-out; the rest have a counter of 0, which means no wait has
    // elapsed.
    shell.pollCounter = rng() % 5 == 0 ? settings.timeout + 1 : 0;
    // rx builds up across runs like the receive buffer. It is emptied one time in three, or once
    // it holds more than 4000 characters, so its growth stays bounded.
    if (rx.size() > 4000 || rng() % 3 == 0) rx.clear();
    const std::string text = mutator.Next();
    rx += text;
    const std::size_t boxes = dialogs.boxes.size();
    // On failure the message shows only this run's added piece, in escaped form.
    ASSERT_NO_THROW(RXProcess(rx, form, shell)) << EscapeBytes(text);
    // A recovery is counted when the dispatcher left "<TERMINAL>" in rx and showed a new box, the
    // same outcome rx_process_test checks for an error.
    if (rx.starts_with("<TERMINAL>") && dialogs.boxes.size() > boxes) ++recoveries;

    const ScreenStates& st = states();
    // msState and msStatePrevious may also hold a message-box state, which is not in any of the
    // name lists.
    ASSERT_TRUE(st.msState.IsMessageBox() || Named(st.msState, kConversationStates))
        << st.msState << " after " << EscapeBytes(text);
    ASSERT_TRUE(Named(st.msFormState, kScreenKinds)) << st.msFormState;
    ASSERT_TRUE(Named(st.msState2, kSecondaryStates)) << st.msState2;
    ASSERT_TRUE(st.msStatePrevious.IsMessageBox() ||
                Named(st.msStatePrevious, kConversationStates) ||
                Named(st.msStatePrevious, kSecondaryStates))
        << st.msStatePrevious;
    // The entry row count must stay within the table's 0..kEntryRows, and the grid cell records
    // must keep an upper bound of at least 1.
    ASSERT_GE(model().items.entryRowCount, 0);
    ASSERT_LE(model().items.entryRowCount, kEntryRows);
    ASSERT_GE(model().gridCells.UpperBound(), 1);

    // The grid fill loader on whatever the parser put aside, into a grid of some shape.
    if (!model().items.gridFillText.empty()) {
      try {
        // A grid of 1 to 5 rows and 1 to 5 columns, so the fill text rarely matches the grid's
        // shape.
        model().grid.SetRows(1 + static_cast<std::int32_t>(rng() % 5));
        model().grid.SetCols(1 + static_cast<std::int32_t>(rng() % 5));
        GridFillLoad(model(), shell);
      } catch (const VbError&) {
        // A grid error is the layout's to report.
      }
      // The pending fill text must be consumed even when loading threw.
      ASSERT_EQ(model().items.gridFillText, "");
    }
    // The box count is taken before each dispatch; clearing the boxes here only keeps the list
    // from growing.
    dialogs.boxes.clear();
  }
  // The recovery was exercised, and not by every run.
  EXPECT_GT(recoveries, 0);
  EXPECT_LT(recoveries, kRuns / 4);
}

}  // namespace
}  // namespace orvik::client
