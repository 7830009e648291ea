/*
 * Tests for SettingsEditor, which loads the ini into editable SettingsControls and held values,
 * and on Save checks the typed values, asks before large port counts, writes only keys that
 * changed, and reports through RecordingDialogs. Each test gets a fresh temporary home with an
 * editor bound to its ini path. LoadRecording swaps the writer so writes are captured instead of
 * reaching disk, while tests that call Load alone go through the real file. ReadSlotShares and
 * ReadEngineSettings are checked against the same file, so the window and the engine agree on what
 * each key means.
 */
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "engine/console/console_settings.h"
#include "engine/console/tests/console_test_support.h"
#include "engine/settings/engine_settings.h"
#include "engine/settings/ini_file.h"

namespace orvik::console {
namespace {

using test::RecordingDialogs;

// Exact text Save must show for a port count that is outside 1 to 50 or is not a number; tests
// compare it whole.
const char* const kBadPorts =
    "Invalid Value: Number of Ports needs to be an integer between 1 and 50 with values above "
    "20 not recommended except on high-spec machines running Linux.";
// Shown when the listening port is outside 1 to 65535, as with "65536".
const char* const kBadListenPort =
    "Invalid Value: TCP/IP port needs to be an integer between 1 and 65535";

class SettingsEditorTest : public test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    // Built after TempHome::SetUp so that IniPath points into this test's fresh home; the file
    // itself does not exist until a test writes it.
    editor_ = std::make_unique<SettingsEditor>(IniPath());
  }

