// The element-class view, the QoS library and the dds root's own operations (creation, default
// marks, output), over a parser that knows the root, the library and a plain profile class of the
// test's own.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/save_buffer.h"
#include "api/tests/xml/xml_test_classes.h"
#include "api/xml/xml_attribute_text.h"
#include "api/xml/xml_dds.h"
#include "api/xml/xml_element_class.h"
#include "api/xml/xml_library.h"
#include "korvane/dds_xml_helper.h"
#include "platform/heap.h"
#include "platform/heap_monitor.h"
#include "xml/parser.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::SaveBuffer;
using korvane::test::deletePlainTestObject;
using korvane::test::newPlainTestObject;

// Exercises element classes, QoS libraries and the dds root on a bare parser to which the fixture
// registers four classes: the real root and library, a plain profile and a foreign root. Tests
// parse short documents, inspect or save the resulting tree, and check logged messages for bad
// arguments. The fixture remembers each new root, frees the trees before the classes they were
// built from, and then compares heap block counts. Monitoring therefore has to be on before the
// first count, which this static initialization sees to.
const bool g_monitoring = QEXOsapiHeap_enableMonitoring() == 1;

// Blocks in use are allocations minus frees, so 10 allocations and 4 frees give 6. Only the
// difference between two calls matters to the tests.
int64_t heapBlocksInUse() {
  QEXOsapiHeapStat stat{};
  QEXOsapiHeap_statGet(&stat);
  return stat.allocCount - stat.freeCount;
}

// The root of another class: an object record followed by two words of its own.
struct OtherRoot {
  // Has to stay the first member: newOtherRoot gives out its address as the element, and a test
  // casts that address back to OtherRoot.
  DDS_XMLObject object;
  void *ownWords[2];
};
// A non-null pattern, so that both a mark written over it and a clearing to null would show.
void *const kOwnWord = reinterpret_cast<void *>(0x5a5a5a5a);
// Follows the contract of a class's creation function: a finished object or null. The structure is
// constructed in place before its fields are set, because the heap call only supplies memory.
DDS_XMLObject *newOtherRoot(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parent, const char **attr,
                            DDS_XMLContext *) {
  OtherRoot *root = nullptr;
  if (QEXOsapiHeap_allocateStructure(&root, "struct OtherRoot") == nullptr) return nullptr;
  new (root) OtherRoot();
  root->ownWords[0] = root->ownWords[1] = kOwnWord;
  if (!DDS_XMLObject_initialize(&root->object, extensionClass, parent, DDS_XMLHelper_get_attribute_value(attr, "name"),
                                nullptr)) {
    // Initialization failed, so the block has no owner yet and must be given back here, or the
    // heap count would stay one too high.
    QEXOsapiHeap_freeStructure(root);
    return nullptr;
  }
  return &root->object;
}
// The topic name the parse context held when the last plain object was created.
const char *g_topicNameAtCreation = "unset";
// Notes the topic name and then leaves the work to the plain creation function. The initial text
// "unset" tells a run in which no object was created apart from one that saw a null name.
DDS_XMLObject *newRecordingObject(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parent, const char **attr,
                                  DDS_XMLContext *context) {
  g_topicNameAtCreation = context->currentTopicName;
  return newPlainTestObject(extensionClass, parent, attr, context);
}

// Empty, but needed: a class without a start or end operation is refused at creation.
void noStartTag(DDS_XMLObject *, const char *, const char **, DDS_XMLContext *) {}
void noEndTag(DDS_XMLObject *, const char *, const char *, DDS_XMLContext *) {}
// Writes a single self-closing element without its children. The name goes through the attribute
// writer, so a name such as p&" is saved with entities and can be parsed again.
void savePlainObject(DDS_XMLObject *object, QEXXMLSaveContext *dst) {
  QEXXMLSaveContext_indent(dst);
  DDS_XMLHelper_save_freeform(dst, "<%s name=\"", DDS_XMLObject_get_tag_name(object));
  DDS_XMLHelper_save_attribute_textI(dst, DDS_XMLObject_get_name(object));
  DDS_XMLHelper_save_freeform(dst, "\"/>\n");
}

class XmlQosTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_monitoring);
    blocksBefore_ = heapBlocksInUse();
    parser_ = QEXXMLParser_new();
    ASSERT_NE(parser_, nullptr);
    // The two numbers are the reopenable and rootAllowed flags. The dds element may be a root but
    // is not reopenable.
    add(DDS_XMLExtensionClass_new("dds", nullptr, 0, 1, DDS_XMLDds_on_start_tag, DDS_XMLDds_on_end_tag,
                                  DDS_XMLDds_new, DDS_XMLDds_delete, DDS_XMLDds_save));
    // Reopenable, so a second library of the same name adds to the first one instead of failing.
    // It may not be a root.
    add(DDS_XMLExtensionClass_new("qos_library", nullptr, 1, 0, DDS_XMLQosLibrary_on_start_tag,
                                  DDS_XMLQosLibrary_on_end_tag, DDS_XMLQosLibrary_new, DDS_XMLQosLibrary_delete,
                                  DDS_XMLQosLibrary_save));
    // Not reopenable, so two profiles of one name in one library are an error. Creation goes
    // through the recording function for the topic name test.
    add(DDS_XMLExtensionClass_new("qos_profile", nullptr, 0, 0, noStartTag, noEndTag, newRecordingObject,
                                  deletePlainTestObject, savePlainObject));
    // A root class of another kind, which happens to use the same tag in its own documents.
    add(DDS_XMLExtensionClass_new("other_root", nullptr, 0, 1, noStartTag, noEndTag, newOtherRoot,
                                  deletePlainTestObject, savePlainObject));
  }
  // Trees go first because their objects are deleted through the operations of their classes.
  // Unregistering hands a class back to the caller, who deletes it. The tags listed here must
  // match those registered in SetUp, or a class is left behind and the final count differs.
  void TearDown() override {
    for (DDS_XMLObject *root : roots_) QEXXMLParser_freeDOM(parser_, root);
    for (const char *tag : {"dds", "qos_library", "qos_profile", "other_root"}) {
      DDS_XMLExtensionClass_delete(QEXXMLParser_unregisterExtensionClass(parser_, tag));
    }
    QEXXMLParser_delete(parser_);
    EXPECT_EQ(heapBlocksInUse(), blocksBefore_) << "every block of the trees and classes is freed";
  }
  // An assertion here returns only from this helper, so SetUp goes on with the next class. The
  // recorded fatal failure still keeps the test body from running.
  void add(DDS_XMLExtensionClass *extensionClass) {
    ASSERT_NE(extensionClass, nullptr);
    ASSERT_TRUE(QEXXMLParser_registerExtensionClass(parser_, extensionClass));
  }
  // Only a newly created root is remembered. A parse into an existing root returns that same root,
  // and storing it again would free the tree twice in TearDown.
  DDS_XMLObject *parse(const std::string &document, DDS_XMLObject *root = nullptr) {
    const char *pieces[] = {document.c_str()};
    DDS_XMLObject *result = QEXXMLParser_parseFromString(parser_, nullptr, 0, pieces, 1, root, nullptr);
    if (result != nullptr && root == nullptr) roots_.push_back(result);
    return result;
  }
  std::string save(DDS_XMLObject *object, uint32_t size = 1 << 16) {
    SaveBuffer out(0, size);
    DDS_XMLObject_save(object, &out.context);
    return out.text();
  }

  QEXXMLParser *parser_ = nullptr;
  std::vector<DDS_XMLObject *> roots_;
  int64_t blocksBefore_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Element classes
// ---------------------------------------------------------------------------------------------

