#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "api/domain/participant_builtin_channel.h"
#include "api/domain/participant_locator_reachability.h"
#include "api/domain/participant_security_channel.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_record_fixture.h"
#include "containers/buffer_pool.h"
#include "netio/locator.h"
#include "presentation/participant/participant_services.h"
#include "presentation/service/topic_queries/remote_topic_queries.h"
#include "korvane/presentation/sample_info.h"
#include "presentation/tests/participant_harness.h"

namespace korvane::test {
namespace {

constexpr const char *SR = "DDSServiceRequest";
constexpr const char *GM = "[ParticipantGenericMessage]";
const MIGRtpsGuid kGuid = {{0x0A0B0C0Du, 2, 3}, 0x000001C1u};

const PRESPsServiceBuiltinChannelForwarder &fw() { return DDS_BuiltinChannelForwarder; }

TEST(BuiltinChannelForwarder, TableHoldsTheSixOperationsInSlotOrder) {
  EXPECT_EQ(fw().createSample, &DDS_BuiltinChannelForwarder_create_sample);
  EXPECT_EQ(fw().deleteSample, &DDS_BuiltinChannelForwarder_delete_sample);
  EXPECT_EQ(fw().transformSampleFromPres, &DDS_BuiltinChannelForwarder_transform_sample_from_pres);
  EXPECT_EQ(fw().returnSampleLoan, &DDS_BuiltinChannelForwarder_return_sample_loan);
  EXPECT_EQ(fw().transformSampleToPres, &DDS_BuiltinChannelForwarder_transform_sample_to_pres);
  EXPECT_EQ(fw().returnPresSampleLoan, &DDS_BuiltinChannelForwarder_return_pres_sample_loan);
  ApiLogCapture log;
  EXPECT_EQ(PRESPsServiceBuiltinChannelForwarder_isValid(&fw()), 1);
}

TEST(BuiltinChannelForwarder, MessageKindsComeFromTheExactClassId) {
  const struct {
    const char *classId;
    int32_t kind;
  } cases[] = {{"dds.sec.auth", 1},
               {"com.qex.sec.auth.request", 2},
               {"dds.sec.participant_crypto_tokens", 3},
               {"dds.sec.datawriter_crypto_tokens", 4},
               {"dds.sec.datareader_crypto_tokens", 5},
               {"dds.sec.auth ", 0},
               {"DDS.SEC.AUTH", 0},
               {"dds.sec.", 0},
               {"", 0},
               {nullptr, 0}};
  for (const auto &c : cases) {
    EXPECT_EQ(DDS_ParticipantGenericMessage_get_kindI(c.classId), c.kind) << (c.classId ? c.classId : "null");
  }
}

// The locator-reachability column: every operation reaches the plug-in, which does real work.
TEST(BuiltinChannelForwarder, LocatorReachabilityColumnReachesThePlugin) {
  auto *request = static_cast<DDS_ServiceRequest *>(fw().createSample(SR, 2, nullptr, &kGuid));
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->service_id, 2);
  QEXNetioLocatorInlineList node{};
  node.locator.kind = 1;
  node.locator.port = 7410;
  node.locator.address.network_ordered_value[12] = 10;
  node.locator.address.network_ordered_value[15] = 5;
  REDAInlineList list{};
  REDAInlineList_init(&list);
  REDAInlineList_addNodeToBackEA(&list, &node.node);
  ASSERT_EQ(fw().transformSampleFromPres(SR, 2, nullptr, request, &list), 1);
  EXPECT_EQ(DDS_OctetSeq_get_length(&request->request_body), 48);