  // The temporary ofstream is destroyed at the end of this statement, which flushes the text
  // before any later read.
  void WriteFile(const std::string& text) { std::ofstream(IniPath()) << text; }
  std::string FileText() const {
    std::ifstream in(IniPath());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string Key(const char* section, const char* key) const {
    // "<missing>" lets a test tell an absent key from an empty value.
    return IniFile(IniPath()).Read(section, key, "<missing>");
  }
  // Loads, then records every key written instead of writing it.
  void LoadRecording() {
    editor_->Load();
    editor_->SetWriter(
        [this](const SettingKey& k, std::string_view v, std::string*) {
          // The key and value arrive as views, so they are copied into owned strings; returning
          // true reports success, which lets the held values follow the write.
          writes_.emplace_back(std::string(k.section), std::string(k.key), std::string(v));
          return true;
        });
  }
  bool Save() {
    // With starting false, a successful Save ends with the "Settings Saved" message.
    bool starting = false;
    return editor_->Save(starting, dialogs_);
  }

  std::unique_ptr<SettingsEditor> editor_;
  RecordingDialogs dialogs_;
  // Each tuple is section, key, value; entries pile up across Saves until a test clears them.
  std::vector<std::tuple<std::string, std::string, std::string>> writes_;
};

TEST_F(SettingsEditorTest, AMissingFileLoadsTheDefaults) {
  editor_->Load();
  const SettingsControls& c = editor_->Controls();
  EXPECT_EQ(c.ports, "5");
  EXPECT_EQ(c.portStart, "23");
  EXPECT_EQ(c.dataStore, kJet);
  EXPECT_EQ(c.mySqlServer, "127.0.0.1");
  EXPECT_EQ(c.mySqlPort, "3306");
  EXPECT_EQ(c.pipes, 0);
  EXPECT_EQ(c.msSqlServer, "127.0.0.1");
  EXPECT_TRUE(c.mySqlPortEnabled);
  EXPECT_EQ(editor_->Held().tcpPortsVisible, "1");
  // What the window shows for a missing key is what the engine reads for it: the SQL Server
  // it showed was "(local)" while the engine went to 127.0.0.1.
  const EngineSettings engine = ReadEngineSettings(std::filesystem::path(IniPath()).parent_path());
  EXPECT_EQ(c.mySqlServer, engine.mySqlServer);
  EXPECT_EQ(c.mySqlPort, engine.mySqlPort);
  EXPECT_EQ(c.msSqlServer, engine.msSqlServer);
  // Held keeps the data store as the engine's text, while Controls holds it as one of the k
  // constants.
  EXPECT_EQ(editor_->Held().dataStore, engine.dataStore);
}

TEST_F(SettingsEditorTest, LoadReadsEveryKeyWithoutRegardToCase) {
  WriteFile(
      "[global]\ntcpports=7\nTCPPortStart=2323\nDataStore= mssql \n"
      "[mysql]\nserver=db.example\nPORT=3307\nPipes=1\n"
      "[MsSQL]\nServer=sqlhost\n");
  // Section and key names match in any case, and " mssql " is trimmed and case-folded into kMsSql.
  editor_->Load();
  const SettingsControls& c = editor_->Controls();
  EXPECT_EQ(c.ports, "7");
  EXPECT_EQ(c.portStart, "2323");
  EXPECT_EQ(c.dataStore, kMsSql);
  EXPECT_EQ(c.mySqlServer, "db.example");
  EXPECT_EQ(c.mySqlPort, "3307");
  EXPECT_EQ(c.pipes, 1);
  EXPECT_FALSE(c.mySqlPortEnabled) << "named pipes disable the port box";
  EXPECT_EQ(c.msSqlServer, "sqlhost");
}

TEST_F(SettingsEditorTest, OddValuesLoadWithoutHarm) {
  WriteFile("[Global]\nDataStore=ORACLE\n[MySQL]\nServer=" + std::string(120, 'h') + "\nPipes=7\n");
  editor_->Load();
  // An unknown store maps to kNoDataStore, a 120-character server is cut to 99, and Pipes=7 is
  // read as 0.
  EXPECT_EQ(editor_->Controls().dataStore, kNoDataStore);
  EXPECT_EQ(editor_->Controls().mySqlServer, std::string(99, 'h'));
  EXPECT_EQ(editor_->Controls().pipes, 0);
  editor_->Controls().pipes = 2;
  // PipesClicked recomputes the port box from pipes, and any nonzero value (2 here) disables it.
  editor_->PipesClicked();
  EXPECT_FALSE(editor_->Controls().mySqlPortEnabled);
  editor_->Controls().pipes = 0;
  editor_->PipesClicked();
  EXPECT_TRUE(editor_->Controls().mySqlPortEnabled);
}

// The shares of the slots: a whole number of per cent within 1 to 100, the default for what
// is missing or no number.
TEST_F(SettingsEditorTest, SlotSharesReadAsWholePercentsWithinBounds) {
  // "12.5" becomes 12 by cutting off the fraction, 0 is raised to 1, 250 is capped at 100, and
  // "half" or a missing key gives 50.
  const std::pair<const char*, int> cases[] = {
      {"", 50},
      {"LoginSlotsPercent=30\n", 30},
      {"LoginSlotsPercent= 12.5 \n", 12},
      {"LoginSlotsPercent=0\n", 1},
      {"LoginSlotsPercent=250\n", 100},
      {"LoginSlotsPercent=half\n", 50},
      {"loginslotspercent=70\n", 70},
  };
  for (const auto& [line, share] : cases) {
    WriteFile("[Global]\nTCPPorts=10\n" + std::string(line) + "UserSlotsPercent=20\n");
    const SlotShares shares = ReadSlotShares(IniPath());
    EXPECT_EQ(shares.loggingIn, share) << line;
    // Each file sets UserSlotsPercent=20, so the check confirms that varying the login line never
    // disturbs the per-user share.
    EXPECT_EQ(shares.perUser, 20) << line;
  }
  std::filesystem::remove(IniPath());
  // With no file at all, the per-user share also falls back to 50.
  EXPECT_EQ(ReadSlotShares(IniPath()).perUser, 50);
}

TEST_F(SettingsEditorTest, NothingChangedWritesNothingAndSaysSaved) {
  LoadRecording();
  // Right after Load the held values equal the controls, so nothing differs; the message still
  // appears because starting is false.
  EXPECT_TRUE(Save());
  EXPECT_TRUE(writes_.empty());
  EXPECT_EQ(dialogs_.messages, std::vector<std::string>{"Settings Saved"});
}

TEST_F(SettingsEditorTest, ChangedKeysAreWrittenInOrderAndOnlyOnce) {
  LoadRecording();
  SettingsControls& c = editor_->Controls();
  c.msSqlServer = "mssql1";
  c.pipes = 1;
  c.mySqlPort = "3310";
  c.mySqlServer = "maria1";
  c.dataStore = kMySql;
  c.portStart = "2424";
  c.ports = "8";
  EXPECT_TRUE(Save());
  using W = std::tuple<std::string, std::string, std::string>;
  // The controls were set in reverse, yet writes come in the editor's fixed order: Global, then
  // MySQL, then MSSQL. The store is written as "MYSQL".
  EXPECT_EQ(writes_, (std::vector<W>{{"Global", "TCPPorts", "8"},
                                     {"Global", "TCPPortStart", "2424"},
                                     {"Global", "DataStore", "MYSQL"},
                                     {"MySQL", "Server", "maria1"},
                                     {"MySQL", "Port", "3310"},
                                     {"MySQL", "Pipes", "1"},
                                     {"MSSQL", "Server", "mssql1"}}));
  writes_.clear();
  EXPECT_TRUE(Save());
  EXPECT_TRUE(writes_.empty()) << "the held values follow each write";

  c.msSqlServer = "MSSQL1";
  EXPECT_TRUE(Save());
  // The comparison is case sensitive, so "MSSQL1" against the held "mssql1" counts as a change.
  EXPECT_EQ(writes_, (std::vector<W>{{"MSSQL", "Server", "MSSQL1"}})) << "case counts";
}

TEST_F(SettingsEditorTest, PortCountsOutOfRangeAreRejectedBeforeAnyWrite) {
  // "1e9" is rejected even though its leading 1 would be in range, so it is not read as the number
  // 1.
  for (const char* text : {"0", "51", "abc", "", "-3", "1e9"}) {
    SCOPED_TRACE(text);
    LoadRecording();
    dialogs_.messages.clear();
    editor_->Controls().ports = text;
    editor_->Controls().mySqlServer = "changed";
    bool starting = true;
    // starting goes in true; a rejected Save clears it so the start does not continue.
    EXPECT_FALSE(editor_->Save(starting, dialogs_));
    EXPECT_FALSE(starting);
    EXPECT_EQ(dialogs_.messages, std::vector<std::string>{kBadPorts});
    EXPECT_TRUE(writes_.empty());
  }
}

TEST_F(SettingsEditorTest, PortCountsReadAsTheirRoundedLeadingNumber) {
  // Halves go to the even neighbour (2.5 gives 2, 3.5 gives 4), a leading blank is skipped,
  // trailing text is dropped, and 20 passes without a question.
  const std::pair<const char*, const char*> cases[] = {
      {"2.5", "2"}, {"3.5", "4"}, {"12abc", "12"}, {" 9", "9"}, {"20", "20"}};
  for (const auto& [typed, written] : cases) {
    SCOPED_TRACE(typed);
    LoadRecording();
    // LoadRecording does not clear writes_, and the previous case wrote one entry.
    writes_.clear();
    editor_->Controls().ports = typed;
    EXPECT_TRUE(Save());
    ASSERT_EQ(writes_.size(), 1u);
    EXPECT_EQ(std::get<2>(writes_[0]), written);
    EXPECT_TRUE(dialogs_.questions.empty());
  }
}

TEST_F(SettingsEditorTest, MoreThanTwentyPortsNeedConfirmation) {
  LoadRecording();
  // 21 is within 1 to 50 but above 20, so Save asks first; answering No cancels with no write, no
  // message, and starting cleared.
  editor_->Controls().ports = "21";
  dialogs_.answerYes = false;
  bool starting = true;
  EXPECT_FALSE(editor_->Save(starting, dialogs_));
  EXPECT_FALSE(starting);
  ASSERT_EQ(dialogs_.questions.size(), 1u);
  EXPECT_EQ(dialogs_.questions[0],
            "WARNING: More than 20 Ports may produce errors under heavy load.  You can push it "
            "further if you are on a high-spec Linux machine \r\n\r\nDo you still want to "
            "continue ... ?");
  EXPECT_TRUE(writes_.empty());
  EXPECT_TRUE(dialogs_.messages.empty());

  dialogs_.answerYes = true;
  starting = true;
  // After a Yes the save goes ahead, and starting stays true so no "Settings Saved" is shown.
  EXPECT_TRUE(editor_->Save(starting, dialogs_));
  EXPECT_TRUE(starting);
  EXPECT_TRUE(dialogs_.messages.empty()) << "no \"Settings Saved\" during a start";
  ASSERT_EQ(writes_.size(), 1u);
  EXPECT_EQ(std::get<2>(writes_[0]), "21");
}

TEST_F(SettingsEditorTest, ABadListeningPortStopsAfterThePortCountIsWritten) {
  LoadRecording();
  editor_->Controls().ports = "6";
  editor_->Controls().portStart = "65536";
  editor_->Controls().mySqlServer = "changed";
  EXPECT_FALSE(Save());
  EXPECT_EQ(dialogs_.messages, std::vector<std::string>{kBadListenPort});
  using W = std::tuple<std::string, std::string, std::string>;
  // Checks and writes interleave: TCPPorts is written before TCPPortStart is checked. The bad port
  // stops the save, so the server change is never written and its held value stays.
  EXPECT_EQ(writes_, (std::vector<W>{{"Global", "TCPPorts", "6"}}));
  EXPECT_EQ(editor_->Held().tcpPortStart, "23");
  EXPECT_EQ(editor_->Held().mySqlServer, "127.0.0.1");
}

TEST_F(SettingsEditorTest, AListeningPortTypedWithABlankIsWrittenWithout) {
  LoadRecording();
  // " 23" differs from the held "23" as text, so it counts as a change and is written trimmed.
  editor_->Controls().portStart = " 23";
  EXPECT_TRUE(Save());
  using W = std::tuple<std::string, std::string, std::string>;
  EXPECT_EQ(writes_, (std::vector<W>{{"Global", "TCPPortStart", "23"}}));
}

TEST_F(SettingsEditorTest, AnUnknownDataStoreIsSavedAsJet) {
  WriteFile("[Global]\nDataStore=ORACLE\n");
  LoadRecording();
  EXPECT_TRUE(Save());
  using W = std::tuple<std::string, std::string, std::string>;
  // The held "ORACLE" shows as kNoDataStore, and saving turns it into "JET" because the two
  // differ.
  EXPECT_EQ(writes_, (std::vector<W>{{"Global", "DataStore", "JET"}}));
}

TEST_F(SettingsEditorTest, SavesReachTheFileAndTheEngineReadsThem) {
  // With the real writer, the comment line and the unrelated Other key survive, and keys are found
  // in any case.
  WriteFile("; kept\n[Global]\nDataStore=JET\nOther=1\n");
  editor_->Load();
  editor_->Controls().dataStore = kMySql;
  editor_->Controls().ports = "9";
  editor_->Controls().msSqlServer = "sqlbox";
  EXPECT_TRUE(Save());
  EXPECT_EQ(Key("GLOBAL", "datastore"), "MYSQL");
  EXPECT_EQ(Key("Global", "TCPPorts"), "9");
  EXPECT_EQ(Key("mssql", "server"), "sqlbox");
  EXPECT_EQ(Key("Global", "Other"), "1");
  EXPECT_NE(FileText().find("; kept"), std::string::npos);
  EXPECT_EQ(ReadEngineSettings(Home()).dataStore, "MYSQL");
  EXPECT_EQ(ReadEngineSettings(Home()).msSqlServer, "sqlbox");

  // A fresh editor reads the saved values back into the same controls.
  SettingsEditor again(IniPath());
  again.Load();
  EXPECT_EQ(again.Controls().dataStore, kMySql);
  EXPECT_EQ(again.Controls().ports, "9");
}

TEST_F(SettingsEditorTest, AFailedWriteIsReportedAndTriedAgainLater) {
  // The folder does not exist, so the write fails; the message begins with the error prefix
  // followed by the path.
  SettingsEditor editor((home_ / "no-such-folder" / "OrvikEngine.ini").string());
  editor.Load();
  editor.Controls().ports = "7";
  bool starting = true;
  EXPECT_FALSE(editor.Save(starting, dialogs_));
  EXPECT_FALSE(starting) << "a start must not go on with settings that were not saved";
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(dialogs_.messages[0].rfind("ERROR: Settings could not be saved to ", 0), 0u);
  EXPECT_EQ(editor.Held().tcpPorts, "5") << "the held value still says what the file holds";

  // Once the folder exists, the same editor writes TCPPorts again, because its held value never
  // took the failed "7".
  std::filesystem::create_directories(home_ / "no-such-folder");
  dialogs_.messages.clear();
  starting = false;
  EXPECT_TRUE(editor.Save(starting, dialogs_));
  EXPECT_EQ(dialogs_.messages, std::vector<std::string>{"Settings Saved"});
  EXPECT_EQ(IniFile(editor.IniPath()).Read("Global", "TCPPorts", ""), "7");
}

TEST_F(SettingsEditorTest, LineBreaksNeverReachTheFile) {
  editor_->Load();
  // A value holding a line break is refused: Save fails, and neither the server nor the smuggled
  // TCPPorts line reaches the file.
  editor_->Controls().mySqlServer = "host\n[Global]\nTCPPorts=50";
  EXPECT_FALSE(Save());
  EXPECT_EQ(Key("Global", "TCPPorts"), "<missing>");
  EXPECT_EQ(Key("MySQL", "Server"), "<missing>");
}

}  // namespace
}  // namespace orvik::console
