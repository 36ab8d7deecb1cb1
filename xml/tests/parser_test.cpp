/*
 * Feeds XML documents to the parser and checks the object tree, the callback events and the log
 * messages that result. Extension classes registered for tags create objects, while elements
 * without a class are reported to the nearest enclosing object. The parser keeps state between
 * parses, such as the root, the anonymous name counter and the line offset, and several tests
 * parse twice to see what carries over and what is reset. A test that parses again frees the
 * previous tree first and clears tree_, so that the freed tree is not used again. Further tests
 * cover DTD checking, size and depth limits, external entities, environment references and cleanup
 * after failure.
 */
#include "xml/parser.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "testsupport/test_env.h"
#include "xml/tests/xml_test_support.h"

using namespace xmltest;

namespace {

// A DTD split over three strings. A lib must have a name while a profile need not, and profile and
// value may hold text, whereas dds, lib and note may not.
const std::vector<const char *> kDtd = {
    "<!ELEMENT dds (lib*)>\n"
    "<!ATTLIST dds version CDATA #IMPLIED>\n",
    "<!ELEMENT lib (profile | note)*>\n"
    "<!ATTLIST lib name CDATA #REQUIRED>\n"
    "<!ELEMENT profile (#PCDATA | value)*>\n"
    "<!ATTLIST profile name CDATA #IMPLIED>\n",
    "<!ELEMENT value (#PCDATA)>\n"
    "<!ELEMENT note EMPTY>\n"};

class ParserTest : public ParserFixture {
 protected:
  // Registers classes for just three tags. An element such as value has none, so its start and end
  // are reported to the object around it.
  void SetUp() override {
    ParserFixture::SetUp();
    addClass("dds");
    addClass("lib");
    addClass("profile");
  }
};

// The process id keeps test processes that run at the same time from sharing a file.
std::string tempPath(const std::string &name) {
  return korvane::test::temporaryDirectory() + "/korvane_xml_" + std::to_string(getpid()) + "_" + name;
}

// The stream closes on return, so a reader sees the full content, and an OpenWatch made afterwards
// does not record this write.
void writeFile(const std::string &path, const std::string &content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

// Watches a file for any open or read until destroyed.
class OpenWatch {
 public:
  // Watches an existing file, so it must be created after the file is written. The non-blocking
  // descriptor lets touched() return at once when nothing has happened.
  explicit OpenWatch(const std::string &path) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) {
      wd_ = inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_ACCESS);
    }
  }
  ~OpenWatch() {
    // Closing the inotify descriptor also removes its watch.
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  // Tests assert this first: with a failed watch, touched() would return false just as for a file
  // that nobody opened.
  bool ready() const { return fd_ >= 0 && wd_ >= 0; }
  // Returns true if at least one event is queued; with an empty queue the read fails and the
  // result is false. Reading removes the events, so a second call reports only later ones.
  bool touched() const {
    // The kernel writes inotify_event records into the buffer, hence the alignment.
    alignas(inotify_event) char buffer[4096];
    return read(fd_, buffer, sizeof(buffer)) > 0;
  }

 private:
  int fd_ = -1;
  int wd_ = -1;
};

}  // namespace

TEST_F(ParserTest, BuildsTheTreeAndFeedsClasslessElementsToTheEnclosingObject) {
  QEXXMLObject *root = parse(
      "<dds version=\"5.3.0\">\n"
      "  <lib name=\"L\">\n"
      "    <profile name=\"P\">\n"
      "      <value>  hello  </value>\n"
      "      <setting kind=\"x\"/>\n"
      "    </profile>\n"
      "  </lib>\n"
      "  <lib name=\"M\"/>\n"
      "</dds>\n");
  ASSERT_NE(nullptr, root) << allLog();
  EXPECT_EQ(root, QEXXMLParser_getRoot(parser_));
  EXPECT_STREQ("5.3.0", QEXXMLParser_getLastXmlVersion(parser_));
  EXPECT_EQ(QEXXMLContext_PARSE_STATUS_OK, parser_->context.parseStatus);
  // The root has no name attribute and so gets a generated name, but its qualified name stays
  // empty.
  EXPECT_STREQ("", QEXXMLObject_getFullyQualifiedName(root));
  ASSERT_EQ(2, QEXXMLObject_getChildCount(root));
  QEXXMLObject *l = QEXXMLObject_getFirstChild(root);
  EXPECT_STREQ("L", QEXXMLObject_getName(l));
  EXPECT_STREQ("M", QEXXMLObject_getName(QEXXMLObject_getNextSibling(l)));
  QEXXMLObject *p = QEXXMLObject_getFirstChild(l);
  EXPECT_STREQ("::L::P", QEXXMLObject_getFullyQualifiedName(p));
  EXPECT_STREQ("profile", QEXXMLObject_getTagName(p));

  // Text arrives with its end tag and is trimmed: "  hello  " becomes [hello], and the whitespace
  // between child elements becomes []. The elements value and setting have no class, so their
  // events carry P, the object that encloses them. An end event follows the events of everything
  // inside the element.
  const std::vector<std::string> expected = {
      "new dds version=5.3.0 name=<anonymous> ",
      "new lib name=L ",
      "new profile name=P ",
      "start P value ",
      "end P value [hello]",
      "start P setting kind=x ",
      "end P setting []",
      "end P profile []",
      "end L lib []",
      "new lib name=M ",
      "end M lib []",
      "end <anonymous> dds []",
  };
  EXPECT_EQ(expected, events());
}

