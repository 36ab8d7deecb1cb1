// The QoS provider object and its single-element operations: creation and the policy copy,
// listings (owned and lent sequences), type codes by library, loading, saving and unloading
// elements by full name, and the tree's consistency when elements go away.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/tests/save_buffer.h"
#include "api/tests/xml/qos_provider_support.h"
#include "api/tests/xml/xml_parser_fixture.h"
#include "api/xml/xml_dds.h"
#include "api/xml/xml_domain.h"
#include "api/xml/xml_endpoint_config.h"
#include "platform/tests/heap_failure.h"
#include "korvane/dds_string.h"

namespace {

using korvane::test::heapBlocksInUse;
using korvane::test::profileDocument;
using korvane::test::ProviderEnvironment;
using korvane::test::SaveBuffer;
using korvane::test::setStrings;

const bool g_monitoring = QEXOsapiHeap_enableMonitoring() == 1;

const char *const kUserDocument =
    "<dds>\n"
    "<qos_library name=\"Lib\">\n"
    "  <qos_profile name=\"Base\" is_default_qos=\"true\">\n"
    "    <participant_qos><participant_name><name>base</name></participant_name></participant_qos>\n"
    "    <datawriter_qos><history><depth>7</depth></history></datawriter_qos>\n"
    "  </qos_profile>\n"
    "  <qos_profile name=\"Derived\" base_name=\"Base\">\n"
    "    <datawriter_qos><history><kind>KEEP_ALL_HISTORY_QOS</kind></history></datawriter_qos>\n"
    "  </qos_profile>\n"
    "</qos_library>\n"
    "<qos_library name=\"Other\"/>\n"
    "<type_library name=\"Types\">\n"
    "  <struct name=\"Point\"><member name=\"x\" type=\"int32\"/></struct>\n"
    "</type_library>\n"
    "</dds>\n";

class QosProviderElement : public ProviderEnvironment {
 protected:
  DDS_QosProvider *loaded(const char *document = kUserDocument) {
    write("work/USER_QOS_PROFILES.xml", document);
    DDS_QosProvider *p = provider();
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(DDS_QosProvider_load_profilesI(p, DDS_BOOLEAN_FALSE), DDS_RETCODE_OK) << log_.text();
    return p;
  }
  std::string saved(DDS_QosProvider *p, const char *name, DDS_ReturnCode_t expected = DDS_RETCODE_OK) {
    SaveBuffer buffer;
    EXPECT_EQ(DDS_QosProvider_save_xml_element(p, &buffer.context, name), expected) << name;
    return buffer.text();
  }
  DDS_XMLDds *dds(DDS_QosProvider *p) { return DDS_XMLDds_narrowI(DDS_QosProvider_get_xml_root(p)); }
};

TEST_F(QosProviderElement, NewProviderHoldsItsPolicyAndNoTree) {
  DDS_ProfileQosPolicy policy;
  DDS_ProfileQosPolicy_get_default(&policy);
  setStrings(&policy.url_profile, {"a.xml", "b.xml"});
  policy.ignore_user_profile = DDS_BOOLEAN_TRUE;
  DDS_QosProvider *p = provider(&policy);
  ASSERT_NE(p, nullptr);
  EXPECT_NE(DDS_QosProvider_get_xml_parser(p), nullptr);
  EXPECT_EQ(DDS_QosProvider_get_xml_root(p), nullptr);
  DDS_ProfileQosPolicy out;
  DDS_ProfileQosPolicy_get_default(&out);
  DDS_QosProvider_get_profile_qos(p, &out);
  EXPECT_TRUE(DDS_ProfileQosPolicy_equals(&out, &policy));
  EXPECT_EQ(DDS_QosProvider_new(nullptr), nullptr);
  EXPECT_TRUE(log_.contains("profileQosPolicy == (0)")) << log_.text();
  DDS_ProfileQosPolicy_finalize(&out);
  DDS_ProfileQosPolicy_finalize(&policy);
}

// A set whose copy fails at any allocation keeps the provider's whole old policy.
TEST_F(QosProviderElement, FailedPolicySetKeepsTheOldPolicy) {
  DDS_ProfileQosPolicy old;
  DDS_ProfileQosPolicy_get_default(&old);
  setStrings(&old.url_profile, {"old1.xml", "old2.xml"});
  setStrings(&old.string_profile, {"<dds/>"});
  DDS_QosProvider *p = provider(&old);
  ASSERT_NE(p, nullptr);
  DDS_ProfileQosPolicy next;
  DDS_ProfileQosPolicy_get_default(&next);
  setStrings(&next.url_profile, {"new1.xml", "new2.xml", "new3.xml"});
  setStrings(&next.string_profile, {"<dds>", "</dds>"});
  setStrings(&next.string_profile_dtd, {"<!ELEMENT dds ANY>"});
  next.ignore_resource_profile = DDS_BOOLEAN_TRUE;
  DDS_ProfileQosPolicy out;
  DDS_ProfileQosPolicy_get_default(&out);
  bool setOnce = false;
  for (int64_t n = 0; !setOnce; ++n) {
    QEXOsapiHeap_setFailureCountdown(n);
    DDS_QosProvider_set_profile_qos(p, &next);
    const bool injected = QEXOsapiHeap_getFailureCountdown() == -1;
    QEXOsapiHeap_setFailureCountdown(-1);
    DDS_QosProvider_get_profile_qos(p, &out);
    if (injected) {
      ASSERT_TRUE(DDS_ProfileQosPolicy_equals(&out, &old)) << "step " << n;
    } else {
      setOnce = true;
      EXPECT_TRUE(DDS_ProfileQosPolicy_equals(&out, &next)) << "step " << n;
    }
  }
  DDS_ProfileQosPolicy_finalize(&out);
  DDS_ProfileQosPolicy_finalize(&next);
  DDS_ProfileQosPolicy_finalize(&old);
}

TEST_F(QosProviderElement, ProfileListingUsesTheDefaultProfilesLibrary) {
  DDS_QosProvider *p = loaded();
  DDS_StringSeq seq;
  EXPECT_EQ(DDS_QosProvider_set_default_library(p, "Lib"), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_QosProvider_get_qos_profiles(p, &seq, nullptr), DDS_RETCODE_ERROR);
  EXPECT_TRUE(log_.contains("ERROR: Profile library 'NULL(default)' not found")) << log_.text();
  ASSERT_EQ(DDS_QosProvider_set_default_profile(p, "Lib", "Derived"), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_QosProvider_get_qos_profiles(p, &seq, nullptr), DDS_RETCODE_OK);
  EXPECT_EQ(korvane::test::names(&seq), (std::vector<std::string>{"Base", "Derived"}));
  EXPECT_EQ(DDS_QosProvider_get_qos_profiles(p, &seq, "Other"), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_StringSeq_get_length(&seq), 0);
  EXPECT_EQ(DDS_QosProvider_get_qos_profiles(p, &seq, "lib"), DDS_RETCODE_ERROR);
  EXPECT_EQ(DDS_QosProvider_get_type_libraries(p, &seq), DDS_RETCODE_OK);
  EXPECT_EQ(korvane::test::names(&seq), std::vector<std::string>{"Types"});
  DDS_StringSeq_finalize(&seq);
}

// A lent sequence gets a name only when it fits the lent string; a longer one is refused and
// nothing is written past the lender's strings.
TEST_F(QosProviderElement, LentSequenceOfShortStringsIsRefused) {
  DDS_QosProvider *p = loaded();
  std::vector<std::string> storage(4, std::string(5, 'x'));
  char *buffer[4];
  for (int i = 0; i < 4; ++i) buffer[i] = storage[i].data();
  DDS_StringSeq seq;
  ASSERT_TRUE(DDS_StringSeq_loan_contiguous(&seq, buffer, 0, 4));
  EXPECT_EQ(DDS_QosProvider_get_qos_profile_libraries(p, &seq), DDS_RETCODE_OUT_OF_RESOURCES);
  EXPECT_EQ(DDS_StringSeq_get_length(&seq), 0);
  EXPECT_TRUE(log_.contains("BuiltinQosLib")) << log_.text();
  for (const std::string &s : storage) EXPECT_EQ(s.size(), 5u);
  // Long enough strings are filled.
  std::vector<std::string> wide(4, std::string(40, 'x'));
  for (int i = 0; i < 4; ++i) buffer[i] = wide[i].data();
  DDS_StringSeq lent;
  ASSERT_TRUE(DDS_StringSeq_loan_contiguous(&lent, buffer, 0, 4));
  ASSERT_EQ(DDS_QosProvider_get_qos_profile_libraries(p, &lent), DDS_RETCODE_OK);
  EXPECT_EQ(korvane::test::names(&lent), (std::vector<std::string>{"BuiltinQosLib", "BuiltinQosLibExp", "Lib", "Other"}));
}

TEST_F(QosProviderElement, TypeCodesByLibrary) {
  DDS_QosProvider *p = loaded();
  DDS_TypeCode *point = DDS_QosProvider_get_typecode_from_type_library(p, "Types", "Point");
  ASSERT_NE(point, nullptr) << log_.text();
  DDS_ExceptionCode_t ex = 0;
  EXPECT_STREQ(DDS_TypeCode_name(point, &ex), "Point");
  log_.clear();
  EXPECT_EQ(DDS_QosProvider_get_typecode_from_type_library(p, "Lib", "Base"), nullptr);
  EXPECT_TRUE(log_.contains("ERROR: Type 'Lib::Base' not found")) << log_.text();
  log_.clear();
  EXPECT_EQ(DDS_QosProvider_get_typecode_from_type_library(p, "Types", "Missing"), nullptr);
  EXPECT_TRUE(log_.contains("ERROR: Type 'Types::Missing' not found")) << log_.text();
  EXPECT_EQ(DDS_QosProvider_get_typecode_from_type_library(p, nullptr, "Point"), nullptr);
  EXPECT_TRUE(log_.contains("ERROR: library not found")) << log_.text();
  ASSERT_EQ(DDS_QosProvider_set_default_library(p, "Lib"), DDS_RETCODE_OK);
}

TEST_F(QosProviderElement, LoadSaveAndUnloadAProfileByItsFullName) {
  ASSERT_TRUE(g_monitoring);
  DDS_QosProvider *p = loaded();
  const char *name = nullptr;
  const char *text = "<qos_profile name=\"Added\"><datareader_qos><history><depth>3</depth></history></datareader_qos></qos_profile>";
  ASSERT_EQ(DDS_QosProvider_load_xml_element(p, &name, "Lib", text), DDS_RETCODE_OK) << log_.text();
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "Lib::Added");
  EXPECT_EQ(profiles(p, "Lib"), (std::vector<std::string>{"Base", "Derived", "Added"}));
  DDS_DataReaderQos reader;
  DDS_DataReaderQos_initialize(&reader);
  ASSERT_EQ(DDS_QosProvider_get_datareader_qos_from_profile(p, &reader, "Lib", "Added", nullptr), DDS_RETCODE_OK);
  EXPECT_EQ(reader.history.depth, 3);
  DDS_DataReaderQos_finalize(&reader);
  const std::string savedText = saved(p, "Lib::Added");
  EXPECT_NE(savedText.find("<qos_profile name=\"Added\""), std::string::npos) << savedText;
  EXPECT_NE(savedText.find("<depth>3</depth>"), std::string::npos) << savedText;

