// The writer half of the callback fixture made matchable: the writer of kind 0x02 on topic
// "Squares" with a topic-type record, one or more RTPS writers whose references carry the object
// id of their channel, and recording fakes of the writer services' assertRemoteReader and
// removeRemoteReader (each noting the channel's object id and the reader's object id; an
// assertion can be made to fail for one reader). Remote readers go into "pres psRemoteReader"
// through the table, as remote-endpoint assertion leaves them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "presentation/participant/topics/participant_topic_types.h"
#include "presentation/service/matching/matching.h"
#include "presentation/service/matching/partition_table.h"
#include "presentation/service/matching/writer_matching.h"
#include "presentation/service/records/match_record.h"
#include "presentation/service/records/remote_endpoint_record.h"
#include "presentation/tests/fixtures/writer_fixture.h"

namespace korvane::test {

constexpr QEXNtpTime MATCH_INFINITE = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};

// One call of a fake writer service on a remote reader.
struct ReaderCall {
  std::string service;    // "srw", "bew", "anonw"
  std::string operation;  // "assert" or "remove"
  uint32_t objectId;      // the RTPS writer's object id (writer object id + channel * 256)
  uint32_t readerObjectId;
  bool operator==(const ReaderCall &o) const {
    return service == o.service && operation == o.operation && objectId == o.objectId &&
           readerObjectId == o.readerObjectId;
  }
};

// A remote reader as its record holds it.
struct RemoteReaderSpec {
  MIGRtpsGuid guid{};
  PRESPsServiceRemoteReaderRO ro{};
  PRESPsServiceRemoteReaderRW rw{};
};

class WriterMatchingFixture : public WriterFixture {
 public:
  void SetUp() override {
    WriterFixture::SetUp();
    if (HasFatalFailure()) return;
    matching_ = this;
    // Topic types are made and compared for an enabled participant: the passive one is marked so
    // for the test.
    std::atomic<int32_t> &state = participant()->_parent.state;
    participantState_ = state.load();
    state.store(PRES_ENTITY_STATE_ENABLED);
    const int made = PRESParticipant_addRemoteTopicType(participant_, nullptr, &topicTypeWR_, "Squares", "Shape",
                                                        worker_) &&
                     PRESParticipant_addRemoteTopicType(participant_, nullptr, &otherTopicTypeWR_, "Circles", "Shape",
                                                        worker_);
    ASSERT_EQ(1, made) << log_.text();
    rw_->endpoint.topicTypeWR = topicTypeWR_;
    REDAWeakReference_setInvalid(&rw_->typeObjectWR);
    installReaderFakes();
    enableWriter();
    rw_->_writerKindMask |= 0x1;
    rw_->_liveliness.leaseDuration = MATCH_INFINITE;
    rw_->_deadline = MATCH_INFINITE;
    rw_->_latencyBudget = {0, 0};
    setChannels(1);
  }
  void TearDown() override {
    if (rw_ != nullptr) {
      rw_->_rtpsWriterCount = 0;
      rw_->_rtpsWriters.writerInfo = &rw_->_rtpsWriters.inlineWriterInfo;
    }
    for (const REDAWeakReference &wr : partitions_) PRESPsQosTable_removePartition(service_, &wr, worker_);
    partitions_.clear();
    if (participant_ != nullptr) {
      for (REDAWeakReference *wr : {&topicTypeWR_, &otherTopicTypeWR_}) {
        PRESParticipant_removeRemoteTopicType(participant_, wr, worker_);
      }
    }
    matching_ = nullptr;
    if (participant_ != nullptr) participant_->_parent.state.store(participantState_);
    WriterFixture::TearDown();
  }

  uint32_t writerOid() const { return writer_->parent.guid.objectId; }

