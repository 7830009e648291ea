// The KEY=value syntax of settings texts and what each key does to the settings.

#include "client/core/settings/settings_parse.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "client/core/monitor/monitor_log.h"
#include "client/core/monitor/warning_outlets.h"
#include "client/core/testing/fake_dialogs.h"

namespace orvik::client {
namespace {

// One row of the Syntax table. The name labels any failure through SCOPED_TRACE, text is parsed as
// given, and check inspects the settings afterwards.
struct SyntaxCase {
  const char* name;
  std::string text;
  // Copied into the settings before parsing, so the same kind of text can be split on blanks or on
  // commas.
  char tagSeparator;
  std::function<void(const ClientSettings&)> check;
};

// The first word is always the tag word and is never read as a pair, so a text starting with
// TIMEOUT=10 leaves timeout at its start-up value. That is why every other row starts with INI.
TEST(SettingsParseTest, Syntax) {
  // Built with the same home as each case, so rows can compare a field that must stay untouched
  // against its start-up value.
  const ClientSettings defaults("/home/orvik");
  const SyntaxCase cases[] = {
      {"no blank: the tag word alone", "TIMEOUT=10", ' ',
       [&](const ClientSettings& s) { EXPECT_EQ(s.timeout, defaults.timeout); }},
      {"two pairs", "INI TIMEOUT=10 EOS=CHR(13)CHR(10)", ' ',
       [](const ClientSettings& s) {
         EXPECT_EQ(s.timeout, 10.0f);
         // CHR(13)CHR(10) decodes to a carriage return followed by a line feed.
         EXPECT_EQ(s.eos, "\r\n");
       }},
      {"keys in any case, blanks around the text", "  ini quitcommand=QQ Appoff=BYE  ", ' ',
       [](const ClientSettings& s) {
         EXPECT_EQ(s.quitCommand, "QQ");
         EXPECT_EQ(s.appOff, "BYE");
       }},
      {"commas as separators", "INI,TIMEOUT=5,APPOFF=BYE", ',',
       [](const ClientSettings& s) {
         EXPECT_EQ(s.timeout, 5.0f);
         EXPECT_EQ(s.appOff, "BYE");
       }},
      {"a comma in a value is written {COMMA}", "INI,CHECK=Y{COMMA}N,EOS=X", ',',
       [](const ClientSettings& s) {
         // The comma stands in the value only as {COMMA}, so it does not split the text, and CHECK
         // receives a real comma while EOS is still read as its own pair.
         EXPECT_EQ(s.check, "Y,N");
         EXPECT_EQ(s.eos, "X");
       }},
      {"quoted values keep their blanks", "INI APPOFFRESPONSE=\"logged off at\" APPOFF=LO2", ' ',
       [](const ClientSettings& s) {
         // The quotes are stripped and the blanks inside them do not split the text, so the APPOFF
         // pair after it is still found.
         EXPECT_EQ(s.appOffResponse, "logged off at");
         EXPECT_EQ(s.appOff, "LO2");
       }},
      {"text after a closing quote is skipped", "INI APPOFF=\"A B\"junk EXITCOMMAND=EX", ' ',
       [](const ClientSettings& s) {
         // Characters after the closing quote, up to the next separator, are dropped rather than
         // joined to the value.
         EXPECT_EQ(s.appOff, "A B");
         EXPECT_EQ(s.exitCommand, "EX");
       }},
      {"an unclosed quote takes the rest", "INI APPOFF=\"A B EXITCOMMAND=EX", ' ',
       [&](const ClientSettings& s) {
         // With no closing quote the value runs to the end of the text, so EXITCOMMAND=EX becomes
         // part of it and exitCommand keeps its start-up value.
         EXPECT_EQ(s.appOff, "A B EXITCOMMAND=EX");
         EXPECT_EQ(s.exitCommand, defaults.exitCommand);
       }},
      {"two blanks make the key unknown", "INI  APPOFF=BYE QUITCOMMAND=QQ", ' ',
       [&](const ClientSettings& s) {
         // The doubled blank spoils only the APPOFF pair; the pair after it is read normally.
         EXPECT_EQ(s.appOff, defaults.appOff);
         EXPECT_EQ(s.quitCommand, "QQ");
       }},
      {"a word without = joins the next key", "INI STRAY APPOFF=BYE", ' ',
       [&](const ClientSettings& s) { EXPECT_EQ(s.appOff, defaults.appOff); }},
      {"a trailing word without = ends the text", "INI APPOFF=BYE STRAY", ' ',
       [](const ClientSettings& s) { EXPECT_EQ(s.appOff, "BYE"); }},
      {"a value that does not decode drops its pair", "INI EOS=CHR(13 APPOFF=BYE", ' ',
       [&](const ClientSettings& s) {
         // CHR(13 has no closing bracket and fails to decode, so eos keeps its start-up "\r" and
         // the next pair still applies.
         EXPECT_EQ(s.eos, defaults.eos);
         EXPECT_EQ(s.appOff, "BYE");
       }},
      {"entities in values", "INI APPOFFRESPONSE=&lt;&amp;quot;", ' ',
       [](const ClientSettings& s) { EXPECT_EQ(s.appOffResponse, "<&quot;"); }},
      {"an unknown key is ignored", "INI NOSUCHKEY=1 APPOFF=BYE", ' ',
       [](const ClientSettings& s) { EXPECT_EQ(s.appOff, "BYE"); }},
      {"values keep their case", "INI SEARCHCUSTOM=Find.Customer", ' ',
       [](const ClientSettings& s) { EXPECT_EQ(s.searchCustom, "Find.Customer"); }},
  };
  // Each case parses into a fresh ClientSettings, so no row sees a value set by an earlier one.
  for (const SyntaxCase& c : cases) {
    SCOPED_TRACE(c.name);
    ClientSettings settings("/home/orvik");
    // Must be set before SettingsParse, which splits the text on it.
    settings.tagSeparator = c.tagSeparator;
    SettingsParse(c.text, settings);
    c.check(settings);
  }
}

// Like SyntaxCase without a separator: these rows use the blank that the ClientSettings
// constructor leaves in place.
struct ValueCase {
  const char* text;
  std::function<void(const ClientSettings&)> check;
};

// Numbers are read leniently. TIMEOUT=2.5 gives 2.5, while "soon" and 1E300, which no float holds,
// keep the start-up 4.0. DIALOGLINE rounds 21.5 to 22, reads 20 from "20lines", gives 0 for "none"
// and keeps the start-up 23 for 99999999999.
TEST(SettingsParseTest, KeyTypesAndConversions) {
  // Booleans take yes, True, 1 and -1 as true, and 0, false or FALSE as false. A key given twice
  // keeps its last value, as in MONITOR=0 MONITOR=-1.
  const ValueCase cases[] = {
      {"INI MONITOR=yes", [](const ClientSettings& s) { EXPECT_TRUE(s.monitor); }},
      {"INI MONITOR=0", [](const ClientSettings& s) { EXPECT_FALSE(s.monitor); }},
      {"INI MONITOR=0 MONITOR=-1", [](const ClientSettings& s) { EXPECT_TRUE(s.monitor); }},
      {"INI MONITOR=0 MONITOR=True", [](const ClientSettings& s) { EXPECT_TRUE(s.monitor); }},
      {"INI DEVMSG=false ORVIKENGINE=FALSE",
       [](const ClientSettings& s) {
         EXPECT_FALSE(s.devMsg);
         EXPECT_FALSE(s.orvikEngine);
       }},
      {"INI TRUECOLOUR=1", [](const ClientSettings& s) { EXPECT_TRUE(s.trueColor); }},
      {"INI DECLAREGUI=1 VORTEL=1",
       [](const ClientSettings& s) {
         EXPECT_TRUE(s.declareGui);
         EXPECT_TRUE(s.vortel);
       }},
      {"INI TIMEOUT=2.5", [](const ClientSettings& s) { EXPECT_EQ(s.timeout, 2.5f); }},
      {"INI TIMEOUT=soon", [](const ClientSettings& s) { EXPECT_EQ(s.timeout, 4.0f); }},
      {"INI TIMEOUT=1E300", [](const ClientSettings& s) { EXPECT_EQ(s.timeout, 4.0f); }},
      {"INI DIALOGLINE=21.5", [](const ClientSettings& s) { EXPECT_EQ(s.dialogLine, 22); }},
      {"INI DIALOGLINE=20lines", [](const ClientSettings& s) { EXPECT_EQ(s.dialogLine, 20); }},
      {"INI DIALOGLINE=none", [](const ClientSettings& s) { EXPECT_EQ(s.dialogLine, 0); }},
      {"INI DIALOGLINE=99999999999", [](const ClientSettings& s) { EXPECT_EQ(s.dialogLine, 23); }},
      {"INI GUIMODE=guiplus", [](const ClientSettings& s) { EXPECT_EQ(s.displayMode, "GUIPLUS"); }},
      {"INI PAGEMODEL=top GRIDPAGEMODEL=full",
       [](const ClientSettings& s) { EXPECT_EQ(s.pageModel, "FULL"); }},
      {"INI PATHHOME=/srv/pictures",
       [](const ClientSettings& s) { EXPECT_EQ(s.pathHome, "/srv/pictures/"); }},
      {"INI PATHHOME=/srv/pictures/",
       [](const ClientSettings& s) { EXPECT_EQ(s.pathHome, "/srv/pictures/"); }},
      {"INI PATHHOME=", [](const ClientSettings& s) { EXPECT_EQ(s.pathHome, "/"); }},
      {"INI RXDELIMITER=~ RXDELIMTERM=: GUIPLUSDELIMITER=^",
       [](const ClientSettings& s) {
         EXPECT_EQ(s.rxDelimiter, "~");
         EXPECT_EQ(s.rxDelimTerm, ":");
         EXPECT_EQ(s.guiPlusDelimiter, "^");
       }},
      {"INI SEARCHTEXTANY=S1 SEARCHCUSTOM=S2 SEARCHCUSTOMCAPTION=\"By name\"",
       [](const ClientSettings& s) {
         EXPECT_EQ(s.searchTextAny, "S1");
         EXPECT_EQ(s.searchCustom, "S2");
         EXPECT_EQ(s.searchCustomCaption, "By name");
       }},
      {"INI APPPASSWORDPROMPT=PIN: APPPASSWORDERROR=Wrong",
       [](const ClientSettings& s) {
         EXPECT_EQ(s.appPasswordPrompt, "PIN:");
         EXPECT_EQ(s.appPasswordError, "Wrong");
       }},
  };
  // Text keys are handled differently from one another. GUIMODE is stored upper-cased in
  // displayMode. PAGEMODEL and GRIDPAGEMODEL both write pageModel, so the later FULL wins.
  // PATHHOME gains a trailing slash unless it already has one, and an empty path becomes "/".
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.text);
    ClientSettings settings("/home/orvik");
    SettingsParse(c.text, settings);
    c.check(settings);
  }
}