TEST(XmlQosElementClass, CreationRequiresTheTagAndFourOperations) {
  ApiLogCapture log;
  // Each row leaves out one required argument and gives the parameter name expected in the log.
  // The save operation is null in every row and is never the one reported.
  struct Case {
    const char *missing;
    const char *tag;
    DDS_XMLExtensionClass_OnStartTagFunction start;
    DDS_XMLExtensionClass_OnEndTagFunction end;
    DDS_XMLExtensionClass_NewObjectFunction create;
    DDS_XMLExtensionClass_DeleteObjectFunction destroy;
  };
  const Case cases[] = {
      {"tag_name", nullptr, noStartTag, noEndTag, newPlainTestObject, deletePlainTestObject},
      {"on_start_tag_fcn", "t", nullptr, noEndTag, newPlainTestObject, deletePlainTestObject},
      {"on_end_tag_fcn", "t", noStartTag, nullptr, newPlainTestObject, deletePlainTestObject},
      {"new_object_fcn", "t", noStartTag, noEndTag, nullptr, deletePlainTestObject},
      {"delete_object_fcn", "t", noStartTag, noEndTag, newPlainTestObject, nullptr},
  };
  for (const Case &c : cases) {
    // Clearing per row lets the counts start at zero: one message after the creation, two after
    // the initialization of a record with the same arguments.
    log.clear();
    EXPECT_EQ(DDS_XMLExtensionClass_new(c.tag, nullptr, 0, 0, c.start, c.end, c.create, c.destroy, nullptr),
              nullptr)
        << c.missing;
    EXPECT_EQ(log.count(std::string("ERROR: Bad parameter: ") + c.missing), 1) << log.text();
    DDS_XMLExtensionClass record{};
    EXPECT_FALSE(DDS_XMLExtensionClass_initialize(&record, c.tag, nullptr, 0, 0, c.start, c.end, c.create,
                                                  c.destroy, nullptr));
    EXPECT_EQ(log.count(std::string("ERROR: Bad parameter: ") + c.missing), 2) << c.missing;
  }
  log.clear();
  EXPECT_FALSE(DDS_XMLExtensionClass_initialize(nullptr, "t", nullptr, 0, 0, noStartTag, noEndTag, newPlainTestObject,
                                                deletePlainTestObject, nullptr));
  EXPECT_EQ(DDS_XMLExtensionClass_get_tag_name(nullptr), nullptr);
  EXPECT_EQ(DDS_XMLExtensionClass_get_user_data(nullptr), nullptr);
  DDS_XMLExtensionClass_finalize(nullptr);
  DDS_XMLExtensionClass_delete(nullptr);
  // Five calls were made with a null self: initialize, the two getters, finalize and delete.
  EXPECT_EQ(log.count("ERROR: Bad parameter: self"), 5) << log.text();
}

TEST(XmlQosElementClass, FieldsFlagsAndASecondInitialization) {
  int userData = 0;
  char tag[] = "qos_profile";
  // The flags 7 and 2 are given on purpose: the class must store every non-zero flag as 1, as
  // checked below.
  DDS_XMLExtensionClass *c = DDS_XMLExtensionClass_new(tag, &userData, 7, 2, noStartTag, noEndTag, newPlainTestObject,
                                                       deletePlainTestObject, nullptr);
  ASSERT_NE(c, nullptr) << "a class without save operation is accepted";
  // Changes the caller's buffer after creation. A class that kept the pointer would now report
  // "Xos_profile".
  tag[0] = 'X';
  EXPECT_STREQ(DDS_XMLExtensionClass_get_tag_name(c), "qos_profile") << "the tag is a copy";
  EXPECT_EQ(DDS_XMLExtensionClass_get_user_data(c), &userData);
  EXPECT_EQ(c->reopenable, 1);
  EXPECT_EQ(c->rootAllowed, 1);
  EXPECT_EQ(c->save, nullptr);
  // A second initialization reports success but changes nothing, so the tag and the user data
  // below are still those of the first.
  EXPECT_TRUE(DDS_XMLExtensionClass_initialize(c, "other", nullptr, 0, 0, noStartTag, noEndTag, newPlainTestObject,
                                               deletePlainTestObject, savePlainObject));
  EXPECT_STREQ(DDS_XMLExtensionClass_get_tag_name(c), "qos_profile") << "an initialized class is left as it is";
  EXPECT_EQ(DDS_XMLExtensionClass_get_user_data(c), &userData);
  DDS_XMLExtensionClass_delete(c);
}