  // The writer's RTPS writers: channel i's references carry writerOid + i * 256.
  void setChannels(int32_t count) {
    channels_.assign(static_cast<size_t>(count), PRESPsServiceWriterInfo{});
    for (int32_t i = 0; i < count; ++i) {
      const uint32_t oid = writerOid() + static_cast<uint32_t>(i) * 256u;
      channels_[i].reliableWriterWR._referentEpochAtCreation = oid;
      channels_[i].bestEffortWriterWR._referentEpochAtCreation = oid;
    }
    rw_->_rtpsWriterCount = count;
    rw_->_rtpsWriters.writerInfo = channels_.data();
  }

  // A reader of "Squares" that the writer's defaults match: keyed (kind 0x07), reliable,
  // requesting nothing the writer does not offer, with one unicast locator.
  RemoteReaderSpec compatibleReader(uint32_t n) const {
    RemoteReaderSpec s;
    // The participant's own prefix: its shared-memory compatibility is known without a remote
    // participant record.
    s.guid = {participant_->_parent.guid.prefix, 0x100u * n + 0x07u};
    s.ro.topicTypeWR = topicTypeWR_;
    s.ro.isReliable = 1;
    s.ro.livelinessQosPolicy.leaseDuration = MATCH_INFINITE;
    s.ro.securityAttributes = 0;
    s.rw.deadlineQosPolicy = MATCH_INFINITE;
    s.rw.latencyBudgetQosPolicy = MATCH_INFINITE;
    REDAWeakReference_setInvalid(&s.rw.partitionWR);
    REDAWeakReference_setInvalid(&s.rw.typeObjectWR);
    s.rw.isAsserted = 1;
    s.rw.unicastLocator.value.count = 1;
    s.rw.unicastLocator.value.locators[0].kind = 1;
    s.rw.unicastLocator.value.locators[0].port = 7411;
    return s;
  }
  REDAWeakReference addReader(const RemoteReaderSpec &s) {
    return insertRecord(service_->tables.remoteReaderCursor[0], &s.guid, &s.ro, &s.rw);
  }
  // Rewrites the reader's record as a new announcement does.
  void replaceReader(const RemoteReaderSpec &s) { addReader(s); }

  // A partition holder of the text, kept until the end.
  REDAWeakReference partition(const char *text) {
    PRESPartitionQosPolicy p{static_cast<uint32_t>(std::strlen(text) + 1), static_cast<uint32_t>(std::strlen(text)),
                             const_cast<char *>(text)};
    REDAWeakReference wr{};
    REDAWeakReference_setInvalid(&wr);
    int resultCode = 0;
    EXPECT_EQ(1, PRESPsQosPolicy_addPartition(service_, &resultCode, &wr, &p, worker_)) << log_.text();
    partitions_.push_back(wr);
    return wr;
  }
  // Moves the writer to the partition (a holder of its own).
  void setWriterPartition(const char *text) {
    PRESPartitionQosPolicy p{static_cast<uint32_t>(std::strlen(text) + 1), static_cast<uint32_t>(std::strlen(text)),
                             const_cast<char *>(text)};
    ASSERT_EQ(1, PRESPsService_updateGroupPartition(service_, &rw_->_groupPartition, &p, worker_)) << log_.text();
  }

  // The match record of the writer and the reader, if there is one.
  bool findMatch(const MIGRtpsGuid &reader, PRESPsServiceWrrRW *out, uint32_t writerObjectId = 0) {
    const PRESPsServiceMatchingKey key{reader, writerObjectId != 0 ? writerObjectId : writerOid()};
    auto *c = static_cast<REDACursor *>(
        REDAWorker_assertObject(worker_, service_->tables.writerMatchCursor[0]->_objectPerWorker));
    if (!REDACursor_start(c, nullptr)) return false;
    const bool found = REDACursor_gotoKeyEqual(c, nullptr, &key) &&
                       REDACursor_copyReadWriteArea(c, nullptr, out, sizeof *out, 0, 0);
    REDACursor_finish(c);
    return found;
  }
  // The records of the table the worker's cursor handle serves.
  int recordCount(REDACursorPerWorker *table) {
    auto *c = static_cast<REDACursor *>(REDAWorker_assertObject(worker_, table->_objectPerWorker));
    EXPECT_TRUE(REDACursor_start(c, nullptr));
    const int n = REDACursor_getTableRecordCount(c);
    REDACursor_finish(c);
    return n;
  }

