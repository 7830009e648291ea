/*
 * Turns recorded session steps into a line-based text corpus and reads it back. EscapeBytes writes
 * CR, LF, backslash, bytes outside printable ASCII, and a trailing space as escapes, so any input
 * or chunk fits on one line; UnescapeBytes reverses these. CorpusText writes the header as "# "
 * lines, then per step a "## name" line, one ">> " input line and one "<< " line per chunk.
 * ParseCorpus reads that layout back through UnescapeBytes.
 */
#include "client/core/tests/corpus_file.h"

#include <cstdio>

namespace orvik::client {
namespace {

// Returns -1 for any non-hex character, which callers test to reject a malformed \x escape.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string EscapeBytes(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c < 32 || c > 126 || (c == ' ' && i + 1 == bytes.size())) {
      char hex[5];
      // Five bytes hold a backslash, the x, two digits and the terminator; byte 0xE9 becomes
      // "\xE9".
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string UnescapeBytes(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash that is the text's last character is copied as a plain character.
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    const char e = text[++i];
    if (e == 'r') {
      out += '\r';
    } else if (e == 'n') {
      out += '\n';
    } else if (e == 'x' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
               HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      out += e;
    }
  }
  return out;
}

std::string CorpusText(const std::vector<CorpusStep>& steps, std::string_view header) {
  std::string out;
  std::size_t from = 0;
  // Splits on '\n', so a header ending in '\n' adds no empty "# " line, and an empty header adds
  // none.
  while (from < header.size()) {
    const std::size_t end = std::min(header.find('\n', from), header.size());
    out += "# " + std::string(header.substr(from, end - from)) + "\n";
    from = end + 1;
  }
  for (const CorpusStep& step : steps) {
    out += "\n## " + step.name + "\n>> " + EscapeBytes(step.input) + "\n";
    for (const std::string& chunk : step.chunks) out += "<< " + EscapeBytes(chunk) + "\n";
  }
  return out;
}

std::vector<CorpusStep> ParseCorpus(std::string_view text) {
  std::vector<CorpusStep> steps;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t end = std::min(text.find('\n', from), text.size());
    const std::string_view line = text.substr(from, end - from);
    from = end + 1;
    // Lines before the first "## " are skipped, which drops the "# " header; blank lines and
    // unknown prefixes are ignored, and a second ">> " line overwrites the step's input.
    if (line.starts_with("## ")) {
      steps.push_back({std::string(line.substr(3)), {}, {}});
    } else if (steps.empty()) {
      continue;
    } else if (line.starts_with(">> ")) {
      steps.back().input = UnescapeBytes(line.substr(3));
    } else if (line.starts_with("<< ")) {
      steps.back().chunks.push_back(UnescapeBytes(line.substr(3)));
    }
  }
  return steps;
}

}  // namespace orvik::client
