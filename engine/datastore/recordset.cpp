/*
 * Wraps a driver cursor as a forward-moving record set that scripts and engine code walk row by
 * row. OpenAs stores the driver and source and calls Run, which builds the cursor, reads the field
 * names and steps onto the first row to set BOF and EOF. MoveNext advances that cursor, and
 * MoveFirst calls Run again. AddNew and SetValue gather values in pending_ by field index, and
 * Update turns them into one parameterized INSERT or UPDATE on the table named after FROM in the
 * source. Invoke maps script member names onto these methods, and the field objects it hands out
 * share ownership of the record set.
 */
#include "engine/datastore/recordset.h"

#include "engine/functions/numbers.h"
#include "engine/functions/text.h"
#include "engine/functions/vb_error.h"

namespace orvik {
namespace {

// Any number other than the three named ones gets the wrong-arguments text, so kBadArguments lands
// there too.
[[noreturn]] void Raise(int number) {
  switch (number) {
    case rserr::kNoCurrentRecord:
      throw VbError(number,
                    "Either BOF or EOF is True, or the current record has been deleted. "
                    "Requested operation requires a current record.");
    case rserr::kItemNotFound:
      throw VbError(number,
                    "Item cannot be found in the collection corresponding to the requested "
                    "name or ordinal.");
    case rserr::kObjectClosed:
      throw VbError(number, "Operation is not allowed when the object is closed.");
    default:
      throw VbError(number,
                    "Arguments are of the wrong type, are out of acceptable range, or are in "
                    "conflict with one another.");
  }
}

// A parsed "field op value" criterion of Find.
struct Criterion {
  std::string field;
  bool notEqual = false;
  std::string value;
};

// Only "=" and "<>" are accepted. For "[Name] <> 'O''Brien'" the field is Name, notEqual is set
// and the value is O'Brien; for "Qty=5" the value is the bare 5. A missing operator, an empty
// field before it, or '<' without '>' raises 3001.
Criterion ParseCriterion(std::string_view c) {
  Criterion out;
  c = TrimBlanks(c);
  std::size_t op = c.find_first_of("=<");
  if (op == std::string_view::npos || op == 0) Raise(rserr::kBadArguments);
  out.field = std::string(TrimBlanks(c.substr(0, op)));
  std::size_t valueAt = op + 1;
  if (c[op] == '<') {
    if (op + 1 >= c.size() || c[op + 1] != '>') Raise(rserr::kBadArguments);
    out.notEqual = true;
    valueAt = op + 2;
  }
  std::string_view v = TrimBlanks(c.substr(valueAt));
  // A value loses its wrappers only when it is enclosed in two matching single quotes or two '#'
  // signs; 'abc without a closing quote is kept as written.
  if (v.size() >= 2 && (v.front() == '\'' || v.front() == '#') && v.back() == v.front()) {
    // A quote inside the value is written twice.
    std::string text;
    const std::string_view inner = v.substr(1, v.size() - 2);
    for (std::size_t i = 0; i < inner.size(); ++i) {
      text.push_back(inner[i]);
      // Keeps the first quote of a doubled pair and skips the second.
      if (inner[i] == '\'' && i + 1 < inner.size() && inner[i + 1] == '\'') ++i;
    }
    out.value = std::move(text);
  } else {
    out.value = std::string(v);
  }
  // The brackets come off after trimming, so " [Qty] " also yields Qty.
  if (out.field.size() >= 2 && out.field.front() == '[' && out.field.back() == ']')
    out.field = out.field.substr(1, out.field.size() - 2);
  return out;
}

// Tries case-insensitive text equality first, then numeric equality when both sides parse as
// numbers.
bool Matches(const DbValue& v, const Criterion& c) {
  bool equal;
  if (!v) {
    equal = false;
  } else if (EqualsNoCase(*v, c.value)) {
    equal = true;
  } else {
    // Numbers compare as numbers: "1.50" equals 1.5.
    const auto a = ParseNumber(*v), b = ParseNumber(c.value);
    equal = a && b && *a == *b;
  }
  // A SQL NULL fails both "=" and "<>", because "<>" also requires a value.
  return c.notEqual ? !equal && v.has_value() : equal;
}

}  // namespace

void Recordset::Open(std::shared_ptr<Driver> driver, std::string source) {
  OpenAs(std::move(driver), std::move(source), false);
}

void Recordset::OpenWhole(std::shared_ptr<Driver> driver, std::string source) {
  OpenAs(std::move(driver), std::move(source), true);
}

// Close runs first, so the previous cursor, fields and pending values never carry over. If Run
// throws, driver_ is dropped, IsOpen turns false and later calls raise 3704.
void Recordset::OpenAs(std::shared_ptr<Driver> driver, std::string source, bool whole) {
  Close();
  driver_ = std::move(driver);
  source_ = std::move(source);
  whole_ = whole;
  try {
    Run();
  } catch (...) {
    driver_.reset();
    throw;
  }
}

void Recordset::Run() {
  if (whole_) {
    // Read whole at once, where the connection's writes run: the embedded store need not open
    // a reading connection of its own for a read that stays open no time at all.
    cursor_ = driver_->Lookup(source_);
    // RowsCursor is built from the lookup cursor before the assignment replaces it, so that cursor
    // is still alive during construction.
    auto rows = std::make_unique<RowsCursor>(*cursor_);
    cursor_ = std::move(rows);
  } else {
    cursor_ = driver_->Query(source_);
  }
  fields_ = cursor_->FieldNames();
  // Stepping onto the first row here means an empty result leaves both BOF and EOF true, and any
  // other result leaves both false on row one.
  const bool any = cursor_->Next();
  bof_ = !any;
  eof_ = !any;
  // A rerun also drops an unfinished AddNew and any values that were set but never updated.
  adding_ = false;
  pending_.clear();
}

void Recordset::Close() {
  cursor_.reset();
  driver_.reset();
  fields_.clear();
  bof_ = eof_ = true;
  adding_ = false;
  pending_.clear();
}

void Recordset::RequireOpen() const {
  if (!driver_) Raise(rserr::kObjectClosed);
}

// Only EOF is checked, because BOF is never true alone: Run sets both flags together and moves
// only clear BOF.
void Recordset::RequireRow() const {
  RequireOpen();
  if (eof_) Raise(rserr::kNoCurrentRecord);
}

bool Recordset::AtBOF() const {
  RequireOpen();
  return bof_;
}

bool Recordset::AtEOF() const {
  RequireOpen();
  return eof_;
}

// The query runs again on the driver rather than rewinding, so a streamed cursor need not keep the
// rows it has passed.
void Recordset::MoveFirst() {
  RequireOpen();
  Run();
}

// Raises 3021 when already at EOF. Stepping past the last row sets EOF.
void Recordset::MoveNext() {
  RequireRow();
  bof_ = false;
  eof_ = !cursor_->Next();
}

int Recordset::FieldCount() const {
  RequireOpen();
  return static_cast<int>(fields_.size());
}

const std::string& Recordset::FieldName(int index) const {
  RequireOpen();
  if (index < 0 || index >= static_cast<int>(fields_.size())) Raise(rserr::kItemNotFound);
  return fields_[index];
}

// When two fields share a name, the first position wins.
int Recordset::FieldIndex(std::string_view name) const {
  RequireOpen();
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (EqualsNoCase(fields_[i], name)) return static_cast<int>(i);
  }
  Raise(rserr::kItemNotFound);
}