  int linkFromWriter() { return PRESPsService_linkToRemoteReader(service_, &rw_->endpoint.selfReference, worker_); }
  int linkFromReader(const REDAWeakReference &readerWR) {
    return PRESPsService_linkToLocalWriter(service_, &readerWR, worker_);
  }

  const PRESPublicationMatchStatus &matched() const { return rw_->statuses.publicationMatch; }
  const PRESOfferedIncompatibleQosStatus &offered() const { return rw_->statuses.offeredIncompatibleQos; }

  std::vector<ReaderCall> callsOf(const std::string &operation) const {
    std::vector<ReaderCall> out;
    for (const ReaderCall &c : readerCalls_) {
      if (c.operation == operation) out.push_back(c);
    }
    return out;
  }
  // Every assertion of a reader in an RTPS writer has its removal.
  bool everyAssertRemoved() const {
    std::multiset<std::pair<std::string, std::pair<uint32_t, uint32_t>>> open;
    for (const ReaderCall &c : readerCalls_) {
      const auto k = std::make_pair(c.service, std::make_pair(c.objectId, c.readerObjectId));
      if (c.operation == "assert") {
        open.insert(k);
      } else if (open.count(k) != 0) {
        open.erase(open.find(k));
      }
    }
    return open.empty();
  }

  // The writer fixture keeps the service's posts instead of firing them: each kept so far is
  // fired once, at the injected clock's time.
  void fireKeptPosts() {
    std::vector<RecordingGenerator::Post> posts;
    posts.swap(generator_->posts);
    const QEXNtpTime t = now();
    for (RecordingGenerator::Post &p : posts) {
      QEXNtpTime newTime{}, newSnooze{};
      p.listener->onEvent(p.listener, &newTime, &newSnooze, &t, &p.time, &t, &p.storage, worker_);
    }
  }

  // (service, reader object id) pairs whose assertion fails.
  std::set<std::pair<std::string, uint32_t>> failingAsserts_;
  std::vector<ReaderCall> readerCalls_;
  REDAWeakReference topicTypeWR_{};
  REDAWeakReference otherTopicTypeWR_{};
  std::vector<PRESPsServiceWriterInfo> channels_;
  std::vector<REDAWeakReference> partitions_;
  int32_t participantState_ = 0;
  static inline WriterMatchingFixture *matching_ = nullptr;

 private:
  void installReaderFakes() {
    for (FakeWriterService *fake : {&srWriter_, &beWriter_, &anonWriter_}) {
      fake->methods.assertRemoteReader = [](COMMENDWriterService *me, REDAWeakReference *reader, int *existed,
                                            const REDAWeakReference *writer, void *, const MIGRtpsGuid *readerGuid,
                                            const MIGRtpsGuid *, int32_t, const COMMENDPresReaderRef *,
                                            const COMMENDRemoteReaderProperty *, REDAWorker *) {
        FakeWriterService *f = FakeWriterService::of(me);
        if (existed != nullptr) *existed = 0;
        if (reader != nullptr) REDAWeakReference_setInvalid(reader);
        if (matching_->failingAsserts_.count({f->name, readerGuid->objectId}) != 0) return 0;
        matching_->readerCalls_.push_back({f->name, "assert", writer->_referentEpochAtCreation, readerGuid->objectId});
        return 1;
      };
      fake->methods.removeRemoteReader = [](COMMENDWriterService *me, uint32_t oid, const MIGRtpsGuid *readerGuid,
                                            REDAWorker *) {
        FakeWriterService *f = FakeWriterService::of(me);
        matching_->readerCalls_.push_back({f->name, "remove", oid, readerGuid->objectId});
        return f->note("removeRemoteReader", oid);
      };
    }
  }
};

}  // namespace korvane::test
