// The monitor's log: entries, the trim, the command history and what it never shows.

#include "client/core/monitor/monitor_log.h"

#include <gtest/gtest.h>

#include <string>

#include "client/core/settings/settings_parse.h"

namespace orvik::client {
namespace {

// Each kind filters an entry in its own way. Forms entries lose the bell and escape but keep CR LF
// and high bytes. Direct entries keep every byte. Terminal entries lose the tab as well. Every
// entry ends with two CR LF.
TEST(MonitorLogTest, EntriesByKind) {
  ClientSettings settings;
  MonitorLog log(settings);
  log.Monitor(
      "a\x07"
      "b\x1B"
      "c\r\nd\xE9",
      MonitorKind::kForms);
  EXPECT_EQ(log.Text(), "abc\r\nd\xE9\r\n\r\n");
  log.Clear();
  log.Monitor(
      "a\x07"
      "b",
      MonitorKind::kDirect);
  EXPECT_EQ(log.Text(),
            "a\x07"
            "b\r\n\r\n");
  log.Clear();
  log.Monitor("\tx", MonitorKind::kTerminal);
  EXPECT_EQ(log.Text(), "x\r\n\r\n");
}

TEST(MonitorLogTest, TrafficLines) {
  ClientSettings settings;
  MonitorLog log(settings);
  // Received text goes under its own "RX:" line with the bell removed.
  log.Received("<TERMINAL>hi\x07");
  // Sent text follows "TX :" as it is, so its CR comes before the entry's own CR LF.
  log.Sent("LIST\r");
  log.Monitor("PROCESS: continuing with State=TERMINAL:", MonitorKind::kDirect);
  EXPECT_EQ(log.Text(),
            "RX:\r\n<TERMINAL>hi\r\n\r\n"
            "TX :LIST\r\r\n\r\n"
            "PROCESS: continuing with State=TERMINAL:\r\n\r\n");
}

// Monitor is switched off before the log is built, so neither side of the traffic is recorded.
TEST(MonitorLogTest, TrafficIsLoggedOnlyWhileMonitorIsOn) {
  ClientSettings settings;
  settings.monitor = false;
  MonitorLog log(settings);
  log.Received("x");
  log.Sent("y");
  EXPECT_EQ(log.Text(), "");
}

TEST(MonitorLogTest, PastTwentyThousandKeepsTheLastFifteenThousand) {
  ClientSettings settings;
  MonitorLog log(settings);
  // 9996 characters plus four of line ends make 10,000, so two entries sit exactly at 20,000.
  const std::string entry(9996, 'a');  // 10,000 with its two CR LF
  log.Monitor(entry, MonitorKind::kDirect);
  log.Monitor(entry, MonitorKind::kDirect);
  EXPECT_EQ(log.Text().size(), 20000u);  // not past the limit yet
  const std::string last = "last" + std::string(10, 'z');
  // 14 characters plus four push the text to 20,018, which is past the limit, so only the last
  // 15,000 characters stay.
  log.Monitor(last, MonitorKind::kDirect);
  ASSERT_EQ(log.Text().size(), 15000u);
  EXPECT_TRUE(log.Text().ends_with(last + "\r\n\r\n"));
  // An entry larger than the limit keeps only its own end.
  log.Monitor(std::string(30000, 'b') + "end", MonitorKind::kForms);
  EXPECT_EQ(log.Text().size(), 15000u);
  EXPECT_TRUE(log.Text().ends_with("bend\r\n\r\n"));
}

// CommandToSend adds CR and records every command in the history, empty or repeated.
TEST(MonitorLogTest, CommandHistory) {
  ClientSettings settings;
  MonitorLog log(settings);
  EXPECT_EQ(log.CommandToSend("WHO"), "WHO\r");
  EXPECT_EQ(log.CommandToSend(""), "\r");
  EXPECT_EQ(log.CommandToSend("WHO"), "WHO\r");
  EXPECT_EQ(log.History(), (std::vector<std::string>{"WHO", "", "WHO"}));
}

TEST(MonitorLogTest, ThePasswordTypedAtTheEnginePromptIsNeverLogged) {
  ClientSettings settings;
  MonitorLog log(settings);
  log.Received("\r\nuser: ");
  for (char c : std::string("admin")) log.Sent(std::string(1, c));
  log.Sent("\r");
  log.Received("\r\npassword: ");
  // The prompt holds until a CR is sent. Characters sent meanwhile never reach the log, while
  // received text is still logged.
  EXPECT_TRUE(log.AtPasswordPrompt());
  for (char c : std::string("s3cret")) {
    log.Sent(std::string(1, c));
    log.Received("*");  // the engine's echo does not end the prompt
  }
  log.Sent("\r");
  EXPECT_FALSE(log.AtPasswordPrompt());
  log.Sent("W");
  EXPECT_EQ(log.Text().find("s3cret"), std::string::npos);
  for (char c : std::string("s3cret")) {
    EXPECT_EQ(log.Text().find("TX :" + std::string(1, c) + "\r\n"), std::string::npos) << c;
  }
  EXPECT_NE(log.Text().find("TX :a\r\n"), std::string::npos);  // the name is no secret
  EXPECT_NE(log.Text().find("TX :W\r\n"), std::string::npos);  // nor what follows the line
  EXPECT_NE(log.Text().find("TX :*\r\n"), std::string::npos);
}

TEST(MonitorLogTest, PromptsBehindTagsAndTheApplicationsOwnPrompt) {
  ClientSettings settings;
  MonitorLog log(settings);
  // The prompt is found inside tagged form text as well as in plain lines.
  log.Received("<POSITION TOP=3 LEFT=0>Password:  </TX>");
  EXPECT_TRUE(log.AtPasswordPrompt());
  EXPECT_EQ(log.CommandToSend("hunter2"), "hunter2\r");
  log.Sent("hunter2\r");  // the monitor's own command line at the prompt
  EXPECT_TRUE(log.History().empty());
  EXPECT_EQ(log.Text().find("hunter2"), std::string::npos);
  // At a prompt the command is masked: seven letters become seven asterisks before the CR, and the
  // history stays empty.
  EXPECT_NE(log.Text().find("TX :*******\r"), std::string::npos);

  // An application's own prompt text, set through the settings, counts as a password prompt too.
  SettingsParse("INI APPPASSWORDPROMPT=\"Enter PIN\"", settings);
  log.Received("<POSITION TOP=3 LEFT=0>Enter PIN<POSITION TOP=3 LEFT=10>___");
  EXPECT_TRUE(log.AtPasswordPrompt());
  log.Sent("<VBGUI>9");
  log.Sent("1\r");
  EXPECT_EQ(log.Text().find("<VBGUI>9"), std::string::npos);

  // A prompt without a password ends the masking.
  log.Received("Enter your user name: ");
  EXPECT_FALSE(log.AtPasswordPrompt());
}

}  // namespace
}  // namespace orvik::client
