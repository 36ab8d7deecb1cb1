// What a new service's records hold: the 43 slots of its method table, the six listener records it
// hands to the protocol services and its 30 event listener records. A record entry that is still
// empty names the work that fills it; that work changes its row here.
#include <gtest/gtest.h>

#include <cstring>

#include "presentation/reader/reader_queue_listener.h"
#include "presentation/reader/reader_sample_listener.h"
#include "presentation/reader/reader_timed_events.h"
#include "presentation/service/channels/builtin_channel_dispatch.h"
#include "presentation/service/core/service_cleanup.h"
#include "presentation/service/core/service_core.h"
#include "presentation/service/core/service_lookup.h"
#include "presentation/service/endpoints/endpoint_lifecycle.h"
#include "presentation/service/endpoints/endpoint_property_change.h"
#include "presentation/service/endpoints/endpoint_teardown.h"
#include "presentation/service/endpoints/service_endpoints.h"
#include "presentation/service/endpoints/service_groups.h"
#include "presentation/service/events/deadline_events.h"
#include "presentation/service/events/lease_bookkeeping.h"
#include "presentation/service/events/liveliness_events.h"
#include "presentation/service/matching/matching.h"
#include "presentation/service/matching/matching_events.h"
#include "presentation/service/remote/remote_endpoint_assertion.h"
#include "presentation/service/remote/remote_endpoint_removal.h"
#include "presentation/service/status/service_notifications.h"
#include "presentation/tests/participant_harness.h"
#include "presentation/writer/writer_ack_callbacks.h"
#include "presentation/writer/writer_activity_callbacks.h"
#include "presentation/writer/writer_events.h"
#include "presentation/writer/writer_resend_events.h"
#include "presentation/writer/writer_sample_callbacks.h"

