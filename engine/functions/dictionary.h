// A keyed collection that keeps insertion order, as the scripting run time's Dictionary.
//
// Keys compare exactly (binary) or, in text mode, without regard to case. Text and number
// keys are distinct: the key "1" is not the key 1.
//
// Its owner may bound what it holds (SetByteLimit): an addition or a change that would take
// it past the bound is refused (dicterr::kFull) and leaves it as it was. What a caller changes
// through the reference Item returns is not counted.

#ifndef ORVIK_ENGINE_FUNCTIONS_DICTIONARY_H_
#define ORVIK_ENGINE_FUNCTIONS_DICTIONARY_H_

#include <list>
#include <string>
#include <unordered_map>
#include <utility>

#include "engine/functions/dispatch.h"
#include "engine/functions/variant.h"

namespace orvik {

namespace dicterr {
// The dictionary would hold more than its owner allows.
inline constexpr int kFull = 988;
}  // namespace dicterr

class Dictionary : public Dispatch {
 public:
  enum class CompareMode { Binary = 0, Text = 1 };

  explicit Dictionary(CompareMode mode = CompareMode::Binary) : mode_(mode) {}

  CompareMode compareMode() const { return mode_; }
  // Only an empty dictionary may change its mode (error 5 otherwise).
  void SetCompareMode(CompareMode mode);
  // The most its keys and items may take, in bytes; 0: no bound. `holder` names it in the
  // refusal ("The session's shared dictionary").
  void SetByteLimit(std::size_t bytes, std::string holder = "The dictionary");
  std::size_t ByteLimit() const { return byteLimit_; }
  // What its keys and items take now, as the bound counts it.
  std::size_t Bytes() const { return bytes_; }

  // A key already present is error 457.
  void Add(const Variant& key, Variant item);
  bool Exists(const Variant& key) const;
  // Reading a key that is not there adds it with an Empty item, as the original did.
  Variant& Item(const Variant& key);
  // The item, or nullptr, without adding anything.
  const Variant* Find(const Variant& key) const;
  void SetItem(const Variant& key, Variant item);
  // Renames a key; the old must exist (32811) and the new must not (457).
  void Rename(const Variant& oldKey, const Variant& newKey);
  // A key that is not there is error 32811.
  void Remove(const Variant& key);
  void RemoveAll();
  VariantArray Keys() const;
  VariantArray Items() const;
  int Count() const { return static_cast<int>(entries_.size()); }

  Variant Invoke(std::string_view name, CallType type, std::span<Variant> args) override;
  MemberKind KindOf(std::string_view name) override;
  std::vector<std::string> MemberNames() override;

 private:
  using Entry = std::pair<Variant, Variant>;  // key, item
  struct Slot {
    std::list<Entry>::iterator entry;
    std::size_t bytes;  // what the entry counts for against the bound
  };
  std::string Lookup(const Variant& key) const;
  // Room for an entry of `bytes` in place of one of `replaced`; refused past the bound.
  void MakeRoom(std::size_t bytes, std::size_t replaced) const;

  CompareMode mode_;
  std::list<Entry> entries_;
  std::unordered_map<std::string, Slot> index_;
  std::size_t byteLimit_ = 0;
  std::size_t bytes_ = 0;
  std::string holder_;
};

}  // namespace orvik

#endif  // ORVIK_ENGINE_FUNCTIONS_DICTIONARY_H_
