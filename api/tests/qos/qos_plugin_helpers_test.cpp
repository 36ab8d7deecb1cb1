// The built-in topic data plug-in helpers: debug prints against their exact text, the partial
// copies and initializes, the content-filter property copy into buffers of the named sizes, the
// delegated policy copies, the vendor id and the locator arrays.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "api/tests/api_log_capture.h"
#include "korvane/dds_builtin_topic_helpers.h"
#include "korvane/dds_multi_channel.h"
#include "korvane/dds_string.h"
#include "platform/log.h"
#include "platform/utility_conversion.h"

using korvane::test::ApiLogCapture;

namespace {

std::string &printed() {
  static std::string text;
  return text;
}

int capturePrint(const char *text) {
  printed() += text;
  return 0;
}

// Collects what the prints write while it lives.
class PrintCapture {
 public:
  PrintCapture() {
    printed().clear();
    QEXLog_setPrintFunction(&capturePrint);
  }
  ~PrintCapture() { QEXLog_setPrintFunction(nullptr); }
  std::string take() {
    std::string t = printed();
    printed().clear();
    return t;
  }
};

}  // namespace

TEST(QosPluginHelpers, PrintsFollowTheDebugLayout) {
  PrintCapture capture;

  DDS_DurabilityQosPolicyPlugin_print(nullptr, "durability", 0);
  EXPECT_EQ(capture.take(), "durability:\n   NULL\n");

  DDS_DurabilityQosPolicy durability{};
  durability.kind = static_cast<DDS_DurabilityQosPolicyKind>(1);
  DDS_DurabilityQosPolicyPlugin_print(&durability, "durability", 0);
  EXPECT_EQ(capture.take(), "durability:\n   kind:\n      DDS_DurabilityQosPolicyKind: 1\n");
  // Without a label only the members, still one level deeper.
  DDS_DurabilityQosPolicyPlugin_print(&durability, nullptr, 0);
  EXPECT_EQ(capture.take(), "   kind:\n      DDS_DurabilityQosPolicyKind: 1\n");

  const DDS_Duration_t d{1, 5};
  DDS_Duration_tPlugin_print(&d, "d", 1);
  EXPECT_EQ(capture.take(), "   d:\n      1.000000005 s\n");

  DDS_HistoryQosPolicy history{};
  history.kind = static_cast<DDS_HistoryQosPolicyKind>(1);
  history.depth = -1;
  DDS_HistoryQosPolicyPlugin_print(&history, "history", 0);
  EXPECT_EQ(capture.take(), "history:\n   kind: 1\n   depth: -1\n");

  DDS_ResourceLimitsQosPolicy limits{};
  limits.max_samples = -1;
  limits.max_instances = 2;
  limits.max_samples_per_instance = 3;
  limits.initial_samples = 4;
  limits.initial_instances = 5;
  DDS_ResourceLimitsQosPolicyPlugin_print(&limits, "resource_limits", 0);
  EXPECT_EQ(capture.take(),
            "resource_limits:\n   max_samples: -1\n   max_instances: 2\n   max_samples_per_instance: 3\n"
            "   initial_samples: 4\n    initial_instances: 5\n");

  DDS_ProductVersion_t version{static_cast<int8_t>(0x80), 3, 0, 1};
  DDS_ProductVersion_tPlugin_print(&version, "product_version", 0);
  EXPECT_EQ(capture.take(), "product_version:\n   major: 128\n   minor: 3\n   release: 0\n   revision: 1\n");

  const DDS_ProtocolVersion_t protocol{2, 0x1F};
  DDS_ProtocolVersion_tPlugin_print(&protocol, "protocol_version", 0);
  EXPECT_EQ(capture.take(), "protocol_version:\n   major: <02>\n   minor: <1f>\n");

  const DDS_VendorId_t vendor{{0x01, 0xAB}};
  DDS_VendorId_tPlugin_print(&vendor, "vendor_id", 0);
  EXPECT_EQ(capture.take(), "vendor_id:\n   vendorId:\n      vendorId[0]: <01>\n      vendorId[1]: <ab>\n");

  DDS_ReliabilityQosPolicy reliability{};
  reliability.kind = static_cast<DDS_ReliabilityQosPolicyKind>(2);
  reliability.max_blocking_time = {0, 100000000};
  DDS_ReliabilityQosPolicyPlugin_print(&reliability, "reliability", 0);
  EXPECT_EQ(capture.take(),
            "reliability:\n   kind:\n      DDS_ReliabilityQosPolicyKind: 2\n   max_blocking_time:\n"
            "      0.100000000 s\n");

  DDS_PresentationQosPolicy presentation{};
  presentation.coherent_access = DDS_BOOLEAN_TRUE;
  DDS_PresentationQosPolicyPlugin_print(&presentation, "presentation", 0);
  EXPECT_EQ(capture.take(),
            "presentation:\n   access_scope:\n      DDS_PresentationQosPolicyAccessScopeKind: 0\n"
            "   coherent_access: TRUE\n   ordered_access: FALSE\n");

  DDS_Locator_t locator;
  locator.kind = 1;
  locator.port = 7410;
  locator.address[12] = 127;
  locator.address[15] = 1;
  DDS_Locator_tPlugin_print(&locator, "locator", 0);
  EXPECT_EQ(capture.take(),
            "locator:\n   kind: 1\n   port: 7410\n"
            "   address:  00 00 00 00 00 00 00 00 00 00 00 00 7f 00 00 01 \n");

  DDS_EntityNameQosPolicy name;
  name.name = DDS_String_dup("reader");
  DDS_EntityNameQosPolicyPlugin_print(&name, "subscription_name", 0);
  EXPECT_EQ(capture.take(), "subscription_name:\n   name: \"reader\"\n   role_name: NULL\n");

  DDS_BuiltinTopicKey_t key{{1, 2, 3, 0xFFFFFFFFu}};
  DDS_BuiltinTopicKey_tPlugin_print(&key, "key", 0);
  EXPECT_EQ(capture.take(),
            "key:\n   key[0]: 1\n   key[1]: 2\n   key[2]: 3\n   key[3]: 4294967295\n");
}

