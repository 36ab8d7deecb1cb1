// The shared record declarations of the publish/subscribe service: the layouts that compares and
// peers rely on, and the remote endpoint properties' default value.
#include <gtest/gtest.h>

#include <cstddef>

#include "presentation/reader/reader_record.h"
#include "presentation/service/channels/builtin_channel_forwarder.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/matching/partition_table.h"
#include "presentation/service/records/endpoint_property.h"
#include "presentation/service/records/filtered_record.h"
#include "presentation/service/records/group_record.h"
#include "presentation/service/records/local_endpoint.h"
#include "presentation/service/records/match_record.h"
#include "presentation/service/records/remote_endpoint_record.h"
#include "presentation/service/remote/remote_endpoint_property.h"
#include "presentation/service/status/endpoint_status.h"
#include "presentation/writer/writer_record.h"

namespace {

// Pins the starting values, sizes and comparison results of the service's plain records, with no
// service or participant created. The tests that run an initializer share one pattern: fill a
// stack record with 0x5A, call the initializer, then read the fields back. Because of the fill, a
// field the initializer skipped cannot pass for a zero or null default. The layout test works from
// sizes and offsets instead, and the equality test passes small policies straight to the compare
// function. No state is shared between the tests, so they can run in any order.
TEST(ServiceRecords, RemotePropertiesDefaultToBestEffortVolatileWithUnsetSecurity) {
  PRESPsRemoteWriterProperty writer;
  // A skipped 32-bit integer would read back as 0x5A5A5A5A, and a skipped pointer as non-null.
  std::memset(static_cast<void *>(&writer), 0x5A, sizeof(writer));
  PRESPsRemoteWriterProperty_initialize(&writer);
  PRESPsRemoteReaderProperty reader;
  std::memset(static_cast<void *>(&reader), 0x5A, sizeof(reader));
  PRESPsRemoteReaderProperty_initialize(&reader);

  // The parameter is generic, so one list of checks serves both the writer's and the reader's
  // parameters; a field named here must exist under the same name in both.
  auto checkCommon = [](const auto &p) {
    EXPECT_EQ(p.reliabilityQosPolicy.kind, 1);
    EXPECT_EQ(p.durabilityQosPolicy.kind, 0);
    EXPECT_EQ(p.durabilityQosPolicy.direct_communication, 1);
    EXPECT_EQ(p.presentationQosPolicy.accessScope, 0);
    EXPECT_EQ(p.presentationQosPolicy.coherentAccess, 0);
    EXPECT_EQ(p.presentationQosPolicy.orderedAccess, 0);
    // The unset value is nonzero, so clearing the record to zeros would not be enough to pass.
    EXPECT_EQ(p.securityAttributes, 0x80000000u);
    EXPECT_EQ(p.unicastLocator.count, 0);
    EXPECT_EQ(p.topic, nullptr);
    EXPECT_EQ(p.typeName, nullptr);
    EXPECT_EQ(p.userDataQosPolicy._buffer, nullptr);
    EXPECT_EQ(p.propertyQosPolicy._length, 0u);
    EXPECT_EQ(p.partitionQosPolicy.str, nullptr);
    EXPECT_EQ(p.typeObject, nullptr);
    EXPECT_EQ(p.livelinessQosPolicy.kind, 0);
  };
  checkCommon(writer.parameter);
  checkCommon(reader.parameter);
  EXPECT_EQ(writer.sessionSns, nullptr);
  EXPECT_EQ(writer.sessionCount, 0);
  EXPECT_EQ(writer.parameter.publicationName.name, nullptr);
  EXPECT_EQ(reader.parameter.multicastLocator.count, 0);
  EXPECT_EQ(reader.parameter.contentFilterProperty.buffer, nullptr);
  EXPECT_EQ(reader.parameter.subscriptionName.roleName, nullptr);
  EXPECT_EQ(reader.localTopicName, nullptr);
  // The loop walks the whole array, not just the entries under count, which is 0: unused slots
  // must carry kind -1 too.
  for (const QEXNetioLocator &l : reader.parameter.multicastLocator.locators) EXPECT_EQ(l.kind, -1);
  for (const QEXNetioLocator &l : writer.parameter.unicastLocator.locators) EXPECT_EQ(l.kind, -1);
}

TEST(ServiceRecords, LayoutsThatComparesAndListsRelyOn) {
  EXPECT_EQ(PRES_MAX_MATCH_SESSION_COUNT, 32 + 1 + 1);
  // A size is always a multiple of the type's alignment, so 20 rules out a member aligned to 8
  // bytes; adding one would round the size up to at least 24.
  EXPECT_EQ(sizeof(PRESPsServiceMatchingKey), 20u);
  EXPECT_EQ(sizeof(PRESPsServicePendingMatchRW), sizeof(void *));
  EXPECT_EQ(sizeof(PRESFilteredTypeWriterKey), 8 + sizeof(REDAWeakReference));
  // With the parent at offset 0, a pointer to the record and a pointer to its parent hold the same
  // address, so one can be cast to the other.
  EXPECT_EQ(offsetof(PRESPsService, _parent), 0u);
  EXPECT_EQ(offsetof(PRESPsWriter, _parent), 0u);
  EXPECT_EQ(offsetof(PRESPsReader, _parent), 0u);
  // The interceptor handle state holds two nodes per array without the heap.
  PRESInterceptorHandleState state{};
  // Dividing the sizes gives the element count only while the member is a real array inside the
  // state, not a pointer to nodes.
  EXPECT_EQ(sizeof(state.matchedEndpointNodeArray) / sizeof(state.matchedEndpointNodeArray[0]), 2u);
  // A pointer-wide semaphore in "pres semaphore".
  EXPECT_EQ(sizeof(PRESPsServiceSemaphoreRW), sizeof(void *));
}

TEST(ServiceRecords, StatusesStartWithNilHandlesAndTheFixedPolicyIds) {
  PRESPsWriterStatuses w;
  std::memset(static_cast<void *>(&w), 0x5A, sizeof w);
  PRESPsWriterStatuses_initialize(&w);
  // The ids follow slot order, not numeric order: slot 0 holds 11 and slot 7 holds 12, so a slot's
  // index is not its policy id.
  const int32_t ids[] = {11, 6, 3, 8, 2, 4, 5, 12};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(w.offeredIncompatibleQos.policies[i].policyId, ids[i]);
    EXPECT_EQ(w.offeredIncompatibleQos.policies[i].count, 0);
  }
  // 0 matches none of the eight ids above, so it can stand for no policy yet.
  EXPECT_EQ(w.offeredIncompatibleQos.lastPolicyId, 0);
  // -1 lies outside the kinds 0 to 3, which the event slots hold as their own index.
  EXPECT_EQ(w.publicationReliableQueue.currentEventKind, -1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(w.publicationReliableQueue.events[i].eventKind, i);
  // A nil handle still carries the full length of 16; isValid is what marks it as nil, and the key
  // hash bytes are cleared as well.
  EXPECT_EQ(w.publicationMatch.lastSubscriptionHandle.length, 16u);
  EXPECT_EQ(w.publicationMatch.lastSubscriptionHandle.isValid, 0);
  EXPECT_EQ(w.publicationMatch.lastSubscriptionHandle.keyHash[7], 0);
  EXPECT_EQ(w.serviceRequestAccepted.lastRequestHandle.length, 16u);
  PRESPsReaderStatuses r;
  std::memset(static_cast<void *>(&r), 0x5A, sizeof r);
  PRESPsReaderStatuses_initialize(&r);
  // The last slot must agree with the writer's table, where index 7 is also 12.
  EXPECT_EQ(r.requestedIncompatibleQos.policies[7].policyId, 12);
  EXPECT_EQ(r.sampleRejected.lastReason, 0);
  EXPECT_EQ(r.subscriptionMatch.lastPublicationHandle.length, 16u);
  EXPECT_EQ(r.livelinessChanged.lastHandle.isValid, 0);
}

TEST(ServiceRecords, TypeSupportEquality) {
  int data = 0;
  const PRESTypeSupportQosPolicy a = {&data, 2};
  // b is a separate object with a's values, so equality cannot rest on the address of the policy.
  // c differs from a only in the number and d only in the pointer, so each field is shown to
  // matter by itself.
  const PRESTypeSupportQosPolicy b = {&data, 2};
  const PRESTypeSupportQosPolicy c = {&data, 1};
  const PRESTypeSupportQosPolicy d = {nullptr, 2};
  EXPECT_EQ(PRESTypeSupportQosPolicy_equals(nullptr, nullptr), 1);
  // Null against a policy is tried in both orders, since either argument may be the null one.
  EXPECT_EQ(PRESTypeSupportQosPolicy_equals(&a, nullptr), 0);
  EXPECT_EQ(PRESTypeSupportQosPolicy_equals(nullptr, &a), 0);
  EXPECT_EQ(PRESTypeSupportQosPolicy_equals(&a, &b), 1);
  EXPECT_EQ(PRESTypeSupportQosPolicy_equals(&a, &c), 0);
  EXPECT_EQ(PRESTypeSupportQosPolicy_equals(&a, &d), 0);
}

TEST(ServiceRecords, GroupPropertyDefaults) {
  PRESPsWriterGroupProperty w;
  std::memset(static_cast<void *>(&w), 0x5A, sizeof w);
  PRESPsWriterGroupProperty_initialize(&w);
  EXPECT_EQ(w.entityFactory.autoenableCreatedEntities, 1);
  // The two switches have opposite defaults: asynchronous batching starts disabled, asynchronous
  // writing does not.
  EXPECT_EQ(w.asynchronousPublisher.disableAsynchronousBatch, 1);
  EXPECT_EQ(w.asynchronousPublisher.disableAsynchronousWrite, 0);
  // Each of the three threads has its own stack size, and each must be set to -1; neither the fill
  // nor zeroing would give that.
  EXPECT_EQ(w.asynchronousPublisher.thread.stackSize, -1);
  EXPECT_EQ(w.asynchronousPublisher.asynchronousBatchThread.stackSize, -1);
  EXPECT_EQ(w.asynchronousPublisher.topicQueryPublicationThread.stackSize, -1);
  EXPECT_EQ(w.presentation.accessScope, 0);
  EXPECT_EQ(w.partition.str, nullptr);
  PRESPsReaderGroupProperty r;
  std::memset(static_cast<void *>(&r), 0x5A, sizeof r);
  PRESPsReaderGroupProperty_initialize(&r);
  EXPECT_EQ(r.entityFactory.autoenableCreatedEntities, 1);
  EXPECT_EQ(r.subscriberName.name, nullptr);
}

}  // namespace
