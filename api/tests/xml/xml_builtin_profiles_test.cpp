// The built-in profile documents, parsed as the profile loading parses them (the root baseline
// document, then the library document into the same tree): their libraries and profiles, the base
// of every profile, the baseline against the built-in defaults, the values the generic and pattern
// profiles give, and every QoS element written back and read again.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "api/seq/sequence_extras.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/save_buffer.h"
#include "api/tests/xml/xml_baseline_differences.h"
#include "api/tests/xml/xml_parser_fixture.h"
#include "api/xml/xml_builtin_profiles.h"
#include "api/xml/xml_dds.h"
#include "api/xml/xml_profile.h"
#include "api/xml/xml_qos.h"
#include "api/xml/xml_parser.h"
#include "api/xml/xml_qos_save.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_publisher_qos.h"
#include "korvane/dds_string.h"
#include "korvane/dds_subscriber_qos.h"
#include "korvane/dds_topic_qos.h"
#include "platform/heap.h"
#include "platform/heap_monitor.h"

namespace {

using namespace korvane::test;

// The two documents parsed into one tree as the profile loading parses them (without, or with, the
// document type definition); null (and nothing left) when either fails.
DDS_XMLObject *parseBuiltinDocuments(DDS_XMLParser *parser, bool withDtd = false) {
  // One lambda serves both documents, so the mode picked by withDtd cannot differ between them. A
  // null root asks for a new tree; a non-null root makes the parse add its document to that tree.
  const auto parse = [parser, withDtd](const char *const *pieces, int32_t count, DDS_XMLObject *root) {
    // The parser reads the pieces only.
    const char **text = const_cast<const char **>(pieces);
    // The two calls differ in strictness, as the test with the undeclared "colour" attribute
    // shows: DDS_XMLParser_parse_from_string refuses it, DDS_XMLParser_parse_builtin_stringI
    // accepts it. Swapping them would make the validated tree prove nothing.
    return withDtd ? DDS_XMLParser_parse_from_string(parser, nullptr, 0, text, count, root)
                   : DDS_XMLParser_parse_builtin_stringI(parser, text, count, root);
  };
  // The root document has to come first. The library document holds profiles whose base chain ends
  // in "Baseline.Root", and parsed alone it is refused, as EachDocumentIsACompleteProfileDocument
  // checks.
  DDS_XMLObject *root =
      parse(DDS_XMLBuiltinProfiles_g_rootDocument, DDS_XMLBuiltinProfiles_g_rootDocumentPieceCount, nullptr);
  if (root == nullptr) {
    return nullptr;
  }
  DDS_XMLObject *joined =
      parse(DDS_XMLBuiltinProfiles_g_libraryDocument, DDS_XMLBuiltinProfiles_g_libraryDocumentPieceCount, root);
  // When the second parse fails, the tree of the first document still belongs to this function. It
  // is freed here, so a caller that gets null has only its parser left to destroy and the
  // fixture's block count still balances.
  if (joined == nullptr) {
    XmlQosParser_freeTree(parser, root);
  }
  return joined;
}

// A parser with the built-in documents loaded, freed with the parser.
struct BuiltinTree {
  // If the parser cannot be created, root keeps the null of its member initializer, which is
  // applied before this body runs. A failed creation and a failed parse therefore look the same to
  // a test, and its one check of tree.root covers both.
  explicit BuiltinTree(bool withDtd = false) : parser(XmlQosParser_create()) {
    if (parser != nullptr) root = parseBuiltinDocuments(parser, withDtd);
  }
  // The tree goes before the parser because freeing it takes the parser as an argument. Every QoS
  // pointer a test obtained from the tree ends here too, so none may be kept beyond the scope of
  // the BuiltinTree.
  ~BuiltinTree() {
    if (root != nullptr) XmlQosParser_freeTree(parser, root);
    XmlQosParser_destroy(parser);
  }
  // Names are given as "Library::Profile" without a leading "::", for example
  // "BuiltinQosLib::Baseline". The object found stays the property of the tree.
  DDS_XMLObject *object(const char *name) const { return XmlQosParser_lookup(root, name); }
  // A lookup can find an object of another kind: "BuiltinQosLib" alone names a library. The tag is
  // compared before the cast, so such a name gives null instead of a library read as a profile.
  // The result is borrowed from the tree.
  DDS_XMLQosProfile *profile(const std::string &name) const {
    DDS_XMLObject *found = object(name.c_str());
    if (found == nullptr || std::strcmp(DDS_XMLObject_get_tag_name(found), "qos_profile") != 0) return nullptr;
    return reinterpret_cast<DDS_XMLQosProfile *>(found);
  }
  DDS_XMLParser *parser;
  DDS_XMLObject *root = nullptr;
};

// Counts the outstanding heap blocks before and after each test body. The BuiltinTree objects are
// locals of the bodies, so they are already destroyed when TearDown compares. A QoS that a test
// initializes and forgets to finalize shows up here as a difference. The log capture is a member,
// so its construction and destruction both fall outside the counted span.
class QosProviderBuiltinProfiles : public ::testing::Test {
 protected:
  void SetUp() override { blocks_ = QEXOsapiHeap_g_outstandingAllocations.load(); }
  void TearDown() override {
    // Equality is demanded in both directions: a higher count means blocks were left, a lower one
    // that something allocated before the test was released in it.
    EXPECT_EQ(blocks_, QEXOsapiHeap_g_outstandingAllocations.load()) << "heap blocks left behind";
  }
  ApiLogCapture log_;
  int64_t blocks_ = 0;
};

// Every profile of both libraries in document order, with the profile its base_name names.
struct ProfileRow {
  const char *name;  // qualified
  const char *base;  // qualified, or null
};

// The order of the rows matters, since one test compares it with the order of the tree: 14 rows of
// "BuiltinQosLib", then 28 of "BuiltinQosLibExp". Each base stands in an earlier row than the
// profile using it. Only "Baseline.Root" and "Generic.MinimalMemoryFootprint" have no base. A
// profile added to the documents needs its row here at the matching place, and the counts 14, 28
// and 65 in the tests adjusted.
const ProfileRow kProfiles[] = {
    {"BuiltinQosLib::Baseline.Root", nullptr},
    {"BuiltinQosLib::Baseline.5.0.0", "BuiltinQosLib::Baseline.Root"},
    {"BuiltinQosLib::Baseline.5.1.0", "BuiltinQosLib::Baseline.5.0.0"},
    {"BuiltinQosLib::Baseline.5.2.0", "BuiltinQosLib::Baseline.5.1.0"},
    {"BuiltinQosLib::Baseline.5.3.0", "BuiltinQosLib::Baseline.5.2.0"},
    {"BuiltinQosLib::Baseline", "BuiltinQosLib::Baseline.5.3.0"},
    {"BuiltinQosLib::Generic.Common", "BuiltinQosLib::Baseline"},
    {"BuiltinQosLib::Generic.Monitoring.Common", "BuiltinQosLib::Baseline"},
    {"BuiltinQosLib::Generic.KorvaneMicroCompatibility", "BuiltinQosLib::Baseline"},
    {"BuiltinQosLib::Generic.KorvaneMicroCompatibility.2.4.9", "BuiltinQosLib::Baseline"},
    {"BuiltinQosLib::Generic.KorvaneMicroCompatibility.2.4.3", "BuiltinQosLib::Baseline"},
    {"BuiltinQosLib::Generic.OtherDDSVendorCompatibility", "BuiltinQosLib::Baseline"},
    {"BuiltinQosLib::Generic.510TransportCompatibility", "BuiltinQosLib::Baseline"},
    {"BuiltinQosLib::Generic.Security", "BuiltinQosLib::Generic.Common"},
    {"BuiltinQosLibExp::Generic.StrictReliable", "BuiltinQosLib::Generic.Common"},
    {"BuiltinQosLibExp::Generic.KeepLastReliable", "BuiltinQosLibExp::Generic.StrictReliable"},
    {"BuiltinQosLibExp::Generic.BestEffort", "BuiltinQosLib::Generic.Common"},
    {"BuiltinQosLibExp::Generic.StrictReliable.HighThroughput", "BuiltinQosLibExp::Generic.StrictReliable"},
    {"BuiltinQosLibExp::Generic.StrictReliable.LowLatency", "BuiltinQosLibExp::Generic.StrictReliable"},
    {"BuiltinQosLibExp::Generic.Participant.LargeData", "BuiltinQosLibExp::Generic.StrictReliable"},
    {"BuiltinQosLibExp::Generic.Participant.LargeData.Monitoring", "BuiltinQosLibExp::Generic.Participant.LargeData"},
    {"BuiltinQosLibExp::Generic.StrictReliable.LargeData", "BuiltinQosLibExp::Generic.Participant.LargeData"},
    {"BuiltinQosLibExp::Generic.KeepLastReliable.LargeData", "BuiltinQosLibExp::Generic.StrictReliable.LargeData"},
    {"BuiltinQosLibExp::Generic.StrictReliable.LargeData.FastFlow", "BuiltinQosLibExp::Generic.StrictReliable.LargeData"},
    {"BuiltinQosLibExp::Generic.StrictReliable.LargeData.MediumFlow",
     "BuiltinQosLibExp::Generic.StrictReliable.LargeData"},
    {"BuiltinQosLibExp::Generic.StrictReliable.LargeData.SlowFlow", "BuiltinQosLibExp::Generic.StrictReliable.LargeData"},
    {"BuiltinQosLibExp::Generic.KeepLastReliable.LargeData.FastFlow",
     "BuiltinQosLibExp::Generic.KeepLastReliable.LargeData"},
    {"BuiltinQosLibExp::Generic.KeepLastReliable.LargeData.MediumFlow",
     "BuiltinQosLibExp::Generic.KeepLastReliable.LargeData"},
    {"BuiltinQosLibExp::Generic.KeepLastReliable.LargeData.SlowFlow",
     "BuiltinQosLibExp::Generic.KeepLastReliable.LargeData"},
    {"BuiltinQosLibExp::Generic.KeepLastReliable.TransientLocal", "BuiltinQosLibExp::Generic.KeepLastReliable"},
    {"BuiltinQosLibExp::Generic.KeepLastReliable.Transient", "BuiltinQosLibExp::Generic.KeepLastReliable.TransientLocal"},
    {"BuiltinQosLibExp::Generic.KeepLastReliable.Persistent", "BuiltinQosLibExp::Generic.KeepLastReliable.Transient"},
    {"BuiltinQosLibExp::Generic.AutoTuning", "BuiltinQosLibExp::Generic.StrictReliable.HighThroughput"},
    {"BuiltinQosLibExp::Generic.MinimalMemoryFootprint", nullptr},
    {"BuiltinQosLibExp::Pattern.PeriodicData", "BuiltinQosLibExp::Generic.BestEffort"},
    {"BuiltinQosLibExp::Pattern.Streaming", "BuiltinQosLibExp::Pattern.PeriodicData"},
    {"BuiltinQosLibExp::Pattern.ReliableStreaming", "BuiltinQosLibExp::Generic.KeepLastReliable"},
    {"BuiltinQosLibExp::Pattern.Event", "BuiltinQosLibExp::Generic.StrictReliable"},
    {"BuiltinQosLibExp::Pattern.AlarmEvent", "BuiltinQosLibExp::Pattern.Event"},
    {"BuiltinQosLibExp::Pattern.Status", "BuiltinQosLibExp::Generic.KeepLastReliable.TransientLocal"},
    {"BuiltinQosLibExp::Pattern.AlarmStatus", "BuiltinQosLibExp::Pattern.Status"},
    {"BuiltinQosLibExp::Pattern.LastValueCache", "BuiltinQosLibExp::Generic.KeepLastReliable.TransientLocal"},
};

// The qualified name of a tree object without the root's leading "::".
std::string qualifiedName(const DDS_XMLObject *object) {
  // A null name becomes an empty string, because building a std::string from a null pointer is
  // undefined. The empty result then fails the comparison with a readable message.
  const char *name = DDS_XMLObject_get_fully_qualified_name(object);
  if (name == nullptr) return std::string();
  // Two characters are skipped only if they are the separator: "::BuiltinQosLib::Baseline" becomes
  // "BuiltinQosLib::Baseline", which is the spelling used in kProfiles, and a name without the
  // prefix is returned as it is.
  return std::strncmp(name, "::", 2) == 0 ? std::string(name + 2) : std::string(name);
}

TEST_F(QosProviderBuiltinProfiles, TwoLibrariesHoldEveryProfileInDocumentOrderWithItsBase) {
  BuiltinTree tree;
  ASSERT_NE(tree.root, nullptr) << log_.text();
  // The second document continued the library of the first: two libraries, 14 and 28 profiles.
  ASSERT_EQ(DDS_XMLObject_get_child_count(tree.root), 2);
  // The libraries are reached by position rather than by lookup, so their order is tested as well:
  // the one the root document opened comes first.
  DDS_XMLObject *lib = DDS_XMLObject_get_first_child(tree.root);
  ASSERT_STREQ(DDS_XMLObject_get_name(lib), "BuiltinQosLib");
  DDS_XMLObject *exp = DDS_XMLObject_get_next_sibling(lib);
  ASSERT_STREQ(DDS_XMLObject_get_name(exp), "BuiltinQosLibExp");
  EXPECT_EQ(DDS_XMLObject_get_child_count(lib), 14);
  EXPECT_EQ(DDS_XMLObject_get_child_count(exp), 28);

  // Walking the sibling links collects what the tree really holds. Comparing the whole list with
  // the table then catches a profile too many, one too few or two in the wrong order, which
  // lookups by name alone would not.
  std::vector<std::string> inTree;
  for (DDS_XMLObject *l : {lib, exp}) {
    for (DDS_XMLObject *p = DDS_XMLObject_get_first_child(l); p != nullptr; p = DDS_XMLObject_get_next_sibling(p)) {
      inTree.push_back(qualifiedName(p));
    }
  }
  std::vector<std::string> expected;
  for (const ProfileRow &row : kProfiles) expected.push_back(row.name);
  EXPECT_EQ(inTree, expected);

  // The second pass goes through lookup by name and checks the resolved link to the base.
  // Comparing the qualified name of the base matters where a chain crosses libraries:
  // "BuiltinQosLibExp::Generic.StrictReliable" has its base in "BuiltinQosLib".
  for (const ProfileRow &row : kProfiles) {
    DDS_XMLQosProfile *profile = tree.profile(row.name);
    ASSERT_NE(profile, nullptr) << row.name;
    DDS_XMLObject *base = DDS_XMLObject_get_base(reinterpret_cast<DDS_XMLObject *>(profile));
    // A row without a base asserts that the tree has none either, so a base given to
    // "Generic.MinimalMemoryFootprint" by mistake would be noticed.
    if (row.base == nullptr) {
      EXPECT_EQ(base, nullptr) << row.name;
    } else {
      ASSERT_NE(base, nullptr) << row.name;
      EXPECT_EQ(qualifiedName(base), row.base) << row.name;
    }
  }
}

// Neither document marks a default: the root keeps no default profile and the default QoS of every
// kind stay the built-in defaults.
TEST_F(QosProviderBuiltinProfiles, LoadingThemChangesNoDefault) {
  BuiltinTree tree;
  ASSERT_NE(tree.root, nullptr) << log_.text();
  DDS_XMLDds *dds = DDS_XMLDds_narrowI(tree.root);
  ASSERT_NE(dds, nullptr);
  EXPECT_EQ(DDS_XMLDds_getDefaultQosObject(dds), nullptr);
  EXPECT_EQ(DDS_XMLDds_getDefaultParticipantFactoryObject(dds), nullptr);
  // Searching the text complements the two null checks above. They show that no default took
  // effect, whereas this finds the attribute whatever its value, so even is_default="false" would
  // fail the test.
  for (const char **doc : {const_cast<const char **>(DDS_XMLBuiltinProfiles_g_rootDocument),
                           const_cast<const char **>(DDS_XMLBuiltinProfiles_g_libraryDocument)}) {
    // The loop variable carries only the pointer to the pieces, so the length belonging to it is
    // chosen by comparing that pointer. A third document added to the list would need its own
    // count here, or it would be read with the length of the library document.
    const int32_t count = doc == DDS_XMLBuiltinProfiles_g_rootDocument ? DDS_XMLBuiltinProfiles_g_rootDocumentPieceCount
                                                                       : DDS_XMLBuiltinProfiles_g_libraryDocumentPieceCount;
    for (int32_t i = 0; i < count; ++i) {
      EXPECT_EQ(std::strstr(doc[i], "is_default"), nullptr) << doc[i];
    }
  }

  // No default QoS come from the documents (null: the built-in defaults hold) ...
  EXPECT_EQ(DDS_XMLDds_getDefaultParticipantQos(dds), nullptr);
  // "T" is merely some topic name. The getters for topic, writer and reader take one, and the
  // reader is asked with null instead, so both ways of calling are covered.
  EXPECT_EQ(DDS_XMLDds_getDefaultTopicQos(dds, "T"), nullptr);
  EXPECT_EQ(DDS_XMLDds_getDefaultPublisherQos(dds), nullptr);
  EXPECT_EQ(DDS_XMLDds_getDefaultSubscriberQos(dds), nullptr);
  EXPECT_EQ(DDS_XMLDds_getDefaultDatawriterQos(dds, "T"), nullptr);
  EXPECT_EQ(DDS_XMLDds_getDefaultDatareaderQos(dds, nullptr), nullptr);
  // ... and the parser's defaults, which profiles without a base start from, are still the
  // built-in ones.
  DDS_DomainParticipantQos participant;
  // Each of the three comparisons follows the same cycle: initialize, fill with the built-in
  // defaults, compare, finalize. Without the finalize, the memory held by the local QoS would
  // remain counted when TearDown compares the blocks.
  DDS_DomainParticipantQos_initialize(&participant);
  DDS_DomainParticipantQos_get_defaultI(&participant);
  EXPECT_TRUE(DDS_DomainParticipantQos_equals(&tree.parser->defaultParticipantQos, &participant));
  DDS_DomainParticipantQos_finalize(&participant);
  DDS_DataWriterQos writer;
  DDS_DataWriterQos_initialize(&writer);
  DDS_DataWriterQos_get_defaultI(&writer);
  EXPECT_TRUE(DDS_DataWriterQos_equals(&tree.parser->defaultDataWriterQos, &writer));
  DDS_DataWriterQos_finalize(&writer);
  DDS_DataReaderQos reader;
  DDS_DataReaderQos_initialize(&reader);
  DDS_DataReaderQos_get_defaultI(&reader);
  EXPECT_TRUE(DDS_DataReaderQos_equals(&tree.parser->defaultDataReaderQos, &reader));
  DDS_DataReaderQos_finalize(&reader);
}

// ---------------------------------------------------------------------------------------------
// The baselines against the built-in defaults
// ---------------------------------------------------------------------------------------------

// The differences of self against base, as the save writes them.
template <typename Qos, typename Save>
std::string differences(const Qos *self, const Qos *base, Save save) {
  // A fresh buffer is used for each call, so the text holds this one comparison only. The callers
  // stream the result into a failing expectation, and gtest evaluates that part only on failure,
  // so passing tests never run the save.
  SaveBuffer out(0, 1 << 20);
  save(self, base, &out.context);
  return out.text();
}

// Builds the expected QoS by applying every listed difference to the defaults, then compares it
// with the actual one as a whole. That catches both errors: a listed change the profile does not
// make, and a change it makes that is not listed. The list therefore has to be complete, not just
// correct.
void expectParticipantDiffersBy(const DDS_DomainParticipantQos *actual,
                                const std::vector<ParticipantDifference> &list, const char *profile) {
  DDS_DomainParticipantQos defaults;
  DDS_DomainParticipantQos_initialize(&defaults);
  DDS_DomainParticipantQos_get_defaultI(&defaults);
  DDS_DomainParticipantQos expected;
  DDS_DomainParticipantQos_initialize(&expected);
  DDS_DomainParticipantQos_get_defaultI(&expected);
  for (const ParticipantDifference &d : list) {
    // Each listed difference is one: on its own it changes the defaults.
    DDS_DomainParticipantQos one;
    // A new copy of the defaults for every entry keeps the entries apart. On the accumulated QoS,
    // an entry without effect would be hidden by the earlier ones. For example,
    // receiver_pool.buffer_size 9216 alone already differs from the default of -2, so that entry
    // passes.
    DDS_DomainParticipantQos_initialize(&one);
    DDS_DomainParticipantQos_get_defaultI(&one);
    d.apply(&one);
    EXPECT_FALSE(DDS_DomainParticipantQos_equals(&one, &defaults)) << profile << ": " << d.what;
    DDS_DomainParticipantQos_finalize(&one);
    // The same function is applied a second time, now to the QoS that accumulates the entries in
    // list order. After the last entry it holds the defaults with all listed changes.
    d.apply(&expected);
  }
  // The message saves the actual QoS against the expected one, so a failure prints just the
  // elements in which they disagree instead of two complete QoS.
  EXPECT_TRUE(DDS_DomainParticipantQos_equals(actual, &expected))
      << profile << " against the defaults with the listed differences:\n"
      << differences(actual, &expected, DDS_DomainParticipantQos_save);
  DDS_DomainParticipantQos_finalize(&expected);
  DDS_DomainParticipantQos_finalize(&defaults);
}

// A QoS kind of a baseline that equals the built-in defaults; on a difference the save of the
// differences is printed.
template <typename Qos, typename Get>
void expectDefaults(DDS_XMLQosProfile *profile, Get get, DDS_ReturnCode_t (*initialize)(Qos *),
                    void (*defaults)(Qos *), DDS_Boolean (*equals)(const Qos *, const Qos *),
                    void (*save)(const Qos *, const Qos *, QEXXMLSaveContext *), DDS_ReturnCode_t (*finalize)(Qos *),
                    const char *what) {
  // The flag starts as true so that the check for false below proves the getter wrote it. Starting
  // from false, a getter that left it alone would pass.
  DDS_Boolean isDefault = DDS_BOOLEAN_TRUE;
  const Qos *actual = get(profile, &isDefault, nullptr);
  // A fatal assertion in a void helper ends only the helper. The calling test goes on with the
  // next QoS kind, so one run can report several kinds.
  ASSERT_NE(actual, nullptr) << what;
  EXPECT_EQ(isDefault, DDS_BOOLEAN_FALSE) << what;
  Qos expected;
  // The order is fixed: initialize makes the raw local valid, the defaults are filled into it, and
  // finalize releases it after the comparison. The QoS in actual belongs to the profile and must
  // not be finalized here.
  initialize(&expected);
  defaults(&expected);
  EXPECT_TRUE(equals(actual, &expected)) << what << " differs from the defaults:\n" << differences(actual, &expected, save);
  finalize(&expected);
}

// Covers the five kinds besides the participant. The QoS type is named explicitly in each call
// because a lambda cannot serve to deduce the function pointer parameter; with the type given, the
// captureless lambda converts to it. The label built from n is a temporary that lives until the
// end of the full call, long enough for the messages.
void expectOtherKindsAtTheirDefaults(DDS_XMLQosProfile *profile, const char *name) {
  const std::string n(name);
  expectDefaults<DDS_TopicQos>(profile, DDS_XMLQosProfile_get_topic_dds_qos, DDS_TopicQos_initialize,
                               [](DDS_TopicQos *q) { DDS_TopicQos_get_defaultI(q); }, DDS_TopicQos_equals,
                               DDS_TopicQos_save, DDS_TopicQos_finalize, (n + " topic").c_str());
  expectDefaults<DDS_PublisherQos>(profile, DDS_XMLQosProfile_get_publisher_dds_qos, DDS_PublisherQos_initialize,
                                   [](DDS_PublisherQos *q) { DDS_PublisherQos_get_defaultI(q); },
                                   DDS_PublisherQos_equals, DDS_PublisherQos_save, DDS_PublisherQos_finalize,
                                   (n + " publisher").c_str());
  expectDefaults<DDS_SubscriberQos>(profile, DDS_XMLQosProfile_get_subscriber_dds_qos, DDS_SubscriberQos_initialize,
                                    [](DDS_SubscriberQos *q) { DDS_SubscriberQos_get_defaultI(q); },
                                    DDS_SubscriberQos_equals, DDS_SubscriberQos_save, DDS_SubscriberQos_finalize,
                                    (n + " subscriber").c_str());
  expectDefaults<DDS_DataWriterQos>(profile, DDS_XMLQosProfile_get_datawriter_dds_qos, DDS_DataWriterQos_initialize,
                                    [](DDS_DataWriterQos *q) { DDS_DataWriterQos_get_defaultI(q); },
                                    DDS_DataWriterQos_equals, DDS_DataWriterQos_save, DDS_DataWriterQos_finalize,
                                    (n + " writer").c_str());
  expectDefaults<DDS_DataReaderQos>(profile, DDS_XMLQosProfile_get_datareader_dds_qos, DDS_DataReaderQos_initialize,
                                    [](DDS_DataReaderQos *q) { DDS_DataReaderQos_get_defaultI(q); },
                                    DDS_DataReaderQos_equals, DDS_DataReaderQos_save, DDS_DataReaderQos_finalize,
                                    (n + " reader").c_str());
}

// The list for "Baseline" is not the root's list plus more. The participant name and the receiver
// pool size that the root sets are back at their defaults from "Baseline.5.1.0" on, so only the
// transport properties and the reliability kind of the participant message reader remain.
TEST_F(QosProviderBuiltinProfiles, BaselineDiffersFromTheDefaultsOnlyByTheListedChanges) {
  BuiltinTree tree;
  ASSERT_NE(tree.root, nullptr) << log_.text();
  DDS_XMLQosProfile *baseline = tree.profile("BuiltinQosLib::Baseline");
  ASSERT_NE(baseline, nullptr);
  DDS_Boolean isDefault = DDS_BOOLEAN_TRUE;
  const DDS_DomainParticipantQos *participant = DDS_XMLQosProfile_get_participant_dds_qos(baseline, &isDefault, nullptr);
  ASSERT_NE(participant, nullptr);
  EXPECT_EQ(isDefault, DDS_BOOLEAN_FALSE);
  expectParticipantDiffersBy(participant, baselineDifferences(), "Baseline");
  expectOtherKindsAtTheirDefaults(baseline, "Baseline");
}

TEST_F(QosProviderBuiltinProfiles, RootBaselineDiffersFromTheDefaultsOnlyByItsOwnValues) {
  BuiltinTree tree;
  ASSERT_NE(tree.root, nullptr) << log_.text();
  DDS_XMLQosProfile *root = tree.profile("BuiltinQosLib::Baseline.Root");
  ASSERT_NE(root, nullptr);
  DDS_Boolean isDefault = DDS_BOOLEAN_TRUE;
  const DDS_DomainParticipantQos *participant = DDS_XMLQosProfile_get_participant_dds_qos(root, &isDefault, nullptr);
  ASSERT_NE(participant, nullptr);
  // The root is the start of the chain, so what it changes is compared with the built-in defaults
  // directly: nine properties, the participant name and the receiver pool size. All later
  // baselines build on this result.
  expectParticipantDiffersBy(participant, rootDifferences(), "Baseline.Root");
  expectOtherKindsAtTheirDefaults(root, "Baseline.Root");
  // The discovery peers are left to the environment: the defaults' lists, not emptied.
  EXPECT_GT(DDSSequence_lengthOf(&participant->discovery.initial_peers), 0u);
  EXPECT_GT(DDSSequence_lengthOf(&participant->discovery.multicast_receive_addresses), 0u);
  // The root writes each of the six QoS kinds once and no participant factory QoS.
  std::vector<std::string> tags;
  // The elements are gathered in document order and compared as one list. A repeated kind, an
  // additional one or a changed order fails alike.
  for (DDS_XMLObject *e = DDS_XMLObject_get_first_child(reinterpret_cast<DDS_XMLObject *>(root)); e != nullptr;
       e = DDS_XMLObject_get_next_sibling(e)) {
    tags.push_back(DDS_XMLObject_get_tag_name(e));
  }
  EXPECT_EQ(tags, (std::vector<std::string>{"participant_qos", "topic_qos", "publisher_qos", "subscriber_qos",
                                            "datawriter_qos", "datareader_qos"}));
}

// "Baseline.5.0.0" adds nothing to the root: each kind resolves to exactly the root's QoS.
TEST_F(QosProviderBuiltinProfiles, Baseline500ResolvesToTheRootValues) {
  BuiltinTree tree;
  ASSERT_NE(tree.root, nullptr) << log_.text();
  DDS_XMLQosProfile *root = tree.profile("BuiltinQosLib::Baseline.Root");
  DDS_XMLQosProfile *v500 = tree.profile("BuiltinQosLib::Baseline.5.0.0");
  ASSERT_NE(root, nullptr);
  ASSERT_NE(v500, nullptr);
  // Two flags keep the answers for the two profiles apart, since both getters of a comparison run
  // within the same expression and the order of their evaluation is not specified.
  DDS_Boolean a = DDS_BOOLEAN_TRUE;
  DDS_Boolean b = DDS_BOOLEAN_TRUE;
  EXPECT_TRUE(DDS_DomainParticipantQos_equals(DDS_XMLQosProfile_get_participant_dds_qos(v500, &a, nullptr),
                                              DDS_XMLQosProfile_get_participant_dds_qos(root, &b, nullptr)));
  EXPECT_TRUE(DDS_TopicQos_equals(DDS_XMLQosProfile_get_topic_dds_qos(v500, &a, "T"),
                                  DDS_XMLQosProfile_get_topic_dds_qos(root, &b, "T")));
  EXPECT_TRUE(DDS_PublisherQos_equals(DDS_XMLQosProfile_get_publisher_dds_qos(v500, &a, nullptr),
                                      DDS_XMLQosProfile_get_publisher_dds_qos(root, &b, nullptr)));
  EXPECT_TRUE(DDS_SubscriberQos_equals(DDS_XMLQosProfile_get_subscriber_dds_qos(v500, &a, nullptr),
                                       DDS_XMLQosProfile_get_subscriber_dds_qos(root, &b, nullptr)));
  EXPECT_TRUE(DDS_DataWriterQos_equals(DDS_XMLQosProfile_get_datawriter_dds_qos(v500, &a, "T"),
                                       DDS_XMLQosProfile_get_datawriter_dds_qos(root, &b, "T")));
  EXPECT_TRUE(DDS_DataReaderQos_equals(DDS_XMLQosProfile_get_datareader_dds_qos(v500, &a, "T"),
                                       DDS_XMLQosProfile_get_datareader_dds_qos(root, &b, "T")));
  // The flag is shared by six calls, so the value read here is the one left by the last of them,
  // the reader QoS of "Baseline.5.0.0". It is false although that profile adds nothing: what it
  // inherits does not count as the default.
  EXPECT_EQ(a, DDS_BOOLEAN_FALSE);
}

// The transport properties keep the root's order through the chain; version 5.1.0 changed their
// values in place (merged by name), after the entries the defaults bring.
TEST_F(QosProviderBuiltinProfiles, BaselineHoldsTheTransportPropertiesInTheRootOrder) {
  BuiltinTree tree;
  ASSERT_NE(tree.root, nullptr) << log_.text();
  DDS_Boolean isDefault = DDS_BOOLEAN_TRUE;
  for (const char *name : {"BuiltinQosLib::Baseline.Root", "BuiltinQosLib::Baseline"}) {
    // Only the root is held against the old values. "Baseline" stands at the end of the chain and
    // must show the values that came with version 5.1.0, passed on through 5.2.0 and 5.3.0.
    const bool current = std::strcmp(name, "BuiltinQosLib::Baseline") == 0;
    const DDS_DomainParticipantQos *qos = DDS_XMLQosProfile_get_participant_dds_qos(tree.profile(name), &isDefault, nullptr);
    ASSERT_NE(qos, nullptr) << name;
    std::vector<std::string> transports;
    for (uint32_t i = 0; i < DDSSequence_lengthOf(&qos->property.value); ++i) {
      const DDS_Property_t *p = DDSSequence_elementOf(&qos->property.value, i);
      // The prefix "dds.transport." is 14 characters long, so entries the defaults bring under
      // other names are passed over. Had a later version appended its values instead of merging
      // them by name, a property would appear twice and the list would be too long.
      if (std::strncmp(p->name, "dds.transport.", 14) == 0) {
        // Name, value and flag are folded into one string, for example
        // "dds.transport.shmem.builtin.received_message_count_max=64". The expected strings never
        // carry the suffix, so a property marked for propagation fails the comparison.
        transports.push_back(std::string(p->name) + "=" + p->value + (p->propagate ? " propagated" : ""));
      }
    }
    std::vector<std::string> expected;
    for (const TransportProperty &p : kTransportProperties) {
      expected.push_back(std::string(p.name) + "=" + (current ? p.currentValue : p.rootValue));
    }
    EXPECT_EQ(transports, expected) << name;
    // The transport properties are the last nine: the defaults' own entries come first.
    ASSERT_GE(DDSSequence_lengthOf(&qos->property.value), 9u) << name;
    // Checking one entry is enough. The comparison above showed exactly nine transport properties
    // in order, so if the first of them sits nine from the end, they fill the tail without a gap.
    // With 12 entries in all, it would be index 3.
    EXPECT_STREQ(DDSSequence_elementOf(&qos->property.value, DDSSequence_lengthOf(&qos->property.value) - 9)->name,
                 kTransportProperties[0].name)
        << name;
  }
}

// Each later baseline changes what its version changed; what no version names passes through.
TEST_F(QosProviderBuiltinProfiles, EachBaselineChangesWhatItsVersionChanged) {
  BuiltinTree tree;
  ASSERT_NE(tree.root, nullptr) << log_.text();
  DDS_Boolean isDefault = DDS_BOOLEAN_TRUE;
  // The returned QoS belong to their profiles, which lets the test hold the pointers of four
  // versions side by side for as long as the tree exists.
  auto participant = [&](const char *name) {
    return DDS_XMLQosProfile_get_participant_dds_qos(tree.profile(std::string("BuiltinQosLib::") + name), &isDefault,
                                                      nullptr);
  };
  const DDS_DomainParticipantQos *v500 = participant("Baseline.5.0.0");
  const DDS_DomainParticipantQos *v510 = participant("Baseline.5.1.0");
  const DDS_DomainParticipantQos *v520 = participant("Baseline.5.2.0");
  const DDS_DomainParticipantQos *v530 = participant("Baseline.5.3.0");
  ASSERT_TRUE(v500 != nullptr && v510 != nullptr && v520 != nullptr && v530 != nullptr);
  // The pairs below show a value on both sides of the version that changed it. The name and the
  // receiver pool size switch between 5.0.0 and 5.1.0.
  EXPECT_STREQ(v500->participant_name.name, "[ENTITY]");
  EXPECT_EQ(v510->participant_name.name, nullptr);  // xsi:nil
  EXPECT_EQ(v500->receiver_pool.buffer_size, 9216);
  EXPECT_EQ(v510->receiver_pool.buffer_size, -2);  // LENGTH_AUTO
  // Three readings locate the change: 2048 in 5.1.0 is still 2048 in 5.2.0 and becomes 4096 in
  // 5.3.0. This shows both that a value passes through a version that does not touch it and that
  // the later one replaces it.
  EXPECT_EQ(v510->resource_limits.participant_property_string_max_length, 2048);
  EXPECT_EQ(v520->resource_limits.participant_property_string_max_length, 2048);
  EXPECT_EQ(v530->resource_limits.participant_property_string_max_length, 4096);
  EXPECT_EQ(v500->resource_limits.max_gather_destinations, 16);
  // The reader kind switches at 5.2.0 and is inherited by 5.3.0. This is the difference that
  // baselineDifferences lists for the end of the chain.
  EXPECT_EQ(v510->discovery_config.participant_message_reader_reliability_kind, DDS_RELIABLE_RELIABILITY_QOS);
  EXPECT_EQ(v520->discovery_config.participant_message_reader_reliability_kind, DDS_BEST_EFFORT_RELIABILITY_QOS);
  EXPECT_EQ(v530->discovery_config.participant_message_reader_reliability_kind, DDS_BEST_EFFORT_RELIABILITY_QOS);
  EXPECT_EQ(v510->discovery_config.default_domain_announcement_period.sec, 30);
  EXPECT_EQ(v510->discovery_config.ignore_default_domain_announcements, DDS_BOOLEAN_TRUE);
}

// ---------------------------------------------------------------------------------------------
// Generic and pattern profiles
// ---------------------------------------------------------------------------------------------

const DDS_Property_t *propertyNamed(const DDS_PropertyQosPolicy *policy, const char *name) {
  // A linear search that returns the first entry with the exact name, or null. The result points
  // into the sequence of the policy, so it is valid only as long as the QoS it came from.
  for (uint32_t i = 0; i < DDSSequence_lengthOf(&policy->value); ++i) {
    const DDS_Property_t *p = DDSSequence_elementOf(&policy->value, i);
    if (std::strcmp(p->name, name) == 0) return p;
  }
  return nullptr;
}

std::string propertyValue(const DDS_PropertyQosPolicy *policy, const char *name) {
  const DDS_Property_t *p = propertyNamed(policy, name);
  // The marker stands in for a property that does not exist. A comparison with the expected text
  // then fails and prints "<absent>", and no string is built from a null pointer.
  return p == nullptr ? std::string("<absent>") : std::string(p->value);
}

// Both fields have to match exactly; nothing is normalized. The nanoseconds are written out in
// full in the tests: 200000000 is 200 ms and 20000000 is 20 ms.
bool isDuration(const DDS_Duration_t &d, int32_t sec, uint32_t nanosec) { return d.sec == sec && d.nanosec == nanosec; }

TEST_F(QosProviderBuiltinProfiles, PatternStatusWritesReliableKeepLastTransientLocalWithTheStrictProtocol) {
  BuiltinTree tree;
  ASSERT_NE(tree.root, nullptr) << log_.text();
  DDS_Boolean isDefault = DDS_BOOLEAN_TRUE;
  // "Pattern.Status" takes its values from a long chain:
  // "Generic.KeepLastReliable.TransientLocal", "Generic.KeepLastReliable",
  // "Generic.StrictReliable", "Generic.Common" and then the baselines. A change in any of them can
  // therefore fail this test.
  const DDS_DataWriterQos *w =
      DDS_XMLQosProfile_get_datawriter_dds_qos(tree.profile("BuiltinQosLibExp::Pattern.Status"), &isDefault, "T");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(isDefault, DDS_BOOLEAN_FALSE);
  EXPECT_EQ(w->reliability.kind, DDS_RELIABLE_RELIABILITY_QOS);
  EXPECT_TRUE(isDuration(w->reliability.max_blocking_time, 5, 0));
  EXPECT_EQ(w->history.kind, DDS_KEEP_LAST_HISTORY_QOS);
  EXPECT_EQ(w->history.depth, 1);
  EXPECT_EQ(w->durability.kind, DDS_TRANSIENT_LOCAL_DURABILITY_QOS);
  // The protocol values are tested together because they work as a set: the regular heartbeat
  // every 200 ms, the fast and the late joiner heartbeat ten times as often at 20 ms, and a low
  // watermark of 10 below the high one of 25.
  const DDS_RtpsReliableWriterProtocol_t &rw = w->protocol.rtps_reliable_writer;
  EXPECT_EQ(rw.min_send_window_size, -1);
  EXPECT_EQ(rw.max_send_window_size, -1);
  EXPECT_EQ(rw.heartbeats_per_max_samples, 10);
  EXPECT_TRUE(isDuration(rw.heartbeat_period, 0, 200000000));
  EXPECT_TRUE(isDuration(rw.fast_heartbeat_period, 0, 20000000));
  EXPECT_TRUE(isDuration(rw.late_joiner_heartbeat_period, 0, 20000000));
  EXPECT_TRUE(isDuration(rw.max_nack_response_delay, 0, 0));
  EXPECT_EQ(rw.high_watermark, 25);
  EXPECT_EQ(rw.low_watermark, 10);
  EXPECT_EQ(rw.max_heartbeat_retries, 500);
  const DDS_DataReaderQos *r =
      DDS_XMLQosProfile_get_datareader_dds_qos(tree.profile("BuiltinQosLibExp::Pattern.Status"), &isDefault, "T");
  ASSERT_NE(r, nullptr);
  // The reader has to agree with the writer. In DDS a reader asking for reliable or transient
  // local data does not match a writer that offers less, so changing the kind on one side only
  // would keep the two from communicating.
  EXPECT_EQ(r->reliability.kind, DDS_RELIABLE_RELIABILITY_QOS);
  EXPECT_EQ(r->history.kind, DDS_KEEP_LAST_HISTORY_QOS);
  EXPECT_EQ(r->durability.kind, DDS_TRANSIENT_LOCAL_DURABILITY_QOS);
  // -1 is the value of LENGTH_UNLIMITED in DDS, so the reader's sample count is not capped by this
  // profile.
  EXPECT_EQ(r->resource_limits.max_samples, -1);
  EXPECT_TRUE(isDuration(r->protocol.rtps_reliable_reader.max_heartbeat_response_delay, 0, 0));
}

TEST_F(QosProviderBuiltinProfiles, SlowFlowPublishesAsynchronouslyThroughTheSlowControllerOfItsParticipant) {
  BuiltinTree tree;
  ASSERT_NE(tree.root, nullptr) << log_.text();
  DDS_XMLQosProfile *profile = tree.profile("BuiltinQosLibExp::Generic.KeepLastReliable.LargeData.SlowFlow");
  ASSERT_NE(profile, nullptr);
  DDS_Boolean isDefault = DDS_BOOLEAN_TRUE;
  const DDS_DataWriterQos *w = DDS_XMLQosProfile_get_datawriter_dds_qos(profile, &isDefault, "T");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->publish_mode.kind, DDS_ASYNCHRONOUS_PUBLISH_MODE_QOS);
  // The writer refers to its flow controller by name only. The definition is held in the
  // participant QoS of the same profile, as properties under this name, and is checked further
  // down. The name has to be the same in both places.
  EXPECT_STREQ(w->publish_mode.flow_controller_name, "dds.flow_controller.token_bucket.slow_flow");
  EXPECT_EQ(w->history.kind, DDS_KEEP_LAST_HISTORY_QOS);
  EXPECT_EQ(w->resource_limits.max_samples, -1);
  EXPECT_EQ(w->resource_limits.initial_samples, 1);
  // Both ends of the window are 10, so its size is fixed. The writer of "Pattern.Status", which
  // also descends from "Generic.StrictReliable", has -1 for both.
  EXPECT_EQ(w->protocol.rtps_reliable_writer.min_send_window_size, 10);
  EXPECT_EQ(w->protocol.rtps_reliable_writer.max_send_window_size, 10);
  // Property values are text, so numbers and booleans are compared as strings. "32768" has to
  // match character for character, and a differently written equal number would fail.
  EXPECT_EQ(propertyValue(&w->property, "dds.data_writer.history.memory_manager.fast_pool.pool_buffer_max_size"),
            "32768");
  EXPECT_EQ(propertyValue(&w->property, "dds.data_writer.history.memory_manager.java_stream.min_size"), "1000000");
  EXPECT_EQ(propertyValue(&w->property, "dds.data_writer.history.memory_manager.java_stream.trim_to_size"), "true");
  const DDS_DataReaderQos *r = DDS_XMLQosProfile_get_datareader_dds_qos(profile, &isDefault, "T");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->resource_limits.max_samples, -1);
  EXPECT_EQ(r->resource_limits.initial_samples, 1);
  EXPECT_EQ(r->reader_resource_limits.dynamically_allocate_fragmented_samples, DDS_BOOLEAN_TRUE);
  EXPECT_EQ(propertyValue(&r->property, "dds.data_reader.history.memory_manager.java_stream.min_size"), "1000000");
  EXPECT_EQ(propertyValue(&r->property, "dds.data_reader.history.memory_manager.java_stream.trim_to_size"), "true");

  const DDS_DomainParticipantQos *p = DDS_XMLQosProfile_get_participant_dds_qos(profile, &isDefault, nullptr);
  ASSERT_NE(p, nullptr);
  struct Controller {
    const char *name;
    const char *tokens;
  };
  // The participant carries all three controllers, not just the slow one its writer uses. Tokens
  // per period times bytes per token gives the rate: 8 * 8192 is 65536 bytes every 10 ms, about
  // 6.5 MB a second for slow_flow. The medium controller gets 4 times and the fast one 16 times as
  // much. The maximum equals the refill, so unused tokens do not pile up beyond one period.
  for (const Controller &c : {Controller{"fast_flow", "128"}, Controller{"medium_flow", "32"},
                              Controller{"slow_flow", "8"}}) {
    const std::string prefix = std::string("dds.flow_controller.token_bucket.") + c.name + ".token_bucket.";
    EXPECT_EQ(propertyValue(&p->property, (prefix + "max_tokens").c_str()), c.tokens) << c.name;
    EXPECT_EQ(propertyValue(&p->property, (prefix + "tokens_added_per_period").c_str()), c.tokens) << c.name;
    EXPECT_EQ(propertyValue(&p->property, (prefix + "bytes_per_token").c_str()), "8192") << c.name;
    EXPECT_EQ(propertyValue(&p->property, (prefix + "period.sec").c_str()), "0") << c.name;
    EXPECT_EQ(propertyValue(&p->property, (prefix + "period.nanosec").c_str()), "10000000") << c.name;
  }
  // Inherited from the baseline through the generic profiles.
  EXPECT_EQ(propertyValue(&p->property, kTransportProperties[0].name), "65507");
  EXPECT_EQ(p->resource_limits.participant_property_list_max_length, 45);
  EXPECT_EQ(p->resource_limits.type_object_max_serialized_length, 8192);
}