TEST(QosPluginHelpers, SequencePrintsOfPartitionPropertyAndData) {
  PrintCapture capture;

  DDS_PartitionQosPolicy partition;
  ASSERT_TRUE(DDS_StringSeq_ensure_length(&partition.name, 2, 2));
  *DDS_StringSeq_get_reference(&partition.name, 0) = DDS_String_dup("A*");
  DDS_PartitionQosPolicyPlugin_print(&partition, "partition", 0);
  EXPECT_EQ(capture.take(), "partition:\n   name:\n      name[0]: \"A*\"\n      name[1]: NULL\n");

  DDS_PropertyQosPolicy property;
  ASSERT_TRUE(DDS_PropertySeq_ensure_length(&property.value, 2, 3));
  DDS_Property_t *first = DDS_PropertySeq_get_reference(&property.value, 0);
  first->name = DDS_String_dup("n");
  first->value = DDS_String_dup("v");
  first->propagate = 1;
  DDS_PropertySeq_get_reference(&property.value, 1)->name = DDS_String_dup("m");
  DDS_PropertyQosPolicyPlugin_print(&property, "property", 0);
  EXPECT_EQ(capture.take(),
            "property:\n   maximum: 3\n   length: 2\n"
            "   name[0]: \"n\"\n   value[0]: \"v\"\n   propagate[0]: TRUE\n"
            "   name[1]: \"m\"\n   value[1]: \"NULL\"\n   propagate[1]: FALSE\n");

  DDS_UserDataQosPolicy user;
  const DDS_Octet bytes[] = {0x00, 0xFE};
  ASSERT_TRUE(DDS_OctetSeq_from_array(&user.value, bytes, 2));
  DDS_UserDataQosPolicyPlugin_print(&user, "user_data", 0);
  EXPECT_EQ(capture.take(), "user_data:\n   value:\n      value[0]: <00>\n      value[1]: <fe>\n");
  DDS_UserDataQosPolicy empty;
  DDS_UserDataQosPolicyPlugin_print(&empty, "user_data", 0);
  EXPECT_EQ(capture.take(), "user_data:\n   value:\n");
}