  REDAFastBufferPool *pool = REDAFastBufferPool_new(sizeof(QEXNetioLocatorInlineList),
                                                    alignof(QEXNetioLocatorInlineList), &REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT);
  ASSERT_NE(pool, nullptr);
  PRESLocatorReachabilitySample pres{};
  REDAInlineList_init(&pres.reachableLocatorList.list);
  ASSERT_EQ(fw().transformSampleToPres(SR, 2, pool, &pres, request), 1);
  ASSERT_NE(REDAInlineList_getFirst(&pres.reachableLocatorList.list), nullptr);
  EXPECT_EQ(pres.participantGuid.prefix.hostId, kGuid.prefix.hostId);
  EXPECT_EQ(fw().returnPresSampleLoan(SR, 2, pool, &pres), 1);
  EXPECT_EQ(REDAInlineList_getFirst(&pres.reachableLocatorList.list), nullptr);
  REDAFastBufferPool_delete(pool);
  fw().deleteSample(SR, 2, nullptr, request);  // ASan: the request and its body are freed
}

// Service id 1 reaches the topic-query conversions for the two receive operations only.
TEST(BuiltinChannelForwarder, TopicQueryColumnReachesOnlyTheReceiveConversions) {
  DDS_ServiceRequest request;
  request.service_id = 1;
  request.instance_id.value[0] = 0x42;
  // A dispose of a request: no body, so only its GUIDs and handle reach the sample.
  PRESSampleInfo info{};
  info.valid_data = 0;
  PRESTopicQueryDispatchInfo presSample{};
  EXPECT_EQ(fw().transformSampleToPres(SR, 1, &info, &presSample, &request), 1);
  EXPECT_EQ(presSample.syncSequenceNumber, -1);
  MIGRtpsGuid expected{};
  DDS_GUID_copy_to_pres_guid(&request.instance_id, &expected);
  EXPECT_EQ(std::memcmp(&presSample.topicQueryGuid, &expected, sizeof expected), 0);
  EXPECT_EQ(fw().returnPresSampleLoan(SR, 1, nullptr, &presSample), 1);
  ApiLogCapture log;
  EXPECT_EQ(fw().createSample(SR, 1, nullptr, &kGuid), nullptr);
  fw().deleteSample(SR, 1, nullptr, &request);
  int other = 0;
  EXPECT_EQ(fw().transformSampleFromPres(SR, 1, nullptr, &request, &other), 0);
  EXPECT_EQ(log.count("!unexpected service-id"), 3);
}

// Every refused cell, with its message.
TEST(BuiltinChannelForwarder, RefusedCellsLogTheirReason) {
  DDS_ServiceRequest request;
  int presSample = 0;
  const char *const ID = "!unexpected service-id";
  const char *const NAME = "!unexpected channel topic name";
  struct Case {
    const char *what;
    std::function<int()> call;  // the result, 1 for a non-null sample
    const char *message;
  };
  const std::vector<Case> cases = {
      {"create, service id 3", [&] { return fw().createSample(SR, 3, nullptr, &kGuid) != nullptr; }, ID},
      {"create, other channel", [&] { return fw().createSample("DCPSTopic", 2, nullptr, &kGuid) != nullptr; }, NAME},
      {"delete, service id 0", [&] { fw().deleteSample(SR, 0, nullptr, &request); return 0; }, ID},
      {"delete, other channel", [&] { fw().deleteSample("x", -1, nullptr, &request); return 0; }, NAME},
      {"from pres, service id 7", [&] { return fw().transformSampleFromPres(SR, 7, nullptr, &request, &presSample); }, ID},
      {"from pres, other channel", [&] { return fw().transformSampleFromPres("", 2, nullptr, &request, &presSample); }, NAME},
      {"return loan, service request 2", [&] { return fw().returnSampleLoan(SR, 2, nullptr, &request); }, NAME},
      {"return loan, service request 1", [&] { return fw().returnSampleLoan(SR, 1, nullptr, &request); }, NAME},
      {"return loan, generic message", [&] { return fw().returnSampleLoan(GM, 1, nullptr, &request); }, NAME},
      {"return loan, data holder", [&] { return fw().returnSampleLoan(GM, -1, nullptr, &request); }, NAME},
      {"to pres, service id -1", [&] { return fw().transformSampleToPres(SR, -1, nullptr, &presSample, &request); }, ID},
      {"to pres, other channel", [&] { return fw().transformSampleToPres("DDSServiceRequestX", 2, nullptr, &presSample, &request); }, NAME},
      {"return pres, service id 3", [&] { return fw().returnPresSampleLoan(SR, 3, nullptr, &presSample); }, ID},
      {"return pres, generic message", [&] { return fw().returnPresSampleLoan(GM, 1, nullptr, &presSample); }, NAME},
      {"return pres, data holder", [&] { return fw().returnPresSampleLoan(GM, -1, nullptr, &presSample); }, NAME},
      {"return pres, other channel", [&] { return fw().returnPresSampleLoan("ddsservicerequest", 2, nullptr, &presSample); }, NAME},
  };
  for (const Case &c : cases) {
    ApiLogCapture log;
    EXPECT_EQ(c.call(), 0) << c.what;
    EXPECT_EQ(log.count(c.message), 1) << c.what;
    EXPECT_EQ(log.all().size(), 1u) << c.what;
  }
}

TEST(BuiltinChannelForwarder, MissingPointersAreRefusedFirstWithTheirPrecondition) {
  DDS_ServiceRequest request;
  int presSample = 0;
  ApiLogCapture log;
  EXPECT_EQ(fw().createSample(nullptr, 2, nullptr, &kGuid), nullptr);
  fw().deleteSample(nullptr, 2, nullptr, &request);
  EXPECT_EQ(fw().transformSampleFromPres(nullptr, 2, nullptr, &request, &presSample), 0);
  EXPECT_EQ(fw().returnSampleLoan(nullptr, 2, nullptr, &request), 0);
  EXPECT_EQ(fw().transformSampleToPres(nullptr, 2, nullptr, &presSample, &request), 0);
  EXPECT_EQ(fw().returnPresSampleLoan(nullptr, 2, nullptr, &presSample), 0);
  EXPECT_EQ(log.count("channelTopicName == ((void *)0)"), 6);
  fw().deleteSample(SR, 2, nullptr, nullptr);
  EXPECT_EQ(fw().transformSampleFromPres(SR, 2, nullptr, nullptr, &presSample), 0);
  EXPECT_EQ(fw().returnSampleLoan(SR, 2, nullptr, nullptr), 0);
  EXPECT_EQ(fw().transformSampleToPres(SR, 2, nullptr, &presSample, nullptr), 0);
  EXPECT_EQ(log.count("sample == ((void *)0)"), 4);
  EXPECT_EQ(fw().transformSampleFromPres(SR, 2, nullptr, &request, nullptr), 0);
  EXPECT_EQ(fw().transformSampleToPres(SR, 2, nullptr, nullptr, &request), 0);
  EXPECT_EQ(fw().returnPresSampleLoan(SR, 2, nullptr, nullptr), 0);
  EXPECT_EQ(log.count("presSample == ((void *)0)"), 3);
  EXPECT_EQ(log.count("unexpected"), 0);
}

// ---------------------------------------------------------------------------------------------
// The dispatcher, over a participant record whose presentation participant holds one service that
// records what it is handed.
struct Dispatched {
  std::string channel;
  int32_t kind;
  void *value1;
  void *message;
  void *info;
};
std::vector<Dispatched> g_dispatched;
std::vector<int> g_answers;  // what the service answers, in turn (1 when exhausted)

int recordDispatch(PRESService *, void *outValue, const char *channel, int32_t kind, void *value1, void *value2,
                   void *value3, REDAWorker *worker) {
  EXPECT_NE(outValue, nullptr);
  EXPECT_NE(worker, nullptr);
  g_dispatched.push_back({channel, kind, value1, value2, value3});
  const size_t n = g_dispatched.size() - 1;
  return n < g_answers.size() ? g_answers[n] : 1;
}

class GenericMessageDispatcherTest : public ParticipantRecordFixture {
 protected:
  void SetUp() override {
    ParticipantRecordFixture::SetUp();
    tss_ = QEXOsapiThread_getTssFactory();
    ASSERT_NE(tss_, nullptr);
    ASSERT_TRUE(QEXOsapiThread_createKey(&globals_.workerTssKey, tss_));
    globals_.workerFactory = factory_;
    recordGlobals_ = &globals_;
    ASSERT_NE(make(), nullptr);
    service_.ops.dispatchBuiltinChannelSample = &recordDispatch;
    ASSERT_EQ(1, PRESParticipant_assertService(me_.get(), 1, service_.service(), worker_));
    g_dispatched.clear();
    g_answers.clear();
  }
  void TearDown() override {
    PRESParticipant_removeService(me_.get(), nullptr, 1, worker_);
    auto *w = static_cast<REDAWorker *>(QEXOsapiThread_getTssValue(globals_.workerTssKey));
    if (w != nullptr) {
      QEXOsapiThread_setTssValue(globals_.workerTssKey, nullptr);
      REDAWorkerFactory_destroyWorker(factory_, w);
    }
    QEXOsapiThread_deleteKey(tss_, globals_.workerTssKey);
    QEXOsapiThread_deleteTssFactory(tss_);
    ParticipantRecordFixture::TearDown();
  }
  // count messages with the class ids given (cycled) and infos whose valid_data are given.
  void fill(const std::vector<const char *> &classIds, const std::vector<int> &valid) {
    ASSERT_TRUE(DDS_ParticipantGenericMessageSeq_ensure_length(&messages_, static_cast<DDS_Long>(classIds.size()),
                                                              static_cast<DDS_Long>(classIds.size())));
    for (size_t i = 0; i < classIds.size(); ++i) {
      DDS_ParticipantGenericMessage *m = DDS_ParticipantGenericMessageSeq_get_reference(&messages_, static_cast<DDS_Long>(i));
      DDS_String_free(m->message_class_id);
      m->message_class_id = classIds[i] != nullptr ? DDS_String_dup(classIds[i]) : nullptr;
    }
    ASSERT_TRUE(DDS_SampleInfoSeq_ensure_length(&infos_, static_cast<DDS_Long>(valid.size()),
                                                static_cast<DDS_Long>(valid.size())));
    for (size_t i = 0; i < valid.size(); ++i) {
      DDS_SampleInfoSeq_get_reference(&infos_, static_cast<DDS_Long>(i))->valid_data = static_cast<uint8_t>(valid[i]);
    }
  }
  DDS_Boolean dispatch() {
    return DDS_DomainParticipantGenericMessageDispatcher_dispatchSample(participant_, nullptr, &messages_, &infos_);
  }