TEST_F(ParserTest, ReopenableSiblingsMergeAndOthersCollide) {
  // Unlike lib, this class does not allow a second element with the same name to continue the
  // first.
  addClass("item", /*reopenable=*/false);
  // The second lib named A adds p2 to the object that the first one made, so the root has one
  // child with two profiles.
  QEXXMLObject *root = parse("<dds><lib name=\"A\"><profile name=\"p1\"/></lib><lib name=\"A\"><profile name=\"p2\"/></lib></dds>");
  ASSERT_NE(nullptr, root) << allLog();
  ASSERT_EQ(1, QEXXMLObject_getChildCount(root));
  QEXXMLObject *a = QEXXMLObject_getFirstChild(root);
  EXPECT_EQ(2, QEXXMLObject_getChildCount(a));
  // The reopened object's end tag reaches its class once per element.
  EXPECT_EQ(2, static_cast<int>(std::count(events().begin(), events().end(), "end A lib []")));
  EXPECT_EQ(1, static_cast<int>(std::count(events().begin(), events().end(), "new lib name=A ")));
  // Counts only the reopening: two elements, of which the first created the object.
  EXPECT_EQ(1, a->reopened);

  QEXXMLParser_freeDOM(parser_, tree_);
  tree_ = nullptr;
  events().clear();
  // The second item meets the name of the first and may not reopen it, so the whole document
  // fails.
  EXPECT_EQ(nullptr, parse("<dds><item name=\"A\"/><item name=\"A\"/></dds>"));
  EXPECT_TRUE(logged("XML object with name '::A' already exists"));
  EXPECT_TRUE(logged("XML object could not be added to the DOM"));
  // Both items and the root are gone again.
  EXPECT_EQ(3, static_cast<int>(std::count_if(events().begin(), events().end(),
                                              [](const std::string &e) { return e.rfind("delete", 0) == 0; })));
}

TEST_F(ParserTest, ParsingIntoAnExistingTreeReopensNamedObjects) {
  QEXXMLObject *root = parse("<dds><lib name=\"A\"><profile name=\"p\"/></lib></dds>");
  ASSERT_NE(nullptr, root);
  events().clear();
  const char *second[] = {"<dds><lib name=\"A\"><profile name=\"q\"/></lib><lib name=\"B\"/></dds>"};
  // Passing an existing root makes the parse extend that tree and return the same root. A is
  // reopened and gains q next to p, and B is new, so both counts below are 2.
  EXPECT_EQ(root, QEXXMLParser_parseFromString(parser_, nullptr, 0, second, 1, root, nullptr)) << allLog();
  EXPECT_EQ(2, QEXXMLObject_getChildCount(root));
  EXPECT_EQ(2, QEXXMLObject_getChildCount(QEXXMLObject_lookUpChild(root, "A")));
  // The existing root's own end tag is not passed to its class again.
  EXPECT_EQ(events().end(), std::find(events().begin(), events().end(), "end <anonymous> dds []"));
  EXPECT_NE(events().end(), std::find(events().begin(), events().end(), "end A lib []"));

  // A failing document adds nothing that would disappear with the tree, and the tree survives.
  const char *broken[] = {"<dds><lib name=\"C\"/><lib name=\"A\"><oops></lib></dds>"};
  // Failure returns null, but a tree supplied by the caller is neither deleted nor dropped as the
  // parser's root.
  EXPECT_EQ(nullptr, QEXXMLParser_parseFromString(parser_, nullptr, 0, broken, 1, root, nullptr));
  EXPECT_EQ(root, QEXXMLParser_getRoot(parser_));
  // C was added before the error and stays: additions to an existing tree are not rolled back.
  EXPECT_NE(nullptr, QEXXMLObject_lookUpChild(root, "C"));
}