TEST(SettingsParseTest, StartUpValues) {
  const ClientSettings s("/opt/orvik");
  // The home passed to the constructor gains a trailing slash, as PATHHOME values do.
  EXPECT_EQ(s.pathHome, "/opt/orvik/");
  EXPECT_EQ(s.timeout, 4.0f);  // never 0: every form would time out at once
  EXPECT_EQ(s.eos, "\r");
  EXPECT_EQ(s.tagSeparator, ' ');
  // Every function key slot and every named key slot starts empty.
  for (const std::string& key : s.keyDefinitions.functionKeys) EXPECT_EQ(key, "");
  for (const std::string& key : s.keyDefinitions.keys) EXPECT_EQ(key, "");
}

// Each definition gets the EOS in force at the moment it is parsed. F7 comes before EOS=| and ends
// in "\r"; F8 and KEYUP come after it and end in "|".
TEST(SettingsParseTest, KeyDefinitionsTakeTheEndOfSendInForce) {
  ClientSettings s;
  SettingsParse("INI F5=LIST{NOCR} F6= F7=BYE EOS=| F8=ZZ KEYUP=U F13=X F01=one F1X=two", s);
  const auto& fk = s.keyDefinitions.functionKeys;
  // {NOCR} suppresses the EOS, leaving LIST alone.
  EXPECT_EQ(fk[4], "LIST");
  // An empty value still receives the EOS, so F6 holds "\r" alone.
  EXPECT_EQ(fk[5], "\r");
  EXPECT_EQ(fk[6], "BYE\r");
  EXPECT_EQ(fk[7], "ZZ|");
  EXPECT_EQ(s.keyDefinitions[KeySlot::kUp], "U|");
  EXPECT_EQ(fk[0], "two|");  // F01 and F1X are both F1; the later wins
  // F13=X writes none of these slots, F9 to F12 included.
  for (std::size_t i : {1u, 2u, 3u, 8u, 9u, 10u, 11u}) EXPECT_EQ(fk[i], "") << i;
}

