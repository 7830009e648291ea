// Every source under golden/ converts to exactly its expected result: PICK BASIC sources
// (*.bas) to Visual Basic (*.vb), HTML pages (*.htm) to ASP code (*.asp).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "converter/core/html_massage.h"
#include "converter/core/source_files.h"
#include "converter/core/translation_driver.h"
#include "converter/tests/corpus_check/program_check.h"
#include "converter/tests/test_files.h"

namespace orvik::massage {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::ScratchFolder;
using testing::WriteFile;

std::vector<fs::path> Sources(const fs::path& folder, const char* extension) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == extension) found.push_back(entry.path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<fs::path> Sources(const char* folder, const char* extension) {
  return Sources(fs::path(ORVIK_GOLDEN_DIR) / folder, extension);
}

// The corpus programs that have their expected result beside them.
std::vector<fs::path> CorpusGoldens() {
  std::vector<fs::path> found = Sources(fs::path(ORVIK_CORPUS_DIR), ".bas");
  std::erase_if(
      found, [](const fs::path& p) { return !fs::exists(fs::path(p).replace_extension(".vb")); });
  return found;
}

std::string NameOf(const ::testing::TestParamInfo<fs::path>& info) {
  return info.param.stem().string();
}

// The converted file's first differing line, for a readable failure.
std::string FirstDifference(const std::string& got, const std::string& want) {
  std::size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  std::size_t line = static_cast<std::size_t>(std::count(want.begin(), want.begin() + i, '\n')) + 1;
  std::size_t from = want.rfind('\n', i == 0 ? 0 : i - 1);
  from = from == std::string::npos ? 0 : from + 1;
  return "line " + std::to_string(line) + ": want [" +
         want.substr(from, want.find('\r', from) - from) + "] got [" +
         got.substr(from, got.find('\r', from) - from) + "]";
}

// The VB text that a PICK BASIC source of these bytes converts to; empty, with a failure,
// when the conversion fails.
std::string ConvertSource(const std::string& name, const std::string& bytes) {
  ScratchFolder dir;
  fs::path source = dir / name;
  WriteFile(source, bytes);
  StatementTranslator translator;
  TranslationMonitor monitor;
  OutputNames names;
  names.AddInput(source);
  ConversionResult r = PBtoVB(source, translator, monitor, names);
  EXPECT_TRUE(r.ok) << r.error;
  return r.ok ? ReadFile(r.output) : std::string();
}

class GoldenBasic : public ::testing::TestWithParam<fs::path> {};

TEST_P(GoldenBasic, ConvertsToItsExpectedVisualBasic) {
  std::string got = ConvertSource(GetParam().filename().string(), ReadFile(GetParam()));
  ASSERT_FALSE(got.empty());
  std::string want = ReadFile(fs::path(GetParam()).replace_extension(".vb"));
  ASSERT_FALSE(want.empty());
  EXPECT_TRUE(got == want) << FirstDifference(got, want);
  // Every source here closes each block it opens, so its VB must too: an expectation written
  // down with a stray End If or Exit Sub in it would otherwise pass.
  corpus::ProgramCounts counts = corpus::ConvertAndCheck(SplitLines(ReadFile(GetParam())));
  std::string notes;
  for (const std::string& note : counts.notes) notes += "\n  " + note;
  EXPECT_EQ(counts.unbalancedBlocks, 0) << notes;
}

INSTANTIATE_TEST_SUITE_P(Sources, GoldenBasic, ::testing::ValuesIn(Sources("basic", ".bas")),
                         NameOf);
INSTANTIATE_TEST_SUITE_P(Corpus, GoldenBasic, ::testing::ValuesIn(CorpusGoldens()), NameOf);

class GoldenHtml : public ::testing::TestWithParam<fs::path> {};

TEST_P(GoldenHtml, MassagesToItsExpectedAsp) {
  ScratchFolder dir;
  fs::path page = dir / GetParam().filename().string();
  fs::copy_file(GetParam(), page);
  OutputNames names;
  names.AddInput(page);
  MassageResult r = MassageHtmlFile(page, names);
  ASSERT_TRUE(r.ok) << r.error;
  std::string want = ReadFile(fs::path(GetParam()).replace_extension(".asp"));
  ASSERT_FALSE(want.empty());
  std::string got = ReadFile(r.output);
  EXPECT_TRUE(got == want) << FirstDifference(got, want);
}

INSTANTIATE_TEST_SUITE_P(Pages, GoldenHtml, ::testing::ValuesIn(Sources("html", ".htm")), NameOf);

TEST(Golden, LineEndsOfEveryKindGiveOneResult) {
  fs::path basic = fs::path(ORVIK_GOLDEN_DIR) / "basic";
  std::string lf = ReadFile(basic / "line_ends_lf.vb");
  EXPECT_EQ(ReadFile(basic / "line_ends_crlf.vb"), lf);
  EXPECT_EQ(ReadFile(basic / "line_ends_cr.vb"), lf);
  fs::path html = fs::path(ORVIK_GOLDEN_DIR) / "html";
  EXPECT_EQ(ReadFile(html / "cr_page.asp"), ReadFile(html / "crlf_page.asp"));
}

// A program indented with tabs converts as its twin indented with blanks: a tab outside a
// literal is a blank to every rule. The twin has every tab a blank, in its literals too, so
// the results are compared with every tab a blank.
TEST(Golden, TabsAndBlanksGiveOneResult) {
  std::string tabbed = ReadFile(fs::path(ORVIK_GOLDEN_DIR) / "basic" / "tab_indented.bas");
  ASSERT_NE(tabbed.find('\t'), std::string::npos);
  std::string blanked = tabbed;
  std::replace(blanked.begin(), blanked.end(), '\t', ' ');
  std::string converted[] = {ConvertSource("tabbed.bas", tabbed),
                             ConvertSource("blanked.bas", blanked)};
  for (std::string& text : converted) {
    ASSERT_FALSE(text.empty());
    std::replace(text.begin(), text.end(), '\t', ' ');
  }
  EXPECT_TRUE(converted[0] == converted[1]) << FirstDifference(converted[0], converted[1]);
}

}  // namespace
}  // namespace orvik::massage