TEST_F(ParserTest, RootElementNeedsAClassThatAllowsTheRoot) {
  addClass("inner", true, /*rootAllowed=*/false);
  // At the root there is no enclosing object to take over an element without a class, so an
  // unknown tag is an error there. A tag with a class still fails if that class does not allow the
  // root position.
  struct Case {
    const char *document;
    const char *message;
  } cases[] = {
      {"<unknown><other/></unknown>", "there is not extension class to manage the root object"},
      {"<inner/>", "Unexpected root tag"},
  };
  for (const Case &c : cases) {
    logLines().clear();
    EXPECT_EQ(nullptr, parse(c.document)) << c.document;
    EXPECT_TRUE(logged(c.message)) << c.document << "\n" << allLog();
  }
}

TEST_F(ParserTest, TextBetweenTagsIsLimitedTo32767Characters) {
  // Text of exactly the limit must arrive uncut; the second document exceeds it by one character
  // and fails.
  const std::string fits(QEXXMLParser_TEXT_MAX_LENGTH, 'x');
  ASSERT_NE(nullptr, parse("<dds><lib name=\"a\"><profile name=\"p\"><value>" + fits + "</value></profile></lib></dds>"));
  EXPECT_NE(events().end(), std::find(events().begin(), events().end(), "end p value [" + fits + "]"));
  QEXXMLParser_freeDOM(parser_, tree_);
  tree_ = nullptr;

  EXPECT_EQ(nullptr, parse("<dds><lib name=\"a\"><profile name=\"p\"><value>" + fits + "y</value></profile></lib></dds>"));
  EXPECT_TRUE(logged("text too long"));
}

TEST_F(ParserTest, AnonymousNamesCountAcrossParsesAndCarryTheObjectAddress) {
  ASSERT_NE(nullptr, parse("<dds><lib/></dds>"));
  QEXXMLObject *lib = QEXXMLObject_getFirstChild(tree_);
  char expectedPrefix[64];
  // The name is built from the parser's address, a running count and the object's address. The
  // root took count 1, so the lib gets 2.
  std::snprintf(expectedPrefix, sizeof(expectedPrefix), "anonymous_%p_2_%p", static_cast<void *>(parser_),
                static_cast<void *>(lib));
  EXPECT_STREQ(expectedPrefix, QEXXMLObject_getName(lib));
  QEXXMLParser_freeDOM(parser_, tree_);
  tree_ = nullptr;
  ASSERT_NE(nullptr, parse("<dds/>"));
  // The count is not reset by a new parse, so this root gets 3. Only the part before the object's
  // address is compared.
  std::snprintf(expectedPrefix, sizeof(expectedPrefix), "anonymous_%p_3_", static_cast<void *>(parser_));
  EXPECT_EQ(0, std::strncmp(expectedPrefix, QEXXMLObject_getName(tree_), std::strlen(expectedPrefix)));
}

TEST_F(ParserTest, LineNumberInstructionShiftsTheLinesInMessages) {
  // Makes the creation of any object named "bad" fail, which yields an error at a known line.
  ClassBehaviour failing;
  failing.failNewForName = "bad";
  addClass("failing", true, true, &failing);
  struct Case {
    const char *document;
    const char *message;
  } cases[] = {
      // The instruction on line 2 makes line 3 count as line 100; the failure is on line 4.
      {"<dds>\n<?qex-linenumber 100?>\n<lib name=\"a\"/>\n<failing name=\"bad\"/></dds>",
       "Parse error at line 101: Error processing tag 'failing'"},
      {"<dds>\n<?qex-linenumber 100?>\n<?qex-linenumber END-OF-XML-FRAGMENT?>\n<failing name=\"bad\"/></dds>",
       "Parse error at line 4: Error processing tag 'failing'"},
      {"<dds>\n<?qex-linenumber abc?>\n\n<failing name=\"bad\"/></dds>",
       "Parse error at line 4: Error processing tag 'failing'"},
  };
  for (const Case &c : cases) {
    logLines().clear();
    EXPECT_EQ(nullptr, parse(c.document));
    EXPECT_TRUE(logged(c.message)) << c.document << "\n" << allLog();
  }
  // The log is cleared for each case, so this message stems from the last one, with the value
  // "abc".
  EXPECT_TRUE(logged("!set line context"));
}

