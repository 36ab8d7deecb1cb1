// The participant built-in topic data: defaults, copy and equality; the pooled transform over pools
// made by the endpoint attach (limits, exact buffer return after failures, exhausted pools), the
// unpooled and reverse transforms against discovery's own comparison, and the fill from a
// presentation participant parameter, also under memory failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "api/builtin/participant_builtin_topic.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/builtin/builtin_topic_support_fixture.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"

namespace korvane::test {
namespace {

using Sample = DDS_ParticipantBuiltinTopicData;
using Pool = DDS_ParticipantBuiltinTopicDataPool;

// A reader endpoint of the participant type attached with the given limits.
struct Reader {
  // Both members exist before the constructor body attaches with them, and they outlive the detach
  // in the destructor body.
  BuiltinParticipantData participant;
  BuiltinEndpointInfo endpoint;
  // Stays null when the attach refuses the limits, so tests that expect success check it before
  // use.
  Pool *pool = nullptr;

  // By default a sample may carry 8 octets of user data, 4 properties and 3 transport infos. The
  // limits are strings because the endpoint receives them as property values, which also lets a
  // test pass "-1".
  explicit Reader(int32_t maxSamples = 4, const char *userData = "8", const char *propertyList = "4",
                  const char *transportInfo = "3")
      : endpoint({{"DiscBuiltinUserDataMaxLength", userData},
                  {"DiscBuiltinPropertyListMaxLength", propertyList},
                  {"DiscBuiltinPropertyStringMaxLength", "256"},
                  {"DiscTransportInfoListMaxLength", transportInfo}},
                 maxSamples == 1 ? 1 : 2, maxSamples) {
    pool = static_cast<Pool *>(
        DDS_ParticipantBuiltinTopicDataPlugin_onEndpointAttached(participant.data, &endpoint.info, 1, nullptr));
  }
  // This also runs after a refused attach, with a null pool.
  ~Reader() { DDS_ParticipantBuiltinTopicDataPlugin_onEndpointDetached(pool); }

  // Each sample taken comes with a handle that the plug-in wants back on return. Keeping it by
  // sample address lets tests pass only the sample around.
  std::map<Sample *, void *> handles;

  Sample *take() {
    void *handle = nullptr;
    auto *sample = static_cast<Sample *>(DDS_ParticipantBuiltinTopicDataPlugin_getSample(pool, &handle));
    handles[sample] = handle;
    return sample;
  }
  void give(Sample *sample) {
    // The return also releases the buffers that a transform lent to the sample. The handle is used
    // before its entry is erased.
    DDS_ParticipantBuiltinTopicDataPlugin_returnSample(pool, sample, handles[sample]);
    handles.erase(sample);
  }

