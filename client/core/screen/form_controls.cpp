/*
 * Builds the starting state of the screen form's control records and lays out a menu's panels. The
 * MenuControls constructor sets the menu controls' captions, tab order, colours and visibility,
 * and preloads the item labels. Item reaches an item label by its 1-based index and refuses
 * unloaded ones. Narrative instead loads narrative labels on demand. FormControls' constructor
 * styles the three header labels and captions the function and grid-row buttons. PlaceMenuPanels
 * later sets every menu control's geometry from the form size and cell height.
 */
#include "client/core/screen/form_controls.h"

namespace orvik::client {
namespace {

// The item labels a screen form has from the start; more are loaded as menus need them.
constexpr std::int32_t kItemLabelsLoaded = 45;
// The width of the menu's buttons, as a share of the form's width.
constexpr double kButtonShare = 0.08;

// Only the kind, caption and tab order are set. Every other field keeps its ControlRecord default,
// so the control starts hidden and enabled.
ControlRecord Control(ControlKind kind, std::string caption, std::int32_t tabIndex) {
  ControlRecord record;
  record.kind = kind;
  record.caption = std::move(caption);
  record.tabIndex = tabIndex;
  return record;
}

void Place(ControlRecord& record, double left, double top, double width, double height) {
  record.left = left;
  record.top = top;
  record.width = width;
  record.height = height;
}

}  // namespace

MenuControls::MenuControls()
    : header(Control(ControlKind::kPanel, "", 0)),
      navigateLabel(Control(ControlKind::kLabel, "Navigation", 0)),
      navigate(Control(ControlKind::kComboBox, "", 6)),
      back(Control(ControlKind::kButton, "< &Back", 7)),
      forward(Control(ControlKind::kButton, "&Forward >", 8)),
      showCodes(Control(ControlKind::kCheckBox, "Second codes", 9)),
      altPanel(Control(ControlKind::kPanel, "", 0)),
      altLabel(Control(ControlKind::kLabel, "", 0)),
      altSelect(Control(ControlKind::kTextBox, "", 1)),
      altOk(Control(ControlKind::kButton, "OK", 2)),
      altStart(Control(ControlKind::kButton, "&Start", 3)),
      altScreenPrint(Control(ControlKind::kButton, "Sc &Pr(F11)", 4)),
      altCancel(Control(ControlKind::kButton, "LogOff", 5)) {
  // The two panel records stay hidden at their default. Only the controls listed inside them are
  // made visible here.
  header.backColour = altPanel.backColour = Rgb(192, 192, 192);
  for (ControlRecord* inside : {&navigateLabel, &navigate, &back, &forward, &showCodes, &altLabel,
                                &altSelect, &altOk, &altStart, &altScreenPrint, &altCancel}) {
    inside->visible = true;
  }
  navigateLabel.opaque = false;
  navigateLabel.alignment = TextAlign::kRight;
  showCodes.opaque = false;
  altLabel.opaque = false;
  altLabel.alignment = TextAlign::kRight;
  altSelect.font = FormFont{"MS Sans Serif", 9.75, true};
  // Until a menu is drawn the selection's buttons take no clicks.
  altOk.enabled = altCancel.enabled = altScreenPrint.enabled = false;
  // The history buttons wait for a second menu.
  back.enabled = forward.enabled = false;
  // Element i - 1 holds the label of index i. The labels keep the default visible = false until a
  // menu shows them.
  items.resize(kItemLabelsLoaded);
  for (std::int32_t i = 1; i <= kItemLabelsLoaded; ++i) {
    ControlRecord& label = items[static_cast<std::size_t>(i - 1)];
    label.index = i;
    label.opaque = false;
    label.wordWrap = true;
  }
}

// With 45 labels loaded, both Item(0) and Item(46) give nullptr rather than reaching outside the
// vector.
ControlRecord* MenuControls::Item(std::int32_t i) {
  if (i < 1 || i > static_cast<std::int32_t>(items.size())) return nullptr;
  return &items[static_cast<std::size_t>(i - 1)];
}

const ControlRecord* MenuControls::Item(std::int32_t i) const {
  // This reuses the non-const lookup, which only reads, so the same bounds rule holds.
  return const_cast<MenuControls*>(this)->Item(i);
}

// The vector grows one label at a time up to index i, and each new label takes the next index. For
// example, with 2 loaded, Narrative(4) appends indices 3 and 4 and returns element 3. The caller
// must pass i of at least 1.
ControlRecord& MenuControls::Narrative(std::int32_t i) {
  while (static_cast<std::int32_t>(narratives.size()) < i) {
    ControlRecord label;
    label.index = static_cast<std::int32_t>(narratives.size()) + 1;
    label.wordWrap = true;
    narratives.push_back(label);
  }
  return narratives[static_cast<std::size_t>(i - 1)];
}

FormControls::FormControls() {
  for (ControlRecord& label : formHeader) {
    label.backColour = Rgb(128, 0, 0);  // QBColor(4), as the labels were designed
    label.foreColour = Rgb(255, 255, 255);
    label.alignment = TextAlign::kCentre;
    label.font = FormFont{"Arial", 9.75, true};
  }
  fnExit = Control(ControlKind::kButton, "E&xit", 0);
  fnQuit = Control(ControlKind::kButton, "&Quit", 0);
  fnFile = Control(ControlKind::kButton, "&File", 0);
  fnScreenPrint = Control(ControlKind::kButton, "Sc &Pr(F11)", 0);
  fnSearch = Control(ControlKind::kButton, "&Search", 0);
  const char* const rowCaptions[] = {"&Insert", "&Delete", "&Modify"};
  // Unlike the item labels, these indices start at 0: Insert is 0, Delete is 1 and Modify is 2.
  for (std::size_t i = 0; i < gridRow.size(); ++i) {
    gridRow[i] = Control(ControlKind::kButton, rowCaptions[i], 0);
    gridRow[i].index = static_cast<std::int32_t>(i);
  }
}

// Worked example with width 12000 and cellHeight 300: button is 960, row is 360, the header is 600
// high and headerRow is 120. Back then sits at 6120, forward at 6120 + 960 + 60 = 7140, and
// showCodes at 7140 + 960 + 240 = 8340.
void FormControls::PlaceMenuPanels(double width, double height, double cellHeight) {
  const double button = width * kButtonShare;
  const double row = cellHeight * 1.2;
  MenuControls& m = menu;
  Place(m.header, 0, 0, width, cellHeight * 2);
  const double headerRow = (m.header.height - row) / 2;
  Place(m.navigateLabel, width * 0.01, headerRow, width * 0.08, row);
  Place(m.navigate, width * 0.10, headerRow, width * 0.40, row);
  Place(m.back, width * 0.51, headerRow, button, row);
  Place(m.forward, m.back.left + button + width * 0.005, headerRow, button, row);
  Place(m.showCodes, m.forward.left + button + width * 0.02, headerRow, width * 0.15, row);

  // The selection panel is 2.2 cells high with its foot on the form's foot. altRow centres its one
  // row of controls vertically inside it.
  Place(m.altPanel, 0, height - cellHeight * 2.2, width, cellHeight * 2.2);
  const double altRow = (m.altPanel.height - row) / 2;
  Place(m.altLabel, width * 0.02, altRow, width * 0.33, row);
  Place(m.altSelect, width * 0.36, altRow, width * 0.10, row);
  Place(m.altOk, width * 0.47, altRow, button, row);
  Place(m.altStart, m.altOk.left + button + width * 0.005, altRow, button, row);
  // Log-off and screen print side by side at the right edge.
  Place(m.altCancel, width - button / 2.5 - button, altRow, button, row);
  // With width 12000 and button 960, altCancel's left is 12000 - 384 - 960 = 10656. Screen print
  // then starts at 9696, touching it on the left.
  Place(m.altScreenPrint, m.altCancel.left - button, altRow, button, row);
}

}  // namespace orvik::client
