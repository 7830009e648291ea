// Programmatic sentences and printing, on the embedded store and on the private MariaDB
// server; printers are a fake backend.

#include <filesystem>

#include "engine/datastore/tests/datastore_home.h"
#include "engine/functions/vb_error.h"
#include "engine/port.h"
#include "engine/print/fake_print_backend.h"
#include "engine/tests/port_access.h"

namespace orvik {
namespace {

using namespace port_access;

// Each test gets a fresh datastore home, either the embedded store or the MariaDB server as
// ORVIK_TEST_DATASTORE selects. It also gets a fake print backend with two printers and a port
// that has already run LOGIN and USE on the test account.
class SentencesTest : public ::testing::Test {
 protected:
  SentencesTest() : home_(ORVIK_TEST_DATASTORE) {
    fake_ = std::make_shared<FakePrintBackend>();
    // Only these two names are known printers, so DEV-MAKE refuses any other name, as RawDevices
    // shows with Nowhere.
    fake_->SetPrinters({"Office Laser", "Label"}, "Office Laser");
    PortOptions options;
    options.home = home_.home();
    // Every port prints on the one fake, so that the test sees all jobs.
    options.printing = fake_->Sharing();
    port_ = Port::Create(std::move(options));
    // The error detail is streamed after each check, so a failed login or USE shows its cause in
    // the test output.
    EXPECT_EQ(Run("LOGIN " + home_.user() + " secret"), "OK") << port_->ErrorDetail();
    EXPECT_EQ(Run("USE " + home_.account()), "OK") << port_->ErrorDetail();
  }

  // The sentence is passed by value, so callers of Run never see the trimmed or rewritten text
  // that ExecutePS writes back into its argument.
  std::string Run(std::string sentence) { return port_->ExecutePS(sentence); }
  bool MySql() const { return home_.dataStore() == "MYSQL"; }
  // SelectArray is indexed by field first and then by row. Row 0 holds no data, as
  // QueriesFillSelectArray shows, so the first result row is Cell(f, 1). at() throws on an index
  // past either bound.
  std::string Cell(int field, int row) {
    return port_->SelectArray().ArrayRef().at(field).ArrayRef().at(row).ToString();
  }