TEST_F(QosProviderBuiltinProfiles, MinimalMemoryFootprintStartsFromTheDefaultsAndDropsEveryProperty) {
  BuiltinTree tree;
  ASSERT_NE(tree.root, nullptr) << log_.text();
  DDS_XMLQosProfile *profile = tree.profile("BuiltinQosLibExp::Generic.MinimalMemoryFootprint");
  ASSERT_NE(profile, nullptr);
  DDS_Boolean isDefault = DDS_BOOLEAN_TRUE;
  const DDS_DomainParticipantQos *p = DDS_XMLQosProfile_get_participant_dds_qos(profile, &isDefault, nullptr);
  ASSERT_NE(p, nullptr);
  // The defaults bring property entries of their own, so a length of zero means the profile
  // actively empties the list. Merely setting no property would leave those entries in place.
  EXPECT_EQ(DDSSequence_lengthOf(&p->property.value), 0u);
  // The whole mask is compared, not a single bit, so enabling any further builtin transport would
  // fail here.
  EXPECT_EQ(p->transport_builtin.mask, DDS_TRANSPORTBUILTIN_UDPv4);
  const DDS_DomainParticipantResourceLimitsQosPolicy &rl = p->resource_limits;
  EXPECT_EQ(rl.local_writer_allocation.initial_count, 1);
  EXPECT_EQ(rl.local_writer_allocation.incremental_count, 1);
  EXPECT_EQ(rl.local_writer_allocation.max_count, -1);
  EXPECT_EQ(rl.flow_controller_allocation.initial_count, 4);
  EXPECT_EQ(rl.remote_participant_hash_buckets, 1);
  EXPECT_EQ(rl.max_gather_destinations, 16);
  EXPECT_EQ(rl.participant_user_data_max_length, 8);
  EXPECT_EQ(rl.writer_user_data_max_length, 16);
  EXPECT_EQ(rl.topic_data_max_length, 0);
  EXPECT_EQ(rl.participant_property_string_max_length, 0);
  EXPECT_EQ(rl.transport_info_list_max_length, 0);
  EXPECT_EQ(rl.contentfilter_property_max_length, 1);
  EXPECT_EQ(p->database.initial_weak_references, 256);
  EXPECT_EQ(p->database.max_weak_references, 1000000);
  EXPECT_TRUE(isDuration(p->database.shutdown_cleanup_period, 0, 100000000));
  EXPECT_EQ(p->discovery_config.publication_reader_resource_limits.max_samples_per_read, 1);
  EXPECT_EQ(p->discovery_config.publication_reader_resource_limits.initial_samples, 1);
  // No base: the receiver pool keeps the default, not the baselines' values.
  EXPECT_EQ(p->receiver_pool.buffer_size, -2);
  // The same two fields are those the baselines change: the root sets the pool size to 9216, and
  // 5.2.0 turns this kind to best effort. Default values in both confirm that no baseline was
  // mixed in.
  EXPECT_EQ(p->discovery_config.participant_message_reader_reliability_kind, DDS_RELIABLE_RELIABILITY_QOS);

  // Writer, reader and topic each get a few samples of the reduced limits. Initial counts and hash
  // buckets are down to 1, while reliability and history stay reliable and keep all: the saving is
  // in what is allocated up front.
  const DDS_DataWriterQos *w = DDS_XMLQosProfile_get_datawriter_dds_qos(profile, &isDefault, "T");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->reliability.kind, DDS_RELIABLE_RELIABILITY_QOS);
  EXPECT_EQ(w->history.kind, DDS_KEEP_ALL_HISTORY_QOS);
  EXPECT_EQ(w->resource_limits.initial_instances, 1);
  EXPECT_EQ(w->resource_limits.instance_hash_buckets, 1);
  const DDS_DataReaderQos *r = DDS_XMLQosProfile_get_datareader_dds_qos(profile, &isDefault, "T");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->reader_resource_limits.initial_remote_writers, 1);
  EXPECT_EQ(r->reader_resource_limits.max_samples_per_read, 1);
  EXPECT_EQ(r->reader_resource_limits.max_query_condition_filters, 0);
  const DDS_TopicQos *t = DDS_XMLQosProfile_get_topic_dds_qos(profile, &isDefault, "T");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->resource_limits.initial_samples, 1);
  EXPECT_EQ(t->resource_limits.instance_hash_buckets, 1);
}

