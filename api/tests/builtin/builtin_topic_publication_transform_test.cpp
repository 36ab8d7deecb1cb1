// The publication built-in topic conversions: the pooled transform within a reader's pool record
// (limits at the boundary and one over, failures that give back exactly what was lent, shared
// names), the unpooled transform and its finalize, the reverse transform back to discovery data,
// and the filling of an application's sample from a remote writer property.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/builtin/publication_builtin_topic.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/builtin/builtin_topic_publication_support.h"
#include "korvane/dds_string.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_type_object.h"
#include "platform/heap.h"

namespace korvane::test {
namespace {

// One counter for each pool that usage() reports. Tests compare against this after giving samples
// back, so a single buffer not returned to its pool fails them.
const std::vector<int32_t> kNothingLent(11, 0);

// The number of allocations to let through before one fails, with -1 for no failure. It is reached
// through a function because the steps that read it are lambdas without captures, stored as plain
// function pointers.
int64_t &countdown() {
  static int64_t value = -1;
  return value;
}

// Whether the last armed countdown made an allocation fail; disarms it.
bool &injected() {
  static bool value = false;
  return value;
}
void disarm() {
  // The heap's counter stands at -1 once the failure has happened. It must be read before the next
  // line sets it to -1, or every run would look like one with a failure. With 5 allocations and a
  // countdown of 9 the counter never gets there, and the result is false.
  injected() = QEXOsapiHeap_getFailureCountdown() == -1;
  QEXOsapiHeap_setFailureCountdown(-1);
}

// Replaces one of the discovery data's name buffers for the test's lifetime.
struct ScopedName {
  // The discovery data's pointer itself is swapped, so a name can be longer than the buffer it
  // normally points to. Declare this after the discovery data: it is then destroyed first and puts
  // the original pointer back before the data is released.
  char **slot;
  char *saved;
  std::string text;
  ScopedName(char **s, size_t length, char c) : slot(s), saved(*s), text(length, c) { *slot = text.data(); }
  ~ScopedName() { *slot = saved; }
};

// A sample with defaults and name buffers of its own, for transforms that do not take one from a
// reader.
struct Initialized {
  DDS_PublicationBuiltinTopicData s;
  Initialized() { DDS_PublicationBuiltinTopicData_initialize(&s); }
};

TEST(BuiltinTopicPublicationTransform, FillsEveryMemberFromPoolBuffersAndGivesThemBack) {
  PublicationReader reader(publicationLimits());
  ASSERT_NE(nullptr, reader.pool);
  PublicationDiscovery d;
  d.fillAll();
  // Declared after the reader, so that it is destroyed first and its buffers go back while the
  // pools still exist.
  PooledSample ps(reader);
  ASSERT_NE(nullptr, ps.sample);
  DDS_PublicationBuiltinTopicData &s = *ps.sample;
  // Kept to show that the transform writes the name into the sample's buffer and does not point at
  // the discovery data.
  char *const ownTopicBuffer = s.topic_name;
  ApiLogCapture log;
  ASSERT_TRUE(DDS_PublicationBuiltinTopicDataTransform(&s, &d.data, reader.pool)) << log.text();
  EXPECT_EQ(ownTopicBuffer, s.topic_name);
  EXPECT_STREQ("Square", s.topic_name);
  EXPECT_STREQ("ShapeType", s.type_name);
  // The last key word tells the three entities apart: 0x102 for the writer, 0x1C1 for the
  // participant and 0x103 for the publisher.
  EXPECT_EQ(0x102u, s.key.value[3]);
  EXPECT_EQ(0x01020304u, s.key.value[0]);
  EXPECT_EQ(0x1C1u, s.participant_key.value[3]);
  EXPECT_EQ(0x103u, s.publisher_key.value[3]);
  EXPECT_EQ(0x090A0B0Cu, s.publisher_key.value[2]);
  EXPECT_EQ(4000, s.max_sample_serialized_size);
  EXPECT_EQ(7, s.ownership_strength.value);
  EXPECT_EQ(12, s.send_queue_size);
  EXPECT_TRUE(s.disable_positive_acks);
  EXPECT_EQ(2, s.rtps_protocol_version.major);
  EXPECT_EQ(3, s.rtps_protocol_version.minor);
  EXPECT_EQ(0x01, s.rtps_vendor_id.vendorId[0]);
  EXPECT_EQ(0x31, s.rtps_vendor_id.vendorId[1]);
  EXPECT_EQ(3, s.product_version.minor);
  EXPECT_EQ(0xAA, s.virtual_guid.value[0]) << "host-order words become network-order octets";
  EXPECT_EQ(0x7FFFFFFF, s.lifespan.duration.sec);
  ASSERT_EQ(5, s.user_data.value.length());
  EXPECT_EQ(0x14, s.user_data.value[4]);
  // The sequence only borrows the pool's buffer. It must go back to the pool and not be freed by
  // the sequence.
  EXPECT_FALSE(s.user_data.value.has_ownership());
  ASSERT_EQ(3, s.partition.name.length()) << "a trailing comma gives a last, empty name";
  EXPECT_STREQ("a", s.partition.name[0]);
  EXPECT_STREQ("b", s.partition.name[1]);
  EXPECT_STREQ("", s.partition.name[2]);
  EXPECT_EQ(3, s.topic_data.value.length());
  EXPECT_EQ(2, s.group_data.value.length());
  ASSERT_NE(nullptr, s.type_code);
  // The type code is compared by serialized length, which must be the same as in the discovery
  // data.
  EXPECT_EQ(d.typeCodeLength(), QEXCdrTypeCode_length(s.type_code));
  ASSERT_EQ(2, s.property.value.length());
  EXPECT_STREQ("p1", s.property.value[1].name);
  ASSERT_EQ(2, s.unicast_locators.length());
  EXPECT_EQ(7401u, s.unicast_locators[1].port);
  ASSERT_EQ(2, s.locator_filter.locator_filters.length());
  EXPECT_STREQ("y<2", s.locator_filter.locator_filters[1].filter_expression);
  EXPECT_EQ(1, s.locator_filter.locator_filters[1].locators.length());
  EXPECT_STREQ("DDSSQL", s.locator_filter.filter_name);
  EXPECT_STREQ("writer one", s.publication_name.name);
  EXPECT_STREQ("role", s.publication_name.role_name);
  // The first nine pools lend one buffer each. The tenth lends a locator list to each of the 2
  // channels, and the last lends one buffer for the name and one for the role name.
  const std::vector<int32_t> lent = {1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2};
  EXPECT_EQ(lent, reader.usage());
  // Done explicitly, because the destructor would run only after the usage check below.
  ps.giveBack();
  EXPECT_EQ(kNothingLent, reader.usage()) << "returning the sample refills every pool";
}

TEST(BuiltinTopicPublicationTransform, PooledUnpooledAndReverseAgree) {
  PublicationReader reader(publicationLimits());
  PublicationDiscovery d;
  d.fillAll();
  PooledSample ps(reader);
  ASSERT_TRUE(DDS_PublicationBuiltinTopicDataTransform(ps.sample, &d.data, reader.pool));
  // Same input but heap memory in place of pool buffers. The results must compare equal, since
  // equality ignores where the members are stored.
  Initialized unpooled;
  ASSERT_TRUE(DDS_PublicationBuiltinTopicDataTransform_NoPool(&unpooled.s, &d.data));
  EXPECT_TRUE(DDS_PublicationBuiltinTopicData_equals(ps.sample, &unpooled.s));
  // A deep copy of the pooled sample owns everything it holds and equals it too.
  Initialized copy;
  // The target is initialized because a copy into a sample without name buffers is refused.
  ASSERT_NE(nullptr, DDS_PublicationBuiltinTopicData_copy(&copy.s, ps.sample));
  EXPECT_TRUE(DDS_PublicationBuiltinTopicData_equals(ps.sample, &copy.s));
  PublicationDiscovery back;
  ASSERT_TRUE(DDS_PublicationBuiltinTopicDataReverseTransform_NoPool(ps.sample, &back.data));
  // A result of 0 means equal, so the way from discovery data to sample and back loses nothing
  // that this comparison looks at.
  EXPECT_EQ(0, DISCBuiltinTopicPublicationDataPluginSupport_compare(&d.data, &back.data, 1));
  EXPECT_EQ(0, back.p().unicastLocatorEmpty);
  // The partition string and the publication name were allocated by the reverse transform, and its
  // own finalize frees them and resets the pointers.
  DDS_PublicationBuiltinTopicDataReverseTransform_NoPool_finalize(&back.data);
  EXPECT_EQ(nullptr, back.p().partitionQosPolicy.str);
  EXPECT_EQ(nullptr, back.p().publicationName.name);
  DDS_PublicationBuiltinTopicDataTransform_NoPool_finalize(&unpooled.s);
  // A maximum of 0 shows that the locator storage itself is gone.
  EXPECT_EQ(0, unpooled.s.unicast_locators.maximum());
  EXPECT_EQ(nullptr, unpooled.s.type_code);
}

// One member at its limit and one over, in the pooled transform.
TEST(BuiltinTopicPublicationTransform, PooledLimitsHoldAtTheBoundary) {
  // Each row sets one member to its limit or one step beyond. Partition names are counted after
  // splitting: "a,b," gives three names, the last one empty, and fits three pointers, while
  // "a,b,c," gives four and is refused.
  struct Case {
    const char *name;
    void (*set)(PublicationDiscovery &, bool over);
    const char *refusal;
  } cases[] = {
      {"user data", [](PublicationDiscovery &d, bool o) { d.setUserData(o ? 9 : 8); },
       "!unmatched user data max length"},
      {"topic data", [](PublicationDiscovery &d, bool o) { d.setTopicData(o ? 8 : 7); },
       "!unmatched topic data max length"},
      {"group data", [](PublicationDiscovery &d, bool o) { d.setGroupData(o ? 7 : 6); },
       "!unmatched group data max length"},
      {"partition characters", [](PublicationDiscovery &d, bool o) { d.setPartition(o ? "abc,efgh" : "abc,efg"); },
       "!unmatched partition max length"},
      {"partition names", [](PublicationDiscovery &d, bool o) { d.setPartition(o ? "a,b,c," : "a,b,"); },
       "!unmatched partition max length"},
      {"unicast locators", [](PublicationDiscovery &d, bool o) { d.setLocators(o ? 17 : 16); },
       "!unmatched unicast locators max length"},
      {"channels", [](PublicationDiscovery &d, bool o) {
         d.setChannels(o ? std::vector<std::string>{"a", "b", "c"} : std::vector<std::string>{"a", "b"});
       },
       "!locator filter max length"},
      {"channel expression", [](PublicationDiscovery &d, bool o) {
         // Eight characters and a terminator are the 9 bytes reserved for each channel's
         // expression, so a ninth character does not fit.
         d.setChannels({o ? "123456789" : "12345678"});
       },
       "!locator filter max length"},
      {"channel locators", [](PublicationDiscovery &d, bool o) { d.setChannels({"x"}, o ? 17 : 16); },
       "!unmatched locators max length in locatorFilter"},
      {"publication name", [](PublicationDiscovery &d, bool o) {
         // With its terminator a name of 255 characters fills 256 bytes. The role name stays
         // empty, so that it cannot be what is refused.
         d.setPublicationName(std::string(o ? 256 : 255, 'n'), "");
       },
       "!publication name exceeds max length"},
      {"publication role name", [](PublicationDiscovery &d, bool o) {
         // The name is kept short, so the message must come from the check of the role name.
         d.setPublicationName("n", std::string(o ? 256 : 255, 'r'));
       },
       "!publication roleName exceeds max length"},
  };
  ApiLogCapture log;
  for (const Case &c : cases) {
    for (bool over : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (over ? " over" : " at the limit"));
      // A new reader and new discovery data for each run, so that neither a lent buffer nor an
      // earlier setting carries over.
      PublicationReader reader(publicationLimits());
      PublicationDiscovery d;
      d.setNames("T", "Y");
      c.set(d, over);
      {
        // The inner block ends the sample's life before usage is checked. The buffers lent before
        // a refusal have to be back by then too.
        PooledSample ps(reader);
        log.clear();
        const bool ok = DDS_PublicationBuiltinTopicDataTransform(ps.sample, &d.data, reader.pool);
        EXPECT_EQ(!over, ok) << log.text();
        // The message must appear when the limit is exceeded and must be absent at the limit.
        EXPECT_EQ(over, log.contains(c.refusal)) << log.text();
      }
      EXPECT_EQ(kNothingLent, reader.usage());
    }
  }
}

// Names of 256 characters or more are refused by all three transforms, never written past the
// 256-byte buffers.
TEST(BuiltinTopicPublicationTransform, NamesOfMoreThan255CharactersAreRefusedByEveryTransform) {
  ApiLogCapture log;
  for (bool typeName : {false, true}) {
    // The last accepted length, the first refused one, and one far beyond the buffer.
    for (size_t length : {size_t{255}, size_t{256}, size_t{400}}) {
      SCOPED_TRACE(std::to_string(length) + (typeName ? " type" : " topic"));
      const bool ok = length <= 255;
      const std::string member = typeName ? "type_name" : "topic_name";
      PublicationReader reader(publicationLimits());
      PublicationDiscovery d;
      // Both names start short, so the one replaced below is the only one that can be too long.
      d.setNames("T", "Y");
      ScopedName name(typeName ? &d.p().typeName : &d.p().topic, length, 'q');
      {
        PooledSample ps(reader);
        log.clear();
        EXPECT_EQ(ok, DDS_PublicationBuiltinTopicDataTransform(ps.sample, &d.data, reader.pool));
        EXPECT_EQ(!ok, log.contains("ERROR: Bad parameter: " + member)) << log.text();
        if (ok) {
          // At 255 characters the complete text must arrive, which rules out silent truncation.
          EXPECT_EQ(name.text, typeName ? ps.sample->type_name : ps.sample->topic_name);
        }
      }
      Initialized unpooled;
      log.clear();
      EXPECT_EQ(ok, DDS_PublicationBuiltinTopicDataTransform_NoPool(&unpooled.s, &d.data));
      EXPECT_EQ(!ok, log.contains("ERROR: Bad parameter: " + member)) << log.text();
      // Finalize is also called after a refused transform and has to cope with a partly filled
      // sample.
      DDS_PublicationBuiltinTopicDataTransform_NoPool_finalize(&unpooled.s);
      // Reverse: a sample whose name is that long.
      Initialized sample;
      char **slot = typeName ? &sample.s.type_name : &sample.s.topic_name;
      // The sample's own buffer is too small for the longer names, so it is freed and replaced by
      // a string of exactly the needed size.
      DDS_String_free(*slot);
      *slot = DDS_String_dup(name.text.c_str());
      PublicationDiscovery back;
      log.clear();
      EXPECT_EQ(ok, DDS_PublicationBuiltinTopicDataReverseTransform_NoPool(&sample.s, &back.data));
      EXPECT_EQ(!ok, log.contains("ERROR: Bad parameter: " + member)) << log.text();
      DDS_PublicationBuiltinTopicDataReverseTransform_NoPool_finalize(&back.data);
    }
  }
}

TEST(BuiltinTopicPublicationTransform, ATransformFailingHalfWayKeepsOnlyWhatItLent) {
  ApiLogCapture log;
  PublicationReader reader(publicationLimits());
  PublicationDiscovery d;
  d.fillAll();
  d.setPartition("a,b,c,d");  // four names, three pointers: fails after user data
  PooledSample ps(reader);
  EXPECT_FALSE(DDS_PublicationBuiltinTopicDataTransform(ps.sample, &d.data, reader.pool));
  const std::vector<int32_t> userDataOnly = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // A failed transform does not undo its work. Buffers lent before the failure stay in the sample
  // until it is returned, so a caller must return the sample after a failure as well.
  EXPECT_EQ(userDataOnly, reader.usage());
  ps.giveBack();
  EXPECT_EQ(kNothingLent, reader.usage());
  // Failing at the last member: everything before it was lent and comes back.
  PublicationDiscovery late;
  late.fillAll();
  late.setPublicationName("n", std::string(300, 'r'));
  PooledSample second(reader);
  EXPECT_FALSE(DDS_PublicationBuiltinTopicDataTransform(second.sample, &late.data, reader.pool));
  // The last pool shows 1 instead of 2: the name got its buffer, and the role name of 300
  // characters was refused before it took one.
  const std::vector<int32_t> allButRole = {1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1};
  EXPECT_EQ(allButRole, reader.usage());
  second.giveBack();
  EXPECT_EQ(kNothingLent, reader.usage());
}

TEST(BuiltinTopicPublicationTransform, SharedNamesStayTheDiscoveryDatas) {
  PublicationReader reader(publicationLimits());
  PublicationDiscovery d;
  d.fillAll();
  DDS_PublicationBuiltinTopicData s;  // no name buffers of its own
  // With the last argument false, the names are not copied and the sample points into the
  // discovery data. That is why a sample without name buffers is accepted here, while the same
  // call with true refuses it.
  ASSERT_TRUE(DDS_PublicationBuiltinTopicDataTransformI(&s, &d.data, reader.pool, DDS_BOOLEAN_FALSE));
  EXPECT_EQ(d.p().topic, s.topic_name);
  EXPECT_EQ(d.p().typeName, s.type_name);
  // The filter name is shared in the same way, so it too has to be dropped before the sample goes
  // away.
  EXPECT_EQ(d.p().locatorFilterQosProperty._filter_name, s.locator_filter.filter_name);
  // This gives back the pool buffers and leaves the shared names alone.
  DDS_PublicationBuiltinTopicDataPlugin_returnSampleBuffers(&s, reader.pool);
  EXPECT_EQ(kNothingLent, reader.usage());
  EXPECT_STREQ("Square", d.p().topic) << "returning frees neither name";
  // The caller drops the shared pointers instead of finalizing them.
  s.topic_name = nullptr;
  s.type_name = nullptr;
  // All three pointers belong to the discovery data. Left in place, they would be released a
  // second time together with the sample.
  s.locator_filter.filter_name = nullptr;
}

TEST(BuiltinTopicPublicationTransform, TypeCodesAndTypeObjectsFollowTheLimits) {
  ApiLogCapture log;
  PublicationDiscovery d;
  d.setNames("T", "Y");
  d.setTypeCode();
  // The limits below are derived from the actual serialized length, so the boundary stays exact if
  // the type code changes.
  const int32_t length = d.typeCodeLength();
  ASSERT_GT(length, 0);
  {
    // A type code longer than the buffer: a warning and no type code.
    PublicationReader reader(withLimit(publicationLimits(), "DiscBuiltinTypeCodeMaxLength", std::to_string(length - 1)));
    PooledSample ps(reader);
    // A type code that is too long is tolerated, unlike user data or names beyond their limits:
    // the transform succeeds and leaves the member null.
    EXPECT_TRUE(DDS_PublicationBuiltinTopicDataTransform(ps.sample, &d.data, reader.pool));
    EXPECT_EQ(nullptr, ps.sample->type_code);
    EXPECT_TRUE(log.contains("!unmatched type code max serialized length")) << log.text();
    // With a TypeObject the sample gets the type code converted from it.
    BufferTypeObject to(DDS_MessageIdentity_get_typecode());
    ASSERT_NE(nullptr, to.object);
    d.p().typeObject = to.object;
    // The first sample's buffers go back before another sample is taken from the same reader.
    ps.giveBack();
    PooledSample again(reader);
    EXPECT_TRUE(DDS_PublicationBuiltinTopicDataTransform(again.sample, &d.data, reader.pool)) << log.text();
    ASSERT_NE(nullptr, again.sample->type_code);
    ASSERT_NE(nullptr, again.sample->type);
    DDS_ExceptionCode_t ex = 0;
    // The discovery data's own type code is still too long for this reader, so a type code equal
    // to the TypeObject's type can only come from the conversion.
    EXPECT_TRUE(DDS_TypeCode_equal(again.sample->type_code, DDS_MessageIdentity_get_typecode(), &ex));
    again.giveBack();
    // The discovery data outlives this block, but the TypeObject does not. Clearing the pointer
    // keeps the next blocks from using a destroyed object.
    d.p().typeObject = nullptr;
  }
  {
    PublicationReader reader(withLimit(publicationLimits(), "DiscBuiltinTypeCodeMaxLength", std::to_string(length)));
    PooledSample ps(reader);
    EXPECT_TRUE(DDS_PublicationBuiltinTopicDataTransform(ps.sample, &d.data, reader.pool));
    EXPECT_NE(nullptr, ps.sample->type_code) << "a type code of exactly the limit fits";
  }
  {
    // A TypeObject while the reader has no TypeObject factory.
    PublicationReader reader(withLimit(publicationLimits(), "DiscBTOMDL", "0"));
    BufferTypeObject to(DDS_MessageIdentity_get_typecode());
    d.p().typeObject = to.object;
    PooledSample ps(reader);
    log.clear();
    // A TypeObject without a factory is an error and not a warning: the transform fails as a
    // whole.
    EXPECT_FALSE(DDS_PublicationBuiltinTopicDataTransform(ps.sample, &d.data, reader.pool));
    EXPECT_TRUE(log.contains("!NULL typeObjectFactory")) << log.text();
    ps.giveBack();
    EXPECT_EQ(kNothingLent, reader.usage());
    // The reverse transform refuses a sample with a TypeObject.
    Initialized unpooled;
    // The unpooled transform does not use the reader's record, so the missing factory does not
    // matter and the sample gets its TypeObject.
    ASSERT_TRUE(DDS_PublicationBuiltinTopicDataTransform_NoPool(&unpooled.s, &d.data));
    ASSERT_NE(nullptr, unpooled.s.type);
    PublicationDiscovery back;
    log.clear();
    EXPECT_FALSE(DDS_PublicationBuiltinTopicDataReverseTransform_NoPool(&unpooled.s, &back.data));
    EXPECT_TRUE(log.contains("!type object not supported in discovery plugins")) << log.text();
    // The reverse transform's finalize is called after a refusal too, before the sample's own.
    DDS_PublicationBuiltinTopicDataReverseTransform_NoPool_finalize(&back.data);
    DDS_PublicationBuiltinTopicDataTransform_NoPool_finalize(&unpooled.s);
    d.p().typeObject = nullptr;
  }
}

TEST(BuiltinTopicPublicationTransform, MissingPoolsAreNamed) {
  ApiLogCapture log;
  PublicationReader reader(Pairs{});  // no limits: only the locator and name pools
  PublicationDiscovery d;
  d.setNames("T", "Y");
  // A single octet is enough to need the pool. A length of 0, set further down, skips it and lets
  // the transform get as far as the channels.
  d.setUserData(1);
  PooledSample ps(reader);
  EXPECT_FALSE(DDS_PublicationBuiltinTopicDataTransform(ps.sample, &d.data, reader.pool));
  EXPECT_TRUE(log.contains("!NULL userDataPool")) << log.text();
  d.setUserData(0);
  d.setChannels({"x"});
  ps.giveBack();
  PooledSample again(reader);
  log.clear();
  EXPECT_FALSE(DDS_PublicationBuiltinTopicDataTransform(again.sample, &d.data, reader.pool));
  // The message names both filter pools, as a channel cannot be stored without either of them.
  EXPECT_TRUE(log.contains("!NULL locatorFilterPool/locatorFilterLocatorsPool")) << log.text();
}

TEST(BuiltinTopicPublicationTransform, AnEmptyPoolIsOutOfResources) {
  ApiLogCapture log;
  // A reader for one sample has a single user data buffer.
  PublicationReader reader(publicationLimits(), 1);
  PublicationDiscovery d;
  d.fillAll();
  PooledSample first(reader);
  ASSERT_TRUE(DDS_PublicationBuiltinTopicDataTransform(first.sample, &d.data, reader.pool)) << log.text();
  // A second sample from the same record (as the security hooks' own use would take) finds the
  // one user data buffer gone.
  Initialized second;
  EXPECT_FALSE(DDS_PublicationBuiltinTopicDataTransform(&second.s, &d.data, reader.pool));
  EXPECT_TRUE(log.contains("ERROR: Out of resources for user data")) << log.text();
  // The failed sample is passed to the return function like any other, and the usage check at the
  // end shows that this gives back nothing twice.
  DDS_PublicationBuiltinTopicDataPlugin_returnSampleBuffers(&second.s, reader.pool);
  first.giveBack();
  EXPECT_EQ(kNothingLent, reader.usage());
}

// A reader of one sample holds one sample with a name and a role name, and with channels up to
// its channel limit, each with locators.
TEST(BuiltinTopicPublicationTransform, AOneSampleReaderHoldsBothNamesAndEveryChannel) {
  ApiLogCapture log;
  {
    // Name and role name each take a buffer from the same pool, so that pool needs two for each
    // sample.
    PublicationReader reader(publicationLimits(), 1);
    PublicationDiscovery d;
    d.setNames("T", "Y");
    d.setPublicationName("name", "role");
    PooledSample ps(reader);
    EXPECT_TRUE(DDS_PublicationBuiltinTopicDataTransform(ps.sample, &d.data, reader.pool)) << log.text();
    EXPECT_STREQ("role", ps.sample->publication_name.role_name);
  }
  {
    PublicationReader reader(publicationLimits(), 1);
    PublicationDiscovery d;
    d.setNames("T", "Y");
    // Two channels take two locator lists from a pool sized for one sample. That pool has to count
    // channels as well as samples.
    d.setChannels({"a", "b"}, 2);
    PooledSample ps(reader);
    EXPECT_TRUE(DDS_PublicationBuiltinTopicDataTransform(ps.sample, &d.data, reader.pool)) << log.text();
    ps.giveBack();
    EXPECT_EQ(kNothingLent, reader.usage());
  }
}

TEST(BuiltinTopicPublicationTransform, NoOwnLocatorsGiveAnEmptyListAndBack) {
  PublicationReader reader(publicationLimits());
  PublicationDiscovery d;
  d.setNames("T", "Y");
  d.setLocators(3);
  // The flag outweighs the list: three locators are present, yet the sample must report none.
  d.p().unicastLocatorEmpty = 1;
  PooledSample ps(reader);
  ASSERT_TRUE(DDS_PublicationBuiltinTopicDataTransform(ps.sample, &d.data, reader.pool));
  EXPECT_EQ(0, ps.sample->unicast_locators.length());
  PublicationDiscovery back;
  // Set to the opposite of the expected result, so that the 1 checked below must come from the
  // transform.
  back.p().unicastLocatorEmpty = 0;
  ASSERT_TRUE(DDS_PublicationBuiltinTopicDataReverseTransform_NoPool(ps.sample, &back.data));
  EXPECT_EQ(1, back.p().unicastLocatorEmpty);
  DDS_PublicationBuiltinTopicDataReverseTransform_NoPool_finalize(&back.data);
}

// What the reverse transform refuses, each time with the discovery data still finalizable.
TEST(BuiltinTopicPublicationTransform, ReverseRefusesWhatDiscoveryDataCannotHold) {
  struct Case {
    const char *name;
    void (*set)(DDS_PublicationBuiltinTopicData &);
    const char *refusal;
  } cases[] = {
      {"partition of 300 characters",
       [](DDS_PublicationBuiltinTopicData &s) {
         // Two names of 150 characters and the comma between them make 301 characters, more than
         // the 256-character buffer holds, although each name alone would fit.
         ASSERT_TRUE(DDS_StringSeq_ensure_length(&s.partition.name, 2, 2));
         s.partition.name[0] = DDS_String_dup(std::string(150, 'a').c_str());
         s.partition.name[1] = DDS_String_dup(std::string(150, 'b').c_str());
       },
       "ERROR: Failed to set partition"},
      {"name of 256 characters",
       [](DDS_PublicationBuiltinTopicData &s) { s.publication_name.name = DDS_String_dup(std::string(256, 'n').c_str()); },
       "!publication name exceeds max length"},
      {"role name of 256 characters",
       [](DDS_PublicationBuiltinTopicData &s) {
         // The name itself is left null, so the refusal belongs to the role name.
         s.publication_name.role_name = DDS_String_dup(std::string(256, 'r').c_str());
       },
       "!publication role_name exceeds max length"},
      {"17 locators",
       [](DDS_PublicationBuiltinTopicData &s) { ASSERT_TRUE(DDS_LocatorSeq_ensure_length(&s.unicast_locators, 17, 17)); },
       "ERROR: Failed to set unicast_locator"},
  };
  ApiLogCapture log;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Initialized s;
    std::strcpy(s.s.topic_name, "T");
    std::strcpy(s.s.type_name, "Y");
    c.set(s.s);
    PublicationDiscovery back;
    log.clear();
    EXPECT_FALSE(DDS_PublicationBuiltinTopicDataReverseTransform_NoPool(&s.s, &back.data));
    EXPECT_TRUE(log.contains(c.refusal)) << log.text();
    // A refusal can come after some members were already set, and finalize must release those.
    DDS_PublicationBuiltinTopicDataReverseTransform_NoPool_finalize(&back.data);
  }
  // Names of 255 characters fit, and a partition list the 256-character buffer holds (the joining
  // keeps room for a delimiter behind every name, so 254 characters of one name).
  Initialized s;
  std::strcpy(s.s.topic_name, "T");
  std::strcpy(s.s.type_name, "Y");
  ASSERT_TRUE(DDS_StringSeq_ensure_length(&s.s.partition.name, 1, 1));
  s.s.partition.name[0] = DDS_String_dup(std::string(254, 'p').c_str());
  s.s.publication_name.name = DDS_String_dup(std::string(255, 'n').c_str());
  PublicationDiscovery back;
  EXPECT_TRUE(DDS_PublicationBuiltinTopicDataReverseTransform_NoPool(&s.s, &back.data)) << log.text();
  // The stored length is that of the name alone. The room kept for a delimiter is not counted.
  EXPECT_EQ(254u, back.p().partitionQosPolicy._length);
  EXPECT_EQ(std::string(255, 'n'), back.p().publicationName.name);
  // A role name that is null in the sample stays null and does not become an empty string.
  EXPECT_EQ(nullptr, back.p().publicationName.roleName);
  DDS_PublicationBuiltinTopicDataReverseTransform_NoPool_finalize(&back.data);
}

