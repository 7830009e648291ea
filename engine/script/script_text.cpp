/*
 * Converts text between UTF-16 and Latin-1 and keeps up to four Latin-1 shadows of long strings,
 * matched by their shared data and evicted least recently used. Text copies a shadow's bytes,
 * while Lend moves them out and marks the slot lent until Repay hands them back.
 */
#include "engine/script/script_text.h"

namespace orvik {

std::string ToLatin1(QStringView s) {
  std::string out(static_cast<std::size_t>(s.size()), '\0');
  const char16_t* __restrict in = s.utf16();
  char* __restrict to = out.data();
  const std::size_t n = out.size();
  // Blocks of a fixed length, which the compiler turns into vector instructions at any
  // optimisation level: a program's item text comes this way whenever it is new.
  constexpr std::size_t kBlock = 32;
  std::size_t i = 0;
  for (; i + kBlock <= n; i += kBlock) {
    for (std::size_t k = 0; k < kBlock; ++k) {
      const char16_t c = in[i + k];
      to[i + k] = c < 0x100 ? static_cast<char>(c) : '?';
    }
  }
  // The tail of fewer than kBlock units: with n = 70, units 64 to 69 convert here.
  for (; i < n; ++i) to[i] = in[i] < 0x100 ? static_cast<char>(in[i]) : '?';
  return out;
}

QString FromLatin1(std::string_view s) {
  return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

// Data of no reference count (QString::fromRawData) belongs to someone who may change it.
bool Latin1Shadows::Keepable(const QString& text) {
  return text.size() >= kShortest && text.size() <= kLongest && text.data_ptr().isMutable();
}

int Latin1Shadows::Find(const QString& text) {
  if (!Keepable(text)) return kNone;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    Slot& s = slots_[i];
    // Same shared data, same start and same length, so a string viewing another part of that data
    // does not match.
    if (s.text.data_ptr().isSharedWith(text.data_ptr()) && s.text.constData() == text.constData() &&
        s.text.size() == text.size()) {
      // Refreshing the use stamp keeps a found shadow from being Free's next choice.
      s.used = ++clock_;
      return static_cast<int>(i);
    }
  }
  return kNone;
}

int Latin1Shadows::Free() const {
  int best = kNone;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    const Slot& s = slots_[i];
    if (s.lent) continue;
    // An empty slot wins at once; otherwise the smallest stamp among unlent slots wins, so stamps
    // 5, 3 (lent) and 7 pick the one with 5.
    if (s.text.isNull()) return static_cast<int>(i);
    if (best == kNone || s.used < slots_[static_cast<std::size_t>(best)].used)
      best = static_cast<int>(i);
  }
  return best;
}

Variant Latin1Shadows::Text(const QString& text) {
  const int at = Find(text);
  if (at == kNone) {
    std::string bytes = ToLatin1(text);
    if (Keepable(text)) Keep(text, bytes);
    return Variant(std::move(bytes));
  }
  const Slot& s = slots_[static_cast<std::size_t>(at)];
  // A lent slot's bytes were moved out, so the text converts afresh.
  return Variant(s.lent ? ToLatin1(text) : s.bytes);
}

int Latin1Shadows::Lend(const QString& text, Variant& out) {
  int at = Find(text);
  if (at == kNone && Keepable(text)) {
    at = Free();
    if (at != kNone) slots_[static_cast<std::size_t>(at)] = {text, ToLatin1(text), ++clock_, false};
  }
  // Passed twice in one call: the second converts.
  if (at == kNone || slots_[static_cast<std::size_t>(at)].lent) {
    out = Variant(ToLatin1(text));
    return kNone;
  }
  Slot& s = slots_[static_cast<std::size_t>(at)];
  s.lent = true;
  // The slot keeps its text, so Find still sees it while lent.
  out = Variant(std::move(s.bytes));
  return at;
}

void Latin1Shadows::Repay(int slot, Variant& lent) {
  Slot& s = slots_[static_cast<std::size_t>(slot)];
  s.lent = false;
  // Only a string of the text's length is taken back as the shadow's bytes.
  if (lent.IsString() && lent.StringRef().size() == static_cast<std::size_t>(s.text.size())) {
    s.bytes = std::move(lent.StringRef());
  } else {
    s = Slot();  // not what was lent: nothing to keep
  }
}

void Latin1Shadows::Keep(const QString& text, std::string bytes) {
  if (!Keepable(text)) return;
  const int at = Free();
  if (at != kNone) slots_[static_cast<std::size_t>(at)] = {text, std::move(bytes), ++clock_, false};
}

}  // namespace orvik
