/*
 * Tests the registry that keeps a participant's services in an inline list, each under a numeric
 * ID. Fake services stand behind it: their callbacks find the surrounding record from the service
 * pointer, answer with values the test has set and, for some calls, append to a shared journal.
 * The fixture starts each test with an empty list, a worker and an exclusive area, and empties the
 * list again afterwards. The tests judge registration, lookup, removal and routing by return
 * values, failure reasons, the log and the journal.
 */
#include "presentation/participant/participant_services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "containers/worker.h"
#include "presentation/pres_log.h"
#include "presentation/tests/pres_log_capture.h"

namespace korvane::test {
namespace {

// A service record whose every slot the registry requires is filled; each instance records the
// calls it got in the shared journal under its tag.
struct RecordingService {
  PRESService ops{};  // first, so the record's address is the service's
  std::string tag;
  std::vector<std::string> *journal = nullptr;
  int removeResult = 1;
  int groups = 0;
  PRESGroup *groupToReturn = nullptr;
};
// self() depends on this: with ops at offset 0, a service pointer and its record share one address
// and the cast needs no adjustment.
static_assert(offsetof(RecordingService, ops) == 0);

// Valid only for a service that is the ops member of a RecordingService, because callers go on to
// read the fields behind it.
RecordingService *self(PRESService *s) { return reinterpret_cast<RecordingService *>(s); }

// The lambdas capture nothing, so they convert to plain function pointers and reach the tag, the
// journal and the preset answers through the service pointer. The journal is borrowed and must
// outlive the calls.
void fill(RecordingService &r, const char *tag, std::vector<std::string> *journal) {
  r.tag = tag;
  r.journal = journal;
  PRESService &o = r.ops;
  o.createGroup = [](PRESService *s, int *failReason, int *autoenable, int32_t, const void *, const void *,
                     PRESStatusKind, REDAExclusiveArea *, REDAWorker *) -> PRESGroup * {
    // Marker values that tell what the service wrote from what the registry wrote: 0x1234 must
    // reach the caller when creation fails, while 77 must not be what the caller sees on success.
    if (failReason != nullptr) *failReason = 0x1234;
    if (autoenable != nullptr) *autoenable = 77;
    self(s)->journal->push_back(self(s)->tag + ":createGroup");
    return self(s)->groupToReturn;
  };
  o.destroyGroup = [](PRESService *, int *, PRESGroup *, REDAWorker *) { return 1; };
  o.hasGroup = [](PRESService *s, REDAWorker *) { return self(s)->groups > 0 ? 1 : 0; };
  o.createLocalEndpoint = [](PRESService *, int *, void *, PRESGroup *, const REDAWeakReference *, PRESTypePlugin *,
                             int32_t, const void *, const void *, PRESStatusKind,
                             REDAWorker *) -> PRESLocalEndpoint * { return nullptr; };
  o.destroyLocalEndpoint = [](PRESService *, int *, PRESGroup *, PRESLocalEndpoint *, REDAWorker *) { return 1; };
  o.assertRemoteEndpoint = [](PRESService *, int *, const MIGRtpsGuid *, const void *, REDAWorker *) { return 1; };
  o.removeRemoteEndpoint = [](PRESService *, int *, const MIGRtpsGuid *, REDAWorker *) { return 1; };
  o.removeMatchingRemoteEndpoints = [](PRESService *s, const MIGRtpsGuid *, int includeAll, REDAWorker *) {
    // The flag goes into the entry as well, so a call to "first" with includeAll 0 reads
    // "first:removeMatching:0".
    self(s)->journal->push_back(self(s)->tag + ":removeMatching:" + std::to_string(includeAll));
    return self(s)->removeResult;
  };
  o.unregisterRemoteEndpoint = [](PRESService *, int *, const MIGRtpsGuid *, REDAWorker *) { return 1; };
  o.unregisterMatchingRemoteEndpoints = [](PRESService *, const MIGRtpsGuid *, REDAWorker *) { return 1; };
  o.notifyOfTopicDataChange = [](PRESService *, const REDAWeakReference *, const PRESSequenceOctet *,
                                 REDAWorker *) { return 1; };
  o.setLocalEndpointConfigListener = [](PRESService *, void *, REDAWorker *) { return 1; };
  o.getLocalEndpointConfigListener = [](PRESService *) -> void * { return nullptr; };
  o.setRemoteEndpointConfigListener = [](PRESService *, void *, REDAWorker *) { return 1; };
  o.getRemoteEndpointConfigListener = [](PRESService *) -> void * { return nullptr; };
  o.enableAllEntities = [](PRESService *, int *, REDAWorker *) { return 1; };
  o.destroyAllEntities = [](PRESService *, int *, REDAWorker *) { return 1; };
}

class ParticipantServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    factory_ = REDAWorkerFactory_new(64);
    worker_ = REDAWorkerFactory_createWorker(factory_, "services worker");
    tableEA_ = REDAWorkerFactory_createExclusiveArea(factory_, 10);
    REDAInlineList_init(&list_);
    // The registry refers to the fixture's own list, which lets nodeCount() and TearDown look at
    // the nodes directly.
    registry_ = {&list_, tableEA_};
    fill(first_, "first", &journal_);
    fill(second_, "second", &journal_);
  }
  void TearDown() override {
    // These are the IDs the tests register under. Removing one that is absent returns 0, which is
    // ignored here.
    for (int32_t id : {1, 2, 3}) {
      // A service that still reports groups would be refused removal and its node would stay in
      // the list.
      first_.groups = second_.groups = 0;
      PRESParticipantServiceRegistry_removeService(&registry_, nullptr, id, worker_);
    }
    EXPECT_EQ(nullptr, REDAInlineList_getFirst(&list_));
    // The area and the worker are given back through the factory, so the factory goes last.
    REDAWorkerFactory_destroyExclusiveArea(factory_, tableEA_);
    REDAWorkerFactory_destroyWorker(factory_, worker_);
    REDAWorkerFactory_delete(factory_);
  }

