// The subscriber group over a real service: group access nesting per worker, the reader iteration
// in its two modes (ordered across the readers while inside group access, by reader key with the
// state masks otherwise), the data-on-readers listener call, the status-change mask, the
// notification of the readers and the small accessors.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "presentation/conditions/status_condition.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/reader/group_sample_list.h"
#include "presentation/reader/reader_group.h"
#include "presentation/service/core/callback_cursor_slots.h"
#include "presentation/service/core/service_core.h"
#include "presentation/service/core/service_listener_records.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/records/group_record.h"
#include "presentation/store/virtual_writer_list.h"
#include "presentation/tests/fixtures/reader_fixture.h"
#include "presentation/tests/fixtures/reader_store_creation.h"

namespace korvane::test {
namespace {

// Exercises a subscriber group in its two ways of walking its readers. A group with group scope
// and ordered access keeps its readers' samples in one reception-ordered list, and beginAccess
// gives the calling worker its own position in it. Without such access an iteration walks the
// reader table by key and holds the group's area from begin to end; the mode is fixed when the
// iteration begins. The helpers build enabled groups and readers with real stores and collect the
// readers an iteration yields. The listener tests set the pending mark by hand and check who was
// called and what became of the mark.
constexpr uint32_t ANY = 0xFFFFFFFFu;
constexpr PRESStatusKind DATA_ON_READERS = PRES_DATA_ON_READERS_STATUS;

// A listener that counts its data-on-readers and data-available calls; the record leads.
struct RecordingListener {
  // Must stay the first member: the callbacks receive the address of base and cast it back to the
  // whole RecordingListener, which works only while both addresses are equal.
  PRESPsReaderListener base{};
  int dataOnReaders = 0;
  int dataAvailable = 0;
  PRESPsReaderGroup *group = nullptr;
  PRESPsReader *reader = nullptr;
  RecordingListener() {
    base.onDataOnReaders = [](PRESPsReaderListener *l, PRESPsReaderGroup *g, REDAWorker *) {
      auto *me = reinterpret_cast<RecordingListener *>(l);
      ++me->dataOnReaders;
      me->group = g;
    };
    base.onDataAvailable = [](PRESPsReaderListener *l, PRESPsReader *r, REDAWorker *) {
      auto *me = reinterpret_cast<RecordingListener *>(l);
      ++me->dataAvailable;
      me->reader = r;
    };
  }
};

// The service listener's record with its counts; the reader half of the record leads.
struct RecordingServiceListener {
  // The callback gets the address of the record's reader half. The cast back to this struct needs
  // that half at offset 0 of the record and the record at offset 0 here.
  PRESPsServiceListener record{};
  int dataOnReaders = 0;
  PRESPsReaderGroup *group = nullptr;
  RecordingServiceListener() {
    record.reader.onDataOnReaders = [](PRESPsReaderListener *l, PRESPsReaderGroup *g, REDAWorker *) {
      auto *me = reinterpret_cast<RecordingServiceListener *>(l);
      ++me->dataOnReaders;
      me->group = g;
    };
  }
};

// Builds groups and readers through the service's own operations, and reaches the internal
// records, iterators and sample lists behind them so that a test can check positions as well as
// results.
class ReaderGroupTest : public ReaderFixture {
 protected:
  // The service listener is a member of this fixture, so it is withdrawn while the service still
  // exists. The extra workers go back to the factory before the base class takes the rest down.
  void TearDown() override {
    if (service_ != nullptr) PRESPsService_setServiceListener(ops(), nullptr, 0);
    for (REDAWorker *w : workers_) REDAWorkerFactory_destroyWorker(factory_, w);
    workers_.clear();
    ReaderFixture::TearDown();
  }

  static PRESPsReaderGroup *entityOf(PRESGroup *g) { return reinterpret_cast<PRESPsReaderGroup *>(g); }
  static PRESPsServiceReaderGroupRW *groupRecordOf(PRESGroup *g) {
    // Steps back from the embedded group to the record that holds it. This is valid only for a
    // group created as part of such a record, not for a free-standing PRESGroup.
    return reinterpret_cast<PRESPsServiceReaderGroupRW *>(reinterpret_cast<char *>(g) -
                                                          offsetof(PRESPsServiceReaderGroupRW, group));
  }
  // Sets the state directly, without the service's own enabling step, so what that step would
  // build has to be made by hand, as groupReader does for the store.
  static void enable(PRESGroup *g) { g->_parent.state.store(PRES_ENTITY_STATE_ENABLED); }
  PRESPsReaderGroup *subscriber() { return entityOf(subscriber_); }

  // An enabled subscriber of the kind with the presentation given.
  PRESGroup *makeSubscriber(int32_t scope, int32_t ordered, int32_t kind = 0x09) {
    PRESPsReaderGroupProperty p;
    PRESPsReaderGroupProperty_initialize(&p);
    p.presentation = {scope, 0, ordered};
    int failReason = 0;
    // A failed creation is reported here and returned as null, so callers check the result before
    // they use the group.
    PRESGroup *g = ops()->createGroup(ops(), &failReason, nullptr, kind, &p, nullptr, 0, nullptr, worker_);
    EXPECT_NE(nullptr, g) << std::hex << failReason << log_.text();
    if (g != nullptr) enable(g);
    return g;
  }
  PRESGroup *orderedSubscriber() { return makeSubscriber(PRES_GROUP_PRESENTATION_QOS, 1); }