// The index is checked first, so a bad index raises 3265 even during AddNew. While adding, fields
// not yet set read as Null through the shared static kNull, and no current row is needed.
const DbValue& Recordset::Value(int index) const {
  if (index < 0 || index >= FieldCount()) Raise(rserr::kItemNotFound);
  if (adding_) {
    static const DbValue kNull;
    const auto it = pending_.find(index);
    return it == pending_.end() ? kNull : it->second;
  }
  RequireRow();
  return cursor_->Row()[index];
}

Variant Recordset::FieldValue(int index) const {
  const DbValue& v = Value(index);
  return v ? Variant(*v) : Variant::Null();
}

// The criterion and the field are resolved before any move, so an error leaves the position
// unchanged. The current row is tested first; with no match the loop ends at EOF.
void Recordset::Find(std::string_view criterion) {
  RequireRow();
  const Criterion c = ParseCriterion(criterion);
  const int field = FieldIndex(c.field);
  while (!eof_) {
    if (Matches(cursor_->Row()[field], c)) return;
    bof_ = false;
    eof_ = !cursor_->Next();
  }
}

// Two rows {"a", NULL} and {"b", "c"} with the defaults give "a\t\rb\tc\r". The length so far goes
// to CheckTextLength after each row, before the next row is read.
std::string Recordset::GetString(std::string_view columnDelimiter, std::string_view rowDelimiter,
                                 std::string_view nullExpr) {
  RequireRow();
  std::string out;
  while (!eof_) {
    const auto& row = cursor_->Row();
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) out.append(columnDelimiter);
      out.append(row[i] ? std::string_view(*row[i]) : nullExpr);
    }
    out.append(rowDelimiter);
    CheckTextLength(out.size());
    bof_ = false;
    eof_ = !cursor_->Next();
  }
  return out;
}

// The cursor position is kept, so the same current row is still there after Update.
void Recordset::AddNew() {
  RequireOpen();
  adding_ = true;
  pending_.clear();
}