  int nodeCount() {
    int n = 0;
    for (REDAInlineListNode *p = REDAInlineList_getFirst(&list_); p != nullptr; p = p->next) ++n;
    return n;
  }

  PresLogCapture log_;
  REDAWorkerFactory *factory_ = nullptr;
  REDAWorker *worker_ = nullptr;
  REDAExclusiveArea *tableEA_ = nullptr;
  REDAInlineList list_{};
  PRESParticipantServiceRegistry registry_{};
  std::vector<std::string> journal_;
  RecordingService first_, second_;
};

TEST_F(ParticipantServicesTest, SameServiceTwiceIsOneNodeAnotherUnderItsIdIsRefused) {
  ASSERT_EQ(1, PRESParticipantServiceRegistry_assertService(&registry_, 1, &first_.ops, worker_));
  // Repeating the same pair of ID and service succeeds but adds no node, hence the count of 1
  // below.
  ASSERT_EQ(1, PRESParticipantServiceRegistry_assertService(&registry_, 1, &first_.ops, worker_));
  EXPECT_EQ(1, nodeCount());
  // A different service under a taken ID fails, and the lookup below still finds the first one.
  EXPECT_EQ(0, PRESParticipantServiceRegistry_assertService(&registry_, 1, &second_.ops, worker_));
  EXPECT_TRUE(log_.contains("service with ID 1 already exists"));
  EXPECT_EQ(&first_.ops, PRESParticipantServiceRegistry_getService(&registry_, 1));
  EXPECT_EQ(nullptr, PRESParticipantServiceRegistry_getService(&registry_, 2));
  PRESParticipantServiceNode *node = PRESParticipantServiceRegistry_getServiceNode(&registry_, 1);
  ASSERT_NE(nullptr, node);
  // A new node starts with both liveliness rates at the largest number of seconds.
  EXPECT_EQ(QEX_NTP_TIME_SEC_MAX, node->livelinessRate.sec);
  EXPECT_EQ(QEX_NTP_TIME_SEC_MAX, node->secureLivelinessRate.sec);
}

TEST_F(ParticipantServicesTest, OnlyTheListedOperationsAreRequired) {
  // A local record will do because its registration is refused; a registered one has to live until
  // TearDown removes it.
  RecordingService lacking;
  fill(lacking, "lacking", &journal_);
  lacking.ops.getRemoteEndpointConfigListener = nullptr;
  EXPECT_EQ(0, PRESParticipantServiceRegistry_assertService(&registry_, 3, &lacking.ops, worker_));
  EXPECT_TRUE(log_.contains("service->getRemoteEndpointConfigListener == ((void *)0)"));
  // This slot is already null, since fill() does not set it; the assignment spells out that
  // registration accepts it empty.
  first_.ops.removeRemoteEndpointsByTopic = nullptr;
  EXPECT_EQ(1, PRESParticipantServiceRegistry_assertService(&registry_, 3, &first_.ops, worker_));
}