  test_support::DatastoreHome home_;
  std::shared_ptr<FakePrintBackend> fake_;
  std::shared_ptr<Port> port_;
};

TEST_F(SentencesTest, SessionSentences) {
  // After the fixture's LOGIN and USE, the port sits at the TCL prompt state.
  EXPECT_EQ(port_->State(), "TCL");
  EXPECT_EQ(Run("who"), port_->UserInst() + " " + home_.account());
  EXPECT_EQ(Run("USERINST"), port_->UserInst());
  EXPECT_EQ(Run("ACCOUNT"), home_.account());
  EXPECT_EQ(Run("USER 8"), "3");
  // This list of accepted names is appended to every unknown-TermType error.
  const std::string known = " (known: VBGUI, MM-MON, MMMON, VT100, VT-100, VT100+C, VT-100+C)";
  EXPECT_EQ(Run("TERM FOO"), "ERROR");
  // When no type has been set yet, an unknown name leaves the session with none.
  EXPECT_EQ(port_->ErrorDetail(), "[970] Unknown TermType, so continuing with none" + known);
  // A lower-case name is accepted and stored in upper case.
  EXPECT_EQ(Run("TERM vt100"), "OK");
  EXPECT_EQ(port_->TermType(), "VT100");
  EXPECT_EQ(Run("TERM ANSI"), "ERROR");
  // Once a type is set, an unknown name keeps the type already in use, here VBT100's stored form
  // VT100.
  EXPECT_EQ(port_->ErrorDetail(), "[970] Unknown TermType, so continuing with VT100" + known);
  EXPECT_EQ(Run("ECHO YES"), "ERROR");
  EXPECT_EQ(port_->ErrorDetail(), "[961] syntax error in ECHO ON|OFF");
  // ECHO takes -1 as on but refuses YES.
  EXPECT_EQ(Run("ECHO -1"), "OK");
  EXPECT_TRUE(Parts(*port_).terminal.EchoOn());
  EXPECT_EQ(Run("USE nosuchaccount"), "ERROR");
  // A failed USE leaves the session in the account it was already using.
  EXPECT_EQ(Parts(*port_).account.Account(), home_.account());
  EXPECT_EQ(Run("TERM"), "ERROR");  // a missing word
  // With the word missing, the error detail is the subscript error [9], not a TERM syntax error.
  EXPECT_EQ(port_->ErrorDetail(), "[9] Subscript out of range");
}

// A port made from the home alone is not logged in. A failed LOGIN moves it to ERROR_EXIT instead
// of back to a prompt.
TEST_F(SentencesTest, ALoginThatFailsLeavesTheSessionEnded) {
  auto other = Port::Create(home_.home());
  std::string sentence = "LOGIN nobody nothing";
  EXPECT_EQ(other->ExecutePS(sentence), "ERROR");
  EXPECT_EQ(other->State(), "ERROR_EXIT");
}

// A session that logs in again is listed once, under its new number. (On a server the
// administrator's LISTU lists every session of the system account, which the tests running
// beside this one share: there only the new number is looked at.)
TEST_F(SentencesTest, ALoginAgainIsListedOnce) {
  const std::string first = port_->UserInst();
  if (!MySql()) {
    // On the embedded store, a LISTU with no \xFE separator means exactly one session is listed.
    ASSERT_EQ(Run("LISTU").find('\xFE'), std::string::npos) << Run("LISTU");
  }
  EXPECT_EQ(Run("LOGIN " + home_.user() + " secret"), "OK") << port_->ErrorDetail();
  // Logging in again on the same port gives it a new user instance.
  EXPECT_NE(port_->UserInst(), first);
  const std::string listed = Run("LISTU");
  EXPECT_FALSE(listed.empty());
  if (!MySql()) {
    // There is still one entry, so the session under the old number is not left listed.
    EXPECT_EQ(listed.find('\xFE'), std::string::npos) << listed;
  }
  // A server numbers and lists its sessions itself: its home gets no registry file.
  EXPECT_EQ(std::filesystem::exists(home_.home() + "/registry.db"), !MySql());
}

TEST_F(SentencesTest, TheSentenceComesBackTrimmed) {
  std::string sentence = "   select A0 from md ;  ";
  port_->ExecutePS(sentence);
  // ExecutePS writes the sentence back without its outer blanks and without the trailing
  // semicolon.
  EXPECT_EQ(sentence, "select A0 from md");
}

TEST_F(SentencesTest, QueriesFillSelectArray) {
  // Three attributes give the table A1 to A3 beside the key A0, which the inserts below fill.
  ASSERT_EQ(Run("CREATE-FILE CUST 3"), "OK") << port_->ErrorDetail();
  ASSERT_EQ(Run("INSERT INTO cust (A0, A1, A2, A3) VALUES ('C1', 'Smith', 'x', '10')"), "OK");
  ASSERT_EQ(Run("INSERT INTO cust (A0, A1, A2, A3) VALUES ('C2', 'Jones', 'y', '20')"), "OK");
  // The answer is two upper bounds joined by \xFE. The first is the highest field index, 2 for the
  // three fields selected. The second is the highest row index, 2 for the two rows. The padded
  // sentence with its semicolon still runs.
  EXPECT_EQ(Run("  select A0, A1, A3 from cust order by A0 ; "),
            "2\xFE"
            "2");
  EXPECT_EQ(Cell(0, 0), "");
  EXPECT_EQ(Cell(0, 1), "C1");
  // Field 2 is A3, and row 2 is C2 because of the ORDER BY.
  EXPECT_EQ(Cell(2, 2), "20");
  // A select that finds no rows answers ERROR, and its detail begins with [3021].
  EXPECT_EQ(Run("select A0 from cust where A0 = 'none'"), "ERROR");
  EXPECT_EQ(port_->ErrorDetail().rfind("[3021] ", 0), 0u);
  EXPECT_EQ(Run("DELETE FROM cust WHERE A0 = 'C2'"), "OK");
  // After the delete, one field and one row remain, so both bounds read 0 and 1.
  EXPECT_EQ(Run("select A0 from cust"),
            "0\xFE"
            "1");
}

TEST_F(SentencesTest, LargeQueriesAreRationed) {
  ASSERT_EQ(Run("CREATE FILE BIG 1"), "OK");
  // Four values of 400000 characters each make 1.6 million characters, well past the 1 Meg ration.
  const std::string value(400000, 'v');
  for (const char* id : {"K1", "K2", "K3", "K4"}) {
    // The rows are inserted straight on the account's connection, bypassing the sentence parser.
    Parts(*port_).account.Connection()->Execute("INSERT INTO big (A0, A1) VALUES ('" +
                                                std::string(id) + "', '" + value + "')");
  }
  // The fourth row is dropped, so the row bound is 3. The warning goes to ErrorDetail while the
  // rationed result is still returned.
  EXPECT_EQ(Run("SELECT A0, A1 FROM big ORDER BY A0"),
            "1\xFE"
            "3");
  EXPECT_EQ(port_->ErrorDetail(),
            "WARNING: [921] excessive quantity of data in recordset, output rationed to 1 Meg");
  EXPECT_EQ(Cell(0, 3), "K3");
}

TEST_F(SentencesTest, CreatingFiles) {
  // The CREATE-FILE, CREATE.FILE, CREATE_FILE and CREATE FILE spellings are all accepted.
  EXPECT_EQ(Run("CREATE-FILE CUST 5"), "OK");
  std::string list = LowerCase(Run("LISTF"));
  EXPECT_NE(list.find("cust"), std::string::npos);
  EXPECT_EQ(list.find("cust_dict"), std::string::npos);  // no fifth word: no dictionary
  // A dictionary size, here 7, also makes the ord_dict table.
  EXPECT_EQ(Run("CREATE.FILE ORD 5 7"), "OK");
  list = LowerCase(Run("LISTF"));
  EXPECT_NE(list.find("ord_dict"), std::string::npos);
  std::string sentence = "CREATE_FILE NOTES N";
  // With N as its only size, the sentence is rewritten into an insert into NOTES_dict, and that
  // rewritten text comes back in the argument.
  EXPECT_EQ(port_->ExecutePS(sentence), "OK");
  // MariaDB gets every name in lower case, whatever its lower_case_table_names.
  EXPECT_EQ(sentence, "INSERT INTO " + std::string(MySql() ? home_.account() + ".notes" : "NOTES") +
                          "_dict(A0, A7) VALUES('<&NUM>', 'N')");
  Variant fv;
  ASSERT_TRUE(port_->OOpen(Variant("NOTES"), fv));
  // The opened file value carries the account-qualified name and, in its third field, the N given
  // at creation.
  EXPECT_EQ(fv.ToString(), home_.account() + ".NOTES\xFE\xFEN\xFE");
  // Runs of blanks never shift the words: this is file X5 of 3 attributes.
  EXPECT_EQ(Run("CREATE-FILE      X5     3"), "OK");
  EXPECT_NE(LowerCase(Run("LISTF")).find("x5"), std::string::npos);
  // The three sentences below are refused: a name holding a semicolon, zero attributes, and an
  // unknown object after CREATE.
  EXPECT_EQ(Run("CREATE FILE bad;name 3"), "ERROR");
  EXPECT_EQ(Run("CREATE FILE CUST 0"), "ERROR");
  EXPECT_EQ(Run("CREATE WIDGET x"), "ERROR");
  EXPECT_EQ(port_->ErrorDetail(), "[962] syntax error in CREATE FILE|ACCOUNT|TABLE|DATABASE");
}

TEST_F(SentencesTest, MasterDictionaries) {
  if (MySql()) {
    // Logins make no databases on a server: the set-up does, and gives them their rights.
    EXPECT_EQ(Run("CREATE ACCOUNT " + home_.account() + "x"), "ERROR");
    SetupOptions o;
    o.accounts = {home_.account() + "x"};
    std::string error;
    ASSERT_TRUE(home_.Setup(o, &error)) << error;
    // Without the master dictionary the set-up made, as CREATE ACCOUNT leaves an account.
    ASSERT_EQ(Run("USE " + home_.account() + "x"), "OK") << port_->ErrorDetail();
    ASSERT_EQ(Run("DROP TABLE md"), "OK") << port_->ErrorDetail();
  } else {
    // On the embedded store, a successful CREATE ACCOUNT answers 0 rather than OK.
    ASSERT_EQ(Run("CREATE ACCOUNT " + home_.account() + "x"), "0") << port_->ErrorDetail();
  }
  ASSERT_EQ(Run("USE " + home_.account() + "x"), "OK") << port_->ErrorDetail();
  // The new account has no master dictionary yet, so its catalog is not open.
  EXPECT_FALSE(Parts(*port_).account.CatalogOpen());
  // DICT.MD names the master dictionary, which LISTF then shows as md.
  EXPECT_EQ(Run("CREATE FILE DICT.MD"), "OK") << port_->ErrorDetail();
  EXPECT_EQ(Run("LISTF"), "md");
  EXPECT_EQ(Run("CREATE FILE MD"), "ERROR");  // it is there already
  // LISTA lists the new account among the others.
  EXPECT_NE(Run("LISTA").find(home_.account() + "x"), std::string::npos);
}

TEST_F(SentencesTest, HeldPrintRoundTripsAwkwardText) {
  // Assigning H holds printed output in the printhold table instead of sending it to a printer. No
  // queue number is given here, so this output goes to queue 0.
  EXPECT_EQ(Run("SP-ASSIGN H"), "OK");
  EXPECT_EQ(Run("PRINTER ON"), "OK");
  // The quote, backslash and double quotes must come back unchanged from the table.
  port_->PPrint("O'Brien \\ \"quoted\"");
  // False suppresses the line ending. The held text is therefore the first print, its CR LF, and
  // then "second".
  port_->PPrint("second", false);
  EXPECT_EQ(Run("PRINTER CLOSE"), "OK") << port_->ErrorDetail();
  EXPECT_EQ(Run("PRINTER CLOSE"), "OK");  // nothing held: no empty row
  EXPECT_EQ(Run("PRINTER ON"), "OK");
  port_->PPrint("next job");
  EXPECT_EQ(Run("PRINTER CLOSE"), "OK");
  const std::string table = MySql() ? "dm.printhold" : "printhold";
  // A second logged-in port reads printhold, which lives in the dm database on a server.
  auto dm = Port::Create(home_.home());
  std::string login = "LOGIN " + home_.user() + " secret";
  dm->ExecutePS(login);
  // A server's printhold is shared by every account on it: queue 3 may hold jobs of other runs.
  std::string last = "SELECT COALESCE(MAX(Sequence), 0) FROM " + table + " WHERE Queue = 3";
  ASSERT_EQ(dm->ExecutePS(last),
            "0\xFE"
            "1")
      << dm->ErrorDetail();
  // The value is read from row 1 of the single field, so queue 3's numbering can be checked
  // against it.
  const long before = std::stol(dm->SelectArray().ArrayRef().at(0).ArrayRef().at(1).ToString());
  EXPECT_EQ(Run("SP-ASSIGN 3 H"), "OK");
  EXPECT_EQ(Run("PRINTER ON"), "OK");
  port_->PPrint("queue three");
  EXPECT_EQ(Run("PRINTER CLOSE"), "OK");
  std::string query = "SELECT Queue, Sequence, UserID, PrintText FROM " + table +
                      " WHERE Account = '" + home_.account() + "' ORDER BY Queue, Sequence";
  // This account has three rows: two jobs on queue 0 and one on queue 3. The field bound is 3 for
  // the four selected columns.
  ASSERT_EQ(dm->ExecutePS(query),
            "3\xFE"
            "3")
      << dm->ErrorDetail();
  const auto cell = [&](int f, int r) {
    return dm->SelectArray().ArrayRef().at(f).ArrayRef().at(r).ToString();
  };
  EXPECT_EQ(cell(3, 1), "O'Brien \\ \"quoted\"\r\nsecond");
  EXPECT_EQ(cell(2, 1), home_.user());
  EXPECT_EQ(cell(0, 3), "3");
  EXPECT_EQ(cell(1, 3), std::to_string(before + 1));  // its own numbering, not queue 0's
}

TEST_F(SentencesTest, RawDevices) {
  // Device numbers run from 1 to 50, so 0 and 51 are both refused.
  EXPECT_EQ(Run("DEV-MAKE R 0 Label"), "ERROR");
  EXPECT_EQ(port_->ErrorDetail(), "[977] Device number out of range");
  EXPECT_EQ(Run("DEV-MAKE R 51 Label"), "ERROR");
  EXPECT_EQ(Run("DEV-MAKE R 2 Nowhere"), "ERROR");
  EXPECT_EQ(port_->ErrorDetail(), "[978] The Printer Name Nowhere is not recognized.");
  // Quoting lets a printer name that contains a blank pass as one word.
  EXPECT_EQ(Run("DEV-MAKE R 12 'Office Laser'"), "OK");  // every number up to 50 has a place
  EXPECT_EQ(Run("SP-ASSIGN 12"), "OK");
  EXPECT_EQ(Run("PRINTER ON"), "OK");
  // Raw bytes, including ESC and 0xFF, reach the printer unchanged.
  port_->PPrint("\x1B@raw\xFF", false);
  EXPECT_EQ(Run("PRINTER CLOSE"), "OK");
  ASSERT_EQ(fake_->raw_jobs().size(), 1u);
  EXPECT_EQ(fake_->raw_jobs()[0].printer, "Office Laser");
  EXPECT_EQ(fake_->raw_jobs()[0].documentName, "OrvikEngine " + port_->UserInst());
  EXPECT_EQ(fake_->raw_jobs()[0].bytes, "\x1B@raw\xFF");
  EXPECT_TRUE(fake_->raw_jobs()[0].finished);
  // The closed channel does not swallow later output.
  EXPECT_EQ(Run("PRINTER ON"), "OK");
  // After the raw job's close, a new PRINTER ON does not reopen the channel, so printing raises
  // VbError.
  EXPECT_THROW(port_->PPrint("lost?"), VbError);
}

TEST_F(SentencesTest, PrinterObjects) {
  // Printer names match regardless of case, so label selects Label. An unknown name is refused.
  EXPECT_EQ(Run("DEV-MAKE P 1 label"), "OK");
  EXPECT_EQ(Run("DEV-MAKE P 2 missing"), "ERROR");
  EXPECT_EQ(Run("SP-ASSIGN 1"), "OK");
  EXPECT_EQ(Run("PRINTER LANDSCAPE"), "OK");
  EXPECT_EQ(Run("PRINTER COPIES 2"), "OK");
  EXPECT_EQ(Run("PRINTER ON"), "OK");
  // A form feed splits pages. Only the last page gets the line ending that PPrint adds.
  port_->PPrint("page one\fpage two");
  EXPECT_EQ(Run("PRINTER CLOSE"), "OK");
  ASSERT_EQ(fake_->text_jobs().size(), 1u);
  const auto& job = fake_->text_jobs()[0];
  EXPECT_EQ(job.printer, "Label");
  EXPECT_EQ(job.pages, (std::vector<std::string>{"page one", "page two\r\n"}));
  // LANDSCAPE shows as orientation 2. Portrait, after the close, shows as 1.
  EXPECT_EQ(job.settings.orientation, 2);
  EXPECT_EQ(job.settings.copies, 2);
  // After a close the printer is back to portrait, A4 and one copy.
  EXPECT_EQ(Run("PRINTER ON"), "OK");
  port_->PPrint("again");
  EXPECT_EQ(Run("PRINTER CLOSE"), "OK");
  ASSERT_EQ(fake_->text_jobs().size(), 2u);
  EXPECT_EQ(fake_->text_jobs()[1].settings.orientation, 1);
  EXPECT_EQ(fake_->text_jobs()[1].settings.copies, 1);
  EXPECT_EQ(Run("PRINTER SIDEWAYS"), "ERROR");
  // An unknown PRINTER option answers with the ON|OFF|CLOSE syntax error.
  EXPECT_EQ(port_->ErrorDetail(), "[975] syntax error in PRINTER ON|OFF|CLOSE");
}

TEST_F(SentencesTest, APrinterAssignedAfterARawDevicePrintsOnThatPrinter) {
  EXPECT_EQ(Run("DEV-MAKE R 2 Label"), "OK");
  EXPECT_EQ(Run("DEV-MAKE P 1 label"), "OK");
  EXPECT_EQ(Run("SP-ASSIGN 2"), "OK");
  EXPECT_EQ(Run("PRINTER ON"), "OK");
  port_->PPrint("raw", false);
  EXPECT_EQ(Run("PRINTER CLOSE"), "OK");
  EXPECT_EQ(Run("SP-ASSIGN 1"), "OK");
  EXPECT_EQ(Run("PRINTER ON"), "OK");
  // Switching from a raw device to a printer device lets the next PRINTER ON print as a text job
  // instead of throwing.
  EXPECT_NO_THROW(port_->PPrint("on paper"));
  EXPECT_EQ(Run("PRINTER CLOSE"), "OK") << port_->ErrorDetail();
  ASSERT_EQ(fake_->text_jobs().size(), 1u);
  EXPECT_EQ(fake_->text_jobs()[0].printer, "Label");
  EXPECT_EQ(fake_->text_jobs()[0].pages, std::vector<std::string>{"on paper\r\n"});

  // A raw job still open when another device is assigned is sent as it stands.
  EXPECT_EQ(Run("DEV-MAKE R 3 'Office Laser'"), "OK");
  EXPECT_EQ(Run("SP-ASSIGN 3"), "OK");
  EXPECT_EQ(Run("PRINTER ON"), "OK");
  port_->PPrint("half", false);
  // Reassigning while the raw job is open finishes and sends "half" as it stands. The later text
  // goes to device 1 as a second text job.
  EXPECT_EQ(Run("SP-ASSIGN 1"), "OK");
  port_->PPrint("paper two", false);
  EXPECT_EQ(Run("PRINTER CLOSE"), "OK");
  ASSERT_EQ(fake_->raw_jobs().size(), 2u);
  EXPECT_EQ(fake_->raw_jobs()[1].bytes, "half");
  EXPECT_TRUE(fake_->raw_jobs()[1].finished);
  // No backend channel is left open after both jobs.
  EXPECT_EQ(fake_->open_channels(), 0);
  ASSERT_EQ(fake_->text_jobs().size(), 2u);
  EXPECT_EQ(fake_->text_jobs()[1].pages, std::vector<std::string>{"paper two"});
}

TEST_F(SentencesTest, PrintingOffGoesToTheTerminal) {
  // The first Response takes the output the login left, so the second holds only the print.
  port_->Response();
  // With no PRINTER ON, PPrint writes to the terminal and ends the line with CR LF.
  port_->PPrint("hello");
  EXPECT_EQ(port_->Response(), "hello\r\n");
}

}  // namespace
}  // namespace orvik
