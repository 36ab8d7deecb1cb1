// The endpoint step of a network-interface change over a real presentation participant and
// service on loopback: every local reader and writer with a function-interface endpoint is
// updated and its property stored again, one whose locators cannot be determined is reported and
// keeps its property, and the endpoints after it are still updated.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "api/domain/domain_participant.h"
#include "api/domain/participant_factory.h"
#include "api/domain/participant_locator_updates.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/data_writer.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_string.h"
#include "presentation/tests/fixtures/participant_pair.h"

namespace korvane::test {
namespace {

class ParticipantLocatorUpdatesPairTest : public ParticipantPairTest {
 protected:
  void SetUp() override {
    ParticipantPairTest::SetUp();
    if (HasFatalFailure()) return;
    enterEmptyProfileDirectory();
    factory_instance_ = DDS_DomainParticipantFactory_get_instance();
    ASSERT_NE(factory_instance_, nullptr);
    DDS_DomainParticipantQos_initialize(&qos_);
    // The function-interface participant over A's presentation participant and service.
    storage_ = std::aligned_alloc(64, REDA_alignSize(sizeof(DDS_DomainParticipant) + 1024, 64));
    ASSERT_NE(storage_, nullptr);
    a_.participant->_parent.userObject = storage_;
    DDS_DomainParticipantConcurrency concurrency{};
    concurrency.tableEA = a_.base->tableEA;
    concurrency.recordEA = a_.recordEa;
    DDS_DomainParticipantDatabase database{};
    DDS_DomainParticipantConfigurator configurator{};
    DDS_DomainParticipantPresentation presentation{};
    presentation._presentationParticipant = a_.participant;
    presentation._cachedWellKnownPorts = DDS_RTPS_WELL_KNOWN_PORTS_DEFAULT;
    DDS_DomainParticipantTrustPlugins trust{};
    record_ = DDS_DomainParticipant_newI(factory_instance_, a_.participant, 0, nullptr,
                                         DDS_DomainParticipantGlobals_get_instanceI(), &concurrency, &database,
                                         &configurator, &presentation, &trust, &qos_);
    ASSERT_NE(record_, nullptr) << log_.text();
    record_->_service._service = a_.service;
  }
  void TearDown() override {
    for (PRESLocalEndpoint *e : endpoints_) e->parent.userObject = nullptr;
    // The groups made here go before the pair's own tear-down, which knows only its last one.
    PRESService *ops = a_.service != nullptr ? a_.ops() : nullptr;
    for (PRESGroup *g : groups_) {
      int failReason = 0;
      EXPECT_EQ(1, ops->destroyAllLocalEndpointsInGroup(ops, &failReason, g, worker_)) << log_.text();
      EXPECT_EQ(1, ops->destroyGroup(ops, &failReason, g, worker_)) << std::hex << failReason << log_.text();
    }
    a_.group = nullptr;
    a_.endpoint = nullptr;
    if (record_ != nullptr) {
      record_->_service._service = nullptr;
      DDS_DomainParticipant_destroyI(record_);
    }
    if (a_.participant != nullptr) a_.participant->_parent.userObject = nullptr;
    std::free(storage_);
    DDS_DomainParticipantQos_finalize(&qos_);
    ParticipantPairTest::TearDown();
    if (factory_instance_ != nullptr) {
      EXPECT_EQ(DDS_DomainParticipantFactory_finalize_instance(), DDS_RETCODE_OK);
    }
  }

  // An enabled endpoint of A in a group of its own, standing for the function-interface endpoint.
  PRESLocalEndpoint *addEndpoint(bool writer, void *ddsEndpoint) {
    PRESLocalEndpoint *e = writer ? createPairWriter(nullptr, &a_) : createPairReader(nullptr, nullptr, &a_);
    if (e == nullptr) return nullptr;
    enableSideEndpoints(&a_);
    e->parent.userObject = ddsEndpoint;
    endpoints_.push_back(e);
    groups_.push_back(a_.group);
    return e;
  }
  // How often the service told discovery that the endpoint's property changed.
  int changes(PRESLocalEndpoint *e) {
    int n = 0;
    const MIGRtpsGuid &guid = e->parent.guid;
    for (const auto &c : a_.configListener.calls) {
      n += c.slot == "changed" && c.guid.objectId == guid.objectId ? 1 : 0;
    }
    return n;
  }