  QEXOsapiThreadTssFactory *tss_ = nullptr;
  DDS_DomainParticipantGlobals globals_{};
  std::vector<std::string> journal_;
  RecordingPubSubService service_{"ps", &journal_};
  DDS_ParticipantGenericMessageSeq messages_;
  DDS_SampleInfoSeq infos_;
};

TEST_F(GenericMessageDispatcherTest, EachValidMessageGoesToThePresentationParticipantUnderItsKind) {
  fill({"dds.sec.auth", "com.qex.sec.auth.request", "dds.sec.participant_crypto_tokens",
        "dds.sec.datawriter_crypto_tokens", "dds.sec.datareader_crypto_tokens", "vendor.other", "dds.sec.auth"},
       {1, 1, 1, 1, 1, 1, 0});
  EXPECT_EQ(dispatch(), DDS_BOOLEAN_TRUE);
  ASSERT_EQ(g_dispatched.size(), 6u);  // the last has no valid data
  for (size_t i = 0; i < g_dispatched.size(); ++i) {
    EXPECT_EQ(g_dispatched[i].channel, GM) << i;
    EXPECT_EQ(g_dispatched[i].kind, i < 5 ? static_cast<int32_t>(i + 1) : 0) << i;
    EXPECT_EQ(g_dispatched[i].value1, nullptr) << i;
    EXPECT_EQ(g_dispatched[i].message, DDS_ParticipantGenericMessageSeq_get_reference(&messages_, static_cast<DDS_Long>(i)));
    EXPECT_EQ(g_dispatched[i].info, DDS_SampleInfoSeq_get_reference(&infos_, static_cast<DDS_Long>(i)));
  }
}

// Any failed dispatch fails the batch, wherever it stands, and does not stop the others.
TEST_F(GenericMessageDispatcherTest, AnyFailedDispatchFailsTheBatchWithoutStoppingIt) {
  ApiLogCapture log;
  fill({"dds.sec.auth", "dds.sec.auth", "dds.sec.auth"}, {1, 1, 1});
  const struct {
    std::vector<int> answers;
    DDS_Boolean result;
  } cases[] = {{{0, 1, 1}, DDS_BOOLEAN_FALSE},
               {{1, 0, 1}, DDS_BOOLEAN_FALSE},
               {{1, 1, 0}, DDS_BOOLEAN_FALSE},
               {{0, 0, 0}, DDS_BOOLEAN_FALSE},
               {{1, 1, 1}, DDS_BOOLEAN_TRUE}};
  for (const auto &c : cases) {
    g_dispatched.clear();
    g_answers = c.answers;
    EXPECT_EQ(dispatch(), c.result) << c.answers[0] << c.answers[1] << c.answers[2];
    EXPECT_EQ(g_dispatched.size(), 3u);
  }
  // A skipped sample after the failure leaves the failure standing.
  fill({"dds.sec.auth", "dds.sec.auth"}, {1, 0});
  g_dispatched.clear();
  g_answers = {0};
  EXPECT_EQ(dispatch(), DDS_BOOLEAN_FALSE);
  EXPECT_EQ(g_dispatched.size(), 1u);
}

TEST_F(GenericMessageDispatcherTest, NothingToDispatchIsTrue) {
  EXPECT_EQ(dispatch(), DDS_BOOLEAN_TRUE);
  fill({"dds.sec.auth", "x"}, {0, 0});
  EXPECT_EQ(dispatch(), DDS_BOOLEAN_TRUE);
  EXPECT_TRUE(g_dispatched.empty());
}

TEST_F(GenericMessageDispatcherTest, MissingPiecesFailWithTheirMessage) {
  ApiLogCapture log;
  EXPECT_EQ(DDS_DomainParticipantGenericMessageDispatcher_dispatchSample(nullptr, nullptr, &messages_, &infos_),
            DDS_BOOLEAN_FALSE);
  EXPECT_TRUE(log.contains("self == ((void *)0)"));
  EXPECT_EQ(DDS_DomainParticipantGenericMessageDispatcher_dispatchSample(participant_, nullptr, nullptr, &infos_),
            DDS_BOOLEAN_FALSE);
  EXPECT_TRUE(log.contains("messages == ((void *)0)"));
  EXPECT_EQ(DDS_DomainParticipantGenericMessageDispatcher_dispatchSample(participant_, nullptr, &messages_, nullptr),
            DDS_BOOLEAN_FALSE);
  EXPECT_TRUE(log.contains("infos == ((void *)0)"));

  // More messages than infos: the first goes, the second has no info.
  fill({"dds.sec.auth", "dds.sec.auth"}, {1});
  EXPECT_EQ(dispatch(), DDS_BOOLEAN_FALSE);
  EXPECT_TRUE(log.contains("ERROR: Failed to get info"));
  EXPECT_EQ(g_dispatched.size(), 1u);

  // No presentation participant.
  fill({"dds.sec.auth"}, {1});
  PRESParticipant *saved = participant_->_presentation._presentationParticipant;
  participant_->_presentation._presentationParticipant = nullptr;
  EXPECT_EQ(dispatch(), DDS_BOOLEAN_FALSE);
  participant_->_presentation._presentationParticipant = saved;
  EXPECT_TRUE(log.contains("ERROR: Failed to get presentation participant"));
  EXPECT_EQ(g_dispatched.size(), 1u);
}

// The generic-message columns reach the security channel's sample plug-ins: data holders under
// -1, messages under every other kind, and the two conversions for any kind.
TEST_F(GenericMessageDispatcherTest, GenericMessageColumnsReachTheSecurityChannelPlugins) {
  REDAFastBufferPool *messages = REDAFastBufferPool_new(
      sizeof(DDS_ParticipantGenericMessage), alignof(DDS_ParticipantGenericMessage), &REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT);
  REDAFastBufferPool *holders = REDAFastBufferPool_new(sizeof(DDS_DataHolder), alignof(DDS_DataHolder),
                                                       &REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT);
  ASSERT_NE(messages, nullptr);
  ASSERT_NE(holders, nullptr);
  PRESParticipantGenericMessagePool pool{me_.get(), messages, holders};
  PRESParticipantGenericMessagePoolAndData poolAndData{&pool, nullptr};
  auto inUse = [](REDAFastBufferPool *p) {
    REDAFastBufferPoolInfo info{};
    REDAFastBufferPool_getInfo(p, &info);
    return info.buffersInUse;
  };

  void *holder = fw().createSample(GM, -1, &poolAndData, nullptr);
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(inUse(holders), 1);
  EXPECT_EQ(inUse(messages), 0);
  fw().deleteSample(GM, -1, &pool, holder);
  EXPECT_EQ(inUse(holders), 0);

  auto *message = static_cast<DDS_ParticipantGenericMessage *>(fw().createSample(GM, 0, &poolAndData, nullptr));
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(inUse(messages), 1);
  EXPECT_EQ(inUse(holders), 0);

  PRESParticipantGenericMessage meta{};
  meta.messageIdentitySource = {{1, 2, 3}, 0x000201C3u};
  meta.messageIdentitySequenceNumber = (int64_t{1} << 32) + 2;
  meta.relatedMessageIdentitySource = {{4, 5, 6}, 0x000201C4u};
  meta.relatedMessageIdentitySequenceNumber = 9;
  ASSERT_EQ(fw().transformSampleFromPres(GM, 4, nullptr, message, &meta), 1);
  EXPECT_EQ(message->message_identity.sequence_number, (int64_t{1} << 32) + 2);
  EXPECT_EQ(message->related_message_identity.sequence_number, 9);
  PRESParticipantGenericMessage back{};
  ASSERT_EQ(fw().transformSampleToPres(GM, 4, nullptr, &back, message), 1);
  EXPECT_EQ(back.messageIdentitySequenceNumber, meta.messageIdentitySequenceNumber);
  EXPECT_EQ(back.messageIdentitySource.prefix.hostId, 1u);
  EXPECT_EQ(back.relatedMessageIdentitySource.objectId, 0x000201C4u);

  fw().deleteSample(GM, 0, &pool, message);
  EXPECT_EQ(inUse(messages), 0);
  REDAFastBufferPool_delete(holders);
  REDAFastBufferPool_delete(messages);
}

}  // namespace
}  // namespace korvane::test
