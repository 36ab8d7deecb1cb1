// Two participants of one process with the test security suite ("alice" and "bob") find each
// other on loopback, authenticate each other through the handshake and deliver ten LotState
// samples on "SecureLots"; the suite's access control refuses "DeniedLots", whose writer and reader
// never match. A participant named "mallory" is refused by the other's identity check: nothing of
// it matches. No marker of the suite's identity, key and password properties or of its tokens
// appears in the log.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/builtin/builtin_entities.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/secure_participant_fixture.h"
#include "api/tests/fixtures/forged_generic_message.h"
#include "api/tests/fixtures/lot_samples.h"
#include "api/tests/types/lot_state_type.h"
#include "api/pubsub/data_writer_write.h"
#include "korvane/dds.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_data_writer.h"
#include "korvane/dds_data_writer_matched.h"
#include "korvane/dds_generic_message_endpoints.h"
#include "korvane/dds_logger.h"
#include "korvane/dds_publisher.h"
#include "korvane/dds_sample_info_seq.h"
#include "korvane/dds_string.h"
#include "korvane/dds_subscriber.h"
#include "korvane/presentation/value_types.h"
#include "presentation/participant/participant_config.h"
#include "presentation/pres_log.h"

namespace korvane::test {
namespace {

constexpr const char *kKeyMarker = "KEY-MARKER-5f1e";
constexpr const char *kPasswordMarker = "PASSWORD-MARKER-77c2";
constexpr const char *kTokenMarker = "TOKEN-MARKER-a93d";

class SecureExchangeTest : public SecureParticipantTest {
 protected:
  void SetUp() override {
    SecureParticipantTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(findPeersOnLoopback(&qos_, 300000000));
    // The suite offers no signature checks: this deployment turns them off.
    addTestParticipantProperty(&qos_, "dds.participant.discovery_config.disable_signature_validation", "true");
    addTestParticipantProperty(&qos_, "com.qex.serv.sec.private_key", kKeyMarker);
    addTestParticipantProperty(&qos_, "com.qex.serv.sec.password", kPasswordMarker);
    control_->matchRemoteParticipants = 1;
    std::snprintf(control_->tokenMarker, sizeof control_->tokenMarker, "%s", kTokenMarker);
  }

  // Every log line from here on (any thread) goes to a file as well as being captured: the
  // participants' logger takes the output over once they exist.
  void captureLog() {
    capture_ = std::make_unique<ApiLogCapture>();
    logFile_ = std::tmpfile();
    ASSERT_NE(logFile_, nullptr);
    ASSERT_TRUE(ZOVA_Config_Logger_set_output_file(ZOVA_Config_Logger_get_instance(), logFile_));
  }
  std::string logText() {
    std::string text = capture_ != nullptr ? capture_->text() : "";
    if (logFile_ != nullptr) {
      std::fflush(logFile_);
      std::rewind(logFile_);
      char chunk[4096];
      size_t n;
      while ((n = std::fread(chunk, 1, sizeof chunk, logFile_)) > 0) text.append(chunk, n);
      std::fseek(logFile_, 0, SEEK_END);
    }
    return text;
  }
  void TearDown() override {
    for (DDS_DomainParticipant *p : participants_) {
      EXPECT_EQ(DDS_DomainParticipant_delete_contained_entities(p), DDS_RETCODE_OK);
    }
    SecureParticipantTest::TearDown();
    if (logFile_ != nullptr) {
      EXPECT_TRUE(ZOVA_Config_Logger_set_output_file(ZOVA_Config_Logger_get_instance(), nullptr));
      std::fclose(logFile_);
    }
    capture_.reset();
  }
  std::unique_ptr<ApiLogCapture> capture_;
  FILE *logFile_ = nullptr;

