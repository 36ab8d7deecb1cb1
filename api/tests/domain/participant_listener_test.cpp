// The participant's listeners: the mask rules of every entity kind, setting and reading the
// participant listener over a real presentation participant (with the factory's hooks), the
// participant's status changes, and the monitoring and tampering listeners.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/base/base_conversions.h"
#include "api/domain/participant_listener.h"
#include "api/domain/participant_listener_forwarders.h"
#include "api/domain/topic.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_listener_fixture.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_domain_participant_listener.h"
#include "presentation/participant/participant_config.h"
#include "presentation/participant/topics/topic.h"

namespace korvane::test {
namespace {

const char *const MASK_NONE_WARNING = "Warning: setting a listener with STATUS_MASK_NONE will disable all callbacks\n";

// Distinct non-null callbacks: never called, only compared.
void topicCb(void *, DDS_Topic *, const DDS_InconsistentTopicStatus *) {}
void odmCb(void *, DDS_DataWriter *, const DDS_OfferedDeadlineMissedStatus *) {}
void oiqCb(void *, DDS_DataWriter *, const DDS_OfferedIncompatibleQosStatus *) {}
void llCb(void *, DDS_DataWriter *, const DDS_LivelinessLostStatus *) {}
void pmCb(void *, DDS_DataWriter *, const DDS_PublicationMatchedStatus *) {}
void aaCb(void *, DDS_DataWriter *, const DDS_AcknowledgmentInfo *) {}
void sraCb(void *, DDS_DataWriter *, const DDS_ServiceRequestAcceptedStatus *) {}
void rdmCb(void *, DDS_DataReader *, const DDS_RequestedDeadlineMissedStatus *) {}
void riqCb(void *, DDS_DataReader *, const DDS_RequestedIncompatibleQosStatus *) {}
void srCb(void *, DDS_DataReader *, const DDS_SampleRejectedStatus *) {}
void lcCb(void *, DDS_DataReader *, const DDS_LivelinessChangedStatus *) {}
void daCb(void *, DDS_DataReader *) {}
void smCb(void *, DDS_DataReader *, const DDS_SubscriptionMatchedStatus *) {}
void slCb(void *, DDS_DataReader *, const DDS_SampleLostStatus *) {}
void dorCb(void *, DDS_Subscriber *) {}

// Every callback the mask rules test set; the others null.
DDS_DomainParticipantListener fullListener() {
  DDS_DomainParticipantListener l{};
  l.as_topiclistener.on_inconsistent_topic = topicCb;
  DDS_DataWriterListener &w = l.as_publisherlistener.as_datawriterlistener;
  w.on_offered_deadline_missed = odmCb;
  w.on_offered_incompatible_qos = oiqCb;
  w.on_liveliness_lost = llCb;
  w.on_publication_matched = pmCb;
  w.on_application_acknowledgment = aaCb;
  w.on_service_request_accepted = sraCb;
  DDS_DataReaderListener &r = l.as_subscriberlistener.as_datareaderlistener;
  r.on_requested_deadline_missed = rdmCb;
  r.on_requested_incompatible_qos = riqCb;
  r.on_sample_rejected = srCb;
  r.on_liveliness_changed = lcCb;
  r.on_data_available = daCb;
  r.on_subscription_matched = smCb;
  r.on_sample_lost = slCb;
  l.as_subscriberlistener.on_data_on_readers = dorCb;
  return l;
}

// Clears the callback a status bit needs; false for a bit no rule tests.
bool clearCallbackOf(DDS_DomainParticipantListener &l, DDS_StatusMask bit) {
  DDS_DataWriterListener &w = l.as_publisherlistener.as_datawriterlistener;
  DDS_DataReaderListener &r = l.as_subscriberlistener.as_datareaderlistener;
  switch (bit) {
    case DDS_INCONSISTENT_TOPIC_STATUS: l.as_topiclistener.on_inconsistent_topic = nullptr; return true;
    case DDS_OFFERED_DEADLINE_MISSED_STATUS: w.on_offered_deadline_missed = nullptr; return true;
    case DDS_OFFERED_INCOMPATIBLE_QOS_STATUS: w.on_offered_incompatible_qos = nullptr; return true;
    case DDS_LIVELINESS_LOST_STATUS: w.on_liveliness_lost = nullptr; return true;
    case DDS_PUBLICATION_MATCHED_STATUS: w.on_publication_matched = nullptr; return true;
    case DDS_APPLICATION_ACKNOWLEDGMENT_STATUS: w.on_application_acknowledgment = nullptr; return true;
    case DDS_SERVICE_REQUEST_ACCEPTED_STATUS: w.on_service_request_accepted = nullptr; return true;
    case DDS_REQUESTED_DEADLINE_MISSED_STATUS: r.on_requested_deadline_missed = nullptr; return true;
    case DDS_REQUESTED_INCOMPATIBLE_QOS_STATUS: r.on_requested_incompatible_qos = nullptr; return true;
    case DDS_SAMPLE_REJECTED_STATUS: r.on_sample_rejected = nullptr; return true;
    case DDS_LIVELINESS_CHANGED_STATUS: r.on_liveliness_changed = nullptr; return true;
    case DDS_DATA_AVAILABLE_STATUS: r.on_data_available = nullptr; return true;
    case DDS_SUBSCRIPTION_MATCHED_STATUS: r.on_subscription_matched = nullptr; return true;
    case DDS_SAMPLE_LOST_STATUS: r.on_sample_lost = nullptr; return true;
    case DDS_DATA_ON_READERS_STATUS: l.as_subscriberlistener.on_data_on_readers = nullptr; return true;
    default: return false;
  }
}

const DDS_StatusMask TESTED_BITS[] = {
    DDS_INCONSISTENT_TOPIC_STATUS,        DDS_OFFERED_DEADLINE_MISSED_STATUS,    DDS_OFFERED_INCOMPATIBLE_QOS_STATUS,
    DDS_LIVELINESS_LOST_STATUS,           DDS_PUBLICATION_MATCHED_STATUS,        DDS_APPLICATION_ACKNOWLEDGMENT_STATUS,
    DDS_SERVICE_REQUEST_ACCEPTED_STATUS,  DDS_REQUESTED_DEADLINE_MISSED_STATUS,  DDS_REQUESTED_INCOMPATIBLE_QOS_STATUS,
    DDS_SAMPLE_REJECTED_STATUS,           DDS_LIVELINESS_CHANGED_STATUS,         DDS_DATA_AVAILABLE_STATUS,
    DDS_SUBSCRIPTION_MATCHED_STATUS,      DDS_SAMPLE_LOST_STATUS,                DDS_DATA_ON_READERS_STATUS,
};

TEST(ParticipantListenerMask, EachTestedBitNeedsItsCallbackAndOnlyThatOne) {
  for (DDS_StatusMask bit : TESTED_BITS) {
    DDS_DomainParticipantListener l = fullListener();
    EXPECT_TRUE(DDS_DomainParticipant_check_listener_maskI(&l, DDS_STATUS_MASK_ALL, DDS_BOOLEAN_FALSE));
    ASSERT_TRUE(clearCallbackOf(l, bit));
    EXPECT_FALSE(DDS_DomainParticipant_check_listener_maskI(&l, bit, DDS_BOOLEAN_FALSE)) << std::hex << bit;
    EXPECT_FALSE(DDS_DomainParticipant_check_listener_maskI(&l, DDS_STATUS_MASK_ALL, DDS_BOOLEAN_FALSE))
        << std::hex << bit;
    // Every other bit is still served.
    EXPECT_TRUE(DDS_DomainParticipant_check_listener_maskI(&l, DDS_STATUS_MASK_ALL & ~bit, DDS_BOOLEAN_FALSE))
        << std::hex << bit;
  }
}

TEST(ParticipantListenerMask, TheCallbacksNoRuleTestsMayBeNullWhateverTheMask) {
  // fullListener leaves reliable cache / activity, destination unreachable, data request and
  // return, sample removed and instance replaced null.
  const DDS_DomainParticipantListener l = fullListener();
  for (DDS_StatusMask bit :
       {DDS_RELIABLE_WRITER_CACHE_CHANGED_STATUS, DDS_RELIABLE_READER_ACTIVITY_CHANGED_STATUS,
        DDS_DESTINATION_UNREACHABLE_STATUS, DDS_SAMPLE_REMOVED_STATUS, DDS_INSTANCE_REPLACED_STATUS}) {
    EXPECT_TRUE(DDS_DomainParticipant_check_listener_maskI(&l, bit, DDS_BOOLEAN_FALSE)) << std::hex << bit;
  }
  const DDS_DomainParticipantListener empty{};
  EXPECT_TRUE(DDS_DomainParticipant_check_listener_maskI(&empty, DDS_RELIABLE_WRITER_CACHE_CHANGED_STATUS,
                                                         DDS_BOOLEAN_FALSE));
}

TEST(ParticipantListenerMask, TheDocumentedPairs) {
  DDS_DomainParticipantListener noDataAvailable{};
  noDataAvailable.as_publisherlistener.as_datawriterlistener.on_publication_matched = pmCb;
  EXPECT_FALSE(DDS_DomainParticipant_check_listener_maskI(&noDataAvailable, DDS_DATA_AVAILABLE_STATUS,
                                                          DDS_BOOLEAN_FALSE));
  EXPECT_TRUE(DDS_DomainParticipant_check_listener_maskI(&noDataAvailable, DDS_PUBLICATION_MATCHED_STATUS,
                                                         DDS_BOOLEAN_FALSE));
  // A null listener passes with any mask.
  EXPECT_TRUE(DDS_DomainParticipant_check_listener_maskI(nullptr, DDS_STATUS_MASK_ALL, DDS_BOOLEAN_TRUE));
}

TEST(ParticipantListenerMask, TheEntityKindsRulesOnTheirOwnRecords) {
  const DDS_DomainParticipantListener full = fullListener();
  const DDS_DomainParticipantListener none{};
  struct Row {
    const char *name;
    DDS_Boolean (*check)(const DDS_DomainParticipantListener *, DDS_StatusMask);
    DDS_StatusMask bit;   // one the rule tests
    DDS_StatusMask other; // one it does not
  };
  const Row rows[] = {
      {"topic",
       [](const DDS_DomainParticipantListener *l, DDS_StatusMask m) {
         return DDS_Topic_check_listener_maskI(&l->as_topiclistener, m, DDS_BOOLEAN_FALSE);
       },
       DDS_INCONSISTENT_TOPIC_STATUS, DDS_DATA_AVAILABLE_STATUS},
      {"writer",
       [](const DDS_DomainParticipantListener *l, DDS_StatusMask m) {
         return DDS_DataWriter_check_listener_maskI(&l->as_publisherlistener.as_datawriterlistener, m,
                                                    DDS_BOOLEAN_FALSE);
       },
       DDS_SERVICE_REQUEST_ACCEPTED_STATUS, DDS_DATA_ON_READERS_STATUS},
      {"publisher",
       [](const DDS_DomainParticipantListener *l, DDS_StatusMask m) {
         return DDS_Publisher_check_listener_maskI(&l->as_publisherlistener, m, DDS_BOOLEAN_FALSE);
       },
       DDS_APPLICATION_ACKNOWLEDGMENT_STATUS, DDS_INCONSISTENT_TOPIC_STATUS},
      {"reader",
       [](const DDS_DomainParticipantListener *l, DDS_StatusMask m) {
         return DDS_DataReader_check_listener_maskI(&l->as_subscriberlistener.as_datareaderlistener, m,
                                                    DDS_BOOLEAN_FALSE);
       },
       DDS_SAMPLE_LOST_STATUS, DDS_DATA_ON_READERS_STATUS},
      {"subscriber",
       [](const DDS_DomainParticipantListener *l, DDS_StatusMask m) {
         return DDS_Subscriber_check_listener_maskI(&l->as_subscriberlistener, m, DDS_BOOLEAN_FALSE);
       },
       DDS_DATA_ON_READERS_STATUS, DDS_PUBLICATION_MATCHED_STATUS},
  };
  for (const Row &r : rows) {
    EXPECT_TRUE(r.check(&full, r.bit)) << r.name;
    EXPECT_FALSE(r.check(&none, r.bit)) << r.name;
    EXPECT_TRUE(r.check(&none, r.other)) << r.name;
    EXPECT_TRUE(r.check(&none, DDS_STATUS_MASK_NONE)) << r.name;
  }
  // The subscriber's rule includes the reader's.
  EXPECT_FALSE(DDS_Subscriber_check_listener_maskI(&none.as_subscriberlistener, DDS_SUBSCRIPTION_MATCHED_STATUS,
                                                   DDS_BOOLEAN_FALSE));
  // Null listeners pass.
  EXPECT_TRUE(DDS_Topic_check_listener_maskI(nullptr, DDS_STATUS_MASK_ALL, DDS_BOOLEAN_TRUE));
  EXPECT_TRUE(DDS_DataWriter_check_listener_maskI(nullptr, DDS_STATUS_MASK_ALL, DDS_BOOLEAN_TRUE));
  EXPECT_TRUE(DDS_DataReader_check_listener_maskI(nullptr, DDS_STATUS_MASK_ALL, DDS_BOOLEAN_TRUE));
  EXPECT_TRUE(DDS_Publisher_check_listener_maskI(nullptr, DDS_STATUS_MASK_ALL, DDS_BOOLEAN_TRUE));
  EXPECT_TRUE(DDS_Subscriber_check_listener_maskI(nullptr, DDS_STATUS_MASK_ALL, DDS_BOOLEAN_TRUE));
}

TEST(ParticipantListenerMask, AnEmptyMaskWarnsOnlyWhenAskedAndOnlyForAListener) {
  const DDS_DomainParticipantListener l{};
  {
    ApiLogCapture log;
    EXPECT_TRUE(DDS_DomainParticipant_check_listener_maskI(&l, DDS_STATUS_MASK_NONE, DDS_BOOLEAN_TRUE));
    EXPECT_EQ(log.count(MASK_NONE_WARNING), 1) << ::testing::PrintToString(log.all());
  }
  {
    ApiLogCapture log;
    EXPECT_TRUE(DDS_DomainParticipant_check_listener_maskI(&l, DDS_STATUS_MASK_NONE, DDS_BOOLEAN_FALSE));
    EXPECT_TRUE(DDS_DomainParticipant_check_listener_maskI(nullptr, DDS_STATUS_MASK_NONE, DDS_BOOLEAN_TRUE));
    EXPECT_TRUE(DDS_DomainParticipant_check_listener_maskI(&l, DDS_INSTANCE_REPLACED_STATUS, DDS_BOOLEAN_TRUE));
    EXPECT_EQ(log.count(MASK_NONE_WARNING), 0) << ::testing::PrintToString(log.all());
  }
  for (auto check : {+[](bool warn) {
                       DDS_TopicListener t{};
                       return DDS_Topic_check_listener_maskI(&t, 0, warn ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE);
                     },
                     +[](bool warn) {
                       DDS_PublisherListener p{};
                       return DDS_Publisher_check_listener_maskI(&p, 0, warn ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE);
                     },
                     +[](bool warn) {
                       DDS_SubscriberListener s{};
                       return DDS_Subscriber_check_listener_maskI(&s, 0, warn ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE);
                     }}) {
    ApiLogCapture log;
    EXPECT_TRUE(check(false));
    EXPECT_EQ(log.count(MASK_NONE_WARNING), 0);
    EXPECT_TRUE(check(true));
    EXPECT_EQ(log.count(MASK_NONE_WARNING), 1);
  }
}

// ---------------------------------------------------------------------------------------------
// Setting and reading the participant listener

// A factory hook table whose listener-set hooks record and may refuse or rewrite.
struct HookRecord {
  std::vector<std::string> calls;
  DDS_ReturnCode_t store = DDS_RETCODE_OK;
  DDS_StatusMask rewriteMask = 0;  // non-zero: the before hook replaces the mask with it
  DDS_ReturnCode_t afterResult = -1;
  void *afterValue = nullptr;
  DDS_DomainParticipantListener reported{};
};
HookRecord g_hooks;

void *beforeSet(void *, void *argument, DDS_StatusMask *mask, DDS_ReturnCode_t *retcode, void *) {
  g_hooks.calls.push_back("before");
  EXPECT_NE(argument, nullptr);
  if (g_hooks.rewriteMask != 0) *mask = g_hooks.rewriteMask;
  if (g_hooks.store != DDS_RETCODE_OK) *retcode = g_hooks.store;
  return &g_hooks;
}
void afterSet(void *, DDS_ReturnCode_t retcode, void *before_value, void *) {
  g_hooks.calls.push_back("after");
  g_hooks.afterResult = retcode;
  g_hooks.afterValue = before_value;
}
void *getHook(void *, void *, void *) { return &g_hooks.reported; }

class ParticipantListenerTest : public ParticipantListenerFixture {
 protected:
  void TearDown() override {
    DDS_DomainParticipantFactory_set_participant_listener(factoryInstance_, nullptr);
    ParticipantListenerFixture::TearDown();
  }
  void installHooks() {
    g_hooks = HookRecord{};
    DDS_FactoryParticipantListener table;
    table.on_before_participant_listener_set = beforeSet;
    table.on_after_participant_listener_set = afterSet;
    ASSERT_EQ(DDS_DomainParticipantFactory_set_participant_listener(factoryInstance_, &table), DDS_RETCODE_OK);
  }
  const PRESParticipantListener *presentationListener() { return PRESParticipant_getListener(me_.get(), worker()); }
};

TEST_F(ParticipantListenerTest, ANewRecordHasNoListenerAndGetListenerReturnsNullWords) {
  const DDS_DomainParticipantListener l = DDS_DomainParticipant_get_listener(participant_);
  const DDS_DomainParticipantListener empty{};
  EXPECT_EQ(std::memcmp(&l, &empty, sizeof(l)), 0);
}

TEST_F(ParticipantListenerTest, SetInstallsTheForwardersInBothLayersAndKeepsTheCopy) {
  DDS_DomainParticipantListener l = fullListener();
  l.as_topiclistener.listener_data = &l;
  const DDS_StatusMask mask = DDS_INCONSISTENT_TOPIC_STATUS | DDS_PUBLICATION_MATCHED_STATUS;
  ASSERT_EQ(DDS_DomainParticipant_set_listener(participant_, &l, mask), DDS_RETCODE_OK);
  EXPECT_EQ(presentationListener(), &DDS_DomainParticipant_listener_forwarders.participantListener);
  EXPECT_EQ(g_serviceListener.calls, 1);
  EXPECT_EQ(g_serviceListener.listener, &DDS_DomainParticipant_listener_forwarders.serviceListener);
  EXPECT_EQ(g_serviceListener.mask, DDS_StatusMask_to_presentation_maskI(mask));

  DDS_DomainParticipantListener read{};
  ASSERT_EQ(DDS_DomainParticipant_get_listenerX(participant_, &read), DDS_RETCODE_OK);
  EXPECT_EQ(std::memcmp(&read, &l, sizeof(l)), 0);
  DDS_DomainParticipantListener internal{};
  ASSERT_EQ(DDS_DomainParticipant_get_listenerXI(participant_, &internal), DDS_RETCODE_OK);
  EXPECT_EQ(std::memcmp(&internal, &l, sizeof(l)), 0);

  // A null listener with a mask removes the forwarders and keeps null words.
  ASSERT_EQ(DDS_DomainParticipant_set_listener(participant_, nullptr, DDS_STATUS_MASK_ALL), DDS_RETCODE_OK);
  EXPECT_EQ(presentationListener(), nullptr);
  EXPECT_EQ(g_serviceListener.listener, nullptr);
  const DDS_DomainParticipantListener after = DDS_DomainParticipant_get_listener(participant_);
  const DDS_DomainParticipantListener empty{};
  EXPECT_EQ(std::memcmp(&after, &empty, sizeof(after)), 0);
}

TEST_F(ParticipantListenerTest, RefusalsLeaveTheListenerAsItWas) {
  DDS_DomainParticipantListener first = fullListener();
  ASSERT_EQ(DDS_DomainParticipant_set_listener(participant_, &first, DDS_STATUS_MASK_ALL), DDS_RETCODE_OK);
  const int serviceCalls = g_serviceListener.calls;

  DDS_DomainParticipantListener bad{};
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipant_set_listener(participant_, &bad, DDS_DATA_AVAILABLE_STATUS),
              DDS_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(log.count("ERROR: Bad parameter: listener"), 1) << ::testing::PrintToString(log.all());
    EXPECT_EQ(g_serviceListener.calls, serviceCalls);
  }
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipant_set_listener(nullptr, &bad, 0), DDS_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(log.count("ERROR: Bad parameter: self"), 1);
  }
  // The service refuses: ERROR, and the copy stays (the presentation participant took the new one).
  g_serviceListener.answer = 0;
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipant_set_listener(participant_, &bad, DDS_STATUS_MASK_NONE),
              DDS_RETCODE_ERROR);
    EXPECT_EQ(log.count("ERROR: Failed to set listener"), 1) << ::testing::PrintToString(log.all());
  }
  g_serviceListener.answer = 1;
  DDS_DomainParticipantListener read{};
  ASSERT_EQ(DDS_DomainParticipant_get_listenerXI(participant_, &read), DDS_RETCODE_OK);
  EXPECT_EQ(std::memcmp(&read, &first, sizeof(read)), 0);

}

