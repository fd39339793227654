/*
 * Checks which byte sequences pass as a well-formed score and how the checker describes those it
 * accepts. The first test gives yes or no through IsWellFormedScore. The other two call
 * CheckScoreXml, whose answer also tells refused memory from bad XML, and Plain texts from those
 * that must be read with EveryPart. CheckScoreXml also takes a list of element names, which
 * changes how white space in those elements counts.
 */
#include "gpif/xml_check.h"

#include <string>

#include <gtest/gtest.h>

#include "context_fixture.h"
#include "core/memory.h"

namespace lorvane::test {
namespace {

// The size is passed beside the pointer, so a zero byte inside the string reaches the checker
// instead of ending the text.
bool Check(const std::string& xml) {
  return IsWellFormedScore(reinterpret_cast<const uint8_t*>(xml.data()),
                           static_cast<uint32_t>(xml.size()));
}

struct Case {
  const char* Name;
  // A std::string and not a char pointer, because some rows hold zero bytes; those rows give their
  // length explicitly, such as 10 for the byte-order mark and four UTF-16 units.
  std::string Xml;
  bool Accepted;
};

TEST(XmlCheckTest, WhatAScoreMayHold) {
  // The refused byte sequences each break one rule of UTF-8 or XML: C0 AF is '/' spread over two
  // bytes, ED A0 80 is the surrogate U+D800, F4 90 80 80 would be U+110000, and EF BF BE is
  // U+FFFE, which is sound UTF-8 but no XML character.
  const Case cases[] = {
      {"a root alone", "<GPIF/>", true},
      {"the declaration, comments and instructions around it",
       "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<!-- c --><?pi x?>\n"
       "<GPIF a='1' b=\"2\"><x>t&lt;&#65;&#x42;</x><![CDATA[<&]]></GPIF>\n<!--end--> ",
       true},
      {"the byte-order mark", "\xEF\xBB\xBF<GPIF/>", true},
      {"UTF-8 texts and names",
       "<GPIF>\xC3\xA9t\xC3\xA9 \xF0\x9F\x8E\xB8</GPIF><!-- \xE2\x82\xAC -->", true},
      {"names of other alphabets", "<\xC3\xA9l\xC3\xA9ment/>", true},
      {"an encoding named in another case", "<?xml version='1.0' encoding='UTF-8'?><GPIF/>", true},
      {"tab, CR and LF", "<GPIF>\t\r\n</GPIF>", true},
      {"a reference to a tab", "<GPIF a='&#9;'>&#x10FFFF;</GPIF>", true},
      {"many attributes, all different",
       [] {
         std::string x = "<GPIF";
         // A hundred different names, a0 to a99. Its counterpart among the refused rows has the
         // same number of attributes with one name repeated.
         for (int i = 0; i < 100; ++i) x += " a" + std::to_string(i) + "=''";
         return x + "/>";
       }(),
       true},
      {"ten thousand levels",
       [] {
         std::string x;
         // All the start tags come before the first end tag, so ten thousand elements are open at
         // once and the checker must keep track of every one.
         for (int i = 0; i < 10000; ++i) x += "<a>";
         for (int i = 0; i < 10000; ++i) x += "</a>";
         return x;
       }(),
       true},

      {"nothing", "", false},
      {"UTF-16 with its mark", std::string("\xFF\xFE<\0G\0/\0>\0", 10), false},
      {"UTF-16 without a mark", std::string("<\0G\0/\0>\0", 8), false},
      {"a zero byte", std::string("<GPIF>\0</GPIF>", 14), false},
      {"a control character", "<GPIF>\x01</GPIF>", false},
      {"a stray continuation byte", "<GPIF>\x80</GPIF>", false},
      {"an overlong form", "<GPIF>\xC0\xAF</GPIF>", false},
      {"a surrogate", "<GPIF>\xED\xA0\x80</GPIF>", false},
      {"above U+10FFFF", "<GPIF>\xF4\x90\x80\x80</GPIF>", false},
      {"a sequence cut short", "<GPIF>\xE2\x82</GPIF>", false},
      {"U+FFFE", "<GPIF>\xEF\xBF\xBE</GPIF>", false},
      {"a reference to a control character", "<GPIF>&#1;</GPIF>", false},
      {"a reference to U+FFFF", "<GPIF a='&#xFFFF;'/>", false},
      {"a reference to zero", "<GPIF>&#0;</GPIF>", false},
      {"a reference past U+10FFFF", "<GPIF>&#x110000;</GPIF>", false},
      {"an encoding other than UTF-8", "<?xml version='1.0' encoding='ISO-8859-1'?><GPIF/>", false},
      {"windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><GPIF/>", false},
      {"UTF-16 declared", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><GPIF/>", false},
      {"a declaration without a version", "<?xml encoding='utf-8'?><GPIF/>", false},
      {"a declaration after space", " <?xml version='1.0'?><GPIF/>", false},
      {"a DOCTYPE", "<!DOCTYPE GPIF><GPIF/>", false},
      {"a DOCTYPE with entities", "<!DOCTYPE GPIF [<!ENTITY a \"aaaa\">]><GPIF>&a;</GPIF>", false},
      {"an entity of its own", "<GPIF>&nbsp;</GPIF>", false},
      {"a bare ampersand", "<GPIF>a & b</GPIF>", false},
      {"an unclosed element", "<GPIF><a></GPIF>", false},
      {"crossed elements", "<GPIF><a><b></a></b></GPIF>", false},
      {"a repeated attribute", "<GPIF a='1' a='2'/>", false},
      {"a repeated attribute among many",
       [] {
         std::string x = "<GPIF";
         // The remainder makes the last attribute, i = 99, another a0. The two equal names stand
         // as far apart as they can, so comparing neighbours would not find them.
         for (int i = 0; i < 100; ++i) x += " a" + std::to_string(i % 99) + "=''";
         return x + "/>";
       }(),
       false},
      {"attributes without space between", "<GPIF a='1'b='2'/>", false},
      {"an attribute without a value", "<GPIF a/>", false},
      {"'<' in an attribute", "<GPIF a='<'/>", false},
      {"text after the root", "<GPIF/>text", false},
      {"a second root", "<GPIF/><GPIF/>", false},
      {"text before the root", "x<GPIF/>", false},
      {"'--' in a comment", "<GPIF><!-- a -- b --></GPIF>", false},
      {"a comment ending in '-'", "<GPIF><!-- a ---></GPIF>", false},
      {"an instruction named xml", "<GPIF><?XML x?></GPIF>", false},
      {"']]>' in text", "<GPIF>a]]>b</GPIF>", false},
      {"CDATA outside the root", "<![CDATA[x]]><GPIF/>", false},
      {"a name starting with a digit", "<1GPIF/>", false},
      {"an end tag with an attribute", "<GPIF></GPIF a='1'>", false},
      {"a document cut short", "<GPIF><a>text", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Check(c.Xml), c.Accepted);
  }
}

// The names of open elements come from the heap: when it refuses them, that is said, not
// taken for a fault of the score.
TEST(XmlCheckTest, ARefusedHeapIsToldApart) {
  const std::string xml = "<GPIF><a/></GPIF>";
  // The very first allocation is refused. The text itself is well formed, so NoMemory can come
  // only from the heap.
  FailAllocationAt(1);
  ScoreXmlCheck check = CheckScoreXml(reinterpret_cast<const uint8_t*>(xml.data()),
                                      static_cast<uint32_t>(xml.size()), nullptr, 0);
  // Allocation works again before the assertion, which may need memory for its message.
  FailAllocationAt(0);
  EXPECT_EQ(check, ScoreXmlCheck::NoMemory);
}

TEST(XmlCheckTest, TheShapeOfTextsTellsHowToReadThem) {
  // In the elements listed here white space counts as text. Title is listed and Other is not, so a
  // space before a child gives EveryPart in Title but Plain in Other.
  const char* const verbatim[] = {"Title"};
  struct Shape {
    const char* Xml;
    ScoreXmlCheck Check;
  };
  // What matters is text with markup after it in the same element. A space after a comment in
  // Title is still Plain, a space before one is EveryPart. In Bars, which is not listed, the "0"
  // before an instruction or child is enough, while the indentation around Score is not.
  const Shape cases[] = {
      {"<GPIF>\n\t<Score>\n\t\t<Title>x</Title>\n\t</Score>\n</GPIF>", ScoreXmlCheck::Plain},
      {"<GPIF><Title> </Title><Title><!--c--> </Title></GPIF>", ScoreXmlCheck::Plain},
      {"<GPIF><Title><![CDATA[x]]></Title></GPIF>", ScoreXmlCheck::Plain},
      {"<GPIF><Title> <!--c--></Title></GPIF>", ScoreXmlCheck::EveryPart},
      {"<GPIF><Bars>0<?p?>1</Bars></GPIF>", ScoreXmlCheck::EveryPart},
      {"<GPIF><Bars>0<x/></Bars></GPIF>", ScoreXmlCheck::EveryPart},
      {"<GPIF><Title> <b/></Title></GPIF>", ScoreXmlCheck::EveryPart},
      {"<GPIF><Other> <b/></Other></GPIF>", ScoreXmlCheck::Plain},
  };
  for (const Shape& c : cases) {
    SCOPED_TRACE(c.Xml);
    std::string xml = c.Xml;
    // The final 1 is the number of names in verbatim and must grow with that array.
    EXPECT_EQ(CheckScoreXml(reinterpret_cast<const uint8_t*>(xml.data()),
                            static_cast<uint32_t>(xml.size()), verbatim, 1),
              c.Check);
  }
}

}  // namespace
}  // namespace lorvane::test
