// Keys as fast as they come: a user typing ahead of the screens, a barcode scanner's burst,
// a remote desktop catching up. What is stored must be what slow typing stores.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include "client/app/tests/window_fixture.h"
#include "engine/functions/variant.h"
#include "engine/port.h"
#include "engine/tests/port_access.h"

namespace orvik::client::xtest {
namespace {

// The X names of the keys that type `text` (letters, digits and blanks).
std::vector<std::string> KeysOf(const std::string& text) {
  std::vector<std::string> keys;
  for (char c : text) keys.push_back(c == ' ' ? "space" : std::string(1, c));
  return keys;
}

std::string LastOf(const std::string& text, std::size_t n) {
  return text.size() > n ? text.substr(text.size() - n) : text;
}

// From the menu, one stream: the customer form by its code, the name by its action code, a
// new name over the old, the credit limit, and back to the menu. Sent at a human pace, as
// fast as a scanner types, and with no pause at all, it stores the same.
// Then a letter the store cannot hold (\xFC, \xFD and \xFE mark an item's parts): it is left
// out with a word at the entry and never takes the keys after it (a box did, "ller" going
// into it and the blank pressing its OK). What is stored is what the entry shows.
TEST_F(ClientWindowTest, KeysTypedAheadOrAfterARefusedLetterLandWhereSlowTypingPutsThem) {
  ASSERT_NO_FATAL_FAILURE(StartClient());
  ASSERT_NO_FATAL_FAILURE(StartDemo());
  for (const int delay : {80, 2, 0}) {
    const std::string name = "Fast " + std::to_string(delay) + " Freight";
    const std::string limit = std::to_string(5000 + delay);
    std::vector<std::string> keys = {"1", "Return", "alt+2", "ctrl+a"};
    for (const std::string& k : KeysOf(name)) keys.push_back(k);
    keys.push_back("Tab");
    for (const std::string& k : KeysOf(limit)) keys.push_back(k);
    keys.insert(keys.end(), {"Tab", "Escape"});
    ASSERT_TRUE(x_.Keys(keys, delay));
    ASSERT_TRUE(WaitUntil([&] { return Customer("C100") == name + "|" + limit; }))
        << delay << " ms a key: " << Customer("C100") << "; windows "
        << WindowsSeen("typed-ahead-" + std::to_string(delay)) << "\n"
        << (x_.Keys({"Return"}) ? LastOf(MonitorLog(), 6000) : "");
    ASSERT_TRUE(WaitUntil([&] { return MenuItems().size() == kMenuItems; }))
        << delay << " ms a key: the menu is not back";
  }
  ASSERT_NO_FATAL_FAILURE(OpenCustomerForm());
  ASSERT_TRUE(x_.Keys({"alt+2"}));
  ASSERT_TRUE(x_.Type("M\xFCller GmbH"));
  ASSERT_TRUE(x_.Keys({"Return"}));
  ASSERT_TRUE(WaitUntil([&] { return Customer("C100") == "Mller GmbH|5000"; })) << Customer("C100");
  EXPECT_TRUE(OnlyTheForm()) << "a box";
}

// A function key the engine defined, leading to a nomination screen: the screen waits for
// what is typed, as it does when a typed line led there; the client answered it empty.
TEST_F(ClientWindowTest, AFunctionKeysNominationScreenWaitsForTheAnswer) {
  ASSERT_NO_FATAL_FAILURE(StartClient());
  ASSERT_NO_FATAL_FAILURE(LogIn());
  Enter("LOGTO shop");
  Enter("FKEYNOM");
  ASSERT_TRUE(WaitUntil([&] { return MenuItems().size() == 1; })) << "no menu";
  ASSERT_TRUE(x_.Keys({"F5"}));
  std::vector<Shade> entries;
  ASSERT_TRUE(WaitEntries({Shade::kWhite}, &entries)) << ::testing::PrintToString(entries);
  Enter("C200");
  ASSERT_TRUE(WaitUntil([&] { return !Kept("F1").empty(); }));
  EXPECT_EQ(Kept("F1"), "NOM|C200");
}

// A change refused because another session holds the record: after OK on the box, the
// client sends nothing the user did not change; it sent the untouched credit limit and the
// name again, silent writes or box after box.
TEST_F(ClientWindowTest, AfterARefusedWriteOnlyWhatTheUserChangesIsSent) {
  ASSERT_NO_FATAL_FAILURE(StartClient());
  ASSERT_NO_FATAL_FAILURE(StartDemo());
  std::shared_ptr<Port> other = Port::Create(home_.string());
  port_access::SetLogin(*other, "demo", "demo");
  ASSERT_TRUE(port_access::ConnectAccount(*other, "dm"));
  ASSERT_TRUE(port_access::ValidateLogin(*other));
  ASSERT_TRUE(port_access::ConnectAccount(*other, "shop"));
  Variant file, item;
  ASSERT_TRUE(other->OOpen(Variant("DEMOCUST"), file));
  ASSERT_TRUE(other->RReadU(item, file, Variant("C100")));
  ASSERT_NO_FATAL_FAILURE(OpenCustomerForm());
  ASSERT_TRUE(x_.Keys({"alt+2"}));
  Enter("Held Name");
  ASSERT_NE(x_.WaitWindow(Pid(), "^OrvikLink$"), 0u) << "no box";
  ASSERT_TRUE(x_.Keys({"Return"}));
  ASSERT_TRUE(x_.WaitNoWindow(Pid(), "^OrvikLink$", 5s)) << "box after box";
  WaitUntil([] { return false; }, 1500ms);  // whatever the client would send by itself
  EXPECT_TRUE(OnlyTheForm()) << "box after box";
  const std::string log = MonitorLog();
  const std::size_t box = log.find("<MSGBOX TYPE=ERROR>");
  ASSERT_NE(box, std::string::npos) << log;
  // Only the box's OK went out after it.
  std::vector<std::string> sent;
  for (std::size_t at = log.find("TX :", box); at != std::string::npos;
       at = log.find("TX :", at + 4))
    sent.push_back(log.substr(at + 4, log.find('\n', at) - at - 4));
  EXPECT_EQ(sent, std::vector<std::string>{""}) << log.substr(box, 2000);
  EXPECT_EQ(Customer("C100"), "Acme Ltd|5000");
}

// What is pasted at the terminal is typed there, a line break as Enter: Ctrl+V sent the
// control character 22 instead.
TEST_F(ClientWindowTest, TextPastedAtTheTerminalIsTyped) {
  ASSERT_NO_FATAL_FAILURE(StartClient());
  ASSERT_NO_FATAL_FAILURE(LogIn());
  Enter("LOGTO shop");
  Enter("SUBNOTE");
  ASSERT_NE(x_.WaitWindow(Pid(), "^SubForm$"), 0u) << "no sub-form";
  QGuiApplication::clipboard()->setText("pasted note\n");
  ASSERT_TRUE(x_.Keys({"ctrl+v"}));
  EXPECT_TRUE(WaitUntil([&] { return Kept("S1") == "pasted note"; })) << Kept("S1");
}

}  // namespace
}  // namespace orvik::client::xtest