TEST_F(ParserTest, LineOffsetSurvivesIntoAFileParseButNotIntoAStringParse) {
  ClassBehaviour failing;
  failing.failNewForName = "bad";
  addClass("failing", true, true, &failing);
  ASSERT_NE(nullptr, parse("<dds>\n<?qex-linenumber 50?>\n</dds>"));
  const std::string path = tempPath("offset.xml");
  writeFile(path, "<dds>\n<failing name=\"bad\"/>\n</dds>\n");
  logLines().clear();
  EXPECT_EQ(nullptr, QEXXMLParser_parseFromFile(parser_, nullptr, 0, path.c_str(), nullptr, nullptr));
  // Line 2 of the file, shifted by the earlier instruction on line 2 (offset 49).
  EXPECT_TRUE(logged("Parse error at line 49: Error processing tag 'failing'")) << allLog();
  EXPECT_TRUE(logged("Parse error in file '" + path + "'"));

  logLines().clear();
  EXPECT_EQ(nullptr, parse("<dds>\n<failing name=\"bad\"/>\n</dds>"));
  EXPECT_TRUE(logged("Parse error at line 2: Error processing tag 'failing'")) << allLog();
  std::remove(path.c_str());
}

TEST_F(ParserTest, DocumentsAreCheckedAgainstTheDtdStrictlyOrLeniently) {
  // With a class for note, the note elements below create objects of their own instead of being
  // reported to the lib.
  addClass("note");
  // Strict mode rejects each departure from the DTD. Lenient mode tolerates undeclared elements
  // and attributes, misplaced elements and misplaced text, but a missing required attribute fails
  // in both modes. The valid case has a profile without a name, which the DTD permits.
  struct Case {
    const char *name;
    const char *document;
    bool strictOk;
    bool lenientOk;
    const char *message;  // of the strict failure
  } cases[] = {
      {"valid", "<dds version=\"1\"><lib name=\"a\"><profile>t<value>v</value></profile><note/></lib></dds>", true,
       true, nullptr},
      {"required attribute", "<dds><lib/></dds>", false, false, "Attribute 'name' is required"},
      {"undeclared element", "<dds><lib name=\"a\"><profile><junk><lib name=\"z\"/></junk></profile></lib></dds>",
       false, true, "Unexpected tag 'junk'"},
      {"undeclared attribute", "<dds><lib name=\"a\" foo=\"1\"/></dds>", false, true, "Unexpected attribute 'foo'"},
      {"outside the content model", "<dds><lib name=\"a\"><value>v</value></lib></dds>", false, true,
       "Unexpected tag 'value'"},
      {"text in element content", "<dds><lib name=\"a\">text</lib></dds>", false, true,
       "The element lib cannot contain text"},
      {"text in an empty element", "<dds><lib name=\"a\"><note>x</note></lib></dds>", false, true,
       "The element note cannot contain text"},
  };
  for (const Case &c : cases) {
    // Both modes run on the same parser, so the result of one parse must not leak into the next.
    for (bool lenient : {false, true}) {
      logLines().clear();
      events().clear();
      QEXXMLObject *root = parse(c.document, kDtd, lenient);
      const bool expectOk = lenient ? c.lenientOk : c.strictOk;
      EXPECT_EQ(expectOk, root != nullptr) << c.name << (lenient ? " (lenient)" : " (strict)") << "\n" << allLog();
      if (root != nullptr) {
        // The tree is freed here and tree_ cleared, because the next round parses again.
        QEXXMLParser_freeDOM(parser_, root);
        tree_ = nullptr;
      } else {
        // The status distinguishes a violation of the DTD from other causes of failure.
        EXPECT_EQ(QEXXMLContext_PARSE_STATUS_DTD_FAILURE, parser_->context.parseStatus) << c.name;
      }
      // Messages are compared for strict mode only.
      if (!lenient && c.message != nullptr) {
        EXPECT_TRUE(logged(c.message)) << c.name << "\n" << allLog();
      }
    }
  }
}

TEST_F(ParserTest, LenientModeSkipsUndeclaredElementsWithEverythingInside) {
  QEXXMLObject *root =
      parse("<dds><lib name=\"a\"><profile name=\"p\"><junk><value>v</value><lib name=\"z\"/></junk>"
            "<value>kept</value></profile></lib></dds>",
            kDtd, /*lenient=*/true);
  ASSERT_NE(nullptr, root) << allLog();
  for (const std::string &e : events()) {
    EXPECT_EQ(std::string::npos, e.find("junk")) << e;
    EXPECT_EQ(std::string::npos, e.find("name=z")) << e;
    EXPECT_EQ(std::string::npos, e.find("[v]")) << e;
  }
  EXPECT_NE(events().end(), std::find(events().begin(), events().end(), "end p value [kept]"));
}