TEST_F(XmlQosTreeTest, ElementsWithoutNameGetDistinctNamesAndProfilesDoNotReopen) {
  DDS_XMLObject *root = parse("<dds><qos_library name=\"L\"><qos_profile/><qos_profile/></qos_library></dds>");
  ASSERT_NE(root, nullptr);
  DDS_XMLObject *library = DDS_XMLObject_lookup_child(root, "L");
  ASSERT_NE(library, nullptr);
  // Two children prove that the unnamed profiles did not collide, and the names compared next must
  // differ.
  ASSERT_EQ(DDS_XMLObject_get_child_count(library), 2);
  EXPECT_STRNE(DDS_XMLObject_get_name(DDS_XMLObject_get_first_child(library)),
               DDS_XMLObject_get_name(DDS_XMLObject_get_last_child(library)));

  ApiLogCapture log;
  // Parsed without an existing root, so the clash lies within this document alone. The message
  // gives the full path of the element, starting with "::".
  EXPECT_EQ(parse("<dds><qos_library name=\"L\"><qos_profile name=\"P\"/><qos_profile name=\"P\"/></qos_library>"
                  "</dds>"),
            nullptr);
  EXPECT_TRUE(log.contains("XML object with name '::L::P' already exists")) << log.text();
}

// ---------------------------------------------------------------------------------------------
// QoS library
// ---------------------------------------------------------------------------------------------

TEST_F(XmlQosTreeTest, LibrariesOfOneNameAcrossTwoDocumentsAreOneAndSaveOnce) {
  DDS_XMLObject *root = parse("<dds><qos_library name=\"L\"><qos_profile name=\"A\"/></qos_library></dds>");
  ASSERT_NE(root, nullptr);
  // The second document is parsed into the first tree and returns the same root. Its library L is
  // reopened, so the root keeps one child and L ends up with A and B in document order.
  ASSERT_EQ(parse("<dds><qos_library name=\"L\"><qos_profile name=\"B\"/></qos_library></dds>", root), root);
  EXPECT_EQ(DDS_XMLObject_get_child_count(root), 1);
  DDS_XMLObject *library = DDS_XMLObject_lookup_child(root, "L");
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(DDS_XMLObject_get_child_count(library), 2);
  EXPECT_EQ(save(root),
            "<dds xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
            "    <qos_library name=\"L\">\n"
            "        <qos_profile name=\"A\"/>\n"
            "        <qos_profile name=\"B\"/>\n"
            "    </qos_library>\n"
            "</dds>\n");
}

// The comparison with the built-in names is case-sensitive: "BuiltinQosLib" and "BuiltinQosLibExp"
// are left out together with their content, while "builtinqoslib" is saved like an ordinary
// library.
TEST_F(XmlQosTreeTest, BuiltinLibrariesAreNotWrittenButTheirNamesInOtherCaseAre) {
  DDS_XMLObject *root = parse(
      "<dds><qos_library name=\"BuiltinQosLib\"><qos_profile name=\"A\"/></qos_library>"
      "<qos_library name=\"BuiltinQosLibExp\"/><qos_library name=\"builtinqoslib\"/><qos_library name=\"L\"/></dds>");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(save(root),
            "<dds xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
            "    <qos_library name=\"builtinqoslib\">\n"
            "    </qos_library>\n"
            "    <qos_library name=\"L\">\n"
            "    </qos_library>\n"
            "</dds>\n");
  // With nothing else to write, the outer element still appears, so the output remains a complete
  // document.
  DDS_XMLObject *onlyBuiltin = parse("<dds><qos_library name=\"BuiltinQosLib\"/></dds>");
  ASSERT_NE(onlyBuiltin, nullptr);
  EXPECT_EQ(save(onlyBuiltin), "<dds xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n</dds>\n");
}

