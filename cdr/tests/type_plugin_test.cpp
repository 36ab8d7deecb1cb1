// The type-plug-in record and its accessors, attribute lookups, encapsulation-keyed property values,
// the built-in type configuration and the type-code kind and name.
#include "cdr/type_plugin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cdr/tests/cdr_test_util.h"
#include "cdr/type_code.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// An attribute list over owned strings.
struct Attributes {
  explicit Attributes(std::vector<std::pair<std::string, std::string>> pairs) : pairs_(std::move(pairs)) {
    for (auto &p : pairs_) entries_.push_back({p.first.c_str(), p.second.c_str(), nullptr});
    list.length = static_cast<int32_t>(entries_.size());
    list.array = entries_.empty() ? nullptr : entries_.data();
  }
  PRESTypePluginAttributeList list{};

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
  std::vector<PRESTypePluginAttribute> entries_;
};

TEST(CdrAttributeList, WholeNameMatchingAndTypedLookups) {
  Attributes a(Pairs{{"dds.a", "first"}, {"dds.a.b", "second"}, {"flag", "YeS"}, {"off", "0"}, {"odd", "maybe"},
                {"n", "  -42xyz"}, {"w", "abc"}});
  // Only an entry of the whole requested name answers, even when a shorter entry comes first.
  EXPECT_STREQ("second", PRESTypePluginAttributeListHelper_getPropertyValue(&a.list, "dds.a.b"));
  EXPECT_STREQ("first", PRESTypePluginAttributeListHelper_getPropertyValue(&a.list, "dds.a"));
  EXPECT_EQ(nullptr, PRESTypePluginAttributeListHelper_getPropertyValue(&a.list, "dds"));
  int b = 7;
  EXPECT_EQ(0, PRESTypePluginAttributeListHelper_getPropertyValueAsBool(&b, &a.list, "flag"));
  EXPECT_EQ(1, b);
  EXPECT_EQ(0, PRESTypePluginAttributeListHelper_getPropertyValueAsBool(&b, &a.list, "off"));
  EXPECT_EQ(0, b);
  b = 7;
  EXPECT_EQ(1, PRESTypePluginAttributeListHelper_getPropertyValueAsBool(&b, &a.list, "odd"));
  EXPECT_EQ(7, b);
  EXPECT_EQ(-1, PRESTypePluginAttributeListHelper_getPropertyValueAsBool(&b, &a.list, "absent"));
  int n = 0;
  EXPECT_EQ(0, PRESTypePluginAttributeListHelper_getPropertyValueAsInt(&n, &a.list, "n"));
  EXPECT_EQ(-42, n);
  n = 5;
  EXPECT_EQ(1, PRESTypePluginAttributeListHelper_getPropertyValueAsInt(&n, &a.list, "w"));
  EXPECT_EQ(0, n);
  korvane::test::LogCapture log;
  EXPECT_EQ(nullptr, PRESTypePluginAttributeListHelper_getPropertyValue(nullptr, "x"));
  EXPECT_TRUE(log.contains("attributeList == ((void *)0) || propertyName == ((void *)0)"));
  EXPECT_EQ(1, PRESTypePluginAttributeListHelper_getPropertyValueAsBool(nullptr, &a.list, "flag"));
  Attributes empty(Pairs{});
  EXPECT_EQ(nullptr, PRESTypePluginAttributeListHelper_getPropertyValue(&empty.list, "x"));
  EXPECT_EQ(7, PRESTypePluginAttributeListHelper_getLength(&a.list));
}

TEST(CdrAttributeList, ProperPrefixAndEmptyNamesDoNotAnswer) {
  // "a.b" must not answer for "a.b.c", and an empty name must not answer every lookup.
  Attributes a(Pairs{{"a.b", "short"}, {"", "empty"}});
  EXPECT_EQ(nullptr, PRESTypePluginAttributeListHelper_getPropertyValue(&a.list, "a.b.c"));
  EXPECT_EQ(nullptr, PRESTypePluginAttributeListHelper_getPropertyValue(&a.list, "x"));
  EXPECT_STREQ("short", PRESTypePluginAttributeListHelper_getPropertyValue(&a.list, "a.b"));
  EXPECT_STREQ("empty", PRESTypePluginAttributeListHelper_getPropertyValue(&a.list, ""));
  int v = 9;
  EXPECT_EQ(-1, PRESTypePluginAttributeListHelper_getPropertyValueAsInt(&v, &a.list, "a.b.c"));
  EXPECT_EQ(9, v);
}