TEST(QosPluginHelpers, LocatorFilterPrintShowsEachFiltersOwnList) {
  PrintCapture capture;
  DDS_LocatorFilterQosPolicyPlugin_print(nullptr, "locator_filter", 0);
  EXPECT_EQ(capture.take(), "");

  DDS_LocatorFilterQosPolicy policy;
  DDS_LocatorFilterQosPolicy_initialize(&policy);
  ASSERT_TRUE(DDS_LocatorFilterSeq_ensure_length(&policy.locator_filters, 2, 4));
  for (DDS_Long f = 0; f < 2; ++f) {
    DDS_LocatorFilter_t *filter = DDS_LocatorFilterSeq_get_reference(&policy.locator_filters, f);
    ASSERT_TRUE(DDS_LocatorSeq_ensure_length(&filter->locators, 3, 3 + f));
    for (DDS_Long l = 0; l < 3; ++l) DDS_LocatorSeq_get_reference(&filter->locators, l)->port = 100 * f + l;
  }
  DDS_LocatorFilterSeq_get_reference(&policy.locator_filters, 0)->filter_expression = DDS_String_dup("x > 1");
  DDS_LocatorFilterQosPolicyPlugin_print(&policy, "locator_filter", 0);
  const std::string text = capture.take();
  DDS_LocatorFilterQosPolicy_finalize(&policy);

  std::string expected =
      "locator_filter:\n   filter_name: NULL\n   locator_filters:\n      maximum: 4\n      length: 2\n";
  for (int f = 0; f < 2; ++f) {
    expected += "      locator filter[" + std::to_string(f) + "]:\n";
    expected += f == 0 ? "         filter_expression: \"x > 1\"\n" : "         filter_expression: \"NULL\"\n";
    expected += "         locators:\n            maximum: " + std::to_string(3 + f) + "\n            length: 3\n";
    for (int l = 0; l < 3; ++l) {
      expected += "            locator[" + std::to_string(l) + "]:\n";
      expected += "               kind: -1\n               port: " + std::to_string(100 * f + l) + "\n";
      expected += "               address:  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 \n";
    }
  }
  EXPECT_EQ(text, expected);
}

namespace {

// A content-filter property whose four texts are heap buffers of exactly the named sizes.
struct SizedFilterProperty {
  SizedFilterProperty() {
    DDS_ContentFilterProperty_tPlugin_initialize(&property);
    property.content_filter_topic_name = static_cast<char *>(calloc(DDS_CONTENT_FILTER_PROPERTY_NAME_BUFFER_SIZE, 1));
    property.related_topic_name = static_cast<char *>(calloc(DDS_CONTENT_FILTER_PROPERTY_NAME_BUFFER_SIZE, 1));
    property.filter_class_name = static_cast<char *>(calloc(DDS_CONTENT_FILTER_PROPERTY_NAME_BUFFER_SIZE, 1));
    property.filter_expression = static_cast<char *>(calloc(DDS_CONTENT_FILTER_PROPERTY_EXPRESSION_BUFFER_SIZE, 1));
  }
  ~SizedFilterProperty() {
    free(property.content_filter_topic_name);
    free(property.related_topic_name);
    free(property.filter_class_name);
    free(property.filter_expression);
    property.content_filter_topic_name = property.related_topic_name = nullptr;
    property.filter_class_name = property.filter_expression = nullptr;
    DDS_ContentFilterProperty_tPlugin_finalize(&property);
  }
  DDS_ContentFilterProperty_t property;
};

// A source whose texts the test sets; the strings are the test's.
struct SourceFilterProperty {
  SourceFilterProperty(std::string topic, std::string related, std::string filterClass, std::string expression)
      : topic_(std::move(topic)), related_(std::move(related)), class_(std::move(filterClass)),
        expression_(std::move(expression)) {
    property.content_filter_topic_name = topic_.data();
    property.related_topic_name = related_.data();
    property.filter_class_name = class_.data();
    property.filter_expression = expression_.data();
  }
  ~SourceFilterProperty() {
    property.content_filter_topic_name = property.related_topic_name = nullptr;
    property.filter_class_name = property.filter_expression = nullptr;
  }
  std::string topic_, related_, class_, expression_;
  DDS_ContentFilterProperty_t property;
};

}  // namespace

