// The pager against a fake record set and a fake terminal: pages of a character terminal,
// forms of the graphical client, the keys that turn them, and stored markers shown.

#include "engine/session/pager.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/functions/vb_error.h"
#include "engine/session/screen_markup.h"
#include "engine/session/tests/fake_terminal.h"

namespace orvik {
namespace {

using test_support::FakeTerminal;

// Rows held in memory; MoveNext fails once the row `failAt` is reached, when set.
class FakeRows : public RecordSource {
 public:
  // Takes the field names and the rows. The cursor starts on row 0, so a new source is on its
  // first record, or at EOF when there are no rows.
  FakeRows(std::vector<std::string> fields, std::vector<std::vector<std::string>> rows)
      : fields_(std::move(fields)), rows_(std::move(rows)) {}
  // EOF once the cursor has passed the last row. With no rows it is EOF from the start.
  bool AtEOF() const override { return at_ >= rows_.size(); }
  void MoveNext() override {
    // The throw comes before the increment, so a failed move leaves the cursor on the row it was
    // on. For example, FailAt(1) makes the very first MoveNext throw, because at_ 0 + 1 == 1.
    if (failAt_ && at_ + 1 == *failAt_) throw VbError(-2147467259, "connection lost");
    ++at_;
  }
  int FieldCount() const override { return static_cast<int>(fields_.size()); }
  // at() throws std::out_of_range for a field number past the names, so a pager that reads beyond
  // FieldCount fails the test instead of reading past the vector.
  std::string FieldName(int field) const override { return fields_.at(field); }
  // Reads from the current row. Calling it at EOF throws out_of_range from the outer at().
  std::string Text(int field) const override { return rows_.at(at_).at(field); }
  // Armed after construction. The row number counts from 0, as at_ does.
  void FailAt(std::size_t row) { failAt_ = row; }

