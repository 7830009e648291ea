/*
 * Finds a form's entry controls by entry number, picks the control-array element each EntrySpec
 * row gets, and writes engine values into controls and their description labels. CtlEntrySet
 * counts used and loaded elements per kind, so it must run once per entry in screen order.
 * EntryValueSet and ComboListSet read the row from the control's tag and the delimiters from the
 * shell's settings. Description labels get their numbers in EntryState the first time an entry
 * needs one.
 */
#include "client/core/entry/entry_controls.h"

#include "client/core/base/string_works.h"
#include "client/core/markup/markup.h"
#include "client/core/screen/entry_attributes.h"
#include "engine/functions/numbers.h"
#include "engine/functions/text.h"
#include "engine/functions/vb_error.h"

namespace orvik::client {

ControlRecord& EntryControl(FormControls& controls, std::int32_t entry) {
  if (!HasEntryControl(controls, entry)) throw VbError(vberr::kSubscriptOutOfRange);
  return controls.entries[static_cast<std::size_t>(entry)];
}

bool HasEntryControl(const FormControls& controls, std::int32_t entry) {
  return entry >= 0 && entry < static_cast<std::int32_t>(controls.entries.size());
}

bool IsScreenEntry(const FormControls& controls, std::int32_t entry) {
  // The && keeps RowOfEntry from being called for a missing entry, so an out-of-range number gives
  // false, not VbError.
  return HasEntryControl(controls, entry) && (entry > 0 || RowOfEntry(controls, entry) > 0);
}

std::string ControlValue(const ControlRecord& control) {
  return control.kind == ControlKind::kCheckBox ? std::to_string(control.value) : control.caption;
}

std::int32_t PlainColour(const ControlRecord& control) {
  return control.kind == ControlKind::kButton || control.kind == ControlKind::kCheckBox
             ? kButtonFace
             : kEntryWhite;
}

std::int32_t RowOfEntry(const FormControls& controls, std::int32_t entry) {
  if (!HasEntryControl(controls, entry)) throw VbError(vberr::kSubscriptOutOfRange);
  return LongOf(controls.entries[static_cast<std::size_t>(entry)].tag);
}

void CtlEntrySet(ScreenParts& p, EntryState& s, std::int32_t row, std::int32_t entry) {
  // Text boxes and triggers share the model's textEntriesUsed counter; the other kinds count in
  // EntryState. `used` is this entry's element and `loaded` the highest element so far.
  const std::string& type = p.model.entrySpec.Get(row, attr::kType);
  ControlKind kind;
  std::int32_t* used;
  std::int32_t* loaded;
  if (type == item::kTextBox || type == item::kTrigger) {
    kind = ControlKind::kTextBox;
    used = &p.model.items.textEntriesUsed;
    loaded = &s.textLoaded;
  } else if (type == item::kCommand) {
    kind = ControlKind::kButton;
    used = &s.commandUsed;
    loaded = &s.commandLoaded;
  } else if (type == item::kCombo) {
    kind = ControlKind::kComboBox;
    used = &s.comboUsed;
    loaded = &s.comboLoaded;
  } else if (type == item::kCheck) {
    kind = ControlKind::kCheckBox;
    used = &s.checkUsed;
    loaded = &s.checkLoaded;
  } else {
    return;
  }
  // Elements count from 1: the first command entry takes index 1, and loaded never drops below
  // used.
  ++*used;
  if (*used > *loaded) *loaded = *used;
  ControlRecord& control = EntryControl(p.controls, entry);
  // An element already of this kind and index is left as it is, so its value and colour survive a
  // repeated CtlEntrySet.
  if (control.kind != kind || control.index != *used) {
    // Another element: it comes as that array's elements are made, hidden and empty.
    control = ControlRecord{};
    control.kind = kind;
    control.index = *used;
    // Set after kind, because PlainColour reads the kind.
    control.backColour = PlainColour(control);
  }
}

ControlRecord& DescriptionLabel(ScreenParts& p, EntryState& s, std::int32_t entry) {
  // Zero means no label yet; labels are numbered from 1 in the order entries first need one.
  std::int32_t index = s.DescLabel(entry);
  if (index == 0) {
    index = ++s.descLabelsLoaded;
    s.SetDescLabel(entry, index);
  }
  return p.controls.menu.Narrative(index);
}

void EntryValueSet(ScreenParts& p, EntryState& s, const std::string& value, std::int32_t entry) {
  ControlRecord& control = EntryControl(p.controls, entry);
  const std::int32_t row = LongOf(control.tag);
  // abs makes a negative entry type act like its positive one: below 3 is a plain value, 3 and
  // above a code and a description.
  const double kind = std::abs(Val(p.model.entrySpec.Get(row, attr::kEntryType)));
  const auto put = [&control](const std::string& v) {
    if (control.kind == ControlKind::kCheckBox) {
      // Any value Val reads as nonzero stores 1, so "2" also ticks the box.
      control.value = Val(v) == 0 ? 0 : 1;
    } else {
      control.caption = v;
    }
  };
  if (kind < 3) {
    put(value);
    return;
  }
  // The code and the description are joined by RXDELIMITER, as everywhere else: a fixed
  // backslash would show a whole value in the box whenever the setting is another text.
  const std::string& delimiter = p.shell.Context().settings.rxDelimiter;
  put(std::string(TextBefore(value, delimiter)));
  // With a delimiter of "|", the value "A1|Red car" puts "A1" in the control and "Red car" in the
  // description.
  const std::string description(TrimBlanks(TextAfter(value, delimiter)));
  // A plain code never loads a label for an entry that had none.
  if (s.DescLabel(entry) == 0 && description.empty()) return;
  ControlRecord& label = DescriptionLabel(p, s, entry);
  // The label shows only when the delimiter split the value (the control no longer equals it) and
  // the description is not blank.
  if (ControlValue(control) != value && !description.empty()) {
    label.caption = " " + description + " ";
    label.visible = true;
  } else {
    label.visible = false;
  }
}

void ComboListSet(ScreenParts& p, std::string spec, std::int32_t entry) {
  ControlRecord& combo = EntryControl(p.controls, entry);
  // The text comes from the row's stored value without the mark; a stored value no longer than the
  // mark gives an empty spec.
  if (spec.starts_with(kChangeMark)) {
    const std::string& stored = p.model.entrySpec.Get(LongOf(combo.tag), attr::kValue);
    spec = stored.size() > kChangeMark.size() ? stored.substr(kChangeMark.size()) : "";
  }
  const std::string& sep = p.shell.Context().settings.guiPlusDelimiter;
  // Only the text is set here; the old list stays as it was.
  if (sep.empty() || spec.find(sep) == std::string::npos) {
    combo.caption = spec;
    return;
  }
  combo.list.clear();
  std::size_t at = spec.find(sep);
  // With separator "+", "B+A+B+C" gives the text "B" and the list A, B, C; a trailing "+" adds an
  // empty last item.
  combo.caption = spec.substr(0, at);
  while (at != std::string::npos) {
    const std::size_t from = at + sep.size();
    at = spec.find(sep, from);
    combo.list.push_back(spec.substr(from, at == std::string::npos ? at : at - from));
  }
}

}  // namespace orvik::client
