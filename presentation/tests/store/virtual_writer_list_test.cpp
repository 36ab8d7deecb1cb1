// The virtual writer list and its records: pool sizes from the property, the remote writers of a
// group-scope subscriber, and the making, finding and releasing of virtual writers.
#include <gtest/gtest.h>

#include <vector>

#include "presentation/tests/store/virtual_writer_fixture.h"

namespace {

using korvane::test::guidOf;
using korvane::test::kInfinite;
using korvane::test::listProperty;
using korvane::test::VirtualWriterListTest;

// The physical writer pool's maximum is the product of the physical and virtual maxima, and the
// interval pool's is the square of the interval maximum: 4 and 10 give 40, 8 gives 64. An
// unlimited factor (-1) makes the product unlimited, so -1 with 10 must give -1, not -10.
TEST_F(VirtualWriterListTest, PoolMaximaFollowTheProperty) {
  struct Case {
    const char *name;
    int32_t physicalMax;
    int32_t virtualMax;
    int32_t intervalMax;
    int32_t physicalPoolMax;  // expected
    int32_t intervalPoolMax;  // expected
  };
  const Case cases[] = {
      {"product of the physical and virtual maxima", 4, 10, 8, 40, 64},
      {"unlimited virtual writers", 4, -1, -1, -1, -1},
      {"unlimited physical writers", -1, 10, 3, -1, 9},
  };
  for (const Case &c : cases) {
    // An application acknowledgment kind is needed here, because under the protocol kind
    // intervalPool is null and there would be no growth property to read.
    PRESReaderQueueVirtualWriterListProperty p = listProperty(PRES_APPLICATION_AUTO_ACKNOWLEDGMENT_MODE);
    p.physicalWriterAllocation.maximal = c.physicalMax;
    p.virtualWriterAllocation.maximal = c.virtualMax;
    p.intervalAllocation.maximal = c.intervalMax;
    make(p);
    EXPECT_EQ(c.physicalPoolMax, REDAFastBufferPool_getProperty(list_->physicalWriterPool)->growth.maximal) << c.name;
    EXPECT_EQ(c.intervalPoolMax, REDAFastBufferPool_getProperty(list_->intervalPool)->growth.maximal) << c.name;
  }
}

// A product that does not fit 32 bits must be refused with a null list, and the log must name the
// pool that could not be made.
TEST_F(VirtualWriterListTest, PoolMaximaThatOverflowAreRefused) {
  struct Case {
    const char *pool;
    int32_t physicalMax;
    int32_t virtualMax;
    int32_t intervalMax;
  };
  // Cut to 32 bits, 65537 * 65537 would be 131073, a positive and plausible maximum, so a test for
  // a negative result alone would miss it. In the second case the physical product is only 40, so
  // the refusal comes from the interval square.
  const Case cases[] = {
      {"!create physicalWriter pool", 65537, 65537, 8},       // 65537^2 passes 2^32 by 131073
      {"!create sequenceNumberInterval pool", 4, 10, 46341},  // 46341^2 passes 2^31 - 1
  };
  for (const Case &c : cases) {
    PRESReaderQueueVirtualWriterListProperty p = listProperty(PRES_APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE);
    p.physicalWriterAllocation.maximal = c.physicalMax;
    p.virtualWriterAllocation.maximal = c.virtualMax;
    p.intervalAllocation.maximal = c.intervalMax;
    // Cleared for each case, so that a message left by the case before cannot satisfy the check.
    log_.clear();
    EXPECT_EQ(nullptr, PRESReaderQueueVirtualWriterList_new(&p, nullptr, nullptr)) << c.pool;
    EXPECT_TRUE(log_.contains(c.pool)) << c.pool;
  }
  // The largest interval maximum whose square fits is taken.
  PRESReaderQueueVirtualWriterListProperty p = listProperty(PRES_APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE);
  // 46340 * 46340 is 2147395600, which is 88047 below the largest int32_t, so the product in the
  // expectation below does not overflow either.
  p.intervalAllocation.maximal = 46340;
  make(p);
  EXPECT_EQ(46340 * 46340, REDAFastBufferPool_getProperty(list_->intervalPool)->growth.maximal);
}

// The acknowledgment kind decides both what the list allocates and what each record sets up:
// without the interval pool, a virtual writer's interval list stays uninitialized.
TEST_F(VirtualWriterListTest, TheProtocolKindKeepsNoAcknowledgementSets) {
  make(listProperty(PRES_PROTOCOL_ACKNOWLEDGMENT_MODE));
  EXPECT_EQ(nullptr, list_->intervalPool);
  EXPECT_EQ(nullptr, list_->intervalUserDataPool);
  PRESReaderQueueVirtualWriter *vw = writer(1);
  ASSERT_NE(nullptr, vw);
  EXPECT_EQ(0, vw->appAckIntervalListInitialized);

  PRESReaderQueueVirtualWriterListProperty p = listProperty(PRES_APPLICATION_AUTO_ACKNOWLEDGMENT_MODE);
  // listProperty leaves this size at 0. The value set here must come back unchanged as the buffer
  // size of the user data pool.
  p.intervalUserDataSize = 32;
  make(p);
  ASSERT_NE(nullptr, list_->intervalUserDataPool);
  EXPECT_EQ(32, REDAFastBufferPool_getBufferSize(list_->intervalUserDataPool));
  EXPECT_EQ(1, writer(1)->appAckIntervalListInitialized);
}

// The list itself accepts the kind, and the refusal comes only when a virtual writer is
// initialized. The two zero counts show that the failed attempt leaves nothing behind, neither in
// the list nor among the reader's references.
TEST_F(VirtualWriterListTest, AnAcknowledgmentKindAboveExplicitMakesNoVirtualWriter) {
  make(listProperty(4));
  int failReason = 0;
  EXPECT_EQ(nullptr, writer(1, &failReason));
  EXPECT_EQ(PRES_READER_QUEUE_VIRTUAL_WRITER_FAIL_REASON_ERROR, failReason);
  EXPECT_TRUE(log_.contains("!init incorrect acknowledgment kind"));
  EXPECT_EQ(0, PRESReaderQueueVirtualWriterList_getVirtualWriterCount(list_));
  EXPECT_EQ(0, REDASkiplist_getNodeCount(&reader_->refList));
}

TEST_F(VirtualWriterListTest, VirtualWritersAreFoundAndWalkedInGuidOrder) {
  make(listProperty());
  // Made in the order 30, 10, 20, so that neither the order of making nor its reverse is the GUID
  // order expected of the walk.
  PRESReaderQueueVirtualWriter *c = writer(30);
  PRESReaderQueueVirtualWriter *a = writer(10);
  PRESReaderQueueVirtualWriter *b = writer(20);
  ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
  EXPECT_EQ(a, writer(10));  // a second assertion changes nothing
  EXPECT_EQ(3, PRESReaderQueueVirtualWriterList_getVirtualWriterCount(list_));
  // Four assertions, but one of them repeated GUID 10, so the reader holds three references, one
  // for each virtual writer.
  EXPECT_EQ(3, REDASkiplist_getNodeCount(&reader_->refList));
  const MIGRtpsGuid g = guidOf(20);
  EXPECT_EQ(b, PRESReaderQueueVirtualWriterList_findVirtualWriter(list_, &g));
  std::vector<PRESReaderQueueVirtualWriter *> order;
  // The step to the next one takes only the list, so the list keeps the position of the walk. Do
  // not start a second walk of the same list inside this one.
  for (auto *vw = PRESReaderQueueVirtualWriterList_getFirstVirtualWriter(list_); vw != nullptr;
       vw = PRESReaderQueueVirtualWriterList_getNextVirtualWriter(list_)) {
    order.push_back(vw);
  }
  EXPECT_EQ((std::vector<PRESReaderQueueVirtualWriter *>{a, b, c}), order);
  // A new virtual writer: 16 zero octets of instance key hash, all numbers 0.
  EXPECT_EQ(16u, a->instanceKeyHash.length);
  EXPECT_EQ(0, korvane::test::valueOf(a->lastCommittedVirtualSn));
  EXPECT_EQ(PRES_TOPIC_PRESENTATION_QOS, a->accessScope);

  // b must not be used after this call. The lookup below uses g, a separate copy of the GUID, and
  // so does not touch the deleted record.
  PRESReaderQueueVirtualWriterList_deleteVirtualWriter(list_, reader_, b);
  EXPECT_EQ(nullptr, PRESReaderQueueVirtualWriterList_findVirtualWriter(list_, &g));
  EXPECT_EQ(2, REDASkiplist_getNodeCount(&reader_->refList));
  EXPECT_EQ(0, PRESReaderQueueVirtualWriterList_getVirtualWriterCount(nullptr));
}

TEST_F(VirtualWriterListTest, TheVirtualWriterLimitIsReportedAsOutOfResources) {
  PRESReaderQueueVirtualWriterListProperty p = listProperty();
  // Room for one record and no growth: the first virtual writer takes it, and the second must fail
  // with a reason other than the general error given for a bad acknowledgment kind.
  p.virtualWriterAllocation = {1, 1, 0};
  make(p);
  ASSERT_NE(nullptr, writer(1));
  int failReason = 0;
  EXPECT_EQ(nullptr, writer(2, &failReason));
  EXPECT_EQ(PRES_READER_QUEUE_VIRTUAL_WRITER_FAIL_REASON_OUT_OF_RESOURCES, failReason);
  EXPECT_TRUE(log_.contains("!get virtual writer"));
}

// Two readers share one virtual writer record. Deleting it through one reader must also drop the
// other's reference, which would otherwise point at a record already given back.
TEST_F(VirtualWriterListTest, ADeletedVirtualWriterLeavesEveryReaderOfTheList) {
  make(listProperty());
  const PRESReaderQueueVirtualReaderProperty readerProperty = {0, 1, 0, {0, 0, 0}, 0x7FFF};
  const MIGRtpsGuid otherGuid = guidOf(901, 0x000002C7u);
  PRESReaderQueueVirtualReader *other =
      PRESReaderQueueVirtualWriterList_assertVirtualReader(list_, &otherGuid, &readerProperty, nullptr);
  ASSERT_NE(nullptr, other);
  const MIGRtpsGuid g = guidOf(5);
  PRESReaderQueueVirtualWriter *vw =
      PRESReaderQueueVirtualWriterList_assertVirtualWriter(list_, reader_, nullptr, &g, 0);
  // The same GUID asserted for another reader returns the existing record and only adds a
  // reference to it for that reader.
  ASSERT_EQ(vw, PRESReaderQueueVirtualWriterList_assertVirtualWriter(list_, other, nullptr, &g, 0));
  EXPECT_EQ(1, REDASkiplist_getNodeCount(&other->refList));
  PRESReaderQueueVirtualWriterList_deleteVirtualWriter(list_, reader_, vw);
  // The other reader does not keep a reference to the record given back.
  EXPECT_EQ(nullptr, PRESReaderQueueVirtualReader_getFirstVirtualWriter(other));
  EXPECT_EQ(nullptr, PRESReaderQueueVirtualReader_findRef(other, &g));
}

// The change count goes up only when the set of remote writers really changes, and never goes
// down: adding a gives 1, adding it again or removing the unknown b leaves 1, and removing a gives
// 2 although the set is then empty.
TEST_F(VirtualWriterListTest, RemoteWritersOfAGroupScopeSubscriber) {
  PRESReaderQueueVirtualWriterListProperty p = listProperty();
  // listProperty gives topic scope, under which asserting a remote writer fails its precondition,
  // as the end of this test shows.
  p.presentationQos.accessScope = PRES_GROUP_PRESENTATION_QOS;
  make(p);
  const MIGRtpsGuid a = guidOf(1);
  const MIGRtpsGuid b = guidOf(2);
  EXPECT_EQ(1, PRESReaderQueueVirtualWriterList_assertRemoteWriter(list_, &a));
  EXPECT_EQ(1u, list_->remoteWriterChangeCount);
  EXPECT_EQ(1, PRESReaderQueueVirtualWriterList_assertRemoteWriter(list_, &a));
  EXPECT_EQ(1u, list_->remoteWriterChangeCount);  // known already: no change
  EXPECT_EQ(1, PRESReaderQueueVirtualWriterList_existsRemoteWriter(list_, &a));
  EXPECT_EQ(0, PRESReaderQueueVirtualWriterList_existsRemoteWriter(list_, &b));
  PRESReaderQueueVirtualWriterList_removeRemoteWriter(list_, &b);
  EXPECT_EQ(1u, list_->remoteWriterChangeCount);  // not there: no change
  PRESReaderQueueVirtualWriterList_removeRemoteWriter(list_, &a);
  EXPECT_EQ(2u, list_->remoteWriterChangeCount);
  EXPECT_EQ(0, PRESReaderQueueVirtualWriterList_existsRemoteWriter(list_, &a));

  make(listProperty());  // topic scope
  EXPECT_EQ(0, PRESReaderQueueVirtualWriterList_assertRemoteWriter(list_, &a));
  // The expected text is the source of the condition itself with NULL expanded, so rewording that
  // condition changes the message and this check with it.
  EXPECT_TRUE(
      log_.contains("!precondition: me == ((void *)0) || guid == ((void *)0) || "
                    "me->_property.presentationQos.accessScope < PRES_GROUP_PRESENTATION_QOS"));
}

TEST_F(VirtualWriterListTest, EndpointGroupsSizeTheListsOwnCopy) {
  PRESEndpointGroup groups[2] = {{const_cast<char *>("alpha"), 2}, {const_cast<char *>("beta"), 1}};
  // The names take 11 octets with their terminators, 6 for alpha and 5 for beta, hence the 11
  // below and beta's offset of 6.
  char strings[16] = "alpha\0beta";
  PRESReaderQueueVirtualWriterListProperty p = listProperty();
  p.availability.required_matched_endpoint_groups = {4, 2, groups, sizeof strings, 11, strings};
  // With a zero time-out, the virtual writer made below does not wait for the groups to be
  // matched.
  p.availability.max_endpoint_availability_waiting_time = {0, 0};
  make(p);
  ASSERT_NE(nullptr, list_->endpointGroupPool);
  EXPECT_EQ(2u, list_->endpointGroups.length);
  EXPECT_STREQ("beta", list_->endpointGroups.buffer[1].role_name);
  EXPECT_NE(strings + 6, list_->endpointGroups.buffer[1].role_name);  // in the list's own space
  PRESReaderQueueVirtualWriter *vw = writer(1);
  ASSERT_NE(nullptr, vw);
  EXPECT_EQ(2, vw->endpointGroups.buffer[0].quorum_count);
  // A virtual writer has its own group entries with their quorum counts, but no string space of
  // its own.
  EXPECT_EQ(nullptr, vw->endpointGroups._string_buffer);

  // With no groups required, the list makes neither the group pool nor the string space.
  p.availability.required_matched_endpoint_groups = {0, 0, nullptr, 0, 0, nullptr};
  make(p);
  EXPECT_EQ(nullptr, list_->endpointGroupPool);
  EXPECT_EQ(nullptr, list_->endpointGroups._string_buffer);
}

}  // namespace