TEST_F(ParticipantServicesTest, RemovalReportsAnUnknownIdAndKeepsAServiceWithGroups) {
  ASSERT_EQ(1, PRESParticipantServiceRegistry_assertService(&registry_, 1, &first_.ops, worker_));
  int failReason = 0;
  // The two refusals carry different reasons: 8 above OK for an ID nobody registered, 7 above OK
  // for a service that still has groups.
  EXPECT_EQ(0, PRESParticipantServiceRegistry_removeService(&registry_, &failReason, 5, worker_));
  EXPECT_EQ(PRES_RETCODE_OK + 8, failReason);
  EXPECT_TRUE(log_.contains("no service with ID 5"));
  first_.groups = 1;
  EXPECT_EQ(0, PRESParticipantServiceRegistry_removeService(&registry_, &failReason, 1, worker_));
  EXPECT_EQ(PRES_RETCODE_OK + 7, failReason);
  EXPECT_TRUE(log_.contains("service has group"));
  EXPECT_EQ(1, nodeCount());
  first_.groups = 0;
  // Success also resets the reason, which still held the refusal from the call before.
  EXPECT_EQ(1, PRESParticipantServiceRegistry_removeService(&registry_, &failReason, 1, worker_));
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  EXPECT_EQ(0, nodeCount());
}

TEST_F(ParticipantServicesTest, RemoteEndpointRemovalAsksTheLatestFirstAndAllAfterAFailure) {
  MIGRtpsGuid guid{};
  // With no service registered there is nothing to fail, so the answer is success.
  EXPECT_EQ(1, PRESParticipantServiceRegistry_removeRemoteEndpoints(&registry_, &guid, 1, worker_));
  ASSERT_EQ(1, PRESParticipantServiceRegistry_assertService(&registry_, 1, &first_.ops, worker_));
  ASSERT_EQ(1, PRESParticipantServiceRegistry_assertService(&registry_, 2, &second_.ops, worker_));
  // The service asked first is the one that fails, so the journal shows whether the walk goes on
  // after a failure.
  second_.removeResult = 0;
  EXPECT_EQ(0, PRESParticipantServiceRegistry_removeRemoteEndpoints(&registry_, &guid, 0, worker_));
  // Service 2 was registered last and is asked first. Service 1 is still asked, although its
  // success does not change the overall result of 0.
  EXPECT_EQ((std::vector<std::string>{"second:removeMatching:0", "first:removeMatching:0"}), journal_);
}

TEST_F(ParticipantServicesTest, GroupCreationRoutesToTheServiceAndReportsTheParticipantsAutoenable) {
  int failReason = 0;
  int autoenable = -1;
  // The fourth argument is the participant's autoenable setting and the fifth the service ID. The
  // last call of this test passes 0 and 1 there and still finds service 1.
  EXPECT_EQ(nullptr, PRESParticipantServiceRegistry_createGroup(&registry_, &failReason, &autoenable, 1, 1, 0,
                                                                nullptr, nullptr, 0, tableEA_, worker_));
  EXPECT_EQ(PRES_RETCODE_ERROR, failReason);
  EXPECT_TRUE(log_.contains("no service with ID 1"));

  ASSERT_EQ(1, PRESParticipantServiceRegistry_assertService(&registry_, 1, &first_.ops, worker_));
  // groupToReturn is still null, so the service is reached but creates nothing.
  EXPECT_EQ(nullptr, PRESParticipantServiceRegistry_createGroup(&registry_, &failReason, &autoenable, 1, 1, 0,
                                                                nullptr, nullptr, 0, tableEA_, worker_));
  EXPECT_EQ(0x1234, failReason);  // the service's own reason stands
  // Only the address matters: the storage stands for a group and nothing here reads it as one.
  alignas(8) unsigned char groupStorage[16];
  first_.groupToReturn = reinterpret_cast<PRESGroup *>(groupStorage);
  EXPECT_EQ(first_.groupToReturn, PRESParticipantServiceRegistry_createGroup(&registry_, &failReason, &autoenable,
                                                                             0, 1, 0, nullptr, nullptr, 0, tableEA_,
                                                                             worker_));
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  EXPECT_EQ(0, autoenable);  // the participant's setting, not the service's 77
}

}  // namespace
}  // namespace korvane::test