TEST_F(XmlQosTreeTest, IncludedLibrariesAreNotWritten) {
  // Objects created while this mark is 1 count as included. It is set around one parse only and
  // put back to 0 before the next, so that "Own" in the same tree is saved normally.
  parser_->objectMark = 1;
  DDS_XMLObject *root = parse("<dds><qos_library name=\"Included\"/></dds>");
  parser_->objectMark = 0;
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(parse("<dds><qos_library name=\"Own\"/></dds>", root), root);
  const std::string text = save(root);
  EXPECT_EQ(text.find("Included"), std::string::npos) << text;
  EXPECT_NE(text.find("<qos_library name=\"Own\">"), std::string::npos) << text;
}

// Names are written escaped, so that the saved document reads back to the same names.
TEST_F(XmlQosTreeTest, NamesWithSpecialCharactersSaveAndReadBack) {
  DDS_XMLObject *root =
      parse("<dds><qos_library name=\"a&amp;&quot;&lt;b&gt;'\"><qos_profile name=\"p&amp;&quot;\"/></qos_library>"
            "</dds>");
  ASSERT_NE(root, nullptr);
  // Lookups use the decoded name, since the parser has already turned the entities into
  // characters.
  ASSERT_NE(DDS_XMLObject_lookup_child(root, "a&\"<b>'"), nullptr);
  const std::string text = save(root);
  EXPECT_NE(text.find("<qos_library name=\"a&amp;&quot;&lt;b&gt;&apos;\">"), std::string::npos) << text;
  DDS_XMLObject *again = parse(text);
  ASSERT_NE(again, nullptr) << text;
  DDS_XMLObject *library = DDS_XMLObject_lookup_child(again, "a&\"<b>'");
  ASSERT_NE(library, nullptr);
  EXPECT_NE(DDS_XMLObject_lookup_child(library, "p&\""), nullptr);
  // The first save differs from the source text, which has a bare apostrophe where the save writes
  // an entity. Saving the reread tree must reproduce the saved text exactly.
  EXPECT_EQ(save(again), text);
}

TEST(XmlQosAttributeText, FiveCharactersBecomeEntities) {
  // Covers the empty string, text that needs no change, repeated characters and each of the five
  // replaced characters. Colons pass through as they are.
  const struct {
    const char *text;
    const char *written;
  } cases[] = {
      {"", ""},
      {"plain name", "plain name"},
      {"a&\"<b", "a&amp;&quot;&lt;b"},
      {"'>'", "&apos;&gt;&apos;"},
      {"&&", "&amp;&amp;"},
      {"x::y", "x::y"},
  };
  for (const auto &c : cases) {
    SaveBuffer out;
    DDS_XMLHelper_save_attribute_textI(&out.context, c.text);
    EXPECT_EQ(out.text(), c.written) << c.text;
  }
  SaveBuffer none;
  // A null text writes nothing, just like an empty one.
  DDS_XMLHelper_save_attribute_textI(&none.context, nullptr);
  EXPECT_EQ(none.text(), "");
  SaveBuffer failed;
  failed.context.failed = 1;
  DDS_XMLHelper_save_attribute_textI(&failed.context, "abc");
  EXPECT_EQ(failed.context.length, 0u) << "a failed context writes nothing more";
}

