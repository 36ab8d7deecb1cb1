// The participant index: the largest automatic index, the entry-port references and sets, the
// wait for released entry ports, and the reservation over a facade that records what it is given.
#include "api/domain/participant_index.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "api/domain/participant_modules.h"
#include "api/tests/api_log_capture.h"
#include "presentation/participant/participant_core.h"
#include "protocol/facade.h"

namespace {

using korvane::test::ApiLogCapture;

TEST(ParticipantIndexMax, FollowsTheWellKnownPorts) {
  struct Case {
    DDS_Long portBase, domainIdGain, participantIdGain, d0, d1, d2, d3;
    DDS_Long max;
  };
  const Case cases[] = {
      {7400, 250, 2, 0, 10, 1, 11, 119},           // the defaults: 125 - 1 - 11 / 2
      {7400, 250, 300, 0, 10, 1, 11, 192},         // (65535 - 7400) / 300 - 1, 11 is not above 300
      {7400, 250, 2, 0, 1, 1, 2, 124},             // offsets not above the gain take nothing
      {7400, 250, 2, 0, 20, 1, 11, 114},           // the larger of the two unicast offsets
      {7400, 250, 5, 0, 10, 1, 11, 47},            // 50 - 1 - 10 / 5
      {10000, 100, 100, 0, 10, 1, 11, 554},        // equal gains: (65535 - 10000) / 100 - 1
  };
  for (const Case &t : cases) {
    SCOPED_TRACE(testing::Message() << t.portBase << "/" << t.domainIdGain << "/" << t.participantIdGain);
    EXPECT_EQ(DDS_DomainParticipantPresentation_get_max_participant_index(t.portBase, t.domainIdGain,
                                                                          t.participantIdGain, t.d0, t.d1, t.d2, t.d3),
              t.max);
  }
}

// A facade whose entry-port operations record their calls; ports listed in refused cannot be
// added, and checkEntryports reports active entry ports for the first stillActive checks.
struct RecordingFacade {
  COMMENDFacade facade{};
  std::vector<uint32_t> added;
  std::vector<uint32_t> removed;
  std::vector<uint32_t> refused;
  int stillActive = 0;
  int checks = 0;
  bool checkFails = false;
  uint32_t next = 1;

  RecordingFacade() {
    facade.addEntryport = [](COMMENDFacade *me, REDAWeakReference *out, const QEXNetioLocatorInfo *info,
                             REDAWorker *) {
      RecordingFacade *self = of(me);
      for (uint32_t port : self->refused) {
        if (port == info->locator.port) return 0;
      }
      self->added.push_back(info->locator.port);
      out->_manager = reinterpret_cast<REDAWeakReferenceManager *>(self);
      out->_referentIndex = info->locator.port;
      out->_referentEpochAtCreation = self->next++;
      return 1;
    };
    facade.removeEntryport = [](COMMENDFacade *me, const REDAWeakReference *ref, REDAWorker *) {
      of(me)->removed.push_back(ref->_referentIndex);
      return 1;
    };
    facade.checkEntryports = [](COMMENDFacade *me, int *found, const REDAWeakReference *, REDAWorker *) {
      RecordingFacade *self = of(me);
      ++self->checks;
      if (self->checkFails) return 0;
      *found = self->checks <= self->stillActive ? 1 : 0;
      return 1;
    };
  }
  static RecordingFacade *of(COMMENDFacade *me) { return reinterpret_cast<RecordingFacade *>(me); }
};

class ParticipantIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    participant_->facade = &recorder_.facade;
    record_._presentationParticipant = participant_.get();
    DDS_DomainParticipantPresentation_invalidate_entryport(&record_._metatrafficMulticastEntryport);
    DDS_DomainParticipantPresentation_invalidate_entryport(&record_._usertrafficMulticastEntryport);
    DDS_DomainParticipantPresentation_set_released_entryports_waitI(300, 1);
  }
  void TearDown() override { DDS_DomainParticipantPresentation_set_released_entryports_waitI(300, 125); }

  static PRESLocatorQosPolicy listOf(std::initializer_list<uint32_t> ports) {
    PRESLocatorQosPolicy list{};
    for (uint32_t port : ports) {
      list.locators[list.count].kind = 1;
      list.locators[list.count].port = port;
      ++list.count;
    }
    return list;
  }

  RecordingFacade recorder_;
  std::unique_ptr<PRESParticipant> participant_ = std::make_unique<PRESParticipant>();
  DDS_DomainParticipantPresentation record_{};
};

