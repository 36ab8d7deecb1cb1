// Reader-side matching on the reader fixture: the participant marked enabled, the fixture's keyed
// readers given the topic type of "Squares", remote writers of that topic (or another) put in
// through the table interface with the QoS, partition and sessions a test gives them, and the
// match records that linking makes read back and cleaned up at the end.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/heap.h"
#include "presentation/participant/remote/remote_participant_records.h"
#include "presentation/participant/topics/participant_topic_types.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/matching/matching.h"
#include "presentation/service/matching/matching_remote_writer_queues.h"
#include "presentation/service/matching/partition_table.h"
#include "presentation/service/matching/reader_matching.h"
#include "presentation/service/records/match_record.h"
#include "presentation/tests/fixtures/reader_fixture.h"

namespace korvane::test {

// A remote writer the matching tests put in: its GUID, record and partition reference.
struct MatchingRemoteWriter {
  MIGRtpsGuid guid{};
  REDAWeakReference wr{};
  REDAWeakReference partitionWR{};
};

// A match record read back: key, read-only and read-write areas.
struct MatchCopy {
  PRESPsServiceMatchingKey key{};
  PRESPsServiceRrwRO ro{};
  PRESPsServiceRrwRW rw{};
};

class ReaderMatchingFixture : public ReaderFixture {
 protected:
  void SetUp() override {
    ReaderFixture::SetUp();
    if (HasFatalFailure()) return;
    participant_->_parent.state.store(PRES_ENTITY_STATE_ENABLED);
    ASSERT_EQ(1, PRESParticipant_addRemoteTopicType(participant_, nullptr, &squaresType_, "Squares", "Shape", worker_))
        << log_.text();
    ASSERT_EQ(1, PRESParticipant_addRemoteTopicType(participant_, nullptr, &circlesType_, "Circles", "Shape", worker_))
        << log_.text();
    prepareReader(reader_);
  }
  void TearDown() override {
    if (service_ != nullptr) {
      removeAllMatches();
      for (MatchingRemoteWriter &w : matchingWriters_) {
        removeRecord(service_->tables.remoteWriterCursor[0], w.wr);
        if (w.partitionWR._manager != nullptr) {
          PRESPsQosTable_removePartition(service_, &w.partitionWR, worker_);
        }
      }
      matchingWriters_.clear();
      PRESParticipant_removeRemoteTopicType(participant_, &squaresType_, worker_);
      PRESParticipant_removeRemoteTopicType(participant_, &circlesType_, worker_);
      participant_->_parent.state.store(PRES_ENTITY_STATE_CREATED);
    }
    ReaderFixture::TearDown();
  }

  // A further keyed reader of the subscriber, ready for matching.
  PRESLocalEndpoint *addReader(bool reliable = true) {
    PRESLocalEndpoint *e = makeReader(reliable);
    if (e != nullptr) prepareReader(e);
    return e;
  }
  void prepareReader(PRESLocalEndpoint *e) {
    reinterpret_cast<PRESPsReader *>(e)->topicTypeWR = squaresType_;
    PRESPsServiceReaderRW *r = recordOf(e);
    r->_readerKindMask |= 0x1;
    r->_liveliness.leaseDuration = kInfinite;
    r->_deadline = kInfinite;
    r->_latencyBudget = {0, 0};
  }
  // The reader's group partition (one ','-separated text; empty: the default partition).
  void setReaderPartition(PRESLocalEndpoint *e, const char *text) {
    PRESPartitionQosPolicy p{static_cast<uint32_t>(std::strlen(text) + 1), static_cast<uint32_t>(std::strlen(text)),
                             const_cast<char *>(text)};
    ASSERT_EQ(1, PRESPsService_updateGroupPartition(service_, &recordOf(e)->_groupPartition, &p, worker_))
        << log_.text();
  }

