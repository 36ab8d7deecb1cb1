// The service-request dispatcher over a participant record made by newI on a real presentation
// participant with a recording service: every request is offered once and in order with its
// sample info, an out-of-resources answer sets the caller's flag and fails the batch without
// stopping it, and a disposed instance whose key cannot be read is skipped.
#include "api/base/service_request_dispatcher.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <vector>

#include "api/domain/domain_participant.h"
#include "api/domain/participant_factory.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_record_fixture.h"
#include "presentation/participant/participant_services.h"
#include "presentation/pres_log.h"
#include "presentation/tests/participant_harness.h"

namespace korvane::test {
namespace {

// A service with every slot the participant asks for; it journals every built-in channel sample
// it is offered and answers as told.
struct RecordingRequestService {
  RecordingPubSubService base{"requests", &journal};  // first: the record's address is the service's
  std::vector<std::string> journal;
  struct Offer {
    std::string channel;
    int32_t kind;
    void *reserved;
    DDS_Long serviceId;
    DDS_GUID_t instanceId;
    const void *info;
  };
  std::vector<Offer> offers;
  // By position of the offer: the fail reason to report (0: none) and whether to succeed.
  std::vector<int> failReasons;
  std::vector<int> results;

  RecordingRequestService() {
    base.ops.dispatchBuiltinChannelSample = [](PRESService *s, void *outValue, const char *channel, int32_t kind,
                                          void *reserved, void *sample, void *info, REDAWorker *) -> int {
      auto *self = reinterpret_cast<RecordingRequestService *>(s);
      const auto *request = static_cast<const DDS_ServiceRequest *>(sample);
      const size_t i = self->offers.size();
      self->offers.push_back({channel, kind, reserved, request->service_id, request->instance_id, info});
      if (i < self->failReasons.size() && self->failReasons[i] != 0) *static_cast<int *>(outValue) = self->failReasons[i];
      return i < self->results.size() ? self->results[i] : 1;
    };
  }
};

class ServiceRequestDispatcherTest : public ParticipantRecordFixture {
 protected:
  ServiceRequestDispatcherTest() { withRemoteTables_ = false; }
  void SetUp() override {
    ParticipantRecordFixture::SetUp();
    DDS_DomainParticipantRequestDispatcher_resetKeyWarningRateI();  // each test sees its first warning
    ASSERT_NE(make(), nullptr);
    // The process's worker factory, which the record's workers come from.
    ASSERT_NE(DDS_DomainParticipantFactory_get_worker_factoryI(factoryInstance_, nullptr), nullptr);
    ASSERT_EQ(1, PRESParticipant_assertService(me_.get(), 1, service_.base.service(), worker_));
  }
  void TearDown() override {
    EXPECT_EQ(1, PRESParticipant_removeService(me_.get(), nullptr, 1, worker_));
    ParticipantRecordFixture::TearDown();
  }

  // Appends a request of service with instance octet 0 set to tag, and its info.
  void add(DDS_Long service, DDS_Octet tag, bool validData = true) {
    const DDS_Long n = DDS_ServiceRequestSeq_get_length(&requests_);
    ASSERT_TRUE(DDS_ServiceRequestSeq_ensure_length(&requests_, n + 1, n + 1));
    ASSERT_TRUE(DDS_SampleInfoSeq_ensure_length(&infos_, n + 1, n + 1));
    DDS_ServiceRequest *r = DDS_ServiceRequestSeq_get_reference(&requests_, n);
    r->service_id = service;
    r->instance_id.value[0] = tag;
    DDS_SampleInfo *info = DDS_SampleInfoSeq_get_reference(&infos_, n);
    info->valid_data = validData ? 1 : 0;
  }

