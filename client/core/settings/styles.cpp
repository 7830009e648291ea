/*
 * Splits style records into 31 positions at kAttributeMark and joins them back, keeps records in a
 * case-insensitive Dictionary, and builds the three built-in records. StyleDefaultsSet fills one
 * working StyleFields and adds it three times, changing some positions in between, so each
 * built-in record inherits every position the one before it set and it does not set again.
 * BaseFontSize supplies the point sizes of those records and of "*n" sizes elsewhere.
 */
#include "client/core/settings/styles.h"

#include <algorithm>

#include "engine/functions/numbers.h"
#include "engine/functions/text.h"
#include "engine/functions/variant.h"

namespace orvik::client {

StyleFields SplitStyleRecord(std::string_view record) {
  StyleFields fields;
  std::size_t from = 0;
  for (std::string& field : fields) {
    // A record ending in the mark gives one more, empty, position; a record without it stops here.
    if (from > record.size()) break;
    // When no mark remains the position runs to the end of the record.
    const std::size_t mark = std::min(record.find(kAttributeMark, from), record.size());
    field = record.substr(from, mark - from);
    from = mark + 1;
  }
  return fields;
}

std::string JoinStyleRecord(const StyleFields& fields) {
  // All 31 positions are written, so the record always holds 30 marks, empty positions included.
  std::string record = fields[0];
  for (std::size_t i = 1; i < fields.size(); ++i) {
    record += kAttributeMark;
    record += fields[i];
  }
  return record;
}

bool StylesDictionary::Exists(std::string_view name) const {
  return records_.Exists(Variant(name));
}

const std::string* StylesDictionary::Find(std::string_view name) const {
  const Variant* record = records_.Find(Variant(name));
  return record ? &record->StringRef() : nullptr;
}

void StylesDictionary::Add(std::string_view name, std::string record) {
  records_.Add(Variant(name), Variant(std::move(record)));
}

void StylesDictionary::Set(std::string_view name, std::string record) {
  records_.SetItem(Variant(name), Variant(std::move(record)));
}

// The rounding is half to even before integer division: 120 gives 10, 119.5 rounds to 120 and
// gives 10, 131 gives 10.
int BaseFontSize(double cellWidth) { return static_cast<int>(RoundHalfEven(cellWidth)) / 12; }

void StyleDefaultsSet(StylesDictionary& styles, double cellWidth) {
  const int base = BaseFontSize(cellWidth);
  const std::string baseSize = std::to_string(base);
  // With base 10, narrowSize is 8 and inputSize 9.
  const std::string narrowSize = FormatDouble(base * 0.8);
  const std::string inputSize = FormatDouble(base * 0.9);

  // One working record, not cleared between the three styles.
  StyleFields f;
  f[3] = "1";
  f[4] = "&H00C000C0&";  // purple
  f[5] = "16777215";     // white
  f[6] = "menubg.gif";
  f[8] = baseSize;
  f[9] = "Arial";
  f[10] = "8388608";  // dark blue
  f[11] = "1";
  f[13] = "16711935";  // magenta
  f[24] = narrowSize;
  f[25] = "MS Sans Serif";
  // Copies the purple of f[4] as it stands now; fdefault's copy below takes its dark red.
  f[26] = f[4];
  f[27] = "1";
  f[28] = "0";
  f[29] = "&H80000018&";  // the system's tool-tip background
  // Add throws when the name exists, so a throw here adds nothing and one at fdefault leaves
  // mdefault added.
  styles.Add("mdefault", JoinStyleRecord(f));

  f[2] = "TRAIL";
  f[3] = "1";
  f[4] = "128";       // dark red
  f[5] = "14474460";  // light grey
  f[6] = "backgrnd.gif";
  f[9] = "Courier New";
  f[10] = "0";
  f[13] = "";
  f[16] = inputSize;
  f[17] = "MS Sans Serif";
  f[18] = "0";
  f[19] = "1";
  f[20] = "0";
  f[21] = "16777215";
  f[26] = f[4];
  // Positions 8, 11, 24, 25, 27, 28 and 29 are still mdefault's.
  styles.Add("fdefault", JoinStyleRecord(f));

  f[3] = "0";
  f[4] = "8421504";  // grey
  f[9] = "MS Sans Serif";
  // Set to "0" rather than following the grey of f[4].
  f[26] = "0";
  f[28] = "1";
  styles.Add("msgrey", JoinStyleRecord(f));
}

}  // namespace orvik::client