  // Buffers lent, over the seven pools.
  int lent() const {
    // This counts buffers, not samples: one full sample uses eight, because name and role name
    // both come from the name pool. A pool that the limits left out is null and counts as nothing.
    int n = 0;
    for (const REDAFastBufferPool *p :
         {pool->userDataPool, pool->propertyPool, pool->transportInfoPool, pool->metatrafficUnicastLocatorsPool,
          pool->metatrafficMulticastLocatorsPool, pool->defaultUnicastLocatorsPool, pool->participantNamePool}) {
      if (p != nullptr) n += buffersInUse(p);
    }
    return n;
  }
};

TEST(BuiltinTopicParticipantSample, DefaultsCopyAndEqualityOrder) {
  Sample a;
  EXPECT_EQ(-1, a.domain_id);
  EXPECT_EQ(1, a.plugin_promiscuity_kind);
  EXPECT_EQ(DDS_DURATION_INFINITE_SEC, a.lease_duration.sec);
  EXPECT_EQ(DDS_DURATION_INFINITE_NSEC, a.reachability_lease_duration.nanosec);
  EXPECT_EQ(0, a.metatraffic_unicast_locators.length());
  EXPECT_EQ(nullptr, a.participant_name.name);
  Sample b;
  EXPECT_TRUE(DDS_ParticipantBuiltinTopicData_equals(&a, &b));

  ApiLogCapture log;
  // One default locator against an empty list: the lengths alone make the samples unequal, and the
  // message names the field.
  b.metatraffic_multicast_locators.ensure_length(1, 1);
  EXPECT_FALSE(DDS_ParticipantBuiltinTopicData_equals(&a, &b));
  EXPECT_TRUE(log.contains("ERROR: Field metatraffic_multicast_locators unequal"));

  log.clear();
  Sample c, d;
  // Two fields differ but only one is reported, since the comparison stops at the first difference
  // and reaches vendor_builtin_endpoints before service.
  d.service.kind = DDS_PERSISTENCE_SERVICE_QOS;
  d.vendor_builtin_endpoints = 9;
  EXPECT_FALSE(DDS_ParticipantBuiltinTopicData_equals(&c, &d));
  EXPECT_TRUE(log.contains("ERROR: Field vendor_builtin_endpoints unequal"));
  EXPECT_FALSE(log.contains("ERROR: Field service unequal"));

  // A copy is deep: changing the source's strings and lists leaves it as it was.
  d.participant_name.name = DDS_String_dup("first");
  d.user_data.value.ensure_length(2, 2);
  d.user_data.value[0] = 42;
  Sample copy(d);
  EXPECT_TRUE(DDS_ParticipantBuiltinTopicData_equals(&copy, &d));
  // The strings must be at different addresses. Equal text alone would also hold for a shared
  // pointer, which both samples would later free.
  EXPECT_NE(copy.participant_name.name, d.participant_name.name);
  d.participant_name.name[0] = 'F';
  d.user_data.value[0] = 1;
  EXPECT_STREQ("first", copy.participant_name.name);
  EXPECT_EQ(42, copy.user_data.value[0]);
  Sample assigned;
  assigned = copy;
  EXPECT_TRUE(DDS_ParticipantBuiltinTopicData_equals(&assigned, &copy));

  log.clear();
  // A failed copy returns null, where a successful one returns the destination.
  EXPECT_EQ(nullptr, DDS_ParticipantBuiltinTopicData_copy(&a, nullptr));
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: src"));
  EXPECT_FALSE(DDS_ParticipantBuiltinTopicData_initialize(nullptr));
}

TEST(BuiltinTopicParticipantSample, CopyUnderMemoryFailuresStaysFinalizable) {
  FakeParticipantData fake;
  fake.fill();
  Sample source;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_ParticipantBuiltinTopicData_copy_from_presentation_propertyI(&source, &fake.parameter));
  ApiLogCapture log;
  bool copied = false;
  // Each round lets more allocations succeed before one fails, until the copy gets through. The
  // target is destroyed at the end of every round, so a half-filled sample has to be fit for
  // release at whatever point the copy stopped.
  for (int64_t countdown = 0; countdown < 200 && !copied; ++countdown) {
    Sample target;
    QEXOsapiHeap_setFailureCountdown(countdown);
    copied = DDS_ParticipantBuiltinTopicData_copy(&target, &source) == &target;
    // Injection is switched off before the checks, which may allocate memory themselves.
    QEXOsapiHeap_setFailureCountdown(-1);
    if (copied) {
      EXPECT_TRUE(DDS_ParticipantBuiltinTopicData_equals(&target, &source));
    } else {
      EXPECT_TRUE(log.contains("ERROR: Failed to copy"));
    }
  }
  // Without this, a copy that still failed in the last of the 200 rounds would go unnoticed.
  EXPECT_TRUE(copied);
}

TEST(BuiltinTopicParticipantTransform, PooledUnpooledAndReverseAgreeWithTheDiscoveryData) {
  Reader reader;
  ASSERT_NE(nullptr, reader.pool);
  ASSERT_NE(nullptr, reader.pool->userDataPool);
  EXPECT_EQ(8, reader.pool->userDataMaxLength);
  FakeParticipantData fake;
  fake.fill();

  Sample *pooled = reader.take();
  ASSERT_NE(nullptr, pooled);
  ASSERT_EQ(1, DDS_ParticipantBuiltinTopicDataTransform(pooled, &fake.data, reader.pool));
  EXPECT_EQ(0x01020304u, pooled->key.value[0]);
  EXPECT_EQ(0x1C1u, pooled->key.value[3]);
  EXPECT_EQ(5, pooled->user_data.value.length());
  // The pooled sample only borrows its buffer, so the sequence must not free it. The unpooled form
  // below allocates from the heap and owns its elements.
  EXPECT_FALSE(pooled->user_data.value.has_ownership());
  EXPECT_EQ(3, pooled->property.value.length());
  EXPECT_STREQ("p2", pooled->property.value[2].name);
  EXPECT_EQ(2, pooled->transport_info.length());
  EXPECT_EQ(2, pooled->rtps_protocol_version.major);
  EXPECT_EQ(1, pooled->rtps_protocol_version.minor);
  EXPECT_EQ(15, pooled->rtps_vendor_id.vendorId[0]);
  EXPECT_EQ(1, pooled->rtps_vendor_id.vendorId[1]);
  EXPECT_EQ(2, pooled->metatraffic_unicast_locators.length());
  EXPECT_EQ(1, pooled->metatraffic_multicast_locators.length());
  EXPECT_EQ(3, pooled->default_unicast_locators.length());
  EXPECT_EQ(7411u, pooled->default_unicast_locators[2].port);
  EXPECT_EQ(100, pooled->lease_duration.sec);
  EXPECT_EQ(6, pooled->product_version.major);
  EXPECT_STREQ("remote", pooled->participant_name.name);
  EXPECT_STREQ("tester", pooled->participant_name.role_name);
  EXPECT_EQ(7, pooled->domain_id);
  EXPECT_EQ(60, pooled->reachability_lease_duration.sec);
  EXPECT_EQ(5u, pooled->vendor_builtin_endpoints);
  EXPECT_EQ(0x3Fu, pooled->dds_builtin_endpoints);
  // user data, property, transport info, three locator lists, two names
  EXPECT_EQ(8, reader.lent());

  Sample unpooled;
  ASSERT_TRUE(DDS_ParticipantBuiltinTopicDataTransform_NoPool(&unpooled, &fake.data));
  // Both forms must give the same values although their storage differs, so field equality has to
  // ignore who owns the memory.
  EXPECT_TRUE(DDS_ParticipantBuiltinTopicData_equals(&unpooled, pooled));
  EXPECT_TRUE(unpooled.user_data.value.has_ownership());

  DISCBuiltinTopicParticipantData back{};
  ASSERT_TRUE(DISCBuiltinTopicParticipantDataPluginSupport_initializeDataEx(&back, 1));
  // The pooled sample is turned back into discovery data and checked with discovery's own
  // comparison, where 0 means equal. A field lost in either direction would show up here.
  ASSERT_TRUE(DDS_ParticipantBuiltinTopicDataReverseTransform_NoPool(pooled, &back));
  EXPECT_EQ(0, DISCBuiltinTopicParticipantDataPluginSupport_compare(&fake.data, &back));
  // Two releases are needed, in this order: the first frees what the reverse transform allocated
  // and leaves the parameter in place, as the next check reads it; the second releases the
  // structure itself.
  DDS_ParticipantBuiltinTopicDataReverseTransform_NoPool_finalize(&back);
  EXPECT_EQ(nullptr, back.parameter->participantName.name);
  DISCBuiltinTopicParticipantDataPluginSupport_finalizeDataEx(&back, 1);

  DDS_ParticipantBuiltinTopicDataTransform_NoPool_finalize(&unpooled);
  reader.give(pooled);
  EXPECT_EQ(0, reader.lent());
  // The returned sample can still be read because the pool lives until the reader goes. Its name
  // must be null, or the next user would inherit a pointer to a buffer that is back in its pool.
  EXPECT_EQ(nullptr, pooled->participant_name.name);
}

TEST(BuiltinTopicParticipantTransform, ScalarMappings) {
  // Protocol and vendor pack two octets into one word, high octet first: 0x0201 is major 2, minor
  // 1, and 0x0F01 gives 15 and 1. Promiscuity 0 and 2 both become 1, while 0xFFFF is kept.
  struct Row {
    uint16_t protocol, vendor;
    int32_t promiscuity, expectedPromiscuity;
  } rows[] = {{0x0201, 0x0F01, 0, 1}, {0x0203, 0x0001, 2, 1}, {0x0102, 0xFFFF, 0xFFFF, 0xFFFF}};
  for (const Row &row : rows) {
    FakeParticipantData fake;
    fake.parameter.protocolVersion = row.protocol;
    fake.parameter.vendorId = row.vendor;
    fake.parameter.pluginPromiscuityKind = row.promiscuity;
    Sample sample;
    ASSERT_TRUE(DDS_ParticipantBuiltinTopicDataTransform_NoPool(&sample, &fake.data));
    EXPECT_EQ(row.protocol >> 8, sample.rtps_protocol_version.major);
    EXPECT_EQ(row.protocol & 0xFF, sample.rtps_protocol_version.minor);
    EXPECT_EQ(row.vendor >> 8, sample.rtps_vendor_id.vendorId[0]);
    EXPECT_EQ(row.expectedPromiscuity, sample.plugin_promiscuity_kind);
    // The parameter is on the stack here, so nothing is initialized or finalized through
    // discovery. What the reverse transform allocated must still be released while the parameter
    // exists.
    PRESParticipantParameter parameter{};
    DISCBuiltinTopicParticipantData back{};
    back.parameter = &parameter;
    ASSERT_TRUE(DDS_ParticipantBuiltinTopicDataReverseTransform_NoPool(&sample, &back));
    // Both words must come back exactly. Promiscuity is not compared, since 0 and 2 have become 1
    // and cannot be recovered.
    EXPECT_EQ(row.protocol, parameter.protocolVersion);
    EXPECT_EQ(row.vendor, parameter.vendorId);
    DDS_ParticipantBuiltinTopicDataReverseTransform_NoPool_finalize(&back);
    DDS_ParticipantBuiltinTopicDataTransform_NoPool_finalize(&sample);
  }
}

// Each row: what the discovery data holds, whether the pooled transform takes it, the message of a
// refusal.
TEST(BuiltinTopicParticipantTransform, LimitsAtTheBoundAndOneOver) {
  // The user data limit of 8 is the reader's default. Names may have 255 letters, which with the
  // terminator makes 256 octets, and the role name is checked separately from the name.
  struct Row {
    const char *what;
    size_t userData;
    size_t nameLength, roleLength;
    bool accepted;
    const char *message;
  } rows[] = {
      {"user data at the limit", 8, 3, 3, true, nullptr},
      {"user data one over", 9, 3, 3, false, "!unmatched user data max length"},
      {"name of 255", 0, 255, 3, true, nullptr},
      {"name of 256", 0, 256, 3, false, "!participant name exceeds max length"},
      {"role name of 256", 0, 3, 256, false, "!participant roleName exceeds max length"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    Reader reader;
    FakeParticipantData fake;
    fake.setUserData(row.userData);
    fake.setLocators(1, 1, 1);
    fake.setNames(std::string(row.nameLength, 'n'), std::string(row.roleLength, 'r'));
    ApiLogCapture log;
    Sample *sample = reader.take();
    EXPECT_EQ(row.accepted ? 1 : 0, DDS_ParticipantBuiltinTopicDataTransform(sample, &fake.data, reader.pool));
    if (row.message != nullptr) {
      EXPECT_TRUE(log.contains(row.message));
    }
    if (row.accepted) {
      EXPECT_EQ(row.nameLength, std::string(sample->participant_name.name).size());
    }
    // The same return path serves accepted and refused samples. In both cases no buffer may stay
    // lent.
    reader.give(sample);
    EXPECT_EQ(0, reader.lent());
  }
}

TEST(BuiltinTopicParticipantTransform, PropertiesBeyondTheLimitAreCutToIt) {
  Reader reader;
  FakeParticipantData fake;
  // Six properties meet a limit of four. Unlike user data, which is refused when too long, the
  // list is cut: the transform succeeds and the last element kept is number 3.
  fake.setProperties(6);
  // A buffer holds the four elements and no string room: the strings are on the heap.
  EXPECT_EQ(static_cast<int32_t>(4 * sizeof(DDS_Property_t)), REDAFastBufferPool_getBufferSize(reader.pool->propertyPool));
  Sample *sample = reader.take();
  ASSERT_EQ(1, DDS_ParticipantBuiltinTopicDataTransform(sample, &fake.data, reader.pool));
  EXPECT_EQ(4, sample->property.value.length());
  EXPECT_STREQ("v3", sample->property.value[3].value);
  reader.give(sample);
  EXPECT_EQ(0, buffersInUse(reader.pool->propertyPool));
  // The sequence has to let go of its buffer when the sample is returned, or it would still point
  // into the pool.
  EXPECT_EQ(0, sample->property.value.length());
}

TEST(BuiltinTopicParticipantTransform, AFailedTransformHoldsExactlyTheBuffersLentBeforeIt) {
  // The role name fails last: everything before it is lent and comes back with the sample.
  Reader reader;
  FakeParticipantData fake;
  fake.fill();
  // A role name of 300 letters is over the limit, while every other field from fill is acceptable.
  fake.setNames("remote", std::string(300, 'r'));
  Sample *sample = reader.take();
  EXPECT_EQ(0, DDS_ParticipantBuiltinTopicDataTransform(sample, &fake.data, reader.pool));
  EXPECT_EQ(1, buffersInUse(reader.pool->userDataPool));
  EXPECT_EQ(1, buffersInUse(reader.pool->defaultUnicastLocatorsPool));
  EXPECT_EQ(1, buffersInUse(reader.pool->participantNamePool));  // the name, not the role name
  // A complete sample holds eight buffers. Only the one for the role name is absent, which leaves
  // seven.
  EXPECT_EQ(7, reader.lent());
  reader.give(sample);
  EXPECT_EQ(0, reader.lent());

  // Failing at the user data lends nothing.
  fake.setUserData(9);
  sample = reader.take();
  // User data comes before every step that takes a buffer, so with 9 octets against a limit of 8
  // nothing is lent. The role name is still too long but is never reached.
  EXPECT_EQ(0, DDS_ParticipantBuiltinTopicDataTransform(sample, &fake.data, reader.pool));
  EXPECT_EQ(0, reader.lent());
  reader.give(sample);
}

TEST(BuiltinTopicParticipantTransform, ExhaustedAndMissingPools) {
  ApiLogCapture log;
  {
    Reader reader(1);  // one sample: one buffer of each kind, two name buffers (name and role name)
    FakeParticipantData fake;
    fake.fill();
    Sample *first = reader.take();
    ASSERT_EQ(1, DDS_ParticipantBuiltinTopicDataTransform(first, &fake.data, reader.pool)) << log.text();
    // This sample is on the stack because the reader's single pooled sample is already taken. The
    // buffers are used up as well, so the transform fails at user data, the first one it needs.
    Sample second;
    EXPECT_EQ(0, DDS_ParticipantBuiltinTopicDataTransform(&second, &fake.data, reader.pool));
    EXPECT_TRUE(log.contains("ERROR: Out of resources for user data"));
    // The stack sample is finalized against the pool instead of being returned, since it did not
    // come from getSample.
    DDS_ParticipantBuiltinTopicDataTransform_finalize(&second, reader.pool);
    reader.give(first);
    EXPECT_EQ(0, reader.lent());
  }
  {
    Reader reader(0);  // no sample, no pools
    ASSERT_NE(nullptr, reader.pool);
    EXPECT_EQ(nullptr, reader.pool->userDataPool);
    EXPECT_EQ(nullptr, reader.pool->participantNamePool);
    FakeParticipantData fake;
    fake.setUserData(1);
    Sample sample;
    log.clear();
    EXPECT_EQ(0, DDS_ParticipantBuiltinTopicDataTransform(&sample, &fake.data, reader.pool));
    EXPECT_TRUE(log.contains("!NULL userDataPool"));
    // With no user data that step needs no pool and passes, so the failure moves on to the first
    // locator list. A missing pool matters only when there is something to store.
    fake.setUserData(0);
    fake.setLocators(1, 0, 0);
    EXPECT_EQ(0, DDS_ParticipantBuiltinTopicDataTransform(&sample, &fake.data, reader.pool));
    EXPECT_TRUE(log.contains("!NULL metatrafficUnicastLocatorsPool"));
  }
  {
    // A limit of 0 means that no pool is made for that field, but the attach itself succeeds. The
    // locator pools do not depend on these three limits.
    Reader reader(4, "0", "0", "0");  // no user data, property or transport info pool
    EXPECT_EQ(nullptr, reader.pool->userDataPool);
    EXPECT_EQ(nullptr, reader.pool->propertyPool);
    EXPECT_NE(nullptr, reader.pool->defaultUnicastLocatorsPool);
    FakeParticipantData fake;
    fake.setProperties(1);
    Sample sample;
    EXPECT_EQ(0, DDS_ParticipantBuiltinTopicDataTransform(&sample, &fake.data, reader.pool));
    EXPECT_TRUE(log.contains("!NULL propertyPool"));
  }
}

TEST(BuiltinTopicParticipantTransform, AttachRefusesLimitsThatCannotSizeAPool) {
  ApiLogCapture log;
  // The attach returns null and names the property it could not accept. The reader's destructor
  // then detaches with that null pool.
  Reader negative(4, "-1");
  EXPECT_EQ(nullptr, negative.pool);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: DiscBuiltinUserDataMaxLength"));
  log.clear();
  // 2^31 - 1 property elements cannot be one pool buffer.
  Reader huge(4, "8", "2147483647");
  EXPECT_EQ(nullptr, huge.pool);
  // The buffer size would be the element count times the size of a property, far beyond 32 bits.
  // The failure is logged twice, first for the property pool and then for the whole set.
  EXPECT_TRUE(log.contains("!create property pool"));
  EXPECT_TRUE(log.contains("!create DDS_ParticipantBuiltinTopicDataPool"));
}

TEST(BuiltinTopicParticipantTransform, ReverseRefusesWhatTheParameterCannotHold) {
  struct Row {
    const char *what;
    int unicast, multicast;
    size_t roleLength;
    const char *message;
  } rows[] = {{"5 multicast locators", 1, 5, 3, "ERROR: Failed to set metatraffic_multicast_locators"},
              {"17 unicast locators", 17, 1, 3, "ERROR: Failed to set metatraffic_unicast_locator"},
              {"a role name of 256", 1, 1, 256, "!participant role_name exceeds max length"},
              {"a role name of 255", 1, 1, 255, nullptr}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    Sample sample;
    sample.metatraffic_unicast_locators.ensure_length(row.unicast, row.unicast);
    sample.metatraffic_multicast_locators.ensure_length(row.multicast, row.multicast);
    // The temporary string lives until the end of this statement, long enough for the duplicate to
    // be made. The sample owns the duplicate.
    sample.participant_name.role_name = DDS_String_dup(std::string(row.roleLength, 'r').c_str());
    DISCBuiltinTopicParticipantData back{};
    ASSERT_TRUE(DISCBuiltinTopicParticipantDataPluginSupport_initializeDataEx(&back, 1));
    ApiLogCapture log;
    // A row without a message is the one expected to succeed, so the expected result follows from
    // the message pointer.
    EXPECT_EQ(row.message == nullptr, DDS_ParticipantBuiltinTopicDataReverseTransform_NoPool(&sample, &back) != 0);
    if (row.message != nullptr) {
      EXPECT_TRUE(log.contains(row.message));
    }
    // Both releases run after a refusal too, because the transform may have stopped with some
    // fields already set.
    DDS_ParticipantBuiltinTopicDataReverseTransform_NoPool_finalize(&back);
    DISCBuiltinTopicParticipantDataPluginSupport_finalizeDataEx(&back, 1);
  }
}

TEST(BuiltinTopicParticipantTransform, HeapFormsUnderMemoryFailuresReleaseWhatTheyTook) {
  FakeParticipantData fake;
  fake.fill();
  ApiLogCapture log;
  bool converted = false;
  // The allocation that fails moves further back each round until the conversion succeeds. The
  // finalize call follows every outcome, so it has to cope with fields that were never reached.
  for (int64_t countdown = 0; countdown < 200 && !converted; ++countdown) {
    Sample sample;
    QEXOsapiHeap_setFailureCountdown(countdown);
    converted = DDS_ParticipantBuiltinTopicDataTransform_NoPool(&sample, &fake.data) != 0;
    QEXOsapiHeap_setFailureCountdown(-1);
    DDS_ParticipantBuiltinTopicDataTransform_NoPool_finalize(&sample);
    EXPECT_EQ(nullptr, sample.participant_name.name);
  }
  EXPECT_TRUE(converted);
  EXPECT_TRUE(log.contains("ERROR: Failed to get"));

  Sample source;
  ASSERT_TRUE(DDS_ParticipantBuiltinTopicDataTransform_NoPool(&source, &fake.data));
  bool reversed = false;
  for (int64_t countdown = 0; countdown < 200 && !reversed; ++countdown) {
    DISCBuiltinTopicParticipantData back{};
    // The structure is set up before injection starts, so its own allocations cannot fail and the
    // countdown applies only to the reverse transform.
    ASSERT_TRUE(DISCBuiltinTopicParticipantDataPluginSupport_initializeDataEx(&back, 1));
    QEXOsapiHeap_setFailureCountdown(countdown);
    reversed = DDS_ParticipantBuiltinTopicDataReverseTransform_NoPool(&source, &back) != 0;
    QEXOsapiHeap_setFailureCountdown(-1);
    if (reversed) {
      EXPECT_EQ(0, DISCBuiltinTopicParticipantDataPluginSupport_compare(&fake.data, &back));
    }
    DDS_ParticipantBuiltinTopicDataReverseTransform_NoPool_finalize(&back);
    DISCBuiltinTopicParticipantDataPluginSupport_finalizeDataEx(&back, 1);
  }
  EXPECT_TRUE(reversed);
  DDS_ParticipantBuiltinTopicDataTransform_NoPool_finalize(&source);

  // A transform into a sample that owns properties already releases them (LeakSanitizer).
  Sample reused;
  // The first fill gives the sample heap strings and several properties. The transform then has to
  // replace them with a single one.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_ParticipantBuiltinTopicData_copy_from_presentation_propertyI(&reused, &fake.parameter));
  fake.setProperties(1);
  ASSERT_TRUE(DDS_ParticipantBuiltinTopicDataTransform_NoPool(&reused, &fake.data));
  EXPECT_EQ(1, reused.property.value.length());
}

TEST(BuiltinTopicParticipantFromPresentation, FillsEveryMemberButTheKey) {
  FakeParticipantData fake;
  fake.fill();
  Sample sample;
  // The parameter carries no key, so this marker must survive the fill.
  sample.key.value[0] = 77;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_ParticipantBuiltinTopicData_copy_from_presentation_propertyI(&sample, &fake.parameter));
  EXPECT_EQ(77u, sample.key.value[0]);
  Sample expected;
  ASSERT_TRUE(DDS_ParticipantBuiltinTopicDataTransform_NoPool(&expected, &fake.data));
  // The transform does set the key, so its four words are overwritten with those of the other
  // sample: 77 and three zeros. All other fields are then compared between the two ways of filling
  // a sample.
  expected.key.value[0] = 77;
  expected.key.value[1] = expected.key.value[2] = expected.key.value[3] = 0;
  EXPECT_TRUE(DDS_ParticipantBuiltinTopicData_equals(&sample, &expected));
  // A second fill into the same sample replaces rather than adds.
  fake.setProperties(1);
  fake.setNames("other", "");
  // Filling again must not append to the old properties or keep the old name: one property
  // remains, and the name is the new one.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_ParticipantBuiltinTopicData_copy_from_presentation_propertyI(&sample, &fake.parameter));
  EXPECT_EQ(1, sample.property.value.length());
  EXPECT_STREQ("other", sample.participant_name.name);
}

TEST(BuiltinTopicParticipantFromPresentation, ANameConversionFailureFailsTheFill) {
  FakeParticipantData fake;
  // 256 letters are one over the name limit, the same bound as in the pooled transform. The error
  // must reach the return code and not only the log.
  fake.setNames(std::string(256, 'n'), "r");
  Sample sample;
  ApiLogCapture log;
  EXPECT_NE(DDS_RETCODE_OK, DDS_ParticipantBuiltinTopicData_copy_from_presentation_propertyI(&sample, &fake.parameter));
  EXPECT_TRUE(log.contains("ERROR: Failed to get participant_name"));
}

TEST(BuiltinTopicParticipantFromPresentation, MemoryFailuresReturnTheirCode) {
  FakeParticipantData fake;
  fake.fill();
  ApiLogCapture log;
  bool done = false;
  int failures = 0;
  for (int64_t countdown = 0; countdown < 200 && !done; ++countdown) {
    // A new sample in every round keeps a failed fill from affecting the next, and its destruction
    // releases whatever had been filled.
    Sample sample;
    QEXOsapiHeap_setFailureCountdown(countdown);
    const DDS_ReturnCode_t rc = DDS_ParticipantBuiltinTopicData_copy_from_presentation_propertyI(&sample, &fake.parameter);
    QEXOsapiHeap_setFailureCountdown(-1);
    if (rc == DDS_RETCODE_OK) {
      done = true;
      EXPECT_STREQ("tester", sample.participant_name.role_name);
    } else {
      ++failures;
    }
  }
  EXPECT_TRUE(done);
  // At least five rounds must fail, which shows that the fill passes on failures from several
  // allocations and not just from the first.
  EXPECT_GE(failures, 5);
  EXPECT_TRUE(log.contains("ERROR: Failed to get"));
}

TEST(BuiltinTopicParticipantSample, PrintShowsDefaultLocatorsButNotMetatraffic) {
  FakeParticipantData fake;
  fake.fill();
  Sample sample;
  ASSERT_TRUE(DDS_ParticipantBuiltinTopicDataTransform_NoPool(&sample, &fake.data));
  ApiLogCapture log;
  DDS_ParticipantBuiltinTopicDataPluginSupport_print_data(&sample, "participant", 0);
  const std::string text = log.text();
  EXPECT_NE(std::string::npos, text.find("participant:"));
  EXPECT_NE(std::string::npos, text.find("default_unicast_locators"));
  EXPECT_NE(std::string::npos, text.find("vendor_builtin_endpoints"));
  EXPECT_EQ(std::string::npos, text.find("metatraffic"));
  // The search text is also part of reachability_lease_duration, so neither of the two durations
  // may be printed.
  EXPECT_EQ(std::string::npos, text.find("lease_duration"));
  log.clear();
  // The log is cleared first so that NULL can only come from this call. A null sample is printed
  // as such and not read.
  DDS_ParticipantBuiltinTopicDataPluginSupport_print_data(nullptr, "participant", 0);
  EXPECT_NE(std::string::npos, log.text().find("NULL"));
  DDS_ParticipantBuiltinTopicDataTransform_NoPool_finalize(&sample);
}

}  // namespace
}  // namespace korvane::test
