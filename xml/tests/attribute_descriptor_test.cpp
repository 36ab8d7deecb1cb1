/*
 * Tests the expansion of $(NAME) references in text, the attribute descriptor that applies it to
 * attribute lists, and the trimming and white-space helpers. The fixture sets environment
 * variables and captures the log, so a case can check both the result and the message of a
 * failure. The descriptor tests compare addresses where a string must still be the caller's own,
 * and text where it must be an expanded copy.
 */
#include "xml/attribute_descriptor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "xml/tests/xml_test_support.h"

using namespace xmltest;

namespace {

// Gives each test an empty captured log and the same environment. The variables cover a plain
// value, a value holding another reference, a two-step cycle, a self-reference and a value large
// enough to fill the text buffer. They stay set in the process after TearDown, which only detaches
// the log capture.
class ExpansionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logLines().clear();
    QEXLog_setOutputFunction(&captureLog);
    QEXLog_setPrintFunction(&captureLog);
    setenv("KORVANE_XML_HOME", "/home/u", 1);
    setenv("KORVANE_XML_OUTER", "<$(KORVANE_XML_HOME)>", 1);
    setenv("KORVANE_XML_CYCLE_A", "$(KORVANE_XML_CYCLE_B)", 1);
    setenv("KORVANE_XML_CYCLE_B", "$(KORVANE_XML_CYCLE_A)", 1);
    setenv("KORVANE_XML_SELF", "x$(KORVANE_XML_SELF)", 1);
    setenv("KORVANE_XML_BIG", std::string(4000, 'b').c_str(), 1);
    // Removed explicitly because the process may have inherited a variable of this name.
    unsetenv("KORVANE_XML_UNSET");
  }
  void TearDown() override {
    QEXLog_setOutputFunction(nullptr);
    QEXLog_setPrintFunction(nullptr);
  }
  // Expands text in a buffer of the size the parser gives it.
  static bool expand(const std::string &text, std::string *out) {
    // The zero fill supplies the terminator, since only the characters of text are copied. The
    // text must be shorter than the buffer because the copy has no bound of its own.
    std::vector<char> buffer(QEXXMLHelper_TEXT_BUFFER_SIZE, '\0');
    std::copy(text.begin(), text.end(), buffer.begin());
    char *result = QEXXMLHelper_expandEnvironmentVariables(buffer.data());
    if (result == nullptr) {
      return false;
    }
    *out = result;
    return true;
  }
};

// Replaced text is scanned again: KORVANE_XML_OUTER first yields a text with $(KORVANE_XML_HOME)
// between angle brackets, which then becomes </home/u>. The same rule would make the cycle and the
// self-reference run forever, so both must end in the message about substitutions. An unclosed
// reference fails, while a dollar sign not directly followed by a parenthesis is ordinary text.
TEST_F(ExpansionTest, ReferencesAreReplacedAgainAndAgainFromTheStart) {
  struct Case {
    const char *text;
    const char *expanded;  // null: the expansion fails
    const char *message;
  } cases[] = {
      {"$(KORVANE_XML_HOME)/x", "/home/u/x", nullptr},
      {"a$(KORVANE_XML_HOME)b$(KORVANE_XML_HOME)", "a/home/ub/home/u", nullptr},
      {"no reference", "no reference", nullptr},
      {"$(KORVANE_XML_OUTER)", "</home/u>", nullptr},
      {"$ ( not a reference", "$ ( not a reference", nullptr},
      {"$(KORVANE_XML_UNSET)", nullptr, "Undefined environment variable KORVANE_XML_UNSET"},
      {"$(KORVANE_XML_HOME", nullptr, nullptr},
      {"$()", nullptr, "Undefined environment variable \n"},
      {"$(KORVANE_XML_CYCLE_A)", nullptr, "substitutions"},
      {"$(KORVANE_XML_SELF)", nullptr, "substitutions"},
  };
  for (const Case &c : cases) {
    // Clearing per case matters because two cases expect the same message, and the first would
    // otherwise satisfy the second.
    logLines().clear();
    std::string out;
    bool ok = expand(c.text, &out);
    EXPECT_EQ(c.expanded != nullptr, ok) << c.text;
    // The check above does not stop the test on failure, so this guard keeps a null expected text
    // out of the string comparison.
    if (ok && c.expanded != nullptr) {
      EXPECT_EQ(c.expanded, out) << c.text;
    }
    if (c.message != nullptr) {
      EXPECT_TRUE(logged(c.message)) << c.text << "\n" << allLog();
    }
  }
}

