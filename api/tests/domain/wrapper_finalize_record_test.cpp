// The wrapper-finalize record: deleting an entity of each kind calls that kind's entry of the
// record the factory was given, once, with the entity's user object, and no other entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "api/domain/entity.h"
#include "api/domain/flow_controller.h"
#include "api/domain/participant_factory.h"
#include "api/filter/content_filtered_topic.h"
#include "api/pubsub/condition.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/data_writer.h"
#include "api/pubsub/publisher.h"
#include "api/pubsub/subscriber.h"
#include "api/pubsub/topic_query.h"
#include "api/tests/pubsub/pubsub_fixture.h"
#include "korvane/dds_content_filtered_topic.h"
#include "korvane/dds_factory_plugin_support.h"
#include "korvane/dds_flow_controller.h"
#include "korvane/dds_participant_content_filters.h"
#include "korvane/dds_read_condition.h"
#include "korvane/dds_topic_query.h"

namespace korvane::test {
namespace {

using Entry = DDS_WrapperFinalizeEntry DDS_WrapperFinalizeListener::*;

// The entries in the record's order, with the kind each stands for.
const std::vector<std::pair<std::string, Entry>> kEntries = {
    {"topic", &DDS_WrapperFinalizeListener::topic},
    {"content-filtered topic", &DDS_WrapperFinalizeListener::contentFilteredTopic},
    {"flow controller", &DDS_WrapperFinalizeListener::flowController},
    {"publisher", &DDS_WrapperFinalizeListener::publisher},
    {"subscriber", &DDS_WrapperFinalizeListener::subscriber},
    {"data reader", &DDS_WrapperFinalizeListener::dataReader},
    {"data writer", &DDS_WrapperFinalizeListener::dataWriter},
    {"read condition", &DDS_WrapperFinalizeListener::readCondition},
    {"topic query", &DDS_WrapperFinalizeListener::topicQuery},
};

struct Call {
  size_t entry;
  void *userObject;
};

struct EntryTag {
  std::vector<Call> *calls;
  size_t entry;
};

void record(void *listenerData, void *userObject, REDAWorker *) {
  auto *tag = static_cast<EntryTag *>(listenerData);
  tag->calls->push_back({tag->entry, userObject});
}

class WrapperFinalizeRecordTest : public PubSubFixture {
 protected:
  void customizeParticipantQos(DDS_DomainParticipantQos *qos) override {
    DDS_UserObjectQosPolicy &u = qos->user_object;
    for (DDS_UserObjectSettings_t *s :
         {&u.topic_user_object, &u.content_filtered_topic_user_object, &u.publisher_user_object,
          &u.data_writer_user_object, &u.subscriber_user_object, &u.data_reader_user_object,
          &u.read_condition_user_object, &u.flow_controller_user_object}) {
      *s = {16, 8};
    }
    tags_.resize(kEntries.size());
    for (size_t i = 0; i < kEntries.size(); ++i) {
      tags_[i] = {&calls_, i};
      record_.*(kEntries[i].second) = {&record, &tags_[i]};
    }
    // Participants and groups take the record when they are created; it stays installed until the
    // factory goes with the fixture.
    DDS_DomainParticipantFactory_set_finalize_listener_dataI(factory_, &record_);
  }
  // A deleted entity's record goes once nothing refers to it any longer, at the latest with the
  // participant: the calls are counted after it.
  void TearDown() override {
    PubSubFixture::TearDown();
    for (const Call &d : deleted_) {
      SCOPED_TRACE(kEntries[d.entry].first);
      // The kind's own entry, once, with that user object; no other entry.
      EXPECT_EQ(callsOf(d.entry, d.userObject), 1u);
      EXPECT_EQ(callsWith(d.userObject), 1u);
    }
  }

  size_t callsOf(size_t entry, void *userObject) const {
    return static_cast<size_t>(std::count_if(calls_.begin(), calls_.end(), [&](const Call &c) {
      return c.entry == entry && c.userObject == userObject;
    }));
  }
  size_t callsWith(void *userObject) const {
    return static_cast<size_t>(
        std::count_if(calls_.begin(), calls_.end(), [&](const Call &c) { return c.userObject == userObject; }));
  }

