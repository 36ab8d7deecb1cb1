// The fixture of the endpoint-enabling tests: the service with its recording protocol services, a
// keyed test type whose attach the fixture watches, a recording local-endpoint configuration
// listener, an event generator that keeps every post, and helpers that make groups and endpoints
// through the service's method table and enable them through it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "presentation/participant/topics/topic.h"
#include "presentation/reader/reader_record.h"
#include "presentation/service/core/service_core.h"
#include "presentation/service/endpoints/final_reader_property.h"
#include "presentation/service/endpoints/final_writer_property.h"
#include "presentation/service/records/endpoint_property.h"
#include "presentation/tests/fixtures/service_fixture.h"
#include "presentation/tests/service/service_entity_fixture.h"
#include "presentation/tests/type_plugins/test_type_plugins.h"
#include "presentation/writer/writer_record.h"

namespace korvane::test {

// What the configuration listener was told of one enabled endpoint: its GUID and the names of the
// properties its final property announces, with the announced partition.
struct EnabledEndpointNote {
  MIGRtpsGuid guid;
  std::vector<std::string> announcedProperties;
  std::string partition;
  std::string topic;
};

// The local-endpoint configuration listener of endpoint discovery, recording.
struct RecordingEndpointConfigListener {
  PRESPsServiceLocalEndpointConfigListener listener{};  // first: the callbacks receive its address
  std::vector<EnabledEndpointNote> enabled;
  std::vector<MIGRtpsGuid> destroyed;

