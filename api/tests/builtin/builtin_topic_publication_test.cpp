// The publication built-in topic sample: its defaults, copy (name limits, deep members), equality
// (the first differing member is named), finalize, printing and class members; its plug-in record
// with key-only serialization; and the pool record a reader's endpoint properties size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/builtin/publication_builtin_topic.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/builtin/builtin_topic_publication_support.h"
#include "cdr/stream.h"
#include "korvane/dds_string.h"
#include "korvane/dds_type_object.h"
#include "platform/heap.h"

namespace korvane::test {
namespace {

// An initialized sample with a few owned members of each kind.
struct Sample {
  // The wrapper has no cleanup of its own. Strings, sequences and the type code put into s are
  // left for the data class to release when the wrapper dies.
  DDS_PublicationBuiltinTopicData s;
  // Initializing allocates both name buffers, which is what lets fill() and the tests use strcpy
  // on them.
  Sample() { DDS_PublicationBuiltinTopicData_initialize(&s); }
  // The ASSERT macros return from the enclosing function, so this has to be void, and a failed one
  // ends fill() but not the test that called it.
  void fill() {
    std::strcpy(s.topic_name, "Square");
    std::strcpy(s.type_name, "ShapeType");
    s.key.value[3] = 0x102;
    s.send_queue_size = 9;
    // The arguments are length 3 and maximum 3, so index 1 below is a valid element.
    ASSERT_TRUE(DDS_OctetSeq_ensure_length(&s.user_data.value, 3, 3));
    s.user_data.value[1] = 7;
    ASSERT_TRUE(DDS_StringSeq_ensure_length(&s.partition.name, 1, 1));
    // The element must be a heap string from DDS_String_dup, because the sample owns it and frees
    // it on finalize. A literal here would be passed to the string deallocator.
    s.partition.name[0] = DDS_String_dup("part");
    ASSERT_TRUE(DDS_LocatorSeq_ensure_length(&s.unicast_locators, 1, 1));
    s.unicast_locators[0].port = 7410;
    s.publication_name.name = DDS_String_dup("writer");
    DDS_ExceptionCode_t ex = 0;
    // The getter's type code is not the sample's to delete, so the sample gets a clone that
    // finalize can release.
    s.type_code = DDS_TypeCodeFactory_clone_tc(DDS_TypeCodeFactory_get_instance(), DDS_GUID_t_get_typecode(), &ex);
    ASSERT_NE(nullptr, s.type_code);
  }
};

TEST(BuiltinTopicPublicationSample, InitializeSetsTheDefaultsAndTwoNameBuffers) {
  DDS_PublicationBuiltinTopicData s;
  EXPECT_EQ(nullptr, s.topic_name) << "construction allocates nothing";
  DDS_PublicationBuiltinTopicData_initialize(&s);
  ASSERT_NE(nullptr, s.topic_name);
  ASSERT_NE(nullptr, s.type_name);
  EXPECT_STREQ("", s.topic_name);
  // Room for 255 characters in each.
  std::memset(s.topic_name, 'x', 255);
  // Indexes 0 to 254 hold the characters and index 255 the terminator, so each buffer needs 256
  // bytes. A smaller one would be overrun by these two writes.
  s.topic_name[255] = '\0';
  // Seconds and nanoseconds both at 0x7FFFFFFF form the infinite DDS duration. Deadline and
  // lifespan start out infinite, while the latency budget starts at zero.
  EXPECT_EQ(0x7FFFFFFF, s.deadline.period.sec);
  EXPECT_EQ(0x7FFFFFFFu, s.deadline.period.nanosec);
  EXPECT_EQ(0x7FFFFFFF, s.lifespan.duration.sec);
  EXPECT_EQ(0, s.latency_budget.duration.sec);
  EXPECT_EQ(1, s.send_queue_size);
  EXPECT_EQ(nullptr, s.type_code);
  EXPECT_EQ(nullptr, s.publication_name.name);
  EXPECT_EQ(0, s.unicast_locators.length());
  EXPECT_EQ(0u, s.key.value[3]);
}

// The rows stand on both sides of the limit: 255 characters and a terminator fill the 256 bytes,
// while 256 characters would need 257. In each refused row the other name has 10 characters, so
// only the named member can be the cause.
TEST(BuiltinTopicPublicationSample, CopyTakesNamesOfUpTo255CharactersIntoTheBuffers) {
  ApiLogCapture log;
  struct Case {
    size_t topicLength;
    size_t typeLength;
    bool ok;
    const char *member;
  } cases[] = {{255, 10, true, nullptr}, {256, 10, false, "topic_name"}, {10, 256, false, "type_name"}};
  for (const Case &c : cases) {
    // The trace number packs both lengths: 255 and 10 show as 255010, 10 and 256 as 10256.
    SCOPED_TRACE(c.topicLength * 1000 + c.typeLength);
    Sample src;
    Sample dst;
    const std::string topic(c.topicLength, 't');
    const std::string type(c.typeLength, 'y');
    // An initialized buffer cannot hold 256 characters with their terminator, so the source name
    // is replaced by a heap string of the needed size. The old buffer is freed first, or it would
    // leak.
    DDS_String_free(src.s.topic_name);
    src.s.topic_name = DDS_String_dup(topic.c_str());
    DDS_String_free(src.s.type_name);
    src.s.type_name = DDS_String_dup(type.c_str());
    // Remembered before the copy, to tell writing into the buffer from replacing it.
    char *const buffer = dst.s.topic_name;
    // Without this, a message from the previous row could satisfy the check for this one.
    log.clear();
    DDS_PublicationBuiltinTopicData *r = DDS_PublicationBuiltinTopicData_copy(&dst.s, &src.s);
    if (c.ok) {
      EXPECT_EQ(&dst.s, r);
      EXPECT_EQ(buffer, dst.s.topic_name) << "the name goes into the existing buffer";
      EXPECT_EQ(topic, dst.s.topic_name);
    } else {
      EXPECT_EQ(nullptr, r);
      EXPECT_TRUE(log.contains(std::string("ERROR: Bad parameter: ") + c.member)) << log.text();
    }
  }
}

TEST(BuiltinTopicPublicationSample, CopyIsDeepAndEqualsTheSource) {
  Sample src;
  src.fill();
  Sample dst;
  ASSERT_EQ(&dst.s, DDS_PublicationBuiltinTopicData_copy(&dst.s, &src.s));
  // Equality goes by content, so it holds although the owned pointers compared next all differ.
  // The two kinds of check together show a deep copy.
  EXPECT_TRUE(DDS_PublicationBuiltinTopicData_equals(&src.s, &dst.s));
  EXPECT_NE(src.s.partition.name[0], dst.s.partition.name[0]);
  EXPECT_NE(src.s.type_code, dst.s.type_code);
  EXPECT_NE(src.s.publication_name.name, dst.s.publication_name.name);
  // A copy into a sample without name buffers is refused.
  DDS_PublicationBuiltinTopicData bare;
  ApiLogCapture log;
  EXPECT_EQ(nullptr, DDS_PublicationBuiltinTopicData_copy(&bare, &src.s));
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: topic_name"));
}

TEST(BuiltinTopicPublicationSample, EqualsNamesTheFirstDifferingMember) {
  ApiLogCapture log;
  Sample a;
  Sample b;
  // Two fresh samples have different name buffers with the same empty text, so this also shows
  // that the names are not compared by address.
  EXPECT_TRUE(DDS_PublicationBuiltinTopicData_equals(&a.s, &b.s));
  // Two null samples count as equal, one null sample as unequal.
  EXPECT_TRUE(DDS_PublicationBuiltinTopicData_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_PublicationBuiltinTopicData_equals(&a.s, nullptr));
  // The other sample still has the default of 1, so this is the single difference.
  b.s.send_queue_size = 5;
  log.clear();
  EXPECT_FALSE(DDS_PublicationBuiltinTopicData_equals(&a.s, &b.s));
  EXPECT_TRUE(log.contains("ERROR: Field send_queue_size unequal")) << log.text();
  // Restored because the comparison stops at the first difference, and this member would otherwise
  // hide the ones set next.
  b.s.send_queue_size = a.s.send_queue_size;
  DDS_ExceptionCode_t ex = 0;
  // The other sample has no type code, so a null against a present type code must count as a
  // difference.
  b.s.type_code = DDS_TypeCodeFactory_clone_tc(DDS_TypeCodeFactory_get_instance(), DDS_GUID_t_get_typecode(), &ex);
  b.s.rtps_vendor_id.vendorId[0] = 1;  // later in the order: type_code is named first
  log.clear();
  EXPECT_FALSE(DDS_PublicationBuiltinTopicData_equals(&a.s, &b.s));
  EXPECT_TRUE(log.contains("ERROR: Field type_code unequal")) << log.text();
  EXPECT_FALSE(log.contains("rtps_vendor_id"));
}

TEST(BuiltinTopicPublicationSample, FinalizeReleasesOwnedMembersAndKeepsPlainOnes) {
  Sample s;
  s.fill();
  // A nonzero value, so that the zero expected after finalize can only come from a reset. This
  // plain member is cleared, unlike send_queue_size, which keeps the 9 that fill() stored.
  s.s.max_sample_serialized_size = 100;
  DDS_PublicationBuiltinTopicData_finalize(&s.s);
  EXPECT_EQ(nullptr, s.s.topic_name);
  EXPECT_EQ(nullptr, s.s.type_code);
  EXPECT_EQ(0, s.s.max_sample_serialized_size);
  EXPECT_EQ(9, s.s.send_queue_size);
  // A maximum of 0 shows that the sequence gave up its storage and was not merely set to length 0.
  EXPECT_EQ(0, s.s.partition.name.maximum());
  DDS_PublicationBuiltinTopicData_finalize(&s.s);  // again: nothing left to free
}

TEST(BuiltinTopicPublicationSample, PrintShowsMembersAndANullTypeCode) {
  ApiLogCapture log;
  Sample s;
  std::strcpy(s.s.topic_name, "Square");
  DDS_PublicationBuiltinTopicDataPluginSupport_print_data(&s.s, "pub", 1);
  const std::string text = log.text();
  EXPECT_NE(std::string::npos, text.find("pub:")) << text;
  EXPECT_NE(std::string::npos, text.find("      type_code: NULL")) << text;
  EXPECT_NE(std::string::npos, text.find("\"Square\"")) << text;
  EXPECT_NE(std::string::npos, text.find("virtual guid")) << text;
  // The printed text is not a full dump: send_queue_size takes part in equality and copying but is
  // left out here.
  EXPECT_EQ(std::string::npos, text.find("send_queue_size")) << text;
  log.clear();
  // A null sample with a null description is still printable and gives an indented NULL line.
  DDS_PublicationBuiltinTopicDataPluginSupport_print_data(nullptr, nullptr, 0);
  EXPECT_NE(std::string::npos, log.text().find("   NULL")) << log.text();
}

TEST(BuiltinTopicPublicationSample, ClassCopiesAreDeepAndIndependent) {
  // On the heap, so that the source can be destroyed while both copies are still in use.
  auto *src = new Sample();
  src->fill();
  DDS_PublicationBuiltinTopicData copy(src->s);
  DDS_PublicationBuiltinTopicData assigned;
  // The assignment target already owns name buffers, whereas the copy constructor above starts
  // from nothing. The two ways of copying are thus tested from different starting states.
  DDS_PublicationBuiltinTopicData_initialize(&assigned);
  assigned = src->s;
  delete src;  // the copies must not share its storage (ASan)
  EXPECT_STREQ("Square", copy.topic_name);
  EXPECT_STREQ("part", copy.partition.name[0]);
  EXPECT_STREQ("writer", assigned.publication_name.name);
  EXPECT_EQ(7410u, assigned.unicast_locators[0].port);
  EXPECT_TRUE(DDS_PublicationBuiltinTopicData_equals(&copy, &assigned));
}

TEST(BuiltinTopicPublicationSample, HeapSampleIsInitializedAndDestroyed) {
  DDS_PublicationBuiltinTopicData *s = DDS_PublicationBuiltinTopicDataPluginSupport_create_data();
  ASSERT_NE(nullptr, s);
  EXPECT_NE(nullptr, s->topic_name);
  EXPECT_EQ(1, s->send_queue_size);
  // This string is added after creation, so destroying the sample has to finalize its members and
  // not just free the structure and its name buffers.
  s->publication_name.name = DDS_String_dup("n");
  DDS_PublicationBuiltinTopicDataPluginSupport_destroy_data(s);  // LSan: nothing left
}

TEST(BuiltinTopicPublicationSample, TypeSupportNamesTheTypeAndManagesSamples) {
  EXPECT_STREQ("DDS_PublicationBuiltinTopicData", DDS_PublicationBuiltinTopicDataTypeSupport_get_type_name());
  // This type support offers no type code, and the plug-in record below has a null one as well.
  EXPECT_EQ(nullptr, DDS_PublicationBuiltinTopicDataTypeSupport_get_typecode());
  DDS_PublicationBuiltinTopicData *a = DDS_PublicationBuiltinTopicDataTypeSupport_create_data();
  // The flag passed here is passed again to delete_data_ex, which keeps creation and deletion in
  // step.
  DDS_PublicationBuiltinTopicData *b = DDS_PublicationBuiltinTopicDataTypeSupport_create_data_ex(DDS_BOOLEAN_TRUE);
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, b);
  std::strcpy(a->topic_name, "T");
  // The destination comes first and the source second.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_PublicationBuiltinTopicDataTypeSupport_copy_data(b, a));
  EXPECT_STREQ("T", b->topic_name);
  DDS_String_free(a->type_name);
  // Set to null after the free, so that delete_data later does not free the name again. It also
  // makes the source one that copy_data must refuse with an error code.
  a->type_name = nullptr;
  ApiLogCapture log;
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_PublicationBuiltinTopicDataTypeSupport_copy_data(b, a));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_PublicationBuiltinTopicDataTypeSupport_delete_data(a));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_PublicationBuiltinTopicDataTypeSupport_delete_data_ex(b, DDS_BOOLEAN_TRUE));
}