  // A second load of the same text fails and leaves the library as it was.
  const char *again = "unchanged";
  EXPECT_EQ(DDS_QosProvider_load_xml_element(p, &again, "Lib", text), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_STREQ(again, "unchanged");
  EXPECT_EQ(profiles(p, "Lib"), (std::vector<std::string>{"Base", "Derived", "Added"}));

  EXPECT_EQ(DDS_QosProvider_unload_xml_element(p, "Lib::Added"), DDS_RETCODE_OK);
  EXPECT_EQ(profiles(p, "Lib"), (std::vector<std::string>{"Base", "Derived"}));
  // Further cycles leave what the first left: the parser keeps only the state of its last parse,
  // and a name index keeps the levels it once grew to: the node pool of a level (four blocks) comes
  // with the level's first node, and its nodes draw levels at random up to about log2 of its size,
  // so some cycles add a few levels (up to 18 blocks in 30 runs). A leak of one block per cycle
  // would show 200.
  const int64_t blocksAfterFirst = heapBlocksInUse();
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(DDS_QosProvider_load_xml_element(p, &name, "Lib", text), DDS_RETCODE_OK);
    ASSERT_EQ(DDS_QosProvider_unload_xml_element(p, "Lib::Added"), DDS_RETCODE_OK);
  }
  EXPECT_LE(heapBlocksInUse() - blocksAfterFirst, 48);
  EXPECT_EQ(DDS_QosProvider_unload_xml_element(p, "Lib::Added"), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_QosProvider_unload_xml_element(p, ""), DDS_RETCODE_BAD_PARAMETER);
}