// Setting a field twice keeps the last value. Outside AddNew a current row is required, since
// Update keys the UPDATE on it.
void Recordset::SetValue(std::string_view field, DbValue value) {
  const int index = FieldIndex(field);
  if (!adding_) RequireRow();
  pending_[index] = std::move(value);
}

// For "SELECT * FROM dbo.Items WHERE Id = 1", the text after " from " is trimmed and cut at the
// first space, semicolon, tab or newline, giving dbo.Items. Only Items, the part after the first
// dot, goes to CheckFileName, and dbo.Items is returned. FROM needs a space on each side, or 3001
// is raised.
std::string Recordset::BaseTable() const {
  // The table that a simple "SELECT ... FROM table ..." reads.
  const std::size_t from = FindNoCase(source_, " from ");
  if (from == std::string::npos) Raise(rserr::kBadArguments);
  std::string_view rest = TrimBlanks(std::string_view(source_).substr(from + 6));
  const std::size_t end = rest.find_first_of(" ;\t\r\n");
  std::string table(rest.substr(0, end));
  CheckFileName(table.find('.') != std::string::npos && table.size() > 0
                    ? std::string_view(table).substr(table.find('.') + 1)
                    : std::string_view(table));
  return table;
}

// With nothing pending it only ends AddNew and sends no statement. Values are bound as parameters
// in ascending field index, because pending_ is an ordered map.
void Recordset::Update() {
  RequireOpen();
  if (pending_.empty()) {
    adding_ = false;
    return;
  }
  const std::string table = BaseTable();
  std::vector<DbValue> params;
  std::string sql;
  // Pending {2: "x", 0: "7"} gives "INSERT INTO t (f0, f2) VALUES (?, ?)" with parameters "7" and
  // "x", where f0 and f2 are the field names at those positions.
  if (adding_) {
    std::string names, marks;
    for (const auto& [index, value] : pending_) {
      if (!names.empty()) {
        names += ", ";
        marks += ", ";
      }
      names += fields_[index];
      marks += "?";
      params.push_back(value);
    }
    sql = "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")";
  } else {
    RequireRow();
    std::string sets;
    for (const auto& [index, value] : pending_) {
      if (!sets.empty()) sets += ", ";
      sets += fields_[index] + " = ?";
      params.push_back(value);
    }
    sql = "UPDATE " + table + " SET " + sets + " WHERE " + fields_[0] + " = ?";
    // The current row's first field value is bound last, after the SET values, to match the WHERE
    // placeholder.
    params.push_back(cursor_->Row()[0]);
  }
  // State is cleared only after Execute returns, so if it throws, the pending values and AddNew
  // remain for another Update.
  driver_->Execute(sql, params);
  adding_ = false;
  pending_.clear();
}

namespace {

// A string key is a field name. Any other key is converted with ToLong to a zero-based position,
// which FieldName or Value then checks.
int IndexOf(Recordset& rs, const Variant& key) {
  if (key.IsString()) return rs.FieldIndex(key.StringRef());
  return key.ToLong();
}

// Null becomes SQL NULL; any other Variant is stored as its text.
void SetFromVariant(Recordset& rs, int index, const Variant& v) {
  rs.SetValue(rs.FieldName(index), v.IsNull() ? DbValue() : DbValue(v.ToString()));
}

// One field of the current row, as scripts receive it from Fields(i). It keeps its record
// set alive, since a script may hold it longer than the record set variable.
class FieldObject : public Dispatch {
 public:
  FieldObject(std::shared_ptr<Recordset> rs, int index) : rs_(std::move(rs)), index_(index) {}
  // Value is read from the record set at every call, so a held field object follows MoveNext.
  // Assigning Value adds a pending value, as SetValue does.
  Variant Invoke(std::string_view name, CallType type, std::span<Variant> args) override {
    if (EqualsNoCase(name, "Value")) {
      if (type != CallType::PropertyLet) return rs_->FieldValue(index_);
      DispatchArgs a(args);
      a.Expect(1, 1);
      SetFromVariant(*rs_, index_, a.Ref(0));
      return {};
    }
    // Name can be read but not assigned.
    if (EqualsNoCase(name, "Name") && type != CallType::PropertyLet)
      return Variant(rs_->FieldName(index_));
    throw VbError(vberr::kNoSuchMember);
  }
  MemberKind KindOf(std::string_view name) override {
    return EqualsNoCase(name, "Value") || EqualsNoCase(name, "Name") ? MemberKind::Property
                                                                     : MemberKind::None;
  }
  std::vector<std::string> MemberNames() override { return {"Value", "Name"}; }