// ---------------------------------------------------------------------------------------------
// Plug-in record and keys
// ---------------------------------------------------------------------------------------------
TEST(BuiltinTopicPublicationPlugin, RecordServesKeysOnly) {
  PRESTypePlugin *plugin = DDS_PublicationBuiltinTopicDataPlugin_new();
  ASSERT_NE(nullptr, plugin);
  EXPECT_STREQ("DDS_PublicationBuiltinTopicData", plugin->endpointTypeName);
  EXPECT_EQ(0x561234u, plugin->languageKind);
  EXPECT_EQ(PRES_TYPEPLUGIN_USER_KEY, plugin->getKeyKindFnc());
  EXPECT_EQ(nullptr, plugin->typeCode);
  // The second argument asks for the encapsulation header: four 4-byte key words make 16 bytes,
  // and the 4-byte header brings them to 20.
  EXPECT_EQ(20u, plugin->getSerializedKeyMaxSizeFnc(nullptr, 1, 0, 0));
  EXPECT_EQ(16u, plugin->getSerializedKeyMaxSizeFnc(nullptr, 0, 0, 0));
  // Samples themselves have no serialized form here, so their maximum size is 0 and serializeFnc
  // below returns 0 for a valid sample.
  EXPECT_EQ(0u, plugin->getSerializedSampleMaxSizeFnc(nullptr, 1, 0, 0));
  Sample s;
  EXPECT_EQ(0, plugin->serializeFnc(nullptr, &s.s, nullptr, 1, 0, 1, nullptr));
  DDS_PublicationBuiltinTopicDataPlugin_delete(plugin);
}