  std::vector<Call> calls_;
  std::vector<Call> deleted_;
  std::vector<EntryTag> tags_;
  DDS_WrapperFinalizeListener record_{};
};

TEST_F(WrapperFinalizeRecordTest, EachKindCallsItsOwnEntryOnceWithItsUserObject) {
  // One row per kind, in the record's order: make the entity, give its user object and a way to
  // delete it.
  struct Made {
    void *userObject = nullptr;
    std::function<DDS_ReturnCode_t()> remove;
  };
  DDS_Publisher *publisher = nullptr;
  DDS_Subscriber *subscriber = nullptr;
  DDS_DataReader *reader = nullptr;
  int queryObject = 0;
  const std::vector<std::function<Made()>> makers = {
      [&] {
        DDS_Topic *t = DDS_DomainParticipant_create_topic(participant_, "Finalized", kKeyedType,
                                                          &DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE);
        if (t == nullptr) return Made{};
        return Made{DDS_Entity_get_user_objectI(&t->_entity),
                    [this, t] { return DDS_DomainParticipant_delete_topic(participant_, t); }};
      },
      [&] {
        DDS_StringSeq parameters;
        DDS_ContentFilteredTopic *t =
            DDS_DomainParticipant_create_contentfilteredtopic(participant_, "Filtered", keyedTopic_, "key = 'a'",
                                                              &parameters);
        if (t == nullptr) return Made{};
        return Made{DDS_ContentFilteredTopic_get_user_objectI(t),
                    [this, t] { return DDS_DomainParticipant_delete_contentfilteredtopic(participant_, t); }};
      },
      [&] {
        DDS_FlowController *fc =
            DDS_DomainParticipant_create_flowcontroller(participant_, "Finalized", &DDS_FLOW_CONTROLLER_PROPERTY_DEFAULT);
        if (fc == nullptr) return Made{};
        // Until the wrapper claims it the controller hands on no user object.
        return Made{DDS_FlowController_claim_user_objectI(fc),
                    [this, fc] { return DDS_DomainParticipant_delete_flowcontroller(participant_, fc); }};
      },
      [&] {
        DDS_Publisher *p = DDS_DomainParticipant_create_publisher(participant_, &DDS_PUBLISHER_QOS_DEFAULT, nullptr,
                                                                  DDS_STATUS_MASK_NONE);
        if (p == nullptr) return Made{};
        return Made{DDS_Entity_get_user_objectI(&p->_entity),
                    [this, p] { return DDS_DomainParticipant_delete_publisher(participant_, p); }};
      },
      [&] {
        DDS_Subscriber *s = DDS_DomainParticipant_create_subscriber(participant_, &DDS_SUBSCRIBER_QOS_DEFAULT,
                                                                    nullptr, DDS_STATUS_MASK_NONE);
        if (s == nullptr) return Made{};
        return Made{DDS_Entity_get_user_objectI(&s->_entity),
                    [this, s] { return DDS_DomainParticipant_delete_subscriber(participant_, s); }};
      },
      [&] {
        DDS_DataReader *r = DDS_Subscriber_create_datareader(subscriber, DDS_Topic_as_topicdescription(keyedTopic_),
                                                             &DDS_DATAREADER_QOS_DEFAULT, nullptr,
                                                             DDS_STATUS_MASK_NONE);
        if (r == nullptr) return Made{};
        return Made{DDS_Entity_get_user_objectI(&r->_entity),
                    [subscriber, r] { return DDS_Subscriber_delete_datareader(subscriber, r); }};
      },
      [&] {
        DDS_DataWriter *w = DDS_Publisher_create_datawriter(publisher, keyedTopic_, &DDS_DATAWRITER_QOS_DEFAULT,
                                                            nullptr, DDS_STATUS_MASK_NONE);
        if (w == nullptr) return Made{};
        return Made{DDS_Entity_get_user_objectI(&w->_entity),
                    [publisher, w] { return DDS_Publisher_delete_datawriter(publisher, w); }};
      },
      [&] {
        DDS_ReadCondition *c =
            DDS_DataReader_create_readcondition(reader, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE);
        if (c == nullptr) return Made{};
        return Made{DDS_Condition_get_user_objectI(DDS_ReadCondition_as_condition(c)),
                    [reader, c] { return DDS_DataReader_delete_readcondition(reader, c); }};
      },
      [&] {
        DDS_TopicQuery *q = DDS_DataReader_create_topic_query(reader, &DDS_TOPIC_QUERY_ALL_SELECTION);
        if (q == nullptr) return Made{};
        DDS_TopicQuery_set_user_object(q, &queryObject);
        return Made{&queryObject, [reader, q] { return DDS_DataReader_delete_topic_query(reader, q); }};
      },
  };
  ASSERT_EQ(makers.size(), kEntries.size());

  // The groups and the reader the endpoints, the condition and the query belong to.
  publisher = createPublisher();
  subscriber = createSubscriber();
  ASSERT_NE(publisher, nullptr);
  ASSERT_NE(subscriber, nullptr);
  reader = createReader(subscriber, keyedTopic_);
  ASSERT_NE(reader, nullptr);

  for (size_t i = 0; i < makers.size(); ++i) {
    // Deleting one entity of each kind, one after the other.
    SCOPED_TRACE(kEntries[i].first);
    Made made = makers[i]();
    ASSERT_NE(made.userObject, nullptr);
    EXPECT_EQ(callsWith(made.userObject), 0u);
    ASSERT_EQ(made.remove(), DDS_RETCODE_OK);
    deleted_.push_back({i, made.userObject});
  }
}

// The flow controller's finalizer hands on the claimed user object, null before the claim, and
// does nothing without a record or a callback.
TEST(FlowControllerFinalize, HandsOnTheClaimedUserObjectOnly) {
  std::vector<Call> calls;
  EntryTag tag{&calls, 2};
  DDS_WrapperFinalizeListener finalizers{};
  finalizers.flowController = {&record, &tag};
  int area = 0;
  DDS_FlowController controller{};
  controller._userObject = &area;
  DDS_FlowController_finalizeI(&finalizers, &controller, nullptr);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].userObject, nullptr);
  EXPECT_EQ(DDS_FlowController_claim_user_objectI(&controller), &area);
  DDS_FlowController_finalizeI(&finalizers, &controller, nullptr);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].userObject, &area);
  EXPECT_EQ(calls[1].entry, 2u);
  DDS_FlowController_finalizeI(nullptr, &controller, nullptr);
  DDS_FlowController_finalizeI(&finalizers, nullptr, nullptr);
  finalizers.flowController.finalize = nullptr;
  DDS_FlowController_finalizeI(&finalizers, &controller, nullptr);
  EXPECT_EQ(calls.size(), 2u);
}

}  // namespace
}  // namespace korvane::test
