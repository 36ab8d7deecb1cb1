#include "presentation/participant/participant_local_types.h"

#include <gtest/gtest.h>

#include "presentation/participant/participant_strings.h"
#include "presentation/pres_log.h"
#include "presentation/tests/participant_harness.h"
#include "presentation/tests/participant_table_fixture.h"

namespace korvane::test {
namespace {

void anyOperation() {}

// Attachments and detachments of the test plug-ins.
int g_attached = 0;
int g_detached = 0;
int g_participantData = 0;

template <typename F>
void fillSlot(F &slot) {
  slot = reinterpret_cast<F>(&anyOperation);
}

// A keyed plug-in with every operation the registration requires.
PRESTypePlugin keyedPlugin() {
  PRESTypePlugin p{};
  p.onParticipantAttached = [](void *, const PRESTypePluginParticipantInfo *, int, void *,
                               const QEXCdrTypeCode *) -> PRESTypePluginParticipantData {
    ++g_attached;
    return &g_participantData;
  };
  p.onParticipantDetached = [](PRESTypePluginParticipantData data) {
    if (data == &g_participantData) ++g_detached;
  };
  fillSlot(p.copySampleFnc);
  fillSlot(p.createSampleFnc);
  fillSlot(p.destroySampleFnc);
  fillSlot(p.instanceToKeyHashFnc);
  fillSlot(p.serializedSampleToKeyHashFnc);
  fillSlot(p.serializeFnc);
  fillSlot(p.deserializeFnc);
  fillSlot(p.getSampleFnc);
  fillSlot(p.returnSampleFnc);
  fillSlot(p.getSerializedSampleMaxSizeFnc);
  fillSlot(p.serializeKeyFnc);
  fillSlot(p.deserializeKeyFnc);
  p.getKeyKindFnc = []() { return PRES_TYPEPLUGIN_USER_KEY; };
  p.languageKind = PRES_TYPEPLUGIN_GENERATED_TYPE;
  return p;
}

class ParticipantLocalTypesTest : public ParticipantRecordTest {
 protected:
  void SetUp() override {
    ParticipantRecordTest::SetUp();
    g_attached = g_detached = 0;
    me_->recordEa = REDADatabase_createExclusiveArea(database_, 40, worker_);
    REDAFastBufferPoolGrowthProperty growth = {4, -1, -1};
    PRESParticipantStringTable strings{};
    ASSERT_EQ(1, PRESParticipantStringTable_create(&strings, database_, me_->tableEa, me_->recordEa, &growth, 4,
                                                   worker_));
    me_->stringTable = strings.table;
    me_->stringCursorPerWorker = strings.cursorPerWorker;
    ASSERT_EQ(1, PRESParticipant_createLocalTypeTable(&me_->localTypeTable, &me_->localTypeCursorPerWorker,
                                                      database_, me_->tableEa, &growth, 4, worker_));
  }
  void TearDown() override {
    EXPECT_EQ(1, PRESParticipant_unregisterAllTypes(me_.get(), nullptr, worker_));
    EXPECT_EQ(g_attached, g_detached) << "every attached participant data is given back";
    removeParticipantTable(database_, me_->localTypeTable, me_->localTypeCursorPerWorker, worker_);
    PRESParticipantStringTable strings = PRESParticipant_getStringTable(me_.get());
    PRESParticipantStringTable_destroy(&strings, database_, worker_);
    REDADatabase_destroyExclusiveArea(database_, me_->recordEa, worker_);
    ParticipantRecordTest::TearDown();
  }
  int nameUses(const char *name) {
    PRESParticipantStringTable strings = PRESParticipant_getStringTable(me_.get());
    return stringUseCount(&strings, name, worker_);
  }
};

TEST_F(ParticipantLocalTypesTest, SamePluginTwiceIsPlus11AnotherIsPlus20) {
  PRESTypePlugin plugin = keyedPlugin();
  int failReason = 0;
  ASSERT_EQ(1, PRESParticipant_registerType(me_.get(), &failReason, &plugin, "Shape", nullptr, worker_));
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  EXPECT_EQ(1, nameUses("Shape"));

  EXPECT_EQ(0, PRESParticipant_registerType(me_.get(), &failReason, &plugin, "Shape", nullptr, worker_));
  EXPECT_EQ(PRES_RETCODE_OK + 11, failReason);
  EXPECT_TRUE(log_.contains("name 'Shape' is not unique"));
  // Differing only in the user-data word is still the same registration.
  PRESTypePlugin sameButUserData = plugin;
  sameButUserData.userData = &failReason;
  EXPECT_EQ(0, PRESParticipant_registerType(me_.get(), &failReason, &sameButUserData, "Shape", nullptr, worker_));
  EXPECT_EQ(PRES_RETCODE_OK + 11, failReason);

  PRESTypePlugin other = plugin;
  other.getKeyKindFnc = []() { return PRES_TYPEPLUGIN_NO_KEY; };
  EXPECT_EQ(0, PRESParticipant_registerType(me_.get(), &failReason, &other, "Shape", nullptr, worker_));
  EXPECT_EQ(PRES_RETCODE_OK + 20, failReason);
  EXPECT_EQ(1, nameUses("Shape"));
  EXPECT_EQ(4, g_attached);
  EXPECT_EQ(3, g_detached);  // the refused registrations gave their participant data back
}

TEST_F(ParticipantLocalTypesTest, AKeyedPluginNeedsItsKeyOperations) {
  PRESTypePlugin plugin = keyedPlugin();
  plugin.serializeKeyFnc = nullptr;
  int failReason = 0;
  EXPECT_EQ(0, PRESParticipant_registerType(me_.get(), &failReason, &plugin, "Keyed", nullptr, worker_));
  EXPECT_EQ(PRES_RETCODE_ERROR, failReason);
  EXPECT_TRUE(log_.contains("(typePlugin->serializeKeyFnc == (0))"));
  plugin.getKeyKindFnc = []() { return PRES_TYPEPLUGIN_NO_KEY; };
  EXPECT_EQ(1, PRESParticipant_registerType(me_.get(), &failReason, &plugin, "Unkeyed", nullptr, worker_));
}

TEST_F(ParticipantLocalTypesTest, UnregisterGivesTheNameUseBack) {
  PRESTypePlugin plugin = keyedPlugin();
  int failReason = 0;
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(1, PRESParticipant_registerType(me_.get(), &failReason, &plugin, "Cycle", nullptr, worker_));
    EXPECT_EQ(1, nameUses("Cycle"));
    ASSERT_EQ(1, PRESParticipant_unregisterType(me_.get(), &failReason, "Cycle", worker_));
    EXPECT_EQ(0, nameUses("Cycle")) << "round " << round;
  }
  EXPECT_EQ(0, PRESParticipant_unregisterType(me_.get(), &failReason, "Cycle", worker_));
  EXPECT_EQ(PRES_RETCODE_OK + 8, failReason);
  EXPECT_TRUE(log_.contains("string WR not found"));
}

TEST_F(ParticipantLocalTypesTest, TopicsHoldTheType) {
  PRESTypePlugin plugin = keyedPlugin();
  ASSERT_EQ(1, PRESParticipant_registerType(me_.get(), nullptr, &plugin, "Held", &g_attached, worker_));
  PRESParticipantStringTable strings = PRESParticipant_getStringTable(me_.get());
  REDAWeakReference nameWR{}, typeWR{};
  ASSERT_EQ(1, PRESParticipantStringTable_lookup(&strings, &nameWR, "Held", worker_));
  ASSERT_EQ(1, PRESParticipant_lookupLocalTypeWeakReferenceAndIncrementCount(me_.get(), &typeWR, &nameWR, worker_));
  int failReason = 0;
  EXPECT_EQ(0, PRESParticipant_unregisterType(me_.get(), &failReason, "Held", worker_));
  EXPECT_EQ(PRES_RETCODE_ERROR, failReason);
  EXPECT_TRUE(log_.contains("still topics attached to type"));

  const PRESLocalTypeRO *ro = PRESParticipant_getTypePluginFromLocalType(me_.get(), &typeWR, worker_);
  ASSERT_NE(nullptr, ro);
  EXPECT_EQ(&g_attached, ro->registrationData);
  EXPECT_EQ(ro, PRESParticipant_lookupTypePlugin(me_.get(), "Held", worker_));
  REDAWeakReference back{};
  ASSERT_EQ(1, PRESParticipant_getTypeStringWeakReferenceFromLocalType(me_.get(), &back, &typeWR, worker_));
  EXPECT_EQ(0, REDAWeakReference_compare(&nameWR, &back));
  REDAWeakReference typeObjectWR{};
  ASSERT_EQ(1, PRESParticipant_lookupLocalTypeTypeObjectWR(me_.get(), &typeObjectWR, "Held", worker_));
  EXPECT_EQ(nullptr, typeObjectWR._manager);

  ASSERT_EQ(1, PRESParticipant_changeLocalTypeTopicCount(me_.get(), &typeWR, -1, worker_));
  EXPECT_EQ(1, PRESParticipant_unregisterType(me_.get(), &failReason, "Held", worker_));
  EXPECT_EQ(nullptr, PRESParticipant_lookupTypePlugin(me_.get(), "Held", worker_));

  // An unregistered name warns on the topic path.
  EXPECT_EQ(0, PRESParticipant_lookupLocalTypeWeakReferenceAndIncrementCount(me_.get(), &typeWR, &nameWR, worker_));
}

TEST_F(ParticipantLocalTypesTest, EncodedSizeNeedsTheSecurityForwarder) {
  EXPECT_EQ(0u, PRESParticipant_getEncodedSerializedSampleSize(me_.get(), 100));
  EXPECT_TRUE(log_.contains("presParticipant->_security.forwarder == (0)"));
  RecordingSecurityForwarder forwarder;
  me_->_security.forwarder = &forwarder.table;
  EXPECT_EQ(forwarder.table.getTransformedOutgoingSerializedSampleSize(me_.get(), 100),
            static_cast<int32_t>(PRESParticipant_getEncodedSerializedSampleSize(me_.get(), 100)));
  me_->_security.forwarder = nullptr;
}

}  // namespace
}  // namespace korvane::test