  // A remote writer of participant `participantNumber` (its GUID from guidOf), reliable, of the
  // topic "Squares" (or "Circles"), in partition text, with sessions sessions; change adjusts its
  // areas before it goes in.
  MatchingRemoteWriter &addWriter(
      uint32_t participantNumber, const char *partition = "", int32_t sessions = 1,
      const std::function<void(PRESPsServiceRemoteWriterRO &, PRESPsServiceRemoteWriterRW &)> &change = {},
      bool otherTopic = false) {
    MatchingRemoteWriter w;
    w.guid = guidOf(participantNumber, 0x00000102u + (static_cast<uint32_t>(matchingWriters_.size()) << 16));
    assertRemoteParticipant(w.guid.prefix);
    PRESPsServiceRemoteWriterRO ro{};
    ro.topicTypeWR = otherTopic ? circlesType_ : squaresType_;
    ro.isReliable = 1;
    ro.sendQueueSize = 64;
    ro.virtualGuid = w.guid;
    ro.vendorId = MIG_RTPS_OWN_VENDOR_ID;
    ro.ProductVersion = {5, 3, 0, 0};
    ro.securityAttributes = PRES_ENDPOINT_SECURITY_ATTRIBUTES_UNSET;
    PRESPsServiceRemoteWriterRW rw{};
    rw.sessionCount = sessions;
    rw.isAsserted = 1;
    rw.lifespanQosPolicy = kInfinite;
    rw.deadlineQosPolicy = {0, 0};
    rw.latencyBudgetQosPolicy = {0, 0};
    if (change) change(ro, rw);
    w.partitionWR = partitionOf(partition);
    rw.partitionWR = w.partitionWR;
    w.wr = insertRecord(service_->tables.remoteWriterCursor[0], &w.guid, &ro, &rw);
    modifyRecord<PRESPsServiceRemoteWriterRW>(service_->tables.remoteWriterCursor[0], w.wr,
                                              [&](PRESPsServiceRemoteWriterRW &r, const void *, const void *) {
                                                if (sessions <= 1) {
                                                  r.sessionSn = &r.inlineSessionSn[0];
                                                  r.sessionSnMirror = &r.inlineSessionSn[1];
                                                } else {
                                                  QEXOsapiHeap_allocateArray(&r.sessionSn, static_cast<size_t>(sessions));
                                                  QEXOsapiHeap_allocateArray(&r.sessionSnMirror,
                                                                             static_cast<size_t>(sessions));
                                                  for (int32_t i = 0; i < sessions; ++i) {
                                                    r.sessionSn[i] = r.sessionSnMirror[i] = {0, 0};
                                                  }
                                                }
                                                r._sessionCapacity = std::max(sessions, 1);
                                              });
    matchingWriters_.push_back(w);
    return matchingWriters_.back();
  }
  // The remote writer's read-write area changed, as a new announcement changes it.
  void changeWriter(MatchingRemoteWriter &w, const std::function<void(PRESPsServiceRemoteWriterRW &)> &change) {
    ASSERT_TRUE(modifyRecord<PRESPsServiceRemoteWriterRW>(
        service_->tables.remoteWriterCursor[0], w.wr,
        [&](PRESPsServiceRemoteWriterRW &r, const void *, const void *) { change(r); }));
  }
  // The remote writer re-announced in partition text.
  void movePartition(MatchingRemoteWriter &w, const char *text) {
    PRESPartitionQosPolicy p{static_cast<uint32_t>(std::strlen(text) + 1), static_cast<uint32_t>(std::strlen(text)),
                             const_cast<char *>(text)};
    ASSERT_EQ(1, PRESPsService_updateGroupPartition(service_, &w.partitionWR, &p, worker_)) << log_.text();
    changeWriter(w, [&](PRESPsServiceRemoteWriterRW &r) { r.partitionWR = w.partitionWR; });
  }
  PRESPsServiceRemoteWriterRW writerOf(const MatchingRemoteWriter &w) {
    PRESPsServiceRemoteWriterRW out{};
    modifyRecord<PRESPsServiceRemoteWriterRW>(service_->tables.remoteWriterCursor[0], w.wr,
                                              [&](PRESPsServiceRemoteWriterRW &r, const void *, const void *) { out = r; });
    return out;
  }

  int linkWriter(const MatchingRemoteWriter &w) { return PRESPsService_linkToLocalReader(service_, &w.wr, worker_); }
  int linkReader(PRESLocalEndpoint *e) {
    return PRESPsService_linkToRemoteWriter(service_, &reinterpret_cast<PRESPsReader *>(e)->selfReference, worker_);
  }
  int reevaluateWriter(const MatchingRemoteWriter &w) {
    const QEXNtpTime t = now();
    return PRESPsService_modifyRemoteWriterInRrwTable(service_, &w.wr, &t, worker_);
  }
  int reevaluateReader(PRESLocalEndpoint *e) {
    const QEXNtpTime t = now();
    return PRESPsService_modifyLocalReaderInRrwTable(service_, &reinterpret_cast<PRESPsReader *>(e)->selfReference,
                                                     &t, worker_);
  }