  static RecordingEndpointConfigListener *of(PRESPsServiceLocalEndpointConfigListener *l) {
    return reinterpret_cast<RecordingEndpointConfigListener *>(l);
  }
  RecordingEndpointConfigListener() {
    listener.onAfterLocalEndpointEnabled = [](PRESPsServiceLocalEndpointConfigListener *l, const MIGRtpsGuid *guid,
                                              const void *finalProperty, REDAWorker *) {
      EnabledEndpointNote note{*guid, {}, {}, {}};
      const uint32_t kind = guid->objectId & 0x3Fu;
      const bool writer = kind == 0x02 || kind == 0x03;
      const PRESPropertyQosPolicy &list =
          writer ? static_cast<const PRESPsSrWriterProperty *>(finalProperty)->parameter.propertyQosPolicy
                 : static_cast<const PRESPsAnonReaderProperty *>(finalProperty)->parameter.propertyQosPolicy;
      for (uint32_t i = 0; list._buffer != nullptr && i < list._length; ++i) {
        note.announcedProperties.emplace_back(list._buffer[i].name != nullptr ? list._buffer[i].name : "");
      }
      const PRESPartitionQosPolicy &partition =
          writer ? static_cast<const PRESPsSrWriterProperty *>(finalProperty)->parameter.partitionQosPolicy
                 : static_cast<const PRESPsAnonReaderProperty *>(finalProperty)->parameter.partitionQosPolicy;
      if (partition.str != nullptr) note.partition = partition.str;
      const char *topic = writer ? static_cast<const PRESPsSrWriterProperty *>(finalProperty)->parameter.topic
                                 : static_cast<const PRESPsAnonReaderProperty *>(finalProperty)->parameter.topic;
      if (topic != nullptr) note.topic = topic;
      of(l)->enabled.push_back(note);
    };
    listener.onAfterLocalEndpointPropertyChanged = [](PRESPsServiceLocalEndpointConfigListener *, const MIGRtpsGuid *,
                                                      const void *, REDAWorker *) {
      ADD_FAILURE() << "property changed";
    };
    listener.onAfterLocalEndpointDestruction = [](PRESPsServiceLocalEndpointConfigListener *l, const MIGRtpsGuid *guid,
                                                  REDAWorker *) { of(l)->destroyed.push_back(*guid); };
  }
};

class EndpointEnableFixture : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    if (HasFatalFailure()) return;
    current_ = this;
    // Groups and endpoints are enabled only in an enabled participant.
    ASSERT_EQ(1, ParticipantTest::enable(participant_)) << log_.text();
    keyed_.plugin.onEndpointAttached = [](PRESTypePluginParticipantData, const PRESTypePluginEndpointInfo *info, int,
                                          void *) -> PRESTypePluginEndpointData {
      current_->attachedInfos_.push_back(*info);
      current_->attachedProperties_.clear();
      for (int32_t i = 0; i < info->properties.length; ++i) {
        current_->attachedProperties_.emplace_back(info->properties.array[i].name);
      }
      return current_->keyed_.endpointData();
    };
    keyed_.plugin.onEndpointDetached = [](PRESTypePluginEndpointData) { ++current_->detached_; };
    generator_ = std::make_unique<RecordingGenerator>(service_->_facade);
    ASSERT_EQ(1, ops()->setLocalEndpointConfigListener(ops(), &configListener_.listener, worker_));
    topic_ = makeTopic("Squares");
    ASSERT_NE(nullptr, topic_);
    int failReason = 0;
    ASSERT_EQ(1, PRESTopic_enable(topic_, &failReason, worker_)) << log_.text();
  }
  // Whether the endpoint is asserted among its own service's remote endpoints.
  bool selfAsserted(const PRESLocalEndpoint *e) {
    const bool writer = (e->parent.guid.objectId & 0x3Fu) == 0x02 || (e->parent.guid.objectId & 0x3Fu) == 0x03;
    return tableHoldsGuid(worker_, writer ? service_->tables.remoteWriterCursor[0] : service_->tables.remoteReaderCursor[0],
                          e->parent.guid);
  }

  void TearDown() override {
    destroyAll();
    generator_.reset();
    current_ = nullptr;
    ServiceFixture::TearDown();
  }

  // A group of the kind (0x08 publisher, 0x09 subscriber) with the property tweak gives, enabled
  // unless asked not to be.
  PRESGroup *makeGroup(bool writer, const std::function<void(void *)> &tweak = {}, bool enabled = true) {
    PRESPsWriterGroupProperty wp;
    PRESPsWriterGroupProperty_initialize(&wp);
    PRESPsReaderGroupProperty rp;
    PRESPsReaderGroupProperty_initialize(&rp);
    if (tweak) tweak(writer ? static_cast<void *>(&wp) : static_cast<void *>(&rp));
    int failReason = 0;
    PRESGroup *g = ops()->createGroup(ops(), &failReason, nullptr, writer ? 0x08 : 0x09,
                                      writer ? static_cast<const void *>(&wp) : static_cast<const void *>(&rp),
                                      nullptr, 0, nullptr, worker_);
    EXPECT_NE(nullptr, g) << std::hex << failReason << log_.text();
    if (g == nullptr) return nullptr;
    if (enabled) {
      EXPECT_EQ(1, ops()->enableGroup(ops(), &failReason, g, worker_)) << log_.text();
    }
    groups_.push_back(g);
    return g;
  }
  // A writer (entity kind 0x02 unless given) or reader (0x07) of the group with the default
  // reliable property tweaked.
  PRESLocalEndpoint *makeWriter(PRESGroup *group, const std::function<void(PRESPsWriterProperty &)> &tweak = {},
                                int32_t kind = 0x02) {
    return makeEndpoint<PRESPsWriterProperty>(group, &PRESPsWriterProperty_initialize, tweak, kind);
  }
  PRESLocalEndpoint *makeReader(PRESGroup *group, const std::function<void(PRESPsReaderProperty &)> &tweak = {},
                                int32_t kind = 0x07) {
    return makeEndpoint<PRESPsReaderProperty>(group, &PRESPsReaderProperty_initialize, tweak, kind);
  }
  template <typename Property>
  PRESLocalEndpoint *makeEndpoint(PRESGroup *group, void (*initialize)(Property *),
                                  const std::function<void(Property &)> &tweak, int32_t kind) {
    Property p;
    initialize(&p);
    p.reliability.kind = PRES_RELIABLE_RELIABILITY_QOS;
    if (tweak) tweak(p);
    int failReason = 0;
    PRESLocalEndpoint *e = ops()->createLocalEndpoint(ops(), &failReason, nullptr, group, &topic_->localTopicWR,
                                                      &keyed_.plugin, kind, &p, nullptr, 0, worker_);
    EXPECT_NE(nullptr, e) << std::hex << failReason << log_.text();
    return e;
  }
  int enable(PRESLocalEndpoint *e) {
    int failReason = 0;
    return ops()->enableLocalEndpoint(ops(), &failReason, e, worker_);
  }
  // Destroys every group of the test with its endpoints, then lets the tables free what was
  // removed.
  void destroyAll() {
    for (PRESGroup *g : groups_) {
      int failReason = 0;
      EXPECT_EQ(1, ops()->destroyAllLocalEndpointsInGroup(ops(), &failReason, g, worker_)) << log_.text();
      EXPECT_EQ(1, ops()->destroyGroup(ops(), &failReason, g, worker_)) << log_.text();
    }
    groups_.clear();
    int canBeDeleted = 0;
    REDADatabase_cleanup(database_, &canBeDeleted, worker_);
  }

  static PRESPsServiceWriterRW *writerRecord(PRESLocalEndpoint *e) {
    return reinterpret_cast<PRESPsServiceWriterRW *>(reinterpret_cast<char *>(e) -
                                                     offsetof(PRESPsServiceWriterRW, endpoint));
  }
  static PRESPsServiceReaderRW *readerRecord(PRESLocalEndpoint *e) {
    return reinterpret_cast<PRESPsServiceReaderRW *>(reinterpret_cast<char *>(e) -
                                                     offsetof(PRESPsServiceReaderRW, endpoint));
  }
  // The object ids a fake service's operation was called with, in order.
  std::vector<uint32_t> calls(const std::string &serviceName, const std::string &operation) {
    std::vector<uint32_t> out;
    std::lock_guard<std::mutex> lock(protocolCalls_.mutex);
    for (const FakeProtocolCall &c : protocolCalls_.calls) {
      if (c.service == serviceName && c.operation == operation) out.push_back(c.objectId);
    }
    return out;
  }
  // The posts of the service's link event.
  std::vector<RecordingGenerator::Post> linkPosts() {
    std::vector<RecordingGenerator::Post> out;
    for (const auto &p : generator_->posts) {
      if (p.listener == &service_->eventListeners.linkToRemoteEndpoint.base) out.push_back(p);
    }
    return out;
  }

  TestType keyed_{TestTypeKind::Key8};
  std::vector<PRESTypePluginEndpointInfo> attachedInfos_;
  std::vector<std::string> attachedProperties_;
  int detached_ = 0;
  std::unique_ptr<RecordingGenerator> generator_;
  RecordingEndpointConfigListener configListener_;
  PRESTopic *topic_ = nullptr;
  std::vector<PRESGroup *> groups_;
  static inline EndpointEnableFixture *current_ = nullptr;
};

}  // namespace korvane::test
