/*
 * Reads and writes numbers by the platform's rules. ParseNumber first tries ParsePlainDecimal,
 * which reads a bare decimal in place, and only then trims blanks and either hands an "&H"/"&O"
 * literal to ParseRadix or builds a cleaned copy for strtod, with separators dropped and a "D"
 * exponent rewritten as "e". Val is a looser pass over a copy with blanks removed, and it reads 0
 * wherever ParseNumber would fail. FormatDouble lets snprintf round to 15 significant digits and
 * then rebuilds the text from those digits and the exponent.
 */
#include "engine/functions/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/functions/text.h"

namespace orvik {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Returns -1 for any non-hex character. ParseRadix also rejects digits at or above the radix, so
// an '8' or '9' ends an octal literal.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "&H" and "&O" literals: up to four hex digits read as a 16-bit integer and up to eight as
// a 32-bit one, so "&HFFFF" is -1 as on the platform. `pos` points after the '&'.
std::optional<double> ParseRadix(std::string_view s, std::size_t& pos, bool strict) {
  if (pos >= s.size()) return std::nullopt;
  const char kind = UpperChar(s[pos]);
  const int radix = kind == 'H' ? 16 : kind == 'O' ? 8 : 0;
  if (radix == 0) return std::nullopt;
  ++pos;
  std::uint64_t value = 0;
  int digits = 0;
  while (pos < s.size()) {
    const int d = HexDigit(s[pos]);
    if (d < 0 || d >= radix) break;
    value = value * radix + d;
    ++digits;
    ++pos;
    // Reading stops once the value passes 32 bits, so "&H100000000" is not a number.
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  // With strict false, as Val calls it, a bare "&H" falls through with value 0 and reads as 0.
  if (digits == 0 && strict) return std::nullopt;
  // Hex is sized by its digit count, octal by its value. "&HFFFF" has 4 digits, so it becomes
  // int16 -1, while "&H0FFFF" has 5 and becomes 65535. "&O177777" equals 0xFFFF, so it is -1.
  const bool small = radix == 16 ? digits <= 4 : value <= 0xFFFF;
  if (small) return static_cast<double>(static_cast<std::int16_t>(value & 0xFFFF));
  return static_cast<double>(static_cast<std::int32_t>(value & 0xFFFFFFFF));
}

}  // namespace

// The common case, a plain decimal such as "-12.50", read without building a copy.
std::optional<double> ParsePlainDecimal(std::string_view s) {
  // Needs a non-empty s, which ParseNumber checks. Only '-' is taken here; a leading '+' goes to
  // the full parse.
  std::size_t i = s[0] == '-' ? 1 : 0;
  bool digits = false, point = false;
  // Blanks, commas, exponents and a second point all send the text to the full parse.
  for (std::size_t k = i; k < s.size(); ++k) {
    if (IsAsciiDigit(s[k])) {
      digits = true;
    } else if (s[k] == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  if (!digits) return std::nullopt;
  double v = 0;
  // A result out of range gives an error code here, and the full parse then turns it away as
  // infinite.
  const auto r = std::from_chars(s.data() + i, s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return i ? -v : v;
}

std::optional<double> ParseNumber(std::string_view s) {
  if (!s.empty()) {
    if (auto plain = ParsePlainDecimal(s)) return plain;
  }
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  s = s.substr(b, e - b);
  if (s.empty()) return std::nullopt;

  if (s[0] == '&') {
    std::size_t pos = 1;
    auto v = ParseRadix(s, pos, true);
    if (!v || pos != s.size()) return std::nullopt;
    return v;
  }

  std::string digits;  // what strtod will read: sign, digits, point, exponent
  digits.reserve(s.size());
  std::size_t i = 0;
  if (s[i] == '+' || s[i] == '-') digits.push_back(s[i++]);
  bool mantissa = false;
  // A comma counts only after a digit and is dropped: "1,234" becomes "1234", while ",5" fails.
  while (i < s.size() && (IsAsciiDigit(s[i]) || (s[i] == ',' && mantissa))) {
    if (s[i] != ',') {
      digits.push_back(s[i]);
      mantissa = true;
    }
    ++i;
  }
  if (i < s.size() && s[i] == '.') {
    digits.push_back('.');
    ++i;
    while (i < s.size() && IsAsciiDigit(s[i])) {
      digits.push_back(s[i++]);
      mantissa = true;
    }
  }
  // A sign or point alone has no digit; ".5" still counts.
  if (!mantissa) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    digits.push_back('e');
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) digits.push_back(s[i++]);
    bool expDigits = false;
    while (i < s.size() && IsAsciiDigit(s[i])) {
      digits.push_back(s[i++]);
      expDigits = true;
    }
    // "1E" is not a number here, whereas Val reads it as 1.
    if (!expDigits) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  const double v = std::strtod(digits.c_str(), nullptr);
  // "1E999" overflows to infinity and is not a number.
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

// Commas are not accepted here, so "1,234" reads 1, while "1 2 3" reads 123.
double Val(std::string_view s) {
  // Blanks, tabs and line feeds are skipped wherever they stand.
  std::string compact;
  compact.reserve(s.size());
  for (char c : s) {
    if (c != ' ' && c != '\t' && c != '\n') compact.push_back(c);
  }
  if (!compact.empty() && compact[0] == '&') {
    std::size_t pos = 1;
    auto v = ParseRadix(compact, pos, false);
    return v ? *v : 0.0;
  }
  std::string digits;
  std::size_t i = 0;
  if (i < compact.size() && (compact[i] == '+' || compact[i] == '-'))
    digits.push_back(compact[i++]);
  bool any = false;
  while (i < compact.size() && IsAsciiDigit(compact[i])) {
    digits.push_back(compact[i++]);
    any = true;
  }
  if (i < compact.size() && compact[i] == '.') {
    digits.push_back(compact[i++]);
    while (i < compact.size() && IsAsciiDigit(compact[i])) {
      digits.push_back(compact[i++]);
      any = true;
    }
  }
  // No digit before or after the point reads 0, whatever follows.
  if (!any) return 0.0;
  if (i < compact.size() &&
      (compact[i] == 'e' || compact[i] == 'E' || compact[i] == 'd' || compact[i] == 'D')) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < compact.size() && (compact[j] == '+' || compact[j] == '-'))
      exponent.push_back(compact[j++]);
    bool expDigits = false;
    while (j < compact.size() && IsAsciiDigit(compact[j])) {
      exponent.push_back(compact[j++]);
      expDigits = true;
    }
    // An exponent marker without digits is ignored: "12E" reads 12.
    if (expDigits) digits += exponent;
  }
  const double v = std::strtod(digits.c_str(), nullptr);
  return std::isfinite(v) ? v : 0.0;
}

double RoundHalfEven(double x) {
  // nearbyint follows the current rounding mode, which is round-to-nearest-even unless a
  // caller changed it; do the arithmetic explicitly so nobody else's mode matters.
  const double f = std::floor(x);
  const double diff = x - f;
  if (diff < 0.5) return f;
  if (diff > 0.5) return f + 1.0;
  // An exact half goes to the even neighbour. For 2.5 the floor is 2, so the result is 2; for 3.5
  // it is 4. For -2.5 the floor is -3 and fmod gives -1, so the result is -2.
  return std::fmod(f, 2.0) == 0.0 ? f : f + 1.0;
}

std::string FormatDouble(double x) {
  // Negative zero compares equal, so it is written "0" too.
  if (x == 0.0) return "0";
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "Infinity" : "-Infinity";

  // Round to 15 significant digits first; the exponent of the rounded value decides the form.
  char buf[40];
  // Rounding can carry into the exponent. 999999999999999.9 comes out as "1.00000000000000e+15",
  // so it is written "1E+15".
  std::snprintf(buf, sizeof buf, "%.14e", x);
  // buf: [-]d.dddddddddddddde[+-]xx
  std::string text(buf);
  const std::size_t ePos = text.find('e');
  const int exponent = std::atoi(text.c_str() + ePos + 1);
  std::string mantissa = text.substr(0, ePos);
  const bool negative = mantissa[0] == '-';
  if (negative) mantissa.erase(0, 1);
  std::string sig;  // the significant digits without the point
  for (char c : mantissa) {
    if (c != '.') sig.push_back(c);
  }
  while (sig.size() > 1 && sig.back() == '0') sig.pop_back();

  std::string out = negative ? "-" : "";
  // For 1.5e-7, sig is "15" and the exponent is -7, giving "1.5E-07".
  if (exponent >= 15 || exponent < -6) {
    out += sig[0];
    if (sig.size() > 1) {
      out += '.';
      out.append(sig, 1, std::string::npos);
    }
    char ebuf[16];
    std::snprintf(ebuf, sizeof ebuf, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    out += ebuf;
  } else if (exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += sig;
  } else {
    // For 1234.5 there are 4 integer digits and the result is "1234.5". For 1200, sig is "12" and
    // two zeros pad it to "1200".
    const std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
    if (sig.size() <= intDigits) {
      out += sig;
      out.append(intDigits - sig.size(), '0');
    } else {
      out.append(sig, 0, intDigits);
      out += '.';
      out.append(sig, intDigits, std::string::npos);
    }
  }
  return out;
}

}  // namespace orvik
