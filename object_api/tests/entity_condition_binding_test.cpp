// The binding between function-interface entities and conditions and their object-interface
// wrappers: where a wrapper lives, what the user objects hold, what a status condition gives
// back, and the handler route from the function interface to the application's handler.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "api/domain/entity.h"
#include "api/pubsub/condition.h"
#include "api/pubsub/data_writer.h"
#include "api/pubsub/read_condition.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/pubsub/pubsub_fixture.h"
#include "korvane/dds_condition.h"
#include "korvane/dds_read_condition.h"
#include "object_api/domain/entity_impl.h"
#include "object_api/pubsub/condition_impl.h"

namespace korvane::test {
namespace {

// A concrete domain entity as the entity Parts make them: built in place in its entity's area.
// Its destructor counts: deleting the entity must not run it.
int g_wrapperDestructions = 0;
class CountingEntity : public DDSDomainEntity_impl {
 public:
  explicit CountingEntity(DDS_Entity *entity) : DDSDomainEntity_impl(entity) {}
  ~CountingEntity() override { ++g_wrapperDestructions; }
  DDSEntity_impl *get_implI() override { return this; }
};

class RecordingHandler : public DDSConditionHandler {
 public:
  void on_condition_triggered(DDSCondition *condition) override {
    seen.push_back(condition);
    if (throws) throw std::runtime_error("handler failure");
  }
  std::vector<DDSCondition *> seen;
  bool throws = false;
};

class EntityConditionBindingTest : public PubSubFixture {
 protected:
  void customizeParticipantQos(DDS_DomainParticipantQos *qos) override {
    DDS_UserObjectQosPolicy &u = qos->user_object;
    u.data_writer_user_object = {static_cast<DDS_Long>(sizeof(CountingEntity)), 8};
    u.publisher_user_object = {static_cast<DDS_Long>(sizeof(CountingEntity)), 8};
    u.read_condition_user_object = {static_cast<DDS_Long>(DDSReadCondition_impl::get_user_object_sizeI()), 8};
    u.query_condition_user_object = {static_cast<DDS_Long>(DDSQueryCondition_impl::get_user_object_sizeI()), 8};
    u.index_condition_user_object = {static_cast<DDS_Long>(DDSIndexCondition_impl::get_user_object_sizeI()), 8};
  }
  void SetUp() override {
    g_wrapperDestructions = 0;
    PubSubFixture::SetUp();
  }
};

TEST_F(EntityConditionBindingTest, AWrapperLivesInItsEntitysAreaAndItsStatusConditionLeadsBack) {
  DDS_Publisher *publisher = createPublisher();
  ASSERT_NE(publisher, nullptr);
  DDS_DataWriter *writer = createWriter(publisher, keyedTopic_);
  ASSERT_NE(writer, nullptr);
  DDS_Entity *cEntity = &writer->_entity;
  auto *wrapper = new (cEntity) CountingEntity(cEntity);
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(static_cast<void *>(wrapper), DDS_Entity_get_user_objectI(cEntity));
  EXPECT_EQ(wrapper->get_c_entityI(), cEntity);

  // The status condition: the same pointer every time, the user object of the entity's
  // function-interface condition, and its entity is the wrapper.
  DDSEntity *asEntity = static_cast<DDSDomainEntity *>(wrapper);
  DDSStatusCondition *status = asEntity->get_statuscondition();
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status, wrapper->get_statuscondition());
  DDS_StatusCondition *cStatus = DDS_Entity_get_statuscondition(cEntity);
  EXPECT_EQ(DDS_Condition_get_user_objectI(&cStatus->_base), static_cast<DDSCondition *>(status));
  EXPECT_EQ(status->get_c_conditionI(), &cStatus->_base);
  EXPECT_EQ(status->get_entity(), static_cast<DDSEntity *>(static_cast<DDSEntity_impl *>(wrapper)));
  EXPECT_EQ(status->get_implI(), static_cast<DDSCondition_impl *>(wrapper->get_status_condition_implI()));

  // Both interface parts forward to the function-interface entity.
  const DDS_InstanceHandle_t handle = DDS_Entity_get_instance_handle(cEntity);
  const DDS_InstanceHandle_t viaDomain = asEntity->get_instance_handle();
  const DDS_InstanceHandle_t viaImpl = wrapper->get_instance_handle();
  EXPECT_EQ(0, std::memcmp(&handle, &viaDomain, sizeof handle));
  EXPECT_EQ(0, std::memcmp(&handle, &viaImpl, sizeof handle));
  EXPECT_EQ(asEntity->get_implI(), static_cast<DDSEntity_impl *>(wrapper));
  EXPECT_EQ(asEntity->get_status_changes(), DDS_Entity_get_status_changes(cEntity));
  EXPECT_EQ(asEntity->enable(), DDS_RETCODE_OK);
  EXPECT_EQ(asEntity->lock(), DDS_RETCODE_OK);
  EXPECT_EQ(asEntity->unlock(), DDS_RETCODE_OK);
  EXPECT_EQ(status->get_enabled_statuses(), DDS_StatusCondition_get_enabled_statuses(cStatus));
  EXPECT_EQ(status->set_enabled_statuses(DDS_PUBLICATION_MATCHED_STATUS), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_StatusCondition_get_enabled_statuses(cStatus), DDS_PUBLICATION_MATCHED_STATUS);

