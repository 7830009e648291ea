/*
 * Checks how engine settings are read from the engine's ini file in a fresh folder for each test:
 * the defaults when the file or a key is missing, trimming, sections matched without regard to
 * case, and bounds on numeric values. It also checks that a Home rereads the file on each Settings
 * call. It checks that IniFile writes edit the file in place and report failure. Finally it checks
 * how the engine home is chosen: from an explicit setting, then the ORVIK_HOME variable, then the
 * executable's folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/home/home.h"
#include "engine/settings/engine_home.h"
#include "engine/settings/engine_settings.h"
#include "engine/settings/ini_file.h"

namespace orvik {
namespace {

namespace fs = std::filesystem;

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("orvik-settings-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left by an earlier run with the same process id and test name.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  void WriteIni(const std::string& text) {
    // Binary mode writes the text byte for byte, so line endings such as \r\n reach the reader
    // unchanged.
    std::ofstream(dir_ / kEngineSettingsFile, std::ios::binary) << text;
  }
  std::string ReadIni() {
    std::ifstream in(dir_ / kEngineSettingsFile, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
};

TEST_F(SettingsTest, MissingFileGivesTheDefaults) {
  const EngineSettings s = ReadEngineSettings(dir_.string());
  EXPECT_EQ(s.dataStore, "JET");
  EXPECT_EQ(s.mySqlServer, "127.0.0.1");
  EXPECT_EQ(s.msSqlServer, "127.0.0.1");
  EXPECT_EQ(s.mySqlPort, "3306");
  EXPECT_EQ(s.myOdbcOption, "16386");
}

TEST_F(SettingsTest, ValuesAreTrimmedAndSectionsIgnoreCase) {
  WriteIni(
      "; engine settings\n"
      "[GLOBAL]\n"
      "datastore =  mysql  \n"
      "[mysql]\n"
      "SERVER=db.local\r\n"
      "Port = 3307\n"
      "Pipes=1\n"
      "[MSSQL]\n"
      "Server=\"sql box\"\n");
  const EngineSettings s = ReadEngineSettings(dir_.string());
  // DataStore is uppercased as well as trimmed, so "  mysql  " becomes "MYSQL".
  EXPECT_EQ(s.dataStore, "MYSQL");
  // The \r of the CRLF line end is not kept in the value.
  EXPECT_EQ(s.mySqlServer, "db.local");
  EXPECT_EQ(s.mySqlPort, "3307");
  // Pipes=1 changes the option from 16386 to 24578.
  EXPECT_EQ(s.myOdbcOption, "24578");
  // Surrounding double quotes are stripped and the inner space is kept.
  EXPECT_EQ(s.msSqlServer, "sql box");
}

TEST_F(SettingsTest, OnlyPipesOneSelectsPipes) {
  // Only the exact text 1 counts; words, 0 and " 1x" all keep the default.
  for (const char* pipes : {"0", "true", "yes", " 1x"}) {
    WriteIni(std::string("[MySQL]\nPipes=") + pipes + "\n");
    EXPECT_EQ(ReadEngineSettings(dir_.string()).myOdbcOption, "16386") << pipes;
  }
}

// The lease of a server session: a number of seconds within its bounds, or the default.
TEST_F(SettingsTest, TheSessionLeaseIsSecondsWithinBounds) {
  EXPECT_EQ(ReadEngineSettings(dir_.string()).sessionLease, 60);
  const std::pair<const char*, int> cases[] = {
      {" 10 ", 10}, {"1", 2}, {"0", 2}, {"-5", 2}, {"99999", 3600}, {"ten", 60}, {"10s", 60}};
  for (const auto& [text, seconds] : cases) {
    WriteIni(std::string("[MySQL]\nSessionLease=") + text + "\n");
    EXPECT_EQ(ReadEngineSettings(dir_.string()).sessionLease, seconds) << text;
  }
}

// What one session may hold or do: bounded unless the file says otherwise, 0 lifting a bound,
// a word or a negative number keeping the default.
TEST_F(SettingsTest, TheLimitsOfASessionHaveBoundsUnlessTheFileLiftsThem) {
  const EngineSettings defaults = ReadEngineSettings(dir_.string());
  EXPECT_EQ(defaults.sharedDictionaryBytes, std::size_t{16} << 20);
  EXPECT_EQ(defaults.answerRowBytes, std::size_t{16} << 20);
  EXPECT_EQ(defaults.typedSeconds, 10);
  EXPECT_EQ(defaults.typedRows, 100000);
  EXPECT_EQ(defaults.typedLogBytes, std::size_t{256} << 20);

  // The MB keys are scaled by 2^20, so SharedDictionaryMB=1 gives 1048576 bytes; 0 sets the bound
  // to 0, which lifts it, while -3 or "many" keep the default.
  WriteIni(
      "[limits]\nSharedDictionaryMB=1\nAnswerRowMB=0\nTypedSeconds=-3\nTypedRows=many\n"
      "TypedLogMB= 2 \n");
  const EngineSettings s = ReadEngineSettings(dir_.string());
  EXPECT_EQ(s.sharedDictionaryBytes, std::size_t{1} << 20);
  EXPECT_EQ(s.answerRowBytes, 0u);
  EXPECT_EQ(s.typedSeconds, 10);
  EXPECT_EQ(s.typedRows, 100000);
  EXPECT_EQ(s.typedLogBytes, std::size_t{2} << 20);
}

// A home reads the file when it opens; a port made after the file was changed by hand gets
// the changed settings, as when each port read the file.
TEST_F(SettingsTest, AHomeHandsOutTheSettingsAsTheFileHoldsThem) {
  WriteIni("[MySQL]\nServer=a\n");
  const std::shared_ptr<Home> home = Home::Open(dir_.string());
  EXPECT_EQ(home->Settings().mySqlServer, "a");
  // Rewriting the file after Open changes what Settings returns, so each call rereads the file.
  WriteIni("[MySQL]\nServer=bb\nPort=3310\n");
  EXPECT_EQ(home->Settings().mySqlServer, "bb");
  EXPECT_EQ(home->Settings().mySqlPort, "3310");
  fs::remove(dir_ / kEngineSettingsFile);
  // With the file gone, Settings gives the defaults again.
  EXPECT_EQ(home->Settings().mySqlServer, "127.0.0.1");
}

TEST_F(SettingsTest, LongValuesAreCutTo99Characters) {
  const std::string value(120, 'x');
  WriteIni("[MySQL]\nServer=" + value + "\n");
  // A 120-character value comes back as its first 99 characters.
  EXPECT_EQ(ReadEngineSettings(dir_.string()).mySqlServer, std::string(99, 'x'));
}

TEST_F(SettingsTest, AKeyOutsideItsSectionIsNotRead) {
  // DataStore sits under Other here, so it is not read and dataStore keeps "JET".
  WriteIni("[Other]\nDataStore=MSSQL\n[Global]\nServer=x\n");
  EXPECT_EQ(ReadEngineSettings(dir_.string()).dataStore, "JET");
}

TEST_F(SettingsTest, WritesKeepOtherLinesAndReplaceInPlace) {
  WriteIni("; keep me\n[Global]\nDataStore=JET\nTCPPorts=5\n\n[MySQL]\nServer=a\n");
  IniFile ini((dir_ / kEngineSettingsFile).string());
  ASSERT_TRUE(ini.Write("global", "DATASTORE", "MYSQL"));
  ASSERT_TRUE(ini.Write("MySQL", "Port", "3310"));
  ASSERT_TRUE(ini.Write("MSSQL", "Server", "s1"));
  // The existing line is rewritten with the key as Write spelled it, a new key goes after the last
  // line of its section, and a missing section is appended after a blank line.
  EXPECT_EQ(ReadIni(),
            "; keep me\n[Global]\nDATASTORE=MYSQL\nTCPPorts=5\n\n[MySQL]\nServer=a\nPort=3310\n"
            "\n[MSSQL]\nServer=s1\n");
  // Reads match section and key names without regard to case.
  EXPECT_EQ(ini.Read("Global", "datastore", ""), "MYSQL");
  // Nothing but the file itself is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(SettingsTest, AFailedWriteIsReported) {
  IniFile ini((dir_ / "no-such-folder" / kEngineSettingsFile).string());
  std::string error;
  // With the parent folder missing, the write returns false and fills the error text.
  EXPECT_FALSE(ini.Write("Global", "DataStore", "JET", &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(SettingsTest, EngineHomeFollowsTheSetting) {
  // The trailing slash on the set home is dropped.
  SetEngineHome(dir_.string() + "/");
  EXPECT_EQ(EngineHome(), dir_.string());
  EXPECT_EQ(EngineHomePath("OrvikEngine.ini"), (dir_ / "OrvikEngine.ini").string());
  // An empty setting falls back to the ORVIK_HOME variable, then to the folder holding the running
  // executable.
  SetEngineHome("");
  ::setenv("ORVIK_HOME", "/tmp/orvik-home-test", 1);
  EXPECT_EQ(EngineHome(), "/tmp/orvik-home-test");
  ::unsetenv("ORVIK_HOME");
  EXPECT_EQ(EngineHome(), fs::read_symlink("/proc/self/exe").parent_path().string());
}

TEST_F(SettingsTest, ARelativeHomeStaysWhereItWasWhenTheWorkingFolderChanges) {
  // A program may change the process's working folder (Perl's chdir) while sessions run.
  const fs::path before = fs::current_path();
  SetEngineHome("rel/home/");
  fs::current_path(dir_);
  const std::string home = EngineHome();
  const std::string file = EngineHomePath("OrvikEngine.ini");
  fs::current_path(before);
  SetEngineHome("");
  // The relative home is resolved against the working folder in effect when SetEngineHome ran, not
  // the one in effect when EngineHome is read.
  EXPECT_EQ(home, (before / "rel/home").string());
  EXPECT_EQ(file, (before / "rel/home/OrvikEngine.ini").string());
}

}  // namespace
}  // namespace orvik