  // A reliable keyed reader of g, alive, its store made as enabling makes it (sharing the group's
  // virtual writer list when g orders across its readers).
  PRESLocalEndpoint *groupReader(PRESGroup *g) {
    PRESPsReaderProperty p;
    PRESPsReaderProperty_initialize(&p);
    p.reliability.kind = PRES_RELIABLE_RELIABILITY_QOS;
    int failReason = 0;
    PRESLocalEndpoint *e = ops()->createLocalEndpoint(ops(), &failReason, nullptr, g, &topic_->localTopicWR,
                                                      &typePlugin_, 0x07, &p, nullptr, 0, worker_);
    EXPECT_NE(nullptr, e) << std::hex << failReason << log_.text();
    if (e == nullptr) return nullptr;
    // The order matters: the type plug-in, endpoint data and reliability are filled in before the
    // store is made, and the reader is enabled after its store exists.
    PRESPsServiceReaderRW *rw = recordOf(e);
    rw->_typePlugin = &type_.plugin;
    rw->endpointData = type_.endpointData();
    rw->_isReliable = 1;
    makeReaderStore(service_, reinterpret_cast<PRESPsReader *>(e), nullptr, groupRecordOf(g), nullptr, worker_,
                    [](void *store, PRESPsServiceReaderRW *r) {
                      if (store != nullptr) r->_collator = static_cast<PRESCstReaderCollator *>(store);
                    });
    EXPECT_NE(nullptr, rw->_collator) << log_.text();
    e->parent.state.store(PRES_ENTITY_STATE_ENABLED);
    readers_.push_back(e);
    return e;
  }

  // A matched remote writer of the reader, ready for deliver().
  REDAWeakReference matchedWriter(PRESLocalEndpoint *e) {
    // Numbers the writer one above those already made, so the first gets 1 and the second 2.
    FixtureRemoteWriter &w = addRemoteWriter(static_cast<uint32_t>(writers_.size() + 1));
    return addMatch(w, e);
  }

  // Marks every sample of the reader's store read.
  void readAll(PRESLocalEndpoint *e) {
    void **data = nullptr;
    void **infos = nullptr;
    int32_t dataCount = 0, infoCount = 0, success = 0;
    uint32_t readState = 0;
    uint32_t queryState[33] = {};
    PRESCstReaderCollator *c = recordOf(e)->_collator;
    // Reads rather than takes, so the samples stay in the store and in the group's list with just
    // their state changed.
    ASSERT_EQ(1, PRESCstReaderCollator_read(c, &success, &data, &dataCount, &infos, &infoCount, -1,
                                            PRES_ANY_STATE_MASK, PRES_ANY_STATE_MASK, PRES_ANY_STATE_MASK, -1,
                                            nullptr, &readState, queryState, worker_));
    ASSERT_GT(infoCount, 0);
    // Gives back the arrays lent by the read; readState and queryState carry what the read noted
    // to this call, so they must be passed on unchanged.
    PRESCstReaderCollator_finish(c, data, dataCount, infos, infoCount, &readState, queryState, worker_);
  }

  REDAWorker *secondWorker() {
    REDAWorker *w = REDAWorkerFactory_createWorker(factory_, "second worker");
    EXPECT_NE(nullptr, w);
    workers_.push_back(w);
    return w;
  }
  static PRESPsReaderQueueGroupSampleIterator *iteratorOf(PRESGroup *g, REDAWorker *w) {
    // The object belongs to the pair of worker and group: two workers get different iterators for
    // the same group, which keeps their positions and access counts apart.
    return static_cast<PRESPsReaderQueueGroupSampleIterator *>(
        REDAWorker_assertObject(w, entityOf(g)->groupSampleIterator));
  }
  static PRESPsReaderQueueGroupSampleList *sampleListOf(PRESGroup *g) {
    // Valid only for a group whose record has a virtual writer list, as the ordered groups have.
    return &groupRecordOf(g)->virtualWriterList->groupSampleList;
  }
  static PRESPsReaderQueueGroupSample *firstSampleOf(PRESGroup *g) {
    // The cast relies on the list node leading the sample; the list runs in reception order, so
    // the first entry is the oldest.
    return reinterpret_cast<PRESPsReaderQueueGroupSample *>(REDAInlineList_getFirst(&sampleListOf(g)->sampleList));
  }

  // The readers one whole iteration yields, begin to end, and the count the begin reported.
  std::vector<PRESLocalEndpoint *> iterate(PRESGroup *g, int32_t *count = nullptr, int32_t stateCheck = 1,
                                           uint32_t sampleMask = ANY, REDAWorker *worker = nullptr) {
    if (worker == nullptr) worker = worker_;
    std::vector<PRESLocalEndpoint *> out;
    void *iterator = nullptr;
    int32_t n = -1;
    EXPECT_EQ(1, PRESPsReaderGroup_beginGetPsReaders(entityOf(g), &iterator, &n, worker)) << log_.text();
    if (iterator == nullptr) return out;
    // Sixteen steps are more than these tests need and stop an iteration that would not end by
    // itself.
    for (int i = 0; i < 16; ++i) {
      int failReason = 0;
      PRESPsReader *r =
          PRESPsReaderGroup_getNextPsReader(entityOf(g), &failReason, iterator, stateCheck, sampleMask, ANY, ANY, worker);
      // Null with an OK reason is the normal end of the walk, so the reason is checked before the
      // null.
      EXPECT_EQ(PRES_RETCODE_OK, failReason) << log_.text();
      if (r == nullptr) break;
      out.push_back(&r->_parent);
    }
    // Also needed after an early stop, because the end releases what the begin holds: the cursor
    // and the area, or the saved position.
    EXPECT_EQ(1, PRESPsReaderGroup_endGetPsReaders(entityOf(g), iterator, worker)) << log_.text();
    if (count != nullptr) *count = n;
    return out;
  }