  // Handlers: none at first; a set handler is given back. A matching reader triggers the
  // writer's condition, and dispatch gives the handler the application's own condition.
  EXPECT_EQ(status->get_handler(), nullptr);
  RecordingHandler handler;
  ASSERT_EQ(status->set_handler(&handler), DDS_RETCODE_OK);
  EXPECT_EQ(status->get_handler(), &handler);
  status->dispatch();
  EXPECT_TRUE(handler.seen.empty()) << "an untriggered condition calls no handler";
  DDS_Subscriber *subscriber = createSubscriber();
  ASSERT_NE(subscriber, nullptr);
  ASSERT_NE(createReader(subscriber, keyedTopic_), nullptr);
  for (int i = 0; i < 500 && status->get_trigger_value() == DDS_BOOLEAN_FALSE; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(status->get_trigger_value(), DDS_BOOLEAN_TRUE);
  status->dispatch();
  ASSERT_EQ(handler.seen.size(), 1u);
  EXPECT_EQ(handler.seen[0], static_cast<DDSCondition *>(status));
  // What the handler throws stays in the trampoline: logged, and the dispatch returns.
  handler.throws = true;
  {
    ApiLogCapture log;
    status->dispatch();
    EXPECT_TRUE(log.contains("exception thrown by a condition handler")) << log.text();
  }
  EXPECT_EQ(handler.seen.size(), 2u);
  ASSERT_EQ(status->set_handler(nullptr), DDS_RETCODE_OK);
  status->dispatch();
  EXPECT_EQ(handler.seen.size(), 2u);

  // Deleting the entity frees the area; the wrapper's destructor does not run.
  forgetWriter(writer);
  EXPECT_EQ(DDS_Publisher_delete_datawriter(publisher, writer), DDS_RETCODE_OK);
  EXPECT_EQ(g_wrapperDestructions, 0);
}

TEST_F(EntityConditionBindingTest, AWrapperOfANullEntityLogsAndStaysUnbound) {
  alignas(CountingEntity) unsigned char area[sizeof(CountingEntity)];
  EXPECT_EQ(CountingEntity::operator new(sizeof(CountingEntity), static_cast<DDS_Entity *>(nullptr)), nullptr);
  ApiLogCapture log;
  auto *wrapper = ::new (area) CountingEntity(nullptr);
  EXPECT_TRUE(log.contains("!precondition: cEntity == 0")) << log.text();
  EXPECT_TRUE(log.contains("!create object-interface entity wrapping a null function-interface entity"))
      << log.text();
  EXPECT_EQ(wrapper->get_c_entityI(), nullptr);
  EXPECT_EQ(wrapper->get_statuscondition()->get_c_conditionI(), nullptr);
  wrapper->~CountingEntity();
  EXPECT_EQ(g_wrapperDestructions, 1);
}

TEST_F(EntityConditionBindingTest, ConditionUserObjectsAreTheApplicationsPointers) {
  DDS_Subscriber *subscriber = createSubscriber();
  ASSERT_NE(subscriber, nullptr);
  DDS_DataReader *reader = createReader(subscriber, keyedTopic_);
  ASSERT_NE(reader, nullptr);

  // Read condition: the wrapper is in the condition's area and the user object is its
  // DDSReadCondition part.
  DDSReadCondition_impl *read = DDSReadCondition_impl::createI(reader, DDS_NOT_READ_SAMPLE_STATE,
                                                               DDS_ANY_VIEW_STATE, DDS_ALIVE_INSTANCE_STATE);
  ASSERT_NE(read, nullptr);
  DDSCondition *readPart = DDSCondition_impl::as_application_conditionI(read);
  EXPECT_EQ(readPart, static_cast<DDSCondition *>(static_cast<DDSReadCondition *>(read)));
  DDS_Condition *cRead = DDS_ReadCondition_as_condition(read->get_c_read_conditionI());
  EXPECT_EQ(DDS_Condition_get_user_objectI(cRead), readPart);
  EXPECT_EQ(DDSCondition_impl::from_c_conditionI(cRead), readPart);
  auto *readIface = static_cast<DDSReadCondition *>(read);
  EXPECT_EQ(readIface->get_sample_state_mask(), DDS_NOT_READ_SAMPLE_STATE);
  EXPECT_EQ(readIface->get_view_state_mask(), DDS_ANY_VIEW_STATE);
  EXPECT_EQ(readIface->get_instance_state_mask(), DDS_ALIVE_INSTANCE_STATE);
  EXPECT_EQ(readIface->get_stream_kind_mask(),
            DDS_ReadCondition_get_stream_kind_mask(read->get_c_read_conditionI()));
  EXPECT_EQ(readIface->get_trigger_value(), DDS_BOOLEAN_FALSE);

  // Query condition: the user object is the DDSQueryCondition part, and a handler is handed that
  // very pointer by the function interface's record.
  DDS_StringSeq parameters;
  ASSERT_TRUE(DDS_StringSeq_ensure_length(&parameters, 1, 1));
  ASSERT_NE(DDS_String_replace(DDS_StringSeq_get_reference(&parameters, 0), "'k1'"), nullptr);
  DDSQueryCondition_impl *query = DDSQueryCondition_impl::createI(
      reader, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE, "key = %0", parameters);
  ASSERT_NE(query, nullptr);
  auto *queryIface = static_cast<DDSQueryCondition *>(query);
  DDSCondition *queryPart = static_cast<DDSCondition *>(queryIface);
  EXPECT_EQ(DDSCondition_impl::as_application_conditionI(query), queryPart);
  DDS_Condition *cQuery = queryIface->get_c_conditionI();
  ASSERT_NE(cQuery, nullptr);
  EXPECT_EQ(DDS_Condition_get_user_objectI(cQuery), queryPart);
  EXPECT_STREQ(queryIface->get_query_expression(), "key = %0");
  DDS_StringSeq got;
  ASSERT_EQ(queryIface->get_query_parameters(got), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_StringSeq_get_length(&got), 1);
  EXPECT_STREQ(DDS_StringSeq_get(&got, 0), "'k1'");
  ASSERT_NE(DDS_String_replace(DDS_StringSeq_get_reference(&parameters, 0), "'k2'"), nullptr);
  ASSERT_EQ(queryIface->set_query_parameters(parameters), DDS_RETCODE_OK);
  ASSERT_EQ(queryIface->get_query_parameters(got), DDS_RETCODE_OK);
  EXPECT_STREQ(DDS_StringSeq_get(&got, 0), "'k2'");
  RecordingHandler handler;
  ASSERT_EQ(queryIface->set_handler(&handler), DDS_RETCODE_OK);
  EXPECT_EQ(queryIface->get_handler(), &handler);
  DDS_ConditionHandler record = DDS_Condition_get_handler(cQuery);
  ASSERT_NE(record.on_condition_triggered, nullptr);
  record.on_condition_triggered(record.handler_data, cQuery);
  ASSERT_EQ(handler.seen.size(), 1u);
  EXPECT_EQ(handler.seen[0], queryPart);
  // Not triggered: dispatch calls nothing.
  queryIface->dispatch();
  EXPECT_EQ(handler.seen.size(), 1u);
  // A handler installed through the function interface is not an object of this interface.
  DDS_ConditionHandler foreign{&handler, [](void *, DDS_Condition *) {}};
  ASSERT_EQ(DDS_Condition_set_handler(cQuery, &foreign), DDS_RETCODE_OK);
  EXPECT_EQ(queryIface->get_handler(), nullptr);

  // Both are deleted through the read condition's delete, the query by its implementation.
  EXPECT_EQ(DDSReadCondition_impl::deleteI(reader, query), DDS_RETCODE_OK);
  EXPECT_EQ(DDSReadCondition_impl::deleteI(reader, read), DDS_RETCODE_OK);
  EXPECT_EQ(DDSReadCondition_impl::deleteI(reader, nullptr), DDS_RETCODE_BAD_PARAMETER);
}

TEST_F(EntityConditionBindingTest, AConditionTheFunctionInterfaceRefusesGivesNull) {
  DDS_Subscriber *subscriber = createSubscriber();
  ASSERT_NE(subscriber, nullptr);
  DDS_DataReader *reader = createReader(subscriber, keyedTopic_);
  ASSERT_NE(reader, nullptr);
  DDS_StringSeq none;
  EXPECT_EQ(DDSQueryCondition_impl::createI(reader, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE,
                                            DDS_ANY_INSTANCE_STATE, "key = = 1", none),
            nullptr);
  EXPECT_EQ(DDSReadCondition_impl::createI(nullptr, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE,
                                           DDS_ANY_INSTANCE_STATE),
            nullptr);
  EXPECT_EQ(DDSIndexCondition_impl::createI(reader, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE,
                                            DDS_ANY_INSTANCE_STATE, "no such index", nullptr),
            nullptr);
}

}  // namespace
}  // namespace korvane::test

namespace korvane::test {
namespace {

// A participant that reserved no area for conditions (one made through the function interface
// alone): a wrapper cannot be built, and the condition made for it goes again.
class ConditionWithoutAreaTest : public PubSubFixture {};

TEST_F(ConditionWithoutAreaTest, NoAreaGivesNullAndLeavesNoCondition) {
  DDS_Subscriber *subscriber = createSubscriber();
  ASSERT_NE(subscriber, nullptr);
  DDS_DataReader *reader = createReader(subscriber, keyedTopic_);
  ASSERT_NE(reader, nullptr);
  ApiLogCapture log;
  EXPECT_EQ(DDSReadCondition_impl::createI(reader, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE),
            nullptr);
  EXPECT_TRUE(log.contains("ERROR: Failed to get condition user object")) << log.text();
  DDS_ReadConditionSeq conditions;
  ASSERT_EQ(DDS_DataReader_get_all_read_conditions(reader, &conditions), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_ReadConditionSeq_get_length(&conditions), 0);
}

}  // namespace
}  // namespace korvane::test
