// Topic, content-filtered topic and multitopic wrappers: where they live, what each part of a
// topic gives back, narrow, the listener record, creation's refusals and roll-back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/domain/entity.h"
#include "api/filter/content_filtered_topic.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/pubsub/pubsub_fixture.h"
#include "korvane/dds_content_filtered_topic.h"
#include "korvane/dds_entity.h"
#include "korvane/dds_topic_listener.h"
#include "object_api/domain/topic_impl.h"
#include "object_api/domain/wrapper_lookup.h"
#include "object_api/domain/participant_impl.h"

namespace korvane::test {
namespace {

// Keeps the pointers it is called with, in call order, so a test can check which topic and which
// status object reached it. It copies nothing, so a recorded pointer is good only while the
// caller's object lives.
class InconsistentListener : public DDSTopicListener {
 public:
  void on_inconsistent_topic(DDSTopic *topic, const DDS_InconsistentTopicStatus &status) override {
    topics.push_back(topic);
    // The address is stored rather than the counts, because the test compares it with the address
    // of the status it raised itself.
    statuses.push_back(&status);
  }
  std::vector<DDSTopic *> topics;
  std::vector<const DDS_InconsistentTopicStatus *> statuses;
};

// Runs the wrapper classes on a participant made through the function interface. It needs two
// preparations: room reserved in the QoS for the wrappers, and a participant wrapper built by hand
// once the participant exists.
class TopicWrappersTest : public PubSubFixture {
 protected:
  // Wrappers are built inside the middleware entity's own user-object area, so their sizes have to
  // be in the QoS the participant is created with. Without the topic size, DDSTopic_impl::createI
  // gives null, as TopicWithoutAreaTest checks.
  void customizeParticipantQos(DDS_DomainParticipantQos *qos) override {
    qos->user_object.topic_user_object = {static_cast<DDS_Long>(DDSTopic_impl::get_user_object_sizeI()), 8};
    qos->user_object.content_filtered_topic_user_object = {
        static_cast<DDS_Long>(DDSContentFilteredTopic_impl::get_user_object_sizeI()), 8};
    qos->user_object.participant_user_object = {
        static_cast<DDS_Long>(DDSDomainParticipant_impl::get_user_object_sizeI()), 8};
  }
  void SetUp() override {
    PubSubFixture::SetUp();
    // A fatal assertion in the base SetUp only returns from that function. Without this check the
    // next step would build a wrapper on a participant that may not exist.
    ASSERT_FALSE(HasFatalFailure());
    // The participant made through the function interface gets its wrapper in its area, as the
    // object interface's creation builds it; it goes with the participant (owning no type).
    participantImpl_ = new (participant_) DDSDomainParticipant_impl(nullptr, participant_);
    ASSERT_NE(participantImpl_, nullptr);
  }
  // Gives the pointer an application would hold, which is what get_participant() of a topic or
  // description is compared with.
  DDSDomainParticipant *participantObject() {
    return DDSDomainParticipant_impl::as_application_participantI(participantImpl_);
  }
  DDSDomainParticipant_impl *participantImpl_ = nullptr;
};

// Starts from one DDSTopic_impl and goes through each of its views (C topic, application topic,
// description, entity, status condition), checking that they all lead back to the same object.
// Narrowing, QoS, status and the listener follow on the same topic.
TEST_F(TopicWrappersTest, ATopicsPartsLeadToOneObjectInItsUserObject) {
  InconsistentListener listener;
  DDSTopic_impl *impl = DDSTopic_impl::createI(participant_, "Wrapped", kKeyedType, DDS_TOPIC_QOS_DEFAULT, &listener,
                                               DDS_INCONSISTENT_TOPIC_STATUS);
  ASSERT_NE(impl, nullptr);
  DDS_Topic *cTopic = impl->get_c_topicI();
  ASSERT_NE(cTopic, nullptr);
  // The user object is an untyped pointer, so it has to be the address of the DDSTopic_impl
  // itself. A base part of the object may lie at another address, and a cast back from that would
  // give a wrong pointer.
  EXPECT_EQ(DDS_Entity_get_user_objectI(DDS_Topic_as_entity(cTopic)), static_cast<void *>(impl));
  EXPECT_EQ(DDSTopic_impl::get_wrapperI(cTopic), impl);
  DDSTopic *topic = DDSTopic_impl::as_application_topicI(impl);
  ASSERT_NE(topic, nullptr);
  EXPECT_EQ(DDSTopic_impl_interface_ofI(cTopic), topic);

  // The description the application holds is the one inside its DDSTopic.
  DDSTopicDescription *description = topic;
  EXPECT_EQ(DDSTopicDescription_impl::as_application_descriptionI(impl), description);
  // The C description leads to the description part of the wrapper, hence the cast before
  // comparing: pointers to different bases of one object need not be equal as raw addresses.
  EXPECT_EQ(DDSTopicDescription_impl::from_c_descriptionI(DDS_Topic_as_topicdescription(cTopic)),
            static_cast<DDSTopicDescription_impl *>(impl));
  EXPECT_EQ(description->get_implI(), static_cast<DDSTopicDescription_impl *>(impl));
  EXPECT_EQ(static_cast<DDSEntity *>(topic)->get_implI(), static_cast<DDSEntity_impl *>(impl));
  EXPECT_STREQ(description->get_name(), "Wrapped");
  EXPECT_STREQ(description->get_type_name(), kKeyedType);
  EXPECT_EQ(description->get_participant(), participantObject());
  EXPECT_EQ(topic->get_c_topicI(), cTopic);
  // The entity part: enabled by creation, its status condition leads back to the topic.
  EXPECT_EQ(DDS_Entity_is_enabled(DDS_Topic_as_entity(cTopic)), DDS_BOOLEAN_TRUE);
  DDSStatusCondition *status = topic->get_statuscondition();
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->get_entity(), static_cast<DDSEntity *>(static_cast<DDSEntity_impl *>(impl)));
  const DDS_InstanceHandle_t a = topic->get_instance_handle();
  const DDS_InstanceHandle_t b = DDS_Entity_get_instance_handle(DDS_Topic_as_entity(cTopic));
  // Instance handles are plain C structures with no equality operator, so their bytes are
  // compared.
  EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a));

  // Narrowing: the topic itself; no content-filtered topic, no multitopic.
  EXPECT_EQ(DDSTopic::narrow(description), topic);
  EXPECT_EQ(DDSContentFilteredTopic::narrow(description), nullptr);
  {
    ApiLogCapture log;
    // A valid description of another kind is an ordinary null answer and logs nothing. This has to
    // be checked before the null arguments below, which write to the same capture.
    EXPECT_EQ(DDSMultiTopic::narrow(description), nullptr);
    EXPECT_TRUE(log.all().empty()) << log.text();
    EXPECT_EQ(DDSTopic::narrow(nullptr), nullptr);
    EXPECT_EQ(DDSContentFilteredTopic::narrow(nullptr), nullptr);
    EXPECT_EQ(DDSMultiTopic::narrow(nullptr), nullptr);
    // One message for each of the three null calls: topic, content-filtered topic and multitopic.
    EXPECT_EQ(log.count("ERROR: Bad parameter: topic_description"), 3) << log.text();
  }

  // The QoS and status forward.
  DDS_TopicQos qos;
  EXPECT_EQ(topic->get_qos(qos), DDS_RETCODE_OK);
  // Sets back exactly what was just read, so no policy changes and the call cannot be refused for
  // altering one that is fixed once the topic is enabled.
  EXPECT_EQ(topic->set_qos(qos), DDS_RETCODE_OK);
  DDS_InconsistentTopicStatus inconsistent{};
  EXPECT_EQ(topic->get_inconsistent_topic_status(inconsistent), DDS_RETCODE_OK);
  EXPECT_EQ(inconsistent.total_count, 0);

  // The listener record: the listener given back, its forwarder reaching it with this topic, and
  // none after a null listener.
  EXPECT_EQ(topic->get_listener(), &listener);
  DDS_TopicListener record{};
  // Reads the C listener record that the wrapper installed, so its forwarder can be called
  // directly. No real type conflict between participants is needed to raise the status.
  ASSERT_EQ(DDS_Topic_get_listenerX(cTopic, &record), DDS_RETCODE_OK);
  ASSERT_NE(record.on_inconsistent_topic, nullptr);
  DDS_InconsistentTopicStatus raised{};
  record.on_inconsistent_topic(record.listener_data, cTopic, &raised);
  ASSERT_EQ(listener.topics.size(), 1u);
  EXPECT_EQ(listener.topics[0], topic);
  // Same address, so the forwarder hands on the caller's status and makes no copy.
  EXPECT_EQ(listener.statuses[0], &raised);
  EXPECT_EQ(topic->set_listener(nullptr, DDS_STATUS_MASK_NONE), DDS_RETCODE_OK);
  EXPECT_EQ(topic->get_listener(), nullptr);

  // The wrapper lives in the topic's user object, so impl, topic, description and cTopic are all
  // unusable after this.
  EXPECT_EQ(DDSTopic_impl::deleteI(participant_, impl), DDS_RETCODE_OK);
}