TEST(CdrAttributeList, IntegerOutsideThe32BitRangeIsNotAnInteger) {
  struct Case {
    const char *text;
    int result;
    int value;
  } cases[] = {
      {"2147483647", 0, 2147483647},   {"-2147483648", 0, INT32_MIN}, {"2147483648", 1, 0},
      {"-2147483649", 1, 0},           {"4294967297", 1, 0},          {"99999999999999999999999", 1, 0},
      {"12abc", 0, 12},                {"abc", 1, 0},
  };
  for (const Case &c : cases) {
    Attributes a(Pairs{{"n", c.text}});
    int v = 5;
    EXPECT_EQ(c.result, PRESTypePluginAttributeListHelper_getPropertyValueAsInt(&v, &a.list, "n")) << c.text;
    EXPECT_EQ(c.value, v) << c.text;
  }
}

TEST(CdrSampleAssignability, DefaultsAndBadWords) {
  Attributes enumOnly(Pairs{{"dds.sample_assignability.accept_unknown_enum_value", "yes"}});
  PRESTypePluginSampleAssignabilityProperty p{};
  PRESTypePluginSampleAssignabilityProperty defaults{0, 1};
  ASSERT_TRUE(PRESTypePluginSampleAssignabilityProperty_initialize(&p, &enumOnly.list, &defaults));
  EXPECT_EQ(1, p.acceptUnknownEnumValue);
  EXPECT_EQ(1, p.acceptUnknownUnionDiscriminator);
  ASSERT_TRUE(PRESTypePluginSampleAssignabilityProperty_initialize(&p, &enumOnly.list, nullptr));
  EXPECT_EQ(0, p.acceptUnknownUnionDiscriminator);

  korvane::test::LogCapture log;
  Attributes bad(Pairs{{"dds.sample_assignability.accept_unknown_enum_value", "yes"},
                  {"dds.sample_assignability.accept_unknown_union_discriminator", "perhaps"}});
  EXPECT_FALSE(PRESTypePluginSampleAssignabilityProperty_initialize(&p, &bad.list, nullptr));
  EXPECT_EQ(1, p.acceptUnknownEnumValue);  // the first field was already stored
  EXPECT_TRUE(log.contains(
      "unexpected property value for dds.sample_assignability.accept_unknown_union_discriminator property"));
}

TEST(CdrTypePlugin, RecordAccessorsAndRequiredSlots) {
  PRESTypePlugin plugin{};
  EXPECT_FALSE(PRESTypePlugin_hasRequiredSlots(&plugin));
  plugin.onParticipantAttached = [](void *, const PRESTypePluginParticipantInfo *, int, void *,
                                    const QEXCdrTypeCode *) -> void * { return nullptr; };
  plugin.onParticipantDetached = [](void *) {};
  plugin.copySampleFnc = [](void *, void *, const void *) { return 1; };
  plugin.createSampleFnc = [](void *) -> void * { return nullptr; };
  plugin.destroySampleFnc = [](void *, void *) {};
  plugin.serializeFnc = [](void *, const void *, QEXCdrStream *, int, QEXEncapsulationId, int, void *) { return 1; };
  plugin.deserializeFnc = [](void *, void **, int *, QEXCdrStream *, int, int, void *) { return 1; };
  plugin.getSampleFnc = [](void *, void **) -> void * { return nullptr; };
  plugin.returnSampleFnc = [](void *, void *, void *) {};
  plugin.getSerializedSampleMaxSizeFnc = [](void *, int, QEXEncapsulationId, uint32_t) { return 4u; };
  plugin.getKeyKindFnc = []() { return PRES_TYPEPLUGIN_NO_KEY; };
  EXPECT_TRUE(PRESTypePlugin_hasRequiredSlots(&plugin));
  plugin.getKeyKindFnc = []() { return PRES_TYPEPLUGIN_USER_KEY; };
  EXPECT_FALSE(PRESTypePlugin_hasRequiredSlots(&plugin));  // user keys need the key slots

  int marker = 0;
  PRESTypePlugin_setUserData(&plugin, &marker);
  plugin.endpointTypeName = "dds::keyedstring";
  PRESTypePlugin copy{};
  PRESTypePlugin_copy(&copy, &plugin);
  EXPECT_EQ(&marker, PRESTypePlugin_getUserData(&copy));
  EXPECT_TRUE(PRESTypePlugin_isBuiltinTypeTypePlugin(&copy));
  copy.endpointTypeName = nullptr;
  EXPECT_FALSE(PRESTypePlugin_isBuiltinTypeTypePlugin(&copy));
  EXPECT_EQ(nullptr, PRESTypePlugin_getEndpointTypeName(nullptr));
  static_assert(sizeof(PRESTypePlugin) >= 35 * sizeof(uint32_t), "35 slots");
}

