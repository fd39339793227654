// Whole conversions of damaged .gpx and .gp files: every prefix of a small file of each,
// and single changed bytes in its container and in its score. None may crash or read
// outside its input (the suite also runs under the sanitizers); each either converts to a
// document the inspector accepts or fails with one of the failure reports of a GPIF file.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "container_builder.h"
#include "conversion.h"
#include "document.h"
#include "gp_file.h"
#include "gpif_builder.h"
#include "gpif_song.h"

namespace lorvane::test {
namespace {

using gpif::Flavour;

// Two tracks (a guitar and a drum kit), a grace note, a tuplet, a tempo change, a repeat,
// a text and note effects: enough for a change to reach most of the reader.
SongSpec SmallSong() {
  SongSpec song;
  song.Ident = "FICHIER GUITAR PRO v5.10";
  song.Info[0] = "Sweep";
  song.Notice = {"one line"};
  song.Measures = {MeasureSpec{.Flags = 0x07}, MeasureSpec{.Flags = 0x48, .RepCount = 1, .Key = 2}};
  song.Tracks = {TrackSpec{.Name = "Guitar"},
                 TrackSpec{.Flags = 0x01, .Name = "Kit", .Channel = 10, .EffectChannel = 10}};
  song.Channels[9].Program = 0;
  BeatSpec grace{.Duration = 0,
                 .Notes = {NoteSpec{
                     .String = 2,
                     .Flags = 0x28,
                     .Fret = 5,
                     .Effects = NoteEffects({.Grace = GraceSpec{.Fret = 3}, .Slide = 1}, 510)}}};
  BeatSpec triplet{.Flags = 0x24,
                   .Duration = 1,
                   .Tuplet = 3,
                   .Text = "go",
                   .Notes = {NoteSpec{.String = 1, .Fret = 7}}};
  BeatSpec tempo{.Flags = 0x10,
                 .Duration = -1,
                 .Mix = MixTableChange({.Tempo = 140}, 510),
                 .Notes = {NoteSpec{.String = 3, .Flags = 0x30, .Dynamic = 8, .Fret = 2}}};
  BeatSpec rest{.Flags = 0x40, .Status = 2, .Duration = -1};
  song.Beats = {
      {{grace, triplet, triplet, triplet, tempo},
       {BeatSpec{.Duration = -1,
                 .Notes = {NoteSpec{.String = 1, .Fret = 36}, NoteSpec{.String = 2, .Fret = 42}}},
        rest}},
      {{rest, BeatSpec{.Duration = -1, .Notes = {NoteSpec{.String = 6, .Fret = 0}}}},
       {BeatSpec{.Duration = -2, .Notes = {NoteSpec{.String = 1, .Fret = 38}}}}}};
  return song;
}

std::string SmallScore(Flavour kind) {
  return gpif::ScoreXml(GpifFromSong(SmallSong(), {.Kind = kind, .Shared = gpif::Sharing::All}));
}

std::string Line(const std::string& text) {
  return text + "\r\n";
}

// A failure report of a GPIF file: a container or XML fault before the identification;
// a fault of the score, with the identification line and, but for the document steps'
// own results, the position inside the score; a time signature the target lacks.
::testing::AssertionResult GpifFailure(const std::string& report, size_t scoreSize) {
  const std::string ending = std::string(" in song\r\n");
  size_t in = report.find(ending);
  if (in == std::string::npos) return ::testing::AssertionFailure() << "no source: " << report;
  std::string message = report.substr(0, in);
  std::string rest = report.substr(in + ending.size());
  for (const char* unidentified : {"Bad GPX container", "Bad GP container", "No score in container",
                                   "GPIF XML", "Bad file type"}) {
    if (message == unidentified && rest == kNotTranslated) return ::testing::AssertionSuccess();
  }
  bool identified = false;
  for (const char* ident :
       {"FICHIER GUITAR PRO v6.00", "FICHIER GUITAR PRO v7.00", "FICHIER GUITAR PRO v8.00"}) {
    if (rest.rfind(Line(ident), 0) == 0) {
      rest = rest.substr(Line(ident).size());
      identified = true;
    }
  }
  if (!identified) return ::testing::AssertionFailure() << "no identification: " << report;
  bool signature = message.starts_with("Measure ") && message.ends_with(" is unknown to Scrivane");
  bool documentStep = message == "No active and compatible track" || message == "TotRepNb";
  if (signature || documentStep) {
    if (rest == kNotTranslated) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "a position after a named cause: " << report;
  }
  bool scoreFault = message.rfind("GPIF id ", 0) == 0 || message == " OutRange" ||
                    message == "GPIF bars" || message == "Malloc pP->Notice2" ||
                    message == "Notice too long\r\n";
  if (!scoreFault) return ::testing::AssertionFailure() << "no such failure: " << report;
  unsigned offset;
  int m, t, nt, s, end = 0;
  if (std::sscanf(rest.c_str(), "Ofs 0x%8x M:%d T:%d Nt:%d S:%d\r\n%n", &offset, &m, &t, &nt, &s,
                  &end) != 5 ||
      end == 0 || rest.substr(static_cast<size_t>(end)) != kNotTranslated) {
    return ::testing::AssertionFailure() << "no position line: " << report;
  }
  if (offset > scoreSize)
    return ::testing::AssertionFailure() << "an offset past the score: " << report;
  return ::testing::AssertionSuccess();
}

bool StartsAsContainer(const std::vector<uint8_t>& source) {
  static const std::string kStarts[] = {"BCFZ", "BCFS", std::string("PK\x03\x04")};
  for (const std::string& start : kStarts) {
    if (source.size() >= 4 && std::equal(start.begin(), start.end(), source.begin())) return true;
  }
  return false;
}

// Converted, the document must pass the inspector; refused, with a GPIF failure report, or
// with any failure report naming the source when the first bytes send it to the older files'
// reading.
void Check(const std::vector<uint8_t>& source, size_t scoreSize, const std::string& what) {
  Conversion c = Convert(source, 0, "song");
  if (c.Result == 0) {
    Decoded d = Decode(c.Document);
    EXPECT_TRUE(d.Sound) << what << ": " << d.Fault;
    return;
  }
  EXPECT_TRUE(c.Document.empty()) << what;
  if (StartsAsContainer(source)) {
    EXPECT_TRUE(GpifFailure(c.Report, scoreSize)) << what;
  } else {
    EXPECT_NE(c.Report.find(" in song\r\n"), std::string::npos) << what << ": " << c.Report;
    EXPECT_TRUE(c.Report.ends_with(kNotTranslated)) << what << ": " << c.Report;
  }
}

void SweepFile(const std::vector<uint8_t>& file, size_t scoreSize) {
  ASSERT_EQ(Convert(file, 0, "song").Result, 0);
  for (size_t n = 1; n < file.size(); ++n) {
    Check(std::vector<uint8_t>(file.begin(), file.begin() + static_cast<long>(n)), scoreSize,
          "cut at " + std::to_string(n));
  }
  for (size_t at = 0; at < file.size(); ++at) {
    for (uint8_t flip : {0x01, 0x10, 0x80, 0xFF}) {
      std::vector<uint8_t> changed = file;
      changed[at] ^= flip;
      Check(changed, scoreSize, "byte " + std::to_string(at) + " ^ " + std::to_string(flip));
    }
  }
}

// The score's bytes changed one at a time, in a container that holds it as it is (an
// uncompressed image, a stored zip entry), so that every change reaches the XML.
void SweepScore(const std::string& score, Flavour kind) {
  auto wrap = [kind](const std::string& xml) {
    return kind == Flavour::Gp6 ? BcfsImage({{"score.gpif", xml}})
                                : ZipArchive({{"Content/score.gpif", xml, false}});
  };
  ASSERT_EQ(Convert(wrap(score), 0, "song").Result, 0);
  for (size_t at = 0; at < score.size(); ++at) {
    // Digits to their neighbours, names to another case, bytes out of ASCII.
    for (uint8_t flip : {0x01, 0x02, 0x20, 0x80}) {
      std::string changed = score;
      changed[at] = static_cast<char>(changed[at] ^ flip);
      Check(wrap(changed), score.size(),
            "score byte " + std::to_string(at) + " ^ " + std::to_string(flip));
    }
  }
}

// Containers of two entries, the score and one more, as small as they come.
TEST(GpifSweepTest, EveryCutAndChangedByteOfAGpx) {
  std::string score = SmallScore(Flavour::Gp6);
  SweepFile(CompressBcfz(BcfsImage({{"score.gpif", score}, {"misc.xml", "<m/>"}})), score.size());
}

TEST(GpifSweepTest, EveryCutAndChangedByteOfAGp) {
  std::string score = SmallScore(Flavour::Gp7);
  SweepFile(ZipArchive({{"VERSION", "7.0", true, -1, kZipDescriptor},
                        {"Content/score.gpif", score, true, -1, kZipDescriptor}}),
            score.size());
}

TEST(GpifSweepTest, EveryChangedByteOfAGuitarPro6Score) {
  SweepScore(SmallScore(Flavour::Gp6), Flavour::Gp6);
}

TEST(GpifSweepTest, EveryChangedByteOfAGuitarPro7Score) {
  SweepScore(SmallScore(Flavour::Gp7), Flavour::Gp7);
}

}  // namespace
}  // namespace lorvane::test
