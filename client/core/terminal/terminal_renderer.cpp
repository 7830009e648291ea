/*
 * Draws the engine's terminal transmission (the model's msData) onto the form's surface and onto a
 * raster kept in step with it. Draw walks the text, handing each tag to Tag and each run between
 * tags to PrintRun or, after a FORMHEADER tag, to FormHeader. Tags change the shared state: the
 * cursor (cursorX_, cursorY_, where the next run starts), the print position (currentX_,
 * currentY_), the colours, the font and the dialogue line. Every fill, scroll and clear goes
 * through Box, Scroll and ClearForm, which touch surface and raster alike. CursorSize must have
 * measured the character cell before anything is placed; entering terminal mode does that.
 */
#include "client/core/terminal/terminal_renderer.h"

#include "client/core/screen/entry_attributes.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "client/core/base/colours.h"
#include "client/core/markup/markup.h"
#include "client/core/markup/tag_attribute.h"
#include "client/core/monitor/warning_outlets.h"
#include "client/core/settings/settings_parse.h"
#include "client/core/settings/style_parse.h"
#include "engine/functions/numbers.h"
#include "engine/functions/text.h"

namespace orvik::client {
namespace {

// The only line break PrintRun acts on; line feeds are turned into it first.
constexpr char kCr = '\r';
// Put right after the ACTIONCODE tag's '>' in Draw, so it prints as text on the dialogue line.
constexpr std::string_view kActionCodePrompt = "Please Enter your Action Code -->";
constexpr std::string_view kLoggedOffBox =
    "You have neatly and cleanly logged off\r\nfrom your server.  TTFN";
// The condensed font's size is the normal size divided by this.
constexpr double kCondensedRatio = 1.667;
// Lines 0 to 24 carry text; below 24.5 lines the screen scrolls.
constexpr double kLastLine = 24;
constexpr double kScrollLimit = 24.5;
// The columns of a terminal line.
constexpr double kTerminalColumns = 80;

// Cursor positions are kept in whole twips after each printed run and each rub-out.
double Whole(double twips) { return std::round(twips); }

}  // namespace

TerminalRenderer::TerminalRenderer(TerminalSurface& surface, ScreenModel& model,
                                   FormControls& controls, ShellServices& shell,
                                   TerminalEvents& events)
    : surface_(surface), model_(model), controls_(controls), shell_(shell), events_(events) {}

// The character cell comes from the model's layout, set by CursorSize and, for the width alone, by
// Condense.
std::int32_t TerminalRenderer::CharWidth() const { return model_.layout.mCX; }
std::int32_t TerminalRenderer::CharHeight() const { return model_.layout.mCY; }

// Gives the raster the surface's size, the current character cell and the back colour; it follows
// every change of the cell.
void TerminalRenderer::ResetRaster() {
  raster_.Reset(surface_.ScaleWidth(), surface_.ScaleHeight(), CharWidth(), CharHeight(),
                backColour_);
}

// Starts from the cell width over 12 in integer division (a 200-twip cell gives size 16), then
// shrinks by half points.
void TerminalRenderer::CursorSize() {
  FormFont& font = model_.layout.font;
  font.size = LongOf(static_cast<double>(shell_.Context().cellWidth)) / 12;
  CharMetrics metrics = surface_.Measure(font);
  // On a screen wider than 4:3 a font sized by the cell's width is too tall for the 26 lines,
  // and a font whose characters are a little wider than its size says would cut the last of
  // the 80 columns: it is made smaller until a line fits the cell's height and 80 characters
  // the form's width.
  const double columnsWidth = surface_.ScaleWidth() / kTerminalColumns;
  // Stops at size 1 even if still too big, so the loop always ends. Example: a 9600-twip form
  // gives 120-twip columns, so a font measuring 125 wide steps down.
  while ((metrics.height > shell_.CellHeight() || metrics.width > columnsWidth) && font.size > 1) {
    font.size -= 0.5;
    metrics = surface_.Measure(font);
  }
  // The cursor is drawn the shell's cell height tall, not mCY, so it spans the full line cell.
  model_.layout.mCX = LongOf(metrics.width);
  model_.layout.mCY = LongOf(metrics.height);
  ResetRaster();
  surface_.SetCursor(cursorX_, cursorY_, CharWidth(), shell_.CellHeight(), cursorVisible_);
}

// Only the print position returns to the top left; the cursor stays where it was.
void TerminalRenderer::ClearForm() {
  surface_.Clear(backColour_);
  raster_.Clear(backColour_);
  currentX_ = currentY_ = 0;
}

// Every filled rectangle goes to surface and raster alike, keeping them in step.
void TerminalRenderer::Box(double x1, double y1, double x2, double y2, std::int32_t colour) {
  surface_.FillRect(x1, y1, x2, y2, colour);
  raster_.Fill(x1, y1, x2, y2, colour);
}

// The cursor moves up with the text, but the print position is reset to the top left, so callers
// set it again afterwards.
void TerminalRenderer::Scroll(double dy) {
  surface_.ScrollUp(dy, backColour_);
  raster_.ScrollUp(dy, backColour_);
  currentX_ = currentY_ = 0;
  cursorY_ -= dy;
}

// Draw calls this only while the form state is terminal, and the state is set to update at the
// end, so it runs once per switch into terminal mode.
void TerminalRenderer::EnterTerminalMode() {
  CursorSize();
  cursorVisible_ = true;
  cursorX_ = cursorY_ = 0;
  foreColour_ = kBlack;
  cellColour_ = kWhite;
  backColour_ = kWhite;
  events_.EnterTerminalMode();
  for (ControlRecord* button : {&controls_.fnScreenPrint, &controls_.fnSearch, &controls_.fnFile,
                                &controls_.fnQuit, &controls_.fnExit}) {
    button->visible = false;
  }
  controls_.fnQuitIsCancel = true;
  formHeaderShown_ = false;
  for (ControlRecord& label : controls_.formHeader) label.visible = false;
  model_.states.msFormState = state::kUpdate;
}

// True when the text holds the configured log-off response (ignored when empty) or the <APPOFF_OK>
// marker, either in any case; Draw then draws nothing of it.
bool TerminalRenderer::LoggedOff(const std::string& data) {
  const std::string& response = shell_.Context().settings.appOffResponse;
  if ((response.empty() || FindNoCase(data, response) == std::string::npos) &&
      FindNoCase(data, "<APPOFF_OK>") == std::string::npos) {
    return false;
  }
  shell_.Context().dialogs.MessageBox(std::string(kLoggedOffBox), BoxButtons::kOk, BoxIcon::kNone);
  events_.LoggedOff();
  return true;
}

void TerminalRenderer::Draw() {
  // Colours saved by a dialogue-line tag in the previous transmission come back before this one
  // draws.
  if (coloursSaved_) {
    cellColour_ = cellColourSaved_;
    foreColour_ = foreColourSaved_;
    coloursSaved_ = false;
  }
  if (model_.states.msFormState == state::kTerminal) EnterTerminalMode();

  // A copy, so the action-code prompt inserted below never changes the model's text.
  std::string data = model_.texts.msData;
  if (LoggedOff(data)) return;
  // Only the first such tag gets the prompt: '<ACTIONCODE>' becomes '<ACTIONCODE>Please Enter your
  // Action Code -->'.
  if (const std::size_t tag = FindNoCase(data, "<ACTIONCODE"); tag != std::string::npos) {
    if (const std::size_t close = data.find('>', tag); close != std::string::npos)
      data.insert(close + 1, kActionCodePrompt);
  }
  // Judged on the whole text before any tag acts, and kept until terminal mode is entered again.
  if (FindNoCase(data, "<FORMHEADER") != std::string::npos) formHeaderShown_ = true;

  const ClientSettings& settings = shell_.Context().settings;
  // TagBody is told whether a comma can separate tags or positions in this configuration.
  const bool commas = settings.tagSeparator == ',' || settings.positionSeparator == ',';
  std::string_view previous;  // the name of the tag handled just before
  std::size_t at = 0;
  while (at < data.size()) {
    if (data[at] == '<') {
      const std::size_t close = data.find('>', at + 1);
      if (close == std::string::npos) {
        PrintRun(data.substr(at));  // a tag that never closes is text, and the last of it
        break;
      }
      std::string body = TagBody(std::string_view(data).substr(at + 1, close - at - 1), commas);
      // Entry tags become TEXTBOX, which Tag answers with false, so drawing stops at the first
      // entry field; a bare UPDATE becomes a FORM tag whose body holds UPDATE and so does not
      // clear.
      if (body.starts_with("ETYPE=") || FirstWord(body) == "NOMINATE") {
        body = "TEXTBOX ";
      } else if (body == "UPDATE") {
        body = "FORM TYPE=UPDATE";
      }
      at = close + 1;
      const std::string_view name = FirstWord(body);
      if (!Tag(name, body)) break;
      // Only the run right after a FORMHEADER or POSITION tag is treated differently, so no other
      // name is kept.
      previous = name == item::kFormHeader ? "FORMHEADER" : name == "POSITION" ? "POSITION" : "";
      continue;
    }
    // A run reaches to the next '<' or to the end of the text.
    const std::size_t next = std::min(data.find('<', at), data.size());
    std::string run = data.substr(at, next - at);
    at = next;
    if (previous == item::kFormHeader) {
      FormHeader(run);
    } else if (previous != "POSITION" || !formHeaderShown_ || termRow_ >= 3) {
      // The form-header labels cover lines 0 to 2: what is placed there is not drawn.
      PrintRun(std::move(run));
    }
    previous = "";
  }

  surface_.SetCursor(cursorX_, cursorY_, CharWidth(), shell_.CellHeight(), cursorVisible_);
  // The reply has been drawn, so the shell is told it no longer waits for one.
  shell_.SetAwaitingReply(false);
}

// Acts on one tag by its first word; unknown tags are passed over, and only the end and textbox
// tags return false, which stops Draw.
bool TerminalRenderer::Tag(std::string_view name, const std::string& body) {
  ShellContext& context = shell_.Context();
  ClientSettings& settings = context.settings;
  if (name == "AUTORX") {
    // Sends settings.eos back to the engine at once.
    shell_.Send(settings.eos);
  } else if (name == "INI") {
    // Settings and styles change mid-draw, so later tags in the same text already see them, such
    // as a new dialogLine.
    SettingsParse(body, settings, WarningOutlets(&context.dialogs, context.monitor));
  } else if (name == "STYLE") {
    StyleParse(body, context.styles, settings.tagSeparator, context.cellWidth);
  } else if (name == "FORM" || name == "REFRESH") {
    // Any FORM or REFRESH clears unless its body mentions UPDATE anywhere; CONDENSED=TRUE then
    // shrinks the font.
    if (body.find("UPDATE") == std::string::npos) ClearForm();
    if (TagAttribute(body, "CONDENSED") == "TRUE") Condense();
  } else if (name == item::kDoPopup) {
    const std::int32_t index = LongOf(TagAttribute(body, "INDEX"));
    const std::string block = model_.popups.Get(index);  // VbError 9 outside 1..5
    events_.OpenTerminalPopup(index, block);
  } else if (name == "ATF") {
    Atf(Val(TagAttribute(body, "@")));
  } else if (name == "POSITION") {
    Position(body);
  } else if (name == "HR") {
    // QBColor(4) line half a cell below the cursor's top, reaching 100 twips past both edges.
    const double y = cursorY_ + shell_.CellHeight() / 2;
    surface_.HorizontalLine(-100, surface_.ScaleWidth() + 100, y, QBColor(4));
  } else if (name == "ACTIONCODE") {
    // The prompt prints on row settings.dialogLine, one column in, in QBColor(4) over QBColor(14).
    DialogueLineColours(QBColor(4));
    cursorX_ = CharWidth();
    cursorY_ = static_cast<double>(settings.dialogLine) * CharHeight();
    termRow_ = 0;
    currentX_ = cursorX_;
    currentY_ = cursorY_;
  } else if (name == "MSGBOX") {
    DialogueLineColours(foreColour_);
    cursorX_ = 0;
    cursorY_ = static_cast<double>(settings.dialogLine) * CharHeight();
    // All 80 columns of the dialogue line are blanked before the message prints in QBColor(4) over
    // QBColor(14).
    Box(0, cursorY_, 80.0 * CharWidth(), cursorY_ + CharHeight(), kWhite);
    currentX_ = cursorX_;
    currentY_ = cursorY_;
    foreColour_ = QBColor(4);
  } else if (name == item::kEnd || name == item::kTextBox) {
    return false;
  }
  return true;
}

// The colours of the dialogue line last until the next transmission is drawn.
void TerminalRenderer::DialogueLineColours(std::int32_t fore) {
  coloursSaved_ = true;
  cellColourSaved_ = cellColour_;
  foreColourSaved_ = foreColour_;
  cellColour_ = QBColor(14);
  foreColour_ = fore;
}

// A font already condensed stays as it is: dividing again on every screen that asks for the
// condensed layout would shrink the text to nothing.
void TerminalRenderer::Condense() {
  if (model_.layout.mbCondensed) return;
  FormFont& font = model_.layout.font;
  // Example: size 15 becomes about 9. Only the width is measured again; the line height mCY stays.
  font.size /= kCondensedRatio;
  model_.layout.mbCondensed = true;
  model_.layout.mCX = LongOf(surface_.Measure(font).width);
  ResetRaster();
}

// TOP and LEFT count rows and columns: TOP=5 LEFT=10 with a 120 by 240 cell puts the cursor at x
// 1200, y 1200.
void TerminalRenderer::Position(const std::string& body) {
  termRow_ = LongOf(TagAttribute(body, "TOP"));
  cursorY_ = static_cast<double>(termRow_) * CharHeight();
  termCol_ = LongOf(TagAttribute(body, "LEFT"));
  cursorX_ = static_cast<double>(termCol_) * CharWidth();
  // A position on the dialogue line blanks that whole line first, wiping any earlier message
  // there.
  if (termRow_ == shell_.Context().settings.dialogLine)
    Box(0, cursorY_, surface_.ScaleWidth(), cursorY_ + CharHeight(), kWhite);
  currentX_ = cursorX_;
  currentY_ = cursorY_;
}

// Codes are the ATF tag's negative @ values; any code not listed here does nothing.
void TerminalRenderer::Atf(double code) {
  const bool trueColour = shell_.Context().settings.trueColor;
  const double width = surface_.ScaleWidth();
  if (code == -1) {
    ClearForm();
  } else if (code == -2) {
    cursorX_ = cursorY_ = currentX_ = currentY_ = 0;
  } else if (code == -3) {
    cursorX_ = currentX_;
    cursorY_ = currentY_;
    // -3 blanks from the print position to the end of its line and every line below it; -4 blanks
    // only to the line's end.
    Box(cursorX_, cursorY_, width, cursorY_ + shell_.CellHeight(), kWhite);
    Box(0, cursorY_ + CharHeight(), width, surface_.ScaleHeight(), kWhite);
  } else if (code == -4) {
    cursorX_ = currentX_;
    cursorY_ = currentY_;
    Box(cursorX_, cursorY_, width, cursorY_ + CharHeight(), kWhite);
  } else if (code == -9) {
    // A backspace never leaves the screen at its left edge.
    cursorX_ = std::max(currentX_ - CharWidth(), 0.0);
    currentX_ = cursorX_;
    surface_.SetCursor(cursorX_, cursorY_, CharWidth(), shell_.CellHeight(), cursorVisible_);
    Box(cursorX_, cursorY_, cursorX_ + CharWidth(), cursorY_ + CharHeight(), cellColour_);
  } else if (code == -33) {
    cellColour_ = kBlack;
  } else if (code == -34) {
    cellColour_ = QBColor(14);
  } else if (code == -35) {
    cellColour_ = trueColour ? Rgb(255, 127, 255) : QBColor(14);
  } else if (code == -36) {
    cellColour_ = Rgb(255, 127, 127);
  } else if (code == -37) {
    cellColour_ = Rgb(0, 255, 255);
  } else if (code == -38) {
    cellColour_ = Rgb(192, 255, 192);
  } else if (code == -39) {
    cellColour_ = trueColour ? Rgb(192, 192, 255) : QBColor(11);
  } else if (code == -40) {
    cellColour_ = kWhite;
  } else if (code == -41 || code == -57) {
    foreColour_ = kBlack;
  } else if (code <= -42 && code >= -47 && code == std::floor(code)) {
    // Example: -42 gives QBColor(6) and -47 gives QBColor(1); further down, -58 gives QBColor(14)
    // and -63 gives QBColor(9).
    foreColour_ = QBColor(static_cast<int>(code) + 48);
  } else if (code == -48 || code == -64) {
    foreColour_ = kWhite;
  } else if (code <= -58 && code >= -63 && code == std::floor(code)) {
    foreColour_ = QBColor(static_cast<int>(code) + 72);
  } else if (code == -100) {
    // Bold affects only text drawn from here on.
    model_.layout.font.bold = true;
  } else if (code == -101) {
    model_.layout.font.bold = false;
  } else if (code == -1001) {
    Condense();
    ClearForm();
  } else if (code == -1002) {
    // The font is measured again from the cell, undoing any condensing, before the clear.
    model_.layout.mbCondensed = false;
    CursorSize();
    ClearForm();
  }
}

void TerminalRenderer::PrintRun(std::string run) {
  // A line feed on its own (the engine's CR LF has already become CR) starts a line too.
  std::replace(run.begin(), run.end(), '\n', kCr);
  const double n = static_cast<double>(run.size());
  const std::size_t firstCr = run.find(kCr);
  const double cw = CharWidth();
  const double ch = CharHeight();
  if (firstCr == std::string::npos) {
    Box(cursorX_, cursorY_, cursorX_ + n * cw, cursorY_ + ch, cellColour_);
  } else if (firstCr + 1 == run.size()) {
    Box(cursorX_, cursorY_, cursorX_ + (n - 1) * cw, cursorY_ + ch, cellColour_);
  } else {
    const auto lines = static_cast<double>(std::count(run.begin(), run.end(), kCr) + 1);
    const double last = cursorY_ + (lines - 1) * ch;
    // Example: cursor at 4800 with 240-twip lines and 6 lines puts the last at 6000, past 5880, so
    // the scroll is 240.
    if (last > kScrollLimit * ch) Scroll(last - kLastLine * ch);
  }

  // Print: each line from the print position, a CR back to the left edge one line down.
  currentX_ = cursorX_;
  currentY_ = cursorY_;
  const FormFont& font = model_.layout.font;
  std::size_t from = 0;
  for (;;) {
    // 'ab\rc' prints ab from the cursor, then c at x 0 one line down, ending one cell in.
    const std::size_t cr = std::min(run.find(kCr, from), run.size());
    const std::string_view line = std::string_view(run).substr(from, cr - from);
    if (!line.empty()) {
      surface_.DrawText(currentX_, currentY_, line, font, foreColour_);
      raster_.Print(currentX_, currentY_, line, foreColour_);
      currentX_ += static_cast<double>(line.size()) * cw;
    }
    if (cr == run.size()) break;
    currentX_ = 0;
    currentY_ += ch;
    from = cr + 1;
  }
  cursorX_ = Whole(currentX_);
  cursorY_ = Whole(currentY_);

  if (cursorY_ > kScrollLimit * ch) {
    Scroll(cursorY_ - kLastLine * ch);
    cursorY_ = kLastLine * ch;
    currentY_ = cursorY_;
  }
}

void TerminalRenderer::FormHeader(std::string_view run) {
  const double width = surface_.ScaleWidth();
  Functions& fns = shell_.Context().fns;
  std::array<ControlRecord, 3>& labels = controls_.formHeader;
  // The three labels split the width 1:3:1; 9600 twips gives 1920, 5760 and 1920, and the last
  // takes whatever remains.
  labels[0].left = 0;
  labels[0].width = width / 5;
  labels[1].left = labels[0].width;
  labels[1].width = width * 3 / 5;
  labels[2].left = labels[1].left + labels[1].width;
  labels[2].width = width - labels[2].left;
  for (std::int32_t i = 0; i < 3; ++i) {
    ControlRecord& label = labels[static_cast<std::size_t>(i)];
    label.top = 0;
    label.height = 3.0 * CharHeight();  // over lines 0 to 2
    // Each label takes the matching comma field of the run as its caption.
    label.caption = fns.Field(run, ",", i + 1);
    label.visible = true;
  }
}

void TerminalRenderer::RubOutLeft() {
  // Nothing happens within one cell of the left edge. Unlike ATF -9, only the cursor moves back,
  // not the print position.
  if (cursorX_ < CharWidth()) return;
  cursorX_ = Whole(cursorX_ - CharWidth());
  surface_.SetCursor(cursorX_, cursorY_, CharWidth(), shell_.CellHeight(), cursorVisible_);
  Box(cursorX_, cursorY_, cursorX_ + CharWidth(), cursorY_ + shell_.CellHeight(), kWhite);
}

}  // namespace orvik::client