TEST_F(QosProviderElement, ParentNamesAndMissingParents) {
  DDS_QosProvider *p = loaded();
  const char *name = nullptr;
  EXPECT_EQ(DDS_QosProvider_load_xml_element(p, &name, "::Lib", "<qos_profile name=\"X\"/>"),
            DDS_RETCODE_BAD_PARAMETER);
  EXPECT_TRUE(log_.contains("ERROR: ::Lib not found")) << log_.text();
  EXPECT_EQ(DDS_QosProvider_load_xml_element(p, &name, "Nowhere", "<qos_profile name=\"X\"/>"),
            DDS_RETCODE_BAD_PARAMETER);
  ASSERT_EQ(DDS_QosProvider_load_xml_element(p, &name, "::", "<qos_library name=\"New\"/>"), DDS_RETCODE_OK)
      << log_.text();
  EXPECT_STREQ(name, "New");
  // Below "types" without a types element: the text goes below the root.
  ASSERT_EQ(DDS_QosProvider_load_xml_element(p, &name, "types", "<qos_library name=\"ViaTypes\"/>"), DDS_RETCODE_OK)
      << log_.text();
  EXPECT_STREQ(name, "ViaTypes");
  EXPECT_EQ(saved(p, "types", DDS_RETCODE_BAD_PARAMETER), "");
  const std::string whole = saved(p, "");
  EXPECT_NE(whole.find("<qos_library name=\"ViaTypes\""), std::string::npos) << whole;
  // Nothing loaded: no parent.
  DDS_QosProvider_finalize_profilesI(p);
  EXPECT_EQ(DDS_QosProvider_load_xml_element(p, &name, "", "<qos_library name=\"N\"/>"), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_QosProvider_get_xml_root(p), nullptr);
}

