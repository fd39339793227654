/*
 * Checks how DocumentNames gives the sources of a batch names that do not collide. Choose proposes
 * a name, Claim then records it under a ticket, and the WroteDocument callback tells whether the
 * conversion with that ticket wrote its document. A claim that wrote nothing leaves its name free,
 * and a source that comes back gets its own name again.
 */
#include "shell/batch/document_names.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace lorvane::test {
namespace {

struct Step {
  const char* Source;
  const char* Document;  // its own document
  bool Writes;           // the conversion writes the document it is given
  const char* Chosen;    // what the names give it
};

struct Sequence {
  const char* Name;
  std::vector<Step> Steps;
};

// Each row is one batch, its files in walk order; every conversion claims what it was
// given, and the ones before it have ended by the time a later one asks.
TEST(DocumentNamesTest, AFileNeverTakesTheDocumentOfAnotherSourceOfTheBatch) {
  // Names are compared without regard to case. In the first row o/song.svf meets o/Song.svf, then
  // o/song.GP4.svf meets o/Song.gp4.svf, so the third source ends at "(2)".
  const Sequence sequences[] = {
      {"one folder, three sources",
       {{"t/Song.gp3", "o/Song.svf", true, "o/Song.svf"},
        {"t/Song.gp4", "o/Song.svf", true, "o/Song.gp4.svf"},
        {"t/song.GP4", "o/song.svf", true, "o/song.GP4 (2).svf"}}},
      {"two folders into one",
       {{"a/s.gp4", "o/s.svf", true, "o/s.svf"},
        {"b/s.gp4", "o/s.svf", true, "o/s.gp4.svf"},
        {"c/s.gp4", "o/s.svf", true, "o/s.gp4 (2).svf"}}},
      {"the same source twice, and once more given with a doubled separator",
       {{"t/a.gp4", "o/a.svf", true, "o/a.svf"},
        {"t/a.gp4", "o/a.svf", true, "o/a.svf"},
        {"t//a.gp4", "o/a.svf", true, "o/a.svf"}}},
      {"a failed conversion leaves its name free",
       {{"t/a.gp3", "o/a.svf", false, "o/a.svf"},
        {"t/a.gp4", "o/a.svf", true, "o/a.svf"},
        {"t/a.gtp", "o/a.svf", true, "o/a.gtp.svf"}}},
      {"a renamed name taken in its turn",
       {{"t/x.gp4.gp3", "o/x.gp4.svf", true, "o/x.gp4.svf"},
        {"t/x.gp3", "o/x.svf", true, "o/x.svf"},
        {"t/x.gp4", "o/x.svf", true, "o/x.gp4 (2).svf"}}},
      {"a source converted again after it wrote keeps its name taken",
       {{"t/a.gp3", "o/a.svf", true, "o/a.svf"},
        {"t/a.gp3", "o/a.svf", false, "o/a.svf"},
        {"t/a.gp4", "o/a.svf", true, "o/a.gp4.svf"}}},
  };
  for (const Sequence& seq : sequences) {
    SCOPED_TRACE(seq.Name);
    DocumentNames names;
    std::vector<bool> wrote;
    // A ticket is an index into wrote, and at() throws if a ticket is asked about before its
    // answer has been stored.
    WroteDocument ask = [&](uint64_t ticket) { return static_cast<bool>(wrote.at(ticket)); };
    for (const Step& s : seq.Steps) {
      std::string chosen;
      ASSERT_TRUE(names.Choose(s.Source, s.Document, 260, ask, &chosen));
      EXPECT_EQ(chosen, s.Chosen) << s.Source;
      // The claim takes wrote.size() as its ticket, and the push_back after it stores the answer
      // at that very index, so the two must stay in this order.
      names.Claim(s.Source, chosen, wrote.size(), ask);
      wrote.push_back(s.Writes);
    }
  }
}

// A claim still converting is asked about only when a later file of another source
// wants its name, and then once.
TEST(DocumentNamesTest, AClaimInFlightIsAskedOnceAndOnlyWhenItMatters) {
  DocumentNames names;
  std::vector<uint64_t> asked;
  WroteDocument ask = [&](uint64_t ticket) {
    asked.push_back(ticket);
    return true;
  };
  std::string chosen;
  ASSERT_TRUE(names.Choose("t/a.gp3", "o/a.svf", 260, ask, &chosen));
  names.Claim("t/a.gp3", chosen, 7, ask);
  ASSERT_TRUE(names.Choose("t/b.gp3", "o/b.svf", 260, ask, &chosen));
  names.Claim("t/b.gp3", chosen, 8, ask);
  ASSERT_TRUE(names.Choose("t/a.gp3", "o/a.svf", 260, ask, &chosen));
  EXPECT_TRUE(asked.empty());
  // Another source now wants o/a.svf, so ticket 7 is asked about. The answer is kept: the next
  // call meets the same claim and does not ask again. This choice is not claimed, which is why
  // u/a.gp4 can still be given o/a.gp4.svf.
  ASSERT_TRUE(names.Choose("t/a.gp4", "o/a.svf", 260, ask, &chosen));
  ASSERT_TRUE(names.Choose("u/a.gp4", "o/a.svf", 260, ask, &chosen));
  EXPECT_EQ(chosen, "o/a.gp4.svf");
  EXPECT_EQ(asked, std::vector<uint64_t>{7});
}

TEST(DocumentNamesTest, ANameThatWouldPassTheLimitIsRefused) {
  DocumentNames names;
  WroteDocument ask = [](uint64_t) { return true; };
  std::string chosen;
  ASSERT_TRUE(names.Choose("t/song.gp3", "o/song.svf", 14, ask, &chosen));
  names.Claim("t/song.gp3", chosen, 0, ask);
  // "o/song.gp4.svf" has 14 characters: it fits.
  ASSERT_TRUE(names.Choose("t/song.gp4", "o/song.svf", 14, ask, &chosen));
  EXPECT_EQ(chosen, "o/song.gp4.svf");
  names.Claim("t/song.gp4", chosen, 1, ask);
  // Both shorter names are taken, and "o/song.gp4 (2).svf" has 18 characters against a limit of
  // 14. The refused name is still stored in chosen.
  EXPECT_FALSE(names.Choose("u/song.gp4", "o/song.svf", 14, ask, &chosen));
  EXPECT_EQ(chosen, "o/song.gp4 (2).svf");
}

TEST(DocumentNamesTest, AlternativesKeepTheDocumentsFolderAndTheWholeSourceName) {
  EXPECT_EQ(AlternativeDocument("/music/rock/Chords.gp4", "/out/rock/Chords.svf", 1),
            "/out/rock/Chords.gp4.svf");
  // The number appears from 2 up; alternative 1 is the plain source name, as above.
  EXPECT_EQ(AlternativeDocument("Chords.gp4", "out/Chords.svf", 3), "out/Chords.gp4 (3).svf");
  // A source without an extension gets its own document's name back as alternative 1, and the
  // source's folder is not added.
  EXPECT_EQ(AlternativeDocument("tabs/noext", "noext.svf", 1), "noext.svf");
}

}  // namespace
}  // namespace lorvane::test