// A selection of what the other generic and pattern profiles set or inherit.
TEST_F(QosProviderBuiltinProfiles, GenericAndPatternProfilesGiveTheirValues) {
  BuiltinTree tree;
  ASSERT_NE(tree.root, nullptr) << log_.text();
  DDS_Boolean isDefault = DDS_BOOLEAN_TRUE;
  // The three helpers share isDefault only because the getters need somewhere to write it; this
  // test does not look at it. The topic name "T" is arbitrary again.
  auto writer = [&](const char *name) {
    return DDS_XMLQosProfile_get_datawriter_dds_qos(tree.profile(name), &isDefault, "T");
  };
  auto reader = [&](const char *name) {
    return DDS_XMLQosProfile_get_datareader_dds_qos(tree.profile(name), &isDefault, "T");
  };
  auto participant = [&](const char *name) {
    return DDS_XMLQosProfile_get_participant_dds_qos(tree.profile(name), &isDefault, nullptr);
  };

  const DDS_DomainParticipantQos *monitoring = participant("BuiltinQosLib::Generic.Monitoring.Common");
  ASSERT_NE(monitoring, nullptr);
  // 35840 is 35 * 1024. The large data profile checked before has 8192 in this field, so the
  // monitoring profile raises the limit for itself; its base is "Baseline", not "Generic.Common".
  EXPECT_EQ(monitoring->resource_limits.type_object_max_serialized_length, 35840);
  EXPECT_EQ(propertyValue(&monitoring->property, "qex.monitor.create_function"), "QEXDefaultMonitor_create");

  const DDS_DomainParticipantQos *micro = participant("BuiltinQosLib::Generic.KorvaneMicroCompatibility.2.4.3");
  ASSERT_NE(micro, nullptr);
  EXPECT_EQ(micro->transport_builtin.mask, DDS_TRANSPORTBUILTIN_UDPv4);
  EXPECT_EQ(writer("BuiltinQosLib::Generic.KorvaneMicroCompatibility.2.4.3")->liveliness.kind,
            DDS_MANUAL_BY_TOPIC_LIVELINESS_QOS);
  EXPECT_EQ(reader("BuiltinQosLib::Generic.KorvaneMicroCompatibility.2.4.3")->liveliness.kind,
            DDS_MANUAL_BY_TOPIC_LIVELINESS_QOS);

  const DDS_DomainParticipantQos *other = participant("BuiltinQosLib::Generic.OtherDDSVendorCompatibility");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->wire_protocol.rtps_auto_id_kind, DDS_RTPS_AUTO_ID_FROM_UUID);
  // The maximum in both fields is how DDS writes an infinite duration, so this profile turns the
  // periodic announcement off in effect. From 5.1.0 on the baselines have 30 seconds.
  EXPECT_TRUE(isDuration(other->discovery_config.default_domain_announcement_period, 0x7FFFFFFF, 0x7FFFFFFFu));

  const DDS_DomainParticipantQos *compat = participant("BuiltinQosLib::Generic.510TransportCompatibility");
  ASSERT_NE(compat, nullptr);
  // propertyValue would give the text only. The entry itself is fetched because the propagate flag
  // matters too: this is a property the participant is meant to pass on, unlike the transport ones
  // of the baselines.
  const DDS_Property_t *kinds = propertyNamed(&compat->property, "dds.transport.use_510_compatible_locator_kinds");
  ASSERT_NE(kinds, nullptr);
  EXPECT_STREQ(kinds->value, "true");
  EXPECT_NE(kinds->propagate, 0);

  const DDS_DomainParticipantQos *security = participant("BuiltinQosLib::Generic.Security");
  ASSERT_NE(security, nullptr);
  // Two different builtin writers are sampled, the one for subscriptions and the one for
  // publications. The list length checked at the end of this group shows that the values of the
  // base survive next to them.
  EXPECT_TRUE(isDuration(security->discovery_config.subscription_writer.late_joiner_heartbeat_period, 0, 100000000));
  EXPECT_EQ(security->discovery_config.publication_writer.max_heartbeat_retries, 300);
  EXPECT_EQ(propertyValue(&security->property, "com.qex.serv.secure.library"), "zovasecurity");
  EXPECT_EQ(security->resource_limits.participant_property_list_max_length, 45);  // from Generic.Common

  const DDS_DataWriterQos *best = writer("BuiltinQosLibExp::Pattern.Streaming");
  ASSERT_NE(best, nullptr);
  EXPECT_EQ(best->reliability.kind, DDS_BEST_EFFORT_RELIABILITY_QOS);
  EXPECT_EQ(best->history.depth, 100);
  // The writer promises a sample every 4 seconds and the reader asks for one every 10. DDS matches
  // the two only if the offered deadline is not longer than the requested one, so the writer's
  // period must stay at or below the reader's.
  EXPECT_TRUE(isDuration(best->deadline.period, 4, 0));
  EXPECT_TRUE(isDuration(reader("BuiltinQosLibExp::Pattern.Streaming")->deadline.period, 10, 0));

  const DDS_DataWriterQos *throughput = writer("BuiltinQosLibExp::Generic.StrictReliable.HighThroughput");
  ASSERT_NE(throughput, nullptr);
  EXPECT_EQ(throughput->batch.enable, DDS_BOOLEAN_TRUE);
  // 30720 is 30 * 1024. A batch is sent when it reaches that size or, with little traffic, after
  // the flush delay of 10 ms.
  EXPECT_EQ(throughput->batch.max_data_bytes, 30720);
  EXPECT_TRUE(isDuration(throughput->batch.max_flush_delay, 0, 10000000));
  EXPECT_EQ(throughput->protocol.rtps_reliable_writer.max_heartbeat_retries, 1000);

  const DDS_DataWriterQos *tuning = writer("BuiltinQosLibExp::Generic.AutoTuning");
  ASSERT_NE(tuning, nullptr);
  // "Generic.AutoTuning" derives from the high throughput profile and overrides only the switch of
  // the batch. Reading the size next to it shows that inheritance works field by field: setting
  // one member of a policy does not reset the others.
  EXPECT_EQ(tuning->batch.enable, DDS_BOOLEAN_FALSE);
  EXPECT_EQ(tuning->batch.max_data_bytes, 30720);  // the rest of the batch is inherited
  // The window may move between 40 and 100 here, while the profiles tested above fix it or leave
  // it at -1. The property below belongs to the same tuning and needs the participant's
  // counterpart checked after it.
  EXPECT_EQ(tuning->protocol.rtps_reliable_writer.max_send_window_size, 100);
  EXPECT_EQ(tuning->protocol.rtps_reliable_writer.min_send_window_size, 40);
  EXPECT_EQ(propertyValue(&tuning->property, "dds.data_writer.enable_turbo_mode"), "true");
  EXPECT_EQ(propertyValue(&participant("BuiltinQosLibExp::Generic.AutoTuning")->property,
                          "dds.domain_participant.auto_throttle.enable"),
            "true");

  EXPECT_EQ(reader("BuiltinQosLibExp::Generic.StrictReliable.LowLatency")
                ->protocol.rtps_reliable_reader.heartbeat_suppression_duration.nanosec,
            0u);
  EXPECT_EQ(writer("BuiltinQosLibExp::Generic.StrictReliable.LowLatency")
                ->protocol.rtps_reliable_writer.heartbeats_per_max_samples,
            40);

  const DDS_DataWriterQos *persistent = writer("BuiltinQosLibExp::Generic.KeepLastReliable.Persistent");
  ASSERT_NE(persistent, nullptr);
  // The durability steps up along one chain: transient local, then transient, then persistent,
  // each profile deriving from the one before. Testing the last two shows that each replaces the
  // inherited kind.
  EXPECT_EQ(persistent->durability.kind, DDS_PERSISTENT_DURABILITY_QOS);
  EXPECT_EQ(persistent->durability_service.history_depth, 1);
  EXPECT_EQ(writer("BuiltinQosLibExp::Generic.KeepLastReliable.Transient")->durability.kind,
            DDS_TRANSIENT_DURABILITY_QOS);

  EXPECT_EQ(writer("BuiltinQosLibExp::Pattern.ReliableStreaming")->history.depth, 100);
  // As with the deadline, the writer's lease of 4 seconds lies below the reader's 10. DDS requires
  // the offered lease not to exceed the requested one for the two to match.
  EXPECT_TRUE(isDuration(writer("BuiltinQosLibExp::Pattern.AlarmEvent")->liveliness.lease_duration, 4, 0));
  EXPECT_TRUE(isDuration(reader("BuiltinQosLibExp::Pattern.AlarmEvent")->liveliness.lease_duration, 10, 0));
  EXPECT_EQ(writer("BuiltinQosLibExp::Pattern.AlarmStatus")->durability.kind, DDS_TRANSIENT_LOCAL_DURABILITY_QOS);
  EXPECT_EQ(reader("BuiltinQosLibExp::Pattern.LastValueCache")->durability.kind, DDS_TRANSIENT_LOCAL_DURABILITY_QOS);
  EXPECT_EQ(reader("BuiltinQosLibExp::Generic.StrictReliable")->resource_limits.max_samples, 256);
  // One flow from each of the two large data branches, strict and keep last, is tested. Together
  // with the slow flow of the earlier test, each of the three controllers is named by a writer
  // once.
  EXPECT_STREQ(writer("BuiltinQosLibExp::Generic.StrictReliable.LargeData.FastFlow")->publish_mode.flow_controller_name,
               "dds.flow_controller.token_bucket.fast_flow");
  EXPECT_STREQ(writer("BuiltinQosLibExp::Generic.KeepLastReliable.LargeData.MediumFlow")
                   ->publish_mode.flow_controller_name,
               "dds.flow_controller.token_bucket.medium_flow");
}