  // Every match record, in key order (optionally only the reader's).
  std::vector<MatchCopy> matches(PRESLocalEndpoint *e = nullptr) {
    std::vector<MatchCopy> out;
    auto *c = static_cast<REDACursor *>(
        REDAWorker_assertObject(worker_, service_->tables.readerMatchCursor[0]->_objectPerWorker));
    EXPECT_TRUE(REDACursor_start(c, nullptr));
    REDACursor_gotoTop(c);
    while (REDACursor_gotoNext(c)) {
      MatchCopy m;
      m.key = *static_cast<const PRESPsServiceMatchingKey *>(REDACursor_getKey(c));
      m.ro = *static_cast<const PRESPsServiceRrwRO *>(REDACursor_getReadOnlyArea(c));
      EXPECT_TRUE(REDACursor_copyReadWriteArea(c, nullptr, &m.rw, sizeof m.rw, 0, 0));
      if (e == nullptr || m.key.localObjectId == readerObjectId(e)) out.push_back(m);
    }
    REDACursor_finish(c);
    return out;
  }
  // The records of one pair (every session), in session order.
  std::vector<MatchCopy> matchesOf(const MatchingRemoteWriter &w, PRESLocalEndpoint *e = nullptr) {
    std::vector<MatchCopy> out;
    for (const MatchCopy &m : matches(e != nullptr ? e : reader_)) {
      if (MIGRtpsGuid_compare(&m.rw._remoteWriterGuid, &w.guid) == 0) out.push_back(m);
    }
    return out;
  }
  REDAWeakReference matchWR(const MatchCopy &m) {
    REDAWeakReference wr{};
    auto *c = static_cast<REDACursor *>(
        REDAWorker_assertObject(worker_, service_->tables.readerMatchCursor[0]->_objectPerWorker));
    EXPECT_TRUE(REDACursor_start(c, nullptr));
    EXPECT_TRUE(REDACursor_lockTable(c, nullptr));  // a new reference needs the table locked
    EXPECT_TRUE(REDACursor_gotoKeyEqual(c, nullptr, &m.key));
    EXPECT_TRUE(REDACursor_getWeakReference(c, nullptr, &wr));
    REDACursor_finish(c);
    return wr;
  }
  int protocolCount(const char *service, const char *operation, PRESLocalEndpoint *e) {
    int n = 0;
    std::lock_guard<std::mutex> lock(protocolCalls_.mutex);
    for (const FakeProtocolCall &c : protocolCalls_.calls) {
      n += c.service == service && c.operation == operation && c.objectId == readerObjectId(e) ? 1 : 0;
    }
    return n;
  }

  // The remote writer's GUID as an instance handle: each word most significant octet first.
  static bool handleNames(const PRESInstanceHandle &h, const MIGRtpsGuid &g) {
    const uint32_t words[4] = {g.prefix.hostId, g.prefix.appId, g.prefix.instanceId, g.objectId};
    for (int i = 0; i < 16; ++i) {
      if (h.keyHash[i] != static_cast<uint8_t>(words[i / 4] >> (8 * (3 - i % 4)))) return false;
    }
    return h.length == 16 && h.isValid == 1;
  }

  // Every match record goes, its queues back in their store first.
  void removeAllMatches() {
    const QEXNtpTime t = now();
    for (const MatchCopy &m : matches()) {
      const REDAWeakReference wr = matchWR(m);
      modifyRecord<PRESPsServiceRrwRW>(service_->tables.readerMatchCursor[0], wr,
                                       [&](PRESPsServiceRrwRW &rw, const void *, const void *) {
                                         PRESPsService_returnMatchingRemoteWriterQueues(nullptr, nullptr, nullptr, &rw,
                                                                                        &t, &t, 1, 1);
                                       });
      removeRecord(service_->tables.readerMatchCursor[0], wr);
    }
  }

  REDAWeakReference squaresType_{};
  REDAWeakReference circlesType_{};
  std::deque<MatchingRemoteWriter> matchingWriters_;

  // The participant record of a remote prefix, as discovery makes it before its endpoints.
  void assertRemoteParticipant(const MIGRtpsGuidPrefix &prefix) {
    for (const MIGRtpsGuidPrefix &known : remoteParticipants_) {
      if (std::memcmp(&known, &prefix, sizeof prefix) == 0) return;
    }
    PRESRemoteParticipantRO ro{};
    auto rw = std::make_unique<PRESRemoteParticipantRW>();
    insertRecord(participant_->remoteParticipantCursorPerWorker, &prefix, &ro, rw.get());
    remoteParticipants_.push_back(prefix);
  }

 private:
  REDAWeakReference partitionOf(const char *text) {
    REDAWeakReference wr{};
    REDAWeakReference_setInvalid(&wr);
    if (*text == '\0') return wr;
    PRESPartitionQosPolicy p{static_cast<uint32_t>(std::strlen(text) + 1), static_cast<uint32_t>(std::strlen(text)),
                             const_cast<char *>(text)};
    EXPECT_EQ(1, PRESPsService_updateGroupPartition(service_, &wr, &p, worker_)) << log_.text();
    return wr;
  }
  std::vector<MIGRtpsGuidPrefix> remoteParticipants_;
};

}  // namespace korvane::test