TEST(BuiltinTopicPublicationTransform, UnpooledTransformHasNoLimitsAndFinalizeFreesAll) {
  PublicationDiscovery d;
  d.fillAll();
  // The pooled transform refuses 9 octets with the usual test limits. Without a pool the size is
  // bounded only by the heap.
  d.setUserData(1000);
  d.setPartition("a,b,c,d,e,");
  d.setChannels({"a long expression", "b", "c"}, 3);
  Initialized s;
  ASSERT_TRUE(DDS_PublicationBuiltinTopicDataTransform_NoPool(&s.s, &d.data));
  EXPECT_EQ(1000, s.s.user_data.value.length());
  // Five letters, each followed by a comma, give five names and an empty sixth.
  EXPECT_EQ(6, s.s.partition.name.length());
  ASSERT_EQ(3, s.s.locator_filter.locator_filters.length());
  EXPECT_STREQ("a long expression", s.s.locator_filter.locator_filters[0].filter_expression);
  EXPECT_EQ(3, s.s.locator_filter.locator_filters[2].locators.length());
  DDS_PublicationBuiltinTopicDataTransform_NoPool_finalize(&s.s);
  // Maximums of 0 show that the transform's finalize has released the sequences' storage before
  // the sample's own cleanup runs.
  EXPECT_EQ(0, s.s.partition.name.maximum());
  EXPECT_EQ(0, s.s.locator_filter.locator_filters.maximum());
  // The sample is then finalized as usual (LSan: nothing is left).
}