// ---------------------------------------------------------------------------------------------
// Written back and read again
// ---------------------------------------------------------------------------------------------

bool equalQos(DDS_XMLQos *a, DDS_XMLQos *b) {
  // The kind decides which member of qos is compared, so both objects have to agree on it first.
  // Null on either side counts as unequal, which makes an element without a counterpart a failure
  // rather than a crash.
  if (a == nullptr || b == nullptr || a->qosKind != b->qosKind) return false;
  switch (a->qosKind) {
    case DDS_XML_PARTICIPANT_QOS:
      return DDS_DomainParticipantQos_equals(&a->qos.participant, &b->qos.participant);
    case DDS_XML_TOPIC_QOS:
      return DDS_TopicQos_equals(&a->qos.topic, &b->qos.topic);
    case DDS_XML_PUBLISHER_QOS:
      return DDS_PublisherQos_equals(&a->qos.publisher, &b->qos.publisher);
    case DDS_XML_SUBSCRIBER_QOS:
      return DDS_SubscriberQos_equals(&a->qos.subscriber, &b->qos.subscriber);
    case DDS_XML_DATAWRITER_QOS:
      return DDS_DataWriterQos_equals(&a->qos.writer, &b->qos.writer);
    case DDS_XML_DATAREADER_QOS:
      return DDS_DataReaderQos_equals(&a->qos.reader, &b->qos.reader);
    default:
      // A kind without a comparison of its own is unequal even to itself. Participant factory QoS
      // or a newly added kind would thus fail the tests until a case is written for it.
      return false;
  }
}