// Over the process's globals, whose workers can record a running callback.
class ParticipantListenerInCallbackTest : public ParticipantRecordFixture {
 protected:
  void SetUp() override {
    ParticipantRecordFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(make(), nullptr);
  }
};

TEST_F(ParticipantListenerInCallbackTest, ACallbackHoldingAHigherAreaMayNotSetTheListenerOrReadTheChanges) {
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant_);
  ASSERT_NE(worker, nullptr);
  REDAExclusiveArea *area = REDAWorkerFactory_createExclusiveArea(factory_, 20);
  ASSERT_NE(area, nullptr);
  DDS_Entity reader{};
  reader._participant = participant_;
  reader._exclusiveArea = area;
  const DDS_DomainParticipantListener l = fullListener();
  ASSERT_TRUE(DDS_Entity_set_callback_infoI(&reader, DDS_DATA_AVAILABLE_STATUS, DDS_BOOLEAN_TRUE, worker));
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipant_set_listener(participant_, &l, DDS_STATUS_MASK_ALL),
              DDS_RETCODE_ILLEGAL_OPERATION);
    EXPECT_EQ(log.count("INTERNAL ERROR: illegal operation\n"), 1) << ::testing::PrintToString(log.all());
    EXPECT_EQ(DDS_DomainParticipant_get_status_changesI(&participant_->_entity), 0u);
    EXPECT_EQ(log.count("INTERNAL ERROR: illegal operation\n"), 2);
  }
  ASSERT_TRUE(DDS_Entity_clear_callback_infoI(&reader, worker));
  REDAWorkerFactory_destroyExclusiveArea(factory_, area);
  // Nothing was kept and the area is free.
  const DDS_DomainParticipantListener read = DDS_DomainParticipant_get_listener(participant_);
  EXPECT_EQ(read.as_topiclistener.on_inconsistent_topic, nullptr);
  EXPECT_EQ(me_->tableEa->_workerInEA.load(), nullptr);
}