// A stream-form type code: kind word with the marker, body length, then the name.
std::vector<char> streamTypeCode(uint32_t kind, const char *name, bool swapped) {
  std::vector<char> bytes(64, 0);
  QEXCdrStream s;
  QEXCdrStream_init(&s);
  QEXCdrStream_set(&s, bytes.data(), 64);
  QEXCdrStream_setEndian(&s, swapped ? 0 : 1);
  uint32_t word = kind | QEX_CDR_TYPE_CODE_STREAM_MARKER;
  QEXCdrStream_serialize4ByteFast(&s, &word);
  uint16_t placeholder = 0;
  QEXCdrStream_serialize2ByteFast(&s, &placeholder);
  EXPECT_TRUE(QEXCdrStream_serializeString(&s, name, 64));
  uint16_t body = static_cast<uint16_t>(s._currentPosition - bytes.data() - 6);
  s._currentPosition = bytes.data() + 4;
  QEXCdrStream_serialize2ByteFast(&s, &body);
  bytes.resize(6 + body);
  return bytes;
}

TEST(CdrTypeCode, KindAndNameOfBothForms) {
  QEXCdrTypeCode alias{};
  alias._kind = QEX_CDR_TK_ALIAS;
  alias._name = const_cast<char *>("DDS::Octets");
  alias._defaultIndex = -1;
  QEXCdrTCKind kind = QEX_CDR_TK_NULL;
  ASSERT_TRUE(QEXCdrTypeCode_get_kind(&alias, &kind));
  EXPECT_EQ(QEX_CDR_TK_ALIAS, kind);
  EXPECT_STREQ("DDS::Octets", QEXCdrTypeCode_get_name(&alias));
  EXPECT_TRUE(PRESTypePlugin_isBuiltinTypeTypeCode(&alias));

  QEXCdrTypeCode finalStruct{};
  finalStruct._kind = QEX_CDR_TK_STRUCT | QEX_CDR_TYPE_CODE_FINAL;
  finalStruct._name = const_cast<char *>("P");
  ASSERT_TRUE(QEXCdrTypeCode_get_kind(&finalStruct, &kind));
  EXPECT_EQ(QEX_CDR_TK_STRUCT, kind);

  for (bool swapped : {false, true}) {
    std::vector<char> union_ = streamTypeCode(QEX_CDR_TK_UNION, "DDS::String", swapped);
    const QEXCdrTypeCode *tc = reinterpret_cast<const QEXCdrTypeCode *>(union_.data());
    ASSERT_TRUE(QEXCdrTypeCode_get_kind(tc, &kind));
    EXPECT_EQ(QEX_CDR_TK_UNION, kind);
    EXPECT_STREQ("DDS::String", QEXCdrTypeCode_get_name(tc));
    EXPECT_FALSE(PRESTypePlugin_isBuiltinTypeTypeCode(tc));  // a union is not a built-in type
    std::vector<char> str = streamTypeCode(QEX_CDR_TK_STRUCT | QEX_CDR_TYPE_CODE_MUTABLE, "dds::keyedoctets", swapped);
    EXPECT_TRUE(PRESTypePlugin_isBuiltinTypeTypeCode(reinterpret_cast<const QEXCdrTypeCode *>(str.data())));
  }
  // A stream-form name that runs past the type code's own length is refused.
  std::vector<char> cut = streamTypeCode(QEX_CDR_TK_STRUCT, "abcdef", false);
  uint16_t shorter = static_cast<uint16_t>(cut.size() - 6 - 2);
  memcpy(cut.data() + 4, &shorter, 2);
  EXPECT_EQ(nullptr, QEXCdrTypeCode_get_name(reinterpret_cast<const QEXCdrTypeCode *>(cut.data())));

  korvane::test::LogCapture log;
  QEXCdrTypeCode primitive{};
  primitive._kind = QEX_CDR_TK_LONG;
  EXPECT_EQ(nullptr, QEXCdrTypeCode_get_name(&primitive));
  EXPECT_TRUE(log.contains("kind != QEX_CDR_TK_STRUCT && kind != QEX_CDR_TK_UNION"));
  EXPECT_FALSE(QEXCdrTypeCode_get_kind(nullptr, &kind));
}

