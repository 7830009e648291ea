/*
 * Tests the console window that fronts the relay. Each test builds a window over a private home
 * whose settings file names three slots, a free loopback port and a data store the window doesn't
 * recognise, with dialogs that record what they are asked instead of showing anything. Tests look
 * controls up by object name, press buttons or send keys, and then check the captions, which
 * controls are enabled, what Save writes back to the settings file and what the relay behind the
 * window is doing. Make must run before any control is looked up, because Child searches the
 * window that Make created.
 */
#include "engine/console/console_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <filesystem>
#include <fstream>

#include "engine/console/tests/console_test_support.h"
#include "engine/settings/ini_file.h"

namespace orvik::console {
namespace {

using test::RecordingDialogs;

class ConsoleWindowTest : public test::TempHome {
 protected:
  // The settings file is written before any Make, because Load reads it. The probe listener in
  // FreeTcpPort closes when that function returns, which leaves the port free for the relay to
  // bind when a test starts it.
  void SetUp() override {
    TempHome::SetUp();
    listenPort_ = test::FreeTcpPort();
    // The store named here matches none of the window's choices, so the first test expects none of
    // the three store buttons to be checked.
    Settings("[Global]\nTCPPorts=3\nTCPPortStart=" + std::to_string(listenPort_) +
             "\nDataStore=Oracle\n");
  }
  // The window is destroyed before the home directory it was opened over is removed.
  void TearDown() override {
    window_.reset();
    TempHome::TearDown();
  }
  void Settings(const std::string& text) { std::ofstream(IniPath()) << text; }
  // Each call replaces any earlier window. The relay is pointed at the loopback address before
  // Load because Load(true) starts it at once, and Client connects only to 127.0.0.1.
  ConsoleWindow& Make(bool start = false) {
    window_ = std::make_unique<ConsoleWindow>(orvik::Home::Open(Home()), &dialogs_);
    window_->GetConsole().Relay().SetListenAddress(QHostAddress::LocalHost);
    window_->Load(start);
    return *window_;
  }
  // A missing control fails the expectation with its name in the message, but the pointer is
  // returned either way.
  template <typename T>
  T* Child(const char* name) {
    T* w = window_->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QString Status() { return Child<QPlainTextEdit>("txtStatus")->toPlainText(); }
  // The two checks are not opposites. Each needs all of its own controls in one state, so a window
  // with only some settings enabled fails both. This one leaves out txtMySQL1, whose state also
  // depends on the pipes box.
  bool SettingsEnabled() {
    return Child<QLineEdit>("txtPorts0")->isEnabled() &&
           Child<QLineEdit>("txtPorts1")->isEnabled() &&
           Child<QRadioButton>("optDataStore1")->isEnabled() &&
           Child<QLineEdit>("txtMySQL0")->isEnabled() &&
           Child<QLineEdit>("txtMSSQL")->isEnabled() && Child<QCheckBox>("chkPipes")->isEnabled();
  }
  bool SettingsDisabled() {
    return !Child<QLineEdit>("txtPorts0")->isEnabled() &&
           !Child<QLineEdit>("txtPorts1")->isEnabled() &&
           !Child<QRadioButton>("optDataStore0")->isEnabled() &&
           !Child<QLineEdit>("txtMySQL0")->isEnabled() &&
           !Child<QLineEdit>("txtMySQL1")->isEnabled() &&
           !Child<QLineEdit>("txtMSSQL")->isEnabled() && !Child<QCheckBox>("chkPipes")->isEnabled();
  }

  // The port written as TCPPortStart.
  std::uint16_t listenPort_ = 0;
  // Declared before window_, so it outlives the window, which is given a pointer to it.
  RecordingDialogs dialogs_;
  std::unique_ptr<ConsoleWindow> window_;
};

TEST_F(ConsoleWindowTest, TheWindowShowsItsCaptionsAndTheLoadedSettings) {
  ConsoleWindow& w = Make();
  EXPECT_EQ(w.windowTitle(), "OrvikEngineConsole");
  EXPECT_EQ(Child<QLabel>("lblHeading")->text(),
            "Start/Stop/Config control for TCP/IP Server Mode ");
  // Before any start, the status box holds only the startup line.
  EXPECT_EQ(Status(), "Status:  STARTUP");
  EXPECT_EQ(Child<QPushButton>("cmdStart")->text(), "Start TcpPorts");
  EXPECT_EQ(Child<QPushButton>("cmdStop")->text(), "Stop TcpPorts");
  EXPECT_EQ(Child<QPushButton>("cmdSave")->text(), "Save");
  EXPECT_EQ(Child<QPushButton>("cmdStatus")->text(), "Status");
  EXPECT_EQ(Child<QPushButton>("cmdHelp")->text(), "Help (F1)");
  EXPECT_EQ(Child<QPushButton>("cmdAbout")->text(), "&About");
  EXPECT_EQ(Child<QLineEdit>("txtPorts0")->text(), "3");
  EXPECT_EQ(Child<QLineEdit>("txtMySQL1")->text(), "3306");
  EXPECT_EQ(Child<QLineEdit>("txtMSSQL")->text(), "127.0.0.1");
  for (const char* name : {"optDataStore0", "optDataStore1", "optDataStore2"})
    EXPECT_FALSE(Child<QRadioButton>(name)->isChecked()) << "an unknown store selects none";

  EXPECT_TRUE(Child<QPushButton>("cmdStart")->isEnabled());
  EXPECT_FALSE(Child<QPushButton>("cmdStop")->isEnabled());
  EXPECT_TRUE(Child<QPushButton>("cmdSave")->isEnabled());
  EXPECT_TRUE(SettingsEnabled());
}

TEST_F(ConsoleWindowTest, TheNamedPipesBoxControlsThePortBox) {
  Make();
  auto* pipes = Child<QCheckBox>("chkPipes");
  auto* port = Child<QLineEdit>("txtMySQL1");
  // The settings name no pipes, so the box starts unchecked: the first click disables the port box
  // and the second enables it again.
  pipes->click();
  EXPECT_FALSE(port->isEnabled());
  pipes->click();
  EXPECT_TRUE(port->isEnabled());
}

TEST_F(ConsoleWindowTest, SaveWritesWhatTheControlsHold) {
  Make();
  Child<QLineEdit>("txtMSSQL")->setText("sqlbox");
  // The third store button and the pipes box change what Save writes. The one recorded message is
  // Save's confirmation, and the values are read back from the file itself.
  Child<QRadioButton>("optDataStore2")->click();
  Child<QCheckBox>("chkPipes")->click();
  Child<QPushButton>("cmdSave")->click();
  EXPECT_EQ(dialogs_.messages, std::vector<std::string>{"Settings Saved"});
  const IniFile ini(IniPath());
  EXPECT_EQ(ini.Read("MSSQL", "Server", ""), "sqlbox");
  EXPECT_EQ(ini.Read("Global", "DataStore", ""), "MSSQL");
  EXPECT_EQ(ini.Read("MySQL", "Pipes", ""), "1");
}

TEST_F(ConsoleWindowTest, StartStatusAndStopDriveTheButtons) {
  Make();
  // Start takes the slot count from the box rather than from the file: the file says 3, and the
  // relay ends up with 4.
  Child<QLineEdit>("txtPorts0")->setText("4");
  Child<QPushButton>("cmdStart")->click();
  ASSERT_TRUE(window_->GetConsole().Relay().IsRunning()) << Status().toStdString();
  EXPECT_EQ(window_->GetConsole().Relay().SlotCount(), 4);
  EXPECT_TRUE(Status().endsWith("\nStatus: Successful start of OrvikEngine"));
  EXPECT_FALSE(Child<QPushButton>("cmdStart")->isEnabled());
  EXPECT_TRUE(Child<QPushButton>("cmdStop")->isEnabled());
  EXPECT_FALSE(Child<QPushButton>("cmdSave")->isEnabled());
  EXPECT_TRUE(SettingsDisabled());

  Child<QPushButton>("cmdStatus")->click();
  // Status gives a heading line and then one line per slot, with blank lines dropped: 1 + 4 slots
  // = 5 lines, the last for slot 4, which no client holds.
  const QStringList lines = Status().split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 5);
  EXPECT_TRUE(lines[0].startsWith("Status as at "));
  EXPECT_EQ(lines[4], "004: STANDBY");

