// The entity base: kinds from keys and handles, user and vendor-specific entities, the generic
// operations' argument checks, the factory's enable hooks, the legality of operations made from
// inside a listener, callback nesting, locking, and the log context entries, over a participant
// record made by newI.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/domain/entity.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_record_fixture.h"
#include "containers/logger.h"

namespace korvane::test {
namespace {

// The first three words stand for the participant's prefix and the fourth holds the object id,
// from which the kind is worked out.
DDS_BuiltinTopicKey_t keyWithObjectId(DDS_UnsignedLong objectId) {
  DDS_BuiltinTopicKey_t key{};
  key.value[0] = 1;
  key.value[1] = 2;
  key.value[2] = 3;
  key.value[3] = objectId;
  return key;
}

// Spreads the object id over octets 12 to 15, highest first, so 0x80000003 becomes 80 00 00 03.
// This byte order must match what the entity code reads back, or the kinds would come out wrong.
// The 0xAA in octet 0 is a mark that other tests look for when they check that the prefix was
// kept.
DDS_InstanceHandle_t handleWithObjectId(DDS_UnsignedLong objectId) {
  DDS_InstanceHandle_t handle = DDS_HANDLE_NIL;
  // Marks the handle as valid, since the copy starts from the nil handle.
  handle.isValid = 1;
  handle.keyHash[0] = 0xAA;
  handle.keyHash[12] = static_cast<unsigned char>(objectId >> 24);
  handle.keyHash[13] = static_cast<unsigned char>(objectId >> 16);
  handle.keyHash[14] = static_cast<unsigned char>(objectId >> 8);
  handle.keyHash[15] = static_cast<unsigned char>(objectId);
  return handle;
}

// The object id the test entities report, and whether they are enabled.
DDS_UnsignedLong g_objectId = 0;
bool g_enabled = false;
// Makes testHandle answer nil, as for an entity that has no handle yet. These variables outlive a
// test, so one that changes this flag must set it back.
bool g_nilHandle = false;
// Counts the calls of testEnable, so a test can tell whether the entity's own enable ran or was
// skipped.
int g_enableCalls = 0;

// The handle is built afresh on every call, so a change of g_objectId shows at once in every test
// entity, including those already made.
DDS_InstanceHandle_t testHandle(DDS_Entity *) { return g_nilHandle ? DDS_HANDLE_NIL : handleWithObjectId(g_objectId); }
DDS_Boolean testIsEnabled(DDS_Entity *) { return g_enabled ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE; }
// Only counts. It leaves g_enabled alone, so an entity that was enabled successfully still reports
// itself disabled until a test sets the flag.
DDS_ReturnCode_t testEnable(DDS_Entity *) {
  ++g_enableCalls;
  return DDS_RETCODE_OK;
}
DDS_StatusMask testStatusChanges(DDS_Entity *) { return 0x44; }

// A contained entity of owner with the test operations and the given area.
DDS_Entity containedEntity(DDS_DomainParticipant *owner, REDAExclusiveArea *area = nullptr) {
  // Everything not set here stays zero, including the factory and the user object. The operations
  // are stored directly, without going through DDS_Entity_initialize, so these tests do not depend
  // on it.
  DDS_Entity e{};
  e._participant = owner;
  e._exclusiveArea = area;
  e._enableFn = testEnable;
  e._getStatusChangesFn = testStatusChanges;
  e._isEnabledFn = testIsEnabled;
  e._getInstanceHandleFn = testHandle;
  return e;
}

TEST(EntityKind, KeyKindOctetsDecideTheKind) {
  // Mostly the low octet decides, and several octets share a kind: 0x02, 0xC2 and 0x03 are all
  // writers, whatever the higher octets hold. The participant is the exception, as its whole id
  // must be 0x000001C1: 0x000002C1 ends in the same octet but is unknown.
  struct Row {
    DDS_UnsignedLong objectId;
    DDS_EntityKind_t kind;
  } rows[] = {
      {0x000001C1, DDS_PARTICIPANT_ENTITY_KIND}, {0x80000002, DDS_DATAWRITER_ENTITY_KIND},
      {0x800000C2, DDS_DATAWRITER_ENTITY_KIND},  {0x00000003, DDS_DATAWRITER_ENTITY_KIND},
      {0x00000007, DDS_DATAREADER_ENTITY_KIND},  {0x000000C7, DDS_DATAREADER_ENTITY_KIND},
      {0x00000004, DDS_DATAREADER_ENTITY_KIND},  {0x0000003C, DDS_DATAREADER_ENTITY_KIND},
      {0x0000003D, DDS_DATAREADER_ENTITY_KIND},  {0x000000C8, DDS_PUBLISHER_ENTITY_KIND},
      {0x00000008, DDS_PUBLISHER_ENTITY_KIND},   {0x00000009, DDS_SUBSCRIBER_ENTITY_KIND},
      {0x0000003E, DDS_SUBSCRIBER_ENTITY_KIND},  {0x000000C9, DDS_SUBSCRIBER_ENTITY_KIND},
      {0x0000003F, DDS_TOPIC_ENTITY_KIND},       {0x0000000A, DDS_TOPIC_ENTITY_KIND},
      {0x000000CA, DDS_TOPIC_ENTITY_KIND},       {0x00000001, DDS_UNKNOWN_ENTITY_KIND},
      {0x000002C1, DDS_UNKNOWN_ENTITY_KIND},     {0x00000000, DDS_UNKNOWN_ENTITY_KIND},
  };
  for (const Row &r : rows) {
    const DDS_BuiltinTopicKey_t key = keyWithObjectId(r.objectId);
    // Despite its name the function takes a key, so the id goes in as the fourth word and not as
    // octets.
    EXPECT_EQ(DDS_Entity_get_entity_kind_from_handleI(&key), r.kind) << std::hex << r.objectId;
    // The same through an entity's handle, whose octets are read big-endian.
    g_objectId = r.objectId;
    g_nilHandle = false;
    // The owner is just a non-null address with no participant behind it, so nothing called here
    // may look inside it.
    DDS_Entity e = containedEntity(reinterpret_cast<DDS_DomainParticipant *>(&g_objectId));
    EXPECT_EQ(DDS_Entity_get_entity_kind(&e), r.kind) << std::hex << r.objectId;
  }
  EXPECT_EQ(DDS_Entity_get_entity_kind_from_handleI(nullptr), DDS_UNKNOWN_ENTITY_KIND);

  // A disabled entity whose handle is still nil has no kind.
  ApiLogCapture log;
  g_nilHandle = true;
  DDS_Entity e = containedEntity(nullptr);
  EXPECT_EQ(DDS_Entity_get_entity_kind(&e), DDS_UNKNOWN_ENTITY_KIND);
  EXPECT_EQ(log.count("ERROR: Failed to get instance_handle"), 1);
  EXPECT_EQ(DDS_Entity_get_entity_kind(nullptr), DDS_UNKNOWN_ENTITY_KIND);
  EXPECT_EQ(log.count("ERROR: Bad parameter: self"), 1);
  // Set back because later tests, such as AbsentOperationsAndNullEntities, expect a valid handle
  // without setting this flag themselves.
  g_nilHandle = false;
}

TEST(EntityKind, NamesOfTheKinds) {
  const char *names[] = {"<UNKNOWN>", "Participant", "Pub", "Sub", "Topic", "Reader", "Writer", "<UNKNOWN>"};
  // The kind is the index into the names. The eighth entry lies past the last real kind, and the
  // check after the loop takes a value below the first, so both ends of the range have to be
  // guarded.
  for (DDS_EntityKind_t k = 0; k < 8; ++k) {
    EXPECT_STREQ(DDS_DomainEntity_get_kind_nameI(k), names[k]) << k;
  }
  EXPECT_STREQ(DDS_DomainEntity_get_kind_nameI(-1), "<UNKNOWN>");
}

TEST(EntityKind, UserAndVendorSpecificFromTheKindOctetsTopBits) {
  DDS_DomainParticipant *someOwner = reinterpret_cast<DDS_DomainParticipant *>(&g_objectId);
  // The top two bits of the octet sort the entities: 00 is a user entity, 01 and 10 are
  // vendor-specific, and 11 is neither. So 0x02, 0x42, 0x82 and 0xC2 share their low bits and
  // still fall into three groups.
  struct Row {
    unsigned char octet;
    bool user;
    bool vendor;
  } rows[] = {{0x02, true, false}, {0x42, false, true}, {0x82, false, true}, {0xC2, false, false},
              {0x07, true, false}, {0xC7, false, false}};
  for (const Row &r : rows) {
    // The other three octets are set to 0x123456 in each row, so they cannot account for a
    // difference in the result.
    g_objectId = 0x12345600u | r.octet;
    DDS_Entity e = containedEntity(someOwner);
    EXPECT_EQ(DDS_Entity_is_user(&e) != 0, r.user) << std::hex << int{r.octet};
    EXPECT_EQ(DDS_Entity_is_vendor_specific(&e) != 0, r.vendor) << std::hex << int{r.octet};
  }
  ApiLogCapture log;
  DDS_Entity noHandle = containedEntity(someOwner);
  noHandle._getInstanceHandleFn = nullptr;
  EXPECT_FALSE(DDS_Entity_is_user(&noHandle));
  EXPECT_FALSE(DDS_Entity_is_vendor_specific(&noHandle));
  EXPECT_FALSE(DDS_Entity_is_user(nullptr));
  EXPECT_FALSE(DDS_Entity_is_vendor_specific(nullptr));
  // An entity without a handle operation is reported just like a null one: two calls of each sort
  // make four messages.
  EXPECT_EQ(log.count("ERROR: Bad parameter: self"), 4);
}

TEST(EntityHandles, ParticipantHandleKeepsThePrefixAndTakesTheParticipantId) {
  DDS_InstanceHandle_t writer = handleWithObjectId(0x80000003);
  // A second marked octet, inside the prefix, shows that more than the first one is carried over.
  writer.keyHash[5] = 0x55;
  DDS_InstanceHandle_t participant{};
  DDS_Entity_instance_handle_to_participant_handleI(&writer, &participant);
  EXPECT_EQ(participant.keyHash[0], 0xAA);
  EXPECT_EQ(participant.keyHash[5], 0x55);
  const unsigned char id[4] = {0x00, 0x00, 0x01, 0xC1};
  // Only the last four octets are replaced: the writer's 80 00 00 03 gives way to 00 00 01 C1, the
  // id of a participant.
  EXPECT_EQ(std::memcmp(&participant.keyHash[12], id, 4), 0);
  EXPECT_EQ(participant.length, writer.length);
  EXPECT_EQ(participant.isValid, 1);
}

TEST(EntityOperations, AbsentOperationsAndNullEntities) {
  // An entity of all zeros has no operations, so each query must check for a missing function
  // before calling it and give a neutral answer instead.
  DDS_Entity bare{};
  DDS_InstanceHandle_t handle = DDS_Entity_get_instance_handle(&bare);
  EXPECT_TRUE(DDS_InstanceHandle_equals(&handle, &DDS_HANDLE_NIL));
  EXPECT_EQ(DDS_Entity_get_status_changes(&bare), 0u);
  EXPECT_FALSE(DDS_Entity_is_enabled(&bare));
  EXPECT_EQ(DDS_Entity_get_statuscondition(&bare), &bare._statusCondition);
  // The status condition is the first member, so a pointer to it is also a pointer to the entity.
  EXPECT_EQ(static_cast<void *>(DDS_Entity_get_statuscondition(&bare)), static_cast<void *>(&bare));
  // Without an area lock and unlock do nothing and succeed.
  EXPECT_EQ(DDS_Entity_lock(&bare), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_Entity_unlock(&bare), DDS_RETCODE_OK);

  DDS_Entity e = containedEntity(nullptr);
  // Setting the id after the entity was made is fine, because testHandle reads it only when
  // called.
  g_objectId = 0x80000003;
  EXPECT_EQ(DDS_Entity_get_status_changes(&e), 0x44u);
  DDS_GUID_t guid{};
  DDS_Entity_get_guid(&e, &guid);
  EXPECT_EQ(guid.value[0], 0xAA);
  EXPECT_EQ(guid.value[15], 0x03);

  ApiLogCapture log;
  handle = DDS_Entity_get_instance_handle(nullptr);
  EXPECT_TRUE(DDS_InstanceHandle_equals(&handle, &DDS_HANDLE_NIL));
  EXPECT_EQ(DDS_Entity_get_status_changes(nullptr), 0u);
  EXPECT_EQ(DDS_Entity_get_statuscondition(nullptr), nullptr);
  EXPECT_EQ(DDS_Entity_enable(nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_Entity_lock(nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_Entity_unlock(nullptr), DDS_RETCODE_BAD_PARAMETER);
  // One message each from the handle, status changes, status condition, enable, lock and unlock
  // calls.
  EXPECT_EQ(log.count("ERROR: Bad parameter: self"), 6);
  EXPECT_FALSE(DDS_Entity_is_enabled(nullptr));
  // The count stays at six because is_enabled answers false for null without logging.
  EXPECT_EQ(log.count("ERROR: Bad parameter: self"), 6);  // no log

  DDS_GUID_t untouched{};
  // The 9 shows whether the output is written: a null entity must leave the caller's guid as it
  // was.
  untouched.value[3] = 9;
  DDS_Entity_get_guid(nullptr, &untouched);
  DDS_Entity_get_guid(&e, nullptr);
  EXPECT_EQ(untouched.value[3], 9);
  EXPECT_EQ(log.count("!precondition: self == ((void *)0)"), 1);
  EXPECT_EQ(log.count("!precondition: guid == ((void *)0)"), 1);
  EXPECT_EQ(DDS_Entity_get_participant_factoryI(nullptr), nullptr);
  EXPECT_EQ(log.count("!assert NULL DDS Entity"), 1);
}

TEST(EntityInitialize, MissingOperationsAreNamedAndTheRecordStillFilled) {
  ApiLogCapture log;
  DDS_Entity_initialize(nullptr, nullptr, testEnable, testStatusChanges, testIsEnabled, testHandle, nullptr, nullptr,
                        nullptr);
  EXPECT_EQ(log.count("!create initialize NULL Entity"), 1);

  DDS_Entity e{};
  // A leftover value, so the null found afterwards proves that initialisation clears the
  // participant.
  e._participant = reinterpret_cast<DDS_DomainParticipant *>(&e);
  int userObject = 0;
  // Three of the four operations are missing. Each is reported with two lines, yet the call
  // carries on and stores what it was given, which the checks on _isEnabledFn and the user object
  // confirm.
  DDS_Entity_initialize(&e, nullptr, nullptr, nullptr, testIsEnabled, nullptr, nullptr, &userObject, nullptr);
  EXPECT_EQ(log.count("!precondition: enable_fn == (DDS_Entity_EnableFn)((void *)0)"), 1);
  EXPECT_EQ(log.count("!create NULL DDS_Entity_EnableFn"), 1);
  EXPECT_EQ(log.count("!precondition: get_status_changes_fn == (DDS_Entity_GetStatusChangesFn)((void *)0)"), 1);
  EXPECT_EQ(log.count("!create NULL DDS_Entity_GetStatusChangesFn"), 1);
  EXPECT_EQ(log.count("!precondition: get_instance_handle_fn == (DDS_Entity_GetInstanceHandleFn)((void *)0)"), 1);
  EXPECT_EQ(log.count("!create NULL DDS_Entity_GetInstanceHandleFn"), 1);
  EXPECT_EQ(e._participant, nullptr);
  EXPECT_EQ(e._isEnabledFn, testIsEnabled);
  EXPECT_EQ(DDS_Entity_get_user_objectI(&e), &userObject);
  DDS_Entity_set_user_objectI(&e, nullptr);
  EXPECT_EQ(e._userObject, nullptr);

  // No owner: reported, the entity left with no factory and no participant, and nothing else
  // filled in (initialisation stops there).
  log.clear();
  DDS_Entity d{};
  // Both fields begin with leftover addresses, so the nulls below can only come from the call.
  d._factory = reinterpret_cast<DDS_DomainParticipantFactory *>(&d);
  d._participant = reinterpret_cast<DDS_DomainParticipant *>(&d);
  DDS_DomainEntity_initialize(&d, nullptr, testEnable, testStatusChanges, testIsEnabled, testHandle, nullptr,
                              &userObject, nullptr);
  EXPECT_EQ(log.count("!precondition: owner == ((void *)0)"), 1);
  EXPECT_EQ(log.count("!create NULL DDS_DomainParticipant"), 1);
  EXPECT_EQ(d._participant, nullptr);
  EXPECT_EQ(d._factory, nullptr);
  EXPECT_EQ(d._enableFn, nullptr);
  EXPECT_EQ(d._getStatusChangesFn, nullptr);
  // The user object was passed in but not stored. This is where the two initialisers differ:
  // missing operations do not stop the first one, while a missing owner stops this one.
  EXPECT_EQ(d._userObject, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Over a participant record

class EntityOverParticipantTest : public ParticipantRecordFixture {
 protected:
  void SetUp() override {
    ParticipantRecordFixture::SetUp();
    ASSERT_NE(make(), nullptr);
    // The worker is taken after make(), as it is found through the participant. The tests pass it
    // on as the worker of the current thread.
    worker = DDS_DomainParticipant_get_workerI(participant_);
    ASSERT_NE(worker, nullptr);
    for (int level : {10, 20, 30}) {
      areas.push_back(REDAWorkerFactory_createExclusiveArea(factory_, level));
    }
    // Has the same level as areas[1] but is a different area. The legality tests need both to tell
    // "same area", which is allowed, from "same level", which is not.
    readerArea = REDAWorkerFactory_createExclusiveArea(factory_, 20);
    // These variables keep their values from earlier tests, so they are reset for each one.
    g_enabled = false;
    g_enableCalls = 0;
  }
  void TearDown() override {
    // The areas are returned before the base teardown, while factory_ can still take them.
    for (REDAExclusiveArea *a : areas) {
      REDAWorkerFactory_destroyExclusiveArea(factory_, a);
    }
    REDAWorkerFactory_destroyExclusiveArea(factory_, readerArea);
    ParticipantRecordFixture::TearDown();
  }

  REDAWorker *worker = nullptr;
  std::vector<REDAExclusiveArea *> areas;  // levels 10, 20, 30
  REDAExclusiveArea *readerArea = nullptr;  // level 20
};

// What the two hooks saw, and what the before hook should answer. afterResult starts at -1, so a
// hook that did not run cannot be mistaken for one that saw OK.
struct RecordedEnable {
  std::vector<std::string> calls;
  DDS_ReturnCode_t store = DDS_RETCODE_OK;
  DDS_ReturnCode_t afterResult = -1;
  void *afterValue = nullptr;
};
RecordedEnable g_hooks;

// Its answer goes out in two ways: the return code is stored through the pointer and decides
// whether the enable goes ahead, and the returned pointer is handed on to afterEnable as
// before_value.
void *beforeEnable(DDS_Entity *, DDS_ReturnCode_t *retcode, void *data) {
  g_hooks.calls.push_back("before");
  EXPECT_EQ(data, &g_hooks);
  *retcode = g_hooks.store;
  return &g_hooks.calls;
}
// Runs after a refusal too, so retcode may be an error that came from the before hook and not from
// the entity.
void afterEnable(DDS_Entity *, DDS_ReturnCode_t retcode, void *before_value, void *data) {
  g_hooks.calls.push_back("after");
  EXPECT_EQ(data, &g_hooks);
  g_hooks.afterResult = retcode;
  g_hooks.afterValue = before_value;
}

TEST_F(EntityOverParticipantTest, EnableHooksSurroundTheEntitysEnableAndMayRefuseIt) {
  DDS_Entity e = containedEntity(participant_);
  // containedEntity leaves the factory null, and the hooks are kept by the factory.
  e._factory = factoryInstance_;
  // No hooks installed: only the entity's own enable.
  EXPECT_EQ(DDS_Entity_enable(&e), DDS_RETCODE_OK);
  EXPECT_EQ(g_enableCalls, 1);

  // This is the factory's own listener and not a copy, so what is stored through it takes effect
  // for the next enable.
  DDS_FactoryParticipantListener *hooks = DDS_DomainParticipantFactory_get_participant_listener(factoryInstance_);
  ASSERT_NE(hooks, nullptr);
  hooks->listener_data.store(&g_hooks);
  hooks->on_before_entity_enabled.store(beforeEnable);
  hooks->on_after_entity_enabled.store(afterEnable);
  // A fresh record for each enable, so that calls from an earlier one are not counted again.
  g_hooks = RecordedEnable{};
  EXPECT_EQ(DDS_Entity_enable(&e), DDS_RETCODE_OK);
  EXPECT_EQ(g_enableCalls, 2);
  EXPECT_EQ(g_hooks.calls, (std::vector<std::string>{"before", "after"}));
  EXPECT_EQ(g_hooks.afterResult, DDS_RETCODE_OK);
  EXPECT_EQ(g_hooks.afterValue, &g_hooks.calls);

  // A before hook that stores ERROR keeps the entity disabled; the after hook still runs.
  g_hooks = RecordedEnable{};
  g_hooks.store = DDS_RETCODE_ERROR;
  EXPECT_EQ(DDS_Entity_enable(&e), DDS_RETCODE_ERROR);
  // Still 2 from the steps before: the entity's own enable was not called.
  EXPECT_EQ(g_enableCalls, 2);
  EXPECT_EQ(g_hooks.calls, (std::vector<std::string>{"before", "after"}));
  EXPECT_EQ(g_hooks.afterResult, DDS_RETCODE_ERROR);
  // The hooks are taken out again, so that no later enable through this factory calls them.
  hooks->on_before_entity_enabled.store(nullptr);
  hooks->on_after_entity_enabled.store(nullptr);
  hooks->listener_data.store(nullptr);
}

TEST_F(EntityOverParticipantTest, LegalityInsideACallbackByStateAreaAndDeletedEntity) {
  // The reader is the entity whose callback is running, and its area has level 20. Every level
  // rule in the table is measured against that.
  DDS_Entity reader = containedEntity(participant_, readerArea);
  DDS_Entity other = containedEntity(participant_, areas[2]);
  enum State { OUTSIDE, ALLOWING, FORBIDDING };
  // Outside a callback everything is legal, even deleting the reader. Inside one, the operation
  // must name an area that is either the reader's own or of a level strictly above 20. So 30
  // passes, while a different area of level 20 and the one of level 10 are refused. In the last
  // row the given area, level 30, would pass by itself, but asking for the participant's area as
  // well brings in level 10, and the operation fails.
  struct Row {
    const char *name;
    State state;
    REDAExclusiveArea *area;
    bool useParticipantArea;
    DDS_Entity *deleted;
    bool legal;
    const char *message;
  } rows[] = {
      {"outside, no area", OUTSIDE, nullptr, false, nullptr, true, nullptr},
      {"outside, deleting the reader", OUTSIDE, areas[0], false, &reader, true, nullptr},
      {"recursion forbidden", FORBIDDING, areas[2], false, nullptr, false,
       "ERROR: Callback does not allow recursive operation"},
      {"no area", ALLOWING, nullptr, false, nullptr, false, "ERROR: This operation is illegal in callback"},
      {"deleting the reader", ALLOWING, areas[2], false, &reader, false,
       "ERROR: Cannot delete entity within the entity's callback"},
      {"deleting another", ALLOWING, areas[2], false, &other, true, nullptr},
      {"the reader's own area", ALLOWING, readerArea, false, nullptr, true, nullptr},
      {"a higher level", ALLOWING, areas[2], false, nullptr, true, nullptr},
      {"the same level", ALLOWING, areas[1], false, nullptr, false,
       "INTERNAL ERROR: illegal operation due to exclusive area problem. Cannot enter EA from level 20 to level 20"},
      {"a lower level", ALLOWING, areas[0], false, nullptr, false,
       "INTERNAL ERROR: illegal operation due to exclusive area problem. Cannot enter EA from level 20 to level 10"},
      {"the participant's area (10)", ALLOWING, areas[2], true, nullptr, false,
       "Cannot enter EA from level 20 to level 10"},
  };
  for (const Row &r : rows) {
    ApiLogCapture log;
    // The rows marked OUTSIDE run with no callback set, which is the normal state of a thread.
    if (r.state != OUTSIDE) {
      ASSERT_TRUE(DDS_Entity_set_callback_infoI(&reader, 0x400, r.state == ALLOWING, worker)) << r.name;
    }
    const bool legal =
        DDS_DomainParticipant_is_operation_legalI(participant_, r.area, r.useParticipantArea, r.deleted, worker);
    EXPECT_EQ(legal, r.legal) << r.name;
    if (r.message != nullptr) {
      EXPECT_EQ(log.count(r.message), 1) << r.name << "\n" << ::testing::PrintToString(log.all());
    } else {
      // A legal operation must log nothing at all, not merely lack the known messages.
      EXPECT_TRUE(log.all().empty()) << r.name << "\n" << ::testing::PrintToString(log.all());
    }
    // Cleared after each row, because a callback left in place would count as the outer one for
    // the next row.
    if (r.state != OUTSIDE) {
      ASSERT_TRUE(DDS_Entity_clear_callback_infoI(&reader, worker)) << r.name;
    }
  }
  // A lock refused inside the callback answers ILLEGAL_OPERATION and takes nothing.
  DDS_Entity sameLevel = containedEntity(participant_, areas[1]);
  // sameLevel uses a different area of the reader's level, so a lock on it must be refused while
  // this callback is set.
  ASSERT_TRUE(DDS_Entity_set_callback_infoI(&reader, 0x400, DDS_BOOLEAN_TRUE, worker));
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_Entity_lock(&sameLevel), DDS_RETCODE_ILLEGAL_OPERATION);
    // The newline is part of the match. Without it, the longer message that goes on with "due to
    // exclusive area problem" would fit as well.
    EXPECT_EQ(log.count("INTERNAL ERROR: illegal operation\n"), 1) << ::testing::PrintToString(log.all());
    EXPECT_EQ(areas[1]->_workerInEA.load(), nullptr);
  }
  ASSERT_TRUE(DDS_Entity_clear_callback_infoI(&reader, worker));
}

TEST_F(EntityOverParticipantTest, NestedCallbacksKeepTheOuterEntity) {
  DDS_Entity reader = containedEntity(participant_, readerArea);
  DDS_Entity writer = containedEntity(participant_, areas[2]);
  ASSERT_TRUE(DDS_Entity_set_callback_infoI(&reader, 0x1, DDS_BOOLEAN_TRUE, worker));
  // The second callback starts while the first is still running, as when a listener's operation
  // triggers another listener on the same thread.
  ASSERT_TRUE(DDS_Entity_set_callback_infoI(&writer, 0x2, DDS_BOOLEAN_TRUE, worker));
  ApiLogCapture log;
  // The outer entity and area still decide: deleting the reader is refused, the writer is not.
  EXPECT_FALSE(DDS_DomainParticipant_is_operation_legalI(participant_, areas[2], DDS_BOOLEAN_FALSE, &reader, worker));
  EXPECT_TRUE(DDS_DomainParticipant_is_operation_legalI(participant_, areas[2], DDS_BOOLEAN_FALSE, &writer, worker));
  EXPECT_FALSE(DDS_DomainParticipant_is_operation_legalI(participant_, areas[1], DDS_BOOLEAN_FALSE, nullptr, worker));
  // The message names level 20, the outer reader's. Had the inner writer taken over, its area of
  // level 30 would be named instead.
  EXPECT_EQ(log.count("Cannot enter EA from level 20 to level 20"), 1);
  ASSERT_TRUE(DDS_Entity_clear_callback_infoI(&writer, worker));
  // Clearing the inner callback takes away only one level of nesting, so the reader is still
  // protected.
  EXPECT_FALSE(DDS_DomainParticipant_is_operation_legalI(participant_, areas[2], DDS_BOOLEAN_FALSE, &reader, worker));
  ASSERT_TRUE(DDS_Entity_clear_callback_infoI(&reader, worker));
  // After the last clear the thread is outside any callback: even the area of level 10 and the
  // deletion of the reader are accepted.
  EXPECT_TRUE(DDS_DomainParticipant_is_operation_legalI(participant_, areas[0], DDS_BOOLEAN_FALSE, &reader, worker));

  // While a callback that forbids recursion runs, a second one is refused and changes nothing.
  ASSERT_TRUE(DDS_Entity_set_callback_infoI(&reader, 0x80000000, DDS_BOOLEAN_FALSE, worker));
  log.clear();
  EXPECT_FALSE(DDS_Entity_set_callback_infoI(&writer, 0x2, DDS_BOOLEAN_TRUE, worker));
  EXPECT_EQ(log.count("INTERNAL ERROR: recursive callback detected"), 1) << ::testing::PrintToString(log.all());
  EXPECT_FALSE(DDS_DomainParticipant_is_operation_legalI(participant_, areas[2], DDS_BOOLEAN_FALSE, nullptr, worker));
  EXPECT_EQ(log.count("ERROR: Callback does not allow recursive operation"), 1);
  // One clear is enough, because the refused callback was not added to the nesting. Callers must
  // therefore not clear after a failed set.
  ASSERT_TRUE(DDS_Entity_clear_callback_infoI(&reader, worker));
  EXPECT_TRUE(DDS_DomainParticipant_is_operation_legalI(participant_, areas[0], DDS_BOOLEAN_FALSE, nullptr, worker));
}

TEST_F(EntityOverParticipantTest, LockEntersTheEntitysAreaAndNests) {
  DDS_Entity e = containedEntity(participant_, areas[1]);
  ASSERT_EQ(DDS_Entity_lock(&e), DDS_RETCODE_OK);
  EXPECT_EQ(areas[1]->_workerInEA.load(), worker);
  // The same worker may enter an area it already holds. Each lock needs its own unlock, and the
  // area stays held until the last of them.
  ASSERT_EQ(DDS_Entity_lock(&e), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_Entity_unlock(&e), DDS_RETCODE_OK);
  EXPECT_EQ(areas[1]->_workerInEA.load(), worker);
  EXPECT_EQ(DDS_Entity_unlock(&e), DDS_RETCODE_OK);
  EXPECT_EQ(areas[1]->_workerInEA.load(), nullptr);
  // An unlock of an area not held fails without a message of its own.
  EXPECT_EQ(DDS_Entity_unlock(&e), DDS_RETCODE_ERROR);

  // A participant locks its table area.
  ASSERT_EQ(DDS_Entity_lock(&participant_->_entity), DDS_RETCODE_OK);
  // The participant has no separate area: its entity uses the table area of the presentation
  // participant.
  EXPECT_EQ(me_->tableEa->_workerInEA.load(), worker);
  EXPECT_EQ(DDS_Entity_unlock(&participant_->_entity), DDS_RETCODE_OK);
}

TEST_F(EntityOverParticipantTest, SetWorkerMakesItTheThreadsWorker) {
  // The worker comes from the factory in the process-wide globals, which this record uses, and it
  // must go back to that same factory at the end.
  REDAWorker *w = REDAWorkerFactory_createWorker(DDS_DomainParticipantGlobals_get_instanceI()->workerFactory.load(),
                                                 "R0000000000000001");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(DDS_DomainParticipant_set_workerI(participant_, w), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipant_get_workerI(participant_), w);
  DDS_Entity e = containedEntity(participant_);
  // A contained entity finds its worker through its owner, so it sees the replacement too.
  EXPECT_EQ(DDS_DomainEntity_get_workerI(&e), w);
  // The fixture's worker is put back before w is destroyed; otherwise the thread's slot would keep
  // pointing at a destroyed worker.
  EXPECT_EQ(DDS_DomainParticipant_set_workerI(participant_, worker), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipant_get_workerI(participant_), worker);
  REDAWorkerFactory_destroyWorker(DDS_DomainParticipantGlobals_get_instanceI()->workerFactory.load(), w);
  ApiLogCapture log;
  EXPECT_EQ(DDS_DomainParticipant_set_workerI(participant_, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(DDS_DomainParticipant_set_workerI(nullptr, worker), DDS_RETCODE_BAD_PARAMETER);
  // Both arguments are covered by a single check, so the two failures give the same text.
  EXPECT_EQ(log.count("!precondition: self == ((void *)0) || worker == ((void *)0)"), 2);
}

// The worker's context text as a line's prefix shows it.
struct ContextDevice {
  // A logger device that keeps the last line it was given. The write function reaches the string
  // through g_contextDevice, which must be set before anything is logged.
  ADVLOGLoggerDevice device{};
  std::string last;
};
ContextDevice *g_contextDevice = nullptr;
void contextWrite(ADVLOGLoggerDevice *, REDAWorker *, const ADVLOGMessageInfo *message) {
  g_contextDevice->last = message->_text;
}

// Reads the worker's context by logging a short line to a temporary device, with only the context
// in the prefix, and cutting out the part in brackets. The result is empty when the worker has no
// context entries.
std::string contextText(REDAWorker *worker) {
  ContextDevice d;
  d.device._kind = -1;  // the caller's own device, not one of the logger's pool
  d.device._write = contextWrite;
  g_contextDevice = &d;
  EXPECT_EQ(ADVLOGLogger_setDevice(0, &d.device, worker, 1), 1);
  ADVLOGLogger_setPrintMask(QEXLog_PRINT_FORMAT_CONTEXT, worker, 1);
  ADVLOGLogger_logWithTimeSuffix(worker, "x");
  // The logger must let go of the device before d goes out of scope, since d is local to this
  // function.
  ADVLOGLogger_setDevice(0, nullptr, worker, 1);
  g_contextDevice = nullptr;
  // "[...]x: at [time]": the bracketed context before the text.
  if (d.last.empty() || d.last[0] != '[') {
    return "";
  }
  // Takes the text between the brackets: in "[D0100]x" the closing one is at position 6, so five
  // characters are taken from position 1.
  return d.last.substr(1, d.last.find(']') - 1);
}

TEST_F(EntityOverParticipantTest, ContextEntriesNameTheDomainTheIndexAndTheEntity) {
  // The text is 'D', two digits for the participant's index and two for the domain, so index 12 in
  // domain 3 gives "D1203". An index that is unset (-1) or does not fit in two digits (100) is
  // shown as 00, while 99 is still printed.
  struct Row {
    DDS_DomainId_t domain;
    DDS_Long participantId;
    const char *text;
  } rows[] = {{0, 1, "D0100"}, {7, -1, "D0007"}, {3, 12, "D1203"}, {3, 100, "D0003"}, {3, 99, "D9903"}};
  for (const Row &r : rows) {
    participant_->_domainId = r.domain;
    participant_->_participantId.store(r.participantId);
    REDAWorker *context = DDS_DomainParticipant_enter_contextI(participant_, worker);
    ASSERT_EQ(context, worker);
    EXPECT_EQ(contextText(worker), r.text);
    // Leaving uses the worker that entering returned. The empty text afterwards shows that exactly
    // the added entry was removed.
    DDS_DomainParticipant_leave_contextI(context);
    EXPECT_EQ(contextText(worker), "");
  }
  EXPECT_EQ(DDS_DomainParticipant_enter_contextI(nullptr, worker), nullptr);

  // A writer shows FFFF until it is enabled, then its entity id; the participant entry comes first.
  participant_->_domainId = 0;
  // The loop above left index 99 in domain 3, so both values are set again here.
  participant_->_participantId.store(1);
  g_objectId = 0x80000003;
  DDS_Entity writer = containedEntity(participant_);
  REDAWorker *context = DDS_DomainEntity_enter_contextI(&writer, worker);
  EXPECT_EQ(contextText(worker), "D0100|Writer(FFFF)");
  DDS_DomainEntity_leave_contextI(context);
  // Entering for a writer added two entries, its own and the participant's, and one leave removes
  // both.
  EXPECT_EQ(contextText(worker), "");
  // The entry is worked out on entering, so the change shows only after the context is entered
  // again.
  g_enabled = true;
  context = DDS_DomainEntity_enter_contextI(&writer, worker);
  EXPECT_EQ(contextText(worker), "D0100|Writer(80000003)");
  DDS_DomainEntity_leave_contextI(context);

  // A participant's own entity entry comes without a participant entry, and leaving it leaves an
  // enclosing participant entry in place.
  REDAWorker *outer = DDS_DomainParticipant_enter_contextI(participant_, worker);
  context = DDS_DomainEntity_enter_contextI(&participant_->_entity, worker);
  // D0100 comes from the outer entry and appears once, since the participant does not add itself
  // again. The id is FFFF because this participant has not been enabled.
  EXPECT_EQ(contextText(worker), "D0100|Participant(FFFF)");
  DDS_DomainEntity_leave_contextI(context);
  EXPECT_EQ(contextText(worker), "D0100");
  DDS_DomainParticipant_leave_contextI(outer);
  EXPECT_EQ(contextText(worker), "");
}

}  // namespace
}  // namespace korvane::test