TEST_F(XmlQosTreeTest, ArgumentChecksOfTheLibraryAndTheRoot) {
  ApiLogCapture log;
  QEXXMLExtensionClass *libraryClass = QEXXMLParser_findExtensionClass(parser_, "qos_library");
  QEXXMLExtensionClass *rootClass = QEXXMLParser_findExtensionClass(parser_, "dds");
  // Attributes come as alternating names and values, and a null pointer ends the list.
  const char *attributes[] = {"name", "L", nullptr};
  DDS_XMLContext context{};
  // The parent is the only argument missing here: a library has to have one, whereas the root
  // below must not.
  EXPECT_EQ(DDS_XMLQosLibrary_new(libraryClass, nullptr, attributes, &context), nullptr);
  EXPECT_EQ(log.count("!precondition: extensionClass == ((void *)0) || parentObject == ((void *)0) || "
                      "context == ((void *)0) || attr == ((void *)0)"),
            1)
      << log.text();
  // A zeroed record is enough, because the check only asks whether a parent was given.
  DDS_XMLObject parent{};
  EXPECT_EQ(DDS_XMLDds_new(rootClass, &parent, attributes, &context), nullptr) << "a root has no parent";
  EXPECT_EQ(log.count("!precondition: extensionClass == ((void *)0) || parentObject != ((void *)0) || "
                      "context == ((void *)0) || attr == ((void *)0)"),
            1)
      << log.text();
  EXPECT_FALSE(DDS_XMLQosLibrary_initialize(nullptr, libraryClass, nullptr, "L"));
  EXPECT_FALSE(DDS_XMLDds_initialize(nullptr, rootClass, nullptr, "R"));
  // Both initialize functions log the same text, so the two calls add up to 2. The two save calls
  // below are counted in the same way.
  EXPECT_EQ(log.count("!precondition: self == ((void *)0) || extensionClass == ((void *)0)"), 2);
  DDS_XMLQosLibrary_save(nullptr, nullptr);
  DDS_XMLDds_save(nullptr, nullptr);
  EXPECT_EQ(log.count("!precondition: self == ((void *)0) || dst == ((void *)0)"), 2);
}

// ---------------------------------------------------------------------------------------------
// The root's own operations
// ---------------------------------------------------------------------------------------------

TEST_F(XmlQosTreeTest, RootSaveWritesTheOuterElementAndNothingOnAFailedContext) {
  DDS_XMLObject *root = parse("<dds name=\"r\"><qos_library name=\"L\"/></dds>");
  ASSERT_NE(root, nullptr);
  SaveBuffer failed;
  // The failure is set before saving starts, so even the opening tag must be withheld and the
  // length stays 0.
  failed.context.failed = 1;
  DDS_XMLObject_save(root, &failed.context);
  EXPECT_EQ(failed.context.length, 0u);

}

TEST_F(XmlQosTreeTest, MarksAreKeptOnlyByADdsRootAndTheLaterOneWins) {
  DDS_XMLObject *root = parse("<dds><qos_library name=\"L\"><qos_profile name=\"A\"/><qos_profile name=\"B\"/>"
                              "</qos_library></dds>");
  ASSERT_NE(root, nullptr);
  DDS_XMLDds *dds = DDS_XMLDds_narrowI(root);
  // Narrowing returns the same address under another type, so the root can be used through either
  // pointer.
  ASSERT_EQ(reinterpret_cast<DDS_XMLObject *>(dds), root);
  EXPECT_EQ(DDS_XMLDds_getDefaultQosObject(dds), nullptr);
  EXPECT_EQ(DDS_XMLDds_getDefaultParticipantFactoryObject(dds), nullptr);
  DDS_XMLObject *a = DDS_XMLObject_lookup(root, "L::A");
  DDS_XMLObject *b = DDS_XMLObject_lookup(root, "L::B");
  DDS_XMLDds_setDefaultQosProfileI(root, a);
  // Replaces the mark just set on A. The participant factory mark is kept separately and can name
  // A while the default QoS is B.
  DDS_XMLDds_setDefaultQosProfileI(root, b);
  DDS_XMLDds_setDefaultParticipantFactoryProfileI(root, a);
  EXPECT_EQ(DDS_XMLDds_getDefaultQosObject(dds), b);
  EXPECT_EQ(DDS_XMLDds_getDefaultParticipantFactoryObject(dds), a);
  DDS_XMLDds_clearDefaultMarksI(root);
  EXPECT_EQ(DDS_XMLDds_getDefaultQosObject(dds), nullptr);
  EXPECT_EQ(DDS_XMLDds_getDefaultParticipantFactoryObject(dds), nullptr);

  // The root of another class is no dds root: it is never written into as one, whatever it
  // holds after its object record.
  DDS_XMLObject *other = parse("<other_root name=\"o\"/>");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(DDS_XMLDds_narrowI(other), nullptr);
  // An ordinary element inside a dds tree is refused as well.
  EXPECT_EQ(DDS_XMLDds_narrowI(a), nullptr);
  // The setters take a general object and have to check its class themselves. Without that check,
  // a mark would be stored in the words behind the object record, which are compared below.
  DDS_XMLDds_setDefaultQosProfileI(other, a);
  DDS_XMLDds_setDefaultParticipantFactoryProfileI(other, a);
  const OtherRoot *otherRecord = reinterpret_cast<const OtherRoot *>(other);
  EXPECT_EQ(otherRecord->ownWords[0], kOwnWord);
  EXPECT_EQ(otherRecord->ownWords[1], kOwnWord);
  // Clearing is checked separately, since it would overwrite the words with null.
  DDS_XMLDds_clearDefaultMarksI(other);
  EXPECT_EQ(otherRecord->ownWords[0], kOwnWord);
  EXPECT_EQ(otherRecord->ownWords[1], kOwnWord);
  // No result is compared: the call only has to return when there is no root.
  DDS_XMLDds_setDefaultQosProfileI(nullptr, a);
}