// The returned name is that of the element the text continued, not of the parent's last child.
TEST_F(QosProviderElement, ContinuedLibraryGivesItsOwnName) {
  DDS_QosProvider *p = loaded();
  const char *name = nullptr;
  ASSERT_EQ(DDS_QosProvider_load_xml_element(p, &name, "", "<qos_library name=\"Lib\"><qos_profile name=\"More\"/></qos_library>"),
            DDS_RETCODE_OK)
      << log_.text();
  EXPECT_STREQ(name, "Lib");
  EXPECT_EQ(profiles(p, "Lib"), (std::vector<std::string>{"Base", "Derived", "More"}));
}

// The wrapper names the parent with its name escaped.
TEST_F(QosProviderElement, ParentNameIsEscapedInTheWrapper) {
  DDS_QosProvider *p = loaded("<dds><qos_library name=\"a&amp;&quot;b\"/></dds>");
  const char *name = nullptr;
  ASSERT_EQ(DDS_QosProvider_load_xml_element(p, &name, "a&\"b", "<qos_profile name=\"P\"/>"), DDS_RETCODE_OK)
      << log_.text();
  EXPECT_STREQ(name, "a&\"b::P");
}

// Unloading the default profile clears the root's record; the default getters then answer null.
TEST_F(QosProviderElement, UnloadingTheDefaultProfileClearsItsRecord) {
  DDS_QosProvider *p = loaded(
      "<dds><qos_library name=\"Lib\">"
      "<qos_profile name=\"Def\" is_default_qos=\"true\" is_default_participant_factory_profile=\"true\">"
      "<participant_qos><participant_name><name>def</name></participant_name></participant_qos>"
      "<participant_factory_qos><entity_factory><autoenable_created_entities>false</autoenable_created_entities>"
      "</entity_factory></participant_factory_qos>"
      "</qos_profile></qos_library></dds>");
  ASSERT_NE(DDS_QosProvider_get_default_participant_qos(p), nullptr);
  ASSERT_NE(DDS_QosProvider_get_default_participant_factory_qos(p, nullptr), nullptr);
  EXPECT_EQ(DDS_QosProvider_unload_xml_element(p, "Lib::Def"), DDS_RETCODE_OK);
  EXPECT_EQ(dds(p)->defaultQosObject, nullptr);
  EXPECT_EQ(dds(p)->defaultParticipantFactoryObject, nullptr);
  EXPECT_EQ(DDS_QosProvider_get_default_participant_qos(p), nullptr);
  EXPECT_EQ(DDS_QosProvider_get_default_participant_factory_qos(p, nullptr), nullptr);
  // A whole library holding the default goes the same way.
  const char *name = nullptr;
  ASSERT_EQ(DDS_QosProvider_load_xml_element(p, &name, "Lib", "<qos_profile name=\"D2\" is_default_qos=\"true\"/>"),
            DDS_RETCODE_OK);
  EXPECT_NE(dds(p)->defaultQosObject, nullptr);
  EXPECT_EQ(DDS_QosProvider_unload_xml_element(p, "Lib"), DDS_RETCODE_OK);
  EXPECT_EQ(dds(p)->defaultQosObject, nullptr);
  EXPECT_EQ(DDS_QosProvider_get_default_participant_qos(p), nullptr);
}

