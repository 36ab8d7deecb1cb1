// The configuration parser: its classes, its built-in document type definition, parsing from
// files, texts, URL groups and URL lists, the include directory of type includes, the default
// marks switch, and documents that try to make the parser open files or exhaust it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/xml/xml_parser_fixture.h"
#include "api/xml/xml_builtin_profiles.h"
#include "api/xml/xml_config_dtd.h"
#include "api/xml/xml_dds.h"
#include "api/xml/xml_parser.h"
#include "api/qos/datawriter_qos.h"
#include "api/xml/xml_qos.h"
#include "api/xml/xml_type_parser.h"
#include "korvane/dds_xml_object.h"
#include "platform/file_utility.h"
#include "platform/heap.h"
#include "platform/heap_monitor.h"

namespace {

using korvane::test::ApiLogCapture;

using korvane::test::heapBlocksInUse;

// Set during static initialisation, before main runs the tests, so counting is on before the
// fixture takes its first count. SetUp stops a test when the call did not return 1, because the
// block counts compared in TearDown would then prove nothing.
const bool g_heapMonitoring = QEXOsapiHeap_enableMonitoring() == 1;

// Sized by the parser's own class count. If that count grows and a tag is not added here, the
// array ends in null pointers; a lookup with a null tag returns null, so the registry test fails
// instead of passing over the new class.
const char *const kTags[DDS_XMLParser_CLASS_COUNT] = {
    "dds",           "qos_library",    "participant_qos",  "topic_qos",
    "publisher_qos", "subscriber_qos", "writer_qos",       "datawriter_qos",
    "reader_qos",    "datareader_qos", "qos_profile",      "participant_factory_qos",
    "domain_library", "domain",        "register_type",    "topic",
    "domain_participant_library",      "participant_library", "application", "domain_participant",
    "publisher",     "subscriber",     "data_writer",      "data_reader",
    "type_library",  "types",          "module",           "enum",
    "bitset",        "struct",         "valuetype",        "sparse_valuetype",
    "union",         "typedef",        "const",            "include",
};

// A parser and a scratch directory that is the working directory for the test; every block of
// the parser and its trees is gone when the test ends.
class XmlConfigParserTest : public ::testing::Test {
 protected:
  // The working directory is remembered before it is changed, and the block count is taken just
  // before the parser is created, so that everything the parser allocates falls between the two
  // counts. When an assertion here fails, the test body is skipped but TearDown still runs.
  void SetUp() override {
    ASSERT_TRUE(g_heapMonitoring);
    char path[QEXOsapiUtility_TEMP_PATH_SIZE] = {};
    ASSERT_TRUE(QEXOsapiUtility_createTempDirectory(path));
    dir_ = path;
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    oldCwd_ = cwd;
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    blocksBefore_ = heapBlocksInUse();
    parser_ = DDS_XMLParser_new(0);
    ASSERT_NE(parser_, nullptr);
  }
  // The order matters: the tree is freed first because freeing it takes the parser, then the
  // parser goes, and after that the blocks are counted. The process leaves the scratch directory
  // before the directory is emptied and removed.
  void TearDown() override {
    // Also covers a test that stopped at a fatal assertion before it freed its own tree.
    freeTree();
    // The pointer is null when SetUp stopped before creating the parser.
    if (parser_ != nullptr) DDS_XMLParser_delete(parser_);
    EXPECT_EQ(heapBlocksInUse(), blocksBefore_) << "the parser and its trees leave no block behind";
    EXPECT_EQ(::chdir(oldCwd_.c_str()), 0);
    // Walks backwards so that files go before the directory holding them: after mkdir("sub") and
    // write("sub/doc.xml"), the document is removed first and "sub" is empty when its turn comes.
    // For a directory unlink fails, and rmdir is tried instead.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
      if (::unlink(it->c_str()) != 0) ::rmdir(it->c_str());
    }
    ::rmdir(dir_.c_str());
  }
  // The null check keeps the parser from logging a bad parameter for a missing tree. Clearing
  // root_ makes the next parse begin a new tree and keeps TearDown from freeing the old one a
  // second time.
  void freeTree() {
    if (root_ != nullptr) DDS_XMLParser_freeDOM(parser_, root_);
    root_ = nullptr;
  }
  // Writes a file below the scratch directory (name relative to it); its absolute path.
  std::string write(const std::string &name, const std::string &text) {
    const std::string path = dir_ + "/" + name;
    // The stream is a temporary that is destroyed at the end of this statement, so the text is
    // flushed and the file closed before a parser opens it.
    std::ofstream(path) << text;
    made_.push_back(path);
    return path;
  }
  // Must be called before write() is given a name below the directory, since opening an output
  // stream creates no directories. The path goes on the same list as the files, which is why
  // TearDown tries both ways of removing an entry.
  std::string mkdir(const std::string &name) {
    const std::string path = dir_ + "/" + name;
    ::mkdir(path.c_str(), 0700);
    made_.push_back(path);
    return path;
  }
  // Passes the whole text as one piece, without extra definition pieces, and merges it into the
  // current tree. Calls made one after another therefore build up a single tree unless freeTree()
  // comes between them.
  DDS_XMLObject *parseString(const std::string &text) {
    const char *pieces[] = {text.c_str()};
    DDS_XMLObject *result = DDS_XMLParser_parse_from_string(parser_, nullptr, 0, pieces, 1, root_);
    // Replaced on success alone: a failed parse returns null while the tree from before is still
    // there, and losing its pointer here would leave its blocks behind.
    if (result != nullptr) root_ = result;
    return result;
  }
  // Works like parseString, including the merge into root_ and keeping the old tree on failure.
  // The path may be relative, because the scratch directory is the working directory.
  DDS_XMLObject *parseFile(const std::string &path) {
    DDS_XMLObject *result = DDS_XMLParser_parse_from_file(parser_, nullptr, 0, path.c_str(), root_);
    if (result != nullptr) root_ = result;
    return result;
  }
  // Loads a URL group into the current tree and returns its result code. With mustExist false,
  // finding no file is still a success; fileExist then tells the two outcomes apart.
  DDS_ReturnCode_t parseUrl(const std::string &url, bool mustExist, DDS_Boolean *fileExist = nullptr) {
    DDS_Boolean exists = 0;
    DDS_XMLObject *newRoot = nullptr;
    DDS_ReturnCode_t rc = DDS_XMLParser_parse_from_url_group(parser_, &newRoot, &exists, nullptr, 0, url.c_str(),
                                                             root_, mustExist ? 1 : 0);
    // Taken over whatever the result code, unlike in the two helpers above: a group that fails
    // half way hands back a tree with what it had loaded, and that tree must be freed too. It is
    // null when nothing was loaded.
    root_ = newRoot;
    if (fileExist != nullptr) *fileExist = exists;
    return rc;
  }
  // Looks up a name whose levels are joined by "::", such as "L::P" for profile P of library L.
  // Without a tree the answer is false, so it can be asked after a failed parse.
  bool has(const char *qualifiedName) {
    return root_ != nullptr && DDS_XMLObject_lookup(root_, qualifiedName) != nullptr;
  }