  RecordingRequestService service_;
  DDS_ServiceRequestSeq requests_;
  DDS_SampleInfoSeq infos_;
};

TEST_F(ServiceRequestDispatcherTest, OffersEveryRequestOnceInOrderWithItsInfo) {
  add(1, 0xA1);
  add(2, 0xB2);
  add(1, 0xC3);
  DDS_Boolean outOfResources = DDS_BOOLEAN_TRUE;  // cleared by the call
  EXPECT_TRUE(DDS_DomainParticipantRequestDispatcher_dispatchServiceRequests(participant_, &outOfResources,
                                                                             nullptr, &requests_, &infos_));
  EXPECT_FALSE(outOfResources);
  ASSERT_EQ(3u, service_.offers.size());
  const DDS_Octet tags[] = {0xA1, 0xB2, 0xC3};
  const DDS_Long services[] = {1, 2, 1};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto &o = service_.offers[static_cast<size_t>(i)];
    EXPECT_EQ("DDSServiceRequest", o.channel);
    EXPECT_EQ(services[i], o.kind) << "the request's service id is the dispatch kind";
    EXPECT_EQ(nullptr, o.reserved);
    EXPECT_EQ(services[i], o.serviceId);
    EXPECT_EQ(tags[i], o.instanceId.value[0]);
    EXPECT_EQ(DDS_SampleInfoSeq_get_reference(&infos_, i), o.info);
  }
}

TEST_F(ServiceRequestDispatcherTest, OutOfResourcesSetsTheFlagAndFailsTheBatchWithoutStoppingIt) {
  struct Case {
    const char *name;
    std::vector<int> failReasons;
    std::vector<int> results;
    bool expectedResult;
    bool expectedOutOfResources;
  };
  const std::vector<Case> cases = {
      {"one out of resources, one served", {PRES_RETCODE_OUT_OF_RESOURCES, 0}, {0, 1}, false, true},
      {"served, then out of resources", {0, PRES_RETCODE_OUT_OF_RESOURCES}, {1, 0}, false, true},
      {"another failure leaves the flag clear", {PRES_RETCODE_ERROR, 0}, {0, 1}, false, false},
      {"both served", {0, 0}, {1, 1}, true, false},
  };
  add(1, 1);
  add(1, 2);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    service_.offers.clear();
    service_.failReasons = c.failReasons;
    service_.results = c.results;
    DDS_Boolean outOfResources = DDS_BOOLEAN_FALSE;
    EXPECT_EQ(c.expectedResult, DDS_DomainParticipantRequestDispatcher_dispatchServiceRequests(
                                    participant_, &outOfResources, nullptr, &requests_, &infos_) != 0);
    EXPECT_EQ(c.expectedOutOfResources, outOfResources != 0);
    ASSERT_EQ(2u, service_.offers.size()) << "every request is offered once";
    EXPECT_EQ(1, service_.offers[0].instanceId.value[0]);
    EXPECT_EQ(2, service_.offers[1].instanceId.value[0]);
  }
  // Without a flag to set the answer is the same.
  service_.offers.clear();
  service_.failReasons = {PRES_RETCODE_OUT_OF_RESOURCES, 0};
  service_.results = {0, 1};
  EXPECT_FALSE(DDS_DomainParticipantRequestDispatcher_dispatchServiceRequests(participant_, nullptr, nullptr,
                                                                              &requests_, &infos_));
  EXPECT_EQ(2u, service_.offers.size());
}

// Counts the key lookups the dispatcher asks the service-request reader for while it lives: a
// lookup through a null reader is refused by the untyped reader, one line each.
class KeyLookups {
 public:
  explicit KeyLookups(const ApiLogCapture &log) : log_(log), start_(log.count(kLookup)) {}
  int count() const { return log_.count(kLookup) - start_; }

 private:
  static constexpr const char *kLookup = "DDS_DataReader_get_key_value_untypedI";
  const ApiLogCapture &log_;
  int start_;
};

TEST_F(ServiceRequestDispatcherTest, DisposedInstanceWhoseKeyCannotBeReadIsSkippedWithAWarning) {
  add(1, 0x11, false);
  add(1, 0x22);
  ApiLogCapture log;
  DDS_Boolean outOfResources = DDS_BOOLEAN_TRUE;
  DDS_Boolean result = DDS_BOOLEAN_FALSE;
  // Without a reader the key lookup is refused.
  {
    KeyLookups k(log);
    result = DDS_DomainParticipantRequestDispatcher_dispatchServiceRequests(participant_, &outOfResources, nullptr,
                                                                            &requests_, &infos_);
    EXPECT_EQ(1, k.count());
  }
  EXPECT_TRUE(result) << "a skipped instance does not fail the batch";
  EXPECT_FALSE(outOfResources);
  ASSERT_EQ(1u, service_.offers.size());
  EXPECT_EQ(0x22, service_.offers[0].instanceId.value[0]);
  EXPECT_EQ(1, log.count("!get ServiceRequest key"));
  EXPECT_EQ(0, log.count("of writer")) << "an info without a writer names none";
}

