// Text between the engine, whose strings are bytes (Latin-1), and a script engine whose strings
// are UTF-16: the conversions both ways, and the Latin-1 shadows of long strings.
//
// A program passes the same long text to the library call after call (an item, a list it
// searches), and every call would convert all of it again. A shadow is the Latin-1 of one
// string, kept beside that string's own data and found again by the data's identity: a script
// engine's strings never change, and the shadow holds a reference to the data, so the same
// data is the same text for as long as the shadow is kept. A string the script makes anew,
// even with the same text, is other data and converts afresh.

#ifndef ORVIK_ENGINE_SCRIPT_SCRIPT_TEXT_H_
#define ORVIK_ENGINE_SCRIPT_SCRIPT_TEXT_H_

#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/functions/variant.h"

namespace orvik {

// One byte a UTF-16 unit: '?' for what Latin-1 lacks, as QString::toLatin1 has it.
std::string ToLatin1(QStringView s);
QString FromLatin1(std::string_view s);

class Latin1Shadows {
 public:
  // Shorter strings convert in about the time it takes to find them, and are not kept.
  static constexpr qsizetype kShortest = 256;
  // Nor are longer ones: the slots would hold on to three bytes a character of texts the
  // script may have dropped, for as long as the program runs.
  static constexpr qsizetype kLongest = qsizetype{8} << 20;
  static constexpr int kNone = -1;
  // Enough for the few long texts a program works on at once.
  static constexpr std::size_t kSlots = 4;

  // `text` as a String Variant, from its shadow when it has one; a long one gets one.
  Variant Text(const QString& text);
  // `text` as a String Variant in `out`, its shadow's bytes moved there rather than copied:
  // for a call that leaves its arguments alone, which must Repay the slot returned (unless
  // kNone) with the same Variant once it is over. A lent shadow is not lent again meanwhile.
  int Lend(const QString& text, Variant& out);
  void Repay(int slot, Variant& lent);
  // Keeps `bytes` as the shadow of `text`, which was made from them.
  void Keep(const QString& text, std::string bytes);

 private:
  struct Slot {
    QString text;  // holds the data, so that nothing else can take its place
    std::string bytes;
    std::uint64_t used = 0;
    bool lent = false;
  };
  static bool Keepable(const QString& text);
  // The slot of `text`'s shadow, lent or not, or kNone.
  int Find(const QString& text);
  // The slot to fill next: an empty one, else the one least lately used that is not lent;
  // kNone when every slot is lent.
  int Free() const;

  std::array<Slot, kSlots> slots_;
  std::uint64_t clock_ = 0;
};

}  // namespace orvik

#endif  // ORVIK_ENGINE_SCRIPT_SCRIPT_TEXT_H_
