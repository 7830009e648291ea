/*
 * Drives one PICK BASIC source to a VB text file. PBtoVB reads the source, joins continued lines
 * and claims an output name. It then feeds each line to the translator, giving it the following
 * statement line ahead of time, and collects the text. The monitor receives the same lines for
 * display and switches to dots past its capacity. Both the file and the monitor end with End Sub,
 * and that ending is what IsConvertedProgram recognises.
 */
#include "converter/core/translation_driver.h"

#include "converter/core/line_splitter.h"
#include "converter/core/source_files.h"
#include "converter/core/text_rules.h"

namespace orvik::massage {

namespace fs = std::filesystem;

namespace {
// A VB comment line: an apostrophe followed by fifty "=".
const std::string kRule = "'" + std::string(50, '=');
const std::string kEnd = "End Sub";
}  // namespace

void TranslationMonitor::Append(const std::string& s) {
  text_ += s;
  if (onAppend) onAppend(s);
}

void TranslationMonitor::Begin(const fs::path& output) {
  const std::string crlf(kCrLf);
  text_ = "'Conversion from DATABASIC to VB - result displayed below" + crlf +
          "'Writing result to file \"" + PathText(output) + "\"" + crlf + kRule + crlf + "'" + crlf;
  full_ = false;
  dots_ = 0;
  if (onReplace) onReplace(text_);
}

void TranslationMonitor::AddTranslation(const std::string& translation) {
  const std::string crlf(kCrLf);
  // Capacity is checked before appending, so the text can pass kMonitorCapacity by one translation
  // before the notice appears.
  if (!full_ && text_.size() < kMonitorCapacity) {
    Append(translation + crlf);
  } else if (!full_) {
    full_ = true;
    Append(kRule + crlf + "'Big Job --> can't display any more in this monitor," + crlf +
           "'but Conversion to disk file is continuing OK ..." + crlf);
  } else {
    // Every kDotsPerRow-th dot ends its row: the 51st dot is followed by CRLF.
    ++dots_;
    Append(dots_ % kDotsPerRow == 0 ? "." + crlf : ".");
  }
}

void TranslationMonitor::Finish() {
  // A row of dots in progress is ended first, so that End Sub stands on a line of its own.
  Append(dots_ % kDotsPerRow != 0 ? std::string(kCrLf) + kEnd : kEnd);
}

bool IsConvertedProgram(const fs::path& path) {
  // PBtoVB always writes "End Sub" plus CRLF last.
  return FileEndsWith(path, kEnd + std::string(kCrLf));
}

fs::path VbOutputPath(const fs::path& input) {
  std::string name = input.filename().native();
  // ".TXT" in any case is removed before the suffix is added, so PROG.TXT also gives
  // PROG_VBconv.txt.
  if (EndsWithNoCase(name, ".txt")) name.resize(name.size() - 4);
  return input.parent_path() / (name + "_VBconv.txt");
}

ConversionResult PBtoVB(const fs::path& input, StatementTranslator& translator,
                        TranslationMonitor& monitor, OutputNames& names) {
  ConversionResult result;
  result.output = VbOutputPath(input);
  std::string source;
  if (!ReadSourceFile(input, source, result.error)) return result;
  std::vector<std::string> lines = JoinContinuedLines(SplitLines(source));
  if (lines.empty()) {
    result.error = "is empty: there is nothing to convert";
    return result;
  }
  ClaimedName claimed = names.Claim(result.output, result.output, IsConvertedProgram);
  result.passedOver = claimed.passedOver;
  result.output = claimed.path;
  // An empty path from Claim means no usable name was found, and nothing is translated.
  if (result.output.empty()) {
    result.error = "no free name for the result beside it; nothing written";
    return result;
  }

  monitor.Begin(result.output);
  translator.StartConversion();
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // The index i + 1 is the line after the current one, so the translator can look at the
    // following statement before translating this one.
    translator.SeeNextLine(NextStatementLine(lines, i + 1));
    std::string translation = SplitSourceLine(translator, line, 0);
    monitor.AddTranslation(translation);
    out += translation;
    out += kCrLf;
    ++result.lines;
  }
  // Unlike the monitor's Finish, the file's End Sub also ends with CRLF, which IsConvertedProgram
  // relies on.
  out += kEnd;
  out += kCrLf;
  monitor.Finish();

  result.error = WriteResultFile(result.output, out, input);
  // A write that reports no error is the only success.
  result.ok = result.error.empty();
  return result;
}

}  // namespace orvik::massage