TEST_F(ServiceRequestDispatcherTest, UnreadableKeysOfAPeerAreLoggedOncePerPeriodNamingTheWriter) {
  // A peer that keeps disposing instances whose keys cannot be read.
  for (int i = 0; i < 5; ++i) add(1, static_cast<DDS_Octet>(i), false);
  add(1, 0x77);
  for (int i = 0; i < 5; ++i) {
    PRESTypePluginInstanceHandle &writer = DDS_SampleInfoSeq_get_reference(&infos_, i)->publication_handle;
    for (int o = 0; o < 16; ++o) writer.keyHash[o] = static_cast<unsigned char>(0x10 + o);
    writer.length = 16;
    writer.isValid = 1;
  }
  ApiLogCapture log;
  for (int batch = 0; batch < 3; ++batch) {
    SCOPED_TRACE(batch);
    service_.offers.clear();
    DDS_Boolean result = DDS_BOOLEAN_FALSE;
    int lookups = 0;
    {
      KeyLookups k(log);
      result = DDS_DomainParticipantRequestDispatcher_dispatchServiceRequests(participant_, nullptr, nullptr,
                                                                              &requests_, &infos_);
      lookups = k.count();
    }
    EXPECT_EQ(5, lookups) << "every disposed instance is tried";
    EXPECT_TRUE(result);
    ASSERT_EQ(1u, service_.offers.size());
    EXPECT_EQ(0x77, service_.offers[0].instanceId.value[0]);
  }
  EXPECT_EQ(1, log.count("!get ServiceRequest key")) << "fifteen skips, one line: " << log.text();
  EXPECT_EQ(1, log.count("!get ServiceRequest key of writer 10111213.14151617.18191a1b.1c1d1e1f")) << log.text();
}

TEST_F(ServiceRequestDispatcherTest, AParticipantWithoutPresentationFailsBeforeAnyRequestIsLookedAt) {
  // The disposed instance first: its key lookup would come before the participant's lookups if
  // those were made per request (every lookup is counted).
  add(1, 1, false);
  add(1, 2);
  DDS_DomainParticipant bare{};
  ApiLogCapture log;
  int lookups = 0;
  DDS_Boolean result = DDS_BOOLEAN_TRUE;
  {
    KeyLookups k(log);
    result = DDS_DomainParticipantRequestDispatcher_dispatchServiceRequests(&bare, nullptr, nullptr, &requests_,
                                                                            &infos_);
    lookups = k.count();
  }
  EXPECT_FALSE(result);
  EXPECT_EQ(0, lookups) << "no request was looked at";
  EXPECT_EQ(0, log.count("!get ServiceRequest key")) << log.text();
  EXPECT_EQ(1, log.count("ERROR: Failed to get presentation participant")) << log.text();
  EXPECT_TRUE(service_.offers.empty());
}

TEST_F(ServiceRequestDispatcherTest, RefusesMissingArgumentsAndAParticipantWithoutPresentation) {
  add(1, 1);
  ApiLogCapture log;
  struct Case {
    const char *name;
    DDS_DomainParticipant *participant;
    DDS_ServiceRequestSeq *requests;
    DDS_SampleInfoSeq *infos;
    const char *message;
  };
  DDS_DomainParticipant bare{};
  const std::vector<Case> cases = {
      {"no participant", nullptr, &requests_, &infos_, "!precondition: self == ((void *)0)"},
      {"no requests", participant_, nullptr, &infos_, "!precondition: requests == ((void *)0)"},
      {"no infos", participant_, &requests_, nullptr, "!precondition: infos == ((void *)0)"},
      {"no presentation participant", &bare, &requests_, &infos_,
       "ERROR: Failed to get presentation participant"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    DDS_Boolean outOfResources = DDS_BOOLEAN_TRUE;
    EXPECT_FALSE(DDS_DomainParticipantRequestDispatcher_dispatchServiceRequests(c.participant, &outOfResources,
                                                                                nullptr, c.requests, c.infos));
    EXPECT_EQ(1, log.count(c.message)) << ::testing::PrintToString(log.all());
  }
  EXPECT_TRUE(service_.offers.empty());
}

TEST_F(ServiceRequestDispatcherTest, RequestsBeyondTheInfosAreNotOffered) {
  add(1, 1);
  add(1, 2);
  ASSERT_TRUE(DDS_SampleInfoSeq_set_length(&infos_, 1));
  ApiLogCapture log;
  EXPECT_FALSE(DDS_DomainParticipantRequestDispatcher_dispatchServiceRequests(participant_, nullptr, nullptr,
                                                                              &requests_, &infos_));
  ASSERT_EQ(1u, service_.offers.size());
  EXPECT_EQ(1, service_.offers[0].instanceId.value[0]);
}

}  // namespace
}  // namespace korvane::test