// Follows a content-filtered topic from creation to deletion: its views lead to one object, it
// reports the related topic it was made from, and its parameters can be replaced.
TEST_F(TopicWrappersTest, AContentFilteredTopicLivesInItsDescriptionsUserObjectAndKnowsItsRelatedTopic) {
  DDSTopic_impl *related = DDSTopic_impl::createI(participant_, "Related", kKeyedType, DDS_TOPIC_QOS_DEFAULT,
                                                  nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(related, nullptr);
  DDS_StringSeq parameters;
  ASSERT_TRUE(DDS_StringSeq_ensure_length(&parameters, 1, 1));
  // The inner quotes belong to the value: the parameter stands in for %0 as a string literal, so
  // the filter reads key = 'a'.
  ASSERT_NE(DDS_String_replace(DDS_StringSeq_get_reference(&parameters, 0), "'a'"), nullptr);
  DDSContentFilteredTopic_impl *impl =
      DDSContentFilteredTopic_impl::createI(participant_, "Filtered", related, "key = %0", parameters);
  ASSERT_NE(impl, nullptr);
  DDS_ContentFilteredTopic *cTopic = impl->get_c_content_filtered_topic();
  EXPECT_EQ(DDS_ContentFilteredTopic_get_user_objectI(cTopic), static_cast<void *>(impl));
  DDSContentFilteredTopic *filtered = impl;
  DDSTopicDescription *description = filtered;
  EXPECT_EQ(DDSTopicDescription_impl::as_application_descriptionI(impl), description);
  EXPECT_EQ(DDSTopicDescription_impl::from_c_descriptionI(DDS_ContentFilteredTopic_as_topicdescription(cTopic)),
            static_cast<DDSTopicDescription_impl *>(impl));
  EXPECT_EQ(filtered->get_c_content_filtered_topicI(), DDS_ContentFilteredTopic_as_topicdescription(cTopic));
  EXPECT_EQ(filtered->get_related_topic(), DDSTopic_impl::as_application_topicI(related));
  EXPECT_STREQ(description->get_name(), "Filtered");
  EXPECT_STREQ(description->get_type_name(), kKeyedType);
  EXPECT_EQ(description->get_participant(), participantObject());
  EXPECT_STREQ(filtered->get_filter_expression(), "key = %0");
  // Changes the value from the one given at creation, so reading 'b' back below shows that
  // set_expression_parameters took effect. With 'a' again, a call that did nothing would pass too.
  ASSERT_NE(DDS_String_replace(DDS_StringSeq_get_reference(&parameters, 0), "'b'"), nullptr);
  EXPECT_EQ(filtered->set_expression_parameters(parameters), DDS_RETCODE_OK);
  DDS_StringSeq got;
  ASSERT_EQ(filtered->get_expression_parameters(got), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_StringSeq_get_length(&got), 1);
  EXPECT_STREQ(DDS_StringSeq_get(&got, 0), "'b'");
  EXPECT_EQ(DDSContentFilteredTopic::narrow(description), filtered);
  EXPECT_EQ(DDSTopic::narrow(description), nullptr);
  // The related topic shares the description base but is not itself filtered, so narrowing goes by
  // the kind of object.
  EXPECT_EQ(DDSContentFilteredTopic::narrow(DDSTopic_impl::as_application_topicI(related)), nullptr);
  // The filtered topic goes first, since a topic cannot be deleted while a content-filtered topic
  // still refers to it.
  EXPECT_EQ(DDSContentFilteredTopic_impl::deleteI(participant_, impl), DDS_RETCODE_OK);
  EXPECT_EQ(DDSTopic_impl::deleteI(participant_, related), DDS_RETCODE_OK);
}

// Covers a type name that is not registered, a null C topic, a filter expression that does not
// parse, and a multitopic.
TEST_F(TopicWrappersTest, RefusedCreationsGiveNullAndNoMultitopicIsEverMade) {
  ApiLogCapture log;
  EXPECT_EQ(DDSTopic_impl::createI(participant_, "Untyped", "no such type", DDS_TOPIC_QOS_DEFAULT, nullptr,
                                   DDS_STATUS_MASK_NONE),
            nullptr);
  EXPECT_TRUE(log.contains("DDSTopic_impl::createI:!create topic")) << log.text();
  EXPECT_EQ(DDSTopic_impl::wrapI(nullptr), nullptr);
  DDS_StringSeq none;
  // The related topic comes from the fixture and the parameter list is merely empty; the
  // expression is at fault, having operators but no operands.
  EXPECT_EQ(DDSContentFilteredTopic_impl::createI(participant_, "Bad", DDSTopic_impl::wrapI(stringTopic_), "= =",
                                                  none),
            nullptr);
  // Uses the type name the other topics here are created with, so the null does not come from an
  // unknown type.
  EXPECT_EQ(DDSMultiTopic_impl::createI(participant_, "Multi", kKeyedType, "SELECT * FROM KeyedTopic", none),
            nullptr);
}

// A participant that reserved no topic area (one made through the function interface alone): the
// topic made for a wrapper goes again.
class TopicWithoutAreaTest : public PubSubFixture {};

// The plain fixture reserves no wrapper areas. Creation therefore gets as far as the C topic,
// finds no place for the wrapper and has to undo its work.
TEST_F(TopicWithoutAreaTest, NoAreaGivesNullAndLeavesNoTopic) {
  ApiLogCapture log;
  EXPECT_EQ(DDSTopic_impl::createI(participant_, "Arealess", kKeyedType, DDS_TOPIC_QOS_DEFAULT, nullptr,
                                   DDS_STATUS_MASK_NONE),
            nullptr);
  // Looking the name up in the C participant shows the roll-back, which the null result alone
  // would not.
  EXPECT_EQ(DDS_DomainParticipant_lookup_topicdescription(participant_, "Arealess"), nullptr);
}

// Needs no participant: the constructor is given null directly. It logs both the failed
// precondition and the failed wrapping, and still leaves an object whose C description reads as
// null.
TEST(TopicDescriptionWrapper, ANullDescriptionIsLoggedAndLeftUnbound) {
  ApiLogCapture log;
  DDSTopicDescription_impl unbound(nullptr);
  EXPECT_TRUE(log.contains("!precondition: cTopicDescription == (0)")) << log.text();
  EXPECT_TRUE(log.contains("!create object-interface topic description wrapping a null function-interface topic "
                           "description"))
      << log.text();
  EXPECT_EQ(unbound.get_c_topic_descriptionI(), nullptr);
  EXPECT_EQ(DDSTopicDescription_impl::from_c_descriptionI(nullptr), nullptr);
}

}  // namespace
}  // namespace korvane::test
