/*
 * Keeps script-visible key/item pairs in the order they were added, with an index from a
 * normalised lookup string to a slot that holds the entry's position and its counted size. Every
 * change works out its new size and asks MakeRoom before touching anything, so a refused change
 * leaves the dictionary as it was. bytes_ is the running sum of the slots' sizes. Scripts reach
 * the methods by name through one member table that is built on first use.
 */
#include "engine/functions/dictionary.h"

#include "engine/functions/numbers.h"
#include "engine/functions/text.h"
#include "engine/functions/vb_error.h"

namespace orvik {
namespace {

// What a value takes in memory, near enough to bound it: its text, or its elements.
std::size_t Footprint(const Variant& v) {
  constexpr std::size_t kValue = sizeof(Variant);
  if (v.IsString()) return kValue + v.StringRef().size();
  if (v.type() != Variant::Type::Array) return kValue;
  std::size_t total = kValue;
  for (const Variant& element : v.ArrayRef()) total += Footprint(element);
  return total;
}

// An entry: its key twice (as given and as looked up), its item, and the lists' nodes.
std::size_t EntryFootprint(const std::string& lookup, const Variant& key, const Variant& item) {
  constexpr std::size_t kNodes = 64;
  return kNodes + lookup.size() + Footprint(key) + Footprint(item);
}

}  // namespace

// The index key: a kind letter, so that text and number keys never meet, then the key.
std::string Dictionary::Lookup(const Variant& key) const {
  // The 's', 'e', 'o' and 'n' prefixes keep the string "1" and the number 1 apart. In Text mode,
  // strings are lowercased, so "Abc" and "ABC" are one entry.
  std::string out;
  switch (key.type()) {
    case Variant::Type::String:
      out.push_back('s');
      out.append(mode_ == CompareMode::Text ? LowerCase(key.StringRef()) : key.StringRef());
      break;
    case Variant::Type::Empty:
      out.push_back('e');
      break;
    case Variant::Type::Null:
      throw VbError(vberr::kInvalidUseOfNull);
    case Variant::Type::Object:
      out.push_back('o');
      // Objects are keyed by their address, so only the same object matches.
      out.append(std::to_string(reinterpret_cast<std::uintptr_t>(key.ObjectRef().get())));
      break;
    case Variant::Type::Array:
    case Variant::Type::Missing:
      throw VbError(vberr::kTypeMismatch);
    default:
      out.push_back('n');
      out.append(FormatDouble(key.ToDouble()));
  }
  return out;
}

void Dictionary::SetCompareMode(CompareMode mode) {
  // Stored lookup strings were made under the current mode, so the mode may change only while the
  // dictionary is empty; setting the same mode is always accepted.
  if (!entries_.empty() && mode != mode_) throw VbError(vberr::kInvalidProcedureCall);
  mode_ = mode;
}

void Dictionary::SetByteLimit(std::size_t bytes, std::string holder) {
  byteLimit_ = bytes;
  holder_ = std::move(holder);
}

void Dictionary::MakeRoom(std::size_t bytes, std::size_t replaced) const {
  // A limit of 0 means no limit, and a change that doesn't grow its entry always passes. Example:
  // with a limit of 1000 and 900 held, replacing 100 bytes with 150 gives 950, which passes.
  if (byteLimit_ == 0 || bytes <= replaced || bytes_ - replaced + bytes <= byteLimit_) return;
  throw VbError(dicterr::kFull,
                holder_ + " would hold more than " + SizeText(byteLimit_) + ": nothing was kept");
}

void Dictionary::Add(const Variant& key, Variant item) {
  std::string k = Lookup(key);
  if (index_.contains(k)) throw VbError(vberr::kDuplicateKey);
  const std::size_t bytes = EntryFootprint(k, key, item);
  // The check runs before anything is stored, so a refused Add keeps nothing.
  MakeRoom(bytes, 0);
  entries_.emplace_back(key, std::move(item));
  index_.emplace(std::move(k), Slot{std::prev(entries_.end()), bytes});
  bytes_ += bytes;
}

bool Dictionary::Exists(const Variant& key) const { return index_.contains(Lookup(key)); }

const Variant* Dictionary::Find(const Variant& key) const {
  const auto it = index_.find(Lookup(key));
  return it == index_.end() ? nullptr : &it->second.entry->second;
}

Variant& Dictionary::Item(const Variant& key) {
  std::string k = Lookup(key);
  auto it = index_.find(k);
  if (it == index_.end()) {
    // A missing key is added with an Empty item, then looked up again to return a reference into
    // its entry; Add may throw when the dictionary is full.
    Add(key, Variant());
    it = index_.find(k);
  }
  return it->second.entry->second;
}

void Dictionary::SetItem(const Variant& key, Variant item) {
  std::string k = Lookup(key);
  const auto it = index_.find(k);
  if (it == index_.end()) {
    Add(key, std::move(item));
    return;
  }
  Slot& slot = it->second;
  // The size counts the stored key, which stays as first written. The check runs before the move,
  // so a refused SetItem keeps the old item.
  const std::size_t bytes = EntryFootprint(k, slot.entry->first, item);
  MakeRoom(bytes, slot.bytes);
  slot.entry->second = std::move(item);
  bytes_ = bytes_ - slot.bytes + bytes;
  slot.bytes = bytes;
}

void Dictionary::Rename(const Variant& oldKey, const Variant& newKey) {
  const auto it = index_.find(Lookup(oldKey));
  if (it == index_.end()) throw VbError(vberr::kElementNotFound);
  std::string k = Lookup(newKey);
  // A new key whose lookup matches the old one's, such as the same text in another case under Text
  // mode, also counts as a duplicate.
  if (index_.contains(k)) throw VbError(vberr::kDuplicateKey);
  // Copied because erasing `it` below invalidates it.
  Slot slot = it->second;
  const std::size_t bytes = EntryFootprint(k, newKey, slot.entry->second);
  MakeRoom(bytes, slot.bytes);
  index_.erase(it);
  slot.entry->first = newKey;
  bytes_ = bytes_ - slot.bytes + bytes;
  slot.bytes = bytes;
  index_.emplace(std::move(k), slot);
}

void Dictionary::Remove(const Variant& key) {
  const auto it = index_.find(Lookup(key));
  if (it == index_.end()) throw VbError(vberr::kElementNotFound);
  // The entry's counted size leaves the total before its slot is erased.
  bytes_ -= it->second.bytes;
  entries_.erase(it->second.entry);
  index_.erase(it);
}

void Dictionary::RemoveAll() {
  entries_.clear();
  index_.clear();
  bytes_ = 0;
}

// Keys come in the order they were added; Rename keeps an entry's place.
VariantArray Dictionary::Keys() const {
  VariantArray out;
  out.reserve(entries_.size());
  for (const auto& e : entries_) out.push_back(e.first);
  return out;
}

VariantArray Dictionary::Items() const {
  VariantArray out;
  out.reserve(entries_.size());
  for (const auto& e : entries_) out.push_back(e.second);
  return out;
}

namespace {

const MemberTable<Dictionary>& DictionaryMembers() {
  // Built once and shared by every Dictionary. Each handler checks its argument count with
  // Expect(min, max) before calling the method.
  static const MemberTable<Dictionary> table = [] {
    MemberTable<Dictionary> t;
    t.Method("Add", [](Dictionary& d, DispatchArgs& a) {
      a.Expect(2, 2);
      d.Add(a.Ref(0), a.Ref(1));
      return Variant();
    });
    t.Method("Exists", [](Dictionary& d, DispatchArgs& a) {
      a.Expect(1, 1);
      return Variant(d.Exists(a.Ref(0)));
    });
    t.Property(
        "Item",
        [](Dictionary& d, DispatchArgs& a) {
          a.Expect(1, 1);
          return d.Item(a.Ref(0));
        },
        [](Dictionary& d, DispatchArgs& a) {
          a.Expect(2, 2);
          d.SetItem(a.Ref(0), a.Ref(1));
        });
    // Key has no getter: assigning to it renames an entry.
    t.Property("Key", nullptr, [](Dictionary& d, DispatchArgs& a) {
      a.Expect(2, 2);
      d.Rename(a.Ref(0), a.Ref(1));
    });
    t.Method("Remove", [](Dictionary& d, DispatchArgs& a) {
      a.Expect(1, 1);
      d.Remove(a.Ref(0));
      return Variant();
    });
    t.Method("RemoveAll", [](Dictionary& d, DispatchArgs& a) {
      a.Expect(0, 0);
      d.RemoveAll();
      return Variant();
    });
    t.Method("Keys", [](Dictionary& d, DispatchArgs& a) {
      a.Expect(0, 0);
      return Variant(d.Keys());
    });
    t.Method("Items", [](Dictionary& d, DispatchArgs& a) {
      a.Expect(0, 0);
      return Variant(d.Items());
    });
    t.Property("Count", [](Dictionary& d, DispatchArgs& a) {
      a.Expect(0, 0);
      return Variant(d.Count());
    });
    t.Property(
        "CompareMode",
        [](Dictionary& d, DispatchArgs& a) {
          a.Expect(0, 0);
          return Variant(static_cast<std::int32_t>(d.compareMode()));
        },
        [](Dictionary& d, DispatchArgs& a) {
          a.Expect(1, 1);
          const std::int32_t m = a.Long(0);
          // Only 0 and 1 are modes; SetCompareMode may still refuse a change when entries exist.
          if (m != 0 && m != 1) throw VbError(vberr::kInvalidProcedureCall);
          d.SetCompareMode(static_cast<Dictionary::CompareMode>(m));
        });
    return t;
  }();
  return table;
}

}  // namespace

// Dispatches by member name through the shared table.
Variant Dictionary::Invoke(std::string_view name, CallType type, std::span<Variant> args) {
  return DictionaryMembers().Invoke(*this, name, type, args);
}

Dispatch::MemberKind Dictionary::KindOf(std::string_view name) {
  return DictionaryMembers().Kind(name);
}

std::vector<std::string> Dictionary::MemberNames() { return DictionaryMembers().Names(); }

}  // namespace orvik