TEST(BuiltinTopicPublicationPlugin, KeyRoundTripsAndHashesBigEndian) {
  Sample s;
  // The first three words have distinct bytes, so a swapped byte or word order would show up in
  // the hash.
  s.s.key = DDS_BuiltinTopicKey_t{{0x01020304u, 0x05060708u, 0x090A0B0Cu, 0x000001C1u}};
  PRESTypePluginKeyHash hash{};
  ASSERT_EQ(1, DDS_PublicationBuiltinTopicDataPlugin_instanceToKeyHash(nullptr, &hash, &s.s));
  // The key is exactly as long as the hash, so its words are stored directly, most significant
  // byte first: 0x000001C1 ends up as 00 00 01 c1 whatever the host's byte order.
  EXPECT_EQ(16u, hash.length);
  EXPECT_EQ("01 02 03 04 05 06 07 08 09 0a 0b 0c 00 00 01 c1", hex(bytesOf(hash)));
  // In CDR encapsulation 0 is big-endian and 1 little-endian. The key must survive both, whichever
  // of them is the host's own order.
  for (uint8_t kind : {0, 1}) {
    SCOPED_TRACE(kind);
    unsigned char buffer[32] = {};
    QEXCdrStream stream;
    QEXCdrStream_init(&stream);
    QEXCdrStream_set(&stream, reinterpret_cast<char *>(buffer), sizeof buffer);
    ASSERT_TRUE(QEXCdrStream_setEncapsulationKind(&stream, kind));
    ASSERT_EQ(1, DDS_PublicationBuiltinTopicDataPlugin_serializeKey(nullptr, &s.s.key, &stream, 1, kind, 1, nullptr));
    // The header takes 4 bytes and the key 16. The low byte of the encapsulation id sits at index
    // 1, where the next check reads it.
    EXPECT_EQ(20, QEXCdrStream_getCurrentPositionOffset(&stream));
    EXPECT_EQ(kind, buffer[1]);
    // Reading has to start at the header again, because deserializeKey takes the byte order from
    // there.
    QEXCdrStream_resetPosition(&stream);
    DDS_BuiltinTopicKey_t back{};
    void *key = &back;
    int drop = 1;
    ASSERT_EQ(1, DDS_PublicationBuiltinTopicDataPlugin_deserializeKey(nullptr, &key, &drop, &stream, 1, 1, nullptr));
    EXPECT_EQ(0, std::memcmp(&back, &s.s.key, 16));
  }
  // Encapsulation kind 4 is not one of these keys' kinds; too short a stream fails.
  unsigned char bad[20] = {0, 4, 0, 0};
  // The full 20 bytes are available here, so the unknown kind is the only reason to fail.
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  QEXCdrStream_set(&stream, reinterpret_cast<char *>(bad), sizeof bad);
  DDS_BuiltinTopicKey_t back{};
  EXPECT_EQ(0, DDS_PublicationBuiltinTopicDataPlugin_deserializeKeySample(nullptr, &back, &stream, 1, 1, nullptr));
  // Ten bytes leave 6 after the header, less than two key words. The kind is then changed to a
  // valid one in the same buffer, so that only the length can cause the failure.
  QEXCdrStream_set(&stream, reinterpret_cast<char *>(bad), 10);
  bad[1] = 1;
  EXPECT_EQ(0, DDS_PublicationBuiltinTopicDataPlugin_deserializeKeySample(nullptr, &back, &stream, 1, 1, nullptr));
}

