// The rows of a data-entry screen on the raster: labels, entry controls, the form header.

#include <cmath>

#include "client/core/base/colours.h"
#include "client/core/base/string_works.h"
#include "client/core/entry/entry_controls.h"
#include "client/core/form/form_layout.h"
#include "client/core/markup/markup.h"
#include "client/core/markup/value_decode.h"
#include "client/core/screen/entry_attributes.h"
#include "engine/functions/numbers.h"
#include "engine/functions/text.h"
#include "engine/functions/vb_error.h"

namespace orvik::client {
namespace {

// Above this label number, growing the menu's label list raises a developer warning; reusing
// labels already made never warns.
constexpr std::int32_t kRunawayLabels = 130;
// The band of a long label on the default form style.
constexpr std::int32_t kPaleYellow = Rgb(255, 255, 192);

}  // namespace

// Places the label row's label control, numbered by the row's entry attribute. The list of labels
// grows as needed and is never shrunk here.
void FunctionLayout::PlaceLabel(std::int32_t row) {
  EntrySpecTable& spec = p_.model.entrySpec;
  ShellContext& context = p_.shell.Context();
  MenuControls& menu = p_.controls.menu;
  const std::int32_t n = LongOf(spec.Get(row, attr::kEntry));
  // Labels are numbered from 1, so 0 or less cannot name one.
  if (n < 1) throw VbError(vberr::kSubscriptOutOfRange);
  // Holds whether new labels were made, which is what the runaway warning checks.
  const bool loads = static_cast<std::int32_t>(menu.items.size()) < n;
  while (static_cast<std::int32_t>(menu.items.size()) < n) {
    ControlRecord label;
    label.index = static_cast<std::int32_t>(menu.items.size()) + 1;
    menu.items.push_back(label);
  }
  if (loads && n > kRunawayLabels) {
    context.DevBox("WARNING: possible runaway generation of label objects, now " +
                   std::to_string(menu.items.size()) + " of them");
  }
  ControlRecord& label = *menu.Item(n);
  label.caption = spec.Get(row, attr::kValue);
  label.tag = std::to_string(row);
  label.left = Val(spec.Get(row, attr::kLeft)) * context.cellWidth;
  label.top = Val(spec.Get(row, attr::kTop)) * LinePitch();
  // The label gets a background only when that style slot is set.
  label.opaque = !Style(13).empty();
  label.border = false;
  label.backColour = LongOf(Val(Style(13)));
  label.font = FormFont{Style(9), Val(Style(8)), SafeBool(Style(11)), false, SafeBool(Style(14))};
  label.foreColour = LongOf(Val(Style(10)));
  label.wordWrap = false;
  label.height = LinePitch();
  const std::string& width = spec.Get(row, attr::kWidth);
  // AUTO sizes the label to its caption.
  if (width == "AUTO") {
    SizeLabelToText(label, p_.window);
    // On the fdefault style, a caption of 77 characters or more gets a pale yellow band behind it.
    if (LowerCase(p_.model.layout.msFormStyle) == "fdefault" && label.caption.size() >= 77) {
      label.opaque = true;
      label.backColour = kPaleYellow;
    }
  } else if (width == "LINE") {
    SizeLabelToText(label, p_.window);
    label.opaque = false;
    label.backColour = QBColor(9);
  } else {
    label.width = Val(width) * context.cellWidth;
    label.font.underline = false;
    label.opaque = false;
  }
  // SizeLabelToText sets the height to the measured text, so the line pitch is set again
  // afterwards.
  label.height = LinePitch();
  label.visible = true;
}

// Creates or reuses the control for the row's entry number, then sets its geometry, style, lock
// state and value.
void FunctionLayout::PlaceEntry(std::int32_t row) {
  ScreenModel& m = p_.model;
  EntrySpecTable& spec = m.entrySpec;
  ShellContext& context = p_.shell.Context();
  const ClientSettings& settings = context.settings;
  const std::int32_t e = LongOf(spec.Get(row, attr::kEntry));
  // Entry 0 is allowed here, unlike labels.
  if (e < 0) throw VbError(vberr::kSubscriptOutOfRange);
  const bool newScreen =
      m.states.msFormState == state::kFunction || m.states.msFormState == state::kRefresh;
  // A number past the highest so far grows the control list to e+1. On a new screen the entry is
  // set up again; an update reuses the existing control as it is.
  if (e > m.items.lastEntryNumber) {
    m.items.lastEntryNumber = e;
    p_.controls.entries.resize(static_cast<std::size_t>(e) + 1);
    CtlEntrySet(p_, s_, row, e);
  } else if (newScreen) {
    if (!HasEntryControl(p_.controls, e))
      p_.controls.entries.resize(static_cast<std::size_t>(e) + 1);
    CtlEntrySet(p_, s_, row, e);
  }
  ControlRecord& control = EntryControl(p_.controls, e);
  const std::string& type = spec.Get(row, attr::kType);
  control.tag = std::to_string(row);
  control.font =
      FormFont{Style(17), Val(Style(16)), SafeBool(Style(19)), SafeBool(Style(20)), false};
  control.left = Val(spec.Get(row, attr::kLeft)) * context.cellWidth;
  control.top = Val(spec.Get(row, attr::kTop)) * LinePitch();
  control.height = LinePitch();
  double w = Val(spec.Get(row, attr::kWidth));
  // A width of 0 defaults to 3 cells for a check box and 8 otherwise. Any width of 3 or less gets
  // half a cell more, so 2 becomes 2.5 cells.
  if (w == 0) w = type == item::kCheck ? 3 : 8;
  if (w <= 3) w += 0.5;
  control.width = w * context.cellWidth;
  if (type == item::kTextBox) {
    control.maxLength = LongOf(Val(spec.Get(row, attr::kMaxLength)));
    if (!spec.Alignment(row).empty())
      control.alignment = static_cast<TextAlign>(std::clamp(LongOf(spec.Alignment(row)), 0, 2));
    control.caption.clear();
    control.backColour = LongOf(Val(Style(21)));
    control.foreColour = LongOf(Val(Style(18)));
  } else if (type == item::kCombo) {
    // A combo gets two cells beyond its spec width.
    control.width += 2 * context.cellWidth;
    control.list.clear();
  } else if (type == item::kCommand) {
    control.caption.clear();
  } else {
    control.value = 0;
  }
  std::string value = spec.Get(row, attr::kValue);
  // A value starting with the change mark flags the control as changed by the server, and the mark
  // is removed.
  control.changedByServer = value.starts_with(kChangeMark);
  if (control.changedByServer) value = value.substr(kChangeMark.size());
  const std::string etype = spec.Get(row, attr::kEntryType);
  // A value holding the receive delimiter turns entry type ±1 into ±3, keeping the sign: -1
  // becomes -3. The row is rewritten, so the code below reads the new type.
  if (value.find(settings.rxDelimiter) != std::string::npos && std::abs(Val(etype)) == 1)
    spec.Set(row, attr::kEntryType, std::to_string(LongOf(Val(etype) * 3)));
  const std::int32_t kind = LongOf(std::abs(Val(spec.Get(row, attr::kEntryType))));
  const double f = Val(spec.Get(row, attr::kField));
  const bool text = type == item::kTextBox || type == item::kCombo;
  // Field below 80 with a nonzero kind: text and combo controls are unlocked.
  if (f < 80 && kind != 0) {
    if (text) control.locked = false;
  } else if (!text) {
    control.enabled = false;
  } else if (spec.Get(row, attr::kAction) != "0" || f > 1) {
    control.locked = true;
  } else {
    context.DevBox(kNominateLockWarning, BoxIcon::kExclamation);
    control.locked = false;
  }
  PlaceEntryValue(row, e, value);
  // A negative entry type disables the control after its value is placed.
  if (Val(spec.Get(row, attr::kEntryType)) < 0) control.enabled = false;
  control.visible = true;
  // A background equal to QBColor(14) is replaced with the control's plain colour.
  if (control.backColour == QBColor(14)) control.backColour = PlainColour(control);
}

// Puts the value into the control by its type. Entry kinds 3 and 4 split the value at the receive
// delimiter: the code goes into the control and the text after it goes into a description label.
void FunctionLayout::PlaceEntryValue(std::int32_t row, std::int32_t e, const std::string& value) {
  EntrySpecTable& spec = p_.model.entrySpec;
  const ClientSettings& settings = p_.shell.Context().settings;
  ControlRecord& control = EntryControl(p_.controls, e);
  const std::string& type = spec.Get(row, attr::kType);
  const std::int32_t kind = LongOf(std::abs(Val(spec.Get(row, attr::kEntryType))));
  // A check box is 0 only when the value reads as numeric 0, else 1. For a combo, the list is
  // cleared only when the value holds the GUIPLUS delimiter.
  const auto put = [&](const std::string& v) {
    if (type == item::kCheck) {
      control.value = Val(v) == 0 ? 0 : 1;
    } else if (type == item::kCombo) {
      if (!settings.guiPlusDelimiter.empty() &&
          v.find(settings.guiPlusDelimiter) != std::string::npos)
        control.list.clear();
      ComboListSet(p_, v, e);
    } else {
      control.caption = v;
    }
  };
  // Kinds other than 3 and 4 take the whole value and get no description label.
  if (kind != 3 && kind != 4) {
    put(value);
    return;
  }
  ControlRecord& label = DescriptionLabel(p_, s_, e);
  label.font = FormFont{Style(25), Val(Style(24)), SafeBool(Style(27)), SafeBool(Style(28)), false};
  label.foreColour = LongOf(Val(Style(26)));
  label.backColour = LongOf(Val(Style(29)));
  label.opaque = !Style(29).empty();
  label.wordWrap = false;
  // The combo's narrative is its description: the code alone goes into the box.
  put(std::string(TextBefore(value, settings.rxDelimiter)));
  const std::string description(TextAfter(value, settings.rxDelimiter));
  // A blank description hides the label, unless it is showing "ERROR!", which stays visible.
  if (!TrimBlanks(description).empty()) {
    label.caption = " " + description + " ";
    label.visible = true;
    label.front = true;
  } else if (label.caption != "ERROR!") {
    label.visible = false;
  }
  // The description sits just right of the control, 5% of its height lower.
  label.left = control.left + control.width;
  label.top = control.top + 0.05 * control.height;
  SizeLabelToText(label, p_.window);
  // Sizing sets the height from the text, so it is then matched to the control.
  label.height = control.height;
}

// Lays the three header captions across the form's width.
void FunctionLayout::PlaceFormHeader(std::int32_t row) {
  ScreenStates& st = p_.model.states;
  // An update leaves the header as it was; only FUNCTION and REFRESH redraw it.
  if (st.msFormState != state::kFunction && st.msFormState != state::kRefresh) return;
  EntrySpecTable& spec = p_.model.entrySpec;
  std::array<ControlRecord, 3>& h = p_.controls.formHeader;
  const double width = p_.surface.ScaleWidth();
  for (ControlRecord& label : h) {
    label.top = 0;
    label.height = p_.shell.CellHeight() * 1.3;
  }
  // The width splits as 1/5, 3/5 and the rest: with a width of 1000 the labels span 0–200, 200–800
  // and 800–1000.
  h[0].left = 0;
  h[0].width = width / 5;
  h[1].left = h[0].width;
  h[1].width = 3 * width / 5;
  h[2].left = h[1].left + h[1].width;
  h[2].width = width - h[2].left;
  h[0].caption = spec.Get(row, attr::kHeaderLine1) + "  ";
  h[1].caption = spec.Get(row, attr::kHeaderLine2);
  // When show codes is checked, the middle caption also gets the pick program.
  if (p_.controls.menu.showCodes.value == 1) h[1].caption += ", " + p_.model.layout.msPickProgram;
  h[2].caption = "  " + spec.Get(row, attr::kHeaderLine3);
  for (ControlRecord& label : h) label.visible = true;
}

}  // namespace orvik::client