// ---------------------------------------------------------------------------------------------
// Encapsulation-keyed property values
// ---------------------------------------------------------------------------------------------
TEST(CdrEncapsulationProperty, GrammarTable) {
  const char *kName = "dds.data_writer.history.memory_manager.fast_pool.pool_buffer_max_size";
  struct Case {
    const char *value;  // null: absent
    int ok;
    int32_t be;
    int32_t le;
  } cases[] = {
      {nullptr, 1, -1, -1},
      {"Length_Unlimited", 1, -1, -1},
      {"dds_length_unlimited", 1, -1, -1},
      {"-1", 1, -1, -1},
      {"-2", 0, -1, -1},
      {"0x40", 1, 64, 64},
      {"64 bytes", 1, 64, 64},
      {"010", 1, 8, 8},
      {"(ENCAPSULATION_ID_CDR_LE,2048)", 1, -1, 2048},
      {"(DDS_ENCAPSULATION_ID_CDR_BE, 1024), (DDS_ENCAPSULATION_ID_CDR_LE, LENGTH_UNLIMITED)", 1, 1024, -1},
      {"(1, 100), (7, 5)", 1, -1, 100},
      {"(ENCAPSULATION_ID_CDR_NATIVE, 0x10)", 1, -1, 16},
      {"1, 100", 1, 1, 1},
      {"(0, 5), (1)", 0, 5, -1},
      {"(BOGUS, 5)", 0, -1, -1},
      {"(0, lots)", 0, -1, -1},
      {"(0, -3)", 0, -1, -1},
  };
  QEXEncapsulationId ids[2] = {0, 1};
  for (const Case &c : cases) {
    std::vector<std::pair<std::string, std::string>> pairs;
    if (c.value != nullptr) pairs.push_back({kName, c.value});
    Attributes a(pairs);
    int32_t values[2] = {99, 99};
    int found = -1;
    EXPECT_EQ(c.ok, PRESTypePlugin_getEncapsulationPropertyValueAsInt(values, &found, kName, &a.list, 2, ids))
        << (c.value ? c.value : "(absent)");
    EXPECT_EQ(c.value == nullptr ? 0 : 1, found);
    EXPECT_EQ(c.be, values[0]) << (c.value ? c.value : "(absent)");
    EXPECT_EQ(c.le, values[1]) << (c.value ? c.value : "(absent)");
  }
  // A long value (600 characters) is handled like a short one.
  std::string longValue = "(0, 7)";
  while (longValue.size() < 600) longValue += ", (5, 1)";
  Attributes a(Pairs{{kName, longValue}});
  int32_t values[2];
  ASSERT_TRUE(PRESTypePlugin_getEncapsulationPropertyValueAsInt(values, nullptr, kName, &a.list, 2, ids));
  EXPECT_EQ(7, values[0]);
  EXPECT_EQ(-1, values[1]);
}

TEST(CdrEncapsulationProperty, Tokens) {
  korvane::test::LogCapture log;
  QEXEncapsulationId id = 9;
  EXPECT_TRUE(PRESTypePlugin_tokenToEncapsulationId(&id, "dds_encapsulation_id_cdr_be"));
  EXPECT_EQ(0, id);
  EXPECT_TRUE(PRESTypePlugin_tokenToEncapsulationId(&id, "65535"));
  EXPECT_EQ(65535, id);
  EXPECT_FALSE(PRESTypePlugin_tokenToEncapsulationId(&id, "65536"));
  EXPECT_FALSE(PRESTypePlugin_tokenToEncapsulationId(&id, "-1"));
  EXPECT_TRUE(log.contains("!create invalid encapsulation id"));
}