TEST_F(ParticipantIndexTest, EntryportSetIsReservedWholeOrNotAtAll) {
  const PRESLocatorQosPolicy list = listOf({7410, 7411, 7412});
  DDS_DomainParticipantEntryports set{};
  ASSERT_TRUE(DDS_DomainParticipantPresentation_reserve_entryports(&record_, "udpv4", &list, &set, nullptr));
  EXPECT_EQ(set.count, 3);
  EXPECT_EQ(recorder_.added, (std::vector<uint32_t>{7410, 7411, 7412}));
  DDS_DomainParticipantPresentation_release_entryports(&record_, &set, nullptr);
  EXPECT_EQ(set.count, 0);
  EXPECT_EQ(recorder_.removed, (std::vector<uint32_t>{7410, 7411, 7412}));
  for (const REDAWeakReference &ref : set.entryports) {
    EXPECT_FALSE(DDS_DomainParticipantPresentation_is_entryport_valid(&ref));
  }
  // The third one is refused: the two added before are released again.
  recorder_.added.clear();
  recorder_.removed.clear();
  recorder_.refused = {7412};
  EXPECT_FALSE(DDS_DomainParticipantPresentation_reserve_entryports(&record_, "udpv4", &list, &set, nullptr));
  EXPECT_EQ(set.count, 0);
  EXPECT_EQ(recorder_.added, (std::vector<uint32_t>{7410, 7411}));
  EXPECT_EQ(recorder_.removed, (std::vector<uint32_t>{7410, 7411}));
  // Releasing an empty set or an invalid reference does nothing.
  recorder_.removed.clear();
  DDS_DomainParticipantPresentation_release_entryports(&record_, &set, nullptr);
  REDAWeakReference invalid{};
  DDS_DomainParticipantPresentation_invalidate_entryport(&invalid);
  DDS_DomainParticipantPresentation_release_entryport(&record_, &invalid, nullptr);
  EXPECT_TRUE(recorder_.removed.empty());
}

TEST_F(ParticipantIndexTest, ReleaseOrderIsUnicastThenMulticastMetatrafficFirst) {
  const PRESLocatorQosPolicy meta = listOf({7410});
  const PRESLocatorQosPolicy user = listOf({7411});
  const PRESLocatorQosPolicy multicast = listOf({7400});
  ASSERT_TRUE(DDS_DomainParticipantPresentation_reserve_entryports(&record_, "", &meta,
                                                                   &record_._metatrafficUnicastEntryports, nullptr));
  ASSERT_TRUE(DDS_DomainParticipantPresentation_reserve_entryports(&record_, "", &user,
                                                                   &record_._usertrafficUnicastEntryports, nullptr));
  ASSERT_TRUE(DDS_DomainParticipantPresentation_reserve_entryport(&record_, &record_._metatrafficMulticastEntryport,
                                                                  "", &multicast.locators[0], nullptr));
  DDS_DomainParticipantPresentation_release_participant_index_entryports(&record_, nullptr);
  EXPECT_EQ(recorder_.removed, (std::vector<uint32_t>{7410, 7400, 7411}));
  // A second release finds nothing left.
  DDS_DomainParticipantPresentation_release_participant_index_entryports(&record_, nullptr);
  EXPECT_EQ(recorder_.removed.size(), 3u);
}

TEST_F(ParticipantIndexTest, WaitForReleasedEntryportsChecksUntilNoneIsActive) {
  struct Case {
    int stillActive;
    bool checkFails;
    DDS_ReturnCode_t rc;
    int checks;
  };
  const Case cases[] = {
      {0, false, DDS_RETCODE_OK, 1},       // nothing active: one look
      {3, false, DDS_RETCODE_OK, 4},       // active for three looks
      {1000, false, DDS_RETCODE_TIMEOUT, 300},  // still active after the last of 300
      {0, true, DDS_RETCODE_OK, 1},        // a failed look ends the wait
  };
  for (const Case &t : cases) {
    SCOPED_TRACE(testing::Message() << t.stillActive << " " << t.checkFails);
    recorder_.checks = 0;
    recorder_.stillActive = t.stillActive;
    recorder_.checkFails = t.checkFails;
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipantPresentation_wait_for_released_entryports(&record_, nullptr, nullptr), t.rc);
    EXPECT_EQ(recorder_.checks, t.checks);
    EXPECT_EQ(log.contains("!check active entry ports"), t.checkFails);
  }
}

TEST_F(ParticipantIndexTest, WaitSleepsBetweenChecks) {
  DDS_DomainParticipantPresentation_set_released_entryports_waitI(5, 20);
  recorder_.stillActive = 1000;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(DDS_DomainParticipantPresentation_wait_for_released_entryports(&record_, nullptr, nullptr),
            DDS_RETCODE_TIMEOUT);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(80));
  EXPECT_EQ(recorder_.checks, 5);
}

}  // namespace