 private:
  std::shared_ptr<Recordset> rs_;
  int index_;
};

// The Fields collection: Count and Item.
class FieldsObject : public Dispatch {
 public:
  explicit FieldsObject(std::shared_ptr<Recordset> rs) : rs_(std::move(rs)) {}
  // Count and Item answer whatever the call type is.
  Variant Invoke(std::string_view name, CallType, std::span<Variant> args) override {
    if (EqualsNoCase(name, "Count")) return Variant(std::int32_t{rs_->FieldCount()});
    if (EqualsNoCase(name, "Item")) {
      DispatchArgs a(args);
      a.Expect(1, 1);
      const int index = IndexOf(*rs_, a.Ref(0));
      rs_->FieldName(index);  // an unknown position raises here, not on first use
      return Variant(std::make_shared<FieldObject>(rs_, index));
    }
    throw VbError(vberr::kNoSuchMember);
  }
  MemberKind KindOf(std::string_view name) override {
    if (EqualsNoCase(name, "Count")) return MemberKind::Property;
    return EqualsNoCase(name, "Item") ? MemberKind::Method : MemberKind::None;
  }
  std::vector<std::string> MemberNames() override { return {"Count", "Item"}; }

 private:
  std::shared_ptr<Recordset> rs_;
};

// The record set's members by kind; Fields and Collect are properties (Collect takes the
// field as its argument).
constexpr std::string_view kRecordsetProperties[] = {"EOF",    "BOF",         "Source", "State",
                                                     "Fields", "RecordCount", "Collect"};
constexpr std::string_view kRecordsetMethods[] = {"MoveFirst", "MoveNext", "Close",    "AddNew",
                                                  "Update",    "Find",     "GetString"};

}  // namespace

Variant Recordset::Invoke(std::string_view name, CallType type, std::span<Variant> args) {
  DispatchArgs a(args);
  const auto is = [&](std::string_view n) { return EqualsNoCase(name, n); };
  // Only Fields and Collect take assignments, with the key and the new value as two arguments.
  if (type == CallType::PropertyLet) {
    if (is("Fields") || is("Collect")) {
      a.Expect(2, 2);
      SetFromVariant(*this, IndexOf(*this, a.Ref(0)), a.Ref(1));
      return {};
    }
    throw VbError(vberr::kNoSuchMember);
  }
  if (is("EOF")) return Variant(AtEOF());
  if (is("BOF")) return Variant(AtBOF());
  if (is("Source")) return Variant(source_);
  // State is 1 while open and 0 when closed.
  if (is("State")) return Variant(std::int32_t{IsOpen() ? 1 : 0});
  // Rows stream from the driver, so the count is unknown and -1 is returned.
  if (is("RecordCount")) return Variant(std::int32_t{-1});
  // The comma operator runs the method and then returns an empty Variant.
  if (is("MoveFirst")) return MoveFirst(), Variant();
  if (is("MoveNext")) return MoveNext(), Variant();
  if (is("Close")) return Close(), Variant();
  if (is("AddNew")) return AddNew(), Variant();
  if (is("Update")) return Update(), Variant();
  if (is("Find")) {
    // Up to four arguments are accepted, but only the criterion is used.
    a.Expect(1, 4);
    Find(a.String(0));
    return {};
  }
  if (is("GetString")) {
    // GetString(format, rows, columnDelimiter, rowDelimiter, nullExpr): only the whole rest.
    a.Expect(0, 5);
    // Arguments 0 and 1, the format and the row count, are accepted but unused. The delimiters
    // default to tab and carriage return, and Null defaults to empty text.
    return Variant(GetString(a.Present(2) ? a.String(2) : "\t", a.Present(3) ? a.String(3) : "\r",
                             a.Present(4) ? a.String(4) : ""));
  }
  if (is("Collect")) {
    a.Expect(1, 1);
    return FieldValue(IndexOf(*this, a.Ref(0)));
  }
  if (is("Fields")) {
    // shared_from_this throws std::bad_weak_ptr when no shared_ptr owns the record set.
    auto fields = std::make_shared<FieldsObject>(shared_from_this());
    if (a.size() == 0) return Variant(std::shared_ptr<Dispatch>(fields));
    // With arguments, Fields(key) behaves the same as Fields.Item(key).
    return fields->Invoke("Item", CallType::Method, args);
  }
  throw VbError(vberr::kNoSuchMember);
}

Dispatch::MemberKind Recordset::KindOf(std::string_view name) {
  for (std::string_view p : kRecordsetProperties)
    if (EqualsNoCase(name, p)) return MemberKind::Property;
  for (std::string_view m : kRecordsetMethods)
    if (EqualsNoCase(name, m)) return MemberKind::Method;
  return MemberKind::None;
}

// Properties come first, then methods, each in table order.
std::vector<std::string> Recordset::MemberNames() {
  std::vector<std::string> out;
  for (std::string_view p : kRecordsetProperties) out.emplace_back(p);
  for (std::string_view m : kRecordsetMethods) out.emplace_back(m);
  return out;
}

}  // namespace orvik
