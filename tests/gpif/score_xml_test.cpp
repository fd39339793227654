/*
 * Checks the parsed form of a score: the text of elements, byte offsets, attributes, and
 * properties looked up by name. Most tests parse a small literal with ScoreXml and then ask the
 * free functions TextOf, OffsetOf, AttributeOf and PropertyOf about nodes below Root. The last one
 * covers the two ways Parse fails, malformed XML and refused memory.
 */
#include "gpif/score_xml.h"

#include <string>

#include <gtest/gtest.h>

#include "core/memory.h"

namespace lorvane::test {
namespace {

// The pointer leads into s and is valid only while s lives unchanged, so callers keep the string
// in a variable or parameter.
const uint8_t* Bytes(const std::string& s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}

// The text of the first element named `name` of a score, by a depth-first search.
std::string TextOfFirst(const std::string& xml, const char* name) {
  ScoreXml score;
  // EXPECT rather than ASSERT, because googletest's ASSERT macros need a function that returns
  // void.
  EXPECT_EQ(score.Parse(Bytes(xml), static_cast<uint32_t>(xml.size()), nullptr),
            ScoreXml::Load::Parsed);
  pugi::xml_node found =
      score.Root().find_node([name](pugi::xml_node n) { return std::string(n.name()) == name; });
  EXPECT_TRUE(found) << name;
  // The text is copied into a string here, before the local score is destroyed at the return.
  return std::string(TextOf(found));
}

// An element's text is all its character data and CDATA directly inside it, as XML gives
// it: white space kept, whatever comments, instructions or children split it.
TEST(ScoreXmlTest, AnElementsTextIsAllItsCharacterData) {
  struct Case {
    const char* Name;
    std::string Xml;
    const char* Element;
    std::string Text;
  };
  // Line ends are the subtle rows: CR LF and a lone CR are both read as LF, but a CR written as
  // the reference &#13; stays a CR.
  const Case cases[] = {
      {"plain", "<GPIF><Title>Song</Title></GPIF>", "Title", "Song"},
      {"CDATA", "<GPIF><Title><![CDATA[<Song> & more]]></Title></GPIF>", "Title", "<Song> & more"},
      {"white space alone", "<GPIF>\n <Title> </Title>\n</GPIF>", "Title", " "},
      {"white space alone, then a comment", "<GPIF><Title> <!--c--></Title></GPIF>", "Title", " "},
      {"a comment, then white space", "<GPIF><Title><!--c--> </Title></GPIF>", "Title", " "},
      {"white space around a comment", "<GPIF><Title> <!--c--> </Title></GPIF>", "Title", "  "},
      {"white space and CDATA", "<GPIF><Title> <![CDATA[x]]> </Title></GPIF>", "Title", " x "},
      {"parts split by an instruction", "<GPIF><Bars>0<?pi?> 1</Bars></GPIF>", "Bars", "0 1"},
      {"words split by children", "<GPIF><Bars>0<x/> <x/>1</Bars></GPIF>", "Bars", "0 1"},
      {"a name with a child", "<GPIF><Track><Name> <b/> </Name></Track></GPIF>", "Name", "  "},
      {"line ends as XML reads them", "<GPIF><Notices>a\r\nb\rc&#13;d</Notices></GPIF>", "Notices",
       "a\nb\nc\rd"},
      {"references", "<GPIF><Title>&lt;&amp;&#233;&#x20AC;</Title></GPIF>", "Title",
       "<&\xC3\xA9\xE2\x82\xAC"},
      {"an empty element", "<GPIF><Title/></GPIF>", "Title", ""},
      {"an element with no text", "<GPIF><Score><Title>t</Title></Score></GPIF>", "Score", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(TextOfFirst(c.Xml, c.Element), c.Text);
  }
}

TEST(ScoreXmlTest, OffsetsCountFromTheFirstByteOfTheScore) {
  const std::string xml =
      "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<GPIF>\n\t<Score a='x\r\ny'/></GPIF>";
  ScoreXml score;
  ASSERT_EQ(score.Parse(Bytes(xml), static_cast<uint32_t>(xml.size()), nullptr),
            ScoreXml::Load::Parsed);
  // Offsets are in source bytes, before line ends are changed: 3 for the byte-order mark, 21 for
  // the declaration and 2 for CR LF put the root at 26, and Score at 34.
  EXPECT_EQ(OffsetOf(score.Root()), xml.find("<GPIF"));
  pugi::xml_node s = score.Root().child("Score");
  EXPECT_EQ(OffsetOf(s), xml.find("<Score"));
  bool present;
  // CR LF in an attribute counts as one line end and becomes one space, so the value has three
  // characters, not four.
  EXPECT_EQ(AttributeOf(s, "a", &present), "x y");
  EXPECT_TRUE(present);
  // Called for its flag alone: present must be written for a missing attribute too, or it would
  // keep the true from the call before.
  AttributeOf(s, "b", &present);
  EXPECT_FALSE(present);
}

TEST(ScoreXmlTest, APropertyIsFoundByItsName) {
  const std::string xml =
      "<GPIF><Note><Properties><Property name='Fret'><Fret>3</Fret></Property>"
      "<Property name='String'><String>5</String></Property></Properties></Note></GPIF>";
  ScoreXml score;
  ASSERT_EQ(score.Parse(Bytes(xml), static_cast<uint32_t>(xml.size()), nullptr),
            ScoreXml::Load::Parsed);
  pugi::xml_node note = score.Root().child("Note");
  EXPECT_EQ(TextOf(PropertyOf(note, "String").child("String")), "5");
  EXPECT_EQ(TextOf(PropertyOf(note, "Fret").child("Fret")), "3");
  EXPECT_FALSE(PropertyOf(note, "Midi"));
  // The root has no Properties of its own. The Fret further down, under Note, must not be found
  // from here.
  EXPECT_FALSE(PropertyOf(score.Root(), "Fret"));
}

TEST(ScoreXmlTest, WhatIsNoScoreAndARefusedHeap) {
  const std::string bad = "<GPIF><a></GPIF>";
  ScoreXml refused;
  EXPECT_EQ(refused.Parse(Bytes(bad), static_cast<uint32_t>(bad.size()), nullptr),
            ScoreXml::Load::NotScoreXml);
  // Every allocation of the parser, and of the joining of texts in parts, is the score's.
  const std::string xml = "<GPIF><Title> <!--c--> </Title><Bars>0<x/> 1</Bars></GPIF>";
  // Each of the first three allocations is refused in turn, so Parse must make at least three for
  // this text. Title and Bars both have text in parts, which gives the joining something to do.
  for (long n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    ScoreXml score;
    FailAllocationAt(n);
    ScoreXml::Load load = score.Parse(Bytes(xml), static_cast<uint32_t>(xml.size()), nullptr);
    // Refusal is switched off before the assertion and before the next round.
    FailAllocationAt(0);
    EXPECT_EQ(load, ScoreXml::Load::NoMemory);
  }
}

}  // namespace
}  // namespace lorvane::test
