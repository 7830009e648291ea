/*
 * Tests OutputNames, which picks the path a conversion result is written to, and the file probes
 * it relies on. Claim takes a usual name, a fallback name and a predicate that tells an earlier
 * result from a foreign file. It returns the chosen path and a passedOver note saying why the
 * usual name was skipped. Registered inputs, whether reached by another path or by a hard link,
 * and names already claimed in the run are refused.
 */
#include "converter/core/output_names.h"

#include <gtest/gtest.h>

#include "converter/tests/test_files.h"

namespace orvik::massage {
namespace {

using testing::ScratchFolder;
using testing::WriteFile;

namespace fs = std::filesystem;

// Here a file counts as an earlier result only when its contents start with RESULT, so such a file
// may be overwritten.
bool StartsWithResult(const fs::path& path) { return FileBeginsWith(path, "RESULT"); }

TEST(OutputNames, UsualNameWhenFreeOrAnEarlierResult) {
  ScratchFolder dir;
  OutputNames names;
  ClaimedName c = names.Claim(dir / "a.txt", dir / "a_asp.txt", StartsWithResult);
  EXPECT_EQ(c.path, dir / "a.txt");
  EXPECT_EQ(c.passedOver, "");
  WriteFile(dir / "b.txt", "RESULT of yesterday");
  c = names.Claim(dir / "b.txt", dir / "b_asp.txt", StartsWithResult);
  EXPECT_EQ(c.path, dir / "b.txt");
  EXPECT_EQ(c.passedOver, "");
}

TEST(OutputNames, NeverAnInputAnotherResultOrAForeignFile) {
  ScratchFolder dir;
  OutputNames names;
  WriteFile(dir / "in.txt", "PICK source");
  // The same file, named another way.
  names.AddInput(dir.path() / "sub" / ".." / "in.txt");
  ClaimedName c = names.Claim(dir / "in.txt", dir / "in_asp.txt", StartsWithResult);
  EXPECT_EQ(c.path, dir / "in_asp.txt");
  EXPECT_EQ(c.passedOver, "in.txt is an input of this run");

  // in_asp.txt was handed out by the claim above, so asking for it again falls through to the
  // first numbered name.
  c = names.Claim(dir / "in_asp.txt", dir / "in_asp.txt", StartsWithResult);
  EXPECT_EQ(c.path, dir / "in_asp_2.txt");
  EXPECT_EQ(c.passedOver, "in_asp.txt holds another result of this run");

  WriteFile(dir / "notes.txt", "my notes");
  WriteFile(dir / "notes_asp.txt", "more notes");
  c = names.Claim(dir / "notes.txt", dir / "notes_asp.txt", StartsWithResult);
  // Both notes names hold foreign text, so numbering starts at _2, while passedOver names only the
  // usual name.
  EXPECT_EQ(c.path, dir / "notes_asp_2.txt");
  EXPECT_EQ(c.passedOver, "notes.txt is not a result of OrvikMassage");
}

TEST(OutputNames, HardLinksAndSymbolicLinksAreKept) {
  ScratchFolder dir;
  OutputNames names;
  WriteFile(dir / "in", "source");
  fs::create_hard_link(dir / "in", dir / "twin.txt");
  names.AddInput(dir / "in");
  // twin.txt is a hard link to the registered input, so it is refused under its own name too.
  EXPECT_EQ(names.Claim(dir / "twin.txt", dir / "x.txt", StartsWithResult).path, dir / "x.txt");
  // A link to an earlier result is still a link: writing would replace the link itself.
  WriteFile(dir / "old", "RESULT");
  fs::create_symlink(dir / "old", dir / "link.txt");
  ClaimedName c = names.Claim(dir / "link.txt", dir / "y.txt", StartsWithResult);
  EXPECT_EQ(c.path, dir / "y.txt");
  EXPECT_EQ(c.passedOver, "link.txt is not a result of OrvikMassage");
}

TEST(OutputNames, NoFreeNameGivesNone) {
  ScratchFolder dir;
  OutputNames names;
  WriteFile(dir / "f.txt", "x");
  for (int n = 2; n <= 99; ++n) WriteFile(dir / ("f_" + std::to_string(n) + ".txt"), "x");
  // With f.txt and f_2 through f_99 all foreign, no name is left and the path comes back empty.
  EXPECT_TRUE(names.Claim(dir / "f.txt", dir / "f.txt", StartsWithResult).path.empty());
}

TEST(OutputNames, FileBeginningsAndEndings) {
  ScratchFolder dir;
  WriteFile(dir / "f", "head and tail");
  EXPECT_TRUE(FileBeginsWith(dir / "f", "head"));
  EXPECT_FALSE(FileBeginsWith(dir / "f", "tail"));
  EXPECT_TRUE(FileEndsWith(dir / "f", "tail"));
  EXPECT_FALSE(FileEndsWith(dir / "f", "head and tail, longer"));
  // A missing file answers false to both probes.
  EXPECT_FALSE(FileBeginsWith(dir / "missing", "x"));
  EXPECT_FALSE(FileEndsWith(dir / "missing", "x"));
}

}  // namespace
}  // namespace orvik::massage