// An ALT+ form stores "{ALT}+" before its value in the same slot as the plain form, so whichever
// is parsed later replaces the other.
TEST(SettingsParseTest, PlainAndAltFormsShareOneSlot) {
  ClientSettings s;
  SettingsParse("INI ALT+KEYUP=U", s);
  EXPECT_EQ(s.keyDefinitions[KeySlot::kUp], "{ALT}+U\r");
  SettingsParse("INI ALT+KEYUP=U KEYUP=V", s);
  EXPECT_EQ(s.keyDefinitions[KeySlot::kUp], "V\r");
  SettingsParse("INI ALT+KEYUP={NULL}", s);
  // {NULL} leaves only the "{ALT}+" prefix, with no EOS appended.
  EXPECT_EQ(s.keyDefinitions[KeySlot::kUp], "{ALT}+");
  SettingsParse(
      "INI UKEY=a DKEY=b LKEY=c RKEY=d KEYESC=e KEYPAGEUP=f KEYPAGEDOWN=g KEYHOME=h "
      "ALT+KEYEND=i",
      s);
  // UKEY, DKEY, LKEY and RKEY are other names for the arrow slots, so UKEY=a replaces the {ALT}+
  // value left in kUp above.
  EXPECT_EQ(s.keyDefinitions[KeySlot::kUp], "a\r");
  EXPECT_EQ(s.keyDefinitions[KeySlot::kDown], "b\r");
  EXPECT_EQ(s.keyDefinitions[KeySlot::kLeft], "c\r");
  EXPECT_EQ(s.keyDefinitions[KeySlot::kRight], "d\r");
  EXPECT_EQ(s.keyDefinitions[KeySlot::kEsc], "e\r");
  EXPECT_EQ(s.keyDefinitions[KeySlot::kPageUp], "f\r");
  EXPECT_EQ(s.keyDefinitions[KeySlot::kPageDown], "g\r");
  EXPECT_EQ(s.keyDefinitions[KeySlot::kHome], "h\r");
  EXPECT_EQ(s.keyDefinitions[KeySlot::kEnd], "{ALT}+i\r");
}