// Expects other (the row's profile read another way) to have the row's base and the QoS elements of
// original, element for element; adds the elements compared to *compared.
void expectSameProfile(const ProfileRow &row, DDS_XMLObject *original, DDS_XMLObject *other, int *compared,
                       const std::string &log) {
  // The fatal assertions leave only this function, and the caller moves on to its next row. The
  // skipped elements are then absent from *compared, so the caller's total falls short as well.
  ASSERT_NE(original, nullptr) << row.name;
  ASSERT_NE(other, nullptr) << row.name;
  DDS_XMLObject *base = DDS_XMLObject_get_base(other);
  if (row.base == nullptr) {
    EXPECT_EQ(base, nullptr) << row.name;
  } else {
    ASSERT_NE(base, nullptr) << row.name;
    EXPECT_EQ(qualifiedName(base), row.base) << row.name;
  }
  // Equal counts are a precondition of the loop, which tests only e for its end. With fewer
  // children in other, f would run out first and be passed on as null.
  ASSERT_EQ(DDS_XMLObject_get_child_count(other), DDS_XMLObject_get_child_count(original)) << row.name;
  DDS_XMLObject *e = DDS_XMLObject_get_first_child(original);
  DDS_XMLObject *f = DDS_XMLObject_get_first_child(other);
  for (; e != nullptr; e = DDS_XMLObject_get_next_sibling(e), f = DDS_XMLObject_get_next_sibling(f)) {
    EXPECT_STREQ(DDS_XMLObject_get_tag_name(e), DDS_XMLObject_get_tag_name(f)) << row.name;
    // The cast assumes that the children of a profile are QoS elements. equalQos also compares
    // their kinds, so an equal tag with a different kind would still be reported.
    EXPECT_TRUE(equalQos(reinterpret_cast<DDS_XMLQos *>(e), reinterpret_cast<DDS_XMLQos *>(f)))
        << row.name << " " << DDS_XMLObject_get_tag_name(e) << "\n" << log;
    // The total lets the callers show that the loop did real work: two empty profiles would also
    // count as equal.
    ++*compared;
  }
}