  Child<QPushButton>("cmdStop")->click();
  EXPECT_FALSE(window_->GetConsole().Relay().IsRunning());
  EXPECT_TRUE(Status().endsWith("Status: OrvikEngine is stopped.  You can now change settings."));
  EXPECT_TRUE(Child<QPushButton>("cmdStart")->isEnabled());
  EXPECT_FALSE(Child<QPushButton>("cmdStop")->isEnabled());
  EXPECT_TRUE(SettingsEnabled());
  // Stop re-enables the port box as well, because the pipes box is still unchecked.
  EXPECT_TRUE(Child<QLineEdit>("txtMySQL1")->isEnabled());
}

TEST_F(ConsoleWindowTest, AStartArgumentStartsAtOnceAndClosingStops) {
  // Load(true) starts the relay before Make returns. Closing the window is accepted and stops the
  // relay.
  ConsoleWindow& w = Make(true);
  ASSERT_TRUE(w.GetConsole().Relay().IsRunning());
  EXPECT_TRUE(SettingsDisabled());
  w.show();
  EXPECT_TRUE(w.close());
  EXPECT_FALSE(w.GetConsole().Relay().IsRunning());
}

TEST_F(ConsoleWindowTest, F1AnywhereInTheWindowOpensTheHelpPage) {
  Make();
  // The help page is written after the window exists, so the window looks for it only when help is
  // asked for.
  std::filesystem::create_directories(Home() + "/Help");
  std::ofstream(Home() + "/Help/OvEngDocu1.htm") << "<html></html>";
  // F1 with Shift still opens help, F2 opens nothing, and the Help button opens it too: two opens
  // in all, both of the same file.
  QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::ShiftModifier);
  QApplication::sendEvent(Child<QLineEdit>("txtPorts1"), &f1);
  QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
  QApplication::sendEvent(Child<QLineEdit>("txtPorts1"), &f2);
  Child<QPushButton>("cmdHelp")->click();
  EXPECT_EQ(dialogs_.documents, (std::vector<std::string>{Home() + "/Help/OvEngDocu1.htm",
                                                          Home() + "/Help/OvEngDocu1.htm"}));
  // About shows one message and opens no document.
  Child<QPushButton>("cmdAbout")->click();
  EXPECT_EQ(dialogs_.messages, std::vector<std::string>{"OrvikEngine 1.2 of 20 Sept 2000"});
}

}  // namespace
}  // namespace orvik::console
