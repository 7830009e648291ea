/*
 * Exercises Dictionary, which keeps keys in insertion order, compares them as bytes or with case
 * folded, and raises VbError numbers for duplicate keys, absent keys and mode changes made too
 * late. ErrorNumber runs a callable and yields the number it raised. With a byte limit set, every
 * way of adding text is refused with dicterr::kFull, leaving the contents as they were. Members
 * can also be reached by name.
 */
#include "engine/functions/dictionary.h"

#include <gtest/gtest.h>

#include "engine/functions/tests/error_number.h"
#include "engine/functions/vb_error.h"

namespace orvik {
namespace {

using test_support::ErrorNumber;

// A key that is removed and added again goes last, not back to its old place.
TEST(DictionaryTest, KeepsInsertionOrderThroughRemovals) {
  Dictionary d;
  d.Add("b", 1);
  d.Add("a", 2);
  d.Add("c", 3);
  d.Remove("a");
  d.Add("a", 4);
  const VariantArray keys = d.Keys();
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].ToString(), "b");
  EXPECT_EQ(keys[1].ToString(), "c");
  EXPECT_EQ(keys[2].ToString(), "a");
  EXPECT_EQ(d.Items()[2].ToLong(), 4);
  EXPECT_EQ(d.Count(), 3);
}

// The default compare treats case variants as separate keys. With Text, a case variant is a
// duplicate and the first value stays.
TEST(DictionaryTest, BinaryAndTextCompare) {
  Dictionary binary;
  binary.Add("Key", 1);
  EXPECT_FALSE(binary.Exists("KEY"));
  binary.Add("KEY", 2);
  EXPECT_EQ(binary.Count(), 2);

  Dictionary text(Dictionary::CompareMode::Text);
  text.Add("Key", 1);
  EXPECT_TRUE(text.Exists("kEY"));
  EXPECT_EQ(ErrorNumber([&] { text.Add("KEY", 2); }), vberr::kDuplicateKey);
  EXPECT_EQ(text.Item("KEY").ToLong(), 1);
  // Accented capitals fold too; the marks do not.
  text.Add("\xC9T\xC9", 5);
  EXPECT_TRUE(text.Exists("\xE9t\xE9"));
  EXPECT_FALSE(text.Exists("\xDE"));  // 222 is not 254
}

// Number keys 1 and 1.0 are one key; the text "1" is another.
TEST(DictionaryTest, TextAndNumberKeysDiffer) {
  Dictionary d;
  d.Add(1, "number");
  d.Add("1", "text");
  EXPECT_EQ(d.Item(1).ToString(), "number");
  EXPECT_EQ(d.Item(1.0).ToString(), "number");
  EXPECT_EQ(d.Item("1").ToString(), "text");
}

// Reading Item on an absent key creates it with an Empty value, while Find does not add it.
TEST(DictionaryTest, ReadingAnAbsentKeyAddsIt) {
  Dictionary d;
  EXPECT_TRUE(d.Item("x").IsEmpty());
  EXPECT_TRUE(d.Exists("x"));
  EXPECT_EQ(d.Find("y"), nullptr);
  EXPECT_FALSE(d.Exists("y"));
}

// The compare mode can change only while the dictionary is empty, so after RemoveAll the same call
// succeeds.
TEST(DictionaryTest, Errors) {
  Dictionary d;
  d.Add("a", 1);
  EXPECT_EQ(ErrorNumber([&] { d.Add("a", 2); }), vberr::kDuplicateKey);
  EXPECT_EQ(ErrorNumber([&] { d.Remove("zz"); }), vberr::kElementNotFound);
  EXPECT_EQ(ErrorNumber([&] { d.SetCompareMode(Dictionary::CompareMode::Text); }),
            vberr::kInvalidProcedureCall);
  d.RemoveAll();
  EXPECT_EQ(d.Count(), 0);
  d.SetCompareMode(Dictionary::CompareMode::Text);
  EXPECT_EQ(d.compareMode(), Dictionary::CompareMode::Text);
}

TEST(DictionaryTest, RenameKeepsThePlace) {
  Dictionary d;
  d.Add("a", 1);
  d.Add("b", 2);
  d.Rename("a", "z");
  EXPECT_EQ(d.Keys()[0].ToString(), "z");
  EXPECT_EQ(d.Item("z").ToLong(), 1);
  EXPECT_EQ(ErrorNumber([&] { d.Rename("z", "b"); }), vberr::kDuplicateKey);
}

// A bounded dictionary refuses what would take it past its bound, by any way in, and keeps
// what it had; what is removed or shrunk makes room again.
TEST(DictionaryTest, ABoundedDictionaryRefusesWhatWouldPassItsBound) {
  // Under a 50 KiB bound, two 20 KiB values and a small one fit and a third large one does not.
  // Keys count as well as values, and an array value counts its two 20 KiB elements.
  Dictionary d(Dictionary::CompareMode::Text);
  d.SetByteLimit(50 * 1024, "The shared dictionary");
  const std::string big(20 * 1024, 'x');
  d.SetItem("a", big);
  d.Add("b", big);
  d.Item("c") = Variant("small");
  try {
    d.SetItem("d", big);
    ADD_FAILURE() << "a fourth large value was kept";
  } catch (const VbError& e) {
    EXPECT_EQ(e.number(), dicterr::kFull);
    EXPECT_EQ(e.description(),
              "The shared dictionary would hold more than 50 KiB: nothing was kept");
  }
  EXPECT_FALSE(d.Exists("d"));
  EXPECT_EQ(ErrorNumber([&] { d.SetItem("c", big + big); }), dicterr::kFull);
  EXPECT_EQ(d.Item("c").ToString(), "small");
  EXPECT_EQ(ErrorNumber([&] { d.Add("e", VariantArray(2, Variant(big))); }), dicterr::kFull);
  EXPECT_EQ(ErrorNumber([&] { d.Item(std::string(30 * 1024, 'k')); }), dicterr::kFull);
  EXPECT_EQ(ErrorNumber([&] { d.Rename("c", std::string(30 * 1024, 'k')); }), dicterr::kFull);
  EXPECT_EQ(d.Count(), 3);

  // Replacing a value by a smaller one, and removing one, make room.
  d.SetItem("a", "");
  d.SetItem("d", big);
  d.Remove("b");
  d.SetItem("e", big);
  d.RemoveAll();
  EXPECT_EQ(d.Bytes(), 0u);
  for (int i = 0; i < 2; ++i) d.Add(i, big);
}

// Names ignore case, and Invoke with PropertyLet assigns through Item.
TEST(DictionaryTest, ByName) {
  Dictionary d;
  Variant args[] = {Variant("k"), Variant(7)};
  d.Call("ADD", args);
  EXPECT_EQ(d.Get("count").ToLong(), 1);
  Variant key[] = {Variant("k")};
  EXPECT_EQ(d.Call("item", key).ToLong(), 7);
  Variant let[] = {Variant("k"), Variant(8)};
  d.Invoke("Item", Dispatch::CallType::PropertyLet, let);
  EXPECT_EQ(d.Item("k").ToLong(), 8);
  EXPECT_EQ(ErrorNumber([&] { d.Call("Nope", {}); }), vberr::kNoSuchMember);
}

}  // namespace
}  // namespace orvik