TEST(BuiltinTopicPublicationTransform, PooledTransformChecksItsArguments) {
  ApiLogCapture log;
  PublicationReader reader(publicationLimits());
  PublicationDiscovery d;
  Initialized s;
  EXPECT_FALSE(DDS_PublicationBuiltinTopicDataTransformI(&s.s, nullptr, reader.pool, DDS_BOOLEAN_TRUE));
  EXPECT_TRUE(log.contains("in == ((void *)0)"));
  // The pointer is saved and put back afterwards, because the discovery data still owns the
  // buffer.
  char *topic = d.p().topic;
  d.p().topic = nullptr;
  EXPECT_FALSE(DDS_PublicationBuiltinTopicDataTransformI(&s.s, &d.data, reader.pool, DDS_BOOLEAN_TRUE));
  EXPECT_TRUE(log.contains("in->parameter->topic == ((void *)0)"));
  d.p().topic = topic;
  // This sample was never initialized and has no name buffers, which the copying mode requires.
  DDS_PublicationBuiltinTopicData bare;
  log.clear();
  EXPECT_FALSE(DDS_PublicationBuiltinTopicDataTransformI(&bare, &d.data, reader.pool, DDS_BOOLEAN_TRUE));
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: NULL topic name")) << log.text();
}

TEST(BuiltinTopicPublicationTransform, RemoteWriterPropertyFillsAnApplicationSample) {
  PublicationDiscovery d;
  d.fillAll();
  BufferTypeObject to(DDS_MessageIdentity_get_typecode());
  ASSERT_NE(nullptr, to.object);
  d.p().typeObject = to.object;
  PRESPsRemoteWriterProperty property{};
  // The structure is copied with its pointers, so the property refers to memory of the discovery
  // data and the TypeObject. Both must stay alive while it is in use.
  property.parameter = d.p();
  Initialized s;
  // A marker in a word the conversion must not touch. Only the last word of the publisher key is
  // taken from the property.
  s.s.publisher_key.value[0] = 0x55;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_PublicationBuiltinTopicData_copy_from_presentation_propertyI(&s.s, &property));
  EXPECT_EQ(0x103u, s.s.publisher_key.value[3]);
  EXPECT_EQ(0x55u, s.s.publisher_key.value[0]) << "the other key words are the caller's";
  EXPECT_STREQ("", s.s.topic_name) << "the names are the caller's";
  EXPECT_EQ(5, s.s.user_data.value.length());
  // The sequences own their memory here, so the application's sample does not depend on the
  // property afterwards.
  EXPECT_TRUE(s.s.user_data.value.has_ownership());
  EXPECT_EQ(3, s.s.partition.name.length());
  EXPECT_EQ(2, s.s.unicast_locators.length());
  EXPECT_EQ(2, s.s.locator_filter.locator_filters.length());
  // The type is passed on as a TypeObject only, and the type code member stays null.
  EXPECT_EQ(nullptr, s.s.type_code);
  ASSERT_NE(nullptr, s.s.type);
  // The sample gets a TypeObject of its own and not the pointer held by the property.
  EXPECT_NE(to.object, s.s.type);
  EXPECT_STREQ("writer one", s.s.publication_name.name);
  EXPECT_EQ(12, s.s.send_queue_size);
  // Again into the same sample: replaced, nothing leaked (LSan).
  ASSERT_EQ(DDS_RETCODE_OK, DDS_PublicationBuiltinTopicData_copy_from_presentation_propertyI(&s.s, &property));
  d.p().typeObject = nullptr;
}