TEST(QosPluginHelpers, ContentFilterPropertyCopyKeepsToTheNamedBufferSizes) {
  const std::string n256(256, 'r');
  const std::string n257(257, 'r');
  const std::string e255(255, 'e');
  const std::string e256(256, 'e');
  struct Case {
    const char *name;
    std::string topic, related, filterClass, expression;
    bool copies;
  };
  const Case cases[] = {
      {"longest texts", n256, n256, n256, e255, true},
      {"short texts", "cft", "Topic", "DDSSQL", "x > %0", true},
      {"topic name of 257", n257, "t", "c", "e", false},
      {"related name of 257", "c", n257, "c", "e", false},
      {"class name of 257", "c", "t", n257, "e", false},
      {"expression of 256", "c", "t", "c", e256, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SizedFilterProperty dst;
    strcpy(dst.property.filter_expression, "before");
    SourceFilterProperty src(c.topic, c.related, c.filterClass, c.expression);
    EXPECT_EQ(DDS_ContentFilterProperty_tPlugin_copy(&dst.property, &src.property), c.copies ? 1 : 0);
    if (c.copies) {
      EXPECT_EQ(dst.property.content_filter_topic_name, c.topic);
      EXPECT_EQ(dst.property.related_topic_name, c.related);
      EXPECT_EQ(dst.property.filter_class_name, c.filterClass);
      EXPECT_EQ(dst.property.filter_expression, c.expression);
    } else {
      // A refused text is never cut into the buffer: the expression stays when it is the one refused.
      if (c.expression.size() > 255) {
        EXPECT_STREQ(dst.property.filter_expression, "before");
      }
      const char *fields[] = {dst.property.content_filter_topic_name, dst.property.related_topic_name,
                              dst.property.filter_class_name};
      for (const char *f : fields) EXPECT_LT(strlen(f), 257u);
    }
  }

  // A missing buffer or text, and null arguments.
  SizedFilterProperty dst;
  SourceFilterProperty src("c", "t", "k", "e");
  char *related = dst.property.related_topic_name;
  dst.property.related_topic_name = nullptr;
  EXPECT_FALSE(DDS_ContentFilterProperty_tPlugin_copy(&dst.property, &src.property));
  dst.property.related_topic_name = related;
  src.property.filter_class_name = nullptr;
  EXPECT_FALSE(DDS_ContentFilterProperty_tPlugin_copy(&dst.property, &src.property));
  src.property.filter_class_name = src.class_.data();
  EXPECT_FALSE(DDS_ContentFilterProperty_tPlugin_copy(nullptr, &src.property));
  EXPECT_FALSE(DDS_ContentFilterProperty_tPlugin_copy(&dst.property, nullptr));

  // The parameters go without allocating: a destination with room for one takes one, not two.
  ASSERT_TRUE(DDS_StringSeq_ensure_length(&src.property.expression_parameters, 1, 1));
  *DDS_StringSeq_get_reference(&src.property.expression_parameters, 0) = DDS_String_dup("5");
  char *slot[1] = {DDS_String_alloc(8)};
  ASSERT_TRUE(DDS_StringSeq_loan_contiguous(&dst.property.expression_parameters, slot, 0, 1));
  EXPECT_TRUE(DDS_ContentFilterProperty_tPlugin_copy(&dst.property, &src.property));
  EXPECT_STREQ(slot[0], "5");
  ASSERT_TRUE(DDS_StringSeq_ensure_length(&src.property.expression_parameters, 2, 2));
  EXPECT_FALSE(DDS_ContentFilterProperty_tPlugin_copy(&dst.property, &src.property));
  ASSERT_TRUE(DDS_StringSeq_unloan(&dst.property.expression_parameters));
  DDS_String_free(slot[0]);
  DDS_StringSeq_finalize(&src.property.expression_parameters);
}

TEST(QosPluginHelpers, PartialCopiesAndInitializesTouchOnlyTheirMembers) {
  DDS_HistoryQosPolicy history{};
  history.kind = static_cast<DDS_HistoryQosPolicyKind>(1);
  history.depth = 9;
  history.refilter = static_cast<DDS_RefilterQosPolicyKind>(2);
  EXPECT_TRUE(DDS_HistoryQosPolicyPlugin_initialize(&history));
  EXPECT_EQ(history.kind, 0);
  EXPECT_EQ(history.depth, 0);
  EXPECT_EQ(history.refilter, 2);

  DDS_ResourceLimitsQosPolicy limits{1, 2, 3, 4, 5, 6};
  EXPECT_TRUE(DDS_ResourceLimitsQosPolicyPlugin_initialize(&limits));
  EXPECT_EQ(limits.max_samples + limits.max_instances + limits.max_samples_per_instance + limits.initial_samples +
                limits.initial_instances,
            0);
  EXPECT_EQ(limits.instance_hash_buckets, 6);
  DDS_ResourceLimitsQosPolicy limitsCopy{};
  const DDS_ResourceLimitsQosPolicy limitsSource{1, 2, 3, 4, 5, 6};
  EXPECT_TRUE(DDS_ResourceLimitsQosPolicyPlugin_copy(&limitsCopy, &limitsSource));
  EXPECT_EQ(limitsCopy.instance_hash_buckets, 6);

  DDS_DurabilityServiceQosPolicy service{};
  service.service_cleanup_delay = {3, 4};
  service.history_depth = 7;
  EXPECT_TRUE(DDS_DurabilityServiceQosPolicyPlugin_initialize(&service));
  EXPECT_EQ(service.service_cleanup_delay.sec, 0);
  EXPECT_EQ(service.service_cleanup_delay.nanosec, 0u);
  EXPECT_EQ(service.history_depth, 7);

  DDS_ReliabilityQosPolicy reliability{};
  reliability.kind = static_cast<DDS_ReliabilityQosPolicyKind>(2);
  reliability.max_blocking_time = {1, 1};
  reliability.acknowledgment_kind = static_cast<DDS_AcknowledgmentModeKind>(1);
  EXPECT_TRUE(DDS_ReliabilityQosPolicyPlugin_initialize(&reliability));
  EXPECT_EQ(reliability.kind, 0);
  EXPECT_EQ(reliability.max_blocking_time.sec, 0);
  EXPECT_EQ(reliability.acknowledgment_kind, 1);

  // The destination order copies kind and scope, not the tolerance; durability only its kind.
  DDS_DestinationOrderQosPolicy order{};
  DDS_DestinationOrderQosPolicy orderSource{};
  orderSource.kind = static_cast<DDS_DestinationOrderQosPolicyKind>(1);
  orderSource.scope = static_cast<DDS_DestinationOrderQosPolicyScopeKind>(1);
  orderSource.source_timestamp_tolerance = {5, 0};
  EXPECT_TRUE(DDS_DestinationOrderQosPolicyPlugin_copy(&order, &orderSource));
  EXPECT_EQ(order.kind, 1);
  EXPECT_EQ(order.scope, 1);
  EXPECT_EQ(order.source_timestamp_tolerance.sec, 0);
  DDS_DurabilityQosPolicy durability{};
  DDS_DurabilityQosPolicy durabilitySource{};
  durabilitySource.kind = static_cast<DDS_DurabilityQosPolicyKind>(2);
  durabilitySource.direct_communication = DDS_BOOLEAN_TRUE;
  EXPECT_TRUE(DDS_DurabilityQosPolicyPlugin_copy(&durability, &durabilitySource));
  EXPECT_EQ(durability.kind, 2);
  EXPECT_EQ(durability.direct_communication, DDS_BOOLEAN_FALSE);

  // Null arguments: copies copy nothing, initializes refuse.
  EXPECT_FALSE(DDS_HistoryQosPolicyPlugin_copy(nullptr, &history));
  EXPECT_FALSE(DDS_HistoryQosPolicyPlugin_copy(&history, nullptr));
  EXPECT_FALSE(DDS_Duration_tPlugin_copy(nullptr, &service.service_cleanup_delay));
  EXPECT_FALSE(DDS_VendorId_tPlugin_copy(nullptr, nullptr));
  EXPECT_FALSE(DDS_UserDataQosPolicyPlugin_copy(nullptr, nullptr));
  EXPECT_FALSE(DDS_Locator_tPlugin_initialize(nullptr));
  EXPECT_FALSE(DDS_EntityNameQosPolicyPlugin_initialize(nullptr));
  EXPECT_FALSE(DDS_PartitionQosPolicyPlugin_initialize(nullptr));
}

TEST(QosPluginHelpers, DelegatedCopiesOwnTheirDataAndLogAFailure) {
  DDS_UserDataQosPolicy copy;
  {
    DDS_UserDataQosPolicy source;
    const DDS_Octet bytes[] = {1, 2, 3};
    ASSERT_TRUE(DDS_OctetSeq_from_array(&source.value, bytes, 3));
    EXPECT_TRUE(DDS_UserDataQosPolicyPlugin_copy(&copy, &source));
  }
  ASSERT_EQ(DDS_OctetSeq_get_length(&copy.value), 3);
  EXPECT_EQ(*DDS_OctetSeq_get_reference(&copy.value, 2), 3);
  DDS_UserDataQosPolicyPlugin_finalize(&copy);
  EXPECT_EQ(DDS_OctetSeq_get_length(&copy.value), 0);

  // A destination lending a buffer too small for the source cannot take the copy.
  DDS_TopicDataQosPolicy lent;
  DDS_Octet buffer[1];
  ASSERT_TRUE(DDS_OctetSeq_loan_contiguous(&lent.value, buffer, 0, 1));
  DDS_TopicDataQosPolicy source;
  const DDS_Octet bytes[] = {1, 2, 3};
  ASSERT_TRUE(DDS_OctetSeq_from_array(&source.value, bytes, 3));
  ApiLogCapture log;
  EXPECT_FALSE(DDS_TopicDataQosPolicyPlugin_copy(&lent, &source));
  EXPECT_EQ(log.count("DDS_TopicDataQosPolicyPlugin_copy:ERROR: Failed to copy topic data"), 1) << log.text();
  ASSERT_TRUE(DDS_OctetSeq_unloan(&lent.value));

  DDS_PartitionQosPolicy partition;
  DDS_PartitionQosPolicy partitionSource;
  ASSERT_TRUE(DDS_StringSeq_ensure_length(&partitionSource.name, 1, 1));
  *DDS_StringSeq_get_reference(&partitionSource.name, 0) = DDS_String_dup("p");
  EXPECT_TRUE(DDS_PartitionQosPolicyPlugin_copy(&partition, &partitionSource));
  EXPECT_STREQ(*DDS_StringSeq_get_reference(&partition.name, 0), "p");
  EXPECT_NE(*DDS_StringSeq_get_reference(&partition.name, 0), *DDS_StringSeq_get_reference(&partitionSource.name, 0));
}

TEST(QosPluginHelpers, EntityNameInitializePreallocatesBothBuffers) {
  DDS_EntityNameQosPolicy name;
  ASSERT_TRUE(DDS_EntityNameQosPolicyPlugin_initialize(&name));
  ASSERT_NE(name.name, nullptr);
  ASSERT_NE(name.role_name, nullptr);
  // Each has room for the longest name and its terminator (ASan catches a smaller buffer).
  memset(name.name, 'n', DDS_ENTITY_NAME_MAX_LENGTH);
  name.name[DDS_ENTITY_NAME_MAX_LENGTH] = '\0';
  memset(name.role_name, 'r', DDS_ENTITY_NAME_MAX_LENGTH);
  name.role_name[DDS_ENTITY_NAME_MAX_LENGTH] = '\0';
  EXPECT_EQ(strlen(name.name), static_cast<size_t>(DDS_ENTITY_NAME_MAX_LENGTH));
  DDS_EntityNameQosPolicyPlugin_finalize(&name);
  EXPECT_EQ(name.name, nullptr);
  EXPECT_EQ(name.role_name, nullptr);
}

TEST(QosPluginHelpers, VendorIdFromPresentationAndLocatorArrays) {
  struct Case {
    uint16_t presentation;
    DDS_Octet high, low;
  };
  const Case cases[] = {{0x0F01, 0x0F, 0x01}, {0x1234, 0x12, 0x34}, {0xFFFF, 0xFF, 0xFF}, {0x0000, 0, 0}};
  for (const Case &c : cases) {
    DDS_VendorId_t vendor{{0xAA, 0xAA}};
    DDS_VendorId_t_from_presentationI(&vendor, &c.presentation);
    EXPECT_EQ(vendor.vendorId[0], c.high) << c.presentation;
    EXPECT_EQ(vendor.vendorId[1], c.low) << c.presentation;
  }
  DDS_VendorId_t copy{};
  const DDS_VendorId_t source{{1, 2}};
  EXPECT_TRUE(DDS_VendorId_tPlugin_copy(&copy, &source));
  EXPECT_EQ(copy.vendorId[1], 2);

  // Raw storage, as the discovery data lend it: three of four slots initialized, the fourth untouched.
  alignas(DDS_Locator_t) unsigned char storage[4 * sizeof(DDS_Locator_t)];
  memset(storage, 0x5A, sizeof storage);
  DDS_Locator_t *locators = reinterpret_cast<DDS_Locator_t *>(storage);
  EXPECT_TRUE(DDS_Locator_t_initialize_array(locators, QEXOsapiUtility_intToPointer(3)));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(locators[i].kind, DDS_LOCATOR_KIND_INVALID);
    EXPECT_EQ(DDS_EncapsulationIdSeq_get_length(&locators[i].encapsulations), 0);
  }
  EXPECT_EQ(storage[3 * sizeof(DDS_Locator_t)], 0x5A);
  DDS_EncapsulationIdSeq_ensure_length(&locators[1].encapsulations, 2, 2);
  EXPECT_EQ(DDS_Locator_t_finalize_array(locators, 3), 3);
  EXPECT_EQ(DDS_Locator_t_finalize_array(locators, 0), 0);
  EXPECT_TRUE(DDS_Locator_t_initialize_array(locators, QEXOsapiUtility_intToPointer(0)));

  // The locator copy takes the encapsulations without allocating.
  DDS_Locator_t to;
  DDS_Locator_t from;
  from.kind = 1;
  from.port = 7400;
  from.address[15] = 9;
  EXPECT_TRUE(DDS_Locator_tPlugin_copy(&to, &from));
  EXPECT_EQ(to.port, 7400u);
  EXPECT_EQ(to.address[15], 9);
  ASSERT_TRUE(DDS_EncapsulationIdSeq_ensure_length(&from.encapsulations, 1, 1));
  EXPECT_FALSE(DDS_Locator_tPlugin_copy(&to, &from));
  EXPECT_TRUE(DDS_Locator_tPlugin_initialize(&to));
  EXPECT_EQ(to.kind, 0);
  EXPECT_EQ(to.port, 0u);
}
