/*
 * Turns a palette index or an "RGB(r,g,b)" text into one packed colour through Rgb. Bad input
 * raises VbError.
 */
#include "client/core/base/colours.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>

#include "engine/functions/variant.h"
#include "engine/functions/vb_error.h"

namespace orvik::client {

std::int32_t QBColor(int index) {
  static constexpr std::array<std::int32_t, 16> kPalette = {
      Rgb(0, 0, 0),       Rgb(0, 0, 128),   Rgb(0, 128, 0),   Rgb(0, 128, 128),
      Rgb(128, 0, 0),     Rgb(128, 0, 128), Rgb(128, 128, 0), Rgb(192, 192, 192),
      Rgb(128, 128, 128), Rgb(0, 0, 255),   Rgb(0, 255, 0),   Rgb(0, 255, 255),
      Rgb(255, 0, 0),     Rgb(255, 0, 255), Rgb(255, 255, 0), Rgb(255, 255, 255)};
  // The check follows kPalette's size, so indexes run 0 to 15; QBColor(12) returns Rgb(255, 0, 0),
  // which is 255.
  if (index < 0 || index >= static_cast<int>(kPalette.size())) {
    throw VbError(vberr::kInvalidProcedureCall);
  }
  return kPalette[static_cast<std::size_t>(index)];
}

std::int32_t RgbParse(std::string_view text) {
  // Removed in this order, each everywhere: "R GB(" loses its blank before "RGB" is looked for.
  std::string rest(text);
  for (std::string_view unwanted : {" ", "(", ")", "RGB"}) {
    for (std::size_t at = rest.find(unwanted); at != std::string::npos;
         at = rest.find(unwanted, at)) {
      rest.erase(at, unwanted.size());
    }
  }
  std::array<int, 3> parts{};
  std::size_t from = 0;
  for (int& part : parts) {
    std::string piece;
    // Once `from` passes the end, later pieces stay empty: for "10,20" the third pass finds from =
    // 6 against size 5.
    if (from <= rest.size()) {
      // min turns npos into the text's end, so the last piece runs to the end of the text.
      const std::size_t comma = std::min(rest.find(',', from), rest.size());
      piece = rest.substr(from, comma - from);
      from = comma + 1;
    }
    const int value = Variant(piece).ToInteger();
    if (value < 0) throw VbError(vberr::kInvalidProcedureCall);
    // Clamped after the sign check, so RGB(300,0,0) packs as 255 and RGB(0,1,0) as 256.
    part = std::min(value, 255);
  }
  return Rgb(parts[0], parts[1], parts[2]);
}

}  // namespace orvik::client