TEST_F(ParserTest, NestingIsLimited) {
  addClass("n");
  // Builds that many elements inside one another, the root included: depth 2 gives <n><n></n></n>.
  auto nested = [](int depth) {
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
      open += "<n>";
      close += "</n>";
    }
    return open + close;
  };
  // The model lets n contain itself, so only the depth can make the document fail.
  const std::vector<const char *> dtd = {"<!ELEMENT n (n)*>"};
  // The element stack of the DTD check holds exactly this many open elements; one more fails.
  ASSERT_NE(nullptr, parse(nested(QEXXMLParser_DTD_STACK_SIZE), dtd)) << allLog();
  QEXXMLParser_freeDOM(parser_, tree_);
  tree_ = nullptr;
  EXPECT_EQ(nullptr, parse(nested(QEXXMLParser_DTD_STACK_SIZE + 1), dtd));
  EXPECT_TRUE(logged("DTD element stack is full"));

  // Without a DTD the tree still may not grow deeper than the parser's limit.
  ASSERT_NE(nullptr, parse(nested(QEXXMLParser_MAX_DEPTH))) << allLog();
  QEXXMLParser_freeDOM(parser_, tree_);
  tree_ = nullptr;
  // One level beyond the limit fails even when no DTD is involved.
  EXPECT_EQ(nullptr, parse(nested(QEXXMLParser_MAX_DEPTH + 1)));
  EXPECT_TRUE(logged("elements nested too deeply"));
}

TEST_F(ParserTest, NoDtdMeansNoCheck) {
  // The same parser validated the previous document; this one has no DTD and no DOCTYPE.
  ASSERT_NE(nullptr, parse("<dds><lib name=\"a\"/></dds>", kDtd));
  QEXXMLParser_freeDOM(parser_, tree_);
  tree_ = nullptr;
  // Under kDtd this document would break three rules: the name is absent, and the attribute
  // undeclared and the element whatever are not declared. Success shows that the earlier DTD is
  // not applied again.
  EXPECT_NE(nullptr, parse("<dds><lib undeclared=\"1\"><whatever/></lib></dds>")) << allLog();
}

TEST_F(ParserTest, ExternalEntitiesAreRefusedWithoutOpeningTheirFiles) {
  const std::string secret = tempPath("secret.txt");
  // The content has a recognizable word, so that any part of it reaching a callback would show up
  // in the events.
  writeFile(secret, "SECRET-CONTENT-42");
  OpenWatch watch(secret);
  // Without a working watch, the final check would pass no matter what the parser did.
  ASSERT_TRUE(watch.ready());

  // Three ways to refer to the file: a general entity with a plain path, the same with a file URL,
  // and a parameter entity used within the DOCTYPE itself.
  const std::string documents[] = {
      // A general entity naming the file.
      "<!DOCTYPE dds [<!ENTITY e SYSTEM \"" + secret + "\">]>\n"
      "<dds><lib name=\"a\"><profile name=\"p\"><value>&e;</value></profile></lib></dds>",
      // The same with a file URL.
      "<!DOCTYPE dds [<!ENTITY e SYSTEM \"file://" + secret + "\">]>\n<dds>&e;</dds>",
      // A parameter entity in the internal subset.
      "<!DOCTYPE dds [<!ENTITY % p SYSTEM \"" + secret + "\"> %p;]>\n<dds/>",
  };
  for (const std::string &document : documents) {
    logLines().clear();
    events().clear();
    // Refusing an entity fails the whole document; it is not replaced by empty text.
    EXPECT_EQ(nullptr, parse(document, kDtd)) << document;
    EXPECT_TRUE(logged("refused")) << document << "\n" << allLog();
    for (const std::string &e : events()) {
      EXPECT_EQ(std::string::npos, e.find("SECRET")) << e;
    }
  }
  // Events queue up in the watch, so one check after the loop covers the three documents.
  EXPECT_FALSE(watch.touched());
  std::remove(secret.c_str());
}

TEST_F(ParserTest, DoctypeSelectsTheBuiltInDtdAndOpensNoFile) {
  const std::string dtdFile = tempPath("named.dtd");
  // A file that would reject every document if it were read.
  writeFile(dtdFile, "<!ELEMENT other EMPTY>");
  OpenWatch watch(dtdFile);
  ASSERT_TRUE(watch.ready());
  // The DOCTYPE names a file that exists, so an attempt to read it would succeed and be recorded
  // by the watch.
  const std::string doctype = "<!DOCTYPE dds SYSTEM \"" + dtdFile + "\">\n";

  // Without DTD text the document is not checked.
  EXPECT_NE(nullptr, parse(doctype + "<dds><lib/></dds>")) << allLog();
  QEXXMLParser_freeDOM(parser_, tree_);
  tree_ = nullptr;
  // With DTD text the document is checked against it, whatever the DOCTYPE names.
  EXPECT_NE(nullptr, parse(doctype + "<dds><lib name=\"a\"/></dds>", kDtd)) << allLog();
  QEXXMLParser_freeDOM(parser_, tree_);
  tree_ = nullptr;
  logLines().clear();
  // The same content passed above without DTD text. Its failure here shows that kDtd is applied,
  // since only that DTD requires the name.
  EXPECT_EQ(nullptr, parse(doctype + "<dds><lib/></dds>", kDtd));
  EXPECT_TRUE(logged("Attribute 'name' is required"));
  EXPECT_FALSE(watch.touched());
  std::remove(dtdFile.c_str());
}

