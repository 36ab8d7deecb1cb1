// The participant's thread policies converted into the facade property a real presentation
// participant is created with, and read back from the property it keeps.
#include <gtest/gtest.h>

#include "api/qos/thread_settings_conversions.h"
#include "presentation/tests/participant_harness.h"

namespace korvane::test {
namespace {

class ThreadPoliciesParticipantTest : public ParticipantTest {};

// The three policies share one facade property, so every conversion has to be done before the
// participant is created from it.
TEST_F(ThreadPoliciesParticipantTest, TheFacadePropertyMakesAParticipantAndReadsBackFromIt) {
  DDS_ReceiverPoolQosPolicy pool;
  DDS_ReceiverPoolQosPolicy_get_default(&pool);
  pool.initial_receive_threads = 2;
  pool.max_receive_threads = 6;
  pool.buffer_alignment = 32;
  // One entry naming CPU 0 gives the round trip a CPU list to carry beside the plain numbers.
  ASSERT_TRUE(DDS_LongSeq_ensure_length(&pool.thread.cpu_list, 1, 1));
  *DDS_LongSeq_get_reference(&pool.thread.cpu_list, 0) = 0;
  DDS_EventQosPolicy event;
  DDS_EventQosPolicy_get_default(&event);
  event.initial_count = 128;
  event.max_count = 4096;
  DDS_DatabaseQosPolicy db;
  DDS_DatabaseQosPolicy_get_default(&db);
  // Zero seconds and 10000000 ns make 10 ms.
  db.shutdown_cleanup_period = {0, 10000000};  // keeps the test's shutdown short
  ASSERT_TRUE(DDS_ReceiverPoolQosPolicy_is_consistentI(&pool));
  ASSERT_TRUE(DDS_EventQosPolicy_is_consistentI(&event));
  ASSERT_TRUE(DDS_DatabaseQosPolicy_is_consistentI(&db));

  DDS_ReceiverPoolQosPolicy_to_presentation_qos_policy(&pool, &property_.facadeProperty);
  DDS_EventQosPolicy_to_presentation_qos_policy(&event, &property_.facadeProperty);
  DDS_DatabaseQosPolicy_to_presentation_qos_policy(&db, &property_.facadeProperty);
  PRESParticipant *me = create(&property_);
  // A fatal check, because the read-back below dereferences the participant.
  ASSERT_NE(nullptr, me);

  DDS_ReceiverPoolQosPolicy poolBack;
  DDS_EventQosPolicy eventBack;
  DDS_DatabaseQosPolicy dbBack;
  DDS_DatabaseQosPolicy_get_default(&dbBack);
  // The source is the property held by the participant, not the fixture's `property_`, so the
  // values compared have been through creation.
  DDS_ReceiverPoolQosPolicy_from_presentation_qos_policy(&poolBack, &me->_property.facadeProperty);
  DDS_EventQosPolicy_from_presentation_qos_policy(&eventBack, &me->_property.facadeProperty);
  DDS_DatabaseQosPolicy_from_presentation_qos_policy(&dbBack, &me->_property.facadeProperty);
  EXPECT_TRUE(DDS_ReceiverPoolQosPolicy_equals(&pool, &poolBack));
  EXPECT_TRUE(DDS_EventQosPolicy_equals(&event, &eventBack));
  // Of the database policy only the cleanup period is compared; its other fields are not covered
  // here.
  EXPECT_EQ(0, DDS_Duration_compare(&db.shutdown_cleanup_period, &dbBack.shutdown_cleanup_period));
  // After the null check there are only non-fatal expectations, so a mismatch above still reaches
  // this call.
  destroy(me);
}

}  // namespace
}  // namespace korvane::test