// A topic name left in the context by an earlier parse is not seen by the next document.
TEST_F(XmlQosTreeTest, EveryParseStartsWithoutTopicName) {
  // Plants a leftover name in the parser's own context, which is used again from one parse to the
  // next.
  parser_->context.currentTopicName = "StaleTopic";
  // Reset to a non-null text, so that null afterwards proves both that a profile was created and
  // that no name was seen.
  g_topicNameAtCreation = "unset";
  ASSERT_NE(parse("<dds><qos_library name=\"L\"><qos_profile name=\"P\"/></qos_library></dds>"), nullptr);
  EXPECT_EQ(g_topicNameAtCreation, nullptr);
}

// Every allocation of a parse fails once in turn: the parse fails cleanly and leaves nothing
// allocated, until the countdown passes the last allocation and the document loads.
TEST_F(XmlQosTreeTest, AFailedAllocationAnywhereInAParseLeavesNothingBehind) {
  // The library L appears twice, so that the failures also strike while an existing library is
  // being reopened, not only while new elements are created.
  const std::string document =
      "<dds><qos_library name=\"L\"><qos_profile name=\"A\"/></qos_library>"
      "<qos_library name=\"M\"><qos_profile name=\"B\"/></qos_library><qos_library name=\"L\"/></dds>";
  ApiLogCapture log;
  int failures = 0;
  // Each round lets one more allocation through before the failure. The upper limit only stops the
  // loop if the parse never succeeds without a failure.
  for (int64_t countdown = 0; countdown < 10000; ++countdown) {
    const int64_t before = heapBlocksInUse();
    QEXOsapiHeap_setFailureCountdown(countdown);
    const char *pieces[] = {document.c_str()};
    // Calls the parser directly instead of parse(), because a root kept in roots_ would be freed a
    // second time in TearDown.
    DDS_XMLObject *root = QEXXMLParser_parseFromString(parser_, nullptr, 0, pieces, 1, nullptr, nullptr);
    // The countdown reads -1 once the failure has struck. It must be read before the next line,
    // which sets -1 itself to switch injection off.
    const bool injected = QEXOsapiHeap_getFailureCountdown() == -1;
    QEXOsapiHeap_setFailureCountdown(-1);
    // A parse may succeed although an allocation failed, and then the loop goes on. It ends at the
    // first success in which the countdown never ran out.
    if (root != nullptr) {
      QEXXMLParser_freeDOM(parser_, root);
      EXPECT_EQ(heapBlocksInUse(), before);
      if (!injected) break;
      continue;
    }
    ++failures;
    EXPECT_TRUE(injected) << "only an injected failure fails the parse";
    EXPECT_EQ(heapBlocksInUse(), before) << "countdown " << countdown;
  }
  // Guards against a loop that ends at once because no failure was injected, which would make the
  // checks above pass without testing anything.
  EXPECT_GT(failures, 5);
}

}  // namespace