// ---------------------------------------------------------------------------------------------
// Pools
// ---------------------------------------------------------------------------------------------
TEST(BuiltinTopicPublicationPool, AttachSizesOneBufferOfEachKindPerSample) {
  // The second argument is the reader's sample count. It bounds how many buffers a pool may hand
  // out, while the limits determine how large each buffer is.
  PublicationReader reader(publicationLimits(), 3);
  ASSERT_NE(nullptr, reader.pool);
  DDS_PublicationBuiltinTopicDataPool *p = reader.pool;
  EXPECT_EQ(8, p->userDataMaxLength);
  EXPECT_EQ(3, p->maxPartitions);
  EXPECT_EQ(8, REDAFastBufferPool_getBufferSize(p->userDataPool));
  // A partition buffer holds 3 pointers, one for each allowed name, and not the characters.
  EXPECT_EQ(static_cast<int32_t>(3 * sizeof(char *)), REDAFastBufferPool_getBufferSize(p->partitionStringPtrPool));
  EXPECT_EQ(static_cast<int32_t>(16 * sizeof(DDS_Locator_t)), REDAFastBufferPool_getBufferSize(p->unicastLocatorsPool));
  // Room for 2 channels, each with its structure and an expression of 8 characters plus
  // terminator. The check is a lower bound, as alignment may add padding.
  EXPECT_GE(REDAFastBufferPool_getBufferSize(p->locatorFilterPool),
            static_cast<int32_t>(2 * (sizeof(DDS_LocatorFilter_t) + 9)));
  // The property list's elements only: the strings go to the heap.
  EXPECT_EQ(static_cast<int32_t>(3 * sizeof(DDS_Property_t)), REDAFastBufferPool_getBufferSize(p->propertyPool));
  EXPECT_NE(nullptr, p->typeObjectFactory);
  EXPECT_NE(nullptr, p->publicationNamePool);
  // Pointer-holding buffers are aligned for pointers (UBSan checks their use).
  void *b = REDAFastBufferPool_getBuffer(p->partitionStringPtrPool);
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(b) % alignof(char *));
  REDAFastBufferPool_returnBuffer(p->partitionStringPtrPool, b);
  REDAFastBufferPoolInfo info{};
  REDAFastBufferPool_getInfo(p->userDataPool, &info);
  // One user data buffer for each of the 3 samples.
  EXPECT_EQ(3, info.maximalCount);
}

