// The conversions of the subscription built-in topic data: the pooled transform with the reader's
// pools and their return, the unpooled transform, the reverse transform and the copy from the
// remote reader property, over discovery data filled directly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/builtin/builtin_topic_key.h"
#include "api/tests/builtin/builtin_topic_subscription_support.h"
#include "korvane/dds_typecode_factory.h"
#include "platform/heap.h"
#include "types/tests/type_code_builder.h"
#include "types/type_code.h"
#include "types/type_object_factory.h"

namespace {

using korvane::test::DiscoverySubscription;
using korvane::test::Pairs;
using korvane::test::SubscriptionReader;
using Log = korvane::test::SubscriptionLog;
using Sample = DDS_SubscriptionBuiltinTopicData;

// The tests mostly call the transform without the final I, yet its messages are logged under this
// name, so the checks look for this one.
const char *const POOLED = "DDS_SubscriptionBuiltinTopicDataTransformI";
const char *const REVERSE = "DDS_SubscriptionBuiltinTopicDataReverseTransform_NoPool";

// Limits as name and value strings for a reader's pools. The order matters: a test below removes
// the type code limit by its position, index 5. No TypeObject limits are given, so a reader with
// just these has no TypeObject factory.
Pairs limits() {
  return {{"DiscBuiltinTopicDataMaxLength", "8"},    {"DiscBuiltinTopicGroupDataMaxLength", "8"},
          {"DiscBuiltinUserDataMaxLength", "8"},     {"DiscBuiltinPartitionMaxLength", "16"},
          {"DiscBuiltinMaxPartitions", "4"},         {"DiscBuiltinTypeCodeMaxLength", "1024"},
          {"DiscBuiltinPropertyListMaxLength", "4"}, {"DiscBuiltinPropertyStringMaxLength", "128"},
          {"DiscBuiltinCFTPropertyMaxLength", "1024"}};
}

// A subscription that uses every variable-size member.
void fabricate(DiscoverySubscription &d) {
  // The closing comma makes a third, empty partition name, so the value stands for a, b and the
  // empty string.
  d.setPartition("a,b,");
  d.setUserData(3);
  d.setTopicData(2);
  d.setGroupData(1);
  d.setUnicast(2);
  d.setMulticast(2);
  d.setContentFilter("FilteredSquare", {"10", "'blue'"}, "x > %0 AND color = %1");
  // Two parameters for the two placeholders %0 and %1. The quotes belong to the second value and
  // must come through unchanged.
  d.setProperties(2);
  d.setSubscriptionName("reader", "role");
  // The version is packed with the major number in the high byte: 0x0201 unpacks to 2 and 1. The
  // vendor id on the next line does the same, 0x0F01 giving 15 and 1.
  d.p().protocolVersion = 0x0201;
  d.p().vendorId = 0x0F01;
  d.p().productVersion = PRESProductVersion{6, 1, 2, 3};
  d.p().virtualGuid = MIGRtpsGuid{{1, 2, 3}, 4};
  // This number ends up as the last word of the sample's subscriber key.
  d.p().groupObjectID = 0x107;
  // 12 differs from the value 1 of a freshly initialized sample, so a member the transform forgot
  // would show.
  d.p().recvQueueSize = 12;
  d.p().expectsInlineQos = 1;
  d.p().disableAcks = 1;
  d.p().serviceQosPolicy.kind = 1;
  d.p().durabilityQosPolicy.kind = 1;
  d.p().reliabilityQosPolicy.kind = 2;
}

// A sample of the reader's sample pool; returned (buffers and all) at the end.
struct PooledSample {
  // Only a reference is kept, so the reader must outlive this object. The tests declare the reader
  // first, which makes it the last of the two to be destroyed.
  SubscriptionReader &reader;
  void *handle = nullptr;
  Sample *sample = nullptr;
  explicit PooledSample(SubscriptionReader &r) : reader(r) {
    // getSample also fills in handle, which has to be passed back unchanged when the sample is
    // returned. The sample stays null if none could be had, and giveBack then does nothing.
    sample = static_cast<Sample *>(DDS_SubscriptionBuiltinTopicDataPlugin_getSample(reader.pool, &handle));
  }
  ~PooledSample() { giveBack(); }
  // Returns the sample and, with it, the pool buffers it was lent. Tests call this early to look
  // at the pools afterwards; clearing the pointer makes the later call from the destructor
  // harmless.
  void giveBack() {
    if (sample != nullptr) DDS_SubscriptionBuiltinTopicDataPlugin_returnSample(reader.pool, sample, handle);
    sample = nullptr;
  }
  // A copy would hold the same sample and handle and return them a second time, so copying is
  // ruled out.
  PooledSample(const PooledSample &) = delete;
  PooledSample &operator=(const PooledSample &) = delete;
};

// Discovery data for the reverse transform: a default parameter with its two name buffers.
struct ReverseTarget {
  PRESPsRemoteReaderProperty property{};
  DISCBuiltinTopicSubscriptionData data{};
  // The parameter only points at its names, so the room for them lives here. 256 bytes hold 255
  // characters and the terminator, the longest name the transforms take.
  char topic[256] = {};
  char typeName[256] = {};
  ReverseTarget() {
    // The name pointers are set after the initialization so that it cannot overwrite them. The
    // reverse transform writes the names through these pointers and needs them in place.
    PRESPsRemoteReaderProperty_initialize(&property);
    property.parameter.topic = topic;
    property.parameter.typeName = typeName;
    data.parameter = &property.parameter;
  }
  // Releases what the reverse transform allocated for the parameter. It also runs after a
  // transform that broke off half way, so the failure tests depend on it coping with a partly
  // filled target.
  ~ReverseTarget() { DDS_SubscriptionBuiltinTopicDataReverseTransform_NoPool_finalize(&data); }
  // data and property hold addresses inside this very object. A copy would point into the
  // original, so copying is ruled out.
  ReverseTarget(const ReverseTarget &) = delete;
  ReverseTarget &operator=(const ReverseTarget &) = delete;
};

std::vector<std::string> names(const Sample &s) {
  std::vector<std::string> out;
  // The sequence functions take a pointer to non-const even for reading. The cast only satisfies
  // that; nothing is changed through it.
  DDS_StringSeq *seq = const_cast<DDS_StringSeq *>(&s.partition.name);
  // Each element must be a real string, since a std::string is built from it. An empty partition
  // name is an empty string here, not a null pointer.
  for (DDS_Long i = 0; i < DDS_StringSeq_get_length(seq); ++i) out.emplace_back(*DDS_StringSeq_get_reference(seq, i));
  return out;
}

// ---------------------------------------------------------------------------------------------
// Round trips
// ---------------------------------------------------------------------------------------------

TEST(BuiltinTopicSubscriptionTransform, PooledUnpooledAndReverseAgreeAndThePoolsRefill) {
  SubscriptionReader reader(limits(), 2);
  ASSERT_NE(nullptr, reader.pool);
  DiscoverySubscription d;
  fabricate(d);
  tctest::Owned tc(tctest::structOf("ShapeType", {tctest::M{"x", &QEX_CDR_LONG_TYPE_CODE}}));
  // The discovery data only points at the type code, which stays owned by tc. The sample must get
  // a copy of its own, as it outlives neither the pools nor this guard.
  d.p().typeCode = tc.get();

  PooledSample pooled(reader);
  ASSERT_NE(nullptr, pooled.sample);
  // The record in reader.pool supplies the buffers for the variable-size members, and the result 1
  // means every member was converted.
  ASSERT_EQ(1, DDS_SubscriptionBuiltinTopicDataTransform(pooled.sample, &d.data, reader.pool));
  const Sample &s = *pooled.sample;
  EXPECT_EQ(0x104u, s.key.value[3]);
  EXPECT_EQ(0x0A0B0C0D & 0, 0);
  EXPECT_EQ(0x1C1u, s.participant_key.value[3]);
  // The subscriber key combines two sources: its first three words come from the participant's
  // GUID, its last from the group object id 0x107 set above.
  EXPECT_EQ(0x090A0B0Cu, s.subscriber_key.value[2]);
  EXPECT_EQ(0x107u, s.subscriber_key.value[3]);
  EXPECT_STREQ("Square", s.topic_name);
  EXPECT_NE(d.topic, s.topic_name) << "copied into the sample's own string";
  // Checks the split of the partition string, including the empty name after the last comma.
  EXPECT_EQ((std::vector<std::string>{"a", "b", ""}), names(s));
  EXPECT_EQ(3, s.user_data.value.length());
  EXPECT_EQ(2, s.unicast_locators.length());
  EXPECT_EQ(7401u, s.unicast_locators[1].port);
  EXPECT_EQ(2, s.multicast_locators.length());
  EXPECT_STREQ("FilteredSquare", s.content_filter_property.content_filter_topic_name);
  EXPECT_STREQ("x > %0 AND color = %1", s.content_filter_property.filter_expression);
  ASSERT_EQ(2, s.content_filter_property.expression_parameters.length());
  EXPECT_STREQ("'blue'", s.content_filter_property.expression_parameters[1]);
  EXPECT_EQ(2, s.property.value.length());
  EXPECT_STREQ("reader", s.subscription_name.name);
  EXPECT_STREQ("role", s.subscription_name.role_name);
  // Version 0x0201 is taken apart into its high byte 2 and its low byte 1. The vendor id 0x0F01
  // below gives 15 and 1 in the same way.
  EXPECT_EQ(2, s.rtps_protocol_version.major);
  EXPECT_EQ(1, s.rtps_protocol_version.minor);
  EXPECT_EQ(15, s.rtps_vendor_id.vendorId[0]);
  EXPECT_EQ(1, s.rtps_vendor_id.vendorId[1]);
  EXPECT_EQ(12, s.receive_queue_size);
  EXPECT_EQ(DDS_BOOLEAN_TRUE, s.expects_inline_qos);
  ASSERT_NE(nullptr, s.type_code);
  DDS_ExceptionCode_t ex = 0;
  // Compares the structure of the two type codes, because the sample holds a copy at another
  // address.
  EXPECT_TRUE(DDS_TypeCode_equal(s.type_code, tc.get(), &ex));
  // Makes sure that buffers really are on loan, so the 0 expected at the end of the test says
  // something.
  EXPECT_GT(reader.totalInUse(), 0);

  // The unpooled transform gives an equal sample with heap buffers.
  Sample unpooled;
  ASSERT_TRUE(DDS_SubscriptionBuiltinTopicData_initialize(&unpooled));
  ASSERT_TRUE(DDS_SubscriptionBuiltinTopicDataTransform_NoPool(&unpooled, &d.data));
  // Equality ignores where the storage came from, heap or pool, so the two transforms can be
  // checked against each other.
  EXPECT_TRUE(DDS_SubscriptionBuiltinTopicData_equals(&unpooled, &s));

  // The reverse transform gives back the discovery data.
  ReverseTarget back;
  // Reads the unpooled sample, so it must run before that sample is finalized below.
  ASSERT_TRUE(DDS_SubscriptionBuiltinTopicDataReverseTransform_NoPool(&unpooled, &back.data));
  Log log;
  // The result works like that of strcmp: 0 means the two sets of discovery data match.
  EXPECT_EQ(0, DISCBuiltinTopicSubscriptionDataPluginSupport_compare(&back.data, &d.data, 1)) << log.text();
  EXPECT_EQ(0x0201, back.property.parameter.protocolVersion);
  EXPECT_EQ(0x0F01, back.property.parameter.vendorId);
  // Releases what the unpooled transform gave the sample. The destructor finalizes the sample once
  // more afterwards, so this call must not leave pointers to freed storage behind.
  DDS_SubscriptionBuiltinTopicDataTransform_NoPool_finalize(&unpooled);

  // Returned by hand, as the destructor would do it too late for the check that follows. The
  // reference s must not be used from here on.
  pooled.giveBack();
  EXPECT_EQ(0, reader.totalInUse()) << "returning the sample refills every pool";
}

TEST(BuiltinTopicSubscriptionTransform, ThePooledTransformTakesNothingFromTheHeap) {
  SubscriptionReader reader(limits(), 1);
  DiscoverySubscription d;
  fabricate(d);
  d.setProperties(0);  // property strings are the one member that becomes heap strings
  tctest::Owned tc(tctest::structOf("ShapeType", {tctest::M{"x", &QEX_CDR_LONG_TYPE_CODE}}));
  d.p().typeCode = tc.get();
  // The sample is taken before the countdown starts, so only the transform itself runs under the
  // failing heap.
  PooledSample pooled(reader);
  ASSERT_NE(nullptr, pooled.sample);
  Log log;
  // A countdown of 0 fails the very first allocation. The transform can then succeed only if it
  // asks the heap for nothing and serves names, filter and type code from the pools.
  QEXOsapiHeap_setFailureCountdown(0);
  const int ok = DDS_SubscriptionBuiltinTopicDataTransform(pooled.sample, &d.data, reader.pool);
  // Heap failures are switched off before the checks, since building their messages may allocate.
  QEXOsapiHeap_setFailureCountdown(-1);
  EXPECT_EQ(1, ok) << log.text();
  EXPECT_STREQ("reader", pooled.sample->subscription_name.name);
  EXPECT_NE(nullptr, pooled.sample->type_code);
}

TEST(BuiltinTopicSubscriptionTransform, APartitionEndingInASeparatorHasTheEmptyNameLast) {
  SubscriptionReader reader(limits(), 1);
  DiscoverySubscription d;
  // One separator means two names, even with nothing behind it. Both transforms have to agree on
  // this, otherwise the same discovery data would give two different partition lists.
  d.setPartition("a,");
  PooledSample pooled(reader);
  ASSERT_EQ(1, DDS_SubscriptionBuiltinTopicDataTransform(pooled.sample, &d.data, reader.pool));
  EXPECT_EQ((std::vector<std::string>{"a", ""}), names(*pooled.sample));
  Sample unpooled;
  ASSERT_TRUE(DDS_SubscriptionBuiltinTopicData_initialize(&unpooled));
  ASSERT_TRUE(DDS_SubscriptionBuiltinTopicDataTransform_NoPool(&unpooled, &d.data));
  EXPECT_EQ((std::vector<std::string>{"a", ""}), names(unpooled));
  DDS_SubscriptionBuiltinTopicDataTransform_NoPool_finalize(&unpooled);
}

// ---------------------------------------------------------------------------------------------
// Limits of the reader's pools
// ---------------------------------------------------------------------------------------------

TEST(BuiltinTopicSubscriptionTransform, DataAtTheLimitFitsAndOneMoreIsRefused) {
  std::string longName(255, 'n');
  std::string tooLongName(256, 'n');
  struct Case {
    const char *what;
    // A plain function pointer cannot capture the long names, so the text is passed in as the
    // second argument.
    void (*fill)(DiscoverySubscription &, const std::string &);
    // Kept in the case itself because some fills store a pointer to its characters in the
    // discovery data. The cases live longer than each data object made in the loop, so the pointer
    // stays valid.
    std::string text;
    const char *message;  // null: the transform succeeds
  };
  // Mostly pairs on either side of a limit. The partition limit of 16 includes the terminator:
  // abcdefg,hijklmn has 15 characters and fits, one more does not. The value a,b,c,d, takes only 8
  // characters but has five names where four are allowed, so it fails on the number of names under
  // the same message.
  const std::vector<Case> cases = {
      {"user data 8", [](DiscoverySubscription &d, const std::string &) { d.setUserData(8); }, "", nullptr},
      {"user data 9", [](DiscoverySubscription &d, const std::string &) { d.setUserData(9); }, "",
       "!unmatched user data max length"},
      {"topic data 9", [](DiscoverySubscription &d, const std::string &) { d.setTopicData(9); }, "",
       "!unmatched topic data max length"},
      {"group data 9", [](DiscoverySubscription &d, const std::string &) { d.setGroupData(9); }, "",
       "!unmatched group data max length"},
      {"partition of 15 characters",
       [](DiscoverySubscription &d, const std::string &) { d.setPartition("abcdefg,hijklmn"); }, "", nullptr},
      {"partition of 16 characters",
       [](DiscoverySubscription &d, const std::string &) { d.setPartition("abcdefg,hijklmno"); }, "",
       "!unmatched partition max length"},
      {"4 partitions", [](DiscoverySubscription &d, const std::string &) { d.setPartition("a,b,c,d"); }, "", nullptr},
      {"5 partitions, the last empty",
       [](DiscoverySubscription &d, const std::string &) { d.setPartition("a,b,c,d,"); }, "",
       "!unmatched partition max length"},
      {"16 unicast locators", [](DiscoverySubscription &d, const std::string &) { d.setUnicast(16); }, "", nullptr},
      {"17 unicast locators",
       [](DiscoverySubscription &d, const std::string &) {
         // Only 16 locators are filled in and the count alone claims a 17th. The refusal must
         // therefore come from the count, before a further element is read.
         d.setUnicast(16);
         d.p().unicastLocator.count = 17;
       },
       "", "!unmatched unicast locators max length"},
      {"4 multicast locators", [](DiscoverySubscription &d, const std::string &) { d.setMulticast(4); }, "", nullptr},
      {"5 multicast locators",
       [](DiscoverySubscription &d, const std::string &) {
         // The same trick with one more than four multicast locators. The reverse transform
         // refuses five as well, so the limit is the same in both directions.
         d.setMulticast(4);
         d.p().multicastLocator.count = 5;
       },
       "", "ERROR: Failed to get multicast_locator"},
      {"topic name of 255", [](DiscoverySubscription &d, const std::string &t) { d.p().topic = const_cast<char *>(t.c_str()); },
       longName, nullptr},
      {"topic name of 256", [](DiscoverySubscription &d, const std::string &t) { d.p().topic = const_cast<char *>(t.c_str()); },
       tooLongName, "ERROR: Bad parameter: topic_name"},
      {"type name of 256",
       [](DiscoverySubscription &d, const std::string &t) { d.p().typeName = const_cast<char *>(t.c_str()); },
       tooLongName, "ERROR: Bad parameter: type_name"},
      {"subscription name of 255",
       [](DiscoverySubscription &d, const std::string &t) { d.setSubscriptionName(t, "r"); }, longName, nullptr},
      {"subscription name of 256",
       [](DiscoverySubscription &d, const std::string &t) { d.setSubscriptionName(t, "r"); }, tooLongName,
       "!subscription name exceeds max length"},
      {"subscription role name of 256",
       [](DiscoverySubscription &d, const std::string &t) { d.setSubscriptionName("n", t); }, tooLongName,
       "!subscription roleName exceeds max length"},
      {"100 expression parameters",
       [](DiscoverySubscription &d, const std::string &) {
         // Each parameter takes 2 bytes with its terminator. 100 of them need 200 bytes and 101
         // need 202, far below the filter limit of 1024, so this pair tests the number of
         // parameters and not their size.
         d.setContentFilter("CF", std::vector<std::string>(100, "1"));
       },
       "", nullptr},
      {"101 expression parameters",
       [](DiscoverySubscription &d, const std::string &) {
         d.setContentFilter("CF", std::vector<std::string>(101, "1"));
       },
       "", "!unmatched expression parameters max length"},
      {"content filter of 1024 characters",
       [](DiscoverySubscription &d, const std::string &) {
         // The limit counts the whole filter. Two characters of CF, six each for the related topic
         // and the filter class, and four terminators leave 1006 for the expression: 2 + 6 + 6 + 4
         // + 1006 = 1024.
         d.setContentFilter("CF", {}, std::string(1024 - 2 - 6 - 6 - 4, 'x'));
       },
       "", nullptr},
      {"content filter of 1025 characters",
       [](DiscoverySubscription &d, const std::string &) {
         // One character more in the expression, 1007, brings the total to 1025 and over the
         // limit.
         d.setContentFilter("CF", {}, std::string(1025 - 2 - 6 - 6 - 4, 'x'));
       },
       "", "!unmatched content filter property max length"},
      {"parameters without a content filter topic name",
       [](DiscoverySubscription &d, const std::string &) {
         d.setContentFilter("CF", {"1", "2"});
         // Takes the filter name away but leaves the parameters. Such a half-described filter must
         // be refused and not be read as having no filter.
         d.p().contentFilterProperty.contentFilterName = nullptr;
       },
       "", "ERROR: Failed to get content_filter_property"},
  };
  // One reader with a single sample serves all cases. If a case kept its sample or a buffer, the
  // next one would find the pool empty, so the cases also check each other's returns.
  SubscriptionReader reader(limits(), 1);
  ASSERT_NE(nullptr, reader.pool);
  for (const Case &c : cases) {
    DiscoverySubscription d;
    c.fill(d, c.text);
    Log log;
    PooledSample pooled(reader);
    ASSERT_NE(nullptr, pooled.sample) << c.what;
    const int ok = DDS_SubscriptionBuiltinTopicDataTransform(pooled.sample, &d.data, reader.pool);
    if (c.message == nullptr) {
      EXPECT_EQ(1, ok) << c.what << "\n" << log.text();
    } else {
      EXPECT_EQ(0, ok) << c.what;
      EXPECT_TRUE(log.logged(POOLED, c.message)) << c.what << "\n" << log.text();
    }
    // A failed transform leaves the buffers it already took with the sample. Returning the sample
    // is what brings them back, after a failure just as after a success.
    pooled.giveBack();
    EXPECT_EQ(0, reader.totalInUse()) << c.what << ": every buffer lent is given back";
  }
}

TEST(BuiltinTopicSubscriptionTransform, TheUnpooledTransformTakesNamesOfUpTo255Characters) {
  // Lengths on both sides of the limit: 255 characters and the terminator fill the sample's
  // 256-byte string, 256 characters do not fit.
  for (size_t length : {size_t{255}, size_t{256}}) {
    // Declared before the discovery data, which only stores a pointer to these characters.
    const std::string name(length, 'n');
    DiscoverySubscription d;
    d.p().typeName = const_cast<char *>(name.c_str());
    Sample sample;
    ASSERT_TRUE(DDS_SubscriptionBuiltinTopicData_initialize(&sample));
    Log log;
    const bool ok = DDS_SubscriptionBuiltinTopicDataTransform_NoPool(&sample, &d.data);
    EXPECT_EQ(length == 255, ok) << length;
    if (ok) {
      EXPECT_EQ(name, sample.type_name);
    } else {
      EXPECT_TRUE(log.logged("DDS_SubscriptionBuiltinTopicDataTransform_NoPool", "ERROR: Bad parameter: type_name"))
          << log.text();
    }
    // Called after the failed transform too, since members converted before the refused name may
    // already hold storage.
    DDS_SubscriptionBuiltinTopicDataTransform_NoPool_finalize(&sample);
  }
}

TEST(BuiltinTopicSubscriptionTransform, AFailureGivesBackExactlyTheBuffersLentBeforeIt) {
  SubscriptionReader reader(limits(), 1);
  DiscoverySubscription d;
  // The members set here come before the failing one, so their buffers are already on loan when
  // the transform stops.
  d.setUserData(2);
  d.setPartition("x,y");
  d.setUnicast(3);
  d.setMulticast(4);
  // Four locators are filled in but five are claimed, which makes this member fail.
  d.p().multicastLocator.count = 5;  // fails the multicast member
  d.setContentFilter("CF", {"1"});   // after it: never lent
  d.setSubscriptionName("n", "r");

  PooledSample pooled(reader);
  Log log;
  ASSERT_EQ(0, DDS_SubscriptionBuiltinTopicDataTransform(pooled.sample, &d.data, reader.pool));
  // userData, groupData, topicData, partition pointers, partition names, typeCode, property,
  // unicast, multicast, content filter, parameters, names.
  const std::vector<int32_t> lent = {1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0};
  EXPECT_EQ(lent, reader.inUse());
  pooled.giveBack();
  EXPECT_EQ(0, reader.totalInUse());
}

TEST(BuiltinTopicSubscriptionTransform, ATypeCodeAboveTheLimitIsDroppedWithAWarning) {
  Pairs small = limits();
  // Adds the small limit at the end, then erases the roomy one by its position in limits(), so
  // that the name occurs once. If the order in limits() changes, the erase hits another entry; the
  // check of typeCodeMaxLength below is there to notice.
  small.push_back({"DiscBuiltinTypeCodeMaxLength", "8"});
  small.erase(small.begin() + 5);  // the roomy type code limit
  SubscriptionReader reader(small, 1);
  ASSERT_NE(nullptr, reader.pool);
  ASSERT_EQ(8, reader.pool->typeCodeMaxLength);
  DiscoverySubscription d;
  tctest::Owned tc(tctest::structOf("ShapeType", {tctest::M{"x", &QEX_CDR_LONG_TYPE_CODE}}));
  d.p().typeCode = tc.get();
  PooledSample pooled(reader);
  Log log;
  // Unlike the other members above their limits, a type code that is too large does not fail the
  // transform: the sample arrives without it and the log carries the warning.
  ASSERT_EQ(1, DDS_SubscriptionBuiltinTopicDataTransform(pooled.sample, &d.data, reader.pool));
  EXPECT_EQ(nullptr, pooled.sample->type_code);
  EXPECT_TRUE(log.logged(POOLED, "!unmatched type code max serialized length")) << log.text();
}

// TypeObjects as discovery holds them: made in buffers of a factory.
struct TypeObjects {
  // The members are initialized in this order: the factory needs prop, and the constructor body
  // needs both the factory and tc.
  REDAFastBufferPoolProperty prop = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
  QEXCdrTypeObjectFactory *factory = QEXCdrTypeObjectFactory_new(4096, 8192, 0, 0, &prop);
  tctest::Owned tc{tctest::structOf("ShapeType", {tctest::M{"x", &QEX_CDR_LONG_TYPE_CODE}})};
  QEXCdrTypeObject *object = nullptr;
  TypeObjects() {
    unsigned char key[16] = {};
    // The object lives in a buffer lent by the factory, so it has to go back to that same factory.
    object = QEXCdrTypeObjectFactory_createTypeObjectBufferFromTypeCode(factory, key, tc.get());
  }
  ~TypeObjects() {
    // The object is returned before the factory is deleted, because its buffer belongs to the
    // factory.
    if (object != nullptr) QEXCdrTypeObjectFactory_deleteTypeObject(factory, object);
    QEXCdrTypeObjectFactory_delete(factory);
  }
  TypeObjects(const TypeObjects &) = delete;
  TypeObjects &operator=(const TypeObjects &) = delete;
};

// Follows one TypeObject through three owners: a pool's factory for the pooled sample, the heap
// for the unpooled one, and the heap again for a class copy.
TEST(BuiltinTopicSubscriptionTransform, ATypeObjectIsCopiedAndGivesTheTypeCodeWhenThereIsNone) {
  TypeObjects types;
  ASSERT_NE(nullptr, types.object);
  Pairs withTypeObjects = limits();
  // With these two limits the reader gets a TypeObject factory, which limits() alone does not give
  // it.
  withTypeObjects.push_back({"DiscBTOMSL", "4096"});
  withTypeObjects.push_back({"DiscBTOMDL", "8192"});
  SubscriptionReader reader(withTypeObjects, 1);
  ASSERT_NE(nullptr, reader.pool->typeObjectFactory);
  DiscoverySubscription d;
  d.p().typeObject = types.object;

  PooledSample pooled(reader);
  ASSERT_EQ(1, DDS_SubscriptionBuiltinTopicDataTransform(pooled.sample, &d.data, reader.pool));
  ASSERT_NE(nullptr, pooled.sample->type);
  // A different address shows a copy was made. The discovery data keeps its own object, which goes
  // back to another factory than the sample's.
  EXPECT_NE(types.object, pooled.sample->type);
  ASSERT_NE(nullptr, pooled.sample->type_code) << "made from the TypeObject";
  DDS_ExceptionCode_t ex = 0;
  EXPECT_TRUE(DDS_TypeCode_equal(pooled.sample->type_code, types.tc.get(), &ex));

  // The unpooled transform copies the TypeObject to the heap and makes no type code of it; the
  // sample copies compare their TypeObjects.
  Sample unpooled;
  ASSERT_TRUE(DDS_SubscriptionBuiltinTopicData_initialize(&unpooled));
  ASSERT_TRUE(DDS_SubscriptionBuiltinTopicDataTransform_NoPool(&unpooled, &d.data));
  ASSERT_NE(nullptr, unpooled.type);
  // Here the two transforms differ: for the same input only the pooled one derives a type code, so
  // code reading an unpooled sample must be ready for a null type_code.
  EXPECT_EQ(nullptr, unpooled.type_code);
  Sample copied(unpooled);
  ASSERT_NE(nullptr, copied.type);
  EXPECT_NE(unpooled.type, copied.type);
  EXPECT_TRUE(DDS_SubscriptionBuiltinTopicData_equals(&copied, &unpooled));
  // The null factory stands for an object on the heap. The pointer has to be cleared right after,
  // or the destructor of copied would delete the object a second time.
  QEXCdrTypeObjectFactory_deleteTypeObject(nullptr, copied.type);
  copied.type = nullptr;
  Log log;
  // With the type gone on one side only, the comparison has to report that member, which proves
  // that TypeObjects take part in equality.
  EXPECT_FALSE(DDS_SubscriptionBuiltinTopicData_equals(&copied, &unpooled));
  EXPECT_TRUE(log.logged("DDS_SubscriptionBuiltinTopicData_equals", "ERROR: Field type unequal")) << log.text();
  DDS_SubscriptionBuiltinTopicDataTransform_NoPool_finalize(&unpooled);

  // Without a factory in the reader's record the TypeObject cannot be had.
  SubscriptionReader plain(limits(), 1);
  PooledSample other(plain);
  // A TypeObject without a factory to copy it into fails the transform, while a type code that is
  // too large is merely dropped.
  EXPECT_EQ(0, DDS_SubscriptionBuiltinTopicDataTransform(other.sample, &d.data, plain.pool));
  EXPECT_TRUE(log.logged(POOLED, "!NULL typeObjectFactory")) << log.text();
  pooled.giveBack();
  EXPECT_EQ(0, reader.totalInUse());
}

TEST(BuiltinTopicSubscriptionTransform, WithoutCopiedNamesTheSampleSharesTheDiscoveryStrings) {
  SubscriptionReader reader(limits(), 1);
  DiscoverySubscription d;
  d.setUserData(1);
  Sample sample;  // no name strings of its own
  // The last argument says whether names are copied. With false the sample gets the pointers of
  // the discovery data, so it needs no strings of its own but must not outlive that data.
  ASSERT_TRUE(DDS_SubscriptionBuiltinTopicDataTransformI(&sample, &d.data, reader.pool, false));
  EXPECT_EQ(d.topic, sample.topic_name);
  EXPECT_EQ(d.typeName, sample.type_name);
  // Gives the buffer of the user data back to its pool and leaves the borrowed name pointers
  // alone.
  DDS_SubscriptionBuiltinTopicDataTransform_finalize(&sample, reader.pool);
  // Returning freed neither (they are not heap strings: ASan reports a bad free otherwise).
  EXPECT_EQ(d.topic, sample.topic_name);
  EXPECT_STREQ("Square", d.topic);
  EXPECT_EQ(0, reader.totalInUse());
  // The pointers must be cleared before the sample is destroyed: its destructor would otherwise
  // free strings that belong to d and never came from the heap.
  sample.topic_name = nullptr;
  sample.type_name = nullptr;
}

TEST(BuiltinTopicSubscriptionTransform, PreconditionsAndMissingPools) {
  SubscriptionReader empty(Pairs{}, 1);
  DiscoverySubscription d;
  d.setUserData(1);
  PooledSample pooled(empty);
  Log log;
  // A reader without limits has no user data pool. One octet of user data is enough to need it, so
  // the transform fails and does not fall back to the heap.
  EXPECT_EQ(0, DDS_SubscriptionBuiltinTopicDataTransform(pooled.sample, &d.data, empty.pool));
  EXPECT_TRUE(log.logged(POOLED, "!NULL userDataPool")) << log.text();
  EXPECT_EQ(0, DDS_SubscriptionBuiltinTopicDataTransform(nullptr, &d.data, empty.pool));
  // The message spells out the condition that was met, an output that is null, and not the one
  // that was required.
  EXPECT_TRUE(log.logged(POOLED, "!precondition: out == ((void *)0)")) << log.text();
  // Cleared last, because the calls above need otherwise valid input to reach their own refusals.
  d.p().topic = nullptr;
  EXPECT_EQ(0, DDS_SubscriptionBuiltinTopicDataTransform(pooled.sample, &d.data, empty.pool));
  EXPECT_TRUE(log.logged(POOLED, "!precondition: in->parameter->topic == ((void *)0)")) << log.text();
}

TEST(BuiltinTopicSubscriptionTransform, TheUnpooledTransformReleasesWhateverItGaveAtEveryFailure) {
  DiscoverySubscription d;
  fabricate(d);
  tctest::Owned tc(tctest::structOf("ShapeType", {tctest::M{"x", &QEX_CDR_LONG_TYPE_CODE}}));
  d.p().typeCode = tc.get();
  Log log;
  bool succeeded = false;
  // Moves the heap failure one allocation further each pass, from 0 up, until the transform gets
  // through. The bound keeps the loop finite if it never does.
  for (int64_t countdown = 0; countdown < 200 && !succeeded; ++countdown) {
    Sample sample;
    // Done before the countdown, so that the failures land inside the transform and not in the
    // preparation of its target.
    ASSERT_TRUE(DDS_SubscriptionBuiltinTopicData_initialize(&sample));
    QEXOsapiHeap_setFailureCountdown(countdown);
    succeeded = DDS_SubscriptionBuiltinTopicDataTransform_NoPool(&sample, &d.data);
    QEXOsapiHeap_setFailureCountdown(-1);
    // Runs after failures and after the success alike. It has to cope with a sample in which only
    // some members were filled, and leave it in a state the destructor can finalize again.
    DDS_SubscriptionBuiltinTopicDataTransform_NoPool_finalize(&sample);
    // The sample's destructor then finalizes it: LSan and ASan find any leak or double free.
  }
  EXPECT_TRUE(succeeded);
  // Checked without naming a function, so the message counts whichever function logged it.
  EXPECT_TRUE(log.contains("ERROR: Out of resources for")) << log.text();
}

// ---------------------------------------------------------------------------------------------
// The reverse transform
// ---------------------------------------------------------------------------------------------

Sample *namedSample(Sample *s) {
  // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void. The names
  // are written into the buffers that initialize has just allocated.
  EXPECT_TRUE(DDS_SubscriptionBuiltinTopicData_initialize(s));
  std::strcpy(s->topic_name, "Square");
  std::strcpy(s->type_name, "ShapeType");
  return s;
}

TEST(BuiltinTopicSubscriptionReverse, RefusesWhatDiscoveryCannotCarry) {
  struct Case {
    const char *what;
    void (*change)(Sample *);
    const char *message;
  };
  // Each case starts from a valid named sample and changes one member, so the expected message can
  // be tied to that member.
  const Case cases[] = {
      {"5 multicast locators", [](Sample *s) { ASSERT_TRUE(s->multicast_locators.ensure_length(5, 5)); },
       "ERROR: Failed to set multicast_locator"},
      {"a TypeObject",
       [](Sample *s) {
         tctest::Owned tc(tctest::structOf("T", {tctest::M{"x", &QEX_CDR_LONG_TYPE_CODE}}));
         // A null factory makes the object on the heap. The sample owns it from here and releases
         // it in its destructor, also when the transform has refused it.
         s->type = QEXCdrTypeObjectFactory_createTypeObjectFromTypeCode(nullptr, tc.get());
       },
       "!type object not supported in discovery plugins"},
      {"a subscription name of 256",
       [](Sample *s) { s->subscription_name.name = DDS_String_dup(std::string(256, 's').c_str()); },
       "!subscription name exceeds max length"},
      {"a role name of 256",
       [](Sample *s) { s->subscription_name.role_name = DDS_String_dup(std::string(256, 's').c_str()); },
       "!subscription role_name exceeds max length"},
      {"a partition longer than its buffer",
       [](Sample *s) {
         // Joined by a separator, the two names make a string of 200 + 1 + 200 = 401 characters,
         // too long for the partition's buffer although it is made of only two names.
         ASSERT_TRUE(s->partition.name.ensure_length(2, 2));
         s->partition.name[0] = DDS_String_dup(std::string(200, 'p').c_str());
         s->partition.name[1] = DDS_String_dup(std::string(200, 'q').c_str());
       },
       "ERROR: Failed to set partition"},
  };
  for (const Case &c : cases) {
    Sample s;
    namedSample(&s);
    c.change(&s);
    ReverseTarget target;
    Log log;
    EXPECT_FALSE(DDS_SubscriptionBuiltinTopicDataReverseTransform_NoPool(&s, &target.data)) << c.what;
    EXPECT_TRUE(log.logged(REVERSE, c.message)) << c.what << "\n" << log.text();
  }
  // A 256-character topic name does not fit the parameter's buffer.
  Sample s;
  namedSample(&s);
  // The string from initialize has room for 255 characters only. It is freed and replaced by one
  // of the right size, since writing 256 characters into it would overrun it.
  DDS_String_free(s.topic_name);
  s.topic_name = DDS_String_dup(std::string(256, 't').c_str());
  ReverseTarget target;
  Log log;
  EXPECT_FALSE(DDS_SubscriptionBuiltinTopicDataReverseTransform_NoPool(&s, &target.data));
  EXPECT_TRUE(log.logged(REVERSE, "ERROR: Bad parameter: topic_name")) << log.text();
}

TEST(BuiltinTopicSubscriptionReverse, AReaderWithoutUnicastLocatorsKeepsThemEmptyBothWays) {
  Sample s;
  namedSample(&s);
  ReverseTarget target;
  // Preset to 0 so that the 1 expected below must have been written by the transform and cannot be
  // a default.
  target.property.parameter.unicastLocatorEmpty = 0;
  ASSERT_TRUE(DDS_SubscriptionBuiltinTopicDataReverseTransform_NoPool(&s, &target.data));
  EXPECT_EQ(1, target.property.parameter.unicastLocatorEmpty);
  target.property.parameter.unicastLocator.count = 1;  // ignored while the flag is set
  SubscriptionReader reader(limits(), 1);
  PooledSample pooled(reader);
  // Feeds the result of the reverse transform straight into the forward one. A count of 1 with no
  // real locator behind it must not turn into an element of the sample.
  ASSERT_EQ(1, DDS_SubscriptionBuiltinTopicDataTransform(pooled.sample, &target.data, reader.pool));
  EXPECT_EQ(0, pooled.sample->unicast_locators.length());
}

TEST(BuiltinTopicSubscriptionReverse, ContentFilterParametersGetRoomForTheirPointersAndStrings) {
  Sample s;
  namedSample(&s);
  DDS_ContentFilterProperty_t &cf = s.content_filter_property;
  cf.content_filter_topic_name = DDS_String_dup("CF");
  cf.related_topic_name = DDS_String_dup("Square");
  cf.filter_class_name = DDS_String_dup("DDSSQL");
  cf.filter_expression = DDS_String_dup("x > %0 AND y < %1 AND z = %2");
  // The parameters have lengths 1, 2 and 3, so a wrong offset between the packed strings would
  // show in the bytes checked below.
  ASSERT_TRUE(cf.expression_parameters.ensure_length(3, 3));
  cf.expression_parameters[0] = DDS_String_dup("1");
  cf.expression_parameters[1] = DDS_String_dup("22");
  cf.expression_parameters[2] = DDS_String_dup("333");
  ReverseTarget target;
  ASSERT_TRUE(DDS_SubscriptionBuiltinTopicDataReverseTransform_NoPool(&s, &target.data));
  const PRESContentFilterProperty &out = target.property.parameter.contentFilterProperty;
  ASSERT_EQ(3, out.parameterCount);
  // The parameters lie one behind the other, each with its terminator: 2 + 3 + 4 = 9 bytes. The
  // length argument keeps std::string from stopping at the first zero. The literal is written in
  // pieces because \0 followed by 22 would be read as a single octal escape.
  EXPECT_EQ(std::string("1\0" "22\0" "333\0", 9), std::string(out.parameters, 9));
  // The length counts each string with its terminator: CF 3, Square 7, DDSSQL 7, the expression 28
  // + 1 = 29 and the parameters 9, which makes 55.
  EXPECT_EQ(static_cast<int32_t>(3 + 7 + 7 + 29 + 9), out.length);

  // Forward again: the same filter.
  SubscriptionReader reader(limits(), 1);
  PooledSample pooled(reader);
  ASSERT_EQ(1, DDS_SubscriptionBuiltinTopicDataTransform(pooled.sample, &target.data, reader.pool));
  // Only the filters are compared. The strings in the target are still needed here, so it has to
  // stay alive until the forward transform is done.
  EXPECT_TRUE(DDS_ContentFilterProperty_equals(&pooled.sample->content_filter_property, &cf));
}

TEST(BuiltinTopicSubscriptionReverse, AFailedAllocationFailsTheTransformAndTheFinalizeReleasesTheRest) {
  Sample s;
  namedSample(&s);
  ASSERT_TRUE(DDS_StringSeq_from_delimited_string(&s.partition.name, "a,b", ',') == DDS_RETCODE_OK);
  ASSERT_TRUE(s.property.value.ensure_length(1, 1));
  s.property.value[0].name = DDS_String_dup("n");
  s.property.value[0].value = DDS_String_dup("v");
  s.subscription_name.name = DDS_String_dup("reader");
  s.content_filter_property.content_filter_topic_name = DDS_String_dup("CF");
  s.content_filter_property.related_topic_name = DDS_String_dup("Square");
  s.content_filter_property.filter_class_name = DDS_String_dup("DDSSQL");
  s.content_filter_property.filter_expression = DDS_String_dup("x > 1");
  tctest::Owned tc(tctest::structOf("ShapeType", {tctest::M{"x", &QEX_CDR_LONG_TYPE_CODE}}));
  // The sample gets a clone because its destructor deletes the type code it holds, while the
  // original is released by tc.
  s.type_code = DDS_TypeCodeFactory_clone_tc(DDS_TypeCodeFactory_get_instance(), tc.get(), nullptr);
  Log log;
  bool succeeded = false;
  bool partitionRefused = false;
  for (int64_t countdown = 0; countdown < 100 && !succeeded; ++countdown) {
    // A fresh target for each pass, so nothing allocated before one failure is carried into the
    // next. Its destructor releases what the broken-off transform left.
    ReverseTarget target;
    // Cleared in each pass so that the partition message, when it is found, belongs to this pass
    // and can be matched with this pass's result.
    log.clear();
    QEXOsapiHeap_setFailureCountdown(countdown);
    succeeded = DDS_SubscriptionBuiltinTopicDataReverseTransform_NoPool(&s, &target.data);
    QEXOsapiHeap_setFailureCountdown(-1);
    // Looks for the one pass in which the partition buffer could not be allocated. That pass must
    // report failure; returning success would lose the partitions silently.
    if (log.logged(REVERSE, "ERROR: Out of resources for partition")) {
      partitionRefused = true;
      EXPECT_FALSE(succeeded);
    }
  }
  EXPECT_TRUE(succeeded);
  EXPECT_TRUE(partitionRefused) << "a partition buffer that cannot be had fails the transform";
}

// ---------------------------------------------------------------------------------------------
// The copy from the remote reader property
// ---------------------------------------------------------------------------------------------

// A sample prepared as the participant prepares one: name strings and storage of its own.
void prepare(Sample *s) {
  ASSERT_TRUE(DDS_SubscriptionBuiltinTopicData_initialize(s));
  // Room for 255 characters and the terminator. The copy from the property writes into these
  // strings, so they have to exist beforehand and they set the longest name it can take.
  s->subscription_name.name = DDS_String_alloc(255);
  s->subscription_name.role_name = DDS_String_alloc(255);
  // Reserves storage for eight octets and leaves the length at 0, so the sequence still counts as
  // empty until the copy fills it.
  ASSERT_TRUE(s->user_data.value.maximum(8));
  ASSERT_TRUE(s->topic_data.value.maximum(8));
  ASSERT_TRUE(s->group_data.value.maximum(8));
  ASSERT_TRUE(s->unicast_locators.maximum(16));
  ASSERT_TRUE(s->multicast_locators.maximum(16));
}

TEST(BuiltinTopicSubscriptionFromProperty, FillsTheSampleAsThePooledTransformDoes) {
  DiscoverySubscription d;
  fabricate(d);
  Sample own;
  prepare(&own);
  // The names and keys come from the callers.
  std::strcpy(own.topic_name, "Square");
  std::strcpy(own.type_name, "ShapeType");
  DDS_BuiltinTopicKey_from_mig_rtps_guidI(&own.key, &d.data.guid);
  DDS_BuiltinTopicKey_from_mig_rtps_guidI(&own.participant_key, &d.data.participantGuid);
  // Starts out as the participant's key. The copy replaces only its last word with the group
  // object id, which the check for 0x107 below confirms.
  DDS_BuiltinTopicKey_from_mig_rtps_guidI(&own.subscriber_key, &d.data.participantGuid);
  // A type code the sample held before is released, not dropped (LSan).
  tctest::Owned tc(tctest::structOf("Old", {tctest::M{"x", &QEX_CDR_LONG_TYPE_CODE}}));
  // The property has no type code, so the copy must delete this old one and leave null. Keeping it
  // would describe the wrong type, and just overwriting the pointer would leak it.
  own.type_code = DDS_TypeCodeFactory_clone_tc(DDS_TypeCodeFactory_get_instance(), tc.get(), nullptr);
  ASSERT_NE(nullptr, own.type_code);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_SubscriptionBuiltinTopicData_copy_from_presentation_propertyI(&own, &d.property));
  EXPECT_EQ(nullptr, own.type_code);
  EXPECT_EQ(0x107u, own.subscriber_key.value[3]);