  std::string dir_;
  std::string oldCwd_;
  // Absolute paths in the order of creation, which TearDown relies on when it removes them from
  // the end.
  std::vector<std::string> made_;
  // Blocks in use just before the parser was created; TearDown expects exactly this number again.
  int64_t blocksBefore_ = 0;
  DDS_XMLParser *parser_ = nullptr;
  // The tree owned by the fixture, null when there is none. It has to be freed through parser_
  // while that parser still exists.
  DDS_XMLObject *root_ = nullptr;
};

// A document with one QoS library of one profile.
std::string profileDocument(const std::string &library, const std::string &profile,
                            const std::string &attributes = "") {
  return "<dds" + attributes + ">\n<qos_library name=\"" + library + "\">\n<qos_profile name=\"" + profile +
         "\"/>\n</qos_library>\n</dds>\n";
}

TEST_F(XmlConfigParserTest, RegistersTheThirtySixClassesAndTakesThemAllOutAgain) {
  // Looks each tag up and reads it back from the class found, so a class registered under another
  // tag's name would be noticed.
  for (const char *tag : kTags) {
    DDS_XMLExtensionClass *c = DDS_XMLParser_find_extension_class(parser_, tag);
    ASSERT_NE(c, nullptr) << tag;
    EXPECT_STREQ(QEXXMLExtensionClass_getTagName(c), tag);
  }
  // The type classes that nested parsers share, in their order, then null.
  const char *const typeTags[] = {"types", "module", "enum", "bitset", "struct", "valuetype",
                                  "sparse_valuetype", "union", "typedef", "const", "include"};
  // Position matters here as well as presence: the list is compared slot by slot, and slot 11,
  // behind the eleven classes, must hold the null that ends it.
  for (int i = 0; i < 11; ++i) {
    ASSERT_NE(parser_->typeClasses[i], nullptr) << i;
    EXPECT_STREQ(QEXXMLExtensionClass_getTagName(parser_->typeClasses[i]), typeTags[i]);
  }
  EXPECT_EQ(parser_->typeClasses[11], nullptr);
  // A comparison of addresses: the include context refers to the parser's own list and holds no
  // copy, so what is registered or taken out later is seen through both.
  EXPECT_EQ(parser_->includeContext.typeClasses, parser_->typeClasses);
  EXPECT_EQ(parser_->includeContext.defaultStringMaxLength, 255);
  EXPECT_EQ(parser_->includeContext.defaultSequenceMaxLength, 100);
  // The profile class's user data is the parser; the struct class's the include context.
  EXPECT_EQ(DDS_XMLParser_find_extension_class(parser_, "qos_profile")->userData, parser_);
  // The user data is the address of a member inside the parser, so the class must not be used once
  // the parser is gone.
  EXPECT_EQ(DDS_XMLParser_find_extension_class(parser_, "struct")->userData, &parser_->includeContext);

  DDS_XMLParser_unregister_builtin_extensions(parser_);
  for (const char *tag : kTags) EXPECT_EQ(DDS_XMLParser_find_extension_class(parser_, tag), nullptr) << tag;
  // A null in the first slot makes the list empty for whoever walks it up to the null, so no
  // pointer to an unregistered class is reached that way.
  EXPECT_EQ(parser_->typeClasses[0], nullptr);
  // Registered again, the parser reads documents as before.
  ASSERT_TRUE(DDS_XMLParser_register_builtin_extensions(parser_));
  ASSERT_NE(parseString(profileDocument("L", "P")), nullptr);
  EXPECT_TRUE(has("L::P"));
}

// Calls initialize a second time with the opposite switch value while a tree is alive. The call
// reports success, but the class objects stay the same and the switch stays 0, so the setting
// given at creation holds.
TEST_F(XmlConfigParserTest, InitializingTwiceKeepsTheFirstStateAndDefaultsAreSet) {
  DDS_XMLExtensionClass *before = DDS_XMLParser_find_extension_class(parser_, "dds");
  ASSERT_NE(parseString(profileDocument("L", "P")), nullptr);
  EXPECT_TRUE(DDS_XMLParser_initialize(parser_, 1));
  // The same address shows that the classes were not built again; the live tree from the parse
  // above was made with them.
  EXPECT_EQ(DDS_XMLParser_find_extension_class(parser_, "dds"), before);
  EXPECT_EQ(parser_->ignoreDefaultMarks, 0);
  EXPECT_EQ(parser_->defaultDataWriterQosInitialized, 1);
  EXPECT_EQ(parser_->defaultParticipantFactoryQosInitialized, 1);
  // The structure has to be initialised before the defaults are copied into it, and finalised
  // afterwards so that nothing it holds is still counted in TearDown.
  DDS_DataWriterQos defaults;
  ASSERT_EQ(DDS_DataWriterQos_initialize(&defaults), DDS_RETCODE_OK);
  DDS_DataWriterQos_get_defaultI(&defaults);
  EXPECT_TRUE(DDS_DataWriterQos_equals(&defaults, &parser_->defaultDataWriterQos));
  DDS_DataWriterQos_finalize(&defaults);
}