  // An enabled participant of identity name with LotState registered.
  DDS_DomainParticipant *participant(const char *name) {
    addTestParticipantProperty(&qos_, "com.qex.serv.sec.identity", name);
    DDS_DomainParticipant *p = make();
    if (p == nullptr) return nullptr;
    EXPECT_EQ(LotStateTypeSupport_register_type(p, nullptr), DDS_RETCODE_OK);
    EXPECT_EQ(enable(p), DDS_RETCODE_OK);
    return p;
  }
  static DDS_Topic *topic(DDS_DomainParticipant *p, const char *name) {
    return DDS_DomainParticipant_create_topic(p, name, LotStateTypeSupport_get_type_name(), &DDS_TOPIC_QOS_DEFAULT,
                                              nullptr, DDS_STATUS_MASK_NONE);
  }
  static DDS_DataWriter *writer(DDS_DomainParticipant *p, const char *topicName) {
    DDS_Publisher *publisher =
        DDS_DomainParticipant_create_publisher(p, &DDS_PUBLISHER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
    DDS_Topic *t = topic(p, topicName);
    if (publisher == nullptr || t == nullptr) return nullptr;
    DDS_DataWriterQos qos;
    DDS_DataWriterQos_initialize(&qos);
    DDS_DataWriter *w = nullptr;
    if (DDS_Publisher_get_default_datawriter_qos(publisher, &qos) == DDS_RETCODE_OK) {
      qos.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
      qos.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
      w = DDS_Publisher_create_datawriter(publisher, t, &qos, nullptr, DDS_STATUS_MASK_NONE);
    }
    DDS_DataWriterQos_finalize(&qos);
    return w;
  }
  static DDS_DataReader *reader(DDS_DomainParticipant *p, const char *topicName) {
    DDS_Subscriber *subscriber =
        DDS_DomainParticipant_create_subscriber(p, &DDS_SUBSCRIBER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
    DDS_Topic *t = topic(p, topicName);
    if (subscriber == nullptr || t == nullptr) return nullptr;
    DDS_DataReaderQos qos;
    DDS_DataReaderQos_initialize(&qos);
    DDS_DataReader *r = nullptr;
    if (DDS_Subscriber_get_default_datareader_qos(subscriber, &qos) == DDS_RETCODE_OK) {
      qos.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
      qos.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
      r = DDS_Subscriber_create_datareader(subscriber, DDS_Topic_as_topicdescription(t), &qos, nullptr, DDS_STATUS_MASK_NONE);
    }
    DDS_DataReaderQos_finalize(&qos);
    return r;
  }
  static int matchedReaders(DDS_DataWriter *w) {
    DDS_PublicationMatchedStatus s;
    return DDS_DataWriter_get_publication_matched_status(w, &s) == DDS_RETCODE_OK ? s.current_count : -1;
  }
  static int matchedWriters(DDS_DataReader *r) {
    DDS_SubscriptionMatchedStatus s;
    return DDS_DataReader_get_subscription_matched_status(r, &s) == DDS_RETCODE_OK ? s.current_count : -1;
  }
  static bool waitFor(const std::function<bool()> &done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }
  // Takes what the reader holds; the lot ids taken are appended to ids.
  static void takeLots(DDS_DataReader *r, std::vector<int> *ids) {
    takeValidLots(r, [&](const LotState &lot) { ids->push_back(lot.lotID); });
  }
  static void expectNoSecret(const std::string &log) {
    for (const char *marker : {kKeyMarker, kPasswordMarker, kTokenMarker}) {
      EXPECT_EQ(log.find(marker), std::string::npos) << marker << " in the log";
    }
  }
};

TEST_F(SecureExchangeTest, AliceAndBobAuthenticateAndDeliverTenLotsOnlyOnTheAllowedTopic) {
  control_->participantFlags[2] = 1;  // RTPS messages protected
  ASSERT_NO_FATAL_FAILURE(captureLog());
  DDS_DomainParticipant *alice = participant("alice");
  DDS_DomainParticipant *bob = participant("bob");
  ASSERT_NE(alice, nullptr);
  ASSERT_NE(bob, nullptr);
  DDS_DataWriter *secure = writer(alice, "SecureLots");
  DDS_DataWriter *denied = writer(alice, "DeniedLots");
  DDS_DataReader *secureReader = reader(bob, "SecureLots");
  DDS_DataReader *deniedReader = reader(bob, "DeniedLots");
  ASSERT_NE(secure, nullptr);
  ASSERT_NE(denied, nullptr);
  ASSERT_NE(secureReader, nullptr);
  ASSERT_NE(deniedReader, nullptr);
  ASSERT_TRUE(waitFor([&] { return matchedReaders(secure) == 1 && matchedWriters(secureReader) == 1; },
                      std::chrono::seconds(20)))
      << "authenticated: " << seen(control_->authenticated) << " refused: " << seen(control_->refusedIdentities)
      << " messages encoded/decoded/refused: " << seen(control_->messagesEncoded) << "/" << seen(control_->messagesDecoded) << "/"
      << seen(control_->messagesRefused) << " crypto tokens made/received: " << seen(control_->cryptoTokensMade) << "/"
      << seen(control_->cryptoTokensReceived) << "\n"
      << logText();
  EXPECT_EQ(seen(control_->authenticated), 2) << "each side ends its handshake once";
  EXPECT_EQ(seen(control_->refusedIdentities), 0);
  // Each side made its participant crypto tokens and received the other's.
  EXPECT_TRUE(waitFor([&] { return seen(control_->cryptoTokensReceived) >= 2; }, std::chrono::seconds(10)));
  EXPECT_EQ(seen(control_->cryptoTokensMade), 2);

  LotState lot;
  ASSERT_TRUE(LotState_initialize(&lot));
  DDS_String_replace(&lot.recipe, "DARK_70");
  for (int id = 1; id <= 10; ++id) {
    lot.lotID = id;
    ASSERT_EQ(DDS_DataWriter_write_untyped_generalI(secure, nullptr, nullptr, &lot, &DDS_HANDLE_NIL), DDS_RETCODE_OK);
    ASSERT_EQ(DDS_DataWriter_write_untyped_generalI(denied, nullptr, nullptr, &lot, &DDS_HANDLE_NIL), DDS_RETCODE_OK);
  }
  std::vector<int> ids;
  EXPECT_TRUE(waitFor(
      [&] {
        takeLots(secureReader, &ids);
        return ids.size() >= 10;
      },
      std::chrono::seconds(10)));
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  // Every payload went through the suite's transform both ways.
  EXPECT_GE(seen(control_->payloadsEncoded), 10);
  EXPECT_GE(seen(control_->payloadsDecoded), 10);
  // The RTPS messages between the two went protected and came back whole.
  EXPECT_GT(seen(control_->messagesEncoded), 0);
  EXPECT_GT(seen(control_->messagesDecoded), 0);
  EXPECT_EQ(seen(control_->messagesRefused), 0);

  // A payload the reader's suite refuses is dropped with the remote status line; the next arrives.
  store(control_->refusePayloads, 1);
  for (int id = 11; id <= 12; ++id) {
    lot.lotID = id;
    ASSERT_EQ(DDS_DataWriter_write_untyped_generalI(secure, nullptr, nullptr, &lot, &DDS_HANDLE_NIL), DDS_RETCODE_OK);
  }
  LotState_finalize(&lot);
  ids.clear();
  EXPECT_TRUE(waitFor(
      [&] {
        takeLots(secureReader, &ids);
        return !ids.empty();
      },
      std::chrono::seconds(10)));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  takeLots(secureReader, &ids);
  EXPECT_EQ(ids, (std::vector<int>{12}));
  EXPECT_EQ(seen(control_->refusePayloads), 0);
  EXPECT_NE(logText().find("transform_incoming_serialized_data"), std::string::npos) << logText();

  // The denied topic's remote endpoints were refused on both sides, and nothing arrived.
  EXPECT_GE(seen(control_->deniedEndpoints), 2);
  EXPECT_EQ(matchedReaders(denied), 0);
  EXPECT_EQ(matchedWriters(deniedReader), 0);
  std::vector<int> deniedIds;
  takeLots(deniedReader, &deniedIds);
  EXPECT_TRUE(deniedIds.empty());
  expectNoSecret(logText());
}

TEST_F(SecureExchangeTest, MalloryIsRefusedAndNothingOfItMatches) {
  ASSERT_NO_FATAL_FAILURE(captureLog());
  DDS_DomainParticipant *alice = participant("alice");
  DDS_DomainParticipant *mallory = participant("mallory");
  ASSERT_NE(alice, nullptr);
  ASSERT_NE(mallory, nullptr);
  DDS_DataWriter *secure = writer(alice, "SecureLots");
  DDS_DataReader *secureReader = reader(mallory, "SecureLots");
  ASSERT_NE(secure, nullptr);
  ASSERT_NE(secureReader, nullptr);
  // Alice refuses mallory's identity (mallory trusts alice, but no handshake can begin).
  ASSERT_TRUE(waitFor([&] { return seen(control_->refusedIdentities) >= 1; }, std::chrono::seconds(10))) << logText();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_EQ(seen(control_->authenticated), 0);
  EXPECT_EQ(matchedReaders(secure), 0);
  EXPECT_EQ(matchedWriters(secureReader), 0);
  EXPECT_NE(logText().find("get pre-authenticated remote participant security state"), std::string::npos)
      << logText();
  expectNoSecret(logText());
}

// The suite offers no check of a peer's signed data or trusted state: without the switch that
// turns signature validation off, the handshakes end but neither side authorizes the other.
TEST_F(SecureExchangeTest, WithoutTheSignatureSwitchTheSuiteAuthorizesNobody) {
  addTestParticipantProperty(&qos_, "dds.participant.discovery_config.disable_signature_validation", "false");
  ASSERT_NO_FATAL_FAILURE(captureLog());
  DDS_DomainParticipant *alice = participant("alice");
  DDS_DomainParticipant *bob = participant("bob");
  ASSERT_NE(alice, nullptr);
  ASSERT_NE(bob, nullptr);
  DDS_DataWriter *secure = writer(alice, "SecureLots");
  DDS_DataReader *secureReader = reader(bob, "SecureLots");
  ASSERT_NE(secure, nullptr);
  ASSERT_NE(secureReader, nullptr);
  ASSERT_TRUE(waitFor([&] { return seen(control_->authenticated) >= 2; }, std::chrono::seconds(10))) << logText();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_EQ(matchedReaders(secure), 0);
  EXPECT_EQ(matchedWriters(secureReader), 0);
  expectNoSecret(logText());
}

// A participant without a suite (C) beside alice, who protects no RTPS messages: without the
// allowance it is never admitted and nothing matches; with alice's suite allowing unauthenticated
// participants it is admitted, but its "SecureLots" endpoints (protected payloads) never match,
// while "OpenLots" (no protection) delivers 10 samples.
TEST_F(SecureExchangeTest, AnUnauthenticatedPeerMatchesOnlyUnprotectedTopicsAndOnlyWhenAllowed) {
  for (const bool allowed : {false, true}) {
    SCOPED_TRACE(allowed ? "allowed" : "not allowed");
    control_->participantFlags[0] = allowed ? 1 : 0;  // allow_unauthenticated_participants
    ASSERT_NO_FATAL_FAILURE(captureLog());
    DDS_DomainParticipant *alice = participant("alice");
    ASSERT_NE(alice, nullptr);
    // C: the same participant QoS without the suite.
    DDS_DomainParticipantQos plain;
    DDS_DomainParticipantQos_initialize(&plain);
    ASSERT_EQ(DDS_DomainParticipantQos_copy(&plain, &qos_), DDS_RETCODE_OK);
    for (const char *name : {"com.qex.serv.load_plugin", "com.qex.serv.sec.library", "com.qex.serv.sec.create_function"}) {
      ASSERT_EQ(DDS_PropertyQosPolicyHelper_remove_property(&plain.property, name), DDS_RETCODE_OK);
    }
    DDS_DomainParticipant *carol =
        DDS_DomainParticipantFactory_create_participant(factory_, 0, &plain, nullptr, DDS_STATUS_MASK_NONE);
    DDS_DomainParticipantQos_finalize(&plain);
    ASSERT_NE(carol, nullptr);
    participants_.push_back(carol);
    ASSERT_EQ(LotStateTypeSupport_register_type(carol, nullptr), DDS_RETCODE_OK);
    ASSERT_EQ(enable(carol), DDS_RETCODE_OK);
    DDS_DataWriter *secure = writer(alice, "SecureLots");
    DDS_DataWriter *open = writer(alice, "OpenLots");
    DDS_DataReader *secureReader = reader(carol, "SecureLots");
    DDS_DataReader *openReader = reader(carol, "OpenLots");
    ASSERT_NE(secure, nullptr);
    ASSERT_NE(open, nullptr);
    ASSERT_NE(secureReader, nullptr);
    ASSERT_NE(openReader, nullptr);
    const bool openMatched = waitFor([&] { return matchedReaders(open) == 1 && matchedWriters(openReader) == 1; },
                                     std::chrono::seconds(allowed ? 20 : 5));
    EXPECT_EQ(openMatched, allowed) << logText();
    EXPECT_EQ(matchedReaders(secure), 0);
    EXPECT_EQ(matchedWriters(secureReader), 0);
    LotState lot;
    ASSERT_TRUE(LotState_initialize(&lot));
    DDS_String_replace(&lot.recipe, "MILK_35");
    for (int id = 1; id <= 10; ++id) {
      lot.lotID = id;
      ASSERT_EQ(DDS_DataWriter_write_untyped_generalI(open, nullptr, nullptr, &lot, &DDS_HANDLE_NIL), DDS_RETCODE_OK);
      ASSERT_EQ(DDS_DataWriter_write_untyped_generalI(secure, nullptr, nullptr, &lot, &DDS_HANDLE_NIL),
                DDS_RETCODE_OK);
    }
    LotState_finalize(&lot);
    std::vector<int> ids, secureIds;
    if (allowed) {
      EXPECT_TRUE(waitFor(
          [&] {
            takeLots(openReader, &ids);
            return ids.size() >= 10;
          },
          std::chrono::seconds(10)));
      EXPECT_EQ(ids.size(), 10u);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      takeLots(openReader, &ids);
      EXPECT_TRUE(ids.empty());
    }
    takeLots(secureReader, &secureIds);
    EXPECT_TRUE(secureIds.empty());
    EXPECT_EQ(seen(control_->authenticated), 0);
    expectNoSecret(logText());
    for (DDS_DomainParticipant *p : participants_) {
      EXPECT_EQ(DDS_DomainParticipant_delete_contained_entities(p), DDS_RETCODE_OK);
      EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, p), DDS_RETCODE_OK);
    }
    participants_.clear();
    EXPECT_TRUE(ZOVA_Config_Logger_set_output_file(ZOVA_Config_Logger_get_instance(), nullptr));
    std::fclose(logFile_);
    logFile_ = nullptr;
  }
}

// The generic-message readers' listener with nothing to take: it logs the failed take once, calls
// no dispatch and leaves the reader as it was (its next take is an ordinary NO_DATA); the other
// callbacks do nothing. (With messages, the exchange tests above run through it.)
TEST_F(SecureExchangeTest, TheGenericMessageListenerLogsAnEmptyTakeOnce) {
  DDS_DomainParticipant *alice = participant("alice");
  ASSERT_NE(alice, nullptr);
  for (const char *topicName : {"DCPSParticipantStatelessMessage", "DCPSParticipantVolatileMessageSecure"}) {
    SCOPED_TRACE(topicName);
    DDS_DataReader *reader = DDS_Builtin_lookup_datareaderI(&alice->_builtin, topicName);
    ASSERT_NE(reader, nullptr);
    {
      ApiLogCapture log;
      ASSERT_NE(DDS_ParticipantGenericMessageListener.on_data_available, nullptr);
      DDS_ParticipantGenericMessageListener.on_data_available(nullptr, reader);
      EXPECT_EQ(log.count("DDS_ParticipantGenericMessageListener_onDataAvailable:!take"), 1) << log.text();
      EXPECT_EQ(log.count("return loan"), 0) << log.text();
      EXPECT_EQ(log.count("dispatch participant generic message"), 0) << log.text();
    }
    DDS_ParticipantGenericMessageDataReader *typed = DDS_ParticipantGenericMessageDataReader_narrow(reader);
    ASSERT_NE(typed, nullptr);
    DDS_ParticipantGenericMessageSeq messages;
    DDS_SampleInfoSeq infos;
    EXPECT_EQ(DDS_ParticipantGenericMessageDataReader_take(typed, &messages, &infos, DDS_LENGTH_UNLIMITED,
                                                           DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE,
                                                           DDS_ANY_INSTANCE_STATE),
              DDS_RETCODE_NO_DATA);
  }
  ApiLogCapture log;
  DDS_ParticipantGenericMessageListener.on_subscription_matched(nullptr, nullptr, nullptr);
  DDS_ParticipantGenericMessageListener.on_sample_lost(nullptr, nullptr, nullptr);
  DDS_ParticipantGenericMessageListener.on_requested_deadline_missed(nullptr, nullptr, nullptr);
  EXPECT_TRUE(log.all().empty()) << log.text();
}

// A third participant, "carol", authenticated like the others, writes hostile messages to alice on
// its built-in generic-message writers (that road stamps no identity): a handshake with a garbage
// token, one whose source names bob, and crypto tokens for an endpoint alice lacks; and, as a raw
// datagram from its prefix, a message of 2^31 data holders. Alice drops each with a logged line;
// bob stays authenticated and matched, the suite's handshake and identity counts stay, and 10 more
// lots reach bob.
TEST_F(SecureExchangeTest, HostileGenericMessagesFromAnAuthenticatedPeerChangeNothing) {
  ASSERT_NO_FATAL_FAILURE(captureLog());
  // The drops are remote-status lines of the presentation layer.
  struct PresentationRemoteStatus {
    uint32_t submodules = 0, levels = 0;
    PresentationRemoteStatus() {
      PRESLog_getBitmaps(&submodules, &levels);
      PRESLog_setBitmaps(0xFFFFFFFFu, levels | QEXLog_LEVEL_ERROR | QEXLog_LEVEL_WARNING | QEXLog_LEVEL_STATUS_REMOTE);
    }
    ~PresentationRemoteStatus() { PRESLog_setBitmaps(submodules, levels); }
  } remoteStatus;
  DDS_DomainParticipant *alice = participant("alice");
  DDS_DomainParticipant *bob = participant("bob");
  DDS_DomainParticipant *carol = participant("carol");
  ASSERT_NE(alice, nullptr);
  ASSERT_NE(bob, nullptr);
  ASSERT_NE(carol, nullptr);
  DDS_DataWriter *secure = writer(alice, "SecureLots");
  DDS_DataReader *secureReader = reader(bob, "SecureLots");
  ASSERT_NE(secure, nullptr);
  ASSERT_NE(secureReader, nullptr);
  // Three pairs, each ending its handshake on both sides.
  ASSERT_TRUE(waitFor([&] { return seen(control_->authenticated) >= 6 && matchedReaders(secure) == 1; },
                      std::chrono::seconds(20)))
      << seen(control_->authenticated) << "\n"
      << logText();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const int32_t authenticatedBefore = seen(control_->authenticated);
  const int32_t handshakesBefore = seen(control_->handshakes);
  const int32_t identitiesBefore = seen(control_->identityHandles);
  const int32_t refusedBefore = seen(control_->refusedIdentities);

  const auto guidOf = [](DDS_DomainParticipant *p) {
    MIGRtpsGuid g{};
    EXPECT_TRUE(PRESParticipant_getGuid(p->_presentation._presentationParticipant, &g));
    DDS_GUID_t out{};
    PRESOctetGuid_fromRtpsGuid(&out, &g);
    return out;
  };
  const DDS_GUID_t aliceGuid = guidOf(alice), bobGuid = guidOf(bob), carolGuid = guidOf(carol);
  // Whether one logged line names participant local as the local one, remote as the remote one
  // and holds text.
  const auto words = [](DDS_DomainParticipant *p) {
    MIGRtpsGuid g{};
    EXPECT_TRUE(PRESParticipant_getGuid(p->_presentation._presentationParticipant, &g));
    char text[64];
    std::snprintf(text, sizeof text, "%x %x %x", g.prefix.hostId, g.prefix.appId, g.prefix.instanceId);
    return std::string(text);
  };
  const auto loggedAt = [&](DDS_DomainParticipant *local, DDS_DomainParticipant *remote, const std::string &text) {
    const std::string all = logText();
    const std::string l = "[Local Participant: " + words(local), r = "[Remote Participant: " + words(remote);
    size_t start = 0;
    while (start < all.size()) {
      size_t end = all.find('\n', start);
      if (end == std::string::npos) end = all.size();
      const std::string line = all.substr(start, end - start);
      if (line.find(l) != std::string::npos && line.find(r) != std::string::npos &&
          line.find(text) != std::string::npos) {
        return true;
      }
      start = end + 1;
    }
    return false;
  };
  const auto send = [&](bool volatileSecure, const char *classId, const DDS_GUID_t &source,
                        const DDS_GUID_t &destinationEndpoint, const char *step,
                        const DDS_GUID_t *sourceEndpoint = nullptr) {
    DDS_DataWriter *w = DDS_Builtin_lookup_datawriterI(
        &carol->_builtin, volatileSecure ? "DCPSParticipantVolatileMessageSecure" : "DCPSParticipantStatelessMessage",
        volatileSecure ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE);
    ASSERT_NE(w, nullptr);
    writeForgedGenericMessage(w, classId, source, aliceGuid, destinationEndpoint, step, sourceEndpoint);
  };
  // A raw datagram from carol's prefix to alice's stateless reader: a generic message whose data
  // holder count is 2^31, which no message of the datagram's size can hold.
  {
    const std::string payload = oversizedHolderCountPayload(carolGuid, aliceGuid);
    std::string datagram("RTPS\x02\x03\x01\x02", 8);
    datagram.append(reinterpret_cast<const char *>(carolGuid.value), 12);
    datagram.push_back(0x15);  // DATA, little endian, with data
    datagram.push_back(0x05);
    const auto length = static_cast<uint16_t>(20 + payload.size());
    datagram.push_back(static_cast<char>(length & 0xFF));
    datagram.push_back(static_cast<char>(length >> 8));
    datagram.append("\x00\x00\x10\x00", 4);                  // extra flags, octets to inline QoS
    datagram.append("\x00\x02\x01\xC4\x00\x02\x01\xC3", 8);  // stateless reader, writer
    datagram.append("\x00\x00\x00\x00\x07\x00\x00\x00", 8);  // sequence number 7
    datagram += payload;
    ASSERT_NO_FATAL_FAILURE(sendToLoopback(datagram, static_cast<uint16_t>(base_ + 10)));  // alice: index 0
  }
  DDS_GUID_t noEndpoint{};
  DDS_GUID_t missingEndpoint = aliceGuid;
  missingEndpoint.value[15] = 0x02;
  missingEndpoint.value[14] = 0x77;
  ASSERT_NO_FATAL_FAILURE(send(false, "dds.sec.auth", carolGuid, noEndpoint, "bogus"));
  ASSERT_NO_FATAL_FAILURE(send(false, "dds.sec.auth", bobGuid, noEndpoint, "final"));
  ASSERT_NO_FATAL_FAILURE(send(true, "dds.sec.datawriter_crypto_tokens", carolGuid, missingEndpoint, nullptr));
  // From one of carol's writers (a keyed user writer's object id) to a reader alice lacks.
  DDS_GUID_t carolWriter = carolGuid, missingReader = aliceGuid;
  const uint8_t writerId[4] = {0x00, 0x00, 0x01, 0x02}, readerId[4] = {0x00, 0x00, 0x77, 0x07};
  std::memcpy(carolWriter.value + 12, writerId, 4);
  std::memcpy(missingReader.value + 12, readerId, 4);
  ASSERT_NO_FATAL_FAILURE(
      send(true, "dds.sec.datawriter_crypto_tokens", carolGuid, missingReader, nullptr, &carolWriter));
  std::this_thread::sleep_for(std::chrono::seconds(1));

  EXPECT_EQ(seen(control_->authenticated), authenticatedBefore);
  EXPECT_EQ(seen(control_->handshakes), handshakesBefore);
  EXPECT_EQ(seen(control_->identityHandles), identitiesBefore);
  EXPECT_EQ(seen(control_->refusedIdentities), refusedBefore);
  EXPECT_EQ(matchedReaders(secure), 1);
  LotState lot;
  ASSERT_TRUE(LotState_initialize(&lot));
  for (int id = 1; id <= 10; ++id) {
    lot.lotID = id;
    ASSERT_EQ(DDS_DataWriter_write_untyped_generalI(secure, nullptr, nullptr, &lot, &DDS_HANDLE_NIL), DDS_RETCODE_OK);
  }
  LotState_finalize(&lot);
  std::vector<int> ids;
  EXPECT_TRUE(waitFor(
      [&] {
        takeLots(secureReader, &ids);
        return ids.size() >= 10;
      },
      std::chrono::seconds(10)));
  EXPECT_EQ(ids.size(), 10u);
  // The datagram with 2^31 data holders is dropped with its line, and the crypto tokens for a
  // missing endpoint are refused with one of their own.
  EXPECT_NE(logText().find("for reader 0x000201C4: serialized sample cannot be read"), std::string::npos)
      << logText();
  EXPECT_TRUE(loggedAt(alice, carol,
                       "security: ignoring crypto tokens whose sender is neither a datawriter nor a datareader"))
      << logText();
  EXPECT_TRUE(loggedAt(alice, carol, "security: destination endpoint of crypto tokens no longer exists"))
      << logText();
  EXPECT_EQ(logText().find("!precondition"), std::string::npos) << logText();
  // The garbage handshake of carol, authenticated already, and the one whose source names bob are
  // each dropped at alice with a line of their own.
  EXPECT_TRUE(loggedAt(alice, carol,
                       "security: ignoring received handshake (already authenticated, no secondary authentication "
                       "in progress)"))
      << logText();
  EXPECT_TRUE(loggedAt(alice, bob, "security: dropped handshake message: its writer belongs to participant " +
                                       words(carol)))
      << logText();
  expectNoSecret(logText());
}

}  // namespace
}  // namespace korvane::test