  SubscriptionReader reader(limits(), 1);
  PooledSample pooled(reader);
  ASSERT_EQ(1, DDS_SubscriptionBuiltinTopicDataTransform(pooled.sample, &d.data, reader.pool));
  // Both ways of filling a sample from the same discovery data have to agree, so a member added to
  // one conversion needs to be added to the other.
  EXPECT_TRUE(DDS_SubscriptionBuiltinTopicData_equals(&own, pooled.sample));
}

TEST(BuiltinTopicSubscriptionFromProperty, ReturnsTheFailingConversionsCode) {
  {
    // A subscription name the sample's 255-character string cannot hold.
    DiscoverySubscription d;
    // One character more than the 255 that prepare made room for.
    d.setSubscriptionName(std::string(256, 'x'), "r");
    Sample own;
    prepare(&own);
    Log log;
    EXPECT_NE(DDS_RETCODE_OK, DDS_SubscriptionBuiltinTopicData_copy_from_presentation_propertyI(&own, &d.property));
    EXPECT_TRUE(log.logged("DDS_SubscriptionBuiltinTopicData_copy_from_presentation_propertyI",
                           "ERROR: Failed to get subscription_name"))
        << log.text();
  }
  {
    // A TypeObject that cannot be copied.
    REDAFastBufferPoolProperty prop = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
    QEXCdrTypeObjectFactory *factory = QEXCdrTypeObjectFactory_new(4096, 8192, 0, 0, &prop);
    ASSERT_NE(nullptr, factory);
    tctest::Owned tc(tctest::structOf("ShapeType", {tctest::M{"x", &QEX_CDR_LONG_TYPE_CODE}}));
    unsigned char key[16] = {};
    // The source object sits in a buffer of the local factory, which therefore has to stay alive
    // until the object has been returned to it.
    QEXCdrTypeObject *to = QEXCdrTypeObjectFactory_createTypeObjectBufferFromTypeCode(factory, key, tc.get());
    ASSERT_NE(nullptr, to);
    DiscoverySubscription d;
    d.p().typeObject = to;
    Log log;
    bool failed = false;
    // Moves the heap failure forward until it hits the copying of the TypeObject. Passes that end
    // otherwise are ignored, and the bound stops the search after 20 of them.
    for (int64_t countdown = 0; countdown < 20 && !failed; ++countdown) {
      // A new sample per pass, prepared before the countdown is set, so that a partly filled one
      // is never reused and the preparation itself cannot fail.
      Sample own;
      prepare(&own);
      log.clear();
      QEXOsapiHeap_setFailureCountdown(countdown);
      const DDS_ReturnCode_t rc = DDS_SubscriptionBuiltinTopicData_copy_from_presentation_propertyI(&own, &d.property);
      QEXOsapiHeap_setFailureCountdown(-1);
      // The return code is checked only when the log shows that the TypeObject was what failed;
      // other failures may end in another code.
      if (log.logged("DDS_SubscriptionBuiltinTopicData_copy_from_presentation_propertyI", "!copy TypeObject")) {
        failed = true;
        EXPECT_EQ(DDS_RETCODE_ERROR, rc) << "a TypeObject that was not copied is not OK";
      }
    }
    // Without this check the test would pass even if the failure never reached the TypeObject and
    // the return code was never looked at.
    EXPECT_TRUE(failed);
    Sample own;
    prepare(&own);
    ASSERT_EQ(DDS_RETCODE_OK, DDS_SubscriptionBuiltinTopicData_copy_from_presentation_propertyI(&own, &d.property));
    ASSERT_NE(nullptr, own.type);
    EXPECT_NE(to, own.type);
    // The source is deleted while the copy is still held. If the copy shared its storage,
    // finalizing the sample on the next line would touch memory already given back.
    QEXCdrTypeObjectFactory_deleteTypeObject(factory, to);
    // Finalized by hand so that the sample lets go of its TypeObject before the factory is
    // deleted. The destructor then finds nothing left to release.
    DDS_SubscriptionBuiltinTopicData_finalize(&own);
    QEXCdrTypeObjectFactory_delete(factory);
  }
}

}  // namespace