TEST_F(ParserTest, InstructionsAndEntitiesInsideTheDtdAreHarmless) {
  ClassBehaviour failing;
  failing.failNewForName = "bad";
  addClass("failing", true, true, &failing);
  const std::string secret = tempPath("dtd_secret.txt");
  writeFile(secret, "<!ELEMENT stolen EMPTY>");
  OpenWatch watch(secret);
  ASSERT_TRUE(watch.ready());

  const std::vector<const char *> dtdWithInstruction = {
      "<?qex-linenumber 500?>\n<!ELEMENT dds (lib | failing)*>\n<!ELEMENT lib EMPTY>\n"
      "<!ATTLIST lib name CDATA #IMPLIED>\n<!ELEMENT failing EMPTY>\n<!ATTLIST failing name CDATA #IMPLIED>\n"};
  EXPECT_EQ(nullptr, parse("<dds>\n<lib/>\n<failing name=\"bad\"/></dds>", dtdWithInstruction));
  EXPECT_TRUE(logged("Parse error at line 3: Error processing tag 'failing'")) << allLog();

  // The DTD text itself refers to an external file through a parameter entity. The reference is
  // refused, and with it the DTD and the whole parse fail, although the document alone would be
  // acceptable.
  const std::string entityDtd = "<!ENTITY % p SYSTEM \"" + secret + "\">\n%p;\n<!ELEMENT dds ANY>\n";
  logLines().clear();
  EXPECT_EQ(nullptr, parse("<dds/>", {entityDtd.c_str()}));
  EXPECT_TRUE(logged("refused")) << allLog();
  EXPECT_TRUE(logged("!parse DTD"));
  EXPECT_FALSE(watch.touched());
  std::remove(secret.c_str());
}

TEST_F(ParserTest, ADocumentCutShortFails) {
  // In the last two documents the root element is already closed when the input ends. They fail
  // only if the parser tells Expat that the input is complete and heeds the error that this
  // produces.
  const char *documents[] = {
      "<dds><lib name=\"a\">",        // ends inside the root element
      "<dds/><!-- unterminated",      // ends inside a comment after the root
      "<dds/><?qex-linenumber 5",     // ends inside an instruction after the root
  };
  for (const char *document : documents) {
    events().clear();
    EXPECT_EQ(nullptr, parse(document)) << document;
    // Whatever the parse made is gone again, and the parser keeps no root.
    EXPECT_EQ(nullptr, QEXXMLParser_getRoot(parser_)) << document;
    // Comparing the two counts shows that each object created has been deleted, without listing
    // the objects. A match at position 0 makes rfind a test for a prefix.
    const auto news = std::count_if(events().begin(), events().end(),
                                    [](const std::string &e) { return e.rfind("new", 0) == 0; });
    const auto deletes = std::count_if(events().begin(), events().end(),
                                       [](const std::string &e) { return e.rfind("delete", 0) == 0; });
    EXPECT_EQ(news, deletes) << document;
  }
}

TEST_F(ParserTest, FailureInsideTheTreeDeletesEverythingTheParseMade) {
  ClassBehaviour failing;
  failing.failNewForName = "bad";
  addClass("failing", true, true, &failing);
  // The failure strikes while b is still open, after a and p are complete. Deletion has to cover
  // both finished and unfinished objects.
  EXPECT_EQ(nullptr, parse("<dds><lib name=\"a\"><profile name=\"p\"/></lib><lib name=\"b\"><failing name=\"bad\"/></lib></dds>"));
  // There is no entry for "bad", as that object was never created.
  const std::vector<std::string> deleted = {"delete a", "delete b", "delete p"};
  std::vector<std::string> seen;
  for (const std::string &e : events()) {
    if (e.rfind("delete ", 0) == 0 && e != "delete <anonymous>") {
      seen.push_back(e);
    }
  }
  // Sorting makes the comparison independent of the order among these three; only the root's
  // place, last of all, is checked below.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(deleted, seen);
  EXPECT_EQ("delete <anonymous>", events().back());
}