TEST_F(ExpansionTest, TheResultMustFitTheTextBuffer) {
  std::string out;
  // Eight 4000-character values fit in 32767 characters, nine do not.
  std::string eight, nine;
  for (int i = 0; i < 8; ++i) {
    eight += "$(KORVANE_XML_BIG)";
  }
  // The ninth value would bring the text to 36000 characters, although the unexpanded input is
  // only 162 characters long.
  nine = eight + "$(KORVANE_XML_BIG)";
  ASSERT_TRUE(expand(eight, &out));
  EXPECT_EQ(32000u, out.size());
  EXPECT_FALSE(expand(nine, &out));
  EXPECT_TRUE(logged("value of 'KORVANE_XML_BIG' too long"));

  // This text has as many characters as the buffer has bytes, which leaves no place for the
  // terminator, so it is refused even without a reference.
  std::vector<char> full(QEXXMLHelper_TEXT_BUFFER_SIZE + 1, 'a');
  full.back() = '\0';
  EXPECT_EQ(nullptr, QEXXMLHelper_expandEnvironmentVariables(full.data()));
  EXPECT_EQ(nullptr, QEXXMLHelper_expandEnvironmentVariables(nullptr));
}

TEST_F(ExpansionTest, DescriptorLendsListsWithoutReferencesAndOwnsExpandedValues) {
  const char *plain[] = {"a", "1", "b", "2", "c", "3", "d", "4", "e", "5", nullptr};
  QEXXMLAttributeDescriptor d{};
  ASSERT_TRUE(QEXXMLAttributeDescriptor_initialize(&d, plain));
  EXPECT_TRUE(QEXXMLAttributeDescriptor_isReferencedAttributeList(&d));
  EXPECT_EQ(plain, QEXXMLAttributeDescriptor_getAttributeList(&d));
  // A sixth pair moves everything, still borrowed, to heap arrays.
  ASSERT_TRUE(QEXXMLAttributeDescriptor_addAttribute(&d, "name", "generated"));
  const char **list = QEXXMLAttributeDescriptor_getAttributeList(&d);
  // A different list address shows that the pairs have moved, while the unchanged address of the
  // value of e shows that its string was not copied.
  EXPECT_NE(plain, list);
  EXPECT_FALSE(d.usesInlineStorage);
  EXPECT_EQ(6, QEXXMLHelper_getAttributeCount(list));
  EXPECT_EQ(plain[9], QEXXMLExpatHelper_getAttribute(list, "e"));
  EXPECT_STREQ("generated", QEXXMLExpatHelper_getAttribute(list, "name"));
  QEXXMLAttributeDescriptor_finalize(&d);

  // One reference is enough to stop lending the caller's list, but five pairs still fit the inline
  // storage. Only the value of b is replaced by an owned copy; the value of a keeps the caller's
  // address.
  const char *withReference[] = {"a", "1", "b", "$(KORVANE_XML_HOME)/b", "c", "3", "d", "4", "e", "5", nullptr};
  QEXXMLAttributeDescriptor e{};
  ASSERT_TRUE(QEXXMLAttributeDescriptor_initialize(&e, withReference));
  EXPECT_FALSE(QEXXMLAttributeDescriptor_isReferencedAttributeList(&e));
  EXPECT_TRUE(e.usesInlineStorage);
  list = QEXXMLAttributeDescriptor_getAttributeList(&e);
  EXPECT_STREQ("/home/u/b", QEXXMLExpatHelper_getAttribute(list, "b"));
  EXPECT_EQ(withReference[1], QEXXMLExpatHelper_getAttribute(list, "a"));
  ASSERT_TRUE(QEXXMLAttributeDescriptor_addAttribute(&e, "name", "generated"));
  EXPECT_FALSE(e.usesInlineStorage);
  list = QEXXMLAttributeDescriptor_getAttributeList(&e);
  EXPECT_STREQ("/home/u/b", QEXXMLExpatHelper_getAttribute(list, "b"));
  // Flags are indexed by pair, not by string: 1 is b, whose ownership must survive the move to the
  // heap, and 5 is the added pair, whose strings stay borrowed.
  EXPECT_EQ(1, e.ownershipFlags[1]);
  EXPECT_EQ(0, e.ownershipFlags[5]);
  // The expanded copy is freed once here (a second release would be reported by the heap).
  QEXXMLAttributeDescriptor_finalize(&e);
  QEXXMLAttributeDescriptor_finalize(&e);

  // A failing expansion leaves nothing behind.
  const char *failing[] = {"a", "$(KORVANE_XML_HOME)", "b", "$(KORVANE_XML_UNSET)", nullptr};
  QEXXMLAttributeDescriptor f{};
  EXPECT_FALSE(QEXXMLAttributeDescriptor_initialize(&f, failing));
  EXPECT_TRUE(logged("!expand environment variables"));

  const char *nullValue[] = {"a", nullptr, nullptr};
  QEXXMLAttributeDescriptor g{};
  EXPECT_FALSE(QEXXMLAttributeDescriptor_initialize(&g, nullValue));
}