TEST_F(ParticipantListenerTest, ReadingRefusesNullArguments) {
  DDS_DomainParticipantListener read{};
  ApiLogCapture log;
  EXPECT_EQ(DDS_DomainParticipant_get_listenerX(nullptr, &read), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipant_get_listenerX(participant_, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipant_get_listenerXI(nullptr, &read), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipant_get_listenerXI(participant_, nullptr), DDS_RETCODE_BAD_PARAMETER);
  const DDS_DomainParticipantListener none = DDS_DomainParticipant_get_listener(nullptr);
  const DDS_DomainParticipantListener empty{};
  EXPECT_EQ(std::memcmp(&none, &empty, sizeof(none)), 0);
  EXPECT_EQ(log.count("ERROR: Bad parameter: self"), 3);
  EXPECT_EQ(log.count("ERROR: Bad parameter: listener"), 2);
}

TEST_F(ParticipantListenerTest, FactoryHooksSurroundTheChangeAndMayRefuseOrRewrite) {
  installHooks();
  DDS_DomainParticipantListener l = fullListener();
  ASSERT_EQ(DDS_DomainParticipant_set_listener(participant_, &l, DDS_DATA_AVAILABLE_STATUS), DDS_RETCODE_OK);
  EXPECT_EQ(g_hooks.calls, (std::vector<std::string>{"before", "after"}));
  EXPECT_EQ(g_hooks.afterResult, DDS_RETCODE_OK);
  EXPECT_EQ(g_hooks.afterValue, &g_hooks);

  // The mask the before hook writes is the one installed.
  g_hooks.calls.clear();
  g_hooks.rewriteMask = DDS_SUBSCRIPTION_MATCHED_STATUS;
  ASSERT_EQ(DDS_DomainParticipant_set_listener(participant_, &l, DDS_DATA_AVAILABLE_STATUS), DDS_RETCODE_OK);
  EXPECT_EQ(g_serviceListener.mask, DDS_StatusMask_to_presentation_maskI(DDS_SUBSCRIPTION_MATCHED_STATUS));

  // A refusal stops the change: the after hook sees its code, nothing is installed.
  g_hooks.calls.clear();
  g_hooks.rewriteMask = 0;
  g_hooks.store = DDS_RETCODE_PRECONDITION_NOT_MET;
  const int serviceCalls = g_serviceListener.calls;
  EXPECT_EQ(DDS_DomainParticipant_set_listener(participant_, nullptr, 0), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_EQ(g_hooks.calls, (std::vector<std::string>{"before", "after"}));
  EXPECT_EQ(g_hooks.afterResult, DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_EQ(g_serviceListener.calls, serviceCalls);
  DDS_DomainParticipantListener read{};
  ASSERT_EQ(DDS_DomainParticipant_get_listenerXI(participant_, &read), DDS_RETCODE_OK);
  EXPECT_EQ(std::memcmp(&read, &l, sizeof(read)), 0);
}

TEST_F(ParticipantListenerTest, TheListenerGetHookIsReportedButTheForwardersReadTheCopy) {
  DDS_DomainParticipantListener l = fullListener();
  ASSERT_EQ(DDS_DomainParticipant_set_listener(participant_, &l, DDS_STATUS_MASK_ALL), DDS_RETCODE_OK);
  g_hooks = HookRecord{};
  g_hooks.reported.as_topiclistener.listener_data = &g_hooks;
  DDS_FactoryParticipantListener table;
  table.on_participant_listener_get = getHook;
  ASSERT_EQ(DDS_DomainParticipantFactory_set_participant_listener(factoryInstance_, &table), DDS_RETCODE_OK);

  const DDS_DomainParticipantListener reported = DDS_DomainParticipant_get_listener(participant_);
  EXPECT_EQ(reported.as_topiclistener.listener_data, &g_hooks);
  EXPECT_EQ(reported.as_topiclistener.on_inconsistent_topic, nullptr);
  DDS_DomainParticipantListener internal{};
  ASSERT_EQ(DDS_DomainParticipant_get_listenerXI(participant_, &internal), DDS_RETCODE_OK);
  EXPECT_EQ(std::memcmp(&internal, &l, sizeof(l)), 0);
}

TEST_F(ParticipantListenerTest, StatusChangesOfAFreshParticipantAreNone) {
  EXPECT_EQ(DDS_DomainParticipant_get_status_changesI(&participant_->_entity), 0u);
}

// ---------------------------------------------------------------------------------------------
// Dispatch through the forwarders

struct RecordedTopicCall {
  int calls = 0;
  void *data = nullptr;
  DDS_Topic *topic = nullptr;
  DDS_InconsistentTopicStatus status{};
};
RecordedTopicCall g_topicCall;

void recordInconsistentTopic(void *data, DDS_Topic *topic, const DDS_InconsistentTopicStatus *status) {
  ++g_topicCall.calls;
  g_topicCall.data = data;
  g_topicCall.topic = topic;
  g_topicCall.status = *status;
}

TEST_F(ParticipantListenerTest, TheTopicForwarderCallsTheListenerInForceWithItsDataAndTheConvertedStatus) {
  // A function-interface topic of this participant in a presentation topic's user object.
  DDS_Topic topic;
  topic._descriptionPart = &topic._description;
  topic._description._participant = participant_;
  PRESTopic presentationTopic{};
  presentationTopic.parent.userObject = &topic;
  const PRESInconsistentTopicStatus status{3, 1};
  int tag = 0;
  DDS_DomainParticipantListener l{};
  l.as_topiclistener.listener_data = &tag;
  l.as_topiclistener.on_inconsistent_topic = recordInconsistentTopic;
  ASSERT_EQ(DDS_DomainParticipant_set_listener(participant_, &l, DDS_INCONSISTENT_TOPIC_STATUS), DDS_RETCODE_OK);

  g_topicCall = RecordedTopicCall{};
  DDS_DomainParticipant_listener_forwarders.participantListener.topicListener.onInconsistentTopic(
      nullptr, &presentationTopic, &status, worker());
  EXPECT_EQ(g_topicCall.calls, 1);
  EXPECT_EQ(g_topicCall.data, &tag);
  EXPECT_EQ(g_topicCall.topic, &topic);
  EXPECT_EQ(g_topicCall.status.total_count, 3);
  EXPECT_EQ(g_topicCall.status.total_count_change, 1);

  // A listener replaced since: the status goes to the new one, or to nobody when it has no callback.
  DDS_DomainParticipantListener other = fullListener();
  other.as_topiclistener.on_inconsistent_topic = nullptr;
  ASSERT_EQ(DDS_DomainParticipant_set_listener(participant_, &other, DDS_PUBLICATION_MATCHED_STATUS), DDS_RETCODE_OK);
  DDS_DomainParticipant_listener_forwarders.participantListener.topicListener.onInconsistentTopic(
      nullptr, &presentationTopic, &status, worker());
  ASSERT_EQ(DDS_DomainParticipant_set_listener(participant_, nullptr, DDS_STATUS_MASK_NONE), DDS_RETCODE_OK);
  DDS_DomainParticipant_listener_forwarders.participantListener.topicListener.onInconsistentTopic(
      nullptr, &presentationTopic, &status, worker());
  EXPECT_EQ(g_topicCall.calls, 1);
}

// ---------------------------------------------------------------------------------------------
// Monitoring and tampering listeners

TEST_F(ParticipantListenerTest, AMonitoringListenerIsInstalledOnceAndUnsetClearsTheModule) {
  EXPECT_EQ(DDS_DomainParticipant_get_monitoringI(participant_), nullptr);
  DDS_MonitoringListener monitoring{};
  monitoring.listener_data = &monitoring;
  ASSERT_EQ(DDS_DomainParticipant_set_monitoring_listener(participant_, &monitoring), DDS_RETCODE_OK);
  EXPECT_EQ(participant_->_monitoringListener.listener_data, &monitoring);
  // The service's status listener carries matching and locator events to the monitoring module.
  EXPECT_NE(participant_->_service._statusListener, nullptr);
  EXPECT_EQ(DDS_DomainParticipant_get_monitoringI(participant_), &participant_->_monitoring);
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipant_set_monitoring_listener(participant_, &monitoring), DDS_RETCODE_ERROR);
    EXPECT_EQ(log.count("ERROR: Failed to set monitoring listener"), 1) << ::testing::PrintToString(log.all());
    EXPECT_EQ(DDS_DomainParticipant_set_monitoring_listener(participant_, nullptr), DDS_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(DDS_DomainParticipant_set_monitoring_listener(nullptr, &monitoring), DDS_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(DDS_DomainParticipant_unset_monitoring_listener(nullptr), DDS_RETCODE_BAD_PARAMETER);
  }
  ASSERT_EQ(DDS_DomainParticipant_unset_monitoring_listener(participant_), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipant_get_monitoringI(participant_), nullptr);
  EXPECT_EQ(participant_->_service._statusListener, nullptr);
  // The words stay for the groups that hold their address.
  EXPECT_EQ(participant_->_monitoringListener.listener_data, &monitoring);
  // Once unset it may be installed again.
  EXPECT_EQ(DDS_DomainParticipant_set_monitoring_listener(participant_, &monitoring), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipant_unset_monitoring_listener(participant_), DDS_RETCODE_OK);
}

DDS_Boolean enabledForTest(DDS_Entity *) { return DDS_BOOLEAN_TRUE; }

TEST_F(ParticipantListenerTest, AMonitoringListenerIsRefusedOnceTheParticipantIsEnabled) {
  participant_->_entity._isEnabledFn = enabledForTest;
  DDS_MonitoringListener monitoring{};
  ApiLogCapture log;
  EXPECT_EQ(DDS_DomainParticipant_set_monitoring_listener(participant_, &monitoring), DDS_RETCODE_ERROR);
  EXPECT_EQ(log.count("ERROR: participant has already been enabled"), 1) << ::testing::PrintToString(log.all());
  EXPECT_EQ(DDS_DomainParticipant_get_monitoringI(participant_), nullptr);
}

TEST_F(ParticipantListenerTest, ATamperingListenerNeedsTheReceiveFacade) {
  // The harness's presentation participant has no facade.
  MIGGeneratorListener tampering{};
  ApiLogCapture log;
  EXPECT_EQ(DDS_DomainParticipant_set_tampering_listener(participant_, &tampering), DDS_RETCODE_ERROR);
  EXPECT_EQ(log.count("!get facade"), 1) << ::testing::PrintToString(log.all());
  EXPECT_EQ(DDS_DomainParticipant_set_tampering_listener(nullptr, &tampering), DDS_RETCODE_BAD_PARAMETER);
  // The participant's area was left again.
  EXPECT_EQ(me_->tableEa->_workerInEA.load(), nullptr);
}

}  // namespace
}  // namespace korvane::test
