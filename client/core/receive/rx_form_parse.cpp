/*
 * Prepares the screen model for one received form, menu or terminal text. RXFormParse resets the
 * item and sub-action tables when a menu or function screen (or terminal state) begins, reads the
 * first real FORM tag into the layout and shell separators, and then chooses the path: MenuRows
 * fills item rows itself, terminal state keeps the raw text, and every other form goes to the form
 * item parser. ReadFormTag must run before MenuRows, since the menu reading uses the tag separator
 * it sets.
 */
#include "client/core/receive/rx_form_parse.h"

#include <algorithm>
#include <string>

#include "client/core/markup/markup.h"
#include "client/core/markup/tag_attribute.h"
#include "client/core/receive/form_items.h"
#include "client/core/screen/entry_attributes.h"
#include "engine/functions/numbers.h"
#include "engine/functions/text.h"

namespace orvik::client {
namespace {

constexpr std::string_view kFormTag = "<FORM";
constexpr std::string_view kFormHeaderStart = "<FORMHE";

// Menus have at most 40 lines: from the 41st item on, the end marker takes the last item's
// place instead of following it.
constexpr std::int32_t kMenuEndRowLimit = 41;

// Only row 1 of the item table is cleared for a terminal; menu and function screens clear every
// row, attributes 1 to 12, and set each sub-action row to 1 and 0.
void ResetForNewScreen(ScreenModel& m, ShellContext& shell) {
  const State& kind = m.states.msFormState;
  if (kind == state::kTerminal) {
    m.subActions.Set(0, 1, 1);
    m.subActions.Set(1, 1, 1);
    m.subActions.Set(0, 2, 0);
    m.subActions.Set(1, 2, 0);
    for (std::int32_t a = 1; a <= 12; ++a) m.entrySpec.Set(1, a, "");
    return;
  }
  if (kind != state::kMenu && kind != state::kFunction) return;
  FormLayout& layout = m.layout;
  // A condensed layout is turned back into the normal cell width and the bold Courier New font
  // before the new screen is laid out.
  if (layout.mbCondensed) {
    layout.mCX = LongOf(static_cast<double>(shell.cellWidth));
    layout.mbCondensed = false;
    layout.firstEntryBold = true;
    layout.font = FormFont{"Courier New", 9.75, true};
  }
  m.subActions.Set(0, 1, 1);
  m.subActions.Set(0, 2, 0);
  for (std::int32_t row = 1; row <= kEntryRows; ++row) {
    m.subActions.Set(row, 1, 1);
    m.subActions.Set(row, 2, 0);
    for (std::int32_t a = 1; a <= 12; ++a) m.entrySpec.Set(row, a, "");
  }
  ClientSettings& settings = shell.settings;
  if (!settings.appPasswordPrompt.empty()) {
    // A real form ends the application's password dialogue.
    settings.appPasswordPrompt.clear();
    settings.declareGui = false;
  }
}

// The FORM tag's body, upper-cased; sets the tag separator.
std::string ReadFormTag(std::string_view text, std::size_t at, ScreenModel& m,
                        ShellContext& shell) {
  // With no ">" the body runs to the end of the text instead of failing.
  const std::size_t close = std::min(text.find('>', at), text.size());
  std::string body = UpperCase(text.substr(at + 1, close - at - 1));
  // The body starts after the "<", so the separator is looked for just past the word FORM.
  const char separator = SeparatorAfter(body, 0, kFormTag.size() - 1);
  shell.settings.tagSeparator = separator;
  // Commas become blanks so TagAttribute reads comma-separated attributes as it reads
  // blank-separated ones.
  if (separator == ',') std::replace(body.begin(), body.end(), ',', ' ');

  FormLayout& layout = m.layout;
  layout.msFormScreen = TagAttribute(body, "SCREEN") == "BOX" ? "BOX" : "FULL";
  if (layout.msFormScreen == "BOX") {
    // A box value that reads as 0 takes its default: SCREEN=BOX with WIDTH=0 gives width 55.
    const auto boxValue = [&](std::string_view key, std::int32_t fallback) {
      const std::int32_t n = LongOf(TagAttribute(body, key));
      return n == 0 ? fallback : n;
    };
    layout.mnBoxTop = boxValue("TOP", 4);
    layout.mnBoxLeft = boxValue("LEFT", 17);
    layout.mnBoxWidth = boxValue("WIDTH", 55);
    layout.mnBoxHeight = boxValue("HEIGHT", 14);
  }
  layout.mbGuiPlus =
      TagAttribute(body, "GUIPLUS") == "TRUE" || shell.settings.displayMode == "GUIPLUS";
  layout.msFormStyle = TagAttribute(body, "STYLE");
  layout.msGridType = layout.mbGuiPlus ? "GUIPLUS" : "INTEG";
  return body;
}

// One menu row per tag, from the first "<" on.
void MenuRows(std::string_view text, ScreenModel& m, ShellContext& shell) {
  EntrySpecTable& spec = m.entrySpec;
  FormLayout& layout = m.layout;
  layout.mbMenuHeader = false;
  const bool commas = shell.settings.tagSeparator == ',';
  std::int32_t row = 0;
  std::string lastBody;
  for (const MarkupItem& item : MarkupItems(text)) {
    // Rows run from 1 to kEntryRows; items past the table's last row are dropped.
    if (row == kEntryRows) break;
    ++row;
    const std::string body = TagBody(item.body, commas);
    const std::string tail(item.tail);
    const std::string_view word = FirstWord(body);
    // COLUMN is tested before the general "C" case so that it counts a column instead of becoming
    // a choice row.
    if (body == "COLUMN") {
      spec.Set(row, attr::kType, "COLUMN");
      ++layout.mnColumns;
    } else if (body == "H") {
      spec.Set(row, attr::kType, "H");
      spec.Set(row, attr::kValue, tail);
    } else if (body == item::kFormHeader) {
      spec.Set(row, attr::kType, std::string(item::kFormHeader));
      // The header's tail holds up to three comma-separated lines, put in three consecutive
      // attributes.
      for (std::int32_t n = 1; n <= 3; ++n)
        spec.Set(row, attr::kMenuHeaderLine1 + n - 1, shell.fns.Field(tail, ",", n));
      layout.mbMenuHeader = true;
    } else if (word == "PROGRAM") {
      spec.Set(row, attr::kType, "PROGRAM");
      layout.msProgramPrevious = layout.msPickProgram;
      layout.msPickProgram = TagAttribute(body, "NAME");
    } else if (body == "ALT_SELECT" || body == "A") {
      spec.Set(row, attr::kType, "A");
      spec.Set(row, attr::kValue, tail);
    } else if (body.starts_with('C')) {
      spec.Set(row, attr::kType, "C");
      spec.Set(row, attr::kAction, TagAttribute(body, "ACTION"));
      spec.Set(row, attr::kMenuProgram, TagAttribute(body, "PROGRAM"));
      spec.Set(row, attr::kValue, tail);
    } else if (word.starts_with('L')) {
      spec.Set(row, attr::kType, "L");
      spec.Set(row, attr::kValue, tail);
      const std::string top = TagAttribute(body, "TOP");
      spec.Set(row, attr::kTop, top);
      spec.Set(row, attr::kLeft, TagAttribute(body, "LEFT"));
      const std::string width = TagAttribute(body, "WIDTH");
      spec.Set(row, attr::kWidth, width.empty() ? "20" : width);
      // A label on the top line (TOP 0 or less than 0.5) also marks the menu as having a header.
      if (Val(top) < 0.5) layout.mbMenuHeader = true;
    } else {
      spec.Set(row, attr::kType, body);
    }
    lastBody = body;
  }
  // Example: 40 rows put END in row 41, 41 rows write END over row 41's type, and no items at all
  // put END in row 1.
  if (lastBody == item::kEnd || row == kEntryRows) return;
  spec.Set(row < kMenuEndRowLimit ? row + 1 : row, attr::kType, std::string(item::kEnd));
}

}  // namespace

std::size_t FindFormTag(std::string_view text) {
  for (std::size_t at = FindNoCase(text, kFormTag); at != std::string_view::npos;
       at = FindNoCase(text, kFormTag, at + 1)) {
    // Matches starting "<FORMHE" are skipped, so "<FORMHEADER>" before "<FORM MENU>" yields the
    // second.
    if (!EqualsNoCase(text.substr(at, kFormHeaderStart.size()), kFormHeaderStart)) return at;
  }
  return std::string_view::npos;
}

void RXFormParse(std::string_view text, ScreenModel& m, ShellContext& shell) {
  m.layout.mnColumns = 1;
  if (FindNoCase(text, "<POSITION,") != std::string_view::npos ||
      FindNoCase(text, "<ATF,") != std::string_view::npos) {
    shell.settings.positionSeparator = ',';
  }
  ResetForNewScreen(m, shell);

  const std::size_t formAt = FindFormTag(text);
  const std::string body =
      formAt == std::string_view::npos ? std::string() : ReadFormTag(text, formAt, m, shell);
  // Any "MENU" in the upper-cased body, attribute values included, takes the menu path.
  if (body.find("MENU") != std::string::npos) {
    MenuRows(text, m, shell);
    return;
  }
  if (m.states.msState == state::kTerminal) {
    m.texts.msData = std::string(text);
    m.texts.msDialog.clear();
    m.texts.msDialogType.clear();
    return;
  }
  std::string items(text);
  FormItemsFunction(items, m, shell);
}

}  // namespace orvik::client
