/*
 * Drives the engine console window: loading and saving settings, starting and stopping the local
 * engine through a relay, and keeping the state of the window's buttons and status text. The
 * window learns of every change only through the changed_ callback, which SetStatus and Changed
 * call. The relay's own status messages reach the window through SetStatus as well. Start writes
 * the settings before it starts anything, and tells the home they were written.
 */
#include "engine/console/console.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "engine/console/status_text.h"
#include "engine/functions/text.h"

namespace orvik::console {
namespace {

// KeyDown opens the help page only for this key code.
constexpr int kF1 = 112;
constexpr std::string_view kStartFailed = "ERROR: OrvikEngine failed to start, please try again!";

// Zero-pads to at least three digits, so slot 7 is shown as "007"; numbers above 999 keep all
// their digits.
std::string ThreeDigits(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%03d", n);
  return buf;
}

}  // namespace

Console::Console(std::shared_ptr<Home> home, ConsoleDialogs& dialogs)
    : home_(std::move(home)),
      dialogs_(dialogs),
      settings_(SettingsPath(home_->Path())),
      relay_(home_) {
  relay_.SetStatusHandler([this](const std::string& text) { SetStatus(text); });
}

std::string SecondInstanceText(const std::string& home) {
  return "You already have OvEngConsole running on this machine for the engine home " + home +
         ".  \r\nPlease find that instance and use it because having 2 competing "
         "controllers running could result in a mess!  This instance now ends";
}

bool Console::IsStartArgument(std::string_view commandLine) {
  return UpperCase(TrimBlanks(commandLine)) == "START";
}

void Console::Load(bool start) {
  SetSettingsEnabled(false);
  settings_.Load();
  if (start) {
    Start();
  } else {
    // Without a start, Start and Save are enabled, Stop is not, and the settings can be edited.
    controls_.stop = false;
    controls_.start = true;
    controls_.save = true;
    SetSettingsEnabled(true);
  }
  Changed();
}

void Console::Start() {
  starting_ = true;
  settings_.Save(starting_, dialogs_);
  home_->SettingsWritten();
  // If saving leaves starting_ false, the engine is not started and the controls stay as they
  // were.
  if (!starting_) return;
  starting_ = false;
  const int n = static_cast<int>(WholeNumber(settings_.Held().tcpPorts));
  const int p = static_cast<int>(WholeNumber(settings_.Held().tcpPortStart));
  // The slot shares from the ini file go to the relay before EngineStart opens the ports.
  relay_.SetSlotShares(ReadSlotShares(settings_.IniPath()));
  if (relay_.EngineStart(n, p)) {
    controls_.start = false;
    controls_.save = false;
    controls_.stop = true;
    SetSettingsEnabled(false);
    SetStatus(Stamped("Status: Successful start of OrvikEngine"));
  } else {
    // The reason goes under the message, so that a busy or privileged port is plain to see.
    SetStatus(Stamped(kStartFailed) + "\r\n" + relay_.LastError());
    dialogs_.Message(std::string(kStartFailed));
  }
}

void Console::Stop() {
  SetStatus(Stamped("Status: Stopping local OrvikEngine."));
  // The window is shown busy only for the length of the EngineStop call, whatever its result.
  dialogs_.SetBusy(true);
  const bool stopped = relay_.EngineStop();
  dialogs_.SetBusy(false);
  if (stopped) {
    SetStatus(Stamped("Status: OrvikEngine is stopped.  You can now change settings."));
    dialogs_.Confirmation("Stop command succeeded.  You can now change settings.");
    controls_.stop = false;
    controls_.start = true;
    controls_.save = true;
    SetSettingsEnabled(true);
  } else {
    SetStatus(Stamped("Status: Stop command failed, please try again."));
    dialogs_.Message("OrvikEngine Stop command failed, please try again.");
  }
}

void Console::Save() {
  // With starting false, Save only writes the settings and never starts the engine.
  bool starting = false;
  settings_.Save(starting, dialogs_);
  home_->SettingsWritten();
  Changed();
}

std::string Console::StatusReport() const {
  std::string report = "Status as at " + GeneralDateTime() + "\r\n";
  const double held = WholeNumber(settings_.Held().tcpPorts);
  // A negative port count lists no slots, and a count above kMaxTcpPorts lists only kMaxTcpPorts;
  // slots are numbered from 1, so two ports give lines "001" and "002".
  const int count = static_cast<int>(std::clamp(held, 0.0, double{kMaxTcpPorts}));
  for (int i = 1; i <= count; ++i) {
    report += ThreeDigits(i) + ": " + relay_.SlotText(i) + "\r\n";
  }
  return report;
}

void Console::ShowStatus() { SetStatus(StatusReport()); }

std::string Console::HelpPath() const { return home_->Path() + "/Help/OvEngDocu1.htm"; }

void Console::RunBrowser() {
  // Said in the window: what the desktop says about it goes to a standard error nobody reads.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(HelpPath(), ec)) {
    dialogs_.Message(
        "The help page " + HelpPath() +
        " is not there: copy the folder Help of the installed programs "
        "(share/orvik/Help, engine/console/help in the sources) into the engine home.");
    return;
  }
  if (!dialogs_.OpenDocument(HelpPath()))
    dialogs_.Message("No program to show " + HelpPath() + " was found: open it in a web browser.");
}

void Console::About() { dialogs_.Message(std::string(kAboutText)); }

void Console::KeyDown(int keyCode, int /*shift*/) {
  if (keyCode == kF1) RunBrowser();
}

// The result of the stop is not looked at here.
void Console::Unload() { relay_.EngineStop(); }

void Console::SetStatus(std::string text) {
  status_ = std::move(text);
  Changed();
}

void Console::SetSettingsEnabled(bool enabled) {
  controls_.settings = enabled;
  settings_.Controls().mySqlPortEnabled = enabled;
}

void Console::Changed() {
  // Without a callback, changes are still kept in status_ and controls_, but nothing is told of
  // them.
  if (changed_) changed_();
}

}  // namespace orvik::console