// Every allocation of the heap-using conversions fails once in turn: each failure is reported
// (false or an error code), never a crash, and finalize releases what was made (LSan).
TEST(BuiltinTopicPublicationTransform, AllocationFailuresAreReportedAndReleased) {
  ApiLogCapture log;
  PublicationDiscovery d;
  d.fillAll();
  BufferTypeObject to(DDS_MessageIdentity_get_typecode());
  PRESPsRemoteWriterProperty property{};
  property.parameter = d.p();
  // Set in the property's copy and not in the discovery data, so only the remote writer step works
  // with a TypeObject.
  property.parameter.typeObject = to.object;
  struct Step {
    const char *name;
    // Runs one conversion with the current countdown and returns whether it succeeded.
    bool (*run)(PublicationDiscovery &, const PRESPsRemoteWriterProperty &);
  } steps[] = {
      {"pooled",
       [](PublicationDiscovery &disc, const PRESPsRemoteWriterProperty &) {
         // The reader and the sample are set up before the countdown is armed, so the injected
         // failure can hit only the transform.
         PublicationReader reader(publicationLimits());
         bool ok = false;
         {
           PooledSample ps(reader);
           if (ps.sample == nullptr) return false;
           QEXOsapiHeap_setFailureCountdown(countdown());
           ok = DDS_PublicationBuiltinTopicDataTransform(ps.sample, &disc.data, reader.pool);
           // Disarmed at once, since returning the sample and later test code must not run into a
           // failure meant for the transform.
           disarm();
         }
         // This holds after a failure as well: the sample's return has put back whatever the
         // transform had been lent.
         EXPECT_EQ(kNothingLent, reader.usage());
         return ok;
       }},
      {"unpooled",
       [](PublicationDiscovery &disc, const PRESPsRemoteWriterProperty &) {
         Initialized s;
         QEXOsapiHeap_setFailureCountdown(countdown());
         const bool ok = DDS_PublicationBuiltinTopicDataTransform_NoPool(&s.s, &disc.data);
         disarm();
         DDS_PublicationBuiltinTopicDataTransform_NoPool_finalize(&s.s);
         return ok;
       }},
      {"reverse",
       [](PublicationDiscovery &disc, const PRESPsRemoteWriterProperty &) {
         Initialized s;
         // Preparing the source is not under test, so it runs before the countdown is armed.
         if (!DDS_PublicationBuiltinTopicDataTransform_NoPool(&s.s, &disc.data)) return false;
         PublicationDiscovery back;
         QEXOsapiHeap_setFailureCountdown(countdown());
         const bool ok = DDS_PublicationBuiltinTopicDataReverseTransform_NoPool(&s.s, &back.data);
         disarm();
         DDS_PublicationBuiltinTopicDataReverseTransform_NoPool_finalize(&back.data);
         DDS_PublicationBuiltinTopicDataTransform_NoPool_finalize(&s.s);
         return ok;
       }},
      {"remote writer property",
       [](PublicationDiscovery &, const PRESPsRemoteWriterProperty &prop) {
         Initialized s;
         QEXOsapiHeap_setFailureCountdown(countdown());
         const bool ok = DDS_PublicationBuiltinTopicData_copy_from_presentation_propertyI(&s.s, &prop) ==
                         DDS_RETCODE_OK;
         disarm();
         return ok;
       }},
      {"copy",
       [](PublicationDiscovery &disc, const PRESPsRemoteWriterProperty &) {
         Initialized src;
         if (!DDS_PublicationBuiltinTopicDataTransform_NoPool(&src.s, &disc.data)) return false;
         Initialized dst;
         QEXOsapiHeap_setFailureCountdown(countdown());
         const bool ok = DDS_PublicationBuiltinTopicData_copy(&dst.s, &src.s) == &dst.s;
         disarm();
         // The source was filled by the unpooled transform, so its matching finalize releases it.
         // The copy is left to its own cleanup.
         DDS_PublicationBuiltinTopicDataTransform_NoPool_finalize(&src.s);
         return ok;
       }},
  };
  // The reverse transform refuses a TypeObject, so the discovery data must carry none, or that
  // step would fail without any allocation failing.
  d.p().typeObject = nullptr;
  for (const Step &step : steps) {
    SCOPED_TRACE(step.name);
    int failures = 0;
    // With k at 0 the first allocation fails, with 1 the second, and so on. The limit of 400 keeps
    // the loop finite should the end never be reached.
    for (int64_t k = 0; k < 400; ++k) {
      countdown() = k;
      const bool ok = step.run(d, property);
      // The countdown outlasted the conversion, so k has passed its last allocation and the run
      // must have succeeded.
      if (!injected()) {
        EXPECT_TRUE(ok) << "no allocation failed, yet the conversion did";
        break;  // every allocation of the conversion has been made to fail once
      }
      // A run with a failed allocation may still succeed, so this only counts failures and does
      // not demand one each time.
      if (!ok) ++failures;
    }
    EXPECT_GT(failures, 2) << "the conversion allocates, so several countdowns must fail it";
  }
}

}  // namespace
}  // namespace korvane::test
