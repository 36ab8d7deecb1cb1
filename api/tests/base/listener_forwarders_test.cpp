// The listener forwarders over a participant record of the process's globals: a writer and a
// reader record stand behind presentation endpoints whose user object they are, so each forwarder
// finds them as it does at run time. Every forwarder is reached with values of its own, and the
// callback record of the calling thread's worker is read from inside each callback.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "api/base/listener_forwarders.h"
#include "api/domain/domain_participant.h"
#include "api/domain/entity.h"
#include "api/domain/participant_globals.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/data_writer.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_record_fixture.h"
#include "korvane/dds_acknowledgment_info.h"
#include "korvane/dds_status_mask.h"
#include "presentation/service/records/local_endpoint.h"
#include "presentation/writer/ps_writer.h"
#include "presentation/writer/writer_history_callbacks.h"

namespace korvane::test {
namespace {

// What the last callback saw, and the worker's callback record while it ran.
struct Seen {
  // Counts from the last time a test put a fresh Seen in place, so a test that makes two calls
  // without a reset expects 2.
  int calls = 0;
  void *data = nullptr;
  void *entity = nullptr;
  long value = 0;
  const void *pointer = nullptr;
  // A copy taken while the callback runs, because the forwarder clears the worker's record before
  // it returns.
  DDS_DomainParticipantCallbackInfo info{};
  // Filled by the callbacks that receive more than one value.
  std::vector<DDS_EncapsulationId_t> ids;
  // The capacity of the sequence lent to the callback, as distinct from the number of ids in it.
  DDS_Long idsMaximum = 0;
  DDS_Long locatorKind = 0;
  DDS_UnsignedLong locatorPort = 0;
  DDS_Octet locatorAddress[16] = {};
  // Kept as an address to compare: equal to the caller's array, it proves that the octets were
  // lent and not copied.
  const DDS_Octet *cookieBuffer = nullptr;
  // Starts at -1 so that an empty cookie, length 0, differs from no cookie seen.
  DDS_Long cookieLength = -1;
  DDS_InstanceHandle_t subscription = DDS_HANDLE_NIL;
  DDS_SampleIdentity_t identity;
  DDS_Boolean validResponse = DDS_BOOLEAN_FALSE;
  const DDS_Octet *responseBuffer = nullptr;
  DDS_Long responseLength = -1;
  // The default equals the value an unknown reason is turned into, so a test of that case has to
  // preset something else.
  DDS_SampleLostStatusKind lostReason = DDS_NOT_LOST;
  // Run from inside the callback, after the record was read.
  std::function<void()> inside;
};
// The listener callbacks are plain function pointers made from lambdas without captures, so they
// can reach the test's state only through globals. The fixture sets the worker and the globals
// before any forwarder runs.
Seen g_seen;
REDAWorker *g_worker = nullptr;
DDS_DomainParticipantGlobals *g_globals = nullptr;
// A recognisable non-null address for the data request callback to return. It is compared and
// never dereferenced, and it stays the same when a new Seen is assigned to g_seen.
void *const kResult = &g_seen.ids;

// Common end of the listener callbacks: it stores the arguments, copies the worker's callback
// record while the forwarder still has it filled in, and last of all runs the test's own code from
// inside the callback.
void note(void *data, void *entity, long value, const void *pointer = nullptr) {
  // Counted before the nested code runs, so that code can take the count as its starting point and
  // see whether a further callback was made.
  ++g_seen.calls;
  g_seen.data = data;
  g_seen.entity = entity;
  g_seen.value = value;
  g_seen.pointer = pointer;
  auto *info = static_cast<DDS_DomainParticipantCallbackInfo *>(
      REDAWorker_assertObject(g_worker, DDS_DomainParticipantGlobals_get_callbackInfoPerWorkerI(g_globals)));
  // Copied by value, since the record behind the pointer changes as soon as the callback is over.
  if (info != nullptr) g_seen.info = *info;
  // Run once: a nested callback from inside sees none.
  if (g_seen.inside) {
    // Moved to a local first, so the function stays alive while it runs although the member is
    // emptied. A moved-from std::function has an unspecified state, hence the explicit null on the
    // next line.
    std::function<void()> inside = std::move(g_seen.inside);
    g_seen.inside = nullptr;
    inside();
  }
}

// The sequence getters take a sequence they may change; the callbacks only read.
template <typename T>
T *readable(const T *sequence) {
  return const_cast<T *>(sequence);
}

// The callbacks call this before note, because note may run nested code, and by then the cookie of
// the outer callback must already be stored.
void noteCookie(const DDS_Cookie_t *cookie) {
  g_seen.cookieBuffer = DDS_OctetSeq_get_contiguous_buffer(readable(&cookie->value));
  g_seen.cookieLength = DDS_OctetSeq_get_length(readable(&cookie->value));
}

// Each callback passes on one count out of its status, so the test can tell by the number which
// status arrived. Data availability has no status and reports 0.
DDS_DataReaderListener readerListener() {
  DDS_DataReaderListener l{};
  // Only the address matters. The writer's listener uses a different one, so a forwarder that
  // passed the wrong listener's data would be noticed.
  l.listener_data = &g_seen.data;
  l.on_requested_deadline_missed = [](void *d, DDS_DataReader *r, const DDS_RequestedDeadlineMissedStatus *s) {
    note(d, r, s->total_count, s);
  };
  l.on_requested_incompatible_qos = [](void *d, DDS_DataReader *r, const DDS_RequestedIncompatibleQosStatus *s) {
    note(d, r, s->total_count, s);
  };
  l.on_sample_rejected = [](void *d, DDS_DataReader *r, const DDS_SampleRejectedStatus *s) {
    note(d, r, s->total_count, s);
  };
  l.on_liveliness_changed = [](void *d, DDS_DataReader *r, const DDS_LivelinessChangedStatus *s) {
    note(d, r, s->alive_count, s);
  };
  l.on_data_available = [](void *d, DDS_DataReader *r) { note(d, r, 0); };
  l.on_subscription_matched = [](void *d, DDS_DataReader *r, const DDS_SubscriptionMatchedStatus *s) {
    // Takes the current count, not the total, so the test can check that the two were not swapped
    // in the translation.
    note(d, r, s->current_count, s);
  };
  l.on_sample_lost = [](void *d, DDS_DataReader *r, const DDS_SampleLostStatus *s) {
    g_seen.lostReason = s->last_reason;
    note(d, r, s->total_count, s);
  };
  return l;
}

// Works like the reader's listener, but several callbacks have no status record. Those store what
// they receive in g_seen first and give note either 0 or the pointer they were handed.
DDS_DataWriterListener writerListener() {
  DDS_DataWriterListener l{};
  l.listener_data = &g_seen.value;
  l.on_offered_deadline_missed = [](void *d, DDS_DataWriter *w, const DDS_OfferedDeadlineMissedStatus *s) {
    note(d, w, s->total_count, s);
  };
  l.on_offered_incompatible_qos = [](void *d, DDS_DataWriter *w, const DDS_OfferedIncompatibleQosStatus *s) {
    note(d, w, s->total_count, s);
  };
  l.on_liveliness_lost = [](void *d, DDS_DataWriter *w, const DDS_LivelinessLostStatus *s) {
    note(d, w, s->total_count, s);
  };
  l.on_publication_matched = [](void *d, DDS_DataWriter *w, const DDS_PublicationMatchedStatus *s) {
    note(d, w, s->current_count, s);
  };
  l.on_reliable_writer_cache_changed = [](void *d, DDS_DataWriter *w, const DDS_ReliableWriterCacheChangedStatus *s) {
    note(d, w, s->unacknowledged_sample_count, s);
  };
  l.on_reliable_reader_activity_changed = [](void *d, DDS_DataWriter *w,
                                             const DDS_ReliableReaderActivityChangedStatus *s) {
    note(d, w, s->active_count, s);
  };
  l.on_destination_unreachable = [](void *d, DDS_DataWriter *w, const DDS_InstanceHandle_t *h,
                                    const DDS_Locator_t *locator) {
    // The ids are copied out one by one, because the sequence is only lent for the duration of the
    // callback. The list is emptied first, so a second call without ids leaves none behind from
    // the first.
    g_seen.ids.clear();
    for (DDS_Long i = 0; i < DDS_EncapsulationIdSeq_get_length(readable(&locator->encapsulations)); ++i) {
      g_seen.ids.push_back(*DDS_EncapsulationIdSeq_get_reference(readable(&locator->encapsulations), i));
    }
    g_seen.idsMaximum = DDS_EncapsulationIdSeq_get_maximum(readable(&locator->encapsulations));
    g_seen.locatorKind = locator->kind;
    g_seen.locatorPort = locator->port;
    std::memcpy(g_seen.locatorAddress, locator->address, 16);
    note(d, w, 0, h);
  };
  l.on_data_request = [](void *d, DDS_DataWriter *w, const DDS_Cookie_t *cookie) -> void * {
    noteCookie(cookie);
    note(d, w, 0);
    return kResult;
  };
  l.on_data_return = [](void *d, DDS_DataWriter *w, void *data, const DDS_Cookie_t *cookie) {
    noteCookie(cookie);
    // Passes on the data pointer itself, so the test can check that it arrives unchanged.
    note(d, w, 0, data);
  };
  l.on_sample_removed = [](void *d, DDS_DataWriter *w, const DDS_Cookie_t *cookie) {
    noteCookie(cookie);
    note(d, w, 0);
  };
  l.on_instance_replaced = [](void *d, DDS_DataWriter *w, const DDS_InstanceHandle_t *h) { note(d, w, 0, h); };
  // The handle and the identity are copied by value, while for the cookie and the response only
  // the address and length are kept, which is enough to show that both were lent.
  l.on_application_acknowledgment = [](void *d, DDS_DataWriter *w, const DDS_AcknowledgmentInfo *info) {
    noteCookie(&info->cookie);
    g_seen.subscription = info->subscription_handle;
    g_seen.identity = info->sample_identity;
    g_seen.validResponse = info->valid_response_data;
    g_seen.responseBuffer = DDS_OctetSeq_get_contiguous_buffer(readable(&info->response_data.value));
    g_seen.responseLength = DDS_OctetSeq_get_length(readable(&info->response_data.value));
    note(d, w, 0);
  };
  l.on_service_request_accepted = [](void *d, DDS_DataWriter *w, const DDS_ServiceRequestAcceptedStatus *s) {
    note(d, w, s->total_count, s);
  };
  return l;
}

// Builds the links a forwarder follows. Each presentation endpoint points to its API record
// through userObject, and each API record points back to its endpoint and to the participant. A
// test then hands an endpoint to a forwarder and reads the outcome from g_seen.
class ListenerForwardersTest : public ParticipantRecordFixture {
 protected:
  void SetUp() override {
    ParticipantRecordFixture::SetUp();
    // A fatal failure in the base class only leaves that function, so it has to be checked here
    // before the participant is used.
    if (HasFatalFailure()) return;
    ASSERT_NE(make(), nullptr);
    worker_ = DDS_DomainParticipant_get_workerI(participant_);
    ASSERT_NE(worker_, nullptr);
    // The callbacks must look at the same worker that the tests pass to the forwarders, or they
    // would read a record nobody filled in.
    g_worker = worker_;
    g_globals = participant_->_globals;
    // The callbacks use this key to find the record, so a missing one fails the setup and not some
    // later expectation.
    ASSERT_NE(DDS_DomainParticipantGlobals_get_callbackInfoPerWorkerI(g_globals), nullptr);
    // The endpoints are zero-filled memory in which only the link back to the API record is set.
    // They come from calloc and have to be released with free.
    presentationWriter_ = static_cast<PRESPsWriter *>(std::calloc(1, sizeof(PRESPsWriter)));
    presentationReader_ = static_cast<PRESPsReader *>(std::calloc(1, sizeof(PRESPsReader)));
    ASSERT_NE(presentationWriter_, nullptr);
    ASSERT_NE(presentationReader_, nullptr);
    presentationWriter_->_parent.parent.userObject = &writer_;
    presentationReader_->_parent.parent.userObject = &reader_;
    // The participant is set by hand because these records are not created through it.
    writer_._entity._participant = participant_;
    writer_._presentationWriter = presentationWriter_;
    reader_._entity._participant = participant_;
    reader_._presentationReader = presentationReader_;
    // Drops whatever an earlier test recorded, including code it left to run inside a callback.
    g_seen = Seen{};
  }
  void TearDown() override {
    // A function left in g_seen may hold references to locals of the finished test. It is
    // discarded here, so that no later callback can run it.
    g_seen = Seen{};
    // Also runs after a failed setup, when the pointers may still be null; free accepts that.
    std::free(presentationWriter_);
    std::free(presentationReader_);
    ParticipantRecordFixture::TearDown();
  }