  // An ordered subscriber g with the readers a and b (in key order), each with a matched writer
  // (ma, mb).
  struct OrderedPair {
    PRESGroup *g = nullptr;
    PRESLocalEndpoint *a = nullptr;
    PRESLocalEndpoint *b = nullptr;
    REDAWeakReference ma{};
    REDAWeakReference mb{};
  };
  // Keeps its result in pair_ because fatal assertions need a function that returns void. They
  // leave just this function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
  void makeOrderedPair() {
    OrderedPair &p = pair_;
    p.g = orderedSubscriber();
    ASSERT_NE(nullptr, p.g);
    p.a = groupReader(p.g);
    p.b = groupReader(p.g);
    ASSERT_TRUE(p.a && p.b);
    p.ma = matchedWriter(p.a);
    p.mb = matchedWriter(p.b);
  }
  OrderedPair pair_;

  std::vector<REDAWorker *> workers_;
  RecordingListener groupListener_;
  RecordingServiceListener serviceListener_;
};

// ---------------------------------------------------------------------------------------------
// Group access
// ---------------------------------------------------------------------------------------------

TEST_F(ReaderGroupTest, OrderedAccessNestsPerWorkerAndOnlyTheOutermostPairCounts) {
  PRESGroup *g = orderedSubscriber();
  ASSERT_NE(nullptr, g);
  PRESLocalEndpoint *a = groupReader(g);
  ASSERT_NE(nullptr, a);
  const REDAWeakReference m = matchedWriter(a);
  ASSERT_EQ(1, deliver(m, 1, 1, 10)) << log_.text();
  ASSERT_EQ(1, deliver(m, 2, 2, 20)) << log_.text();
  PRESPsReaderQueueGroupSample *oldest = firstSampleOf(g);
  ASSERT_NE(nullptr, oldest);

  PRESPsReaderGroup *me = entityOf(g);
  PRESPsReaderQueueGroupSampleIterator *it = iteratorOf(g, worker_);
  int failReason = 0;
  ASSERT_EQ(1, PRESPsReaderGroup_beginAccess(me, &failReason, worker_)) << log_.text();
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  // The first begin binds the iterator to the list, sets its position and links its node into the
  // list's iterators; the last end has to undo these three.
  EXPECT_EQ(sampleListOf(g), it->list);
  EXPECT_EQ(oldest, it->current) << "the outermost begin stands on the oldest sample";
  EXPECT_EQ(&sampleListOf(g)->iteratorList, it->node.inlineList);

  // An inner begin does not move the position.
  it->current = reinterpret_cast<PRESPsReaderQueueGroupSample *>(oldest->groupNode.next);
  ASSERT_EQ(1, PRESPsReaderGroup_beginAccess(me, &failReason, worker_));
  // The count goes from 1 to 2, and the position set by hand to the second sample survives.
  EXPECT_EQ(2, it->accessCount);
  EXPECT_NE(oldest, it->current);

  // Another worker's pair leaves this worker's iterator alone.
  REDAWorker *other = secondWorker();
  PRESPsReaderQueueGroupSampleIterator *otherIt = iteratorOf(g, other);
  ASSERT_NE(it, otherIt);
  ASSERT_EQ(1, PRESPsReaderGroup_beginAccess(me, &failReason, other)) << log_.text();
  // The other worker starts at the oldest sample although this one stands on the second.
  EXPECT_EQ(oldest, otherIt->current);
  ASSERT_EQ(1, PRESPsReaderGroup_endAccess(me, &failReason, other)) << log_.text();
  EXPECT_EQ(nullptr, otherIt->list);
  EXPECT_EQ(2, it->accessCount);
  EXPECT_NE(oldest, it->current);
  EXPECT_EQ(&sampleListOf(g)->iteratorList, it->node.inlineList);

  // begin, begin, end: still inside; the second end releases the iterator.
  ASSERT_EQ(1, PRESPsReaderGroup_endAccess(me, &failReason, worker_));
  // 2 becomes 1, so the iterator stays bound; the next end brings 0 and releases it.
  EXPECT_EQ(1, it->accessCount);
  EXPECT_EQ(sampleListOf(g), it->list);
  ASSERT_EQ(1, PRESPsReaderGroup_endAccess(me, &failReason, worker_));
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  EXPECT_EQ(0, it->accessCount);
  EXPECT_EQ(nullptr, it->list);
  EXPECT_EQ(nullptr, it->current);
  EXPECT_EQ(nullptr, it->node.inlineList);

  // An end without a begin.
  const int errorsBefore = log_.count("PRESPsReaderGroup_endAccess");
  // A surplus end has a reason code of its own, so a caller can tell it from a failure, and it
  // adds no line to the log.
  EXPECT_EQ(0, PRESPsReaderGroup_endAccess(me, &failReason, worker_));
  EXPECT_EQ(PRES_RETCODE_GROUP_ACCESS_NOT_BEGUN, failReason);
  EXPECT_EQ(errorsBefore, log_.count("PRESPsReaderGroup_endAccess")) << "no message";
  EXPECT_EQ(0, PRESPsReaderGroup_endAccess(me, &failReason, other));
  EXPECT_EQ(PRES_RETCODE_GROUP_ACCESS_NOT_BEGUN, failReason);
}

TEST_F(ReaderGroupTest, AccessOnAGroupThatDoesNotOrderAcrossItsReadersChangesNothing) {
  PRESGroup *groupScope = makeSubscriber(PRES_GROUP_PRESENTATION_QOS, 0);
  ASSERT_NE(nullptr, groupScope);
  enable(subscriber_);
  // One group has instance scope, the other has group scope with ordered access off; access takes
  // effect only when group scope and ordering come together.
  for (PRESGroup *g : {subscriber_, groupScope}) {
    int failReason = 0;
    EXPECT_EQ(1, PRESPsReaderGroup_endAccess(entityOf(g), &failReason, worker_)) << "an end without a begin";
    EXPECT_EQ(PRES_RETCODE_OK, failReason);
    EXPECT_EQ(1, PRESPsReaderGroup_beginAccess(entityOf(g), &failReason, worker_));
    EXPECT_EQ(1, PRESPsReaderGroup_endAccess(entityOf(g), &failReason, worker_));
  }
  EXPECT_EQ(nullptr, subscriber()->groupSampleIterator) << "instance scope has no iterators";
  EXPECT_EQ(0, iteratorOf(groupScope, worker_)->accessCount) << "ordered access is off";
}

TEST_F(ReaderGroupTest, AccessNeedsAnEnabledGroup) {
  PRESGroup *g = orderedSubscriber();
  ASSERT_NE(nullptr, g);
  for (int32_t state : {PRES_ENTITY_STATE_CREATED, PRES_ENTITY_STATE_SHUTDOWN_WOKEN}) {
    g->_parent.state.store(state);
    int failReason = 0;
    // The log is not cleared between the two states, so each round compares against its own start
    // and expects 2 more lines, one per refused call.
    const int before = log_.count("pres psReaderGroup already destroyed");
    EXPECT_EQ(0, PRESPsReaderGroup_beginAccess(entityOf(g), &failReason, worker_));
    EXPECT_EQ(PRES_RETCODE_ERROR, failReason);
    EXPECT_EQ(0, PRESPsReaderGroup_endAccess(entityOf(g), &failReason, worker_));
    EXPECT_EQ(PRES_RETCODE_ERROR, failReason);
    EXPECT_EQ(before + 2, log_.count("pres psReaderGroup already destroyed"));
  }
  g->_parent.state.store(PRES_ENTITY_STATE_ENABLED);
  // A refused begin must leave no count behind, or the next real begin would look like an inner
  // one.
  EXPECT_EQ(0, iteratorOf(g, worker_)->accessCount);
}

// ---------------------------------------------------------------------------------------------
// Reader iteration
// ---------------------------------------------------------------------------------------------

// Samples of A, A, B, A in reception order: A, B, A, count 3, the position back where it was.
TEST_F(ReaderGroupTest, OrderedIterationReportsEachRunOfAReaderAndRestoresThePosition) {
  ASSERT_NO_FATAL_FAILURE(makeOrderedPair());
  auto [g, a, b, ma, mb] = pair_;
  ASSERT_EQ(1, deliver(ma, 1, 1, 10)) << log_.text();
  ASSERT_EQ(1, deliver(ma, 2, 2, 20)) << log_.text();
  ASSERT_EQ(1, deliver(mb, 1, 1, 30)) << log_.text();
  ASSERT_EQ(1, deliver(ma, 3, 3, 40)) << log_.text();
  // The four samples form the runs A A, B and A, and the counter holds runs, not samples.
  ASSERT_EQ(3, sampleListOf(g)->runCount);

  int failReason = 0;
  ASSERT_EQ(1, PRESPsReaderGroup_beginAccess(entityOf(g), &failReason, worker_)) << log_.text();
  PRESPsReaderQueueGroupSampleIterator *it = iteratorOf(g, worker_);
  PRESPsReaderQueueGroupSample *position = it->current;
  ASSERT_NE(nullptr, position);
  int32_t count = 0;
  EXPECT_EQ((std::vector<PRESLocalEndpoint *>{a, b, a}), iterate(g, &count));
  EXPECT_EQ(3, count);
  EXPECT_EQ(position, it->current) << "the end restores the position the begin found";
  EXPECT_EQ((std::vector<PRESLocalEndpoint *>{a, b, a}), iterate(g)) << "and the next iteration starts there";

  // The position is the worker's: from the second sample on, the first run is shorter.
  it->current = reinterpret_cast<PRESPsReaderQueueGroupSample *>(position->groupNode.next);
  EXPECT_EQ((std::vector<PRESLocalEndpoint *>{a, b, a}), iterate(g));
  // The position now stands on the B sample, past both leading A samples, so the first run is
  // gone. From the second A that run was merely shorter and the result was the same.
  it->current = reinterpret_cast<PRESPsReaderQueueGroupSample *>(it->current->groupNode.next);
  EXPECT_EQ((std::vector<PRESLocalEndpoint *>{b, a}), iterate(g));
  ASSERT_EQ(1, PRESPsReaderGroup_endAccess(entityOf(g), &failReason, worker_));
}

TEST_F(ReaderGroupTest, OrderedIterationSkipsSamplesOutsideTheRequestedStates) {
  ASSERT_NO_FATAL_FAILURE(makeOrderedPair());
  auto [g, a, b, ma, mb] = pair_;
  ASSERT_EQ(1, deliver(ma, 1, 1, 10));
  ASSERT_EQ(1, deliver(mb, 1, 1, 20));
  ASSERT_EQ(1, deliver(ma, 2, 2, 30));
  readAll(b);

  int failReason = 0;
  ASSERT_EQ(1, PRESPsReaderGroup_beginAccess(entityOf(g), &failReason, worker_));
  // Skipping B's read sample leaves A, A, which join into one run, so a comes once and not twice.
  EXPECT_EQ((std::vector<PRESLocalEndpoint *>{a}), iterate(g, nullptr, 1, PRES_NOT_READ_SAMPLE_STATE));
  EXPECT_EQ((std::vector<PRESLocalEndpoint *>{b}), iterate(g, nullptr, 1, PRES_READ_SAMPLE_STATE));
  EXPECT_EQ((std::vector<PRESLocalEndpoint *>{a, b, a}), iterate(g)) << "the state-check flag is not consulted";
  ASSERT_EQ(1, PRESPsReaderGroup_endAccess(entityOf(g), &failReason, worker_));
}

// Outside group access: readers A, B, C in key order, only B with samples.
TEST_F(ReaderGroupTest, UnorderedIterationFollowsReaderKeysAndTheStateMasks) {
  enable(subscriber_);
  PRESLocalEndpoint *a = reader_;
  PRESLocalEndpoint *b = makeReader();
  PRESLocalEndpoint *c = makeReader();
  ASSERT_TRUE(b && c);
  FixtureRemoteWriter &w = addRemoteWriter(1);
  const REDAWeakReference mb = addMatch(w, b);
  ASSERT_EQ(1, deliver(mb, 1, 1, 10)) << log_.text();

  int32_t count = 0;
  // With the state check on, a and c are passed over because they hold no samples. The begin
  // counts the readers before the masks apply, so it reports 3 while one is yielded.
  EXPECT_EQ((std::vector<PRESLocalEndpoint *>{b}), iterate(subscriber_, &count));
  EXPECT_EQ(3, count) << "the local reader count";
  EXPECT_TRUE(iterate(subscriber_, nullptr, 1, PRES_READ_SAMPLE_STATE).empty());

  // Without the state check every reader comes, enabled or not.
  c->parent.state.store(PRES_ENTITY_STATE_CREATED);
  EXPECT_EQ((std::vector<PRESLocalEndpoint *>{a, b, c}), iterate(subscriber_, nullptr, 0));
  EXPECT_TRUE(iterate(subscriber_, nullptr, 1, PRES_READ_SAMPLE_STATE).empty());
  c->parent.state.store(PRES_ENTITY_STATE_ENABLED);

  // A reader of another subscriber is not this one's.
  PRESGroup *other = makeSubscriber(PRES_INSTANCE_PRESENTATION_QOS, 0);
  ASSERT_NE(nullptr, other);
  PRESLocalEndpoint *d = groupReader(other);
  ASSERT_NE(nullptr, d);
  EXPECT_EQ((std::vector<PRESLocalEndpoint *>{a, b, c}), iterate(subscriber_, nullptr, 0));
  EXPECT_EQ((std::vector<PRESLocalEndpoint *>{d}), iterate(other, &count, 0));
  EXPECT_EQ(1, count);
}

// A listener called from inside one of the service's walks over the readers may iterate its
// subscriber's readers.
TEST_F(ReaderGroupTest, AReaderIterationRunsInsideTheServicesOwnReaderWalk) {
  enable(subscriber_);
  // Keeps a cursor of the service's own walk open on this worker. If the reader iteration
  // restarted or finished that same cursor, it would disturb the outer walk.
  REDACursor *walk = PRESParticipantTable_startCursor(
      service_->tables.readerCursor[PRES_PS_SERVICE_ENDPOINT_CURSOR_ITERATION], worker_, "test",
      PRES_PS_READER_TABLE_NAME, false);
  ASSERT_NE(nullptr, walk);
  EXPECT_EQ((std::vector<PRESLocalEndpoint *>{reader_}), iterate(subscriber_, nullptr, 0));
  REDACursor_finish(walk);
}

// A group access begun or ended on the worker during an iteration leaves the iteration in the mode
// it began in: a reader-table cursor is never walked as a group sample iterator, nor the reverse.
TEST_F(ReaderGroupTest, AnAccessChangeDuringAnIterationKeepsItsMode) {
  ASSERT_NO_FATAL_FAILURE(makeOrderedPair());
  auto [g, a, b, ma, mb] = pair_;
  // Just b gets a sample, which tells the modes apart: a walk by key without the state check
  // yields a and b, an ordered walk yields b alone.
  ASSERT_EQ(1, deliver(mb, 1, 1, 10));
  PRESPsReaderGroup *me = entityOf(g);
  int failReason = 0;

  // Begun outside access: a cursor, kept when an access opens.
  void *iterator = nullptr;
  ASSERT_EQ(1, PRESPsReaderGroup_beginGetPsReaders(me, &iterator, nullptr, worker_));
  ASSERT_NE(static_cast<void *>(iteratorOf(g, worker_)), iterator);
  ASSERT_EQ(1, PRESPsReaderGroup_beginAccess(me, &failReason, worker_));
  std::vector<PRESLocalEndpoint *> seen;
  for (PRESPsReader *r; (r = PRESPsReaderGroup_getNextPsReader(me, &failReason, iterator, 0, ANY, ANY, ANY,
                                                               worker_)) != nullptr && seen.size() < 4;) {
    seen.push_back(&r->_parent);
  }
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  // a has no sample, so its presence proves that the cursor is still in use although access is now
  // open.
  EXPECT_EQ((std::vector<PRESLocalEndpoint *>{a, b}), seen);
  ASSERT_EQ(1, PRESPsReaderGroup_endGetPsReaders(me, iterator, worker_));
  // The cursor was finished: the slot starts again.
  EXPECT_EQ((std::vector<PRESLocalEndpoint *>{b}), iterate(g));

  // Begun inside access: the group sample iterator, which an end of access releases.
  ASSERT_EQ(1, PRESPsReaderGroup_beginGetPsReaders(me, &iterator, nullptr, worker_));
  ASSERT_EQ(static_cast<void *>(iteratorOf(g, worker_)), iterator);
  // Ends the access opened during the first iteration, so the group sample iterator is released
  // while this second iteration still holds its pointer.
  ASSERT_EQ(1, PRESPsReaderGroup_endAccess(me, &failReason, worker_));
  EXPECT_EQ(nullptr, PRESPsReaderGroup_getNextPsReader(me, &failReason, iterator, 1, ANY, ANY, ANY, worker_));
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  ASSERT_EQ(1, PRESPsReaderGroup_endGetPsReaders(me, iterator, worker_));
  // The end must not put the saved position back, since the iterator no longer belongs to a list.
  EXPECT_EQ(nullptr, iteratorOf(g, worker_)->current);
  EXPECT_EQ((std::vector<PRESLocalEndpoint *>{b}), iterate(g)) << "unordered again";
}

// ---------------------------------------------------------------------------------------------
// Data on readers
// ---------------------------------------------------------------------------------------------

struct ListenerRow {
  const char *name;
  int32_t groupKind;
  // Mask and listener are separate columns because a set bit without a listener is a case of its
  // own: it ends the search.
  PRESStatusKind groupMask;
  bool groupListener;
  PRESStatusKind serviceMask;
  bool serviceListener;
  int groupCalls;
  int serviceCalls;
  int32_t pending;  // the data-on-readers mark afterwards
};

TEST_F(ReaderGroupTest, CallListenerDeliversDataOnReadersByTheGroupThenTheServiceRule) {
  // A group bit claims the status even without a listener, so the first row calls nobody and
  // leaves the mark at 1. Without that bit the service is asked next, except for the virtual
  // group, kind 0x3E.
  const ListenerRow rows[] = {
      {"group bit without listener stops the search", 0x09, DATA_ON_READERS, false, DATA_ON_READERS, true, 0, 0, 1},
      {"group listener first", 0x09, DATA_ON_READERS, true, DATA_ON_READERS, true, 1, 0, 0},
      {"service listener", 0x09, 0, true, DATA_ON_READERS, true, 0, 1, 0},
      {"service bit without listener", 0x09, 0, false, DATA_ON_READERS, false, 0, 0, 1},
      {"virtual group skips the service", 0x3E, 0, false, DATA_ON_READERS, true, 0, 0, 1},
      {"nobody asked", 0x09, 0x0080, true, 0x0080, true, 0, 0, 1},
  };
  for (const ListenerRow &row : rows) {
    SCOPED_TRACE(row.name);
    PRESGroup *g = makeSubscriber(PRES_INSTANCE_PRESENTATION_QOS, 0, row.groupKind);
    ASSERT_NE(nullptr, g);
    PRESPsReaderGroup *me = entityOf(g);
    groupRecordOf(g)->listener = row.groupListener ? &groupListener_.base : nullptr;
    groupRecordOf(g)->listenerMask = row.groupMask;
    PRESPsService_setServiceListener(ops(), row.serviceListener ? &serviceListener_.record : nullptr,
                                     row.serviceMask);
    groupListener_.dataOnReaders = serviceListener_.dataOnReaders = 0;
    // Starts at the opposite of the expected value, so at 0 for an expected 1. A matching result
    // must then come from the calls below and not from this setup.
    me->_dataOnReadersPending = row.pending ? 0 : 1;
    // The trigger runs under the group's lock because the status condition shares the group's
    // exclusive area.
    ASSERT_EQ(1, PRESPsReaderGroup_lock(me, worker_));
    PRESStatusCondition_trigger(&g->_parent.statusCondition, DATA_ON_READERS, 0, worker_);
    ASSERT_EQ(1, PRESPsReaderGroup_unlock(me, worker_));
    ASSERT_NE(0u, g->_parent.statusCondition.triggeredStatuses & DATA_ON_READERS);

    int failReason = 0;
    EXPECT_EQ(1, PRESPsReaderGroup_callListener(me, &failReason, DATA_ON_READERS | 0x0080, worker_)) << log_.text();
    EXPECT_EQ(PRES_RETCODE_OK, failReason);
    EXPECT_EQ(row.groupCalls, groupListener_.dataOnReaders);
    EXPECT_EQ(row.serviceCalls, serviceListener_.dataOnReaders);
    if (row.groupCalls + row.serviceCalls > 0) {
      EXPECT_EQ(me, row.groupCalls > 0 ? groupListener_.group : serviceListener_.group);
    }
    EXPECT_EQ(row.pending, me->_dataOnReadersPending) << "the mark stays set when nobody takes it";
    EXPECT_EQ(0u, g->_parent.statusCondition.triggeredStatuses & DATA_ON_READERS)
        << "the condition loses the bit either way";
  }
}

TEST_F(ReaderGroupTest, CallListenerIgnoresOtherBitsAndNeedsAnEnabledGroupForDataOnReaders) {
  PRESPsReaderGroup *me = subscriber();
  groupRecordOf(subscriber_)->listener = &groupListener_.base;
  groupRecordOf(subscriber_)->listenerMask = DATA_ON_READERS;
  me->_dataOnReadersPending = 1;
  int failReason = 0;
  // A mask of 0 does not look at the group, even one not enabled.
  EXPECT_EQ(1, PRESPsReaderGroup_callListener(me, &failReason, 0, worker_));
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  // With the data-on-readers bit in the mask the group's state matters, and a group not yet
  // enabled is refused with neither the listener called nor the mark cleared.
  EXPECT_EQ(0, PRESPsReaderGroup_callListener(me, &failReason, DATA_ON_READERS, worker_));
  EXPECT_EQ(PRES_RETCODE_ERROR, failReason);
  EXPECT_EQ(1, log_.count("pres psReaderGroup already destroyed"));
  enable(subscriber_);
  // Bits other than data-on-readers pass with success, so an OK result does not mean that a
  // listener ran.
  EXPECT_EQ(1, PRESPsReaderGroup_callListener(me, &failReason, 0x0080 | 0x0002, worker_));
  EXPECT_EQ(0, groupListener_.dataOnReaders);
  EXPECT_EQ(1, me->_dataOnReadersPending);
  EXPECT_EQ(1, PRESPsReaderGroup_callListener(me, &failReason, DATA_ON_READERS, worker_));
  EXPECT_EQ(1, groupListener_.dataOnReaders);
  EXPECT_EQ(0, me->_dataOnReadersPending);
}

// The listener runs with the group's record open and may use the group: its status, its access
// and its reader iteration.
TEST_F(ReaderGroupTest, TheGroupListenerMayUseTheGroup) {
  struct UsingListener {
    PRESPsReaderListener base{};
    // Starts at a value that the status query does not return in this test, so a listener that was
    // not called can't pass.
    PRESStatusKind change = 0xFFFF;
    int accessed = 0;
    size_t readers = 0;
  } using_;
  using_.base.onDataOnReaders = [](PRESPsReaderListener *l, PRESPsReaderGroup *g, REDAWorker *worker) {
    auto *me = reinterpret_cast<UsingListener *>(l);
    // Must answer the data-on-readers bit, so the mark may be cleared only after the listener has
    // asked for it.
    me->change = PRESPsReaderGroup_getStatusChange(g, worker);
    int failReason = 0;
    me->accessed = PRESPsReaderGroup_beginAccess(g, &failReason, worker) &&
                   PRESPsReaderGroup_endAccess(g, &failReason, worker);
    void *iterator = nullptr;
    if (PRESPsReaderGroup_beginGetPsReaders(g, &iterator, nullptr, worker)) {
      // The state check is off because the reader has no samples and would be skipped otherwise.
      while (PRESPsReaderGroup_getNextPsReader(g, &failReason, iterator, 0, ANY, ANY, ANY, worker) != nullptr) {
        ++me->readers;
      }
      // Releases the area held by the iteration; without it the group would stay locked after the
      // listener returns.
      PRESPsReaderGroup_endGetPsReaders(g, iterator, worker);
    }
  };
  PRESGroup *g = orderedSubscriber();
  ASSERT_NE(nullptr, g);
  ASSERT_NE(nullptr, groupReader(g));
  groupRecordOf(g)->listener = &using_.base;
  groupRecordOf(g)->listenerMask = DATA_ON_READERS;
  entityOf(g)->_dataOnReadersPending = 1;
  int failReason = 0;
  EXPECT_EQ(1, PRESPsReaderGroup_callListener(entityOf(g), &failReason, DATA_ON_READERS, worker_)) << log_.text();
  EXPECT_EQ(DATA_ON_READERS, using_.change);
  EXPECT_EQ(1, using_.accessed) << log_.text();
  EXPECT_EQ(1u, using_.readers) << log_.text();
}

TEST_F(ReaderGroupTest, GetStatusChangeAnswersThePendingMarkWithoutClearingIt) {
  PRESPsReaderGroup *me = subscriber();
  me->_dataOnReadersPending = 1;
  // The state decides before the mark does, so a pending mark on a group not enabled answers 0.
  EXPECT_EQ(0, PRESPsReaderGroup_getStatusChange(me, worker_)) << "not enabled";
  enable(subscriber_);
  EXPECT_EQ(DATA_ON_READERS, PRESPsReaderGroup_getStatusChange(me, worker_));
  EXPECT_EQ(DATA_ON_READERS, PRESPsReaderGroup_getStatusChange(me, worker_));
  EXPECT_EQ(1, me->_dataOnReadersPending);
  me->_dataOnReadersPending = 0;
  EXPECT_EQ(0, PRESPsReaderGroup_getStatusChange(me, worker_));
}

// The readers' listeners run on the event thread after the call returned.
TEST_F(ReaderGroupTest, NotifyPsReadersPostsDataAvailableForTheReadersWithPendingData) {
  enable(subscriber_);
  PRESLocalEndpoint *quiet = makeReader();
  ASSERT_NE(nullptr, quiet);
  RecordingListener quietListener;
  for (auto [e, l] : {std::pair{reader_, &groupListener_}, std::pair{quiet, &quietListener}}) {
    recordOf(e)->listener = &l->base;
    recordOf(e)->listenerMask = PRES_DATA_AVAILABLE_STATUS;
  }
  // Both readers ask for the status, but this one alone has data pending, so a call to the other
  // listener would show that the mark is ignored.
  reinterpret_cast<PRESPsReader *>(reader_)->_dataAvailablePending = 1;
  subscriber()->_dataOnReadersPending = 1;

  EXPECT_EQ(1, PRESPsReaderGroup_notifyPsReaders(subscriber(), worker_)) << log_.text();
  EXPECT_EQ(0, groupListener_.dataAvailable) << "nothing runs on the caller's thread";
  // Runs the posted event. quietListener is a local object, so this has to happen before the test
  // returns.
  fire(participant_);
  EXPECT_EQ(1, groupListener_.dataAvailable) << log_.text();
  EXPECT_EQ(reinterpret_cast<PRESPsReader *>(reader_), groupListener_.reader);
  EXPECT_EQ(0, quietListener.dataAvailable);
  EXPECT_EQ(0, reinterpret_cast<PRESPsReader *>(reader_)->_dataAvailablePending);
  EXPECT_EQ(0, subscriber()->_dataOnReadersPending);
}

// ---------------------------------------------------------------------------------------------
// Handle, area, lock
// ---------------------------------------------------------------------------------------------

TEST_F(ReaderGroupTest, TheInstanceHandleIsTheGuidMostSignificantOctetFirst) {
  PRESPsReaderGroup group{};
  group._parent._parent.guid = {{1, 2, 3}, 9};
  PRESInstanceHandle handle{};
  PRESPsReaderGroup_getInstanceHandle(&group, &handle);
  // Each 32-bit word is written with its high octet first, so 1 becomes 0, 0, 0, 1 whatever the
  // byte order of the machine.
  const unsigned char expected[16] = {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 9};
  EXPECT_EQ(0, std::memcmp(expected, handle.keyHash, 16));
  EXPECT_EQ(16u, handle.length);
  EXPECT_EQ(1, handle.isValid);

  group._parent._parent.guid = {{0x01020304u, 0, 0}, 0x000001C9u};
  PRESPsReaderGroup_getInstanceHandle(&group, &handle);
  EXPECT_EQ(0x01, handle.keyHash[0]);
  EXPECT_EQ(0x04, handle.keyHash[3]);
  // The last word 0x000001C9 fills octets 12 to 15 as 00, 00, 01, C9.
  EXPECT_EQ(0x01, handle.keyHash[14]);
  EXPECT_EQ(0xC9, handle.keyHash[15]);
}

TEST_F(ReaderGroupTest, TheAreaIsAnsweredBeforeEnablingAndRefusedWhileDestroyed) {
  PRESPsReaderGroup *me = subscriber();
  REDAExclusiveArea *ea = PRESPsReaderGroup_getEA(me, worker_);
  EXPECT_NE(nullptr, ea) << "created, not enabled";
  // The group and its status condition share one area, so holding the group's lock also covers a
  // trigger of the condition.
  EXPECT_EQ(ea, subscriber_->_parent.statusCondition._base._ea);
  EXPECT_EQ(1, PRESPsReaderGroup_lock(me, worker_));
  EXPECT_EQ(1, PRESPsReaderGroup_lock(me, worker_)) << "re-entry by the same worker";
  EXPECT_EQ(1, PRESPsReaderGroup_unlock(me, worker_));
  EXPECT_EQ(1, PRESPsReaderGroup_unlock(me, worker_));

  for (int32_t state : {PRES_ENTITY_STATE_SHUTDOWN_WOKEN, PRES_ENTITY_STATE_DESTROYED}) {
    subscriber_->_parent.state.store(state);
    EXPECT_EQ(nullptr, PRESPsReaderGroup_getEA(me, worker_));
    EXPECT_EQ(0, PRESPsReaderGroup_lock(me, worker_));
  }
  // One line for each refused lock in the two states; the refused getEA calls add none of this
  // text.
  EXPECT_EQ(2, log_.count("!take semaphore"));
  // Back to the state the group had at the start, so that the teardown does not meet a group
  // marked as destroyed.
  subscriber_->_parent.state.store(PRES_ENTITY_STATE_CREATED);
}

// A lock taken before the group began its destruction (a reader iteration that the shutdown
// overtakes) is given back by the unlock all the same.
TEST_F(ReaderGroupTest, AnUnlockAfterTheDestructionBeganStillLeavesTheArea) {
  enable(subscriber_);
  PRESPsReaderGroup *me = subscriber();
  REDAExclusiveArea *ea = PRESPsReaderGroup_getEA(me, worker_);
  ASSERT_NE(nullptr, ea);
  void *iterator = nullptr;
  ASSERT_EQ(1, PRESPsReaderGroup_beginGetPsReaders(me, &iterator, nullptr, worker_));
  // Outside group access the begin enters the area and keeps it until the end of the iteration.
  EXPECT_EQ(worker_, ea->_workerInEA.load());
  subscriber_->_parent.state.store(PRES_ENTITY_STATE_SHUTDOWN_WOKEN);
  // The unlock must not refuse by state alone as a new lock does, or the worker would stay in the
  // area for good.
  EXPECT_EQ(1, PRESPsReaderGroup_endGetPsReaders(me, iterator, worker_)) << log_.text();
  EXPECT_EQ(nullptr, ea->_workerInEA.load()) << "the area is free again";
  // The state is the same as in the call above; what differs is that the worker no longer holds
  // the area.
  EXPECT_EQ(0, PRESPsReaderGroup_unlock(me, worker_)) << "an unlock without a lock";
  EXPECT_EQ(1, log_.count("!give semaphore"));
  subscriber_->_parent.state.store(PRES_ENTITY_STATE_CREATED);
}

}  // namespace
}  // namespace korvane::test