TEST_F(ParserTest, EnvironmentReferencesAreExpandedInValuesAndText) {
  // One plain variable, one whose value contains a reference, and two that refer to each other.
  setenv("KORVANE_XML_TEST_A", "alpha", 1);
  setenv("KORVANE_XML_TEST_NESTED", "[$(KORVANE_XML_TEST_A)]", 1);
  setenv("KORVANE_XML_TEST_C1", "$(KORVANE_XML_TEST_C2)", 1);
  setenv("KORVANE_XML_TEST_C2", "$(KORVANE_XML_TEST_C1)", 1);
  // Removes any value inherited from the environment, because the test needs this name to be
  // undefined.
  unsetenv("KORVANE_XML_TEST_UNSET");

  // References are replaced in attribute values and in text, and an expanded value is expanded
  // again: the nested variable gives [alpha], so the text is [alpha]/z. The outer brackets in the
  // expected event come from the event format.
  ASSERT_NE(nullptr, parse("<dds><lib name=\"a\"><profile name=\"p\">"
                           "<value kind=\"$(KORVANE_XML_TEST_A)-x\" plain=\"y\">$(KORVANE_XML_TEST_NESTED)/z</value>"
                           "</profile></lib></dds>"))
      << allLog();
  EXPECT_NE(events().end(), std::find(events().begin(), events().end(), "start p value kind=alpha-x plain=y "));
  EXPECT_NE(events().end(), std::find(events().begin(), events().end(), "end p value [[alpha]/z]"));
  QEXXMLParser_freeDOM(parser_, tree_);
  tree_ = nullptr;

  // Each failure logs two messages: where the expansion was attempted, and why it failed. The two
  // variables that refer to each other are stopped by a limit on substitutions.
  struct Case {
    const char *document;
    const char *message;
    const char *cause;
  } cases[] = {
      {"<dds><lib name=\"a\"><profile><value>$(KORVANE_XML_TEST_UNSET)</value></profile></lib></dds>",
       "error expanding environment variable", "Undefined environment variable KORVANE_XML_TEST_UNSET"},
      {"<dds><lib name=\"a\" x=\"$(KORVANE_XML_TEST_UNSET)\"/></dds>", "error initializing QEXXMLAttributeDescriptor",
       "Undefined environment variable KORVANE_XML_TEST_UNSET"},
      // A cycle ends with a failure instead of running forever.
      {"<dds><lib name=\"a\"><profile><value>$(KORVANE_XML_TEST_C1)</value></profile></lib></dds>",
       "error expanding environment variable", "substitutions"},
  };
  for (const Case &c : cases) {
    logLines().clear();
    EXPECT_EQ(nullptr, parse(c.document)) << c.document;
    EXPECT_TRUE(logged(c.message)) << c.document << "\n" << allLog();
    EXPECT_TRUE(logged(c.cause)) << c.document << "\n" << allLog();
  }
}

TEST_F(ParserTest, ParsesFilesInChunksAndTrimsTheirNames) {
  std::string document = "<dds>\n";
  // Each line takes 69 characters plus the digits of its number, so the document grows to about
  // 21,500 characters, well above the 8192 asserted below.
  for (int i = 0; i < 300; ++i) {
    document += "  <lib name=\"lib" + std::to_string(i) + "\"><profile name=\"p\"><value>v</value></profile></lib>\n";
  }
  document += "</dds>\n";
  ASSERT_GT(document.size(), 4u * 2048u);
  const std::string path = tempPath("chunks.xml");
  writeFile(path, document);
  // Spaces and tabs around the path must be stripped, or the file would not be found.
  const std::string padded = " \t" + path + "\t  ";
  QEXXMLObject *root = QEXXMLParser_parseFromFile(parser_, nullptr, 0, padded.c_str(), nullptr, nullptr);
  ASSERT_NE(nullptr, root) << allLog();
  // Hands the tree to the fixture, as the parser was called directly and not through parse().
  tree_ = root;
  EXPECT_EQ(300, QEXXMLObject_getChildCount(root));
  EXPECT_NE(nullptr, QEXXMLObject_lookUp(root, "lib299::p"));
  std::remove(path.c_str());

  EXPECT_EQ(nullptr, QEXXMLParser_parseFromFile(parser_, nullptr, 0, (path + ".missing").c_str(), nullptr, nullptr));
  EXPECT_TRUE(logged("!open XML file"));
  // One character above the limit; the name is rejected for its length and not as a file that
  // cannot be opened.
  const std::string longName(QEXXMLParser_FILE_NAME_MAX_LENGTH + 1, 'f');
  EXPECT_EQ(nullptr, QEXXMLParser_parseFromFile(parser_, nullptr, 0, longName.c_str(), nullptr, nullptr));
  EXPECT_TRUE(logged("file name too long"));
}

