// The participant's topic/type records: remote uses and their name uses, the link with local
// topics in either order and either destruction order, handles of discovered topics (synthetic
// and GUID, crafted ones refused), ignoring, and the discovered-topic iteration.
#include "presentation/participant/topics/participant_topic_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "presentation/tests/participant/topics/topic_fixture.h"

namespace korvane::test {
namespace {

// Exercises the participant's topic/type table through its calls and checks each outcome against
// the stored rows, the use counts of the name strings and the log. The fixture adds remote uses,
// copies a row out by weak reference, counts rows and collects the handles of one full iteration.
// A row lives while it has remote uses or a linked local topic, so the tests follow those two and
// expect row and names to go when both are gone. Where a log message is checked after earlier
// calls, the log is often cleared first so that an older message cannot satisfy the check.
class TopicTypeTest : public TopicTest {
 protected:
  void SetUp() override {
    TopicTest::SetUp();
    // Remote topic/types are refused while the participant is not enabled, so without this
    // addRemote would fail in the tests.
    enableParticipant();
  }
  // Adds one remote use per call, so calling it twice with the same names raises the count of one
  // record to 2. It uses EXPECT because gtest's ASSERT macros cannot be used in a function that
  // returns a value; after a failure the test goes on with whatever the reference holds.
  REDAWeakReference addRemote(const char *topic, const char *type) {
    REDAWeakReference wr{};
    int failReason = 0;
    EXPECT_EQ(1, PRESParticipant_addRemoteTopicType(me_.get(), &failReason, &wr, topic, type, worker_)) << log_.text();
    EXPECT_EQ(PRES_RETCODE_OK, failReason);
    return wr;
  }
  // Returns a snapshot, so a test must call it again after each change. If the reference no longer
  // leads to a row, the caller gets the initial values, with -1 on either side of an empty
  // reference, and no failure is raised here.
  PRESTopicTypeRW record(const REDAWeakReference &wr) {
    PRESTopicTypeRW rw{-1, {}, -1};
    auto *c = static_cast<REDACursor *>(REDAWorker_assertObject(worker_, me_->topicTypeCursorPerWorker->_objectPerWorker));
    REDACursor_start(c, nullptr);
    if (REDACursor_gotoWeakReference(c, nullptr, &wr)) REDACursor_copyReadWriteArea(c, nullptr, &rw, sizeof rw, 0, 0);
    // Runs whether or not the row was found, so the start above is matched before the worker's
    // cursor is used again.
    REDACursor_finish(c);
    return rw;
  }
  int records() { return tableCount(me_->topicTypeCursorPerWorker); }
  // Services outlive the test body: TearDown takes them out of the participant.
  std::vector<std::string> journal_;
  // Takes the address of journal_, which is declared before it and is therefore constructed
  // earlier and destroyed later.
  RecordingPubSubService service_{"ps", &journal_};
  // The handles of the discovered-topic iteration, and the count its begin gave.
  std::vector<PRESTypePluginInstanceHandle> discovered(int32_t *count = nullptr) {
    std::vector<PRESTypePluginInstanceHandle> handles;
    REDACursor *iterator = nullptr;
    EXPECT_EQ(1, PRESParticipant_beginGetTopicTypes(me_.get(), &iterator, count, worker_));
    PRESTypePluginInstanceHandle h{};
    int failReason = 0;
    while (PRESParticipant_getNextTopicType(me_.get(), &failReason, iterator, &h, worker_)) handles.push_back(h);
    // The loop stops on a zero return, which means either that the handles ran out or that the
    // step failed; only the reason tells the two apart.
    EXPECT_EQ(PRES_RETCODE_OK, failReason);
    EXPECT_EQ(1, PRESParticipant_endGetTopicTypes(me_.get(), iterator, worker_));
    return handles;
  }
};

// Follows the counts up and back down: T/X is added twice and gives one row with two uses, T/Y
// gives a second row that shares only the topic name, and three removals empty the table.
TEST_F(TopicTypeTest, RemoteUsesShareOneRecordHoldingOneUseOfEachName) {
  const REDAWeakReference first = addRemote("T", "X");
  const REDAWeakReference second = addRemote("T", "X");
  EXPECT_EQ(0, REDAWeakReference_compare(&first, &second));
  EXPECT_EQ(2, record(first).numRemoteEndpoints);
  const PRESTopicTypeRW firstRW = record(first);
  EXPECT_FALSE(PRESParticipant_isLocalTopicWRValid(&firstRW.localTopicWR));
  EXPECT_EQ(1, nameUses("T"));
  EXPECT_EQ(1, nameUses("X"));
  REDAWeakReference found{};
  EXPECT_EQ(1, PRESParticipant_lookupRemoteTopicType(me_.get(), &found, "T", "X", worker_));
  EXPECT_EQ(0, REDAWeakReference_compare(&first, &found));
  // The reference still holds the T/X record from the lookup before, so the next check shows that
  // a failed lookup overwrites it with an invalid one instead of leaving the old result in place.
  EXPECT_EQ(0, PRESParticipant_lookupRemoteTopicType(me_.get(), &found, "T", "Y", worker_));
  EXPECT_FALSE(PRESParticipant_isLocalTopicWRValid(&found));
  EXPECT_EQ(0, PRESParticipant_isRemoteTopicTypeIgnored(me_.get(), &first, worker_));

  const REDAWeakReference other = addRemote("T", "Y");
  EXPECT_EQ(2, records());
  EXPECT_EQ(1, PRESParticipant_equalTopicName(me_.get(), &first, &other, nullptr, worker_));
  EXPECT_EQ(0, PRESParticipant_equalTypeName(me_.get(), &first, &other, nullptr, worker_));
  EXPECT_EQ(1, PRESParticipant_equalTypeName(me_.get(), &first, &second, nullptr, worker_));
  char topic[8] = {}, type[2] = {};
  // The lengths passed leave out the terminator: type[2] is passed as 1, which is just enough for
  // "Y" and its closing zero.
  EXPECT_EQ(1, PRESParticipant_copyStringsFromTopicType(me_.get(), topic, 7, type, 1, nullptr, &other, nullptr,
                                                        worker_));
  EXPECT_STREQ("T", topic);
  EXPECT_STREQ("Y", type);

  // The two references are equal, so either one gives back a use of the same row: through first
  // the count goes from 2 to 1, through second the last use goes and the row with it.
  EXPECT_EQ(1, PRESParticipant_removeRemoteTopicType(me_.get(), &first, worker_));
  EXPECT_EQ(1, record(first).numRemoteEndpoints);
  EXPECT_EQ(1, PRESParticipant_removeRemoteTopicType(me_.get(), &second, worker_));
  EXPECT_EQ(1, PRESParticipant_removeRemoteTopicType(me_.get(), &other, worker_));
  EXPECT_EQ(0, records());
  EXPECT_EQ(0, nameUses("T")) << "every name use went back with the records";
  EXPECT_EQ(0, nameUses("X"));
  EXPECT_EQ(0, nameUses("Y"));
  log_.clear();
  EXPECT_EQ(0, PRESParticipant_removeRemoteTopicType(me_.get(), &first, worker_));
  EXPECT_TRUE(log_.contains("!goto WR topicType"));
  // Both rows are gone by now. They had the same topic name, yet stale references compare as not
  // equal.
  EXPECT_EQ(0, PRESParticipant_equalTopicName(me_.get(), &first, &other, nullptr, worker_));
}

TEST_F(TopicTypeTest, RefusalsCreateNothing) {
  // SetUp has already enabled the participant, so the state is put back by hand to reach the first
  // refusal.
  me_->_parent.state = PRES_ENTITY_STATE_CREATED;
  REDAWeakReference wr{};
  int failReason = 0;
  EXPECT_EQ(0, PRESParticipant_addRemoteTopicType(me_.get(), &failReason, &wr, "T", "X", worker_));
  EXPECT_EQ(PRES_RETCODE_ERROR, failReason);
  EXPECT_TRUE(log_.contains("!((me->_parent).state == PRES_ENTITY_STATE_ENABLED)"));
  enableParticipant();
  const std::string tooLong(256, 't');
  // The topic name is acceptable and only the type name is too long, so the call fails after it
  // has taken a use of "T" and must undo that step.
  EXPECT_EQ(0, PRESParticipant_addRemoteTopicType(me_.get(), &failReason, &wr, "T", tooLong.c_str(), worker_));
  EXPECT_EQ(0, records());
  EXPECT_EQ(0, nameUses("T")) << "the topic name's use went back when the type name failed";
}

// A local topic and remote endpoints of the same names meet in one record, whichever comes first
// and whichever goes first.
struct LinkCase {
  const char *name;
  // Decides which side creates the row and which side finds it already there.
  bool remoteFirst;
  bool destroyLocalFirst;
};

// The fixture already brings in gtest's Test base, so only the parameter interface is added;
// TestWithParam would add a second Test base.
class TopicTypeLinkTest : public TopicTypeTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(TopicTypeLinkTest, LocalAndRemoteShareTheRecord) {
  const LinkCase c = GetParam();
  REDAWeakReference remote{};
  if (c.remoteFirst) remote = addRemote("Link", "Shape");
  PRESTopic *topic = createEnabled("Link");
  ASSERT_NE(nullptr, topic);
  if (!c.remoteFirst) remote = addRemote("Link", "Shape");
  EXPECT_EQ(0, REDAWeakReference_compare(&remote, &topic->topicTypeWR));
  EXPECT_EQ(1, records());
  PRESTopicTypeRW rw = record(remote);
  EXPECT_EQ(1, rw.numRemoteEndpoints) << "the local topic does not count as a remote use";
  // The link in the row is the local topic's own weak reference, which is how the row leads back
  // to that topic.
  EXPECT_EQ(0, REDAWeakReference_compare(&rw.localTopicWR, &topic->localTopicWR));
  // The iteration names the record by the local topic's own handle.
  std::vector<PRESTypePluginInstanceHandle> handles = discovered();
  ASSERT_EQ(1u, handles.size());
  PRESTypePluginInstanceHandle own{};
  PRESTopic_getInstanceHandle(topic, &own);
  EXPECT_EQ(0, std::memcmp(own.keyHash, handles[0].keyHash, 16));

