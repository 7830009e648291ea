#include "engine/functions/variant.h"

#include <cmath>
#include <limits>

#include "engine/functions/calendar.h"
#include "engine/functions/numbers.h"
#include "engine/functions/text.h"
#include "engine/functions/vb_error.h"

namespace orvik {
namespace {

// Converts a double to an integer type by rounding halves to even; out of range is error 6.
template <typename Int>
Int RoundToInt(double d) {
  // NaN is caught first because every comparison with NaN is false, so the range test below would
  // let it reach the cast.
  if (std::isnan(d)) throw VbError(vberr::kOverflow);
  const double r = RoundHalfEven(d);
  // Checked after rounding, so 32767.4 fits an int16 as 32767, but 32767.5 rounds to the even
  // 32768 and raises error 6.
  if (r < static_cast<double>(std::numeric_limits<Int>::min()) ||
      r > static_cast<double>(std::numeric_limits<Int>::max()))
    throw VbError(vberr::kOverflow);
  return static_cast<Int>(r);
}

}  // namespace

Variant Variant::Date(double serial) {
  Variant v(Type::Date);
  v.value_ = serial;
  return v;
}

bool Variant::IsNumber() const {
  return type_ == Type::Boolean || type_ == Type::Long || type_ == Type::Double ||
         type_ == Type::Date;
}

const std::shared_ptr<Dispatch>& Variant::ObjectRef() const {
  if (type_ != Type::Object) throw VbError(vberr::kObjectRequired);
  return std::get<std::shared_ptr<Dispatch>>(value_);
}

const VariantArray& Variant::ArrayRef() const {
  if (type_ != Type::Array) throw VbError(vberr::kTypeMismatch);
  return *std::get<std::shared_ptr<VariantArray>>(value_);
}

// Only this non-const overload unshares; the const one reads the shared elements as they are.
VariantArray& Variant::ArrayRef() {
  if (type_ != Type::Array) throw VbError(vberr::kTypeMismatch);
  auto& p = std::get<std::shared_ptr<VariantArray>>(value_);
  // Arrays are values: a copy of the Variant must not see later changes.
  if (p.use_count() > 1) p = std::make_shared<VariantArray>(*p);
  return *p;
}

std::string_view Variant::TextView(std::string& held) const {
  // For a String, `held` is left untouched and the view points into value_. Other types convert
  // and may throw as ToString does.
  if (IsString()) return StringRef();
  held = ToString();
  return held;
}

std::string Variant::ToString() const {
  switch (type_) {
    case Type::Empty:
      return {};
    case Type::Null:
      // Empty reads as empty text, but Null and Missing raise errors instead of giving text.
      throw VbError(vberr::kInvalidUseOfNull);
    case Type::Missing:
      throw VbError(vberr::kArgumentNotOptional);
    case Type::Boolean:
      return std::get<bool>(value_) ? "True" : "False";
    case Type::Long:
      return std::to_string(std::get<std::int32_t>(value_));
    case Type::Double:
      return FormatDouble(std::get<double>(value_));
    case Type::String:
      return std::get<std::string>(value_);
    case Type::Date:
      return FormatDateSerial(std::get<double>(value_));
    case Type::Object:
    case Type::Array:
      throw VbError(vberr::kTypeMismatch);
  }
  // Reached only for a value outside the enumerators.
  return {};
}

double Variant::ToDouble() const {
  switch (type_) {
    case Type::Empty:
      return 0.0;
    case Type::Null:
      throw VbError(vberr::kInvalidUseOfNull);
    case Type::Missing:
      throw VbError(vberr::kArgumentNotOptional);
    case Type::Boolean:
      // True converts to -1, not 1.
      return std::get<bool>(value_) ? -1.0 : 0.0;
    case Type::Long:
      return std::get<std::int32_t>(value_);
    case Type::Double:
    case Type::Date:
      return std::get<double>(value_);
    case Type::String: {
      // Text that does not read wholly as a number raises 13, not 0.
      const auto n = ParseNumber(std::get<std::string>(value_));
      if (!n) throw VbError(vberr::kTypeMismatch);
      return *n;
    }
    case Type::Object:
    case Type::Array:
      throw VbError(vberr::kTypeMismatch);
  }
  return 0.0;
}

std::int32_t Variant::ToLong() const {
  // A Long is returned as it is, without a round trip through double.
  if (type_ == Type::Long) return std::get<std::int32_t>(value_);
  return RoundToInt<std::int32_t>(ToDouble());
}

// The range is -32768..32767: 40000 raises error 6, and "2.5" gives 2.
std::int16_t Variant::ToInteger() const { return RoundToInt<std::int16_t>(ToDouble()); }

bool Variant::ToBoolean() const {
  if (type_ == Type::Boolean) return std::get<bool>(value_);
  if (type_ == Type::String) {
    const std::string& s = std::get<std::string>(value_);
    // "true" or "FALSE" in any case is recognized before the numeric path. Other text must read as
    // a number: "0" gives False, "abc" raises 13.
    if (EqualsNoCase(s, "True")) return true;
    if (EqualsNoCase(s, "False")) return false;
  }
  return ToDouble() != 0.0;
}

double Variant::ToDateSerial() const {
  if (type_ == Type::Date) return std::get<double>(value_);
  // Text dates are read by the date conversions of the function library; here only numbers.
  return ToDouble();
}

std::string Variant::TypeName() const {
  switch (type_) {
    case Type::Empty:
      return "Empty";
    case Type::Null:
      return "Null";
    case Type::Missing:
      // A Missing argument reports its type as "Error".
      return "Error";
    case Type::Boolean:
      return "Boolean";
    case Type::Long:
      return "Long";
    case Type::Double:
      return "Double";
    case Type::String:
      return "String";
    case Type::Date:
      return "Date";
    case Type::Object:
      return "Object";
    case Type::Array:
      // An array reports as "Variant()".
      return "Variant()";
  }
  return "Unknown";
}

bool operator==(const Variant& a, const Variant& b) {
  // The types must match first, so Long 1 and Double 1.0 differ. Objects and arrays compare by
  // shared_ptr, that is by pointer, so two separate arrays with equal elements are unequal.
  return a.type_ == b.type_ && a.value_ == b.value_;
}

// Empty counts as numeric. Null, Missing, Object and Array do not.
bool IsNumeric(const Variant& v) {
  switch (v.type()) {
    case Variant::Type::Empty:
    case Variant::Type::Boolean:
    case Variant::Type::Long:
    case Variant::Type::Double:
    case Variant::Type::Date:
      return true;
    case Variant::Type::String:
      return ParseNumber(v.StringRef()).has_value();
    default:
      return false;
  }
}

std::string FormatDateSerial(double serial) {
  // A Date handed in from outside (a script's value) may be any double; past the whole
  // numbers a double holds exactly, or NaN, it names no day the calendar can work on.
  if (!(std::fabs(serial) <= 9007199254740992.0)) throw VbError(vberr::kOverflow);
  const double day = std::floor(serial);
  // The platform keeps the time as the fraction's distance from the day, also before 1899.
  double fraction = std::fabs(serial - std::trunc(serial));
  // A negative serial takes its day by ceiling, the same day trunc gives. For -1.25 the day is -1
  // and the fraction 0.25, so the time is 6:00:00 AM.
  const CivilDate c =
      CivilFromSerial(static_cast<std::int64_t>(serial < 0 ? std::ceil(serial) : day));
  std::string out =
      std::to_string(c.month) + "/" + std::to_string(c.day) + "/" + std::to_string(c.year);
  // Rounded to whole seconds. A fraction that rounds to 0 or to a full 86400 shows no time, and
  // the day is not advanced.
  long seconds = std::lround(fraction * 86400.0);
  if (seconds > 0 && seconds < 86400) {
    const long h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    char buf[32];
    // The hour 0 shows as 12 AM and 12 as 12 PM. A serial of x.5 gives 43200 seconds, so h=12 and
    // the text is " 12:00:00 PM".
    std::snprintf(buf, sizeof buf, " %ld:%02ld:%02ld %s", h % 12 == 0 ? 12 : h % 12, m, s,
                  h < 12 ? "AM" : "PM");
    out += buf;
  }
  return out;
}

}  // namespace orvik