// An element others derive from stays: the unload is refused, naming one dependent, and the
// derived profile's getter and save still work.
TEST_F(QosProviderElement, UnloadingABaseIsRefused) {
  DDS_QosProvider *p = loaded();
  EXPECT_EQ(DDS_QosProvider_unload_xml_element(p, "Lib::Base"), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_TRUE(log_.contains("cannot unload 'Lib::Base': 'Lib::Derived")) << log_.text();
  DDS_DataWriterQos writer;
  DDS_DataWriterQos_initialize(&writer);
  ASSERT_EQ(DDS_QosProvider_get_datawriter_qos_from_profile(p, &writer, "Lib", "Derived", nullptr), DDS_RETCODE_OK);
  EXPECT_EQ(writer.history.depth, 7);
  EXPECT_EQ(writer.history.kind, DDS_KEEP_ALL_HISTORY_QOS);
  DDS_DataWriterQos_finalize(&writer);
  const std::string text = saved(p, "Lib::Derived");
  EXPECT_NE(text.find("base_name=\"Lib::Base\""), std::string::npos) << text;
  // Once the dependent is gone the base goes too; a whole subtree holding both goes at once.
  EXPECT_EQ(DDS_QosProvider_unload_xml_element(p, "Lib::Derived"), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_QosProvider_unload_xml_element(p, "Lib::Base"), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_QosProvider_unload_xml_element(p, "Types"), DDS_RETCODE_OK);
}

TEST_F(QosProviderElement, UnloadingTheLibraryOfAnOutsideBaseIsRefused) {
  DDS_QosProvider *p = loaded();
  const char *name = nullptr;
  ASSERT_EQ(DDS_QosProvider_load_xml_element(p, &name, "Other", "<qos_profile name=\"Far\" base_name=\"Lib::Derived\"/>"),
            DDS_RETCODE_OK)
      << log_.text();
  EXPECT_EQ(DDS_QosProvider_unload_xml_element(p, "Lib"), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_TRUE(log_.contains("'Other::Far' refers to it")) << log_.text();
  EXPECT_EQ(profiles(p, "Lib"), (std::vector<std::string>{"Base", "Derived"}));
}

// A register type's type code and a writer's topic name live in other elements: those stay
// while the references exist.
TEST_F(QosProviderElement, UnloadingWhatRegisterTypesAndWritersReferToIsRefused) {
  DDS_QosProvider *p = loaded(
      "<dds>\n"
      "<type_library name=\"TL\"><struct name=\"Shape\"><member name=\"x\" type=\"int32\"/></struct></type_library>\n"
      "<domain_library name=\"Domains\">\n"
      "  <domain name=\"D\" domain_id=\"3\">\n"
      "    <register_type name=\"ShapeType\" type_ref=\"TL::Shape\"/>\n"
      "    <topic name=\"Square\" register_type_ref=\"ShapeType\"/>\n"
      "  </domain>\n"
      "</domain_library>\n"
      "<domain_participant_library name=\"Apps\">\n"
      "  <domain_participant name=\"App\" domain_ref=\"Domains::D\">\n"
      "    <publisher name=\"Pub\"><data_writer name=\"W\" topic_ref=\"Square\"/></publisher>\n"
      "  </domain_participant>\n"
      "</domain_participant_library>\n"
      "</dds>\n");
  DDS_XMLObject *root = DDS_QosProvider_get_xml_root(p);
  auto *registerType = DDS_XMLRegisterType_narrow(DDS_XMLObject_lookup(root, "Domains::D::ShapeType"));
  ASSERT_NE(registerType, nullptr) << log_.text();
  ASSERT_NE(DDS_XMLRegisterType_get_type_code(registerType), nullptr) << log_.text();
  auto *writer = DDS_XMLDataWriter_narrow(DDS_XMLObject_lookup(root, "Apps::App::Pub::W"));
  ASSERT_NE(writer, nullptr) << log_.text();
  ASSERT_STREQ(DDS_XMLDataWriter_get_xml_topic_name(writer), "Square");

  EXPECT_EQ(DDS_QosProvider_unload_xml_element(p, "TL"), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_TRUE(log_.contains("'Domains::D::ShapeType' refers to it")) << log_.text();
  EXPECT_EQ(DDS_QosProvider_unload_xml_element(p, "Domains"), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_TRUE(log_.contains("'Apps::App::Pub::W' refers to it")) << log_.text();
  // Both still answer.
  EXPECT_NE(DDS_XMLRegisterType_get_type_code(registerType), nullptr);
  EXPECT_STREQ(DDS_XMLDataWriter_get_xml_topic_name(writer), "Square");
  // Dependents first, then what they referred to.
  EXPECT_EQ(DDS_QosProvider_unload_xml_element(p, "Apps"), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_QosProvider_unload_xml_element(p, "Domains"), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_QosProvider_unload_xml_element(p, "TL::Shape"), DDS_RETCODE_OK);
}

// A failed element load restores the default records its parse had set, and removes what it added.
TEST_F(QosProviderElement, FailedLoadRestoresTheDefaultRecords) {
  DDS_QosProvider *p = loaded();
  DDS_XMLObject *before = dds(p)->defaultQosObject;
  ASSERT_NE(before, nullptr);
  const char *name = nullptr;
  EXPECT_EQ(DDS_QosProvider_load_xml_element(p, &name, "Lib",
                                             "<qos_profile name=\"New\" is_default_qos=\"true\"/>"
                                             "<qos_profile name=\"Bad\"><nonsense/></qos_profile>"),
            DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(dds(p)->defaultQosObject, before);
  EXPECT_EQ(profiles(p, "Lib"), (std::vector<std::string>{"Base", "Derived"}));
  ASSERT_NE(DDS_QosProvider_get_default_participant_qos(p), nullptr);
}

// Every allocation of an element load fails once in turn: each failure leaves the tree as it
// was and nothing allocated; then the load succeeds. (The parser may drop or rebuild its checked
// definition between parses, so the count may fall. It may also rise a little: the name indexes'
// per-level node pools keep the chunks they grew to, and a node's level is drawn at random, so
// their high-water mark differs from run to run. kPoolSlack bounds that; a block lost per failed
// step would pass it within a few dozen of the fourteen hundred steps, and the provider's deletion
// frees everything.)
constexpr int64_t kPoolSlack = 64;

// Loads text under parent with each allocation failed once in turn until a load runs with none
// failed. A load that succeeded with a failed allocation is taken out again (through unload);
// after every failed load, check runs and the saved tree is the one before the sweep, with at most
// kPoolSlack more blocks. Gives the number of failed loads.
template <typename Unload, typename Check>
int sweepElementLoad(DDS_QosProvider *p, const char *parent, const char *text, const char **name, Unload unload,
                     Check check) {
  SaveBuffer reference;
  EXPECT_EQ(DDS_QosProvider_save_xml_element(p, &reference.context, ""), DDS_RETCODE_OK);
  const int64_t before = heapBlocksInUse();
  int failures = 0;
  for (int64_t n = 0;; ++n) {
    DDS_ReturnCode_t rc = DDS_RETCODE_OK;
    const bool injected =
        korvane::test::failAllocation(n, [&] { rc = DDS_QosProvider_load_xml_element(p, name, parent, text); });
    if (rc == DDS_RETCODE_OK && !injected) {
      return failures;
    }
    if (rc == DDS_RETCODE_OK) {
      unload();
      continue;
    }
    ++failures;
    check(n);
    SaveBuffer now;
    EXPECT_EQ(DDS_QosProvider_save_xml_element(p, &now.context, ""), DDS_RETCODE_OK);
    EXPECT_EQ(now.text(), reference.text()) << "step " << n;
    EXPECT_LE(heapBlocksInUse(), before + kPoolSlack) << "step " << n;
    if (now.text() != reference.text()) {
      return failures;
    }
  }
}

TEST_F(QosProviderElement, AllocationFailureAnywhereInAnElementLoad) {
  ASSERT_TRUE(g_monitoring);
  DDS_QosProvider *p = loaded();
  const char *text =
      "<qos_profile name=\"Added\" base_name=\"Base\"><datawriter_qos><history><depth>9</depth></history>"
      "</datawriter_qos><topic_qos topic_filter=\"T*\"><deadline><period><sec>1</sec></period></deadline></topic_qos>"
      "</qos_profile>";
  const int64_t before = heapBlocksInUse();
  const char *name = nullptr;
  const int failures = sweepElementLoad(
      p, "Lib", text, &name, [&] { ASSERT_EQ(DDS_QosProvider_unload_xml_element(p, "Lib::Added"), DDS_RETCODE_OK); },
      [](int64_t) {});
  EXPECT_STREQ(name, "Lib::Added");
  EXPECT_GT(failures, 10);
  ASSERT_EQ(DDS_QosProvider_unload_xml_element(p, "Lib::Added"), DDS_RETCODE_OK);
  EXPECT_LE(heapBlocksInUse(), before + kPoolSlack);
  DDS_QosProvider_delete(p);
  provider_ = nullptr;
  EXPECT_EQ(heapBlocksInUse(), 0);
}

// A text that continues a library which exists and fails part-way takes out what it had added to
// that library: the library lists its former profiles, and a good load afterwards works.
TEST_F(QosProviderElement, FailedLoadIntoAContinuedLibraryRemovesWhatItAdded) {
  DDS_QosProvider *p = loaded();
  SaveBuffer reference;
  ASSERT_EQ(DDS_QosProvider_save_xml_element(p, &reference.context, ""), DDS_RETCODE_OK);
  const char *const kFailing[] = {
      "<qos_library name=\"Lib\"><qos_profile name=\"Good\"/>"
      "<qos_profile name=\"Bad\"><nonsense/></qos_profile></qos_library>",
      "<qos_library name=\"Other\"><qos_profile name=\"Good\" base_name=\"Lib::Base\"/></qos_library>"
      "<qos_library name=\"Lib\"><qos_profile name=\"Good\" is_default_qos=\"true\"/>"
      "<qos_profile name=\"Derived\"/></qos_library>",
  };
  DDS_XMLObject *defaultBefore = dds(p)->defaultQosObject;
  for (const char *text : kFailing) {
    const char *name = nullptr;
    EXPECT_EQ(DDS_QosProvider_load_xml_element(p, &name, "", text), DDS_RETCODE_BAD_PARAMETER) << text;
    EXPECT_EQ(profiles(p, "Lib"), (std::vector<std::string>{"Base", "Derived"})) << text;
    EXPECT_EQ(profiles(p, "Other"), std::vector<std::string>{}) << text;
    EXPECT_EQ(dds(p)->defaultQosObject, defaultBefore) << text;
    SaveBuffer now;
    ASSERT_EQ(DDS_QosProvider_save_xml_element(p, &now.context, ""), DDS_RETCODE_OK);
    EXPECT_EQ(now.text(), reference.text()) << text;
  }
  const char *name = nullptr;
  ASSERT_EQ(DDS_QosProvider_load_xml_element(p, &name, "",
                                             "<qos_library name=\"Lib\"><qos_profile name=\"Good\"/></qos_library>"),
            DDS_RETCODE_OK)
      << log_.text();
  EXPECT_STREQ(name, "Lib");
  EXPECT_EQ(profiles(p, "Lib"), (std::vector<std::string>{"Base", "Derived", "Good"}));
}

// Every allocation of a load that continues a library fails once in turn: each failure leaves
// the tree as it was, and the library its former profiles.
TEST_F(QosProviderElement, AllocationFailureAnywhereInALoadIntoAContinuedLibrary) {
  ASSERT_TRUE(g_monitoring);
  DDS_QosProvider *p = loaded();
  const char *text =
      "<qos_library name=\"Lib\"><qos_profile name=\"One\" base_name=\"Base\"/>"
      "<qos_profile name=\"Two\"><datawriter_qos><history><depth>9</depth></history></datawriter_qos>"
      "</qos_profile></qos_library>";
  const char *name = nullptr;
  const int failures = sweepElementLoad(
      p, "", text, &name,
      [&] {
        ASSERT_EQ(DDS_QosProvider_unload_xml_element(p, "Lib::One"), DDS_RETCODE_OK);
        ASSERT_EQ(DDS_QosProvider_unload_xml_element(p, "Lib::Two"), DDS_RETCODE_OK);
      },
      [&](int64_t n) { EXPECT_EQ(profiles(p, "Lib"), (std::vector<std::string>{"Base", "Derived"})) << "step " << n; });
  EXPECT_GT(failures, 10);
  EXPECT_EQ(profiles(p, "Lib"), (std::vector<std::string>{"Base", "Derived", "One", "Two"}));
}

// With a definition in the policy, an element is checked from the declaration of its parent's tag
// onwards: what the policy's definition leaves out is refused, what it declares loads.
TEST_F(QosProviderElement, PolicyDefinitionChecksElementsFromTheParentsDeclaration) {
  DDS_ProfileQosPolicy policy;
  DDS_ProfileQosPolicy_get_default(&policy);
  setStrings(&policy.string_profile_dtd,
             {"<!ELEMENT dds (qos_library)*>\n",
              "<!ELEMENT qos_library (qos_profile)*>\n<!ATTLIST qos_library name CDATA #REQUIRED>\n",
              "<!ELEMENT qos_profile EMPTY>\n<!ATTLIST qos_profile name CDATA #REQUIRED>\n"});
  setStrings(&policy.string_profile, {"<dds><qos_library name=\"Lib\"><qos_profile name=\"A\"/></qos_library></dds>"});
  DDS_QosProvider *p = provider(&policy);
  ASSERT_EQ(DDS_QosProvider_load_profilesI(p, DDS_BOOLEAN_FALSE), DDS_RETCODE_OK) << log_.text();
  const char *name = nullptr;
  ASSERT_EQ(DDS_QosProvider_load_xml_element(p, &name, "Lib", "<qos_profile name=\"B\"/>"), DDS_RETCODE_OK)
      << log_.text();
  EXPECT_STREQ(name, "Lib::B");
  log_.clear();
  EXPECT_EQ(DDS_QosProvider_load_xml_element(
                p, &name, "Lib", "<qos_profile name=\"C\"><datawriter_qos/></qos_profile>"),
            DDS_RETCODE_BAD_PARAMETER);
  EXPECT_TRUE(log_.contains("datawriter_qos")) << log_.text();
  EXPECT_EQ(profiles(p, "Lib"), (std::vector<std::string>{"A", "B"}));
  DDS_ProfileQosPolicy_finalize(&policy);
}

TEST_F(QosProviderElement, NullArgumentsAreRefused) {
  DDS_QosProvider *p = loaded();
  const char *name = nullptr;
  SaveBuffer buffer;
  EXPECT_EQ(DDS_QosProvider_load_xml_element(nullptr, &name, "", "<x/>"), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_QosProvider_load_xml_element(p, nullptr, "", "<x/>"), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_QosProvider_load_xml_element(p, &name, nullptr, "<x/>"), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_QosProvider_load_xml_element(p, &name, "", nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_QosProvider_save_xml_element(p, &buffer.context, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_QosProvider_unload_xml_element(p, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_QosProvider_get_qos_profile_libraries(p, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_QosProvider_get_typecode_from_type_library(p, "Types", nullptr), nullptr);
  for (const char *text : {"xml_parent_full_name == (0)", "xml_element_str == (0)", "xml_element_full_name == (0)",
                           "library_names == (0)", "type_name == (0)"}) {
    EXPECT_TRUE(log_.contains(text)) << text << "\n" << log_.text();
  }
}

}  // namespace
