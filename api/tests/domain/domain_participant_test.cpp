// The participant record's worker, cached-limit and presentation accessors over a real
// presentation participant and a real worker factory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "api/domain/domain_participant.h"
#include "api/tests/api_log_capture.h"
#include "presentation/tests/participant_harness.h"

namespace korvane::test {
namespace {

class DomainParticipantRecordTest : public ParticipantRecordTest {
 protected:
  void SetUp() override {
    ParticipantRecordTest::SetUp();
    tss_ = QEXOsapiThread_getTssFactory();
    ASSERT_NE(tss_, nullptr);
    ASSERT_TRUE(QEXOsapiThread_createKey(&globals_.workerTssKey, tss_));
    globals_.workerFactory = factory_;
    participant_._globals = &globals_;
    participant_._presentation._participant = me_.get();
  }
  void TearDown() override {
    // Workers made for this thread go with the slot.
    auto *w = static_cast<REDAWorker *>(QEXOsapiThread_getTssValue(globals_.workerTssKey));
    if (w != nullptr) {
      QEXOsapiThread_setTssValue(globals_.workerTssKey, nullptr);
      REDAWorkerFactory_destroyWorker(factory_, w);
    }
    QEXOsapiThread_deleteKey(tss_, globals_.workerTssKey);
    QEXOsapiThread_deleteTssFactory(tss_);
    ParticipantRecordTest::TearDown();
  }
  QEXOsapiThreadTssFactory *tss_ = nullptr;
  DDS_DomainParticipantGlobals globals_{};
  DDS_DomainParticipant participant_{};
};

bool isApplicationWorkerName(const char *name) {
  if (name == nullptr || std::strlen(name) != 17 || name[0] != 'U') {
    return false;
  }
  return std::strspn(name + 1, "0123456789abcdef") == 16;
}

TEST_F(DomainParticipantRecordTest, WorkerIsMadeOncePerThreadAndNamedAfterIt) {
  REDAWorker *first = DDS_DomainParticipant_get_workerI(&participant_);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(isApplicationWorkerName(first->_name)) << first->_name;
  char expected[32];
  std::snprintf(expected, sizeof(expected), "U%016llx",
                static_cast<unsigned long long>(QEXOsapiThread_getCurrentThreadId()));
  EXPECT_STREQ(first->_name, expected);
  EXPECT_EQ(first->_manager, factory_);
  EXPECT_EQ(DDS_DomainParticipant_get_workerI(&participant_), first);
  EXPECT_EQ(DDS_DomainParticipantGlobals_get_worker_per_threadI(&globals_), first);

  // Another thread gets a worker of its own, kept in its own slot.
  REDAWorker *other = nullptr;
  REDAWorker *otherAgain = nullptr;
  std::thread t([&] {
    other = DDS_DomainParticipant_get_workerI(&participant_);
    otherAgain = DDS_DomainParticipant_get_workerI(&participant_);
  });
  t.join();
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, first);
  EXPECT_EQ(otherAgain, other);
  EXPECT_TRUE(isApplicationWorkerName(other->_name));
  EXPECT_STRNE(other->_name, first->_name);
  REDAWorkerFactory_destroyWorker(factory_, other);
}

TEST_F(DomainParticipantRecordTest, WorkerFailuresGiveNullAndSayWhy) {
  ApiLogCapture log;
  EXPECT_EQ(DDS_DomainParticipant_get_workerI(nullptr), nullptr);
  EXPECT_EQ(log.count("!precondition: self == ((void *)0)"), 1);
  log.clear();

  // Before the worker factory exists no worker can be made, and nothing is stored.
  globals_.workerFactory = nullptr;
  EXPECT_EQ(DDS_DomainParticipant_get_workerI(&participant_), nullptr);
  EXPECT_EQ(log.count("!create struct REDAWorker"), 1);
  EXPECT_EQ(QEXOsapiThread_getTssValue(globals_.workerTssKey), nullptr);
  log.clear();

  // A finalized participant has no globals.
  participant_._globals = nullptr;
  EXPECT_EQ(DDS_DomainParticipant_get_workerI(&participant_), nullptr);
  EXPECT_EQ(log.count("!precondition: self == ((void *)0)"), 1);
}

TEST_F(DomainParticipantRecordTest, AccessorsReadTheirOwnFields) {
  // Every cached limit distinct, so reading a neighbour shows.
  DDS_Long *limits = &participant_._participantUserDataMaxLength;
  for (int i = 0; i < 19; ++i) {
    limits[i] = 1000 + i;
  }
  EXPECT_EQ(DDS_DomainParticipant_get_topic_data_max_lengthI(&participant_), 1001);
  EXPECT_EQ(participant_._readerPropertyListMaxLength, 1018);
  EXPECT_EQ(DDS_DomainParticipant_get_presentation_participantI(&participant_), me_.get());

  ApiLogCapture log;
  EXPECT_EQ(DDS_DomainParticipant_get_topic_data_max_lengthI(nullptr), 0);
  EXPECT_EQ(DDS_DomainParticipant_get_presentation_participantI(nullptr), nullptr);
  EXPECT_EQ(log.count("!precondition: self == ((void *)0)"), 2);
}

static_assert(offsetof(DDS_DomainParticipant, _readerPropertyListMaxLength) ==
                  offsetof(DDS_DomainParticipant, _participantUserDataMaxLength) + 18 * sizeof(DDS_Long),
              "the nineteen limits lie in one run");
static_assert(offsetof(DDS_DomainParticipantPresentation, _participant) == 0,
              "the presentation participant is the module's first member");

}  // namespace
}  // namespace korvane::test
