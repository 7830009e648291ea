/*
 * Builds the text the session sends to the client: values made safe to show, terminal frames, the
 * query and SHOW forms, and grid fills. ShownText guards every value placed in a frame, form label
 * or grid cell, so user data cannot open a tag. TerminalFrame wraps a screen body between the
 * terminal marker and the end of transmission. A query form is opened once by QueryForm and then
 * refreshed by QueryFormRefresh. GridRows fills the grid of either form.
 */
#include "engine/session/screen_markup.h"

#include "engine/functions/text.h"

namespace orvik {

std::string ShownText(std::string_view value) {
  std::string out;
  // One extra byte for every eight leaves room for inserted blanks without regrowing in most
  // cases.
  out.reserve(value.size() + value.size() / 8);
  for (std::size_t i = 0; i < value.size(); ++i) {
    // For example, "<b>" comes out as "< b>", while "< x" and a trailing "<" are left as they are.
    out.push_back(value[i]);
    // Every tag the client reads opens with it, the two markers too; one a blank follows
    // names no tag already.
    if (value[i] == '<' && i + 1 < value.size() && value[i + 1] != ' ') out.push_back(' ');
  }
  return out;
}

std::string TerminalFrame(std::string_view body) {
  return std::string(protocol::kTerminal) + std::string(body) +
         std::string(protocol::kEndOfTransmission);
}

std::string ListFrame(std::string_view title, std::string_view names, bool gui) {
  std::string text = std::string(title) + std::string(kCrLf) + std::string(kCrLf);
  // Each attribute mark in the list of names starts a new line. The names are made safe first.
  for (char c : ShownText(names)) {
    if (c == kAttributeMark) {
      text += kCrLf;
    } else {
      text.push_back(c);
    }
  }
  // A character terminal gets plain text, and the graphical client gets it framed, placed at the
  // top and followed by a prompt.
  if (!gui) return text;
  return std::string(protocol::kTerminal) + "<ATF @=-1><POSITION TOP=1 LEFT=0>" + text +
         std::string(kCrLf) + std::string(kCrLf) + ":" + std::string(protocol::kEndOfTransmission);
}

std::string ProcessListFrame(std::string_view report) {
  return TerminalFrame("<ATF @=-1><POSITION TOP=0 LEFT=0>LISTU" + std::string(kCrLf) +
                       std::string(report));
}

std::string QueryQuitFrame() {
  return TerminalFrame(
      "<ATF @=-1><POSITION LEFT=1 TOP=1>Quit from query output"
      "<POSITION LEFT=1 TOP=2>:<POSITION LEFT=2 TOP=2>");
}

// The colour of a message ends with it: the prompt after it, and what the user types there,
// are drawn on the screen's own white.
std::string QueryEndFrame() {
  return TerminalFrame(
      "<ATF @=-1><ATF @=-37><POSITION LEFT=1 TOP=1>No more records in this query.<ATF @=-40>"
      "<POSITION LEFT=1 TOP=3>:<POSITION LEFT=2 TOP=3>");
}

std::string QueryErrorFrame(std::string_view message) {
  return TerminalFrame("<ATF @=-1><ATF @=-37><POSITION LEFT=1 TOP=1>ERROR: " + ShownText(message) +
                       "<ATF @=-40><POSITION LEFT=1 TOP=3>:<POSITION LEFT=2 TOP=3>");
}

std::string ShowEndFrame() {
  return TerminalFrame("<ATF @=-1><POSITION LEFT=1 TOP=2>:<POSITION LEFT=2 TOP=2>");
}

std::string GridCell(std::string_view value) {
  std::string out = ShownText(value);
  for (char& c : out) {
    // Backslashes become slashes because GridRows uses a backslash between cells. "a\b" shows as
    // "a/b".
    if (c == '\\') c = '/';
  }
  return out;
}

std::string QueryForm(std::string_view query, std::string_view cursorTag) {
  const std::string crlf(kCrLf);
  const std::string shown = ShownText(query);
  // The query appears twice: as the label, and again after the cursor tag.
  return "<FORM SCREEN=FULL TYPE=FUNCTION><FORMHEADER>Query,Page1,TCL"
         "<PROGRAM NAME=TCLQUERYVBGUI><POSITION TOP=3 LEFT=1><LABEL>" +
         shown +
         "<POSITION TOP=3 LEFT=100><TEXTBOX ACTION=0><POSITION TOP=4 LEFT=1>Enter for next "
         "record, q or x to exit this query." +
         std::string(cursorTag) + shown + "<GRID TYPE=READONLY TOP=5 ACTION=1>" + crlf +
         "<COLUMN WIDTH=6 ETYPE=0>Attr" + crlf + "<COLUMN WIDTH=65 ETYPE=0 ALIGN=LEFT>Data" + crlf;
}

std::string QueryFormRefresh(int page) {
  return "<REFRESH><FORMHEADER>Query,Page" + std::to_string(page) + ",TCL";
}

std::string ShowForm(std::string_view table, std::string_view items, std::string_view countTag) {
  std::string text =
      "<FORM SCREEN=FULL TYPE=FUNCTION><FORMHEADER>Query,SHOW " + std::string(table) +
      ",TCL<PROGRAM NAME=TCLQUERYVBGUI><POSITION TOP=3 LEFT=1>SHOW " + std::string(table) +
      "  ... press enter to return to TCL.<POSITION TOP=3 LEFT=100><TEXTBOX "
      "ACTION=0>" +
      std::string(countTag) + "Count = " + std::string(items) + " items.";
  // Each grid and column tag goes on its own line.
  for (const char* line :
       {"<GRID TYPE=READONLY TOP=5 ACTION=1>", "<COLUMN WIDTH=5>Att", "<COLUMN WIDTH=9>Type",
        "<COLUMN WIDTH=4>Key", "<COLUMN WIDTH=2>MV", "<COLUMN WIDTH=5>Conv",
        "<COLUMN WIDTH=60 ALIGN=LEFT>Dict Description(s)"}) {
    text += std::string(line) + std::string(kCrLf);
  }
  return text;
}

std::string GridRows(const std::vector<std::vector<std::string>>& rows,
                     std::string_view separator) {
  const std::string crlf(kCrLf);
  std::string text = "<GRIDFILL>" + crlf;
  for (const std::vector<std::string>& row : rows) {
    text += "<DATA>";
    for (std::size_t i = 0; i < row.size(); ++i) {
      // Cells are joined by the separator and a backslash. Form passes an empty separator, so its
      // rows read name\value.
      if (i) text += std::string(separator) + "\\";
      text += GridCell(row[i]);
    }
    text += crlf;
  }
  // The fill ends by placing the cursor back on the textbox before the end of transmission.
  return text + "</GRIDFILL>" + crlf + "<POSITION TOP=3 LEFT=100>" +
         std::string(protocol::kEndOfTransmission);
}

}  // namespace orvik