namespace korvane::test {
namespace {

// Checks that a newly made service has the expected function pointer in its method table, protocol
// listener records and event listener records, and that the listener and event records point back
// to that service. Two tables of rows list the expected functions for the method table and the
// events, while the protocol listeners are compared field by field. Each test asks for the
// participant, makes its own service and then reads one group of records in place or through a
// copy. Functions of different signatures are cast to one common pointer type, so that they fit in
// one table and can be compared. The functions are compared by address and are not called through
// the records.
typedef void (*AnyFunction)();

// F is deduced from the argument, so both the address of a function and a typed pointer read from
// a record can be passed. A typed null pointer stays null through the cast, which the check of an
// empty listener entry relies on. A bare nullptr would not compile here, because reinterpret_cast
// cannot turn std::nullptr_t into a function pointer; rows for empty entries therefore write
// nullptr directly.
template <typename F>
AnyFunction any(F f) {
  // The result is good for comparing only. Calling through it without first casting back to the
  // real signature is undefined behaviour.
  return reinterpret_cast<AnyFunction>(f);
}

// One entry: the function it holds, or null with the work that fills it.
struct Row {
  // Counts from 0 in SLOTS, where it indexes the copied method table directly, but from 1 in
  // EVENTS, where the test subtracts 1 before it reads the record.
  int index;
  // Appears in the failure message only. It is not compared with anything, so a changed label
  // cannot make a test fail or pass.
  const char *name;
  // Null is an expectation as well: the entry must then be empty. It does not mean that the row is
  // skipped.
  AnyFunction expected;
  // Goes with a null expected pointer and is null in the other rows. The tests leave the bracketed
  // part out of the message when it is null.
  const char *filledBy;
};

constexpr const char *CALLBACKS = "protocol callbacks and timed events";
// Used by event rows 23 to 25. Their expected pointer is null, so the test requires these records
// to stay empty and shows this text if one of them gets a function.
constexpr const char *NEVER = "never filled: no poster";

// The test finds the slot through the index and not through the position of the row, so each index
// from 0 to 42 has to appear once; a repeated index would leave another slot unchecked. The label
// need not match the function name: slot 5 is labelled assertRemoteEndpoint and expects
// PRESPsService_assertRemoteEndpointWithLinkEvent.
const Row SLOTS[] = {
    {0, "createGroup", any(&PRESPsService_createGroup), nullptr},
    {1, "destroyGroup", any(&PRESPsService_destroyGroup), nullptr},
    {2, "hasGroup", any(&PRESPsService_hasGroup), nullptr},
    {3, "createLocalEndpoint", any(&PRESPsService_createLocalEndpoint), nullptr},
    {4, "destroyLocalEndpoint", any(&PRESPsService_destroyLocalEndpoint), nullptr},
    {5, "assertRemoteEndpoint", any(&PRESPsService_assertRemoteEndpointWithLinkEvent), nullptr},
    {6, "removeRemoteEndpoint", any(&PRESPsService_removeRemoteEndpoint), nullptr},
    {7, "removeRemoteEndpointsByTopic", any(&PRESPsService_removeRemoteEndpointsByTopic), nullptr},
    {8, "removeMatchingRemoteEndpoints", any(&PRESPsService_removeMatchingRemoteEndpoints), nullptr},
    {9, "unregisterRemoteEndpoint", any(&PRESPsService_unregisterRemoteEndpoint), nullptr},
    {10, "unregisterMatchingRemoteEndpoints", any(&PRESPsService_unregisterMatchingRemoteEndpoints), nullptr},
    {11, "notifyOfTopicDataChange", any(&PRESPsService_notifyOfTopicDataChange), nullptr},
    {12, "setLocalEndpointConfigListener", any(&PRESPsService_setLocalEndpointConfigListener), nullptr},
    {13, "getLocalEndpointConfigListener", any(&PRESPsService_getLocalEndpointConfigListener), nullptr},
    {14, "setRemoteEndpointConfigListener", any(&PRESPsService_setRemoteEndpointConfigListener), nullptr},
    {15, "getRemoteEndpointConfigListener", any(&PRESPsService_getRemoteEndpointConfigListener), nullptr},
    {16, "getBuiltinChannelForwarder", any(&PRESPsService_getBuiltinChannelForwarder), nullptr},
    {17, "notifyOfContentFilterPolicyChange", any(&PRESPsService_notifyOfContentFilterPolicyChange), nullptr},
    {18, "lookupEntity", any(&PRESPsService_lookupEntity), nullptr},
    {19, "dispatchBuiltinChannelSample", any(&PRESPsService_dispatchBuiltinChannelSample), nullptr},
    {20, "enableGroup", any(&PRESPsService_enableGroup), nullptr},
    {21, "enableLocalEndpoint", any(&PRESPsService_enableLocalEndpoint), nullptr},
    {22, "setServiceListener", any(&PRESPsService_setServiceListener), nullptr},
    {23, "getServiceListener", any(&PRESPsService_getServiceListener), nullptr},
    {24, "enable", any(&PRESPsService_enable), nullptr},
    {25, "enableAllEntities", any(&PRESPsService_enableAllEntities), nullptr},
    {26, "destroyAllEntities", any(&PRESPsService_destroyAllEntities), nullptr},
    {27, "delete", any(&PRESPsService_delete), nullptr},
    {28, "shutdown", any(&PRESPsService_shutdown), nullptr},
    {29, "setLocalEndpointProperty", any(&PRESPsService_setLocalEndpointProperty), nullptr},
    {30, "getLocalEndpointProperty", any(&PRESPsService_getLocalEndpointProperty), nullptr},
    {31, "setLocalEndpointListener", any(&PRESPsService_setLocalEndpointListener), nullptr},
    {32, "getLocalEndpointListener", any(&PRESPsService_getLocalEndpointListener), nullptr},
    {33, "setGroupProperty", any(&PRESPsService_setGroupProperty), nullptr},
    {34, "getGroupProperty", any(&PRESPsService_getGroupProperty), nullptr},
    {35, "setGroupListener", any(&PRESPsService_setGroupListener), nullptr},
    {36, "getGroupListener", any(&PRESPsService_getGroupListener), nullptr},
    {37, "lookupEndpointFromGroup", any(&PRESPsService_lookupEndpointFromGroup), nullptr},
    {38, "lookupEndpointByGuidFromGroup", any(&PRESPsService_lookupEndpointByGuidFromGroup), nullptr},
    {39, "destroyAllLocalEndpointsInGroup", any(&PRESPsService_destroyAllLocalEndpointsInGroup), nullptr},
    {40, "cleanup", any(&PRESPsService_cleanup), nullptr},
    {41, "finalizeFilteredRemoteReader", any(&PRESPsService_finalizeFilteredRemoteReader), nullptr},
    {42, "finalizeFilteredTypeWriter", any(&PRESPsService_finalizeFilteredTypeWriter), nullptr},
};
// Counts the rows at compile time, so a row cannot be dropped or added unnoticed. The matching
// check on the size of the method table itself is in the first test.
static_assert(sizeof SLOTS / sizeof SLOTS[0] == 43, "a row per slot");

// Numbered from 1, so row 1 describes the first record in memory and row 30 the last. Moving a
// record within the service's structure means renumbering the rows here, since the test goes by
// position and knows nothing of the member names.
const Row EVENTS[] = {
    {1, "onWriterDeadlineEvent", any(&PRESPsService_onWriterDeadlineEvent), nullptr},
    {2, "onReaderDeadlineEvent", any(&PRESPsService_onReaderDeadlineEvent), nullptr},
    {3, "onWriterLivelinessEvent", any(&PRESPsService_onWriterLivelinessEvent), nullptr},
    {4, "onReaderLivelinessEvent", any(&PRESPsService_onReaderLivelinessEvent), nullptr},
    {5, "onWriterResendEvent", any(&PRESPsService_onWriterResendEvent), nullptr},
    {6, "onWriterCallReliableQueueStatusEvent", any(&PRESPsService_onWriterCallReliableQueueStatusEvent), nullptr},
    {7, "onReaderAppAckSendEvent", any(&PRESPsService_onReaderAppAckSendEvent), nullptr},
    {8, "onWriterServiceRequestAcceptedEvent", any(&PRESPsService_onWriterServiceRequestAcceptedEvent), nullptr},
    {9, "onLinkToRemoteEndpointEvent", any(&PRESPsService_onLinkToRemoteEndpointEvent), nullptr},
    {10, "onLinkToLocalEndpointEvent", any(&PRESPsService_onLinkToLocalEndpointEvent), nullptr},
    {11, "onModifyRemoteEndpointInMatchingTableEvent", any(&PRESPsService_onModifyRemoteEndpointInMatchingTableEvent),
     nullptr},
    {12, "onProcessEndpointCryptoTokens", any(&PRESPsService_onProcessEndpointCryptoTokens), nullptr},
    {13, "onRemoveRemoteEndpointInMatchingTableEvent", any(&PRESPsService_onRemoveRemoteEndpointInMatchingTableEvent),
     nullptr},
    {14, "onModifyLocalEndpointInMatchingTableEvent", any(&PRESPsService_onModifyLocalEndpointInMatchingTableEvent),
     nullptr},
    {15, "onRemoveMatchingRemoteEndpointsListener", any(&PRESPsService_onRemoveMatchingRemoteEndpointsListener),
     nullptr},
    {16, "onNotifyPsReadersListener", any(&PRESPsService_onNotifyPsReadersListener), nullptr},
    {17, "onFindMinAssertPeriodOrLeaseDurationListener", any(&PRESPsService_onFindMinAssertPeriodOrLeaseDurationListener),
     nullptr},
    {18, "onNotifyPsParticipantListener", any(&PRESPsService_onNotifyPsParticipantListener), nullptr},
    {19, "onNotifyPsReaderGroupListener", any(&PRESPsService_onNotifyPsReaderGroupListener), nullptr},
    {20, "onNotifyPsWriterGroupListener", any(&PRESPsService_onNotifyPsWriterGroupListener), nullptr},
    {21, "onNotifyPsReaderEndPointListener", any(&PRESPsService_onNotifyPsReaderEndPointListener), nullptr},
    {22, "onNotifyPsWriterEndPointListener", any(&PRESPsService_onNotifyPsWriterEndPointListener), nullptr},
    {23, "onWriterAutoAckDelayUpdateEvent", nullptr, NEVER},
    {24, "onSampleRemovedListener", nullptr, NEVER},
    {25, "onInstanceReplacedEvent", nullptr, NEVER},
    {26, "onReaderRetryCommitEvent", any(&PRESPsService_onReaderRetryCommitEvent), nullptr},
    // The endpoint and the initial-data availability time-outs: two records, each handing over to
    // onVirtualWriterAvailabilityTimeoutListener.
    {27, "onEndpointAvailabilityTimeoutListener", any(&PRESPsService_onEndpointAvailabilityTimeoutListener), nullptr},
    {28, "onDataAvailabilityTimeoutListener", any(&PRESPsService_onDataAvailabilityTimeoutListener), nullptr},
    {29, "onInitialDataAvailabilityTimeoutListener", any(&PRESPsService_onInitialDataAvailabilityTimeoutListener),
     nullptr},
    {30, "unblockWriter", any(&PRESService_unblockWriter), nullptr},
};
// Ties the number of rows to 30, not the size of the service's event structure. A record added
// there needs a row and a new count here by hand.
static_assert(sizeof EVENTS / sizeof EVENTS[0] == 30, "a row per event record");

// Adds nothing to the base fixture, which supplies participant() and newService(); it only gives
// these tests a suite name of their own.
class service_slots : public ServiceTest {};

// Treats the method table as a plain run of function pointers: copy it into an array, then compare
// slot by slot with the rows.
TEST_F(service_slots, TheMethodTableHoldsTheServicesOperations) {
  // An ASSERT leaves the test at once, so no service is asked for when there is no participant.
  ASSERT_NE(nullptr, participant());
  PRESPsService *me = newService();
  // Has to be an ASSERT, because the copy below reads through this pointer.
  ASSERT_NE(me, nullptr);
  AnyFunction slots[43];
  // Guards the copy that follows. With 8-byte function pointers both sides are 43 * 8 = 344 bytes;
  // a slot added to or removed from PRESService stops the build here, before the copy could miss a
  // slot or read past the table.
  static_assert(sizeof slots == sizeof(PRESService), "one function per slot");
  // The slots have different function types, so their bytes are copied into one uniform array
  // instead of being read through a cast structure pointer. This needs function pointers of every
  // signature to share one size and representation.
  std::memcpy(slots, &me->_parent, sizeof slots);
  for (const Row &row : SLOTS) {
    // EXPECT lets the loop go on, so one run reports every slot that differs, each with its number
    // and label.
    EXPECT_EQ(row.expected, slots[row.index])
        << "slot " << row.index << " " << row.name << (row.filledBy != nullptr ? " (filled by the " : "")
        << (row.filledBy != nullptr ? row.filledBy : "") << (row.filledBy != nullptr ? ")" : "");
  }
}

// The listener records mix callbacks with a data pointer, so they are checked by member name and
// not copied as an array. A callback added to a record is covered only once it gets a line here.
TEST_F(service_slots, TheProtocolListenerRecordsHoldTheCallbacksBuiltSoFar) {
  ASSERT_NE(nullptr, participant());
  PRESPsService *me = newService();
  ASSERT_NE(me, nullptr);
  // A reference to the service's own records, so the values checked are the ones stored in it.
  const PRESPsServiceProtocolListeners &l = me->protocolListeners;
  // The reader sample listener: received data, losses, commits, free counts, virtual heartbeats.
  const COMMENDReaderServiceSampleListener &sample = l.readerSampleListener;
  // Both sides go through the same cast. What is compared is the address, so two callbacks of the
  // same signature that were swapped are still caught.
  EXPECT_EQ(any(&PRESPsService_readerSampleListenerOnNewData), any(sample.onNewData));
  EXPECT_EQ(any(&PRESPsService_readerSampleListenerOnLostData), any(sample.onLostData));
  EXPECT_EQ(any(&PRESPsService_readerSampleListenerOnCommitData), any(sample.onCommitData));
  EXPECT_EQ(any(&PRESPsService_readerSampleListenerOnGetFreeCount), any(sample.onGetFreeCount));
  EXPECT_EQ(any(&PRESPsService_readerSampleListenerOnHbVirtual), any(sample.onHbVirtual));
  EXPECT_EQ(any(&PRESPsService_readerSampleListenerOnGetAppAck), any(sample.onGetAppAck));
  EXPECT_EQ(any(&PRESPsService_readerSampleListenerOnAppAckConf), any(sample.onAppAckConf));
  // This field has to be null, while the seven callbacks above it are filled.
  EXPECT_EQ(nullptr, sample.reserved);
  // The pointer must be this very service. A record left at null, or set up with another object,
  // fails here even if its callbacks are right.
  EXPECT_EQ(me, sample.listenerData);
  // Still empty: only RTPS endpoints call them, and those are made when endpoints are enabled.
  // The anonymous reader sample listener: received data only.
  EXPECT_EQ(any(&PRESPsService_readerSampleListenerOnNewDataAnon), any(l.anonReaderSampleListener.onNewData));
  // The pointer in the record is a typed null, which the cast keeps null, so it can be compared
  // with nullptr.
  EXPECT_EQ(nullptr, any(l.anonReaderSampleListener.onLostData));
  EXPECT_EQ(me, l.anonReaderSampleListener.listenerData);
  // The reader activity listener: a writer active or inactive, the response window, the first heartbeat.
  const COMMENDReaderServiceActivityListener &activity = l.readerActivityListener;
  EXPECT_EQ(any(&PRESPsService_readerActivityListenerOnRemoteWriterInactive), any(activity.onRemoteWriterInactive));
  EXPECT_EQ(any(&PRESPsService_readerActivityListenerOnRemoteWriterActive), any(activity.onRemoteWriterActive));
  EXPECT_EQ(any(&PRESPsService_readerActivityListenerOnStateRequest), any(activity.onStateRequest));
  // This activity entry holds a function whose name begins with readerSampleListener. The
  // difference in prefix is what the test expects.
  EXPECT_EQ(any(&PRESPsService_readerSampleListenerOnFirstHeartbeat), any(activity.onFirstHeartbeat));
  EXPECT_EQ(me, activity.listenerData);
  // The writer sample listener: its acknowledgement, queue and send-window slots.
  const COMMENDWriterSampleListener &w = l.writerSampleListener;
  // Thirteen callbacks of this record are compared below, in two groups: eight here and five under
  // the next heading.
  EXPECT_EQ(me, w.listenerData);
  EXPECT_EQ(any(&PRESPsService_writerSampleListenerOnFirstUnackedSnChange), any(w.onFirstUnackedSnChange));
  EXPECT_EQ(any(&PRESPsService_writerSampleListenerOnFirstNonElapsedSnUpdate), any(w.onFirstNonElapsedSnUpdate));
  EXPECT_EQ(any(&PRESPsService_writerSampleListenerOnKeepDurationChange), any(w.onKeepDurationChange));
  EXPECT_EQ(any(&PRESPsService_writerSampleListenerOnSendWindowChange), any(w.onSendWindowChange));
  EXPECT_EQ(any(&PRESPsService_writerSampleListenerOnQueueUpdate), any(w.onQueueUpdate));
  EXPECT_EQ(any(&PRESPsService_writerSampleListenerOnAppAck), any(w.onAppAck));
  EXPECT_EQ(any(&PRESPsService_writerSampleListenerOnBeAsynchPubCompleted), any(w.onBeAsynchPubCompleted));
  EXPECT_EQ(any(&PRESPsService_writerSampleListenerOnDestinationUnreachable), any(w.onDestinationUnreachable));
  // The sample and serialization slots and the writer-info list.
  EXPECT_EQ(any(&PRESPsService_writerSampleListenerOnDataRequest), any(w.onDataRequest));
  EXPECT_EQ(any(&PRESPsService_writerSampleListenerOnDataLoanFinish), any(w.onDataLoanFinish));
  EXPECT_EQ(any(&PRESPsService_writerSampleListenerOnSerializeSample), any(w.onSerializeSample));
  EXPECT_EQ(any(&PRESPsService_writerSampleListenerOnReturnSerializationBuffer), any(w.onReturnSerializationBuffer));
  EXPECT_EQ(any(&PRESPsService_writerSampleListenerOnWriterInfoListRequest), any(w.onWriterInfoListRequest));
  // The activity listener: all four slots.
  const COMMENDWriterActivityListener &a = l.writerActivityListener;
  EXPECT_EQ(me, a.listenerData);
  // The reader activity record has a callback of the same member name, but it holds a different
  // function; the two must not be exchanged.
  EXPECT_EQ(any(&PRESPsService_writerActivityListenerOnStateRequest), any(a.onStateRequest));
  EXPECT_EQ(any(&PRESPsService_writerActivityListenerOnRemoteReaderAckModeChanged),
            any(a.onRemoteReaderAckModeChanged));
  EXPECT_EQ(any(&PRESPsService_writerActivityListenerOnRemoteReaderInactive), any(a.onRemoteReaderInactive));
  EXPECT_EQ(any(&PRESPsService_writerActivityListenerOnRemoteReaderActive), any(a.onRemoteReaderActive));
  const COMMENDWriterStatusListener &s = l.writerStatusListener;
  EXPECT_EQ(me, s.listenerData);
  // Both locator pair callbacks are compared by address, so exchanging the new and the deleted one
  // would fail.
  EXPECT_EQ(any(&PRESPsService_writerStatusListenerOnNewWriterLocatorPair), any(s.onNewWriterLocatorPair));
  EXPECT_EQ(any(&PRESPsService_writerStatusListenerOnDeletedWriterLocatorPair), any(s.onDeletedWriterLocatorPair));
}

TEST_F(service_slots, TheEventRecordsHoldTheNotificationsTheSettersPost) {
  ASSERT_NE(nullptr, participant());
  PRESPsService *me = newService();
  ASSERT_NE(me, nullptr);
  // Views the structure of event records as an array. This holds only while the structure consists
  // of PRESPsServiceEventListener records side by side, with no other member before or between
  // them.
  const auto *records = reinterpret_cast<const PRESPsServiceEventListener *>(&me->eventListeners);
  for (const Row &row : EVENTS) {
    // Turns the number counted from 1 into an array position: row 1 reads records[0], and row 30,
    // unblockWriter, reads records[29].
    const PRESPsServiceEventListener &record = records[row.index - 1];
    // For rows 23 to 25 the expected value is null, so this line fails as soon as one of those
    // records is given a function.
    EXPECT_EQ(row.expected, any(record.base.onEvent))
        << "event " << row.index << " " << row.name << (row.filledBy != nullptr ? " (" : "")
        << (row.filledBy != nullptr ? row.filledBy : "") << (row.filledBy != nullptr ? ")" : "");
    // Checked for every row, also for the three without a function: an empty record must still
    // point back to its service.
    EXPECT_EQ(me, record.service) << "event " << row.index;
  }
}

}  // namespace
}  // namespace korvane::test