  DDS_DomainParticipantFactory *factory_instance_ = nullptr;
  DDS_DomainParticipantQos qos_;
  void *storage_ = nullptr;
  DDS_DomainParticipant *record_ = nullptr;
  std::vector<PRESLocalEndpoint *> endpoints_;
  std::vector<PRESGroup *> groups_;
};

// A multicast setting no installed transport serves: its locators cannot be determined.
void giveUnservedMulticast(DDS_DataReader *reader) {
  ASSERT_TRUE(DDS_TransportMulticastSettingsSeq_ensure_length(&reader->_multicast.value, 1, 1));
  DDS_TransportMulticastSettings_t &s = reader->_multicast.value[0];
  ASSERT_NE(DDS_String_replace(&s.receive_address, "239.255.1.2"), nullptr);
  ASSERT_TRUE(DDS_StringSeq_ensure_length(&s.transports, 1, 1));
  ASSERT_NE(DDS_String_replace(&s.transports[0], "nothing.here"), nullptr);
}

TEST_F(ParticipantLocatorUpdatesPairTest, OneFailingReaderDoesNotKeepTheOthersOnTheirOldLocators) {
  DDS_DataReader failing;
  DDS_DataReader plain;
  DDS_DataWriter writer;
  giveUnservedMulticast(&failing);
  if (HasFatalFailure()) return;
  // Readers are updated before writers: the writer comes after the failing reader whatever the
  // readers' order.
  PRESLocalEndpoint *r1 = addEndpoint(false, &failing);
  PRESLocalEndpoint *r2 = addEndpoint(false, &plain);
  PRESLocalEndpoint *w = addEndpoint(true, &writer);
  // A reader without a function-interface endpoint is passed over.
  PRESLocalEndpoint *bare = addEndpoint(false, nullptr);
  ASSERT_TRUE(r1 != nullptr && r2 != nullptr && w != nullptr && bare != nullptr) << log_.text();
  const int before1 = changes(r1), before2 = changes(r2), beforeW = changes(w), beforeBare = changes(bare);

  ApiLogCapture log;
  const DDS_Long result = DDS_DomainParticipant_update_local_endpoint_locatorsI(record_, worker_);
  EXPECT_EQ(result, DDS_RETCODE_ERROR) << "the first failure is the result";
  EXPECT_EQ(log.count("DDS_DomainParticipant_update_local_reader_locatorsI:!determine multicast transport locators"), 1) << ::testing::PrintToString(log.all());
  EXPECT_EQ(log.count("Failed to update locators: reader locators"), 1) << ::testing::PrintToString(log.all());
  EXPECT_EQ(changes(r1), before1) << "the failing reader keeps its property";
  EXPECT_EQ(changes(r2), before2 + 1) << "the reader after it is still updated";
  EXPECT_EQ(changes(w), beforeW + 1) << "and so is every writer";
  EXPECT_EQ(changes(bare), beforeBare);

  // With the failing setting gone every endpoint is updated and the result is 0.
  DDS_TransportMulticastQosPolicy_finalize(&failing._multicast);
  DDS_TransportMulticastQosPolicy_initialize(&failing._multicast);
  EXPECT_EQ(DDS_DomainParticipant_update_local_endpoint_locatorsI(record_, worker_), 0) << log.text();
  EXPECT_EQ(changes(r1), before1 + 1);
  EXPECT_EQ(changes(r2), before2 + 2);
  EXPECT_EQ(changes(w), beforeW + 2);
}

}  // namespace
}  // namespace korvane::test