  // After a forwarder returned, nothing is recorded on the worker any longer.
  void expectRecordCleared() {
    auto *info = static_cast<DDS_DomainParticipantCallbackInfo *>(
        REDAWorker_assertObject(worker_, DDS_DomainParticipantGlobals_get_callbackInfoPerWorkerI(g_globals)));
    // Leaves only this helper when it fails; the calling test goes on.
    ASSERT_NE(info, nullptr);
    // A depth of 0 means no callback is open on the worker, so the next forwarder starts from the
    // same state as the first.
    EXPECT_EQ(info->depth, 0);
    EXPECT_EQ(info->entity, nullptr);
  }

  REDAWorker *worker_ = nullptr;
  DDS_DataWriter writer_;
  DDS_DataReader reader_;
  PRESPsWriter *presentationWriter_ = nullptr;
  PRESPsReader *presentationReader_ = nullptr;
};

// A valid handle of full length whose first octet tells it from the others.
PRESInstanceHandle handleOf(uint8_t first) {
  PRESInstanceHandle h{};
  h.keyHash[0] = first;
  h.length = 16;
  h.isValid = 1;
  return h;
}

TEST_F(ListenerForwardersTest, EachStatusReachesItsCallbackWithItsValuesTheEntityAndTheRecordedBit) {
  const DDS_DataReaderListener r = readerListener();
  const DDS_DataWriterListener w = writerListener();
  // Each status carries a count of its own, 101 to 106 for the reader and 201 to 207 for the
  // writer, so a value delivered to the wrong callback is noticed.
  PRESRequestedDeadlineMissedStatus deadline{101, 1, handleOf(1)};
  PRESRequestedIncompatibleQosStatus requestedQos{};
  PRESIncompatibleQosStatus_initialize(&requestedQos);
  // Set after the initializer, which could otherwise overwrite it.
  requestedQos.totalCount = 102;
  requestedQos.lastPolicyId = PRES_RELIABILITY_QOS_POLICY_ID;
  requestedQos.policies[0].count = 3;
  PRESSampleRejectedStatus rejected{103, 1, 2, handleOf(2)};
  PRESLivelinessChangedStatus liveliness{104, 0, 1, 0, 0, 0, handleOf(3)};
  PRESSampleLostStatus lost{105, 1, 3};
  // The total is 5 and the current count 106. The callback reports the current count, so 5 in the
  // result would mean that the forwarder had mixed up the fields.
  PRESSubscriptionMatchStatus subscription{5, 1, 106, 1, 1, handleOf(4)};
  PRESOfferedDeadlineMissedStatus offered{201, 1, handleOf(5)};
  PRESOfferedIncompatibleQosStatus offeredQos{};
  PRESIncompatibleQosStatus_initialize(&offeredQos);
  offeredQos.totalCount = 202;
  PRESLivelinessLostStatus livelinessLost{203, 1};
  // Built the same way: 204 is the current count and 5 the total.
  PRESPublicationMatchStatus publication{5, 1, 204, 1, 1, handleOf(6)};
  PRESPublicationReliableQueueStatus queue{};
  queue.unacknowledgedSampleCount = 205;
  PRESLivelinessChangedStatus activity{206, 0, 1, 0, 0, 0, handleOf(7)};
  PRESServiceRequestAcceptedStatus accepted{207, 1, 1, 1, handleOf(8), 1};

  // One forwarder call together with everything its callback should see.
  struct Row {
    const char *name;
    // Wrapped in a function, because the forwarders take different status types and not all of
    // them return a code.
    std::function<DDS_ReturnCode_t()> call;
    void *entity;
    void *data;
    long value;
    // The status handed to the forwarder, or null where the callback gets none.
    const void *presentation;
    // The status bit that the worker's record should show while the callback runs.
    DDS_StatusMask bit;
  };
  PRESPsReader *pr = presentationReader_;
  PRESPsWriter *pw = presentationWriter_;
  REDAWorker *wk = worker_;
  // The lambdas capture the statuses by reference; this works because the rows are run in the same
  // scope that owns them.
  const std::vector<Row> rows = {
      {"requested deadline missed",
       [&] { return DDS_DataReaderListener_forward_onRequestedDeadlineMissed(&r, pr, &deadline, wk); }, &reader_,
       r.listener_data, 101, &deadline, DDS_REQUESTED_DEADLINE_MISSED_STATUS},
      {"requested incompatible qos",
       [&] { return DDS_DataReaderListener_forward_onRequestedIncompatibleQos(&r, pr, &requestedQos, wk); },
       &reader_, r.listener_data, 102, &requestedQos, DDS_REQUESTED_INCOMPATIBLE_QOS_STATUS},
      {"sample rejected", [&] { return DDS_DataReaderListener_forward_onSampleRejected(&r, pr, &rejected, wk); },
       &reader_, r.listener_data, 103, &rejected, DDS_SAMPLE_REJECTED_STATUS},
      {"liveliness changed",
       [&] { return DDS_DataReaderListener_forward_onLivelinessChanged(&r, pr, &liveliness, wk); }, &reader_,
       r.listener_data, 104, &liveliness, DDS_LIVELINESS_CHANGED_STATUS},
      {"sample lost", [&] { return DDS_DataReaderListener_forward_onSampleLost(&r, pr, &lost, wk); }, &reader_,
       r.listener_data, 105, &lost, DDS_SAMPLE_LOST_STATUS},
      {"subscription matched",
       [&] { return DDS_DataReaderListener_forward_onSubscriptionMatched(&r, pr, &subscription, wk); }, &reader_,
       r.listener_data, 106, &subscription, DDS_SUBSCRIPTION_MATCHED_STATUS},
      {"data available",
       [&] {
         // Returns nothing, so the row supplies the success code the loop expects.
         DDS_DataReaderListener_forward_onDataAvailable(&r, pr, wk);
         return DDS_RETCODE_OK;
       },
       &reader_, r.listener_data, 0, nullptr, DDS_DATA_AVAILABLE_STATUS},
      {"offered deadline missed",
       [&] { return DDS_DataWriterListener_forward_onOfferedDeadlineMissedI(&w, pw, &offered, wk); }, &writer_,
       w.listener_data, 201, &offered, DDS_OFFERED_DEADLINE_MISSED_STATUS},
      {"offered incompatible qos",
       [&] { return DDS_DataWriterListener_forward_onOfferedIncompatibleQosI(&w, pw, &offeredQos, wk); }, &writer_,
       w.listener_data, 202, &offeredQos, DDS_OFFERED_INCOMPATIBLE_QOS_STATUS},
      {"liveliness lost", [&] { return DDS_DataWriterListener_forward_onLivelinessLostI(&w, pw, &livelinessLost, wk); },
       &writer_, w.listener_data, 203, &livelinessLost, DDS_LIVELINESS_LOST_STATUS},
      {"publication matched",
       [&] { return DDS_DataWriterListener_forward_onPublicationMatchedI(&w, pw, &publication, wk); }, &writer_,
       w.listener_data, 204, &publication, DDS_PUBLICATION_MATCHED_STATUS},
      {"reliable writer cache",
       [&] { return DDS_DataWriterListener_forward_onPublicationReliableQueueI(&w, pw, &queue, wk); }, &writer_,
       w.listener_data, 205, &queue, DDS_RELIABLE_WRITER_CACHE_CHANGED_STATUS},
      {"reliable reader activity",
       [&] { return DDS_DataWriterListener_forward_onLivelinessChangedI(&w, pw, &activity, wk); }, &writer_,
       w.listener_data, 206, &activity, DDS_RELIABLE_READER_ACTIVITY_CHANGED_STATUS},
      {"service request accepted",
       [&] { return DDS_DataWriterListener_forward_onServiceRequestAcceptedI(&w, pw, &accepted, wk); }, &writer_,
       w.listener_data, 207, &accepted, DDS_SERVICE_REQUEST_ACCEPTED_STATUS},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh record for each row, so the count of 1 below belongs to this call alone.
    g_seen = Seen{};
    EXPECT_EQ(row.call(), DDS_RETCODE_OK);
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.data, row.data);
    EXPECT_EQ(g_seen.entity, row.entity);
    EXPECT_EQ(g_seen.value, row.value);
    // The application gets the forwarder's own record, not the presentation layer's.
    if (row.presentation != nullptr) {
      EXPECT_NE(g_seen.pointer, nullptr);
      EXPECT_NE(g_seen.pointer, row.presentation);
    }
    // The row holds an untyped pointer, and casting it does not adjust the address. The comparison
    // therefore relies on the entity part lying at the start of the reader and writer records.
    EXPECT_EQ(g_seen.info.entity, static_cast<DDS_Entity *>(row.entity));
    EXPECT_EQ(static_cast<DDS_StatusMask>(g_seen.info.statusKind), row.bit);
    // These callbacks permit operations from inside, in contrast to the sample removal callback
    // tested further down.
    EXPECT_EQ(g_seen.info.forbidOperations, 0);
    // A depth of 1 is the one callback now running.
    EXPECT_EQ(g_seen.info.depth, 1);
    // Checked after each row, since a record left behind would be counted into the next callback.
    expectRecordCleared();
  }
}

TEST_F(ListenerForwardersTest, AnUnknownRejectedReasonSkipsTheCallbackWhileAnUnknownLostReasonReachesItAsZero) {
  const DDS_DataReaderListener r = readerListener();
  // The third field is the reason. 12 has no counterpart in the API, unlike the 2 used in the
  // table of forwarders.
  PRESSampleRejectedStatus rejected{1, 1, 12, handleOf(1)};
  PRESSampleLostStatus lost{7, 1, 12};
  {
    ApiLogCapture log;
    // The forwarder reports success even though it could not translate the status. The skipped
    // callback shows only in the count and in the log message.
    EXPECT_EQ(DDS_DataReaderListener_forward_onSampleRejected(&r, presentationReader_, &rejected, worker_),
              DDS_RETCODE_OK);
    EXPECT_EQ(g_seen.calls, 0);
    EXPECT_EQ(log.count("!get DDS_SampleRejectedStatus"), 1) << ::testing::PrintToString(log.all());
  }
  // Preset to another value, because the expected DDS_NOT_LOST is also the default and would prove
  // nothing if the callback never wrote it.
  g_seen.lostReason = DDS_SampleLostStatusKind(5);
  EXPECT_EQ(DDS_DataReaderListener_forward_onSampleLost(&r, presentationReader_, &lost, worker_), DDS_RETCODE_OK);
  EXPECT_EQ(g_seen.calls, 1);
  // The count still arrives, so only the reason is replaced and not the whole status.
  EXPECT_EQ(g_seen.value, 7);
  EXPECT_EQ(g_seen.lostReason, DDS_NOT_LOST);
  expectRecordCleared();
}

TEST_F(ListenerForwardersTest, InsideOnSampleRemovedNoOperationRunsAndNoNestedCallbackIsCalled) {
  const DDS_DataWriterListener w = writerListener();
  uint8_t octets[] = {9, 8, 7};
  PRESSequenceOctet cookie{3, 3, octets};
  const PRESInstanceHandle handle = handleOf(4);
  // Both results start out at values the expectations reject, so the test fails if the code inside
  // the callback never runs.
  bool legal = true;
  int nestedCalls = -1;
  {
    ApiLogCapture log;
    // Runs while the sample removal callback is open on this worker. It asks whether an operation
    // would be allowed and then tries to forward a second callback on the same worker.
    g_seen.inside = [&] {
      legal = DDS_DomainParticipant_is_operation_legalI(participant_, nullptr, DDS_BOOLEAN_FALSE, nullptr, worker_);
      const int before = g_seen.calls;
      DDS_DataWriterListener_forward_onInstanceReplacedI(&w, presentationWriter_, &handle, worker_);
      // The difference counts only callbacks made by the nested call; the outer one was counted
      // before.
      nestedCalls = g_seen.calls - before;
    };
    DDS_DataWriterListener_forward_onSampleRemovedI(&w, presentationWriter_, &cookie, worker_);
    EXPECT_EQ(log.count("ERROR: Callback does not allow recursive operation"), 1) << ::testing::PrintToString(log.all());
    EXPECT_EQ(log.count("INTERNAL ERROR: user callback not called"), 1) << ::testing::PrintToString(log.all());
  }
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_EQ(static_cast<DDS_StatusMask>(g_seen.info.statusKind), DDS_SAMPLE_REMOVED_STATUS);
  // This flag in the worker's record is what sets the callback apart from the others: the
  // operation is refused and the nested callback does not take place.
  EXPECT_NE(g_seen.info.forbidOperations, 0);
  EXPECT_FALSE(legal);
  EXPECT_EQ(nestedCalls, 0);
  // The cookie's octets were lent, not copied.
  EXPECT_EQ(g_seen.cookieBuffer, octets);
  EXPECT_EQ(g_seen.cookieLength, 3);
  expectRecordCleared();
}

TEST_F(ListenerForwardersTest, DataRequestReturnsTheCallbacksPointerAndDataReturnPassesTheDataOn) {
  const DDS_DataWriterListener w = writerListener();
  uint8_t octets[] = {1, 2, 3, 4, 5};
  PRESSequenceOctet cookie{5, 5, octets};
  // The pointer the application returns has to come back through the forwarder unchanged.
  EXPECT_EQ(DDS_DataWriterListener_forward_onDataRequestI(&w, presentationWriter_, &cookie, worker_), kResult);
  EXPECT_EQ(g_seen.cookieBuffer, octets);
  EXPECT_EQ(g_seen.cookieLength, 5);
  // A data request is recorded under the destination unreachable bit, so the bit alone does not
  // tell these two callbacks apart.
  EXPECT_EQ(static_cast<DDS_StatusMask>(g_seen.info.statusKind), DDS_DESTINATION_UNREACHABLE_STATUS);
  EXPECT_EQ(g_seen.info.forbidOperations, 0);
  int data = 0;
  DDS_DataWriterListener_forward_onDataReturnI(&w, presentationWriter_, &data, &cookie, worker_);
  // g_seen was not reset after the request, so the return is the second call.
  EXPECT_EQ(g_seen.calls, 2);
  EXPECT_EQ(g_seen.pointer, &data);
  EXPECT_EQ(g_seen.cookieBuffer, octets);
  EXPECT_EQ(g_seen.entity, &writer_);
  expectRecordCleared();
  // The presentation layer's octets are untouched.
  EXPECT_EQ(cookie._buffer, octets);
  EXPECT_EQ(cookie._length, 5u);
}

TEST_F(ListenerForwardersTest, ARequestWhoseCallbackCannotBeRecordedReturnsNull) {
  const DDS_DataWriterListener w = writerListener();
  PRESSequenceOctet cookie{0, 0, nullptr};
  // Starts as the pointer the callback would return, so a null afterwards must come from the
  // forwarder.
  void *nested = kResult;
  // The request is made from inside the sample removal callback, where no further callback can be
  // recorded. Its own callback is therefore not called, the count stays at 1, and there is no
  // pointer to hand back.
  g_seen.inside = [&] {
    nested = DDS_DataWriterListener_forward_onDataRequestI(&w, presentationWriter_, &cookie, worker_);
  };
  DDS_DataWriterListener_forward_onSampleRemovedI(&w, presentationWriter_, &cookie, worker_);
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_EQ(nested, nullptr);
}

TEST_F(ListenerForwardersTest, DestinationUnreachableLendsTheLocatorsIdsAndPassesTheHandleOn) {
  const DDS_DataWriterListener w = writerListener();
  QEXNetioLocator locator{};
  locator.kind = 1;
  locator.port = 7410;
  // The octets run from 0xA0 to 0xAF, so a change in their order would show.
  for (int i = 0; i < 16; ++i) locator.address.network_ordered_value[i] = static_cast<uint8_t>(0xA0 + i);
  locator.encapsulationCount = 2;
  locator.encapsulation[0] = 1;
  locator.encapsulation[1] = 3;
  // Kept for the comparison below: the ids are lent from the locator's own array, so the forwarder
  // has to leave the locator as it found it.
  const QEXNetioLocator before = locator;
  const PRESInstanceHandle handle = handleOf(0x33);
  DDS_DataWriterListener_forward_onDestinationUnreachableI(&w, presentationWriter_, &handle, &locator, worker_);
  ASSERT_EQ(g_seen.calls, 1);
  // The handle arrives under the caller's own address, whereas the status callbacks get a record
  // made by the forwarder.
  EXPECT_EQ(g_seen.pointer, &handle);
  EXPECT_EQ(g_seen.locatorKind, 1);
  EXPECT_EQ(g_seen.locatorPort, 7410u);
  EXPECT_EQ(std::memcmp(g_seen.locatorAddress, before.address.network_ordered_value, 16), 0);
  EXPECT_EQ(g_seen.ids, (std::vector<DDS_EncapsulationId_t>{1, 3}));
  // The capacity lent is 8 even though only two ids are in use.
  EXPECT_EQ(g_seen.idsMaximum, 8);
  EXPECT_EQ(static_cast<DDS_StatusMask>(g_seen.info.statusKind), DDS_DESTINATION_UNREACHABLE_STATUS);
  EXPECT_EQ(std::memcmp(&locator, &before, sizeof locator), 0);
  // A locator without ids gives an empty list.
  locator.encapsulationCount = 0;
  DDS_DataWriterListener_forward_onDestinationUnreachableI(&w, presentationWriter_, &handle, &locator, worker_);
  EXPECT_EQ(g_seen.calls, 2);
  EXPECT_TRUE(g_seen.ids.empty());
  expectRecordCleared();
}

TEST_F(ListenerForwardersTest, AnAcknowledgmentCarriesTheReaderTheIdentityAndTheLentOctets) {
  const DDS_DataWriterListener w = writerListener();
  uint8_t cookieOctets[] = {0xC0, 0xC1};
  uint8_t response[] = {0x11, 0x22, 0x33};
  PRESPsWriterAcknowledgmentInfo info{};
  info.subscriptionHandle = handleOf(0x5A);
  // The words are chosen so that the GUID's octets, written most significant first, run from 1 to
  // 16; hostId 0x01020304 gives the first four.
  info.writerGuid.prefix.hostId = 0x01020304u;
  info.writerGuid.prefix.appId = 0x05060708u;
  info.writerGuid.prefix.instanceId = 0x090A0B0Cu;
  info.writerGuid.objectId = 0x0D0E0F10u;
  info.sequenceNumber.high = 2;
  info.sequenceNumber.low = 77;
  info.cookie = PRESSequenceOctet{2, 2, cookieOctets};
  info.validResponse = 1;
  info.response = PRESSequenceOctet{3, 3, response};
  struct Row {
    int32_t flag;
    DDS_Boolean valid;
  };
  // Only a flag of exactly 1 reads as true. 2 is not zero and still gives false, so the forwarder
  // does not simply pass the number on or test it against zero.
  for (const Row &row : {Row{1, DDS_BOOLEAN_TRUE}, Row{0, DDS_BOOLEAN_FALSE}, Row{2, DDS_BOOLEAN_FALSE}}) {
    SCOPED_TRACE(row.flag);
    g_seen = Seen{};
    info.validResponse = row.flag;
    DDS_DataWriter_forward_onApplicationAcknowledgmentI(&w, presentationWriter_, &info, worker_);
    ASSERT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.entity, &writer_);
    EXPECT_EQ(g_seen.validResponse, row.valid);
    // The response octets are lent whatever the flag says; a callback has to look at the flag to
    // learn whether they count.
    EXPECT_EQ(g_seen.responseBuffer, response);
    EXPECT_EQ(g_seen.responseLength, 3);
    EXPECT_EQ(g_seen.cookieBuffer, cookieOctets);
    EXPECT_EQ(g_seen.cookieLength, 2);
    // Compared as raw memory, since the presentation handle and the API handle share one layout.
    EXPECT_EQ(std::memcmp(&g_seen.subscription, &info.subscriptionHandle, sizeof(DDS_InstanceHandle_t)), 0);
    const DDS_Octet guid[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_EQ(std::memcmp(g_seen.identity.writer_guid.value, guid, 16), 0);
    EXPECT_EQ(g_seen.identity.sequence_number.high, 2);
    EXPECT_EQ(g_seen.identity.sequence_number.low, 77u);
    EXPECT_EQ(static_cast<DDS_StatusMask>(g_seen.info.statusKind), DDS_APPLICATION_ACKNOWLEDGMENT_STATUS);
    expectRecordCleared();
  }
}

}  // namespace
}  // namespace korvane::test

