/*
 * Runs the console without a window, writing to standard output in place of dialogs. RunHeadless
 * prints status changes, slot lines and log lines, starts watching signals, then loads. Without a
 * start it prints the status report and returns; with one it serves until SIGTERM or SIGINT stops
 * the console and ends the event loop, while SIGUSR1 asks for every slot's status.
 */
#include "engine/console/headless.h"

#include <signal.h>

#include <QCoreApplication>
#include <cstdio>

#include "common/signal_route.h"
#include "engine/console/status_text.h"

namespace orvik::console {
namespace {

std::string SlotLine(const RelayServer& relay, int slot) {
  char number[16];
  // Slot numbers are padded to three digits, so slot 7 prints as 007.
  std::snprintf(number, sizeof number, "%03d", slot);
  return GeneralDateTime() + " " + number + ": " + relay.SlotText(slot);
}

}  // namespace

void PrintLines(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // CR LF becomes LF, and a newline is added only when the text does not already end with one.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  if (out.empty() || out.back() != '\n') out.push_back('\n');
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

void StreamDialogs::Message(const std::string& text) { PrintLines(text); }

bool StreamDialogs::Confirm(const std::string& text) {
  PrintLines(text + "\r\n(no one to ask without a window: continuing)");
  // Always answers Yes, so a headless save goes on past the port-count warning.
  return true;
}

bool StreamDialogs::OpenDocument(const std::string& path) {
  PrintLines("Help: " + path);
  return true;
}

int RunHeadless(Console& console, bool start) {
  RelayServer& relay = console.Relay();
  // The handler remembers the text it last printed, so a change of control states alone prints
  // nothing.
  console.SetChangeHandler([&console, shown = std::string()]() mutable {
    if (console.StatusText() == shown) return;
    shown = console.StatusText();
    PrintLines(shown);
  });
  relay.SetSlotHandler([&relay](int slot) { PrintLines(SlotLine(relay, slot)); });
  relay.SetLogHandler([](const std::string& text) { PrintLines(GeneralDateTime() + " " + text); });

  // Signals are caught before anything starts, so that one arriving early still stops
  // the server cleanly.
  program::SignalRoute route({SIGTERM, SIGINT, SIGUSR1});
  if (!route.Watching()) {
    PrintLines("OvEngConsole: cannot watch for signals");
    return 1;
  }
  console.Load(start);
  if (!start) {
    PrintLines(console.StatusReport());
    return 0;
  }
  if (!relay.IsRunning()) return 1;
  PrintLines("Serving " + std::to_string(relay.SlotCount()) + " connections on TCP port " +
             std::to_string(relay.ListeningPort()) +
             "; SIGUSR1 reports every slot, SIGTERM or Ctrl-C stops.");
  bool stopping = false;
  route.Deliver([&](int signal) {
    // After the first stop signal every later signal is ignored, SIGUSR1 included.
    if (stopping) return;
    if (signal == SIGUSR1) {
      console.ShowStatus();
      return;
    }
    stopping = true;
    console.Stop();
    // The exit code is 1 when the relay is still running after Stop.
    QCoreApplication::exit(relay.IsRunning() ? 1 : 0);
  });
  return QCoreApplication::exec();
}

}  // namespace orvik::console