TEST_F(ParserTest, DocumentSplitAcrossStringsAtArbitraryPoints) {
  // The cuts fall inside tag names, an attribute name and the text. The two halves "te" and "xt"
  // must reach the class as a single text.
  const char *pieces[] = {"<dd", "s><lib na", "me=\"A\"><prof", "ile name=\"p\">te", "xt</profile></lib></d", "ds>"};
  QEXXMLObject *root = QEXXMLParser_parseFromString(parser_, nullptr, 0, pieces, 6, nullptr, nullptr);
  ASSERT_NE(nullptr, root) << allLog();
  tree_ = root;
  EXPECT_NE(events().end(), std::find(events().begin(), events().end(), "end p profile [text]"));
}

TEST_F(ParserTest, RegistryKeepsTheFirstClassOfATag) {
  QEXXMLExtensionClass *first = QEXXMLParser_findExtensionClass(parser_, "lib");
  ASSERT_NE(nullptr, first);
  // This class has the same tag as the registered one but is a separate object.
  QEXXMLExtensionClass *second = QEXXMLExtensionClass_new("lib", nullptr, false, false, nullptr, nullptr, newNode,
                                                          deleteNode, nullptr);
  // Registering a duplicate reports success and logs a message, yet the first class stays in
  // place. The registry does not take over the second one, which is why the test deletes it at the
  // end.
  EXPECT_TRUE(QEXXMLParser_registerExtensionClass(parser_, second));
  EXPECT_TRUE(logged("Extension class 'lib' already exists"));
  EXPECT_EQ(first, QEXXMLParser_findExtensionClass(parser_, "lib"));
  EXPECT_EQ(nullptr, QEXXMLParser_findExtensionClass(parser_, "LIB"));
  // Unregistering returns the class to the caller without deleting it, so it can be registered
  // again below.
  EXPECT_EQ(first, QEXXMLParser_unregisterExtensionClass(parser_, "lib"));
  EXPECT_EQ(nullptr, QEXXMLParser_findExtensionClass(parser_, "lib"));
  EXPECT_EQ(nullptr, QEXXMLParser_unregisterExtensionClass(parser_, "lib"));
  EXPECT_TRUE(QEXXMLParser_registerExtensionClass(parser_, first));
  QEXXMLExtensionClass_delete(second);
}

TEST_F(ParserTest, ArgumentChecks) {
  const char *strings[] = {"<dds/>"};
  // The calls omit one requirement each: the parser, the document strings, the DTD strings
  // although a count of 2 is given, and the file name. Each returns null.
  EXPECT_EQ(nullptr, QEXXMLParser_parseFromString(nullptr, nullptr, 0, strings, 1, nullptr, nullptr));
  EXPECT_EQ(nullptr, QEXXMLParser_parseFromString(parser_, nullptr, 0, nullptr, 1, nullptr, nullptr));
  EXPECT_EQ(nullptr, QEXXMLParser_parseFromString(parser_, nullptr, 2, strings, 1, nullptr, nullptr));
  EXPECT_EQ(nullptr, QEXXMLParser_parseFromFile(parser_, nullptr, 0, nullptr, nullptr, nullptr));
  EXPECT_TRUE(logged("!precondition\n"));
  EXPECT_FALSE(logged("!precondition:"));
}

TEST(XMLLogTest, VerbosityMapsOntoTheInstrumentationMask) {
  uint32_t sub = 0, inst = 0;
  // Read before any setter is called here, so these are the default masks.
  QEXXMLLog_getBitmaps(&sub, &inst);
  EXPECT_EQ(0xFFFFu, sub);
  EXPECT_EQ(0x1u, inst);
  // Level n switches on bits 0 to n: level 2 gives 0x7 and level 4 gives 0x1F. A negative level
  // clears the mask. From level 31 on, every bit is set, so larger levels must be capped, as a
  // 32-bit value cannot be shifted by 32 or more.
  struct {
    int level;
    uint32_t mask;
  } cases[] = {{-1, 0x0}, {0, 0x1}, {2, 0x7}, {4, 0x1F}, {31, 0xFFFFFFFFu}, {40, 0xFFFFFFFFu}};
  for (const auto &c : cases) {
    QEXXMLLog_setVerbosity(0x1000, c.level);
    QEXXMLLog_getBitmaps(&sub, &inst);
    EXPECT_EQ(c.mask, inst) << c.level;
    // The first argument of setVerbosity replaces the submodule mask as a whole; the earlier
    // 0xFFFF is not kept.
    EXPECT_EQ(0x1000u, sub);
  }
  // The masks belong to the process and not to a parser, so the defaults are put back for tests
  // that run later.
  QEXXMLLog_setBitmaps(0xFFFF, 0x1);
}