namespace korvane::test {
namespace {

// A listener replaced after the presentation layer chose it by its mask may lack the callback of
// the status: the forwarder then calls nothing and records nothing.
TEST_F(ListenerForwardersTest, ACopyWithoutTheStatusCallbackCallsNothing) {
  // Value-initialized listeners, in which every callback pointer is null.
  const DDS_DataReaderListener r{};
  const DDS_DataWriterListener w{};
  PRESSampleRejectedStatus rejected{1, 1, 2, handleOf(1)};
  PRESPublicationMatchStatus publication{1, 1, 1, 1, 1, handleOf(2)};
  PRESOfferedIncompatibleQosStatus offeredQos{};
  PRESIncompatibleQosStatus_initialize(&offeredQos);
  uint8_t octets[] = {1};
  PRESSequenceOctet cookie{1, 1, octets};
  const PRESInstanceHandle handle = handleOf(3);
  QEXNetioLocator locator{};
  PRESPsWriterAcknowledgmentInfo ack{};
  // A missing callback is not an error: the forwarders that return a code still report success.
  EXPECT_EQ(DDS_DataReaderListener_forward_onSampleRejected(&r, presentationReader_, &rejected, worker_),
            DDS_RETCODE_OK);
  DDS_DataReaderListener_forward_onDataAvailable(&r, presentationReader_, worker_);
  EXPECT_EQ(DDS_DataWriterListener_forward_onPublicationMatchedI(&w, presentationWriter_, &publication, worker_),
            DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DataWriterListener_forward_onOfferedIncompatibleQosI(&w, presentationWriter_, &offeredQos, worker_),
            DDS_RETCODE_OK);
  // Without a callback there is nobody to supply the data, so the result is null.
  EXPECT_EQ(DDS_DataWriterListener_forward_onDataRequestI(&w, presentationWriter_, &cookie, worker_), nullptr);
  DDS_DataWriterListener_forward_onDataReturnI(&w, presentationWriter_, octets, &cookie, worker_);
  DDS_DataWriterListener_forward_onSampleRemovedI(&w, presentationWriter_, &cookie, worker_);
  DDS_DataWriterListener_forward_onInstanceReplacedI(&w, presentationWriter_, &handle, worker_);
  DDS_DataWriterListener_forward_onDestinationUnreachableI(&w, presentationWriter_, &handle, &locator, worker_);
  DDS_DataWriter_forward_onApplicationAcknowledgmentI(&w, presentationWriter_, &ack, worker_);
  EXPECT_EQ(g_seen.calls, 0);
  // The worker's record must be just as empty as after a callback that did run, or later callbacks
  // on this worker would be affected.
  expectRecordCleared();
}

}  // namespace
}  // namespace korvane::test