// ---------------------------------------------------------------------------------------------
// Built-in type configuration
// ---------------------------------------------------------------------------------------------
TEST(CdrBuiltinTypeConfig, ParticipantDefaultsAndConsistency) {
  Attributes none(Pairs{});
  PRESTypePluginDefaultParticipantBuiltinTypeConfigData config{};
  ASSERT_TRUE(PRESTypePluginDefaultParticipantBuiltinTypeConfigData_initialize(&config, &none.list,
                                                                               PRES_TYPEPLUGIN_BUILTIN_TYPE_STRING));
  EXPECT_EQ(1024, config.maxSize[0]);
  EXPECT_EQ(1024, config.allocSize[0]);
  EXPECT_EQ(-1, config.maxKeySize[0]);
  EXPECT_EQ(-1, config.allocKeySize[0]);
  ASSERT_TRUE(PRESTypePluginDefaultParticipantBuiltinTypeConfigData_initialize(
      &config, &none.list, PRES_TYPEPLUGIN_BUILTIN_TYPE_KEYED_OCTETS));
  EXPECT_EQ(2048, config.maxSize[3]);
  EXPECT_EQ(2048, config.allocSize[3]);
  EXPECT_EQ(1024, config.maxKeySize[3]);
  EXPECT_EQ(1024, config.allocKeySize[3]);

  struct Case {
    const char *name;
    const char *value;
    PRESTypePluginBuiltinTypeKind kind;
    const char *message;
  } failures[] = {
      {"dds.builtin_type.string.alloc_size", "4096", PRES_TYPEPLUGIN_BUILTIN_TYPE_STRING,
       "inconsistent values: dds.builtin_type.string.alloc_size and dds.builtin_type.string.max_size"},
      {"dds.builtin_type.keyed_string.alloc_key_size", "2000", PRES_TYPEPLUGIN_BUILTIN_TYPE_KEYED_STRING,
       "inconsistent value: dds.builtin_type.keyed_string.max_key_size"},
      {"dds.builtin_type.octets.max_size", "0", PRES_TYPEPLUGIN_BUILTIN_TYPE_OCTETS,
       "inconsistent value: dds.builtin_type.octets.max_size"},
      {"dds.builtin_type.octets.alloc_size", "lots", PRES_TYPEPLUGIN_BUILTIN_TYPE_OCTETS,
       "inconsistent value: dds.builtin_type.octets.alloc_size"},
  };
  for (const Case &c : failures) {
    korvane::test::LogCapture log;
    Attributes a(Pairs{{c.name, c.value}});
    EXPECT_FALSE(PRESTypePluginDefaultParticipantBuiltinTypeConfigData_initialize(&config, &a.list, c.kind)) << c.name;
    EXPECT_TRUE(log.contains(c.message)) << c.message;
  }
}

TEST(CdrBuiltinTypeConfig, EndpointMayLowerAllocationOnly) {
  Attributes none(Pairs{});
  PRESTypePluginDefaultParticipantBuiltinTypeConfigData participant{};
  ASSERT_TRUE(PRESTypePluginDefaultParticipantBuiltinTypeConfigData_initialize(&participant, &none.list,
                                                                               PRES_TYPEPLUGIN_BUILTIN_TYPE_STRING));
  ASSERT_TRUE(PRESTypePluginDefaultParticipantBuiltinTypeConfigData_initialize(
      &participant, &none.list, PRES_TYPEPLUGIN_BUILTIN_TYPE_OCTETS));
  PRESTypePluginEndpointInfo info;
  PRESTypePluginEndpointInfo_initialize(&info);
  Attributes lower(Pairs{{"dds.builtin_type.string.alloc_size", "100"}});
  info.properties = lower.list;
  PRESTypePluginDefaultEndpointBuiltinTypeConfigData endpoint{};
  ASSERT_TRUE(PRESTypePluginDefaultEndpointBuiltinTypeConfigData_initialize(&endpoint, &participant, &info,
                                                                            PRES_TYPEPLUGIN_BUILTIN_TYPE_STRING));
  EXPECT_EQ(100, endpoint.allocSize);
  EXPECT_EQ(1024, endpoint.maxSize);
  EXPECT_EQ(-1, endpoint.allocKeySize);

  korvane::test::LogCapture log;
  Attributes setsMax(Pairs{{"dds.builtin_type.octets.max_size", "10"}});
  info.properties = setsMax.list;
  EXPECT_FALSE(PRESTypePluginDefaultEndpointBuiltinTypeConfigData_initialize(&endpoint, &participant, &info,
                                                                             PRES_TYPEPLUGIN_BUILTIN_TYPE_OCTETS));
  EXPECT_TRUE(log.contains("invalid property dds.builtin_type.octets.max_size"));
  Attributes tooBig(Pairs{{"dds.builtin_type.string.alloc_size", "5000"}});
  info.properties = tooBig.list;
  EXPECT_FALSE(PRESTypePluginDefaultEndpointBuiltinTypeConfigData_initialize(&endpoint, &participant, &info,
                                                                             PRES_TYPEPLUGIN_BUILTIN_TYPE_STRING));
}

TEST(CdrTypePlugin, EndpointInfoStartValues) {
  PRESTypePluginEndpointInfo info;
  memset(&info, 0x5A, sizeof(info));
  PRESTypePluginEndpointInfo_initialize(&info);
  EXPECT_EQ(PRES_TYPEPLUGIN_ENDPOINT_UNKNOWN, info.endpointKind);
  EXPECT_EQ(16u, info.guidHandle.length);
  EXPECT_EQ(0, info.guidHandle.isValid);
  EXPECT_EQ(2, info.initialSamples);
  EXPECT_EQ(-1, info.maxSamples);
  EXPECT_EQ(1, info.isKeyed);
  EXPECT_EQ(-1, info.maxBatches);
  EXPECT_EQ(0, info.encapsulationCount);
  EXPECT_EQ(nullptr, info.encapsulations);
}

}  // namespace