// Locator and name pools need only a nonzero sample count. The filter pools and the TypeObject
// factory each depend on a limit of their own as well, and a missing limit acts like 0.
TEST(BuiltinTopicPublicationPool, LimitsDecideWhichPoolsExist) {
  struct Case {
    const char *name;
    Pairs limits;
    int32_t maxSamples;
    bool anyPool;
    bool filterPools;
    bool factory;
  } cases[] = {
      {"defaults", publicationLimits(), 2, true, true, true},
      {"no samples", publicationLimits(), 0, false, false, false},
      {"no channels", withLimit(publicationLimits(), "DiscBuiltinLocatorFilterSeqMaxLength", "0"), 2, true, false,
       true},
      {"no TypeObject", withLimit(publicationLimits(), "DiscBTOMDL", "0"), 2, true, true, false},
      {"no properties at all", Pairs{}, 2, true, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PublicationReader reader(c.limits, c.maxSamples);
    ASSERT_NE(nullptr, reader.pool);
    EXPECT_EQ(c.anyPool, reader.pool->unicastLocatorsPool != nullptr);
    EXPECT_EQ(c.anyPool, reader.pool->publicationNamePool != nullptr);
    // Both filter pools exist or neither does, since a channel needs its entry and its locator
    // list.
    EXPECT_EQ(c.filterPools, reader.pool->locatorFilterPool != nullptr);
    EXPECT_EQ(c.filterPools, reader.pool->locatorFilterLocatorsPool != nullptr);
    EXPECT_EQ(c.factory, reader.pool->typeObjectFactory != nullptr);
    if (c.limits.empty()) {
      EXPECT_EQ(nullptr, reader.pool->userDataPool);
      EXPECT_EQ(nullptr, reader.pool->propertyPool);
    }
  }
}

TEST(BuiltinTopicPublicationPool, SizesBeyondAPoolBufferAreRefused) {
  ApiLogCapture log;
  // 2^28 properties of more than 8 bytes each: the product does not fit a pool buffer.
  PublicationReader reader(withLimit(publicationLimits(), "DiscBuiltinPropertyListMaxLength", "268435456"), 2);
  // A pool that cannot be created fails the whole attachment. The log then has the message for the
  // pool and one for the record.
  EXPECT_EQ(nullptr, reader.pool);
  EXPECT_TRUE(log.contains("!create property pool")) << log.text();
  EXPECT_TRUE(log.contains("!create DDS_PublicationBuiltinTopicDataPool")) << log.text();
  log.clear();
  // Adding a terminator to 2147483647 characters already exceeds a signed 32-bit size, so the
  // channel buffer is refused too.
  PublicationReader channels(withLimit(publicationLimits(), "DiscBuiltinLocatorFilterExpMaxLength", "2147483647"), 2);
  EXPECT_EQ(nullptr, channels.pool);
  EXPECT_TRUE(log.contains("!create locator filter pool")) << log.text();
}

TEST(BuiltinTopicPublicationPool, InitializePoolChecksItsArguments) {
  ApiLogCapture log;
  DDS_PublicationBuiltinTopicDataPool record{};
  EXPECT_FALSE(DDS_PublicationBuiltinTopicDataPlugin_initializePool(&record, nullptr));
  EXPECT_TRUE(log.contains("poolP == ((void *)0)")) << log.text();
  EXPECT_FALSE(DDS_PublicationBuiltinTopicDataPlugin_initializePool(nullptr, &REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT));
  EXPECT_TRUE(log.contains("pool == ((void *)0)"));
  // A maximum of 0 buffers is not an error: initialization succeeds and creates no user data pool,
  // although the record asks for 4 octets.
  REDAFastBufferPoolProperty none = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
  none.growth.maximal = 0;
  record.userDataMaxLength = 4;
  EXPECT_TRUE(DDS_PublicationBuiltinTopicDataPlugin_initializePool(&record, &none));
  EXPECT_EQ(nullptr, record.userDataPool);
  DDS_PublicationBuiltinTopicDataPlugin_finalizePool(nullptr);
}

TEST(BuiltinTopicPublicationPool, ReaderSamplesComeInitializedAndWriterAttachAlsoWorks) {
  PublicationReader reader(publicationLimits(), 2);
  ASSERT_NE(nullptr, reader.pool);
  // getSample fills in the handle, and returnSample needs the same one back.
  void *handle = nullptr;
  auto *s = static_cast<DDS_PublicationBuiltinTopicData *>(
      DDS_PublicationBuiltinTopicDataDataPool_getSample(reader.pool, &handle));
  ASSERT_NE(nullptr, s);
  EXPECT_NE(nullptr, s->topic_name) << "the reader's samples are initialized";
  DDS_PublicationBuiltinTopicDataPlugin_returnSample(reader.pool, s, handle);
  PublicationReader writer(publicationLimits(), 2, PRES_TYPEPLUGIN_ENDPOINT_WRITER);
  ASSERT_NE(nullptr, writer.pool);
  // The writer's sample goes through the record's function pointers, and it is destroyed with the
  // same pool it was created from.
  void *created = writer.plugin->createSampleFnc(writer.pool);
  ASSERT_NE(nullptr, created);
  writer.plugin->destroySampleFnc(writer.pool, created);
}

}  // namespace
}  // namespace korvane::test
