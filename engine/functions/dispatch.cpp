/*
 * Checks and converts a member's arguments, raising the platform's numbered errors, and lowers
 * member names into the keys every MemberTable looks them up by.
 */
#include "engine/functions/dispatch.h"

#include "engine/functions/text.h"
#include "engine/functions/vb_error.h"

namespace orvik {

void DispatchArgs::Expect(std::size_t min, std::size_t max) const {
  if (args_.size() < min || args_.size() > max) throw VbError(vberr::kWrongArgumentCount);
}

const Variant& DispatchArgs::Required(std::size_t i) const {
  // A Missing argument counts as absent, so it raises the same error as an index past the end.
  if (i >= args_.size() || args_[i].IsMissing()) throw VbError(vberr::kArgumentNotOptional);
  return args_[i];
}

// Unlike Required, a Missing argument is returned, so the member can write to it.
Variant& DispatchArgs::Ref(std::size_t i) {
  if (i >= args_.size()) throw VbError(vberr::kArgumentNotOptional);
  return args_[i];
}

const Variant& DispatchArgs::At(std::size_t i) const {
  if (i >= args_.size()) throw VbError(vberr::kArgumentNotOptional);
  return args_[i];
}

std::string DispatchArgs::String(std::size_t i) const { return Required(i).ToString(); }

std::string_view DispatchArgs::Text(std::size_t i) const {
  const Variant& v = Required(i);
  if (v.IsString()) return v.StringRef();
  // A forward_list keeps earlier strings in place, so views already returned stay valid.
  held_.push_front(v.ToString());
  return held_.front();
}

std::int32_t DispatchArgs::Long(std::size_t i) const { return Required(i).ToLong(); }
double DispatchArgs::Double(std::size_t i) const { return Required(i).ToDouble(); }
bool DispatchArgs::Boolean(std::size_t i) const { return Required(i).ToBoolean(); }

std::int32_t DispatchArgs::LongOr(std::size_t i, std::int32_t fallback) const {
  return Present(i) ? args_[i].ToLong() : fallback;
}

std::span<Variant> DispatchArgs::Rest(std::size_t from) {
  // An index at or past the end gives an empty span, not an out-of-range subspan.
  return from < args_.size() ? args_.subspan(from) : std::span<Variant>();
}

std::string DispatchKey(std::string_view name) { return LowerCase(name); }

void ThrowNoSuchMember() { throw VbError(vberr::kNoSuchMember); }

}  // namespace orvik
