// The subscription built-in topic sample: its initial value, deep copy, equality, print, class
// members and heap samples; the reader's pools made at endpoint attach.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

#include "api/tests/builtin/builtin_topic_subscription_support.h"
#include "korvane/dds_typecode_factory.h"
#include "platform/heap.h"
#include "types/tests/type_code_builder.h"
#include "types/type_code.h"

namespace {

using BuiltinLogCapture = korvane::test::SubscriptionLog;
using korvane::test::Pairs;
using korvane::test::roomyLimits;
using korvane::test::SubscriptionReader;
using Sample = DDS_SubscriptionBuiltinTopicData;

// The sample and its pool record stay plain structures: the key first in the sample, the default
// endpoint data first in the record (every plug-in operation reads it there).
static_assert(std::is_standard_layout_v<DDS_SubscriptionBuiltinTopicData>);
// offsetof is guaranteed only for standard-layout types, so the assertion before it has to hold
// first. A virtual function, or data members with mixed access, added to the sample would stop the
// build here.
static_assert(offsetof(DDS_SubscriptionBuiltinTopicData, key) == 0);
static_assert(std::is_standard_layout_v<DDS_SubscriptionBuiltinTopicDataPool>);
static_assert(offsetof(DDS_SubscriptionBuiltinTopicDataPool, endpointData) == 0);

// Makes a new struct type code with a long and a short member. The tests assign the result to a
// sample's type_code, which hands over ownership: finalizing the sample deletes it, so the caller
// must not delete it as well.
DDS_TypeCode *structTypeCode(const char *name) {
  return tctest::structOf(name, {tctest::M{"a", &QEX_CDR_LONG_TYPE_CODE}, tctest::M{"b", &QEX_CDR_SHORT_TYPE_CODE}});
}

struct TypeCodeDeleter {
  void operator()(DDS_TypeCode *tc) const {
    DDS_ExceptionCode_t ex = 0;
    DDS_TypeCodeFactory_delete_tc(DDS_TypeCodeFactory_get_instance(), tc, &ex);
  }
};

TEST(BuiltinTopicSubscriptionSample, StartsFromItsInitialValuesAndTwoFreshSamplesAreEqual) {
  Sample a;
  Sample b;
  ASSERT_TRUE(DDS_SubscriptionBuiltinTopicData_initialize(&a));
  ASSERT_TRUE(DDS_SubscriptionBuiltinTopicData_initialize(&b));
  // The expected 1 here and the 30 seconds below are not zero, so a sample that was merely
  // zero-filled would not pass as initialized.
  EXPECT_EQ(1, a.receive_queue_size);
  EXPECT_EQ(DDS_ALLOW_TYPE_COERCION, a.type_consistency.kind);
  // An infinite duration is a pair of sentinel values, one for the seconds and one for the
  // nanoseconds, so both halves have to be set.
  EXPECT_EQ(DDS_DURATION_INFINITE_SEC, a.deadline.period.sec);
  EXPECT_EQ(DDS_DURATION_INFINITE_NSEC, a.deadline.period.nanosec);
  EXPECT_EQ(30, a.destination_order.source_timestamp_tolerance.sec);
  ASSERT_NE(nullptr, a.topic_name);
  ASSERT_NE(nullptr, a.type_name);
  // The names are empty but allocated. Other tests here strcpy straight into them after
  // initialize, which works only because the buffers already exist.
  EXPECT_STREQ("", a.topic_name);
  // Null is how a sample says it carries no type information. A sample starts that way, so a
  // finalize right after initialize has no type to release.
  EXPECT_EQ(nullptr, a.type);
  EXPECT_EQ(nullptr, a.type_code);
  EXPECT_EQ(nullptr, a.subscription_name.name);
  EXPECT_EQ(DDS_BOOLEAN_TRUE, a.durability.direct_communication);
  // The two samples hold their names at different addresses, so this holds only if strings are
  // compared by content and not by pointer.
  EXPECT_TRUE(DDS_SubscriptionBuiltinTopicData_equals(&a, &b));

  // A default-constructed sample has the same values but no name strings of its own.
  Sample constructed;
  EXPECT_EQ(nullptr, constructed.topic_name);
  EXPECT_EQ(1, constructed.receive_queue_size);
}

TEST(BuiltinTopicSubscriptionSample, EqualityNamesTheFirstMemberThatDiffers) {
  struct Case {
    const char *expected;
    void (*change)(Sample *);
  };
  // Each case changes sample b through a lambda without captures, which converts to the plain
  // function pointer in Case. The expected name is the one the comparison has to log.
  const Case cases[] = {
      {"service", [](Sample *s) { s->service.kind = DDS_PERSISTENCE_SERVICE_QOS; }},
      {"receive_queue_size",
       [](Sample *s) {
         // Two members differ here and the expected message names receive_queue_size. The last
         // case changes type_consistency alone, which shows that this member is noticed by itself
         // and that the order of comparison decides which name is looked for here.
         s->receive_queue_size = 7;
         s->type_consistency.kind = DDS_DISALLOW_TYPE_COERCION;
       }},
      {"virtual_guid", [](Sample *s) { s->virtual_guid.value[3] = 9; }},
      {"topic_name", [](Sample *s) { std::strcpy(s->topic_name, "other"); }},
      {"subscriber_key", [](Sample *s) { s->subscriber_key.value[3] = 0x107; }},
      {"type_consistency", [](Sample *s) { s->type_consistency.kind = DDS_DISALLOW_TYPE_COERCION; }},
  };
  for (const Case &c : cases) {
    Sample a;
    Sample b;
    ASSERT_TRUE(DDS_SubscriptionBuiltinTopicData_initialize(&a));
    ASSERT_TRUE(DDS_SubscriptionBuiltinTopicData_initialize(&b));
    // Only b is changed, after both samples got the same initial values, so the change made by the
    // case is the sole difference between them.
    c.change(&b);
    BuiltinLogCapture log;
    EXPECT_FALSE(DDS_SubscriptionBuiltinTopicData_equals(&a, &b)) << c.expected;
    EXPECT_TRUE(log.logged("DDS_SubscriptionBuiltinTopicData_equals", std::string("ERROR: Field ") + c.expected +
                                                                         " unequal"))
        << log.text();
  }
  // Null arguments are part of the contract: two nulls compare equal, while a sample and a null do
  // not.
  EXPECT_TRUE(DDS_SubscriptionBuiltinTopicData_equals(nullptr, nullptr));
  Sample a;
  EXPECT_FALSE(DDS_SubscriptionBuiltinTopicData_equals(&a, nullptr));
}

TEST(BuiltinTopicSubscriptionSample, CopiesNamesOfUpTo255CharactersAndRefusesLonger) {
  Sample src;
  Sample dst;
  ASSERT_TRUE(DDS_SubscriptionBuiltinTopicData_initialize(&src));
  ASSERT_TRUE(DDS_SubscriptionBuiltinTopicData_initialize(&dst));
  // 255 characters is the longest name that fits: with the terminating zero it fills a 256-byte
  // string exactly, which is why the next line copies 256 bytes.
  const std::string longest(255, 't');
  std::memcpy(src.topic_name, longest.c_str(), 256);
  std::strcpy(src.type_name, "T");
  ASSERT_EQ(&dst, DDS_SubscriptionBuiltinTopicData_copy(&dst, &src));
  EXPECT_EQ(longest, dst.topic_name);

  // A source whose name has 256 characters (a heap string of the application) is refused.
  char *tooLong = DDS_String_alloc(256);
  // DDS_String_alloc(256) gives room for 256 characters and the terminator, so index 256 is the
  // last valid byte and the string is one character above the limit.
  std::memset(tooLong, 'u', 256);
  tooLong[256] = '\0';
  // The swap parks the sample's own string in tooLong while the long one stands in its place, so
  // neither pointer is lost.
  std::swap(src.topic_name, tooLong);
  BuiltinLogCapture log;
  EXPECT_EQ(nullptr, DDS_SubscriptionBuiltinTopicData_copy(&dst, &src));
  EXPECT_TRUE(log.logged("DDS_SubscriptionBuiltinTopicData_copy", "ERROR: Bad parameter: topic_name")) << log.text();
  // dst still holds the 255 't' characters of the first copy. A copy that cut the long name down
  // to size would have left 'u' characters here.
  EXPECT_EQ(longest, dst.topic_name) << "the destination's string is never written past its room";
  // The swap back must come before the last check of this test. With the long name still in src,
  // the copy into the constructed sample would be refused for its source and would prove nothing
  // about its destination.
  std::swap(src.topic_name, tooLong);
  DDS_String_free(tooLong);

  // A destination without its own name string cannot receive one.
  Sample constructed;
  // src is valid again at this point, with a topic name of 255 characters and the type name T, so
  // the refusal comes from the destination's null strings.
  EXPECT_EQ(nullptr, DDS_SubscriptionBuiltinTopicData_copy(&constructed, &src));
}

// Fills the source with the different kinds of storage a sample can own: a type code, octets,
// locators, a string sequence, single strings and a sequence of parameter strings. Equal contents
// together with different addresses then show that the copy is deep.
TEST(BuiltinTopicSubscriptionSample, CopyIsDeepAndReplacesTheTypeCode) {
  Sample src;
  ASSERT_TRUE(DDS_SubscriptionBuiltinTopicData_initialize(&src));
  std::strcpy(src.topic_name, "Square");
  std::strcpy(src.type_name, "ShapeType");
  src.type_code = structTypeCode("ShapeType");
  // ensure_length(3, 3) sets both length and maximum to three. The elements exist from then on,
  // which the indexed write on the next line needs.
  ASSERT_TRUE(src.user_data.value.ensure_length(3, 3));
  src.user_data.value[1] = 0x42;
  ASSERT_TRUE(src.unicast_locators.ensure_length(2, 2));
  src.unicast_locators[1].port = 7411;
  // The string is split at the comma, so the partition holds the two names a and b.
  ASSERT_TRUE(DDS_StringSeq_from_delimited_string(&src.partition.name, "a,b", ',') == DDS_RETCODE_OK);
  src.subscription_name.name = DDS_String_dup("reader");
  src.content_filter_property.filter_expression = DDS_String_dup("x > %0");
  ASSERT_TRUE(src.content_filter_property.expression_parameters.ensure_length(1, 1));
  // The element gets a heap string because the sequence releases its strings when the sample is
  // finalized. A literal here would end in a bad free.
  src.content_filter_property.expression_parameters[0] = DDS_String_dup("4");

  Sample dst;
  ASSERT_TRUE(DDS_SubscriptionBuiltinTopicData_initialize(&dst));
  ASSERT_EQ(&dst, DDS_SubscriptionBuiltinTopicData_copy(&dst, &src));
  EXPECT_TRUE(DDS_SubscriptionBuiltinTopicData_equals(&dst, &src));
  ASSERT_NE(nullptr, dst.type_code);
  // Equality alone would also hold if both samples shared one type code, and both destructors
  // would then delete it. The pointer checks rule that out for the type code and two of the
  // strings.
  EXPECT_NE(src.type_code, dst.type_code) << "the type code is cloned";
  EXPECT_NE(src.subscription_name.name, dst.subscription_name.name);
  EXPECT_NE(src.content_filter_property.filter_expression, dst.content_filter_property.filter_expression);

  // The copy owns what it holds: changing the source leaves it alone.
  src.user_data.value[1] = 0;
  EXPECT_EQ(0x42, dst.user_data.value[1]);

  // Copying a sample without a type code deletes the destination's (LSan sees a leak otherwise).
  Sample plain;
  // plain has the same two names as dst and otherwise initial values. The comparison at the end
  // therefore also covers what the first copy left in dst, such as three octets of user data, two
  // locators and the partitions a and b.
  ASSERT_TRUE(DDS_SubscriptionBuiltinTopicData_initialize(&plain));
  std::strcpy(plain.topic_name, "Square");
  std::strcpy(plain.type_name, "ShapeType");
  ASSERT_EQ(&dst, DDS_SubscriptionBuiltinTopicData_copy(&dst, &plain));
  EXPECT_EQ(nullptr, dst.type_code);
  EXPECT_TRUE(DDS_SubscriptionBuiltinTopicData_equals(&dst, &plain));
}

// Runs the copy again and again with a heap failure placed one allocation later each time, until a
// run gets through. Each failed run leaves a partly copied destination that its destructor must be
// able to finalize.
TEST(BuiltinTopicSubscriptionSample, AFailedMemberCopyLeavesAFinalizableDestination) {
  Sample src;
  ASSERT_TRUE(DDS_SubscriptionBuiltinTopicData_initialize(&src));
  std::strcpy(src.topic_name, "Square");
  std::strcpy(src.type_name, "ShapeType");
  src.type_code = structTypeCode("ShapeType");
  // The source gets many separate pieces of storage so that the copy has many allocations, and
  // with them many places where it can break off.
  ASSERT_TRUE(src.user_data.value.ensure_length(3, 3));
  ASSERT_TRUE(src.group_data.value.ensure_length(1, 1));
  ASSERT_TRUE(src.multicast_locators.ensure_length(2, 2));
  ASSERT_TRUE(DDS_StringSeq_from_delimited_string(&src.partition.name, "a,b", ',') == DDS_RETCODE_OK);
  ASSERT_TRUE(src.property.value.ensure_length(1, 1));
  src.property.value[0].name = DDS_String_dup("n");
  src.property.value[0].value = DDS_String_dup("v");
  src.subscription_name.name = DDS_String_dup("reader");
  src.content_filter_property.filter_expression = DDS_String_dup("x > 1");
  // The capture is declared outside the loop because the messages expected after it come from
  // different passes: one pass fails at the partition, another at the type code.
  BuiltinLogCapture log;
  bool copied = false;
  int failures = 0;
  // A countdown of n lets n allocations succeed and fails the next one: 0 fails the first, 1 the
  // second. The bound of 200 ends the loop if the copy never succeeds.
  for (int64_t countdown = 0; countdown < 200 && !copied; ++countdown) {
    Sample dst;
    // The destination is initialized before the countdown is set, so its own name strings neither
    // use up the count nor fail.
    ASSERT_TRUE(DDS_SubscriptionBuiltinTopicData_initialize(&dst));
    QEXOsapiHeap_setFailureCountdown(countdown);
    copied = DDS_SubscriptionBuiltinTopicData_copy(&dst, &src) == &dst;
    // -1 switches the injected failure off. This has to happen before the comparison and the
    // destructor run, or a failure still pending could hit code that is not under test.
    QEXOsapiHeap_setFailureCountdown(-1);
    if (copied) {
      EXPECT_TRUE(DDS_SubscriptionBuiltinTopicData_equals(&dst, &src));
    } else {
      ++failures;
    }
    // dst's destructor finalizes whatever the copy left (LSan and ASan watch).
  }
  // Success shows that the loop went past the last allocation of the copy. The count of failures
  // shows that it really broke off at several places before that.
  EXPECT_TRUE(copied);
  EXPECT_GT(failures, 5);
  EXPECT_TRUE(log.logged("DDS_SubscriptionBuiltinTopicData_copy", "ERROR: Failed to copy partition")) << log.text();
  EXPECT_TRUE(log.logged("DDS_SubscriptionBuiltinTopicData_copy", "ERROR: Failed to get clone typecode"))
      << log.text();
}

// Exercises the class's own copy constructor, assignment and destructor. These have to duplicate
// the owned storage, because two samples holding the same pointers would each free them.
TEST(BuiltinTopicSubscriptionSample, ClassMembersCopyDeeplyAndReleaseWhatTheyOwn) {
  Sample src;
  ASSERT_TRUE(DDS_SubscriptionBuiltinTopicData_initialize(&src));
  std::strcpy(src.topic_name, "Square");
  std::strcpy(src.type_name, "ShapeType");
  src.subscription_name.role_name = DDS_String_dup("role");
  ASSERT_TRUE(src.multicast_locators.ensure_length(1, 1));
  src.multicast_locators[0].kind = 1;

  // The copy constructor gets no prepared target: the new sample must allocate its own name
  // strings before it can take the contents.
  Sample copied(src);
  EXPECT_TRUE(DDS_SubscriptionBuiltinTopicData_equals(&copied, &src));
  EXPECT_NE(copied.topic_name, src.topic_name);
  EXPECT_NE(copied.subscription_name.role_name, src.subscription_name.role_name);

  Sample assigned;
  // The target of the assignment is initialized first, so it already owns two name strings when
  // the assignment replaces their contents.
  ASSERT_TRUE(DDS_SubscriptionBuiltinTopicData_initialize(&assigned));
  assigned = src;
  EXPECT_TRUE(DDS_SubscriptionBuiltinTopicData_equals(&assigned, &src));
  // An assignment that released the target's storage before reading the source would lose the name
  // here, as both are the same object.
  assigned = assigned;  // a self-assignment keeps everything
  EXPECT_STREQ("Square", assigned.topic_name);

  // Finalize twice (the destructor runs after it): nothing is freed twice.
  DDS_SubscriptionBuiltinTopicData_finalize(&copied);
  // The null pointer left by finalize is what keeps the destructor, which runs at the end of the
  // test, from freeing the string again.
  EXPECT_EQ(nullptr, copied.topic_name);
}

TEST(BuiltinTopicSubscriptionSample, HeapSamplesAndArgumentChecks) {
  Sample *sample = DDS_SubscriptionBuiltinTopicDataPluginSupport_create_data();
  ASSERT_NE(nullptr, sample);
  EXPECT_NE(nullptr, sample->type_name);
  DDS_SubscriptionBuiltinTopicDataPluginSupport_destroy_data(sample);

  // A failed name string fails the creation; nothing is left behind (LSan).
  BuiltinLogCapture log;
  // Creation needs at least three allocations, since failing the first, second or third each gives
  // null. The two messages checked after the loop show that the name strings are among them.
  for (int64_t countdown = 0; countdown < 3; ++countdown) {
    QEXOsapiHeap_setFailureCountdown(countdown);
    Sample *s = DDS_SubscriptionBuiltinTopicDataPluginSupport_create_data();
    QEXOsapiHeap_setFailureCountdown(-1);
    EXPECT_EQ(nullptr, s) << countdown;
  }
  EXPECT_TRUE(log.logged("DDS_SubscriptionBuiltinTopicData_initialize", "!allocate topic_name")) << log.text();
  EXPECT_TRUE(log.logged("DDS_SubscriptionBuiltinTopicData_initialize", "!allocate type_name")) << log.text();

  // Cleared so that the messages checked below can only come from the calls with null arguments.
  log.clear();
  EXPECT_FALSE(DDS_SubscriptionBuiltinTopicData_initialize(nullptr));
  // finalize returns nothing, so the log is the only place where the refused argument shows.
  DDS_SubscriptionBuiltinTopicData_finalize(nullptr);
  Sample s;
  // s has no name strings, which would also make a copy fail. The expected message names src, so
  // the null source is what must be reported.
  EXPECT_EQ(nullptr, DDS_SubscriptionBuiltinTopicData_copy(&s, nullptr));
  EXPECT_TRUE(log.logged("DDS_SubscriptionBuiltinTopicData_initialize", "ERROR: Bad parameter: self"));
  EXPECT_TRUE(log.logged("DDS_SubscriptionBuiltinTopicData_finalize", "ERROR: Bad parameter: self"));
  EXPECT_TRUE(log.logged("DDS_SubscriptionBuiltinTopicData_copy", "ERROR: Bad parameter: src"));
}

// print_data writes through the logger, which is why the test reads its output from the log
// capture. The second argument becomes the heading, here sub followed by a colon.
TEST(BuiltinTopicSubscriptionSample, PrintsTheMembersUnderTheirNames) {
  Sample s;
  ASSERT_TRUE(DDS_SubscriptionBuiltinTopicData_initialize(&s));
  std::strcpy(s.topic_name, "Square");
  BuiltinLogCapture log;
  DDS_SubscriptionBuiltinTopicDataPluginSupport_print_data(&s, "sub", 0);
  const std::string text = log.text();
  EXPECT_NE(std::string::npos, text.find("sub:")) << text;
  EXPECT_NE(std::string::npos, text.find("Square")) << text;
  EXPECT_NE(std::string::npos, text.find("type_code: NULL")) << text;
  EXPECT_NE(std::string::npos, text.find("virtual guid")) << text;
  EXPECT_EQ(std::string::npos, text.find("receive_queue_size")) << "not printed";
  // Without this clear, the type_code: NULL of the first print would still be in the text and the
  // check for its absence below would fail.
  log.clear();
  s.type_code = structTypeCode("ShapeType");
  DDS_SubscriptionBuiltinTopicDataPluginSupport_print_data(&s, "sub", 0);
  EXPECT_NE(std::string::npos, log.text().find("struct ShapeType")) << log.text();
  EXPECT_EQ(std::string::npos, log.text().find("type_code: NULL")) << log.text();
  log.clear();
  // A null sample is printed as NULL and not dereferenced, so a caller may print an optional
  // sample without testing it.
  DDS_SubscriptionBuiltinTopicDataPluginSupport_print_data(nullptr, "sub", 0);
  EXPECT_NE(std::string::npos, log.text().find("NULL")) << log.text();
}

// ---------------------------------------------------------------------------------------------
// Pools
// ---------------------------------------------------------------------------------------------

TEST(BuiltinTopicSubscriptionPool, AttachMakesThePoolsTheLimitsAskFor) {
  {
    // The second argument is the number of samples the reader holds. The buffer counts below
    // follow from it, while the size of one buffer follows from the limits.
    SubscriptionReader reader(roomyLimits(), 3);
    ASSERT_NE(nullptr, reader.pool);
    for (REDAFastBufferPool *p : reader.pools()) EXPECT_NE(nullptr, p);
    EXPECT_NE(nullptr, reader.pool->typeObjectFactory);
    EXPECT_EQ(8, reader.pool->userDataMaxLength);
    EXPECT_EQ(64, reader.pool->contentFilterPropertyMaxLength);
    // The capacity is counted in elements of the given size that fit one buffer: 100 parameter
    // pointers here and 16 locators on the next line. The pooled transform accepts exactly these
    // numbers and refuses one more.
    EXPECT_EQ(100, DDS_BuiltinTopicSupport_getPoolCapacityI(reader.pool->expressionParametersPtrPool, sizeof(char *)));
    EXPECT_EQ(16, DDS_BuiltinTopicSupport_getPoolCapacityI(reader.pool->unicastLocatorsPool, sizeof(DDS_Locator_t)));
    REDAFastBufferPoolInfo info{};
    REDAFastBufferPool_getInfo(reader.pool->subscriptionNamePool, &info);
    EXPECT_EQ(6, info.bufferCount) << "two name strings per sample: name and role name";
    // Count and maximum are equal, so a reader for three samples has its buffers made at the
    // attach: 3 samples times 2 strings gives 6.
    EXPECT_EQ(6, info.maximalCount);
    REDAFastBufferPool_getInfo(reader.pool->userDataPool, &info);
    EXPECT_EQ(3, info.bufferCount) << "one buffer per sample";
    EXPECT_EQ(3, info.maximalCount);
    // Buffers that hold pointers are aligned for them.
    REDAFastBufferPool_getInfo(reader.pool->propertyPool, &info);
    EXPECT_EQ(static_cast<int32_t>(alignof(DDS_Property_t)), info.bufferAlignment);
    REDAFastBufferPool_getInfo(reader.pool->partitionStringPtrPool, &info);
    EXPECT_EQ(static_cast<int32_t>(alignof(char *)), info.bufferAlignment);
  }
  {
    // Without the content filter and TypeObject limits: neither content filter pool, no factory;
    // the locator and name pools whenever the reader holds samples.
    SubscriptionReader reader(Pairs{}, 2);
    ASSERT_NE(nullptr, reader.pool);
    EXPECT_EQ(nullptr, reader.pool->contentFilterTopicNamePool);
    EXPECT_EQ(nullptr, reader.pool->expressionParametersPtrPool);
    EXPECT_EQ(nullptr, reader.pool->typeObjectFactory);
    // No buffers are made for a member whose limit is not set. Discovery data that does carry user
    // data then fails the pooled transform with a message about the null pool.
    EXPECT_EQ(nullptr, reader.pool->userDataPool);
    EXPECT_NE(nullptr, reader.pool->unicastLocatorsPool);
    EXPECT_NE(nullptr, reader.pool->multicastLocatorsPool);
    EXPECT_NE(nullptr, reader.pool->subscriptionNamePool);
  }
  {
    SubscriptionReader reader(roomyLimits(), 0);
    // A reader without samples still attaches and gets its pool record; only the pools inside stay
    // null.
    ASSERT_NE(nullptr, reader.pool);
    for (REDAFastBufferPool *p : reader.pools()) EXPECT_EQ(nullptr, p) << "no samples, no pools";
  }
}

// A reader sized for many samples makes a page of each pool's buffers at the attach and the rest as
// samples come, up to the same maximum; the locator buffers made later are locators too.
TEST(BuiltinTopicSubscriptionPool, PoolsSizedForManySamplesStartWithAPageAndGrowToTheirMaximum) {
  constexpr int32_t kSamples = 200;
  SubscriptionReader reader(roomyLimits(), kSamples);
  ASSERT_NE(nullptr, reader.pool);
  for (REDAFastBufferPool *p : reader.pools()) {
    ASSERT_NE(nullptr, p);
    REDAFastBufferPoolInfo info{};
    REDAFastBufferPool_getInfo(p, &info);
    // The page is counted in buffers. A buffer larger than the initial number of bytes would
    // divide to 0, and the max turns that into one buffer, so a pool never starts empty.
    const int32_t page = std::max(1, REDA_FAST_BUFFER_POOL_ON_DEMAND_INITIAL_BYTES / info.bufferSize);
    // The min covers small buffers: when one page could hold more of them than the pool may ever
    // have, the maximum decides.
    EXPECT_EQ(std::min(page, info.maximalCount), info.bufferCount) << info.bufferSize;
    // At least, and not equal, because the pool of the names keeps two buffers for each sample,
    // which makes 400 for 200 samples.
    EXPECT_GE(info.maximalCount, kSamples);
  }
  REDAFastBufferPool *locators = reader.pool->unicastLocatorsPool;
  std::vector<void *> taken;
  // Takes as many unicast buffers as there are samples. This goes beyond the first page when that
  // page is smaller, so the kind check also covers buffers made on demand.
  for (int32_t i = 0; i < kSamples; ++i) {
    void *buffer = REDAFastBufferPool_getBuffer(locators);
    ASSERT_NE(nullptr, buffer) << i;
    const auto *first = static_cast<const DDS_Locator_t *>(buffer);
    EXPECT_EQ(DDS_LOCATOR_KIND_INVALID, first->kind) << i;
    taken.push_back(buffer);
  }
  EXPECT_EQ(nullptr, REDAFastBufferPool_getBuffer(locators)) << "the maximum holds";
  // The buffers go back before the reader, and its pools with it, is destroyed at the end of the
  // test.
  for (void *buffer : taken) REDAFastBufferPool_returnBuffer(locators, buffer);
}

TEST(BuiltinTopicSubscriptionPool, LimitsThatMakeNoPoolFailTheAttach) {
  struct Case {
    Pairs limits;
    const char *label;
  };
  // Both limits are the largest 32-bit value. With pointers of 8 bytes, one buffer of 2147483647
  // partition pointers would already need about 17 GB, so the size must be refused and must not
  // wrap around to a small one.
  const Case cases[] = {
      // 0x7FFFFFFF property elements: far above a pool's 32-bit size.
      {{{"DiscBuiltinPropertyListMaxLength", "2147483647"}}, "property pool"},
      {{{"DiscBuiltinMaxPartitions", "2147483647"}}, "partition string ptr pool"},
  };
  for (const Case &c : cases) {
    BuiltinLogCapture log;
    SubscriptionReader reader(c.limits, 1);
    EXPECT_EQ(nullptr, reader.pool) << c.label;
    // Two messages are expected: one names the pool that could not be made, the other comes from
    // the attach that gives up because of it.
    EXPECT_TRUE(log.contains(std::string("!create ") + c.label)) << log.text();
    EXPECT_TRUE(log.logged("DDS_SubscriptionBuiltinTopicDataPlugin_onEndpointAttached",
                           "!create DDS_SubscriptionBuiltinTopicDataPool"))
        << log.text();
  }
  BuiltinLogCapture log;
  // A negative limit fails the attach; -1 is not taken to mean unlimited.
  SubscriptionReader negative(Pairs{{"DiscBuiltinUserDataMaxLength", "-1"}}, 1);
  EXPECT_EQ(nullptr, negative.pool);
  // The property strings go to the heap, not into the pool's buffers: the largest string limit
  // leaves a buffer of the list's elements.
  SubscriptionReader longStrings(
      Pairs{{"DiscBuiltinPropertyListMaxLength", "4"}, {"DiscBuiltinPropertyStringMaxLength", "2147483647"}}, 1);
  ASSERT_NE(nullptr, longStrings.pool);
  EXPECT_EQ(static_cast<int32_t>(4 * sizeof(DDS_Property_t)),
            REDAFastBufferPool_getBufferSize(longStrings.pool->propertyPool));
}

TEST(BuiltinTopicSubscriptionPool, PluginRecordHasTheTypeOperationsAndRefusesSerialization) {
  PRESTypePlugin *plugin = DDS_SubscriptionBuiltinTopicDataPlugin_new();
  ASSERT_NE(nullptr, plugin);
  EXPECT_STREQ("DDS_SubscriptionBuiltinTopicData", plugin->endpointTypeName);
  // The record is a table of function pointers, so comparing addresses shows that the right
  // function sits in the right slot.
  EXPECT_EQ(&DDS_SubscriptionBuiltinTopicDataPlugin_returnSample, plugin->returnSampleFnc);
  EXPECT_EQ(&DDS_SubscriptionBuiltinTopicDataPlugin_onEndpointAttached, plugin->onEndpointAttached);
  // All pointers passed are null, so the call must refuse before it reads any of them. 0 is the
  // plug-in's result for failure.
  EXPECT_EQ(0, plugin->serializeFnc(nullptr, nullptr, nullptr, 0, 0, 1, nullptr));
  DDS_SubscriptionBuiltinTopicDataPlugin_delete(plugin);

  // The plug-in's copy reports a failed copy.
  Sample src;
  ASSERT_TRUE(DDS_SubscriptionBuiltinTopicData_initialize(&src));
  Sample dst;  // no name strings
  BuiltinLogCapture log;
  // dst lacks name strings, so the sample copy underneath is refused. The plug-in function has to
  // turn that into 0 and add its own message; otherwise the caller would take an unfilled sample
  // for a good one.
  EXPECT_EQ(0, DDS_SubscriptionBuiltinTopicDataPlugin_copy(nullptr, &dst, &src));
  EXPECT_TRUE(log.logged("DDS_SubscriptionBuiltinTopicDataPlugin_copy",
                         "ERROR: Failed to copy subscription built-in topic data"))
      << log.text();
  EXPECT_STREQ("DDS_SubscriptionBuiltinTopicData", DDS_SubscriptionBuiltinTopicDataTypeSupport_get_type_name());
}

}  // namespace