// Each built-in profile, saved, is read again under a library of its own in the same tree: it keeps
// its base (written qualified), and each of its QoS elements gives the QoS of the original.
TEST_F(QosProviderBuiltinProfiles, EveryQosElementSavesAndReadsBackEqualUnderANewLibrary) {
  BuiltinTree tree;
  ASSERT_NE(tree.root, nullptr) << log_.text();
  std::string text = "<dds>\n<qos_library name=\"Reloaded\">\n";
  for (const ProfileRow &row : kProfiles) {
    // A new buffer for each profile keeps the texts separate, and the failed flag is checked
    // before the text is used, so a profile that was not written completely stops the test here
    // instead of causing a confusing parse error later.
    SaveBuffer out(1, 1 << 20);
    DDS_XMLQosProfile_save(reinterpret_cast<DDS_XMLObject *>(tree.profile(row.name)), &out.context);
    ASSERT_FALSE(out.context.failed) << row.name;
    // Profile names are unique across the two libraries, so they stay unique in one.
    text += out.text();
  }
  text += "</qos_library>\n</dds>\n";
  log_.clear();
  // The text is parsed into the tree that still holds the originals. The saved profiles name their
  // bases with the library, as in "BuiltinQosLib::Baseline", and those names can be resolved only
  // where the built-in libraries are present.
  DDS_XMLObject *joined = XmlQosParser_parseString(tree.parser, text.c_str(), tree.root);
  // A parse that continues a tree returns the root it was given. Any other pointer would mean
  // failure or a second tree that BuiltinTree does not know and would not free.
  ASSERT_EQ(joined, tree.root) << log_.text() << text;

  int compared = 0;
  for (const ProfileRow &row : kProfiles) {
    // Cuts the library off at the first colon and skips both characters of the separator:
    // "BuiltinQosLib::Baseline.Root" gives "Baseline.Root", looked up as
    // "Reloaded::Baseline.Root". It relies on every name in kProfiles being qualified.
    const std::string profileName = std::strchr(row.name, ':') + 2;
    expectSameProfile(row, tree.object(row.name), tree.object(("Reloaded::" + profileName).c_str()), &compared,
                      log_.text());
  }
  // Every QoS element the two documents hold.
  EXPECT_EQ(compared, 65);
}