  if (c.destroyLocalFirst) {
    ASSERT_EQ(1, PRESParticipant_destroyTopic(me_.get(), nullptr, topic, worker_));
    EXPECT_EQ(1, records()) << "the remote use keeps the record";
    // Destroying the topic clears the link but leaves the one remote use. The record's handle
    // therefore changes during its life, from the topic's own to one built from the row's weak
    // reference.
    const PRESTopicTypeRW left = record(remote);
    EXPECT_FALSE(PRESParticipant_isLocalTopicWRValid(&left.localTopicWR));
    handles = discovered();
    ASSERT_EQ(1u, handles.size());
    PRESTypePluginInstanceHandle synthetic{};
    PRESParticipant_topicTypeWRToInstanceHandle(&synthetic, &remote);
    EXPECT_EQ(0, std::memcmp(synthetic.keyHash, handles[0].keyHash, 16)) << "now named by the record itself";
    ASSERT_EQ(1, PRESParticipant_removeRemoteTopicType(me_.get(), &remote, worker_));
  } else {
    // The count drops from 1 to 0 here, but the row must stay because it is still linked; the
    // destroyTopic below is what removes it.
    ASSERT_EQ(1, PRESParticipant_removeRemoteTopicType(me_.get(), &remote, worker_));
    EXPECT_EQ(1, records()) << "the linked local topic keeps the record";
    EXPECT_EQ(0, record(remote).numRemoteEndpoints);
    ASSERT_EQ(1, PRESParticipant_destroyTopic(me_.get(), nullptr, topic, worker_));
  }
  EXPECT_EQ(0, records());
  EXPECT_EQ(0, nameUses("Link"));
  EXPECT_EQ(0, PRESParticipant_hasTopic(me_.get(), worker_));
}

// The case name becomes part of the test name, so it must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Orders, TopicTypeLinkTest,
                         ::testing::Values(LinkCase{"RemoteFirstLocalGoesFirst", true, true},
                                           LinkCase{"RemoteFirstRemoteGoesFirst", true, false},
                                           LinkCase{"LocalFirstLocalGoesFirst", false, true},
                                           LinkCase{"LocalFirstRemoteGoesFirst", false, false}),
                         [](const ::testing::TestParamInfo<LinkCase> &info) { return info.param.name; });

TEST_F(TopicTypeTest, ASecondLocalTopicOfTheSameNamesIsRefused) {
  PRESTopic *topic = createEnabled("Only");
  ASSERT_NE(nullptr, topic);
  REDAWeakReference topicName{}, typeName{}, out{};
  ASSERT_EQ(1, PRESParticipant_lookupStringWeakReference(me_.get(), &topicName, "Only", worker_));
  ASSERT_EQ(1, PRESParticipant_lookupStringWeakReference(me_.get(), &typeName, "Shape", worker_));
  // Same slot with a different epoch makes a reference that differs from the topic's own, and so
  // plays a second local topic without creating one.
  REDAWeakReference otherLocal = topic->localTopicWR;
  otherLocal._referentEpochAtCreation += 2;
  int32_t inconsistent = -1;
  int failReason = 0;
  EXPECT_EQ(0, PRESParticipant_assertTopicTypeWeakReference(me_.get(), &failReason, &out, &inconsistent, &topicName,
                                                            &typeName, &otherLocal, worker_));
  EXPECT_EQ(PRES_RETCODE_ERROR, failReason);
  EXPECT_TRUE(log_.contains("topicType already created")) << log_.text();
  // The topic's own link asserted again is accepted and counts no inconsistency.
  EXPECT_EQ(1, PRESParticipant_assertTopicTypeWeakReference(me_.get(), &failReason, &out, &inconsistent, &topicName,
                                                            &typeName, &topic->localTopicWR, worker_));
  EXPECT_EQ(0, inconsistent);
  // The record holds one use of the name, as it does for remote topics, which leaves one for the
  // local topic's side. Neither the lookups nor the two assertions raise this.
  EXPECT_EQ(2, nameUses("Only")) << "no extra name use for a known record";
  ASSERT_EQ(1, PRESParticipant_destroyTopic(me_.get(), nullptr, topic, worker_));
}

// Sets up one remote-only record, one user topic and three internal topics, then resolves each
// visible handle back to its record and asks for its properties.
TEST_F(TopicTypeTest, HandlesRoundTripAndTheIterationHidesInternalTopics) {
  const REDAWeakReference remoteOnly = addRemote("Remote", "Far");
  PRESTopic *user = createEnabled("User");
  for (uint32_t kind : {PRES_TOPIC_KIND_BUILTIN, PRES_TOPIC_KIND_CORE, PRES_TOPIC_KIND_BUILTIN_SECURE}) {
    // The kind is part of the name, so the three topics get separate records although they share
    // the type "Shape".
    ASSERT_NE(nullptr, createEnabled(("internal" + std::to_string(kind)).c_str(), "Shape", kind));
  }
  int32_t count = 0;
  std::vector<PRESTypePluginInstanceHandle> handles = discovered(&count);
  // One remote record, one user topic and three internal ones make 5, while the handles number 2.
  // A caller may use the count as an upper bound but must not expect that many handles.
  EXPECT_EQ(5, count) << "the count includes the hidden records";
  ASSERT_EQ(2u, handles.size());

  for (const PRESTypePluginInstanceHandle &h : handles) {
    REDAWeakReference wr{};
    ASSERT_EQ(1, PRESParticipant_getTopicTypeByHandle(me_.get(), &wr, &h, worker_));
    char topicName[32] = {}, typeName[32] = {};
    PRESTopicProperty property{};
    int failReason = 0;
    const int got = PRESParticipant_getTopicPropertyByHandle(me_.get(), &failReason, &property, topicName, 31,
                                                             typeName, 31, &h, worker_);
    // The order of the two handles is not assumed. The last key byte tells them apart: it is 0x0A
    // in the user topic's handle, and the other handle must belong to the remote record.
    if (h.keyHash[15] == 0x0A) {
      EXPECT_EQ(0, REDAWeakReference_compare(&wr, &user->topicTypeWR)) << "a GUID handle";
      EXPECT_EQ(1, got);
      EXPECT_STREQ("User", topicName);
      EXPECT_EQ(1, property.immutable_part.reliability.kind);
    } else {
      EXPECT_EQ(0, REDAWeakReference_compare(&wr, &remoteOnly)) << "a synthetic handle";
      // A zero return does not mean untouched buffers: no local topic can supply the properties,
      // but both names come from the record.
      EXPECT_EQ(0, got);
      EXPECT_EQ(0x020D1002, failReason) << "known only remotely: unsupported";
      EXPECT_STREQ("Remote", topicName) << "the names are copied all the same";
      EXPECT_STREQ("Far", typeName);
    }
  }
}

TEST_F(TopicTypeTest, CraftedHandlesAreRefusedWithoutReadingOutOfBounds) {
  const REDAWeakReference remote = addRemote("Known", "Kind");
  PRESTypePluginInstanceHandle h{};
  PRESParticipant_topicTypeWRToInstanceHandle(&h, &remote);
  struct Crafted {
    const char *what;
    uint32_t slot;
    uint32_t epoch;
  };
  // The first two cases keep the real epoch and change the slot, the last two keep the real slot
  // and change the epoch, so each handle is wrong in one respect only.
  for (const Crafted &c : {Crafted{"slot far outside the table", 0x0FFFFFF0u, remote._referentEpochAtCreation},
                           Crafted{"slot in an unused row", 0xF0000001u, remote._referentEpochAtCreation},
                           Crafted{"stale epoch", remote._referentIndex, remote._referentEpochAtCreation + 2},
                           Crafted{"epoch zero", remote._referentIndex, 0}}) {
    SCOPED_TRACE(c.what);
    PRESTypePluginInstanceHandle crafted = h;
    const REDAWeakReference wr{remote._manager, c.slot, c.epoch};
    PRESParticipant_topicTypeWRToInstanceHandle(&crafted, &wr);
    char name[32] = {};
    PRESTopicProperty property{};
    int failReason = 0;
    EXPECT_EQ(0, PRESParticipant_getTopicPropertyByHandle(me_.get(), &failReason, &property, name, 31, name, 31,
                                                          &crafted, worker_));
    EXPECT_EQ(PRES_RETCODE_ERROR, failReason);
    EXPECT_EQ(0, PRESParticipant_ignoreTopicByHandle(me_.get(), &failReason, &crafted, worker_));
  }
  // A GUID handle of no local topic.
  PRESTypePluginInstanceHandle guid = h;
  // Changing the first key byte to 1 is enough to make the lookup treat the handle as a GUID and
  // search the local topics, as the logged message shows.
  guid.keyHash[0] = 1;
  REDAWeakReference wr{};
  log_.clear();
  EXPECT_EQ(0, PRESParticipant_getTopicTypeByHandle(me_.get(), &wr, &guid, worker_));
  EXPECT_TRUE(log_.contains("!get LocalTopicByGuid")) << log_.text();
  PRESTypePluginInstanceHandle invalid = h;
  // The key still names a live record, so the cleared flag alone has to cause the refusal.
  invalid.isValid = 0;
  EXPECT_EQ(0, PRESParticipant_getTopicTypeByHandle(me_.get(), &wr, &invalid, worker_));
  // A successful ignore adds a use to the record, so a count still at 1 shows that none of the
  // refused handles reached it.
  EXPECT_EQ(1, record(remote).numRemoteEndpoints) << "nothing was ignored";
  EXPECT_EQ(1, PRESParticipant_removeRemoteTopicType(me_.get(), &remote, worker_));
}

TEST_F(TopicTypeTest, IgnoringMarksTheRecordForGoodAndRemovesItsRemoteEndpoints) {
  service_.removedCount = 2;
  addService(1, service_);
  const REDAWeakReference remote = addRemote("Noise", "Shape");
  PRESTypePluginInstanceHandle h{};
  PRESParticipant_topicTypeWRToInstanceHandle(&h, &remote);
  int failReason = 0;
  ASSERT_EQ(1, PRESParticipant_ignoreTopicByHandle(me_.get(), &failReason, &h, worker_)) << log_.text();
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  // The whole journal is compared, so exactly one removal call must have reached the service by
  // this point.
  EXPECT_EQ(std::vector<std::string>{"ps:removeRemoteEndpointsByTopic"}, journal_);
  EXPECT_EQ(1, PRESParticipant_isRemoteTopicTypeIgnored(me_.get(), &remote, worker_));
  // This service only records the call and gives no use of the record back, so the count is 1 from
  // addRemote plus 1 from the ignore. The second ignore makes it 3, and the removal further down
  // leaves 2, which keeps the row.
  EXPECT_EQ(2, record(remote).numRemoteEndpoints) << "the ignore holds a use of its own";
  ASSERT_EQ(1, PRESParticipant_ignoreTopicByHandle(me_.get(), &failReason, &h, worker_));
  EXPECT_EQ(3, record(remote).numRemoteEndpoints) << "each ignore adds one";
  ASSERT_EQ(1, PRESParticipant_removeRemoteTopicType(me_.get(), &remote, worker_));
  EXPECT_EQ(1, records()) << "an ignored record stays after its remote endpoints went";
  EXPECT_EQ(1, PRESParticipant_isRemoteTopicTypeIgnored(me_.get(), &remote, worker_));

  // Handles of the system's internal topics cannot be ignored; kind 0x8A can.
  for (unsigned char kind : {0x3F, 0xCA}) {
    PRESTypePluginInstanceHandle internal = h;
    // Only the last key byte differs from a handle that was just accepted, so the kind alone
    // decides the refusal.
    internal.keyHash[15] = kind;
    log_.clear();
    EXPECT_EQ(0, PRESParticipant_ignoreTopicByHandle(me_.get(), &failReason, &internal, worker_));
    EXPECT_TRUE(log_.contains("!get invalid handle")) << log_.text();
  }
  PRESTopic *secure = createEnabled("Secure", "Shape", PRES_TOPIC_KIND_BUILTIN_SECURE);
  PRESTypePluginInstanceHandle secureHandle{};
  // The iteration does not list topics of this kind, so the handle is taken from the topic itself.
  PRESTopic_getInstanceHandle(secure, &secureHandle);
  EXPECT_EQ(1, PRESParticipant_ignoreTopicByHandle(me_.get(), &failReason, &secureHandle, worker_));

  // A service that fails the removal fails the ignore, which stays marked.
  service_.result = 0;
  log_.clear();
  EXPECT_EQ(0, PRESParticipant_ignoreTopicByHandle(me_.get(), &failReason, &h, worker_));
  EXPECT_TRUE(log_.contains("!remove RemoteEndpointsByTopic")) << log_.text();
}

// The services remove the ignored topic's endpoints while the ignore runs: each removal gives its
// record use back and compares topic names, through this worker's own topic/type cursors.
struct RemovingService {
  RecordingPubSubService recording;  // first: the record's address is the service's
  PRESParticipant *participant = nullptr;
  REDAWeakReference endpointWR{};  // the topic/type record of the service's one remote endpoint
  // Both results start at -1, which neither call is expected to return, so a callback that never
  // ran is not mistaken for one that returned 0.
  int removed = -1;
  int sameTopic = -1;
  // Static, so that it can be stored as a plain function pointer in the service's ops; its state
  // has to come through the service pointer.
  static int removeByTopic(PRESService *s, int *, int32_t *count, const REDAWeakReference *topicTypeWR,
                           REDAWorker *worker) {
    auto *me = reinterpret_cast<RemovingService *>(s);
    // The comparison comes before the removal because it reads the endpoint's record, and the
    // removal gives up the use that the endpoint holds on it.
    me->sameTopic = PRESParticipant_equalTopicName(me->participant, &me->endpointWR, topicTypeWR, nullptr, worker);
    me->removed = PRESParticipant_removeRemoteTopicType(me->participant, &me->endpointWR, worker);
    *count = me->removed;
    // One result serves twice: 1 is both the number of endpoints removed and success, while 0
    // would make the ignore fail.
    return me->removed;
  }
};

class TopicTypeIgnoreTest : public TopicTypeTest {
 protected:
  // Hides the base fixture's member of the same name. It belongs to the fixture and not to the
  // test body because it must still exist when TearDown takes the service out.
  RemovingService service_{RecordingPubSubService("removing", &journal_)};
};

TEST_F(TopicTypeIgnoreTest, TheServicesRemoveTheIgnoredEndpointsThroughTheTopicTypeTable) {
  RemovingService &service = service_;
  // The callback, the participant and the endpoint's reference are all set before the ignore runs,
  // since the callback reads the last two without checking them.
  service.recording.ops.removeRemoteEndpointsByTopic = &RemovingService::removeByTopic;
  service.participant = me_.get();
  service.endpointWR = addRemote("Ignored", "Shape");
  ASSERT_EQ(1, PRESParticipant_assertService(me_.get(), 4, service.recording.service(), worker_));
  // This test registers the service directly instead of through addService, so it adds the id to
  // the fixture's list itself.
  registeredServices_.push_back(4);
  PRESTypePluginInstanceHandle h{};
  PRESParticipant_topicTypeWRToInstanceHandle(&h, &service.endpointWR);
  // The reason pointer is optional here; the log text explains a failure instead.
  EXPECT_EQ(1, PRESParticipant_ignoreTopicByHandle(me_.get(), nullptr, &h, worker_)) << log_.text();
  EXPECT_EQ(1, service.sameTopic);
  EXPECT_EQ(1, service.removed) << log_.text();
  // One use from addRemote plus one from the ignore, less the one the callback gave back, leaves
  // 1.
  EXPECT_EQ(1, record(service.endpointWR).numRemoteEndpoints) << "the ignore's own use remains";
  EXPECT_EQ(1, PRESParticipant_isRemoteTopicTypeIgnored(me_.get(), &service.endpointWR, worker_));
}

}  // namespace
}  // namespace korvane::test
