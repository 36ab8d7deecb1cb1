/*
 * Checks the QoS policies that set up the receiver, event and database threads, together with the
 * exclusive area policy, through their C functions and the C++ assignment operator. A policy
 * starts from its constructor or its get_default, has some fields changed, and then goes through a
 * consistency rule, an equality, a copy, a conversion or an XML save. Conversions are checked in
 * both directions: the target's fields are compared one by one, then read back into a second
 * policy that must equal the first or match in the fields carried. Log text is part of the
 * expected result, so a log capture has to exist before the call whose lines it checks. The XML
 * saves write into a buffer whose context also carries a failure flag from one save to the next.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "api/qos/thread_settings_conversions.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/qos/cpu_list_fixture.h"
#include "api/tests/qos/policy_rule_table.h"
#include "api/tests/save_buffer.h"
#include "api/tests/qos/twin_sentinel.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::setCpus;
using korvane::test::fillSentinel;
using korvane::test::firstTouchedByte;
using korvane::test::resetSentinel;
using korvane::test::expectNullEquality;
using korvane::test::pairLine;
using korvane::test::policyLine;
using korvane::test::runEquality;
using korvane::test::runRules;
using Lines = std::vector<std::string>;


// Wraps one expected log line for a rule row. In the tables below an empty list means that the
// changed policy is still consistent and logs nothing.
Lines one(const std::string &line) { return Lines{line}; }

// ---------------------------------------------------------------------------------------------
// Receiver pool
// ---------------------------------------------------------------------------------------------
TEST(ReceiverPoolQosPolicy, InitializeAndDefaultDifferOnlyInTheThread) {
  DDS_ReceiverPoolQosPolicy p;  // the constructor initializes
  // The constructor leaves the thread with mask 0 and priority 0, while get_default turns them
  // into 3 and 2. Code that skips get_default therefore gets different thread settings but the
  // same pool sizes.
  EXPECT_EQ(0, p.thread.mask);
  EXPECT_EQ(0, p.thread.priority);
  EXPECT_EQ(-1, p.thread.stack_size);
  EXPECT_EQ(0, p.thread.cpu_list.maximum());
  EXPECT_EQ(4, p.initial_receive_threads);
  EXPECT_EQ(-1, p.max_receive_threads);
  EXPECT_EQ(-2, p.buffer_size);
  EXPECT_EQ(16, p.buffer_alignment);
  EXPECT_EQ(DDS_BOOLEAN_TRUE, p.receiver_flag_enabled);
  // Called on the object that was just checked, so the later expectations show which values
  // get_default changes and which it leaves equal to the constructor's.
  DDS_ReceiverPoolQosPolicy_get_default(&p);
  EXPECT_EQ(3, p.thread.mask);
  EXPECT_EQ(2, p.thread.priority);
  EXPECT_EQ(-1, p.thread.stack_size);
  EXPECT_EQ(DDS_THREAD_SETTINGS_CPU_NO_ROTATION, p.thread.cpu_rotation);
  EXPECT_EQ(4, p.initial_receive_threads);
  EXPECT_TRUE(DDS_ReceiverPoolQosPolicy_is_consistentI(&p));
}

// Each row changes the default policy and gives the log it should cause. The limits are tested
// from both sides: for example buffer_size 1073741824, which is 2 to the power 30, passes and one
// more fails.
TEST(ReceiverPoolQosPolicy, Rules) {
  const char *M = "DDS_ReceiverPoolQosPolicy_is_consistentI";
  using P = DDS_ReceiverPoolQosPolicy;
  // Rows rely on the defaults for what they don't set: "initial 4 max 4" sets just the maximum, as
  // initial_receive_threads is already 4. The order of the rules shows in rows that break two of
  // them, because a single line is expected. Initial 10001 with maximum 3 reports the range of the
  // initial count, not the pair. A maximum of -1 is exempt from the pair rule, while -2 is
  // compared as a number and loses against 4. Alignment 24 fails although it lies between the
  // accepted 16 and 1024, since it is not a power of two.
  runRules<P>(M, DDS_ReceiverPoolQosPolicy_is_consistentI, DDS_ReceiverPoolQosPolicy_get_default,
              {
                  {"defaults", [](P *) {}, {}},
                  {"alignment 16", [](P *p) { p->buffer_alignment = 16; }, {}},
                  {"alignment 1024", [](P *p) { p->buffer_alignment = 1024; }, {}},
                  {"alignment 24", [](P *p) { p->buffer_alignment = 24; }, one(policyLine(M, "alignment"))},
                  {"alignment 2048", [](P *p) { p->buffer_alignment = 2048; }, one(policyLine(M, "alignment"))},
                  {"alignment 0", [](P *p) { p->buffer_alignment = 0; }, one(policyLine(M, "alignment"))},
                  {"buffer size -2", [](P *p) { p->buffer_size = -2; }, {}},
                  {"buffer size 0", [](P *p) { p->buffer_size = 0; }, one(policyLine(M, "buffer_size"))},
                  {"buffer size -1", [](P *p) { p->buffer_size = -1; }, one(policyLine(M, "buffer_size"))},
                  {"buffer size 1073741824", [](P *p) { p->buffer_size = 1073741824; }, {}},
                  {"buffer size 1073741825", [](P *p) { p->buffer_size = 1073741825; }, one(policyLine(M, "buffer_size"))},
                  {"initial 5 max 4", [](P *p) { p->initial_receive_threads = 5; p->max_receive_threads = 4; },
                   one(pairLine(M, "initial_receive_threads", "max_receive_threads"))},
                  {"initial 4 max 4", [](P *p) { p->max_receive_threads = 4; }, {}},
                  {"max -1", [](P *p) { p->max_receive_threads = -1; }, {}},
                  // The pair rule comes before the maximum's own range.
                  {"max -2", [](P *p) { p->max_receive_threads = -2; },
                   one(pairLine(M, "initial_receive_threads", "max_receive_threads"))},
                  {"max 0 with initial 0", [](P *p) { p->initial_receive_threads = 0; p->max_receive_threads = 0; },
                   one(policyLine(M, "initial_receive_threads"))},
                  {"max 10001", [](P *p) { p->max_receive_threads = 10001; }, one(policyLine(M, "max_receive_threads"))},
                  {"initial 0", [](P *p) { p->initial_receive_threads = 0; }, one(policyLine(M, "initial_receive_threads"))},
                  {"initial 10001 (before the pair)",
                   [](P *p) { p->initial_receive_threads = 10001; p->max_receive_threads = 3; },
                   one(policyLine(M, "initial_receive_threads"))},
              });
}

// A row changes one field to a value other than its default, so an equality that forgets that
// field would still call the two policies equal. A field added to the policy needs a row of its
// own here, or its comparison goes untested.
TEST(ReceiverPoolQosPolicy, EqualityOverEveryField) {
  using P = DDS_ReceiverPoolQosPolicy;
  // The thread row changes the CPU list instead of a plain number, which makes the comparison look
  // inside the sequence too.
  runEquality<P>(DDS_ReceiverPoolQosPolicy_equals, DDS_ReceiverPoolQosPolicy_get_default,
                 {
                     {"thread", [](P *p) { setCpus(&p->thread, {1}); }},
                     {"initial_receive_threads", [](P *p) { p->initial_receive_threads = 5; }},
                     {"max_receive_threads", [](P *p) { p->max_receive_threads = 9; }},
                     {"buffer_size", [](P *p) { p->buffer_size = 65536; }},
                     {"buffer_alignment", [](P *p) { p->buffer_alignment = 8; }},
                     {"receiver_flag_enabled", [](P *p) { p->receiver_flag_enabled = DDS_BOOLEAN_FALSE; }},
                 });
  expectNullEquality<DDS_ReceiverPoolQosPolicy>(DDS_ReceiverPoolQosPolicy_equals);
}

// Gives each field a value that differs from both the constructor's and get_default's. A copy or
// conversion that skips a field then leaves a visible difference. Keep that property when changing
// a number here, or the tests built on it lose their force.
void distinctReceiverPool(DDS_ReceiverPoolQosPolicy *p) {
  p->thread.mask = DDS_THREAD_SETTINGS_STDIO | DDS_THREAD_SETTINGS_REALTIME_PRIORITY;
  p->thread.priority = 3;
  p->thread.stack_size = 524288;
  p->thread.cpu_rotation = DDS_THREAD_SETTINGS_CPU_RR_ROTATION;
  // The CPUs are given in descending order on purpose for the bitmap check: 12 and 2 become bits
  // 12 and 2, whatever their place in the list.
  setCpus(&p->thread, {12, 2});
  p->initial_receive_threads = 6;
  p->max_receive_threads = 11;
  p->buffer_size = 9000;
  p->buffer_alignment = 64;
  p->receiver_flag_enabled = DDS_BOOLEAN_FALSE;
}

// Assignment has to reuse memory that the destination already has, and the copy function has to
// refuse a null on either side.
TEST(ReceiverPoolQosPolicy, CopyKeepsTheDestinationsThreadBuffer) {
  ApiLogCapture log;
  DDS_ReceiverPoolQosPolicy src;
  distinctReceiverPool(&src);
  DDS_ReceiverPoolQosPolicy dst;
  // Room for four entries is reserved first, so the two CPUs of the source fit without a new
  // allocation. With a smaller maximum the buffer would have to be replaced and the pointer check
  // below would mean nothing.
  ASSERT_TRUE(DDS_LongSeq_set_maximum(&dst.thread.cpu_list, 4));
  // Taken before the assignment, as it is the reference for the check that the buffer stayed in
  // place.
  const DDS_Long *buffer = dst.thread.cpu_list.get_contiguous_buffer();
  dst = src;
  EXPECT_TRUE(DDS_ReceiverPoolQosPolicy_equals(&dst, &src));
  EXPECT_EQ(buffer, dst.thread.cpu_list.get_contiguous_buffer());
  // The capture has been running since the start of the test, so the two lines expected below also
  // prove that the successful assignment logged nothing.
  EXPECT_EQ(nullptr, DDS_ReceiverPoolQosPolicy_copy(nullptr, &src));
  EXPECT_EQ(nullptr, DDS_ReceiverPoolQosPolicy_copy(&dst, nullptr));
  EXPECT_EQ((Lines{"DDS_ReceiverPoolQosPolicy_copy:ERROR: Bad parameter: self\n",
                   "DDS_ReceiverPoolQosPolicy_copy:ERROR: Bad parameter: src\n"}),
            log.all());
}

// Makes the copy of the nested thread settings fail, to show that the failure reaches the caller
// as a null result with a log line from the policy's own copy function.
TEST(ReceiverPoolQosPolicy, AFailedThreadCopyIsReported) {
  ApiLogCapture log;
  DDS_ReceiverPoolQosPolicy src;
  distinctReceiverPool(&src);
  DDS_ReceiverPoolQosPolicy dst;
  DDS_Long storage[1] = {0};
  // A sequence on loaned memory can't grow. It has room for one entry and the source has two CPUs,
  // so copying the list must fail.
  ASSERT_TRUE(DDS_LongSeq_loan_contiguous(&dst.thread.cpu_list, storage, 0, 1));
  EXPECT_EQ(nullptr, DDS_ReceiverPoolQosPolicy_copy(&dst, &src));
  // Asks just that the policy's line is among those logged, so lines from the nested calls don't
  // matter to this test.
  EXPECT_TRUE(log.contains("DDS_ReceiverPoolQosPolicy_copy:ERROR: Failed to copy thread_settings\n"));
  // The loan has to be given back before dst is destroyed, because the sequence doesn't own the
  // array on the stack.
  EXPECT_TRUE(DDS_LongSeq_unloan(&dst.thread.cpu_list));
}

// Beyond the converted values, this test proves that the conversion writes nothing else in the
// large facade property, which other policies fill as well.
TEST(ReceiverPoolQosPolicy, RoundTripThroughARealFacadePropertyTouchesOnlyItsFields) {
  DDS_ReceiverPoolQosPolicy p;
  distinctReceiverPool(&p);
  COMMENDActiveFacadeProperty facade;
  // Fills the property with a known byte pattern, 0xA5 as the flags check below shows, so that a
  // stray write can be found afterwards.
  fillSentinel(&facade);
  DDS_ReceiverPoolQosPolicy_to_presentation_qos_policy(&p, &facade);
  // A disabled receiver flag sets bit 0. The pattern ends in 5, binary 0101, so that bit is
  // already on and the value stays the same. This is also why the flags need no reset before the
  // final scan.
  EXPECT_EQ(static_cast<int32_t>(0xA5A5A5A5u), facade.receiverProperty.flags);  // bit 0 already set
  EXPECT_EQ(3, facade.receiveThreadPriority);
  EXPECT_EQ(524288, facade.receiveThreadStackSize);
  // The two flags in the mask arrive as two bits, 0x2 and 0x8, which add up to 0xA.
  EXPECT_EQ(0xA, facade.receiveThreadOptions);
  // CPU 12 gives 0x1000 and CPU 2 gives 0x4, together 0x1004 in the first word. The count below is
  // the number of CPUs, not of words.
  EXPECT_EQ(0x1004u, facade.receiveThreadCpuSettings.bits[0]);
  EXPECT_EQ(2, facade.receiveThreadCpuSettings.count);
  EXPECT_EQ(1, facade.receiveThreadCpuSettings.rotationKind);
  EXPECT_EQ(0, facade.receiveThreadCpuSettings.cursor);
  EXPECT_EQ(9000, facade.receiveBufferSize);
  EXPECT_EQ(64, facade.receiveBufferAlignment);
  EXPECT_EQ(6, facade.threadTableAllocation.initial);
  EXPECT_EQ(11, facade.threadTableAllocation.maximal);
  // The policy has no field for the increment; the conversion has to write -1 itself, or the fill
  // pattern would remain.
  EXPECT_EQ(-1, facade.threadTableAllocation.increment);

  DDS_ReceiverPoolQosPolicy back;
  DDS_ReceiverPoolQosPolicy_from_presentation_qos_policy(&back, &facade);
  // A bitmap keeps which CPUs were named but not their order, and the policy read back must still
  // compare equal to the one with the list 12, 2.
  EXPECT_TRUE(DDS_ReceiverPoolQosPolicy_equals(&p, &back));

  // Puts the pattern back over each field the conversion may write. What still differs after this
  // was written by mistake, and the scan returns -1 when nothing does. A newly converted field has
  // to be added to this list.
  resetSentinel(&facade.receiveThreadPriority);
  resetSentinel(&facade.receiveThreadStackSize);
  resetSentinel(&facade.receiveThreadOptions);
  resetSentinel(&facade.receiveThreadCpuSettings);
  resetSentinel(&facade.receiveBufferSize);
  resetSentinel(&facade.receiveBufferAlignment);
  resetSentinel(&facade.threadTableAllocation);
  EXPECT_EQ(-1, firstTouchedByte(facade));
}

// The flag is stored inverted: enabled clears bit 0 and disabled sets it. The remaining bits
// belong to others and must survive both writes.
TEST(ReceiverPoolQosPolicy, TheReceiverFlagIsBitZeroOfTheReceiversFlagsAlone) {
  COMMENDActiveFacadeProperty facade;
  COMMENDActiveFacadeProperty_getDefault(&facade);
  // 0x72 is binary 0111 0010, so bit 0 is clear while several others are set. Disabling the
  // receiver flag gives 0x73, and enabling it again gives 0x72 back.
  facade.receiverProperty.flags = 0x72;
  DDS_ReceiverPoolQosPolicy p;
  DDS_ReceiverPoolQosPolicy_get_default(&p);
  p.receiver_flag_enabled = DDS_BOOLEAN_FALSE;
  DDS_ReceiverPoolQosPolicy_to_presentation_qos_policy(&p, &facade);
  EXPECT_EQ(0x73, facade.receiverProperty.flags);
  DDS_ReceiverPoolQosPolicy back;
  DDS_ReceiverPoolQosPolicy_from_presentation_qos_policy(&back, &facade);
  EXPECT_EQ(DDS_BOOLEAN_FALSE, back.receiver_flag_enabled);
  p.receiver_flag_enabled = DDS_BOOLEAN_TRUE;
  DDS_ReceiverPoolQosPolicy_to_presentation_qos_policy(&p, &facade);
  EXPECT_EQ(0x72, facade.receiverProperty.flags);
  DDS_ReceiverPoolQosPolicy_from_presentation_qos_policy(&back, &facade);
  EXPECT_EQ(DDS_BOOLEAN_TRUE, back.receiver_flag_enabled);
}

// A failure inside the CPU list conversion doesn't stop the policy conversion: the CPU bits and
// the buffer size still arrive.
TEST(ReceiverPoolQosPolicy, ABadRotationIsLoggedAndTheRestStillConverted) {
  DDS_ReceiverPoolQosPolicy p;
  DDS_ReceiverPoolQosPolicy_get_default(&p);
  setCpus(&p.thread, {1});
  // The value 4 is outside the known rotation kinds and can be made only with a cast. The
  // conversion logs it and leaves rotation kind 0 in the bitmap.
  p.thread.cpu_rotation = static_cast<DDS_ThreadSettingsCpuRotationKind_t>(4);
  // Differs from the default of -2, so finding 1500 in the facade proves that the conversion went
  // on after the error.
  p.buffer_size = 1500;
  COMMENDActiveFacadeProperty facade;
  COMMENDActiveFacadeProperty_getDefault(&facade);
  // Created after the setup, so the exact comparison below covers the conversion alone.
  ApiLogCapture log;
  DDS_ReceiverPoolQosPolicy_to_presentation_qos_policy(&p, &facade);
  EXPECT_EQ((Lines{"DDS_ThreadSettings_CpuListToBitmap:ERROR: Bad parameter: rotation\n"}), log.all());
  EXPECT_EQ(1500, facade.receiveBufferSize);
  EXPECT_EQ(0x2u, facade.receiveThreadCpuSettings.bits[0]);
  EXPECT_EQ(0, facade.receiveThreadCpuSettings.rotationKind);
}

// ---------------------------------------------------------------------------------------------
// Event
// ---------------------------------------------------------------------------------------------
TEST(EventQosPolicy, InitializeAndDefault) {
  // As with the receiver pool, get_default changes the thread's mask and priority and leaves the
  // counts as the constructor set them. The default priority here is negative.
  DDS_EventQosPolicy p;
  EXPECT_EQ(0, p.thread.mask);
  EXPECT_EQ(0, p.thread.priority);
  EXPECT_EQ(256, p.initial_count);
  EXPECT_EQ(-1, p.max_count);
  DDS_EventQosPolicy_get_default(&p);
  EXPECT_EQ(3, p.thread.mask);
  EXPECT_EQ(-2, p.thread.priority);
  EXPECT_EQ(-1, p.thread.stack_size);
  EXPECT_EQ(256, p.initial_count);
  EXPECT_EQ(-1, p.max_count);
}

TEST(EventQosPolicy, Rules) {
  const char *M = "DDS_EventQosPolicy_is_consistentI";
  using P = DDS_EventQosPolicy;
  // The order differs from the receiver pool's: the maximum's own range comes before the pair
  // rule. Maximum 0 is also below the initial 256, yet the expected line names max_count alone.
  // Maximum 100 is within range, so there the pair rule answers, and its line names max_count
  // first.
  runRules<P>(M, DDS_EventQosPolicy_is_consistentI, DDS_EventQosPolicy_get_default,
              {
                  {"defaults", [](P *) {}, {}},
                  {"initial 256 max 100", [](P *p) { p->max_count = 100; }, one(pairLine(M, "max_count", "initial_count"))},
                  {"initial 256 max 256", [](P *p) { p->max_count = 256; }, {}},
                  {"max 0", [](P *p) { p->max_count = 0; }, one(policyLine(M, "max_count"))},
                  {"max 1000001", [](P *p) { p->max_count = 1000001; }, one(policyLine(M, "max_count"))},
                  {"initial 0", [](P *p) { p->initial_count = 0; }, one(policyLine(M, "initial_count"))},
                  {"initial 1000000", [](P *p) { p->initial_count = 1000000; }, {}},
                  {"initial 1000001", [](P *p) { p->initial_count = 1000001; }, one(policyLine(M, "initial_count"))},
              });
}

TEST(EventQosPolicy, EqualityOverEveryField) {
  using P = DDS_EventQosPolicy;
  runEquality<P>(DDS_EventQosPolicy_equals, DDS_EventQosPolicy_get_default,
                 {
                     {"thread", [](P *p) { p->thread.stack_size = 8192; }},
                     {"initial_count", [](P *p) { p->initial_count = 2; }},
                     {"max_count", [](P *p) { p->max_count = 900; }},
                 });
  expectNullEquality<DDS_EventQosPolicy>(DDS_EventQosPolicy_equals);
}

// Follows the same plan as the receiver pool's round trip, but the target is the event generator
// property nested inside the facade. The final scan still runs over the whole facade.
TEST(EventQosPolicy, RoundTripThroughTheFacadesEventGenerator) {
  DDS_EventQosPolicy p;
  p.thread.mask = DDS_THREAD_SETTINGS_FLOATING_POINT;
  p.thread.priority = -3;
  p.thread.stack_size = 65536;
  // CPU 33 lies in the second 32-bit word: 33 is 32 plus 1, so bit 1 of bits[1] is set, which is
  // 0x2. It shows that the conversion goes beyond the first word.
  setCpus(&p.thread, {33});
  p.initial_count = 300;
  p.max_count = 5000;
  COMMENDActiveFacadeProperty facade;
  fillSentinel(&facade);
  DDS_EventQosPolicy_to_presentation_qos_policy(&p, &facade);
  const QEXEventActiveGeneratorProperty &g = facade.activeEventGeneratorProperty;
  EXPECT_EQ(-3, g.threadPriority);
  EXPECT_EQ(65536, g.threadStackSize);
  EXPECT_EQ(1, g.threadOptions);
  EXPECT_EQ(0x2u, g.threadCpuBitmap.bits[1]);
  EXPECT_EQ(1, g.threadCpuBitmap.count);
  EXPECT_EQ(300, g.eventPoolGrowth.initial);
  EXPECT_EQ(5000, g.eventPoolGrowth.maximal);
  EXPECT_EQ(-1, g.eventPoolGrowth.increment);
  DDS_EventQosPolicy back;
  DDS_EventQosPolicy_from_presentation_qos_policy(&back, &facade);
  EXPECT_TRUE(DDS_EventQosPolicy_equals(&p, &back));

  // The same nested struct as g, this time writable, because the resets have to change it in
  // place.
  QEXEventActiveGeneratorProperty &w = facade.activeEventGeneratorProperty;
  resetSentinel(&w.threadPriority);
  resetSentinel(&w.threadStackSize);
  resetSentinel(&w.threadOptions);
  resetSentinel(&w.threadCpuBitmap);
  resetSentinel(&w.eventPoolGrowth);
  EXPECT_EQ(-1, firstTouchedByte(facade));
}

// ---------------------------------------------------------------------------------------------
// Database
// ---------------------------------------------------------------------------------------------
TEST(DatabaseQosPolicy, InitializeAndDefault) {
  DDS_DatabaseQosPolicy p;
  EXPECT_EQ(0, p.thread.mask);
  EXPECT_EQ(15, p.shutdown_timeout.sec);
  // The facade test further down depends on this 61: it is how that test recognizes a cleanup
  // period that was not read back.
  EXPECT_EQ(61, p.cleanup_period.sec);
  EXPECT_EQ(1, p.shutdown_cleanup_period.sec);
  EXPECT_EQ(0u, p.cleanup_period.nanosec);
  EXPECT_EQ(1024, p.initial_records);
  EXPECT_EQ(7, p.max_skiplist_level);
  EXPECT_EQ(48, p.table_allocation_block_size);
  EXPECT_EQ(-1, p.max_weak_references);
  EXPECT_EQ(2049, p.initial_weak_references);
  DDS_DatabaseQosPolicy_get_default(&p);
  EXPECT_EQ(2, p.thread.mask);
  EXPECT_EQ(-3, p.thread.priority);
  EXPECT_EQ(-1, p.thread.stack_size);
  EXPECT_EQ(2049, p.initial_weak_references);
  EXPECT_TRUE(DDS_DatabaseQosPolicy_is_consistentI(&p));
}

TEST(DatabaseQosPolicy, Rules) {
  const char *M = "DDS_DatabaseQosPolicy_is_consistentI";
  using P = DDS_DatabaseQosPolicy;
  // The two cleanup periods end at exactly one year: 365 days of 86400 seconds are 31536000
  // seconds, and one nanosecond more is refused. An infinite cleanup period is refused as well,
  // while an infinite shutdown timeout is accepted. For the weak references the maximum's own
  // range wins over the pair rule: -2 is below the initial 2049 too, but the line names just
  // max_weak_references. A maximum of 2048 is valid in itself and fails as a pair, and 2049 passes
  // because equal values are allowed.
  runRules<P>(
      M, DDS_DatabaseQosPolicy_is_consistentI, DDS_DatabaseQosPolicy_get_default,
      {
          {"defaults", [](P *) {}, {}},
          {"skiplist 31", [](P *p) { p->max_skiplist_level = 31; }, {}},
          {"skiplist 32", [](P *p) { p->max_skiplist_level = 32; }, one(policyLine(M, "max_skiplist_level"))},
          {"skiplist 0", [](P *p) { p->max_skiplist_level = 0; }, one(policyLine(M, "max_skiplist_level"))},
          {"cleanup a year", [](P *p) { p->cleanup_period = {31536000, 0}; }, {}},
          {"cleanup a year and 1 ns", [](P *p) { p->cleanup_period = {31536000, 1}; }, one(policyLine(M, "cleanup_period"))},
          {"cleanup infinite", [](P *p) { p->cleanup_period = DDS_DURATION_INFINITE; }, one(policyLine(M, "cleanup_period"))},
          {"cleanup 0", [](P *p) { p->cleanup_period = {0, 0}; }, {}},
          {"cleanup negative", [](P *p) { p->cleanup_period = {-1, 0}; }, one(policyLine(M, "cleanup_period"))},
          {"shutdown cleanup a year and 1 ns", [](P *p) { p->shutdown_cleanup_period = {31536000, 1}; },
           one(policyLine(M, "shutdown_cleanup_period"))},
          {"shutdown timeout infinite", [](P *p) { p->shutdown_timeout = DDS_DURATION_INFINITE; }, {}},
          {"shutdown timeout negative", [](P *p) { p->shutdown_timeout = {-1, 0}; }, one(policyLine(M, "shutdown_timeout"))},
          {"initial records 0", [](P *p) { p->initial_records = 0; }, one(policyLine(M, "initial_records"))},
          {"initial records 10000001", [](P *p) { p->initial_records = 10000001; }, one(policyLine(M, "initial_records"))},
          {"block size 0", [](P *p) { p->table_allocation_block_size = 0; },
           one(policyLine(M, "table_allocation_block_size"))},
          {"initial weak 0", [](P *p) { p->initial_weak_references = 0; }, one(policyLine(M, "initial_weak_references"))},
          {"initial weak 100000001", [](P *p) { p->initial_weak_references = 100000001; },
           one(policyLine(M, "initial_weak_references"))},
          {"initial weak above max", [](P *p) { p->max_weak_references = 2048; },
           one(pairLine(M, "initial_weak_references", "max_weak_references"))},
          {"max weak equal to initial", [](P *p) { p->max_weak_references = 2049; }, {}},
          {"max weak -2", [](P *p) { p->max_weak_references = -2; }, one(policyLine(M, "max_weak_references"))},
          {"max weak 100000001", [](P *p) { p->max_weak_references = 100000001; },
           one(policyLine(M, "max_weak_references"))},
      });
}

TEST(DatabaseQosPolicy, EqualityOverEveryField) {
  using P = DDS_DatabaseQosPolicy;
  // The shutdown_timeout row changes nothing but the nanoseconds, so a comparison that stopped at
  // the seconds would be caught.
  runEquality<P>(DDS_DatabaseQosPolicy_equals, DDS_DatabaseQosPolicy_get_default,
                 {
                     {"thread", [](P *p) { p->thread.priority = 1; }},
                     {"shutdown_timeout", [](P *p) { p->shutdown_timeout.nanosec = 1; }},
                     {"cleanup_period", [](P *p) { p->cleanup_period.sec = 60; }},
                     {"shutdown_cleanup_period", [](P *p) { p->shutdown_cleanup_period.sec = 2; }},
                     {"initial_records", [](P *p) { p->initial_records = 1; }},
                     {"max_skiplist_level", [](P *p) { p->max_skiplist_level = 8; }},
                     {"table_allocation_block_size", [](P *p) { p->table_allocation_block_size = 49; }},
                     {"max_weak_references", [](P *p) { p->max_weak_references = 99999; }},
                     {"initial_weak_references", [](P *p) { p->initial_weak_references = 2; }},
                 });
  expectNullEquality<DDS_DatabaseQosPolicy>(DDS_DatabaseQosPolicy_equals);
  // Every infinite duration is the same duration.
  DDS_DatabaseQosPolicy l;
  DDS_DatabaseQosPolicy r;
  // One part at 0x7FFFFFFF is enough to make a duration infinite, and the other part, 5 or 3 here,
  // then doesn't count. The remaining fields are equal because both policies come straight from
  // the constructor.
  l.shutdown_timeout = {0x7FFFFFFF, 5};
  r.shutdown_timeout = {3, 0x7FFFFFFF};
  EXPECT_TRUE(DDS_DatabaseQosPolicy_equals(&l, &r));
}

// Database counterpart of distinctReceiverPool, again with values that differ from the defaults
// throughout. The fractions are a quarter and a half second, because those are exact in the binary
// fractions that the conversions produce.
void distinctDatabase(DDS_DatabaseQosPolicy *p) {
  p->thread.mask = DDS_THREAD_SETTINGS_PRIORITY_ENFORCE;
  p->thread.priority = 1;
  p->thread.stack_size = 98304;
  p->thread.cpu_rotation = DDS_THREAD_SETTINGS_CPU_RR_ROTATION;
  setCpus(&p->thread, {1000});
  p->shutdown_timeout = {20, 0};
  p->cleanup_period = {45, 250000000};
  p->shutdown_cleanup_period = {2, 500000000};
  p->initial_records = 4096;
  p->max_skiplist_level = 12;
  p->table_allocation_block_size = 64;
  p->max_weak_references = 500000;
  p->initial_weak_references = 3000;
}

// Of the whole database policy, this conversion carries a single duration. The rest goes through
// the separate active database property tested next.
TEST(DatabaseQosPolicy, TheFacadeHoldsOnlyTheShutdownCleanupPeriod) {
  DDS_DatabaseQosPolicy p;
  distinctDatabase(&p);
  COMMENDActiveFacadeProperty facade;
  fillSentinel(&facade);
  DDS_DatabaseQosPolicy_to_presentation_qos_policy(&p, &facade);
  EXPECT_EQ(2, facade.shutdownPollPeriod.sec);
  // The fraction counts in units of 1/2^32 second, so half a second is 0x80000000. The tolerance
  // allows for one unit of rounding.
  EXPECT_NEAR(0x80000000u, facade.shutdownPollPeriod.frac, 1.0);
  DDS_DatabaseQosPolicy back;
  DDS_DatabaseQosPolicy_from_presentation_qos_policy(&back, &facade);
  EXPECT_EQ(2, back.shutdown_cleanup_period.sec);
  EXPECT_EQ(500000000u, back.shutdown_cleanup_period.nanosec);
  // The source had 45, so 61 can come only from the constructor of back.
  EXPECT_EQ(61, back.cleanup_period.sec);  // not read back
  resetSentinel(&facade.shutdownPollPeriod);
  EXPECT_EQ(-1, firstTouchedByte(facade));
}

// This conversion fills a complete property: it also sets values that the policy doesn't hold, and
// takes the domain and participant numbers as arguments.
TEST(DatabaseQosPolicy, ActiveDatabasePropertyFromItsDefaultsThenThePolicy) {
  DDS_DatabaseQosPolicy p;
  distinctDatabase(&p);
  QEXEventActiveDatabaseProperty property;
  // With the pattern in place beforehand, the -1 values expected below for the growth limits must
  // have been written by the conversion and can't be left over from the stack.
  fillSentinel(&property);
  DDS_DatabaseQosPolicy_to_active_database_property(&p, &property, 7, 3, 1);
  const REDADatabaseProperty &db = property.databaseProperty;
  // The table allocation block size of the policy ends up as the initial growth, 64.
  EXPECT_EQ(64, db.growth.initial);
  EXPECT_EQ(-1, db.growth.maximal);
  EXPECT_EQ(-1, db.growth.increment);
  EXPECT_EQ(12, db.maxSkiplistLevel);
  EXPECT_EQ(4096, db.initialRecordCount);
  EXPECT_EQ(3000, db.weakReferenceCountInit);
  EXPECT_EQ(500000, db.weakReferenceCountMax);
  EXPECT_EQ(1, property.threadPriority);
  EXPECT_EQ(98304, property.threadStackSize);
  EXPECT_EQ(0x10, property.threadOptions);
  // CPU 1000 is 31 times 32 plus 8, so it sets bit 8 of word 31, which is 0x100.
  EXPECT_EQ(0x100u, property.threadCpuBitmap.bits[31]);
  EXPECT_EQ(1, property.threadCpuBitmap.count);
  EXPECT_EQ(1, property.threadCpuBitmap.rotationKind);
  EXPECT_EQ(45, property.cleanupPeriod.sec);
  EXPECT_NEAR(0x40000000u, property.cleanupPeriod.frac, 1.0);
  EXPECT_EQ(7, property.domainId);
  EXPECT_EQ(3, property.participantId);
  EXPECT_EQ(1, property.participantIdIsIndex);

  DDS_DatabaseQosPolicy back;
  // These two durations don't travel through the property. They are set by hand to the source's
  // values, so that the equality below judges the converted fields, and reading the property must
  // leave them alone.
  back.shutdown_timeout = {20, 0};
  back.shutdown_cleanup_period = {2, 500000000};
  DDS_DatabaseQosPolicy_from_active_database_property(&back, &property);
  EXPECT_TRUE(DDS_DatabaseQosPolicy_equals(&p, &back));
}

// Out-of-range values are adjusted silently by the conversion, without relying on an earlier
// consistency check.
TEST(DatabaseQosPolicy, ActiveDatabaseLimitsAreClampedBothWays) {
  DDS_DatabaseQosPolicy p;
  DDS_DatabaseQosPolicy_get_default(&p);
  // The highest allowed level passes unchanged, which separates the limit itself from the
  // adjustment of 40 to 31 below.
  p.max_skiplist_level = 31;
  QEXEventActiveDatabaseProperty property;
  DDS_DatabaseQosPolicy_to_active_database_property(&p, &property, 0, 0, 0);
  EXPECT_EQ(31, property.databaseProperty.maxSkiplistLevel);
  p.max_skiplist_level = 40;
  // Negative values other than -1 also become -1, the unlimited value.
  p.max_weak_references = -7;
  DDS_DatabaseQosPolicy_to_active_database_property(&p, &property, 0, 0, 0);
  EXPECT_EQ(31, property.databaseProperty.maxSkiplistLevel);
  EXPECT_EQ(-1, property.databaseProperty.weakReferenceCountMax);

  // Going back, a maximum of 0x0FFFFFFF, or 268435455, lies above what the consistency rule
  // accepts and is read as -1.
  property.databaseProperty.weakReferenceCountMax = 0x0FFFFFFF;
  // The level is stored in a signed byte. It is not limited on the way back: -4 must come out as
  // -4, with its sign kept, and not as 252.
  property.databaseProperty.maxSkiplistLevel = static_cast<int8_t>(-4);
  DDS_DatabaseQosPolicy back;
  DDS_DatabaseQosPolicy_from_active_database_property(&back, &property);
  EXPECT_EQ(-1, back.max_weak_references);
  EXPECT_EQ(-4, back.max_skiplist_level);
}

TEST(DatabaseQosPolicy, AssignmentCopiesEveryField) {
  DDS_DatabaseQosPolicy src;
  distinctDatabase(&src);
  DDS_DatabaseQosPolicy dst;
  dst = src;
  EXPECT_TRUE(DDS_DatabaseQosPolicy_equals(&dst, &src));
  // The CPU list must be copied into memory of the destination's own. A shared buffer would let a
  // change to one policy show up in the other.
  EXPECT_NE(src.thread.cpu_list.get_contiguous_buffer(), dst.thread.cpu_list.get_contiguous_buffer());
  DDS_EventQosPolicy e1;
  DDS_EventQosPolicy e2;
  // 77 is below the initial count of 256, which the consistency rule refuses. Assignment copies
  // the values without judging them.
  e1.max_count = 77;
  setCpus(&e1.thread, {3});
  e2 = e1;
  EXPECT_TRUE(DDS_EventQosPolicy_equals(&e1, &e2));
}

// ---------------------------------------------------------------------------------------------
// Exclusive area
// ---------------------------------------------------------------------------------------------
TEST(ExclusiveAreaQosPolicy, DefaultAndEquality) {
  DDS_ExclusiveAreaQosPolicy a;
  DDS_ExclusiveAreaQosPolicy b;
  DDS_ExclusiveAreaQosPolicy_get_default(&a);
  DDS_ExclusiveAreaQosPolicy_get_default(&b);
  EXPECT_EQ(DDS_BOOLEAN_FALSE, a.use_shared_exclusive_area);
  EXPECT_EQ(-1, a.level);
  EXPECT_TRUE(DDS_ExclusiveAreaQosPolicy_equals(&a, &b));
  // The two fields are changed one at a time. The level goes back to -1 before the flag changes,
  // so the second inequality can come only from the flag.
  b.level = 2;
  EXPECT_FALSE(DDS_ExclusiveAreaQosPolicy_equals(&a, &b));
  b.level = -1;
  b.use_shared_exclusive_area = DDS_BOOLEAN_TRUE;
  EXPECT_FALSE(DDS_ExclusiveAreaQosPolicy_equals(&a, &b));
  // Two null policies count as equal, while a null and a real policy don't.
  EXPECT_TRUE(DDS_ExclusiveAreaQosPolicy_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_ExclusiveAreaQosPolicy_equals(&a, nullptr));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// XML
// ---------------------------------------------------------------------------------------------
namespace {

using korvane::test::SaveBuffer;
using Names = std::vector<std::string>;

// The names follow a fixed order and not the order in the expression. The CPU list, in contrast,
// keeps the caller's order and is written as 4, then 1.
TEST(ThreadSettingsSave, TheMaskBitsOnOneLineInTheirOrder) {
  DDS_ThreadSettings_t t;
  t.mask = DDS_THREAD_SETTINGS_STDIO | DDS_THREAD_SETTINGS_FLOATING_POINT | 0x40;  // 0x40 is not written
  t.priority = -2;
  setCpus(&t, {4, 1});
  // The argument starts the output one level deep, which explains the four spaces before the outer
  // tag. Further levels add four spaces each.
  SaveBuffer out(1);
  DDS_ThreadSettings_save("thread", &t, &out.context);
  EXPECT_EQ(
      "    <thread>\n"
      "        <mask>THREAD_SETTINGS_FLOATING_POINT | THREAD_SETTINGS_STDIO</mask>\n"
      "        <priority>-2</priority>\n"
      "        <stack_size>-1</stack_size>\n"
      "        <cpu_list>\n"
      "            <element>4</element>\n"
      "            <element>1</element>\n"
      "        </cpu_list>\n"
      "        <cpu_rotation>THREAD_SETTINGS_CPU_NO_ROTATION</cpu_rotation>\n"
      "    </thread>\n",
      out.text());
  // The unnamed bit 0x40 is dropped from the text without counting as a failure.
  EXPECT_EQ(0, out.context.failed);
}

TEST(ThreadSettingsSave, AnEmptyMaskAndEveryBit) {
  DDS_ThreadSettings_t t;
  // The constructor's mask is 0. The element is still written, with nothing between its tags.
  SaveBuffer empty;
  DDS_ThreadSettings_save("t", &t, &empty.context);
  EXPECT_NE(std::string::npos, empty.text().find("<mask></mask>\n"));
  // 0x1B is 0x1 + 0x2 + 0x8 + 0x10, one bit for each of the four names expected below.
  t.mask = 0x1B;
  t.cpu_rotation = DDS_THREAD_SETTINGS_CPU_RR_ROTATION;
  SaveBuffer all;
  DDS_ThreadSettings_save("t", &t, &all.context);
  EXPECT_NE(std::string::npos, all.text().find("<mask>THREAD_SETTINGS_FLOATING_POINT | THREAD_SETTINGS_STDIO | "
                                               "THREAD_SETTINGS_REALTIME_PRIORITY | THREAD_SETTINGS_PRIORITY_ENFORCE"
                                               "</mask>\n"));
  EXPECT_NE(std::string::npos, all.text().find("<cpu_rotation>THREAD_SETTINGS_CPU_RR_ROTATION</cpu_rotation>"));
}

// A failed save marks the context, and that mark is shared by all saves into the same buffer. Text
// written before the error stays there, so a caller has to look at the flag before using the
// output.
TEST(ThreadSettingsSave, AnUnwritableRotationStopsThePolicyAndEveryLaterSave) {
  DDS_EventQosPolicy p;
  // Neither of the two rotation kinds that have a name in the XML, so there is no text to write
  // for it.
  p.thread.cpu_rotation = static_cast<DDS_ThreadSettingsCpuRotationKind_t>(2);
  SaveBuffer out;
  ApiLogCapture log;
  DDS_EventQosPolicy_save(&p, nullptr, &out.context);
  EXPECT_EQ((Lines{"DDS_ThreadSettings_save:found inconsistent entity thread, field cpu_rotation\n"}), log.all());
  EXPECT_EQ(1, out.context.failed);
  // The missing end tag shows that the thread's save stopped at the bad field, and the missing
  // initial_count that the event policy stopped with it.
  EXPECT_EQ(std::string::npos, out.text().find("</thread>"));
  EXPECT_EQ(std::string::npos, out.text().find("initial_count"));
  // This second policy is valid, so an unchanged length can be due only to the failure flag left
  // by the first save.
  const uint32_t length = out.context.length;
  DDS_DatabaseQosPolicy db;
  DDS_DatabaseQosPolicy_save(&db, nullptr, &out.context);
  EXPECT_EQ(length, out.context.length);
}

// The lists hold the elements in the order they are written, so they fix the order as well as the
// selection. A field that starts or stops being saved has to be changed here too.
TEST(ThreadPoliciesSave, EachPolicyWritesItsFieldsAndLeavesOutTheOthers) {
  DDS_ReceiverPoolQosPolicy pool;
  DDS_ReceiverPoolQosPolicy_get_default(&pool);
  SaveBuffer p;
  DDS_ReceiverPoolQosPolicy_save(&pool, nullptr, &p.context);
  // The two thread counts and the receiver flag are missing from the list: the receiver pool's
  // save leaves them out.
  EXPECT_EQ((Names{"receiver_pool", "thread", "mask", "priority", "stack_size", "cpu_list", "cpu_rotation",
                   "buffer_size", "buffer_alignment"}),
            p.elements());
  // The special value -2 is written as a plain number, unlike the unlimited counts below, which
  // are written by name.
  EXPECT_NE(std::string::npos, p.text().find("<buffer_size>-2</buffer_size>"));
  EXPECT_NE(std::string::npos, p.text().find("<priority>2</priority>"));

  DDS_EventQosPolicy event;
  SaveBuffer e;
  DDS_EventQosPolicy_save(&event, nullptr, &e.context);
  EXPECT_EQ((Names{"event", "thread", "mask", "priority", "stack_size", "cpu_list", "cpu_rotation", "initial_count",
                   "max_count"}),
            e.elements());
  EXPECT_NE(std::string::npos, e.text().find("<max_count>LENGTH_UNLIMITED</max_count>"));

  DDS_DatabaseQosPolicy db;
  db.shutdown_timeout = DDS_DURATION_INFINITE;
  SaveBuffer d;
  DDS_DatabaseQosPolicy_save(&db, nullptr, &d.context);
  // Everything but table_allocation_block_size is written. A duration contributes its own element
  // followed by sec and nanosec, which is why these two names occur three times.
  EXPECT_EQ((Names{"database", "thread", "mask", "priority", "stack_size", "cpu_list", "cpu_rotation",
                   "shutdown_timeout", "sec", "nanosec", "cleanup_period", "sec", "nanosec", "shutdown_cleanup_period",
                   "sec", "nanosec", "initial_records", "max_skiplist_level", "max_weak_references",
                   "initial_weak_references"}),
            d.elements());
  EXPECT_NE(std::string::npos, d.text().find("<sec>DURATION_INFINITE_SEC</sec>"));
  EXPECT_NE(std::string::npos, d.text().find("<max_weak_references>LENGTH_UNLIMITED</max_weak_references>"));
  EXPECT_NE(std::string::npos, d.text().find("<initial_weak_references>2049</initial_weak_references>"));

  DDS_ExclusiveAreaQosPolicy ea;
  DDS_ExclusiveAreaQosPolicy_get_default(&ea);
  // Set to something other than the default of -1, to show that the level is left out whatever its
  // value.
  ea.level = 5;
  SaveBuffer x;
  DDS_ExclusiveAreaQosPolicy_save(&ea, nullptr, &x.context);
  EXPECT_EQ(
      "<exclusive_area>\n"
      "    <use_shared_exclusive_area>false</use_shared_exclusive_area>\n"
      "</exclusive_area>\n",
      x.text());
}

// A missing argument logs the condition text once and writes nothing. The texts differ between the
// functions, in the spelling of null and in the names, so they are compared in full. The null
// second argument isn't part of the conditions, and the successful saves above pass null there
// too.
TEST(ThreadPoliciesSave, MissingArgumentsQuoteEachPolicysPrecondition) {
  SaveBuffer out;
  ApiLogCapture log;
  DDS_ReceiverPoolQosPolicy_save(nullptr, nullptr, &out.context);
  DDS_EventQosPolicy_save(nullptr, nullptr, &out.context);
  DDS_ThreadSettings_save(nullptr, nullptr, &out.context);
  DDS_ExclusiveAreaQosPolicy_save(nullptr, nullptr, &out.context);
  EXPECT_EQ((Lines{"DDS_ReceiverPoolQosPolicy_save:!precondition: (self == (0) || dst == (0))\n",
                   "DDS_EventQosPolicy_save:!precondition: (self == ((void *)0) || dst == ((void *)0))\n",
                   "DDS_ThreadSettings_save:!precondition: tag_name == (0) || value == (0) || dst == (0)\n",
                   "DDS_ExclusiveAreaQosPolicy_save:!precondition: (self == (0) || dst == (0))\n"}),
            log.all());
  EXPECT_EQ(0u, out.context.length);
}

}  // namespace