// The loading reads no document type definition for the two documents: both are valid against it
// (checked here), and the tree parsed with it holds the same profiles with the same bases and the
// same QoS, element for element. The loading's parse does not check against the DTD: an undeclared
// attribute, refused with it, passes without.
TEST_F(QosProviderBuiltinProfiles, TheDocumentsAreValidAndGiveTheSameTreeWithTheDocumentTypeDefinition) {
  // Each tree has a parser of its own, and both must exist at once because the profiles are
  // compared pairwise. The only difference between them is the parse function chosen by the
  // constructor argument.
  BuiltinTree loaded;
  BuiltinTree validated(true);
  ASSERT_NE(loaded.root, nullptr) << log_.text();
  ASSERT_NE(validated.root, nullptr) << log_.text();
  int compared = 0;
  for (const ProfileRow &row : kProfiles) {
    expectSameProfile(row, validated.object(row.name), loaded.object(row.name), &compared, log_.text());
  }
  EXPECT_EQ(compared, 65);

  // The counter-example keeps the comparison above meaningful. If both parse functions ignored the
  // DTD, the two trees would be equal as well, and the claim of validity would rest on nothing.
  const char *undeclared[] = {"<dds><qos_library name=\"L\" colour=\"blue\"><qos_profile name=\"P\"/>"
                              "</qos_library></dds>"};
  DDS_XMLParser *parser = XmlQosParser_create();
  ASSERT_NE(parser, nullptr);
  log_.clear();
  EXPECT_EQ(DDS_XMLParser_parse_from_string(parser, nullptr, 0, undeclared, 1, nullptr), nullptr);
  // The log is cleared just before the parse and has to name the attribute. This ties the refusal
  // to "colour" and rules out that some other error made the parse return null.
  EXPECT_TRUE(log_.contains("colour")) << log_.text();
  // The same text goes to the same parser, so only the function differs. It also shows that the
  // parser remains usable after a refused document.
  DDS_XMLObject *unchecked = DDS_XMLParser_parse_builtin_stringI(parser, undeclared, 1, nullptr);
  EXPECT_NE(unchecked, nullptr) << log_.text();
  XmlQosParser_freeTree(parser, unchecked);
  XmlQosParser_destroy(parser);
}