// The log is cleared between groups of calls because contains() searches everything captured so
// far; without that, a message from an earlier call could satisfy a later check.
TEST_F(XmlConfigParserTest, ArgumentsAreChecked) {
  ApiLogCapture log;
  const char *pieces[] = {"<dds/>"};
  EXPECT_EQ(DDS_XMLParser_parse_from_string(nullptr, nullptr, 0, pieces, 1, nullptr), nullptr);
  EXPECT_EQ(DDS_XMLParser_parse_from_string(parser_, nullptr, 0, nullptr, 1, nullptr), nullptr);
  EXPECT_EQ(DDS_XMLParser_parse_from_string(parser_, nullptr, 0, pieces, 0, nullptr), nullptr);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: self"));
  log.clear();
  // Two definition pieces are announced but the array is null, so the complaint is about the
  // definition and not about the valid document text.
  EXPECT_EQ(DDS_XMLParser_parse_from_string(parser_, nullptr, 2, pieces, 1, nullptr), nullptr);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: dtd_str")) << log.text();
  EXPECT_EQ(DDS_XMLParser_parse_from_file(parser_, nullptr, 0, nullptr, nullptr), nullptr);
  DDS_Boolean exists = 0;
  DDS_XMLObject *newRoot = nullptr;
  log.clear();
  EXPECT_EQ(DDS_XMLParser_parse_from_url_group(parser_, &newRoot, nullptr, nullptr, 0, "a.xml", nullptr, 0),
            DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_EQ(DDS_XMLParser_parse_from_url_group(parser_, nullptr, &exists, nullptr, 0, "a.xml", nullptr, 0),
            DDS_RETCODE_PRECONDITION_NOT_MET);
  // The logged text is the checked condition itself with the null macro expanded, so renaming a
  // parameter or reordering the condition in the parser changes what has to be expected here.
  EXPECT_TRUE(log.contains("!precondition: self == ((void *)0) || xmlUrl == ((void *)0) || fileExist == ((void "
                           "*)0) || newRoot == ((void *)0)"))
      << log.text();
  EXPECT_EQ(DDS_XMLParser_parse_from_url_list(parser_, nullptr, 0, nullptr, nullptr), nullptr);
  log.clear();
  DDS_XMLParser_freeDOM(parser_, nullptr);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: DOM"));
  log.clear();
  EXPECT_EQ(DDS_XMLParser_find_extension_class(parser_, nullptr), nullptr);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: tagName"));
  EXPECT_FALSE(DDS_XMLParser_register_extension_class(parser_, nullptr));
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: extension"));
  EXPECT_EQ(DDS_XMLParser_unregister_extension_class(nullptr, "dds"), nullptr);
  // The message must come from the call just above: the log was cleared after the earlier calls
  // that could have named self.
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: self"));
}

// Unregistering hands the class object back to the caller, who then has to delete it. The borrowed
// handlers of the dds class are never run, since no document is parsed here.
TEST_F(XmlConfigParserTest, ExtensionClassRegistry) {
  DDS_XMLExtensionClass *extra = DDS_XMLExtensionClass_new("extra_tag", nullptr, 0, 0, DDS_XMLDds_on_start_tag,
                                                           DDS_XMLDds_on_end_tag, DDS_XMLDds_new, DDS_XMLDds_delete,
                                                           nullptr);
  ASSERT_NE(extra, nullptr);
  ASSERT_TRUE(DDS_XMLParser_register_extension_class(parser_, extra));
  EXPECT_EQ(DDS_XMLParser_find_extension_class(parser_, "extra_tag"), extra);
  EXPECT_EQ(DDS_XMLParser_unregister_extension_class(parser_, "extra_tag"), extra);
  EXPECT_EQ(DDS_XMLParser_find_extension_class(parser_, "extra_tag"), nullptr);
  // The parser no longer knows the class at this point, so without this call its blocks would
  // still be in use when TearDown counts.
  DDS_XMLExtensionClass_delete(extra);
}

// The definition as the core parser receives it: its declarations counted.
TEST(XmlConfigDtd, DeclaresTheElementsAndAttributeListsOfTheDocuments) {
  int count = 0;
  const char **pieces = DDS_XMLConfigDtd_get_pieces(&count);
  ASSERT_GT(count, 0);
  std::string text;
  for (int i = 0; i < count; ++i) {
    ASSERT_NE(pieces[i], nullptr);
    // The pieces are joined before anything is searched, so a declaration is found even if it runs
    // from one piece into the next.
    text += pieces[i];
  }
  // Counts by searching again from one character behind the last hit, until nothing is found.
  auto occurrences = [&text](const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  // These totals are exact on purpose: adding or removing a declaration in the built-in definition
  // means changing them as well.
  EXPECT_EQ(occurrences("<!ELEMENT "), 419);
  EXPECT_EQ(occurrences("<!ATTLIST "), 47);
  // 213 text-only elements, and the type definitions' directive.
  EXPECT_EQ(occurrences(" (#PCDATA)>"), 214);
  EXPECT_NE(text.find("DDS QoS Profiles DTD"), std::string::npos);
  // The names the content declarations mention without declaring them.
  for (const char *undeclared :
       {"domain_id", "deserialize_mode", "type_config", "pool_sample_buffer_max_size",
        "persistent_sample_buffer_max_size", "max_endpoint_groups_cumulative_characters", "domain_filter", "path",
        "file_name", "type", "register_top_level", "max_string", "max_sequence", "type_name",
        "registered_type_name", "topics", "vendor_specific_entity"}) {
    // The trailing blank makes this a whole-name search: "type " does not match the declaration of
    // "type_library".
    EXPECT_EQ(text.find(std::string("<!ELEMENT ") + undeclared + " "), std::string::npos) << undeclared;
  }
  // Each element is declared once.
  for (size_t at = text.find("<!ELEMENT "); at != std::string::npos; at = text.find("<!ELEMENT ", at + 1)) {
    // "<!ELEMENT " is 10 characters long, so the search for the closing blank starts at the name.
    // For "topic" declared at offset 100 the blank is at 115, and the 16 characters taken include
    // it, which keeps "topic" from matching "topic_qos".
    const size_t end = text.find(' ', at + 10);
    const std::string name = text.substr(at, end - at + 1);
    EXPECT_EQ(occurrences(name), 1) << name;
  }
  // The type definitions are the type-file parser's own.
  for (int i = 0; i < DDS_XMLTypeCodeParser_DTD_PIECE_COUNT; ++i) {
    // Pointers are compared, not text, so the last pieces must be the very strings of the
    // type-file parser. With 10 pieces of which 3 are type definitions, entries 7, 8 and 9 are
    // compared.
    EXPECT_EQ(pieces[count - DDS_XMLTypeCodeParser_DTD_PIECE_COUNT + i], DDS_XMLTypeCodeParser_DTD[i]);
  }
}

struct CheckCase {
  const char *name;
  const char *body;     // inside <dds> ... </dds>, starting on line 2
  const char *message;  // null: accepted
};

TEST_F(XmlConfigParserTest, DocumentCheck) {
  const CheckCase cases[] = {
      {"domain_id element", "<domain_library name=\"DL\">\n<domain name=\"D\" domain_id=\"3\">\n<domain_id>4</domain_id>\n"
                            "</domain>\n</domain_library>\n",
       "Parse error at line 4: Unexpected tag 'domain_id'"},
      {"domain_id attribute", "<domain_library name=\"DL\">\n<domain name=\"D\" domain_id=\"3\"/>\n</domain_library>\n",
       nullptr},
      {"publisher with writers and QoS",
       "<domain_library name=\"DL\">\n<domain name=\"D\">\n<register_type name=\"T\"/>\n<topic name=\"Tp\" "
       "register_type_ref=\"T\"/>\n</domain>\n</domain_library>\n<domain_participant_library name=\"PL\">\n"
       "<domain_participant name=\"P\" domain_ref=\"DL::D\">\n<publisher name=\"Pub\">\n<data_writer name=\"W1\" "
       "topic_ref=\"Tp\"/>\n<data_writer name=\"W2\" topic_ref=\"Tp\"/>\n<publisher_qos/>\n</publisher>\n"
       "</domain_participant>\n</domain_participant_library>\n",
       nullptr},
      {"profile without name", "<qos_library name=\"L\">\n<qos_profile/>\n</qos_library>\n",
       "Parse error at line 3: Attribute 'name' is required"},
      {"misspelt member", "<qos_library name=\"L\">\n<qos_profile name=\"P\">\n<datawriter_qos>\n<history>\n"
                          "<kindd>KEEP_ALL_HISTORY_QOS</kindd>\n</history>\n</datawriter_qos>\n</qos_profile>\n"
                          "</qos_library>\n",
       "Parse error at line 6: Unexpected tag 'kindd'"},
      {"undeclared attribute", "<qos_library name=\"L\" colour=\"red\"/>\n",
       "Parse error at line 2: Unexpected attribute 'colour'"},
      {"text in element-only content", "<qos_library name=\"L\">\n<qos_profile name=\"P\">\n<datawriter_qos>\n"
                                       "<history>stray</history>\n</datawriter_qos>\n</qos_profile>\n"
                                       "</qos_library>\n",
       "Parse error"},
      {"protocol in publisher QoS", "<qos_library name=\"L\">\n<qos_profile name=\"P\">\n<publisher_qos>\n"
                                    "<protocol/>\n</publisher_qos>\n</qos_profile>\n</qos_library>\n",
       "Parse error at line 5: Unexpected tag 'protocol'"},
      {"writer QoS with its protocol", "<qos_library name=\"L\">\n<qos_profile name=\"P\">\n<datawriter_qos>\n"
                                       "<protocol>\n<push_on_write>false</push_on_write>\n</protocol>\n"
                                       "</datawriter_qos>\n</qos_profile>\n</qos_library>\n",
       nullptr},
      {"filter kind outside its words", "<qos_library name=\"L\"/>\n<domain_library name=\"DL\">\n<domain name=\"D\"/>\n"
                                        "</domain_library>\n<participant_library name=\"PL\">\n<domain_participant "
                                        "name=\"P\">\n<subscriber name=\"S\">\n<data_reader name=\"R\" topic_ref=\"T\">\n"
                                        "<filter kind=\"builtin.other\"/>\n</data_reader>\n</subscriber>\n"
                                        "</domain_participant>\n</participant_library>\n",
       "Parse error"},
      {"types in a document", "<types>\n<struct name=\"S\">\n<member name=\"m\" type=\"long\"/>\n</struct>\n</types>\n",
       nullptr},
  };
  for (const CheckCase &c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each case, so a message from the previous document cannot satisfy this
    // one's check.
    ApiLogCapture log;
    const std::string document = std::string("<dds>\n") + c.body + "</dds>\n";
    DDS_XMLObject *result = parseString(document);
    if (c.message == nullptr) {
      EXPECT_NE(result, nullptr) << log.text();
      // An accepted tree is dropped at once; otherwise the next case would be merged into it, and
      // names such as "DL" or "L" would meet those of an earlier document.
      freeTree();
    } else {
      EXPECT_EQ(result, nullptr);
      EXPECT_TRUE(log.contains(c.message)) << log.text();
      // The string parse adds this line of its own after the parser's message, and both are
      // expected for a refused document.
      EXPECT_TRUE(log.contains("Error parsing string")) << log.text();
    }
  }
}

TEST_F(XmlConfigParserTest, MisspeltMemberFailsBeforeAnyPolicyHandler) {
  ApiLogCapture log;
  // A value no handler accepts, inside an element the definition does not know: only the check speaks.
  EXPECT_EQ(parseString("<dds>\n<qos_library name=\"L\">\n<qos_profile name=\"P\">\n<datawriter_qos>\n<history>\n"
                        "<dept>not a number</dept>\n<depth>nor this</depth>\n</history>\n</datawriter_qos>\n"
                        "</qos_profile>\n</qos_library>\n</dds>\n"),
            nullptr);
  EXPECT_TRUE(log.contains("Unexpected tag 'dept'")) << log.text();
  // The second value sits in an element the definition does know, so a handler reaching it would
  // have something to complain about. Its absence from the log shows that the parse had stopped
  // before.
  EXPECT_FALSE(log.contains("nor this")) << log.text();
  // One message in all: the parse ends at the first unexpected tag and does not go on to collect
  // more.
  EXPECT_EQ(log.count("Parse error"), 1) << log.text();
}

TEST_F(XmlConfigParserTest, VersionDefaultsAndAttentionOnlyAfterACheckFailure) {
  ASSERT_NE(parseString(profileDocument("L", "P")), nullptr);
  // The document declares no version, so the one reported is the library's own.
  EXPECT_STREQ(DDS_XMLParser_get_last_xml_version(parser_), "5.3.0");
  freeTree();
  {
    ApiLogCapture log;
    EXPECT_EQ(parseString("<dds version=\"5.2.0\">\n<qos_library name=\"L\">\n<bogus/>\n</qos_library>\n</dds>\n"),
              nullptr);
    EXPECT_TRUE(log.contains("Unexpected tag 'bogus'")) << log.text();
    // The version notice comes in addition to the error, as a hint why the check may have failed:
    // the document declares 5.2.0 while the library is 5.3.0.
    EXPECT_TRUE(log.contains("ATTENTION: The version declared in this file (\"5.2.0\") is different from the "
                             "version of QEX Data Distribution Service (\"5.3.0\")"))
        << log.text();
  }
  {
    ApiLogCapture log;
    ASSERT_NE(parseString(profileDocument("L", "P", " version=\"5.2.0\"")), nullptr);
    EXPECT_STREQ(DDS_XMLParser_get_last_xml_version(parser_), "5.2.0");
    // The same version difference as above, but the document passes the check, so the difference
    // alone is not worth a message.
    EXPECT_FALSE(log.contains("ATTENTION")) << log.text();
    freeTree();
  }
  {
    // Malformed XML is not a check failure.
    ApiLogCapture log;
    // The library element is left open, so the text fails as XML whatever the definition says, and
    // a different version would not explain it.
    EXPECT_EQ(parseString("<dds version=\"5.2.0\">\n<qos_library name=\"L\">\n</dds>\n"), nullptr);
    EXPECT_TRUE(log.contains("Parse error at line")) << log.text();
    EXPECT_FALSE(log.contains("ATTENTION")) << log.text();
  }
  {
    // The library's own version is no mismatch.
    ApiLogCapture log;
    EXPECT_EQ(parseString("<dds version=\"5.3.0\">\n<bogus/>\n</dds>\n"), nullptr);
    EXPECT_FALSE(log.contains("ATTENTION")) << log.text();
  }
}

TEST_F(XmlConfigParserTest, IgnoreDefaultMarks) {
  const std::string document =
      "<dds>\n<qos_library name=\"L\">\n<qos_profile name=\"P\" is_default_qos=\"true\" "
      "is_default_participant_factory_profile=\"true\"/>\n</qos_library>\n</dds>\n";
  ASSERT_NE(parseString(document), nullptr);
  // The root of a configuration tree is the object of its dds element, which is what makes this
  // cast valid.
  auto *dds = reinterpret_cast<DDS_XMLDds *>(root_);
  EXPECT_EQ(DDS_XMLDds_getDefaultQosObject(dds), DDS_XMLObject_lookup(root_, "L::P"));
  EXPECT_EQ(DDS_XMLDds_getDefaultParticipantFactoryObject(dds), DDS_XMLObject_lookup(root_, "L::P"));
  freeTree();

  // A second parser is needed because the switch is fixed at creation; initialising parser_ again
  // would not change it.
  DDS_XMLParser *ignoring = DDS_XMLParser_new(1);
  ASSERT_NE(ignoring, nullptr);
  const char *pieces[] = {document.c_str()};
  DDS_XMLObject *tree = DDS_XMLParser_parse_from_string(ignoring, nullptr, 0, pieces, 1, nullptr);
  ASSERT_NE(tree, nullptr);
  // The profile itself is still read; what the switch drops is its being marked as a default.
  EXPECT_NE(DDS_XMLObject_lookup(tree, "L::P"), nullptr);
  EXPECT_EQ(DDS_XMLDds_getDefaultQosObject(reinterpret_cast<DDS_XMLDds *>(tree)), nullptr);
  EXPECT_EQ(DDS_XMLDds_getDefaultParticipantFactoryObject(reinterpret_cast<DDS_XMLDds *>(tree)), nullptr);
  // Freed through the parser that built it, and before that parser is deleted. The fixture does
  // not know about either, so the test has to release both before TearDown counts.
  DDS_XMLParser_freeDOM(ignoring, tree);
  DDS_XMLParser_delete(ignoring);
}

TEST_F(XmlConfigParserTest, FileParseLogsLoadingAndMergesIntoTheTree) {
  const std::string a = write("a.xml", profileDocument("L", "A"));
  const std::string b = write("b.xml", profileDocument("L", "B"));
  ApiLogCapture log;
  ASSERT_NE(parseFile(a), nullptr);
  // Both files name the library L. The second parse is given the tree of the first, so the two
  // profiles end up side by side in one library.
  ASSERT_NE(parseFile(b), nullptr);
  EXPECT_TRUE(has("L::A"));
  EXPECT_TRUE(has("L::B"));
  EXPECT_TRUE(log.contains("Loading : " + a)) << "[" << log.text() << "]";
  log.clear();
  EXPECT_EQ(parseFile(dir_ + "/missing.xml"), nullptr);
  EXPECT_TRUE(log.contains("!assert file info")) << log.text();
  write("bad.xml", "<dds>\n<qos_library name=\"M\">\n<qos_profile name=\"Q\">\n</qos_library>\n</dds>\n");
  log.clear();
  EXPECT_EQ(parseFile("bad.xml"), nullptr);
  EXPECT_TRUE(log.contains("Parse error at line 4")) << log.text();
  EXPECT_TRUE(log.contains("Error parsing file")) << log.text();
  // The tree is as before.
  EXPECT_TRUE(has("L::A"));
}

// Checks both that the directory of the document is used for its includes and that it is given up
// again: the parser is reused, so a directory kept from one document would change where the next
// one's includes are found.
TEST_F(XmlConfigParserTest, IncludeDirectoryIsTheDocumentsOwn) {
  mkdir("sub");
  write("sub/doc.xml", "<dds>\n<types>\n<include file=\"inc.xml\"/>\n</types>\n</dds>\n");
  write("sub/inc.xml", "<types>\n<struct name=\"Included\">\n<member name=\"m\" type=\"long\"/>\n</struct>\n</types>\n");
  ASSERT_NE(parseFile("sub/doc.xml"), nullptr);
  ASSERT_NE(parser_->baseDirectory, nullptr);
  // The directory keeps its slash, so putting the include's name behind it gives "sub/inc.xml".
  EXPECT_STREQ(parser_->baseDirectory, "sub/");
  EXPECT_EQ(parser_->baseDirectoryEnd, nullptr);
  EXPECT_EQ(parser_->includeContext.includePaths[0], parser_->baseDirectory);
  freeTree();
  // A name without directory gives none: the include is looked for under its own name, in the
  // working directory, where it is not.
  write("top.xml", "<dds>\n<types>\n<include file=\"inc.xml\"/>\n</types>\n</dds>\n");
  {
    ApiLogCapture log;
    EXPECT_EQ(parseFile("top.xml"), nullptr);
    // The directory "sub/" from the parse before must be gone. Had it been kept, "inc.xml" would
    // have been found there and this document would have loaded.
    EXPECT_EQ(parser_->baseDirectory, nullptr);
  }
  // A text has no directory either.
  const char *pieces[] = {"<dds><qos_library name=\"L\"/></dds>"};
  // Parsed again just to give the parser a directory, so that the null seen after the text parse
  // is a reset and not merely an unused field.
  ASSERT_NE(parseFile("sub/doc.xml"), nullptr);
  freeTree();
  DDS_XMLObject *text = DDS_XMLParser_parse_from_string(parser_, nullptr, 0, pieces, 1, nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(parser_->baseDirectory, nullptr);
  DDS_XMLParser_freeDOM(parser_, text);
}

TEST_F(XmlConfigParserTest, UrlGroups) {
  write("b.xml", profileDocument("L", "B"));
  write("c.xml", profileDocument("L", "C"));
  DDS_Boolean exists = 0;
  // Only the second exists: it is loaded, and the group stops at it.
  EXPECT_EQ(parseUrl("[a.xml|b.xml|c.xml]", true, &exists), DDS_RETCODE_OK);
  EXPECT_TRUE(exists);
  EXPECT_TRUE(has("L::B"));
  // The third file exists too, so its absence from the tree shows that the group stopped and not
  // that the file was missing.
  EXPECT_FALSE(has("L::C"));
  freeTree();
  // Neither exists.
  EXPECT_EQ(parseUrl("  [a.xml|d.xml]", false, &exists), DDS_RETCODE_OK);
  // Success with nothing loaded: the result code alone does not tell that, the flag and the null
  // tree do. The blanks in front of the bracket are accepted.
  EXPECT_FALSE(exists);
  EXPECT_EQ(root_, nullptr);
  {
    ApiLogCapture log;
    EXPECT_EQ(parseUrl("[a.xml|d.xml]", true, &exists), DDS_RETCODE_ERROR);
    EXPECT_TRUE(log.contains("!open profiles file")) << log.text();
  }
  // The blank after the bar is part of the name looked for.
  EXPECT_EQ(parseUrl("[a.xml| b.xml]", true), DDS_RETCODE_ERROR);
  EXPECT_EQ(root_, nullptr);
  {
    ApiLogCapture log;
    // The closing bracket is missing. This is an error even though no file is required, since the
    // group cannot be read at all.
    EXPECT_EQ(parseUrl("[a.xml|b.xml", false), DDS_RETCODE_ERROR);
    EXPECT_TRUE(log.contains("!malformed url")) << log.text();
  }
  // A text piece does not end the group.
  EXPECT_EQ(parseUrl("[str://\"<dds><qos_library name=\"T\"><qos_profile name=\"P\"/></qos_library></dds>\"|c.xml]",
                     true, &exists),
            DDS_RETCODE_OK);
  // Set by c.xml and not by the text, because a text leaves the flag at 0. That is also why the
  // group went on to c.xml after loading the text.
  EXPECT_TRUE(exists);
  EXPECT_TRUE(has("T::P"));
  EXPECT_TRUE(has("L::C"));
  freeTree();
  // A failing piece ends the group with its result.
  write("bad.xml", "<dds><qos_library name=\"X\"><nothing/></qos_library></dds>");
  {
    ApiLogCapture log;
    EXPECT_EQ(parseUrl("[bad.xml|c.xml]", false), DDS_RETCODE_ERROR);
    EXPECT_TRUE(log.contains("!load profile")) << log.text();
    // The file behind the failing one exists and is valid, but the group does not fall back to it:
    // a missing file passes the turn on, a broken one does not.
    EXPECT_FALSE(has("L::C"));
  }
  // Groups nested beyond any use are refused, not recursed into.
  {
    ApiLogCapture log;
    // The brackets pair up, so the refusal is due to their depth alone. The doubled brackets tried
    // afterwards show that modest nesting is still accepted.
    const std::string deep = std::string(2000, '[') + "c.xml" + std::string(2000, ']');
    EXPECT_EQ(parseUrl(deep, false), DDS_RETCODE_ERROR);
    EXPECT_TRUE(log.contains("!malformed url")) << log.text();
  }
  EXPECT_EQ(parseUrl("[[c.xml]]", true), DDS_RETCODE_OK);
  EXPECT_TRUE(has("L::C"));
}

// A group splits at the bars of its own level: an inner group keeps its bars, and brackets that
// do not pair up are refused before anything is loaded.
TEST_F(XmlConfigParserTest, GroupsSplitAtTheirOwnLevel) {
  write("b.xml", profileDocument("L", "B"));
  write("c.xml", profileDocument("L", "C"));
  write("bad.xml", "<dds><oops/></dds>");
  const std::string text = "str://\"<dds><qos_library name=\"T\"><qos_profile name=\"P\"/></qos_library></dds>\"";
  // One URL with the expected result. The flags b, c and t say whether L::B from b.xml, M-free
  // L::C from c.xml and T::P from the text must be in the tree afterwards.
  struct Case {
    std::string url;
    bool mustExist;
    DDS_ReturnCode_t rc;
    bool b, c, t;
    const char *logged;  // a line the case must log, or null for none at all
  };
  // In "[a.xml|[x.xml|b.xml]|c.xml]" the outer group has three pieces, the middle one being
  // "[x.xml|b.xml]"; cutting at every bar would tear that one apart. "[b.xml|]c.xml[]" has as many
  // closing as opening brackets and is still refused, because its first bracket is closed before
  // the end.
  const Case cases[] = {
      {"[a.xml|b.xml|c.xml]", true, DDS_RETCODE_OK, true, false, false, nullptr},
      // The inner group is one piece; finding its file ends the outer group too.
      {"[a.xml|[x.xml|b.xml]|c.xml]", true, DDS_RETCODE_OK, true, false, false, nullptr},
      {"[[a.xml|x.xml]|c.xml]", true, DDS_RETCODE_OK, false, true, false, nullptr},
      {"[[a.xml|[x.xml|c.xml]]|b.xml]", true, DDS_RETCODE_OK, false, true, false, nullptr},
      {"[[" + text + "|x.xml]|b.xml]", true, DDS_RETCODE_OK, true, false, true, nullptr},
      // Empty members name nothing and are passed over.
      {"[|b.xml]", true, DDS_RETCODE_OK, true, false, false, nullptr},
      {"[a.xml||[]|c.xml]", true, DDS_RETCODE_OK, false, true, false, nullptr},
      {"[]", true, DDS_RETCODE_ERROR, false, false, false, "!open profiles file"},
      {"[[]]", false, DDS_RETCODE_OK, false, false, false, nullptr},
      // Unbalanced brackets.
      {"[a.xml|[x.xml|b.xml]", false, DDS_RETCODE_ERROR, false, false, false, "!malformed url"},
      {"[a.xml|x.xml]|b.xml]", false, DDS_RETCODE_ERROR, false, false, false, "!malformed url"},
      {"[b.xml|]c.xml[]", false, DDS_RETCODE_ERROR, false, false, false, "!malformed url"},
      // A failing inner piece fails the whole group; what was loaded before it stays in the tree
      // handed back.
      {"[[" + text + "|bad.xml]|b.xml]", false, DDS_RETCODE_ERROR, false, false, true, "!load profile"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.url);
    ApiLogCapture log;
    EXPECT_EQ(parseUrl(c.url, c.mustExist), c.rc);
    EXPECT_EQ(has("L::B"), c.b);
    EXPECT_EQ(has("L::C"), c.c);
    EXPECT_EQ(has("T::P"), c.t);
    if (c.logged != nullptr) {
      EXPECT_TRUE(log.contains(c.logged)) << log.text();
    } else if (c.rc == DDS_RETCODE_OK) {
      // Failure lines in this log carry an exclamation mark, so a successful group must not have
      // logged any, not even for the missing files it passed over.
      EXPECT_FALSE(log.contains("!")) << log.text();
    }
    // Needed after failures as well, since parseUrl keeps the partial tree; a profile left in it
    // would falsify the flags of the next case.
    freeTree();
  }
}

TEST_F(XmlConfigParserTest, FileAndTextUrls) {
  const std::string b = write("b.xml", profileDocument("L", "B"));
  DDS_Boolean exists = 0;
  EXPECT_EQ(parseUrl("file://" + b, true, &exists), DDS_RETCODE_OK);
  EXPECT_TRUE(exists);
  EXPECT_TRUE(has("L::B"));
  freeTree();
  // "file://" is looked for anywhere in the URL.
  EXPECT_EQ(parseUrl("xfile://b.xml", true), DDS_RETCODE_OK);
  EXPECT_TRUE(has("L::B"));
  freeTree();
  {
    ApiLogCapture log;
    EXPECT_EQ(parseUrl("file://missing.xml", false, &exists), DDS_RETCODE_OK);
    // A file that may be missing gives success with the flag at 0; the same URL with mustExist set
    // becomes an error.
    EXPECT_FALSE(exists);
    EXPECT_EQ(parseUrl("file://missing.xml", true), DDS_RETCODE_ERROR);
    EXPECT_TRUE(log.contains("!open profiles file")) << log.text();
    EXPECT_EQ(parseUrl("missing.xml", true), DDS_RETCODE_ERROR);
    EXPECT_TRUE(log.contains("!open profile file")) << log.text();
  }
  write("bad.xml", "<dds><qos_library/></dds>");
  {
    ApiLogCapture log;
    EXPECT_EQ(parseUrl("file://bad.xml", false), DDS_RETCODE_ERROR);
    EXPECT_TRUE(log.contains("!load profiles")) << log.text();
    EXPECT_EQ(parseUrl("bad.xml", false), DDS_RETCODE_ERROR);
    EXPECT_TRUE(log.contains("!Malformed xml url")) << log.text();
  }
  // The text runs from the opening quotation mark to the last one.
  EXPECT_EQ(parseUrl("str://\"<dds><qos_library name=\"S\"><qos_profile name=\"P\"/></qos_library></dds>\"  ", true,
                     &exists),
            DDS_RETCODE_OK);
  // The flag speaks of files alone: the text was loaded and even satisfied mustExist, yet the flag
  // is 0. Blanks behind the closing quotation mark do no harm.
  EXPECT_FALSE(exists);
  EXPECT_TRUE(has("S::P"));
  freeTree();
  {
    ApiLogCapture log;
    // There is a single quotation mark, so opening and last mark are the same and no text lies
    // between them. The URL is refused before the document is looked at.
    EXPECT_EQ(parseUrl("str://\"<dds/>", false), DDS_RETCODE_ERROR);
    EXPECT_TRUE(log.contains("!Malformed xml url")) << log.text();
    EXPECT_EQ(parseUrl("str://\"<dds><bogus/></dds>\"", false), DDS_RETCODE_ERROR);
    EXPECT_TRUE(log.contains("!load profile")) << log.text();
  }
}

TEST_F(XmlConfigParserTest, UrlLists) {
  write("b.xml", profileDocument("L", "B"));
  write("c.xml", profileDocument("M", "C"));
  // The semicolon separates the groups of a list. The missing first file is passed over, and
  // unlike in a group in brackets, finding one file does not end the list.
  root_ = DDS_XMLParser_parse_from_url_list(parser_, nullptr, 0, "missing.xml;b.xml", nullptr);
  ASSERT_NE(root_, nullptr);
  EXPECT_TRUE(has("L::B"));
  // Groups in turn, each into the tree of the ones before.
  DDS_XMLObject *merged = DDS_XMLParser_parse_from_url_list(parser_, nullptr, 0, "[x.xml|c.xml];missing.xml", root_);
  // Merging returns the tree that was passed in and not a new one, so root_ stays valid and there
  // is one tree to free.
  ASSERT_EQ(merged, root_);
  EXPECT_TRUE(has("M::C"));
  freeTree();
  write("bad.xml", "<dds><oops/></dds>");
  ApiLogCapture log;
  // The first file loads before the second fails, yet the result is null and no partial tree is
  // handed back. The blocks of what was loaded must be released by the call itself, which the
  // count in TearDown verifies.
  EXPECT_EQ(DDS_XMLParser_parse_from_url_list(parser_, nullptr, 0, "b.xml;bad.xml", nullptr), nullptr);
  EXPECT_TRUE(log.contains("!load profiles form url group")) << log.text();
}

// Documents that try to make the parser read other files or exhaust it.
TEST_F(XmlConfigParserTest, ExternalEntityIsRefusedAndOpensNothing) {
  // The file really exists and holds a profile that would be valid at the place of the reference,
  // so expanding the entity would visibly add L::Leaked.
  const std::string secret = write("secret.xml", "<qos_profile name=\"Leaked\"/>");
  ApiLogCapture log;
  const std::string document = "<?xml version=\"1.0\"?>\n<!DOCTYPE dds [\n<!ENTITY leak SYSTEM \"file://" + secret +
                               "\">\n]>\n<dds>\n<qos_library name=\"L\">\n&leak;\n</qos_library>\n</dds>\n";
  EXPECT_EQ(parseString(document), nullptr);
  EXPECT_TRUE(log.contains("Parse error at line 7")) << log.text();
  EXPECT_TRUE(log.contains("external entity 'file://" + secret + "' refused")) << log.text();
  EXPECT_FALSE(has("L::Leaked")) << log.text();
}

TEST_F(XmlConfigParserTest, DoctypeSelectsTheBuiltInDefinition) {
  // The named definition would allow an element that the built-in one does not.
  const std::string dtd = write("open.dtd", "<!ELEMENT dds ANY>\n<!ELEMENT extra ANY>\n");
  {
    ApiLogCapture log;
    EXPECT_EQ(parseString("<!DOCTYPE dds SYSTEM \"" + dtd + "\">\n<dds>\n<extra/>\n</dds>\n"), nullptr);
    EXPECT_TRUE(log.contains("Parse error at line 3: Unexpected tag 'extra'")) << log.text();
  }
  // Naming a file that is not there changes nothing either.
  ASSERT_NE(parseString("<!DOCTYPE dds SYSTEM \"/nonexistent/none.dtd\">\n" + profileDocument("L", "P")), nullptr);
  // The named path cannot be opened, and the document loads all the same, so the system identifier
  // is not needed for the parse.
  EXPECT_TRUE(has("L::P"));
}

TEST_F(XmlConfigParserTest, EntityExpansionFailsFast) {
  std::string document = "<?xml version=\"1.0\"?>\n<!DOCTYPE dds [\n<!ENTITY e0 \"lol\">\n";
  // Each entity refers ten times to the one before. With e0 at 3 characters, e1 has 30, e2 has
  // 300, and e11 would have 3 times 10 to the 11th, far more than could be built in memory; the
  // test can finish only if the parser gives up early.
  for (int i = 1; i < 12; ++i) {
    document += "<!ENTITY e" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) document += "&e" + std::to_string(i - 1) + ";";
    document += "\">\n";
  }
  document += "]>\n<dds>\n<qos_library name=\"L\">\n<qos_profile name=\"P\">\n<participant_qos>\n"
              "<participant_name>\n<name>&e11;</name>\n</participant_name>\n</participant_qos>\n</qos_profile>\n"
              "</qos_library>\n</dds>\n";
  ApiLogCapture log;
  EXPECT_EQ(parseString(document), nullptr);
  // The log is cut to 2000 characters in the failure text so that a long message does not flood
  // the test output.
  EXPECT_TRUE(log.contains("Parse error")) << log.text().substr(0, 2000);
}

TEST_F(XmlConfigParserTest, NestingPastTheCheckStackIsRefused) {
  // Modules hold modules: the definition admits any depth, the check 128 levels.
  auto nested = [](int modules) {
    std::string middle;
    // Opens the modules one inside the other and the second loop closes them. The dds and types
    // elements around them add two levels and the constant in the innermost module one more.
    for (int i = 0; i < modules; ++i) middle += "<module name=\"m" + std::to_string(i) + "\">\n";
    middle += "<const name=\"c\" type=\"long\" value=\"1\"/>\n";
    for (int i = 0; i < modules; ++i) middle += "</module>\n";
    return "<dds>\n<types>\n" + middle + "</types>\n</dds>\n";
  };
  {
    ApiLogCapture log;
    // 130 modules with dds and types make 132 open elements, past the 128 the check can hold,
    // before the constant is reached.
    EXPECT_EQ(parseString(nested(130)), nullptr);
    EXPECT_TRUE(log.contains("DTD element stack is full")) << log.text().substr(0, 3000);
  }
  // Within the limit the document is read.
  ApiLogCapture log;
  // 100 modules reach a depth of 103 with the constant, well below the limit, so the refusal above
  // comes from the depth and not from the shape of the document.
  EXPECT_NE(parseString(nested(100)), nullptr) << log.text().substr(0, 3000);
  EXPECT_FALSE(log.contains("DTD element stack is full"));
}

// Every allocation of the parser's creation, then of a URL-list parse, failed in turn: each step
// fails cleanly and leaves no block behind, until one runs through.
TEST_F(XmlConfigParserTest, EveryAllocationFailedInTurn) {
  ApiLogCapture log;
  int failures = 0;
  bool completed = false;
  // Each round lets one more allocation succeed before one is made to fail, until a round ends
  // without the failure having been used. The upper bound keeps the loop finite if that does not
  // happen, and the check of completed after it then fails.
  for (int64_t countdown = 0; countdown < 100000 && !completed; ++countdown) {
    const int64_t before = QEXOsapiHeap_g_outstandingAllocations.load();
    QEXOsapiHeap_setFailureCountdown(countdown);
    DDS_XMLParser *parser = DDS_XMLParser_new(0);
    // A countdown back at -1 means the failure was spent. It has to be read before the next line
    // sets it to -1 to switch injection off, which would hide the difference.
    const bool injected = QEXOsapiHeap_getFailureCountdown() == -1;
    QEXOsapiHeap_setFailureCountdown(-1);
    if (parser == nullptr) {
      // Creation may fail here for the injected reason alone; a null parser with the countdown
      // still running would be a different failure.
      ASSERT_TRUE(injected) << countdown;
      ++failures;
    } else {
      // A parser returned although the failure was spent is allowed, but does not end the loop.
      // The search is over once a creation needed fewer allocations than the countdown let
      // through.
      completed = !injected;
      DDS_XMLParser_delete(parser);
    }
    // Compared in both outcomes: after a failed creation, which must have undone its own steps,
    // and after a creation followed by deletion.
    ASSERT_EQ(QEXOsapiHeap_g_outstandingAllocations.load(), before) << "creation, countdown " << countdown;
    log.clear();
  }
  EXPECT_TRUE(completed);
  // More failures than there are element classes, so the loop is known to have got well into the
  // registration and not to have ended after a few rounds.
  EXPECT_GT(failures, 36);

  write("a.xml", profileDocument("L", "A"));
  // Holds a type with a string member as well as a profile with a policy, so that the failures
  // fall into the handling of types and of QoS alike.
  write("b.xml", "<dds>\n<types>\n<struct name=\"S\">\n<member name=\"m\" type=\"string\"/>\n</struct>\n"
                 "</types>\n<qos_library name=\"M\">\n<qos_profile name=\"B\">\n<datawriter_qos>\n<history>\n"
                 "<depth>3</depth>\n</history>\n</datawriter_qos>\n</qos_profile>\n</qos_library>\n</dds>\n");
  failures = 0;
  completed = false;
  // A parser of its own for each step: what a parser keeps between parses (the definition it
  // read, the last version, the list of files) goes with it.
  for (int64_t countdown = 0; countdown < 100000 && !completed; ++countdown) {
    const int64_t before = QEXOsapiHeap_g_outstandingAllocations.load();
    DDS_XMLParser *parser = DDS_XMLParser_new(0);
    ASSERT_NE(parser, nullptr);
    // Armed after the parser has been created, so the failures fall into the parse; creation was
    // covered by the first loop.
    QEXOsapiHeap_setFailureCountdown(countdown);
    DDS_XMLObject *tree = DDS_XMLParser_parse_from_url_list(parser, nullptr, 0, "[x.xml|a.xml];file://b.xml", nullptr);
    const bool injected = QEXOsapiHeap_getFailureCountdown() == -1;
    QEXOsapiHeap_setFailureCountdown(-1);
    if (tree == nullptr) {
      ASSERT_TRUE(injected) << countdown;
      ++failures;
    } else {
      completed = !injected;
      // The content is checked in the round without a failure; in the others, what counts is that
      // nothing is left behind.
      if (completed) {
        EXPECT_NE(DDS_XMLObject_lookup(tree, "L::A"), nullptr);
        EXPECT_NE(DDS_XMLObject_lookup(tree, "M::B"), nullptr);
      }
      // The tree goes before its parser, and both before the count, which was taken ahead of the
      // parser's creation.
      DDS_XMLParser_freeDOM(parser, tree);
    }
    DDS_XMLParser_delete(parser);
    ASSERT_EQ(QEXOsapiHeap_g_outstandingAllocations.load(), before) << "URL list, countdown " << countdown;
    log.clear();
  }
  EXPECT_TRUE(completed);
  EXPECT_GT(failures, 20);
}

// The two built-in profile documents pass the built-in definition and merge into one tree.
TEST_F(XmlConfigParserTest, BuiltInProfileDocumentsPassTheCheck) {
  ApiLogCapture log;
  // The document is handed over as its array of pieces together with their number. The cast is
  // there because the parameter's type is a pointer to non-constant pointers.
  DDS_XMLObject *tree = DDS_XMLParser_parse_from_string(
      parser_, nullptr, 0, const_cast<const char **>(DDS_XMLBuiltinProfiles_g_rootDocument),
      DDS_XMLBuiltinProfiles_g_rootDocumentPieceCount, nullptr);
  ASSERT_NE(tree, nullptr) << log.text().substr(0, 3000);
  // Stored before the next assertion, so that TearDown frees the tree if the second document
  // fails.
  root_ = tree;
  ASSERT_EQ(DDS_XMLParser_parse_from_string(parser_, nullptr, 0,
                                            const_cast<const char **>(DDS_XMLBuiltinProfiles_g_libraryDocument),
                                            DDS_XMLBuiltinProfiles_g_libraryDocumentPieceCount, root_),
            root_)
      << log.text().substr(0, 3000);
  // Leaving out the first letter matches both "Error" and "error" in mixed-case messages with one
  // search.
  EXPECT_FALSE(log.contains("rror")) << log.text().substr(0, 3000);
  EXPECT_TRUE(has("BuiltinQosLib::Baseline"));
  // The dot belongs to the profile's name; "::" is what separates library and profile.
  EXPECT_TRUE(has("BuiltinQosLibExp::Pattern.Status"));
}

}  // namespace
