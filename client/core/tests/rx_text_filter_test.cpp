// The cleaning of received text by screen mode and by ORVIKENGINE.

#include "client/core/receive/rx_text_filter.h"

#include <gtest/gtest.h>

#include <string>

namespace orvik::client {
namespace {

// Only a mode of "TERMINAL" selects terminal filtering; any other text, empty included, means form
// mode.
struct FilterCase {
  const char* name;
  std::string rx;
  const char* mode;
  bool orvikEngine;
  std::string filtered;
};

// Cases with orvikEngine true cover the engine's rules, the others the plain rules. Backspace
// becomes an ATF tag, except in plain form mode, where it is dropped.
TEST(RxTextFilterTest, Rules) {
  const FilterCase cases[] = {
      {"terminal: CR LF before a position tag vanishes", "Line\r\n<POSITION,1,2>x", "TERMINAL",
       true, "Line<POSITION,1,2>x"},
      {"terminal: CR LF becomes CR, a lone LF stays", "a\r\nb\nc", "TERMINAL", true, "a\rb\nc"},
      {"terminal: position tag found in any case", "a\r<position,1>", "TERMINAL", true,
       "a<position,1>"},
      {"terminal: a blank-separated position tag keeps its CR", "a\r<POSITION 1>", "TERMINAL", true,
       "a\r<POSITION 1>"},
      {"backspace", "ab\bc", "TERMINAL", true, "ab<ATF @=-9>c"},
      {"form mode: the text before the form goes", "junk\r\n<FORM TYPE=MENU>\r\nx\ny\b",
       "FORM_ACTIVE", true, "<FORM TYPE=MENU>x\ny<ATF @=-9>"},
      {"form mode: the form tag found in any case", "junk<form TYPE=MENU>", "", true,
       "<form TYPE=MENU>"},
      {"form mode without a form tag keeps its front", "junk\r\nmore", "FORM_ACTIVE", true,
       "junkmore"},
      {"terminal, plain: delimiter, high and control characters", "a\\b\xC8\tc\x01\x7F\xF5",
       "TERMINAL", false,
       "a - b\xC8"
       "c\x7F\xF5"},
      {"form, plain: delimiter kept, high characters dropped", "a\\b\xC8\tc\r\nd", "FORM_ACTIVE",
       false, "a\\bcd"},
      {"terminal, plain: CR LF as CR, not before a position tag", "a\r\nb\r\n<Position,1>\b",
       "TERMINAL", false, "a\rb<Position,1><ATF @=-9>"},
      {"form, plain: backspace dropped", "<FORM x\b", "FORM_ACTIVE", false, "<FORM x"},
  };
  // Fresh settings for each case, so orvikEngine is the only setting that differs between them.
  for (const FilterCase& c : cases) {
    ClientSettings settings;
    settings.orvikEngine = c.orvikEngine;
    EXPECT_EQ(RxTextFilter(c.rx, std::string_view(c.mode) == "TERMINAL", settings), c.filtered)
        << c.name;
  }
}

// The first "<FORM" with a blank is not taken as the form tag; everything before "<FORM," with the
// configured comma is dropped.
TEST(RxTextFilterTest, FormTagNeedsTheTagSeparator) {
  ClientSettings settings;
  settings.tagSeparator = ',';
  EXPECT_EQ(RxTextFilter("a<FORM TYPE=MENU>b<FORM,TYPE=MENU>", false, settings),
            "<FORM,TYPE=MENU>");
}

// The delimiter's first character is replaced by rxDelimTerm in terminal text, and a backslash is
// no longer treated as the delimiter. An empty delimiter replaces nothing.
TEST(RxTextFilterTest, OwnDelimiterAndTerminalText) {
  ClientSettings settings;
  settings.orvikEngine = false;
  settings.rxDelimiter = "~x";  // only its first character counts
  settings.rxDelimTerm = "::";
  EXPECT_EQ(RxTextFilter("a~b\\c", true, settings), "a::b\\c");
  settings.rxDelimiter = "";
  EXPECT_EQ(RxTextFilter("a~b", true, settings), "a~b");
}

}  // namespace
}  // namespace orvik::client