// The pieces of each document join into one complete profile document each, with the root element's
// attributes; every piece is non-empty and neither document sets participant factory QoS.
TEST_F(QosProviderBuiltinProfiles, EachDocumentIsACompleteProfileDocument) {
  for (int doc = 0; doc < 2; ++doc) {
    const char *const *pieces = doc == 0 ? DDS_XMLBuiltinProfiles_g_rootDocument : DDS_XMLBuiltinProfiles_g_libraryDocument;
    const int32_t count =
        doc == 0 ? DDS_XMLBuiltinProfiles_g_rootDocumentPieceCount : DDS_XMLBuiltinProfiles_g_libraryDocumentPieceCount;
    // The pieces are joined before searching because a tag may run across the border between two
    // of them. The expected header includes its line breaks and indentation, so the search is
    // sensitive to layout too.
    std::string text;
    for (int32_t i = 0; i < count; ++i) {
      ASSERT_NE(pieces[i], nullptr);
      EXPECT_GT(std::strlen(pieces[i]), 0u);
      text += pieces[i];
    }
    EXPECT_NE(text.find("<dds xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
                        "     xsi:noNamespaceSchemaLocation=\"../schema/qex_dds_qos_profiles.xsd\"\n"
                        "     version=\"5.3.0\">"),
              std::string::npos);
    EXPECT_NE(text.find("<qos_library name=\"BuiltinQosLib\">"), std::string::npos);
    EXPECT_EQ(text.find("participant_factory_qos"), std::string::npos);
    // The root document stands alone; the library document needs it first, since its first
    // profile derives from the root baseline.
    DDS_XMLParser *parser = XmlQosParser_create();
    ASSERT_NE(parser, nullptr);
    log_.clear();
    DDS_XMLObject *root = XmlQosParser_parseString(parser, text.c_str());
    // The parser is new in each round, so nothing left from the root document can help the library
    // document. Its failure has to name "Baseline.Root" in the log, which shows that the
    // unresolved base is the reason.
    if (doc == 0) {
      EXPECT_NE(root, nullptr) << log_.text();
    } else {
      EXPECT_EQ(root, nullptr);
      EXPECT_TRUE(log_.contains("Baseline.Root")) << log_.text();
    }
    // In the round of the library document root is null at this point, so the call relies on
    // XmlQosParser_freeTree accepting null.
    XmlQosParser_freeTree(parser, root);
    XmlQosParser_destroy(parser);
  }
}

// With heap monitoring on from the start, the parse of both documents, the QoS of every kind of
// every profile and the freeing of the tree and the parser leave no monitored block.
TEST_F(QosProviderBuiltinProfiles, FreeingTheTreeLeavesNoMonitoredBlock) {
  // Monitoring has to be on before the first allocation, or blocks allocated earlier and freed
  // later would upset the count. The result is asserted because the rest of the test means nothing
  // without it.
  ASSERT_EQ(QEXOsapiHeap_enableMonitoring(), 1) << "blocks were allocated before the test";
  {
    // The tree lives in a block of its own so that its destructor has run before the blocks are
    // counted below.
    BuiltinTree tree;
    ASSERT_NE(tree.root, nullptr) << log_.text();
    // Guards against an empty success: if the monitor recorded nothing, the final count of zero
    // would hold without any freeing. More than 1000 blocks in use shows that the parse is really
    // being tracked.
    EXPECT_GT(heapBlocksInUse(), 1000);
    DDS_Boolean isDefault = DDS_BOOLEAN_TRUE;
    for (const ProfileRow &row : kProfiles) {
      DDS_XMLQosProfile *profile = tree.profile(row.name);
      ASSERT_NE(profile, nullptr) << row.name;
      // Asking for every kind makes the profiles work out their resolved QoS, so the memory for
      // that is part of the check. The test finalizes none of the results: they belong to the tree
      // and have to disappear with it.
      EXPECT_NE(DDS_XMLQosProfile_get_participant_dds_qos(profile, &isDefault, nullptr), nullptr) << row.name;
      EXPECT_NE(DDS_XMLQosProfile_get_topic_dds_qos(profile, &isDefault, "T"), nullptr) << row.name;
      EXPECT_NE(DDS_XMLQosProfile_get_publisher_dds_qos(profile, &isDefault, nullptr), nullptr) << row.name;
      EXPECT_NE(DDS_XMLQosProfile_get_subscriber_dds_qos(profile, &isDefault, nullptr), nullptr) << row.name;
      EXPECT_NE(DDS_XMLQosProfile_get_datawriter_dds_qos(profile, &isDefault, "T"), nullptr) << row.name;
      EXPECT_NE(DDS_XMLQosProfile_get_datareader_dds_qos(profile, &isDefault, "T"), nullptr) << row.name;
    }
  }
  EXPECT_EQ(heapBlocksInUse(), 0);
  // Monitoring is a process-wide setting, so it is switched off again for the tests that run after
  // this one.
  QEXOsapiHeap_disableMonitoring();
}

}  // namespace