// {NOCR} with nothing else empties the slot, discarding the F5=X parsed just before it. It reports
// one warning to each outlet: the dialog text starts with "DEV WARNING, " and has an OK button,
// and the monitor log line starts with "WARNING, " and is followed by a blank line.
TEST(SettingsParseTest, BadKeyDefinitionWarnsByDevMsgAndMonitor) {
  ClientSettings s;
  FakeDialogs dialogs;
  MonitorLog log(s);
  SettingsParse("INI F5=X F5={NOCR}", s, WarningOutlets(&dialogs, &log));
  EXPECT_EQ(s.keyDefinitions.functionKeys[4], "");
  const std::string warning =
      "Bad Key definition: {NOCR}\r\nContains \"No Carriage Return\" specification but with "
      "nothing else.  F5 is therefore inactive";
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, "DEV WARNING, " + warning);
  EXPECT_EQ(dialogs.boxes[0].buttons, BoxButtons::kOk);
  EXPECT_EQ(log.Text(), "WARNING, " + warning + "\r\n\r\n");

  // With both switches off the slot is still emptied, silently.
  SettingsParse("INI DEVMSG=0 MONITOR=0 F5=X F5={nocr}", s, WarningOutlets(&dialogs, &log));
  EXPECT_EQ(s.keyDefinitions.functionKeys[4], "");
  EXPECT_EQ(dialogs.boxes.size(), 1u);
  // The log still holds only the first warning.
  EXPECT_EQ(log.Text(), "WARNING, " + warning + "\r\n\r\n");
}

}  // namespace
}  // namespace orvik::client