TEST_F(ExpansionTest, ManyPairsGrowOnTheHeap) {
  std::vector<std::string> storage;
  std::vector<const char *> attributes;
  for (int i = 0; i < 12; ++i) {
    // Pairs 0, 3, 6 and 9 carry a reference, so owned and borrowed values are mixed throughout the
    // list.
    storage.push_back("n" + std::to_string(i));
    storage.push_back(i % 3 == 0 ? "$(KORVANE_XML_HOME)" : "v" + std::to_string(i));
  }
  // Pointers are taken only after storage is complete, because a growing vector moves its strings
  // and could leave earlier pointers dangling.
  for (const std::string &s : storage) {
    attributes.push_back(s.c_str());
  }
  attributes.push_back(nullptr);
  QEXXMLAttributeDescriptor d{};
  ASSERT_TRUE(QEXXMLAttributeDescriptor_initialize(&d, attributes.data()));
  // The repeated name is accepted each time and adds a pair, giving 12 + 4 = 16 pairs. They fill
  // entries 0 to 31, so the terminating null is at 32.
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(QEXXMLAttributeDescriptor_addAttribute(&d, "extra", "x"));
  }
  const char **list = QEXXMLAttributeDescriptor_getAttributeList(&d);
  EXPECT_EQ(16, QEXXMLHelper_getAttributeCount(list));
  EXPECT_STREQ("/home/u", QEXXMLExpatHelper_getAttribute(list, "n9"));
  EXPECT_STREQ("v10", QEXXMLExpatHelper_getAttribute(list, "n10"));
  EXPECT_EQ(nullptr, list[32]);
  QEXXMLAttributeDescriptor_finalize(&d);
  EXPECT_EQ(-1, QEXXMLHelper_getAttributeCount(nullptr));
}

TEST(TextHelperTest, TrimAndWhiteSpace) {
  struct {
    const char *text;
    const char *trimmed;
  } cases[] = {{" \ta b\n", "a b"}, {"   ", ""}, {"", ""}, {"x", "x"}, {"\r\n\v\fy z\t", "y z"}, {"\xA0q\xA0", "\xA0q\xA0"}};
  // Trimming needs writable text, hence the string copy of each literal. Inner blanks stay, and
  // the byte 0xA0 does not count as white space.
  for (const auto &c : cases) {
    std::string buffer = c.text;
    EXPECT_STREQ(c.trimmed, QEXXMLExpatHelper_strTrim(buffer.data())) << c.text;
  }
  EXPECT_EQ(nullptr, QEXXMLExpatHelper_strTrim(nullptr));
  EXPECT_TRUE(QEXXMLHelper_isspace(' '));
  EXPECT_TRUE(QEXXMLHelper_isspace('\n'));
  EXPECT_FALSE(QEXXMLHelper_isspace(-1));
  // The cast makes the value -96 whether or not plain char is signed. Like -1 and 256, it lies
  // outside the range of an unsigned char and must simply give false.
  EXPECT_FALSE(QEXXMLHelper_isspace(static_cast<signed char>('\xA0')));
  EXPECT_FALSE(QEXXMLHelper_isspace(256));
  EXPECT_FALSE(QEXXMLHelper_isspace('a'));
}

}  // namespace
