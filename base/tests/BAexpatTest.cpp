/*
 * Feeds XML to BAexpat through a subclass that records what its handlers receive, then compares
 * the record with the expected events. Calling parse directly needs create first and freeParser
 * afterwards, while parsePath needs no create and leaves no parser behind. A stop requested inside
 * a handler makes the running parse return false. The attribute lookups are tested apart, on
 * hand-made arrays.
 */
#include <cstring>

#include "BAexpat.h"
#include "QnzvTest.h"

namespace {

// Flattens the callbacks into strings: "<name key=value" for a start and "/name" for an end. Text
// is gathered in one string, because expat may deliver a single run of it in several calls.
class Recorder : public BAexpat {
 public:
  std::vector<std::string> events;
  std::string text;
  const char* stopAt = nullptr;

 protected:
  void startElement(const char* name, const char** attributes) override {
    std::string e = std::string("<") + name;
    // Names and values alternate and a null name ends the array, hence the step of two.
    for (const char** a = attributes; *a; a += 2) e += std::string(" ") + a[0] + "=" + a[1];
    events.push_back(e);
    // The event is stored before stopping, so the element that stops the parse is still on record.
    if (stopAt && strcmp(name, stopAt) == 0) stop();
  }
  void endElement(const char* name) override { events.push_back(std::string("/") + name); }
  // The text is not null-terminated, so the length must be used.
  void characterData(const char* t, int length) override { text.append(t, static_cast<size_t>(length)); }
};

}  // namespace

TEST(BAexpat, ParsesAFileInChunksAcrossBoundaries) {
  // Long enough that elements, attributes and a multibyte character straddle 1024-byte chunks.
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<toolbars>";
  for (int i = 0; i < 300; ++i)
    xml += "<bar id=\"" + std::to_string(i) + "\" name=\"b\xc3\xa9" + std::to_string(i) + "\">t" +
           std::to_string(i % 10) + "</bar>";
  xml += "</toolbars>";
  // Guards the test itself: a shorter document would no longer cross several chunk boundaries.
  ASSERT_GT(xml.size(), 5 * BAexpat::kChunkSize);
  qnzvtest::TempDir t;
  qnzvtest::writeFile(t / "a.xml", xml);

  Recorder r;
  ASSERT_TRUE(r.parsePath((t / "a.xml").c_str())) << r.errorText();
  EXPECT_FALSE(r.isCreated());  // freed after the parse
  // Start and end of the root, plus two events for each of the 300 bars.
  ASSERT_EQ(r.events.size(), 2u + 2 * 300);
  EXPECT_EQ(r.events.front(), "<toolbars");
  // The literal is split because a hex escape would take the following digit 0 as part of itself.
  EXPECT_EQ(r.events[1],
            "<bar id=0 name=b\xc3\xa9"
            "0");
  // Bar i starts at index 1 + 2 * i, so bar 299 is at 599.
  EXPECT_EQ(r.events[599],
            "<bar id=299 name=b\xc3\xa9"
            "299");
  EXPECT_EQ(r.events.back(), "/toolbars");
  EXPECT_EQ(r.text.size(), 600u);
  EXPECT_EQ(r.text.substr(0, 6), "t0t1t2");
}

TEST(BAexpat, ErrorsAndStops) {
  struct Case {
    std::string xml;
    bool ok;
  };
  const Case cases[] = {
      {"<a><b/></a>", true},
      {"<a><b></a>", false},  // mismatched tag
      {"<a>", false},         // unfinished at the final chunk
      {"", false},            // no element
      {"<a x='1' x='2'/>", false},
  };
  for (const Case& c : cases) {
    Recorder r;
    ASSERT_TRUE(r.create());
    // The last argument marks the final chunk, which is what turns the open "<a>" into an error.
    EXPECT_EQ(r.parse(c.xml.data(), c.xml.size(), true), c.ok) << c.xml;
    if (!c.ok) {
      EXPECT_FALSE(r.errorText().empty());
    }
    r.freeParser();
  }
  Recorder stopped;
  stopped.stopAt = "b";
  ASSERT_TRUE(stopped.create());
  std::string xml = "<a><b/><c/></a>";
  EXPECT_FALSE(stopped.parse(xml.data(), xml.size(), true));
  // Neither the end of b nor the start of c is recorded after the stop.
  EXPECT_EQ(stopped.events, (std::vector<std::string>{"<a", "<b"}));

  Recorder none;
  EXPECT_FALSE(none.parse("<a/>", 4, true));  // no parser yet
  EXPECT_FALSE(none.parsePath("/no/such/file.xml"));
  EXPECT_FALSE(none.parseFile(nullptr));
}

TEST(BAexpat, FindAttribute) {
  const char* attrs[] = {"id", "7", "Name", "Main", nullptr};
  EXPECT_STREQ(BAfindAttribute("id", attrs), "7");
  EXPECT_STREQ(BAfindAttribute("Name", attrs), "Main");
  // The plain lookup is case-sensitive; the NoCase one below finds the same entry.
  EXPECT_EQ(BAfindAttribute("name", attrs), nullptr);
  EXPECT_STREQ(BAfindAttributeNoCase("NAME", attrs), "Main");
  EXPECT_EQ(BAfindAttribute("missing", attrs), nullptr);
  EXPECT_EQ(BAfindAttribute(nullptr, attrs), nullptr);
  EXPECT_EQ(BAfindAttribute("id", nullptr), nullptr);
  const char* empty[] = {nullptr};
  EXPECT_EQ(BAfindAttribute("id", empty), nullptr);
}