 private:
  std::vector<std::string> fields_;
  std::vector<std::vector<std::string>> rows_;
  std::size_t at_ = 0;
  // When this is empty, moves never fail.
  std::optional<std::size_t> failAt_;
};

// Builds `count` records whose key A0 is ID1, ID2, ... and whose attributes A1..An all hold
// v1..vn. For example, Items(2, 2) gives the rows {ID1, v1, v2} and {ID2, v1, v2}.
std::shared_ptr<FakeRows> Items(int count, int attributes) {
  std::vector<std::string> fields{"A0"};
  for (int a = 1; a <= attributes; ++a) fields.push_back("A" + std::to_string(a));
  std::vector<std::vector<std::string>> rows;
  for (int i = 1; i <= count; ++i) {
    std::vector<std::string> row{"ID" + std::to_string(i)};
    for (int a = 1; a <= attributes; ++a) row.push_back("v" + std::to_string(a));
    rows.push_back(row);
  }
  return std::make_shared<FakeRows>(fields, rows);
}

// Overlapping occurrences are counted, because each search restarts one character after the
// previous hit. For example, Count("aaa", "aa") is 2.
std::size_t Count(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// Each test gets a new terminal and a pager bound to it. terminal_ is declared first so it is
// built before pager_ takes a reference to it.
class PagerTest : public ::testing::Test {
 protected:
  FakeTerminal terminal_;
  Pager pager_{terminal_};
};

TEST_F(PagerTest, AShortQueryEndsOnItsFirstPage) {
  // The state the pager starts from. It must move to TCL when the query ends on its first page.
  terminal_.SetState(SessionState::kVerb);
  pager_.StartPages(Items(1, 2));
  EXPECT_EQ(terminal_.State(), SessionState::kTcl);
  const std::string out = terminal_.Output();
  // rfind at position 0 checks that the output begins with the record: a line break, the key
  // indented four spaces, then the attributes numbered 001 and 002.
  EXPECT_EQ(out.rfind("\r\n    ID1\r\n001 v1\r\n002 v2\r\n", 0), 0u);
  // Blank lines fill the screen down to the end line and the prompt.
  EXPECT_NE(out.find("\r\n******  end of query  ******\r\n:"), std::string::npos);
  // The line breaks counted are: 2 around the key, 2 after the two attributes, 16 blank lines
  // filling the 20-line page, and 2 around the end line.
  EXPECT_EQ(Count(out, "\r\n"), 2 + 2 + (20 - 4) + 2);
}

TEST_F(PagerTest, LongQueriesWaitForAKeyAfterEachPageAndQuitOnQ) {
  pager_.StartPages(Items(10, 4));  // 6 lines a record with the blank line before it
  // Ten records do not fit a page, so the pager stops in the paging state and waits for a key.
  EXPECT_EQ(terminal_.State(), SessionState::kTclPage);
  std::string page = terminal_.Output();
  EXPECT_NE(page.find("Press any key to continue or ('q' to quit"), std::string::npos);
  // A record that starts below line 17 waits for the next page.
  EXPECT_EQ(Count(page, "    ID"), 3);
  EXPECT_NE(page.find("\r\nPress any key to continue or ('q' to quit):"), std::string::npos);
  // A key other than q shows the next page. Output returns only what was written since the last
  // call, so this page starts with the fourth record.
  pager_.Key(SessionState::kTclPage, " ");
  page = terminal_.Output();
  EXPECT_EQ(page.rfind("\r\n    ID4\r\n", 0), 0u);
  // An upper-case Q quits as well. It ends the output with the quit line and the prompt.
  pager_.Key(SessionState::kTclPage, "Q");
  EXPECT_EQ(terminal_.Output(), "\r\nQuit from current output\r\n:");
  EXPECT_EQ(terminal_.State(), SessionState::kTcl);
}

TEST_F(PagerTest, ALongValueCountsEveryLineItTakes) {
  auto rows = std::make_shared<FakeRows>(
      std::vector<std::string>{"A0", "A1"},
      std::vector<std::vector<std::string>>{{"big", std::string(30, 'x') + "\r\n" + "y\rz"},
                                            {"next", "n"}});
  // Both records fit on one page, so the query ends at once and the state returns to TCL.
  pager_.StartPages(rows);
  const std::string out = terminal_.Output();
  EXPECT_EQ(terminal_.State(), SessionState::kTcl);
  // 2 + 3 lines for the first record (its value takes three), 2 + 1 for the next: the end
  // comes after 20 - 8 blank lines.
  std::string end = "n\r\n";
  // The 12 blank lines are 20 minus the 8 lines that the two records take.
  for (int i = 0; i < 12; ++i) end += "\r\n";
  end += "\r\n******  end of query  ******\r\n:";
  // Only the tail is compared: the last value, the filling lines, the end line and the prompt.
  EXPECT_EQ(out.substr(out.size() - end.size()), end);
}

TEST_F(PagerTest, StoredMarkersAreShownNotObeyed) {
  auto rows = std::make_shared<FakeRows>(
      std::vector<std::string>{"A0", "A1"},
      std::vector<std::vector<std::string>>{{"<&PORT_DISCONNECT>", "a</TX>b\\c"}});
  pager_.StartPages(rows);
  const std::string out = terminal_.Output();
  // The protocol's own disconnect marker must never reach the terminal from stored data.
  EXPECT_EQ(out.find(protocol::kPortDisconnect), std::string::npos);
  // The stored marker is shown with a space after its opening bracket, so it stays readable but is
  // no longer the marker.
  EXPECT_NE(out.find("< &PORT_DISCONNECT>"), std::string::npos);
  // A closing tag inside a value is broken the same way. The backslash passes unchanged on a
  // character terminal.
  EXPECT_NE(out.find("001 a< /TX>b\\c"), std::string::npos);
}

TEST_F(PagerTest, TheGraphicalClientGetsOneRecordPerForm) {
  auto rows = std::make_shared<FakeRows>(
      std::vector<std::string>{"A0", "A1"},
      std::vector<std::vector<std::string>>{{"K1", "x\\y"}, {"K2", "</TX>"}});
  // The forms take the query text and a position tag, which the first form places in front of the
  // text.
  pager_.StartForms(rows, "SELECT * FROM t", "<POSITION LEFT=0 TOP=3>");
  EXPECT_EQ(terminal_.State(), SessionState::kTclQueryVbGui);
  std::string form = terminal_.Output();
  // The first form is a full-screen form whose header says Page1.
  EXPECT_EQ(form.rfind("<FORM SCREEN=FULL TYPE=FUNCTION><FORMHEADER>Query,Page1,TCL", 0), 0u);
  EXPECT_NE(form.find("<POSITION LEFT=0 TOP=3>SELECT * FROM t<GRID"), std::string::npos);
  // Each field is sent as a DATA line holding the name, a backslash, then the value. A backslash
  // inside the value arrives as a slash, since the backslash here separates name from value.
  EXPECT_NE(form.find("<DATA>A0\\K1\r\n<DATA>A1\\x/y\r\n</GRIDFILL>"), std::string::npos);
  EXPECT_EQ(form.substr(form.size() - 5), "</TX>");
  // Enter turns to the next record. It is sent as a refresh of the grid with Page2, not as a new
  // form.
  pager_.Key(SessionState::kTclQueryVbGui, "\r");
  form = terminal_.Output();
  EXPECT_EQ(form.rfind("<REFRESH><FORMHEADER>Query,Page2,TCL<GRIDFILL>", 0), 0u);
  // A closing tag in a value is broken with a space, as on the character terminal.
  EXPECT_NE(form.find("<DATA>A1\\< /TX>"), std::string::npos);
  pager_.Key(SessionState::kTclQueryVbGui, "\r");
  // Enter after the last record sends the end frame and returns the session to the prompt state.
  EXPECT_EQ(terminal_.Output(), QueryEndFrame());
  EXPECT_EQ(terminal_.State(), SessionState::kTcl);
}

TEST_F(PagerTest, AFormsQuitKeysAndARecordThatCannotBeRead) {
  // The first form is read and dropped, so the next check sees only the quit frame.
  pager_.StartForms(Items(3, 1), "q", "");
  terminal_.Output();
  // This key quits the forms at once.
  pager_.Key(SessionState::kTclQueryVbGui, "\x18");
  EXPECT_EQ(terminal_.Output(), QueryQuitFrame());

  auto rows = Items(3, 1);
  // The first move to the next record throws.
  rows->FailAt(1);
  pager_.StartForms(rows, "q", "");
  terminal_.Output();
  // Enter tries to move on, and that move throws the VbError.
  pager_.Key(SessionState::kTclQueryVbGui, "\r");
  // Said as the failure it is, not taken for the end of the query.
  const std::string said = terminal_.Output();
  // The error is shown with its number in brackets and then its message.
  EXPECT_NE(said.find("ERROR: [-2147467259] connection lost"), std::string::npos) << said;
  EXPECT_EQ(said.find("No more records"), std::string::npos);
  EXPECT_EQ(terminal_.State(), SessionState::kTcl);
}

TEST_F(PagerTest, AnyKeyEndsShowsForm) {
  // The show state is set directly, with no form started, so only the key's handling is tested.
  terminal_.SetState(SessionState::kTclQueryShow);
  pager_.Key(SessionState::kTclQueryShow, "x");
  EXPECT_EQ(terminal_.Output(), ShowEndFrame());
  EXPECT_EQ(terminal_.State(), SessionState::kTcl);
}

}  // namespace
}  // namespace orvik
