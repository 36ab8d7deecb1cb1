// Replacing a local endpoint's property through slot 29 of the service, on the pair's writer and
// reader: what a disabled endpoint stores, what a destroyed one and an immutable change are
// refused, the pool buffers of parts that come and go, and what an enabled matching writer's
// change tells matching, endpoint discovery and its own remote image.
#include "presentation/service/endpoints/endpoint_property_change.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "presentation/service/events/service_events.h"
#include "presentation/service/matching/matching_events.h"
#include "presentation/tests/fixtures/participant_pair.h"
#include "presentation/tests/service/service_fixture.h"

namespace korvane::test {
namespace {

class EndpointPropertyChangeTest : public ParticipantPairTest {
 protected:
  int setProperty(PairParticipant *side, const void *property, int *failReason = nullptr) {
    return side->ops()->setLocalEndpointProperty(side->ops(), failReason, side->endpoint, property, worker_);
  }
  // The endpoint's property as its record holds it, with room for its variable parts.
  PRESPsWriterProperty writerProperty(PairParticipant *side, EndpointBuffers *room) {
    PRESPsWriterProperty w;
    PRESPsWriterProperty_initialize(&w);
    room->attach(&w.publicationName, &w.userData, &w.property);
    EXPECT_EQ(1, side->ops()->getLocalEndpointProperty(side->ops(), &w, side->endpoint, worker_)) << log_.text();
    return w;
  }
  PRESPsReaderProperty readerProperty(PairParticipant *side, EndpointBuffers *room) {
    PRESPsReaderProperty r;
    PRESPsReaderProperty_initialize(&r);
    room->attach(&r.subscriptionName, &r.userData, &r.property);
    EXPECT_EQ(1, side->ops()->getLocalEndpointProperty(side->ops(), &r, side->endpoint, worker_)) << log_.text();
    return r;
  }
  static std::string userDataOf(const PRESSequenceOctet &d) {
    return d._buffer == nullptr ? std::string() : std::string(reinterpret_cast<const char *>(d._buffer), d._length);
  }
  int32_t userDataBuffersInUse(PairParticipant *side) {
    REDAFastBufferPoolInfo info{};
    REDAFastBufferPool_getInfo(side->service->pools.writerUserDataBufferPool, &info);
    return info.buffersInUse;
  }
  // The re-matching events among the recorded posts.
  static int modifyEvents(const RecordingGenerator &g, const PRESPsService *service) {
    int n = 0;
    for (const RecordingGenerator::Post &p : g.posts) {
      n += p.listener == &service->eventListeners.modifyLocalEndpoint.base ? 1 : 0;
    }
    return n;
  }
  char userData_[16] = "hello";
};

TEST_F(EndpointPropertyChangeTest, MissingArgumentsAndNonEndpointsAreRefused) {
  ASSERT_NE(nullptr, createPairWriter());
  PRESPsWriterProperty w;
  PRESPsWriterProperty_initialize(&w);
  int failReason = 0;
  EXPECT_EQ(0, a_.ops()->setLocalEndpointProperty(a_.ops(), &failReason, a_.endpoint, nullptr, worker_));
  EXPECT_EQ(PRES_RETCODE_ERROR, failReason);
  failReason = 0;
  EXPECT_EQ(0, a_.ops()->setLocalEndpointProperty(a_.ops(), &failReason, a_.endpoint, &w, nullptr));
  EXPECT_EQ(PRES_RETCODE_ERROR, failReason);
  // A group is neither a writer nor a reader.
  EXPECT_EQ(0, a_.ops()->setLocalEndpointProperty(a_.ops(), &failReason, reinterpret_cast<PRESLocalEndpoint *>(a_.group),
                                                  &w, worker_));
}

TEST_F(EndpointPropertyChangeTest, ADisabledEndpointStoresThePropertyAndTouchesNothingElse) {
  for (PairParticipant *side : {&a_, &b_}) {
    SCOPED_TRACE(side->name);
    const bool writer = side == &a_;
    ASSERT_NE(nullptr, writer ? createPairWriter() : createPairReader());
    RecordingGenerator events(side->participant->facade);
    const Leftovers before = leftoversOf(side);
    EndpointBuffers room;
    int failReason = 0;
    if (writer) {
      PRESPsWriterProperty w = writerProperty(side, &room);
      w.publicationName = {};  // no names: only the user data takes a buffer
      w.userData = {sizeof userData_, 5, reinterpret_cast<uint8_t *>(userData_)};
      w.deadline.period = {7, 0};
      ASSERT_EQ(1, setProperty(side, &w, &failReason)) << std::hex << failReason << "\n" << log_.text();
      EndpointBuffers back;
      const PRESPsWriterProperty stored = writerProperty(side, &back);
      EXPECT_EQ("hello", userDataOf(stored.userData));
      EXPECT_EQ(7, stored.deadline.period.sec);
    } else {
      PRESPsReaderProperty r = readerProperty(side, &room);
      r.subscriptionName = {};
      r.userData = {sizeof userData_, 5, reinterpret_cast<uint8_t *>(userData_)};
      r.deadline.period = {7, 0};
      ASSERT_EQ(1, setProperty(side, &r, &failReason)) << std::hex << failReason << "\n" << log_.text();
      EndpointBuffers back;
      const PRESPsReaderProperty stored = readerProperty(side, &back);
      EXPECT_EQ("hello", userDataOf(stored.userData));
      EXPECT_EQ(7, stored.deadline.period.sec);
    }
    // No event, no discovery call, no remote image; the user data took one buffer.
    EXPECT_TRUE(events.posts.empty());
    EXPECT_EQ(0, side->configListener.count("changed"));
    const Leftovers after = leftoversOf(side);
    EXPECT_EQ(before.records, after.records);
    EXPECT_EQ(before.remoteRecords, after.remoteRecords);
    EXPECT_EQ(before.poolBuffers + 1, after.poolBuffers);
  }
}

TEST_F(EndpointPropertyChangeTest, ADestroyedEndpointIsRefused) {
  ASSERT_NE(nullptr, createPairWriter());
  EndpointBuffers room;
  PRESPsWriterProperty w = writerProperty(&a_, &room);
  w.deadline.period = {7, 0};
  // Both destroyed states: woken for shutdown, and destroyed with its record not yet removed.
  for (int32_t state : {PRES_ENTITY_STATE_SHUTDOWN_WOKEN, PRES_ENTITY_STATE_DESTROYED}) {
    SCOPED_TRACE(state);
    a_.endpoint->parent.state.store(state);
    int failReason = 0;
    EXPECT_EQ(0, setProperty(&a_, &w, &failReason));
    a_.endpoint->parent.state.store(PRES_ENTITY_STATE_CREATED);
    EXPECT_EQ(PRES_RETCODE_ERROR, failReason);
    EXPECT_NE(std::string::npos, log_.text().find("pres psWriter already destroyed")) << log_.text();
  }
  EndpointBuffers back;
  EXPECT_NE(7, writerProperty(&a_, &back).deadline.period.sec);
}

TEST_F(EndpointPropertyChangeTest, AnImmutableChangeOfAnEnabledWriterKeepsEveryOldValue) {
  ASSERT_NE(nullptr, createPairWriter());
  EndpointBuffers room;
  PRESPsWriterProperty w = writerProperty(&a_, &room);
  w.userData = {sizeof userData_, 5, reinterpret_cast<uint8_t *>(userData_)};
  ASSERT_EQ(1, setProperty(&a_, &w)) << log_.text();
  ASSERT_NO_FATAL_FAILURE(enableSideEndpoints(&a_));
  const int32_t buffers = userDataBuffersInUse(&a_);
  const int changed = a_.configListener.count("changed");
  // The user data goes and the durability (fixed once enabled) changes: the change is refused
  // whole, and the user data stays.
  EndpointBuffers room2;
  PRESPsWriterProperty refused = writerProperty(&a_, &room2);
  refused.userData = {};
  refused.durability.kind = refused.durability.kind == 0 ? 1 : 0;
  int failReason = 0;
  RecordingGenerator events(a_.participant->facade);
  EXPECT_EQ(0, setProperty(&a_, &refused, &failReason));
  EXPECT_EQ(PRES_RETCODE_IMMUTABLE_POLICY, failReason);
  EXPECT_NE(std::string::npos, log_.text().find("!modify immutable property of pres psWriter")) << log_.text();
  EndpointBuffers back;
  const PRESPsWriterProperty kept = writerProperty(&a_, &back);
  EXPECT_EQ("hello", userDataOf(kept.userData));
  EXPECT_EQ(w.durability.kind, kept.durability.kind);
  EXPECT_EQ(buffers, userDataBuffersInUse(&a_));
  EXPECT_EQ(0, modifyEvents(events, a_.service));
  EXPECT_EQ(changed, a_.configListener.count("changed"));
}

TEST_F(EndpointPropertyChangeTest, AChangedEnabledWriterIsRematchedAnnouncedAndAssertedAgain) {
  ASSERT_NE(nullptr, createPairWriter());
  ASSERT_NO_FATAL_FAILURE(enableSideEndpoints(&a_));
  const int32_t buffers = userDataBuffersInUse(&a_);
  const int32_t remote = leftoversOf(&a_).remoteRecords;
  EndpointBuffers room;
  PRESPsWriterProperty w = writerProperty(&a_, &room);
  w.userData = {sizeof userData_, 5, reinterpret_cast<uint8_t *>(userData_)};
  {
    RecordingGenerator events(a_.participant->facade);
    int failReason = 0;
    ASSERT_EQ(1, setProperty(&a_, &w, &failReason)) << std::hex << failReason << "\n" << log_.text();
    // One re-matching event, due at once, naming the writer by its record and its object id.
    ASSERT_EQ(1, modifyEvents(events, a_.service));
    for (const RecordingGenerator::Post &p : events.posts) {
      if (p.listener != &a_.service->eventListeners.modifyLocalEndpoint.base) continue;
      const auto s = PRESPsServiceEvent_fromStorage<PRESPsServiceEndpointEventStorage>(&p.storage);
      EXPECT_EQ(0, std::memcmp(&s.endpointWR, PRESPsService_getLocalEndpointSelfReference(a_.endpoint),
                               sizeof s.endpointWR));
      EXPECT_EQ(a_.endpoint->parent.guid.objectId, s.objectId);
      EXPECT_EQ(0, p.time.sec);
      EXPECT_EQ(0, p.length);
    }
  }
  // One discovery call with the new value, and the writer's own remote image asserted again
  // (still one record).
  EXPECT_EQ(1, a_.configListener.count("changed"));
  EXPECT_EQ(0, std::memcmp(&a_.configListener.calls.back().guid, &a_.endpoint->parent.guid, sizeof(MIGRtpsGuid)));
  EXPECT_EQ(remote, leftoversOf(&a_).remoteRecords);
  EXPECT_EQ(buffers + 1, userDataBuffersInUse(&a_));
  EndpointBuffers back;
  EXPECT_EQ("hello", userDataOf(writerProperty(&a_, &back).userData));

  // Removed, the user data gives its buffer back; added again, a fresh one holds only the new value.
  w.userData = {};
  ASSERT_EQ(1, setProperty(&a_, &w)) << log_.text();
  EXPECT_EQ(buffers, userDataBuffersInUse(&a_));
  EndpointBuffers none;
  EXPECT_EQ("", userDataOf(writerProperty(&a_, &none).userData));
  char other[4] = "ab";
  w.userData = {sizeof other, 2, reinterpret_cast<uint8_t *>(other)};
  ASSERT_EQ(1, setProperty(&a_, &w)) << log_.text();
  EXPECT_EQ(buffers + 1, userDataBuffersInUse(&a_));
  EndpointBuffers again;
  EXPECT_EQ("ab", userDataOf(writerProperty(&a_, &again).userData));
  EXPECT_EQ(3, a_.configListener.count("changed"));
}

}  // namespace
}  // namespace korvane::test
