#include "presentation/participant/participant_local_types.h"

#include <gtest/gtest.h>

#include "platform/heap.h"
#include "presentation/participant/participant_strings.h"
#include "presentation/participant/participant_type_objects.h"
#include "presentation/pres_log.h"
#include "presentation/tests/participant_harness.h"
#include "presentation/tests/participant_table_fixture.h"
#include "types/tests/type_code_builder.h"
#include "types/type_library.h"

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

// Registrations on a whole participant with the default property, whose TypeObject factory stores
// the TypeObject of every registered type code.
class TypeRegistrationTest : public PassiveParticipantTest {
 protected:
  void SetUp() override {
    PassiveParticipantTest::SetUp();
    if (HasFatalFailure()) return;
    g_attached = g_detached = 0;
    me_ = create(&property_);
    ASSERT_NE(nullptr, me_) << log_.text();
  }
  void TearDown() override {
    if (me_ != nullptr) destroy(me_);
    EXPECT_EQ(g_attached, g_detached) << "every attached participant data is given back";
    PassiveParticipantTest::TearDown();
  }

  static tctest::Owned keyedType(const char *name) {
    return tctest::Owned(tctest::structOf(
        name, {tctest::M{"id", &QEX_CDR_LONG_TYPE_CODE, 0, QEX_CDR_TYPE_CODE_KEY_MEMBER},
               tctest::M{"x", &QEX_CDR_LONG_TYPE_CODE}}));
  }
  static PRESTypePlugin pluginOf(const QEXCdrTypeCode *typeCode) {
    PRESTypePlugin p = keyedPlugin();
    p.typeCode = const_cast<QEXCdrTypeCode *>(typeCode);
    return p;
  }
  REDAWeakReference typeObjectOf(const char *typeName) {
    REDAWeakReference wr{};
    EXPECT_EQ(1, PRESParticipant_lookupLocalTypeTypeObjectWR(me_, &wr, typeName, worker_)) << typeName;
    return wr;
  }
  // The local-topic uses of a stored TypeObject, -1 when it is not stored.
  int32_t localUses(const REDAWeakReference &wr) {
    auto *c = static_cast<REDACursor *>(
        REDAWorker_assertObject(worker_, me_->typeObjectCursorPerWorker->_objectPerWorker));
    PRESTypeObjectRW rw{-1, -1};
    EXPECT_TRUE(REDACursor_start(c, nullptr));
    if (REDACursor_gotoWeakReference(c, nullptr, &wr)) REDACursor_copyReadWriteArea(c, nullptr, &rw, sizeof rw, 0, 0);
    REDACursor_finish(c);
    return rw._numLocalTopics;
  }
  int32_t typeObjects() { return PRESParticipant_getTypeObjectCount(me_, worker_); }
  int nameUses(const char *name, REDAWorker *worker) {
    PRESParticipantStringTable strings = PRESParticipant_getStringTable(me_);
    return stringUseCount(&strings, name, worker);
  }
  void reclaim() {
    int canBeDeleted = 0;
    ASSERT_EQ(1, REDADatabase_cleanup(database_, &canBeDeleted, worker_));
  }

  PRESParticipant *me_ = nullptr;
};

TEST_F(TypeRegistrationTest, AKeyedTypeHoldsOneUseOfItsTypeObjectWhileRegistered) {
  tctest::Owned shape = keyedType("Shape");
  PRESTypePlugin plugin = pluginOf(shape.get());
  int failReason = 0;
  ASSERT_EQ(1, PRESParticipant_registerType(me_, &failReason, &plugin, "Shape", nullptr, worker_)) << log_.text();
  EXPECT_FALSE(log_.contains("TypeObject could not be registered")) << log_.text();
  const REDAWeakReference wr = typeObjectOf("Shape");
  ASSERT_FALSE(PRESParticipant_isNullTypeObjectWR(&wr)) << "no TypeObject stored";
  QEXCdrTypeObject *stored = PRESParticipant_getTypeObject(me_, nullptr, &wr, nullptr, worker_);
  ASSERT_NE(nullptr, stored);
  char name[256] = "";
  ASSERT_TRUE(QEXCdrTypeObject_getQualifiedTypeName(stored, name, sizeof name));
  EXPECT_STREQ("Shape", name);
  EXPECT_EQ(1, typeObjects());
  EXPECT_EQ(1, localUses(wr));

  // Refused registrations give back the use they took: the same plug-in again (+11), another
  // plug-in of the same type (+20), another plug-in of another type (+20, whose new record goes).
  EXPECT_EQ(0, PRESParticipant_registerType(me_, &failReason, &plugin, "Shape", nullptr, worker_));
  EXPECT_EQ(PRES_RETCODE_OK + 11, failReason);
  PRESTypePlugin unkeyed = plugin;
  unkeyed.getKeyKindFnc = []() { return PRES_TYPEPLUGIN_NO_KEY; };
  EXPECT_EQ(0, PRESParticipant_registerType(me_, &failReason, &unkeyed, "Shape", nullptr, worker_));
  EXPECT_EQ(PRES_RETCODE_OK + 20, failReason);
  tctest::Owned other = keyedType("Other");
  PRESTypePlugin otherPlugin = pluginOf(other.get());
  EXPECT_EQ(0, PRESParticipant_registerType(me_, &failReason, &otherPlugin, "Shape", nullptr, worker_));
  EXPECT_EQ(PRES_RETCODE_OK + 20, failReason);
  EXPECT_EQ(1, typeObjects());
  EXPECT_EQ(1, localUses(wr));

  // A second name with an equal type code shares the record.
  tctest::Owned sameShape = keyedType("Shape");
  PRESTypePlugin samePlugin = pluginOf(sameShape.get());
  ASSERT_EQ(1, PRESParticipant_registerType(me_, &failReason, &samePlugin, "ShapeToo", nullptr, worker_));
  const REDAWeakReference shared = typeObjectOf("ShapeToo");
  EXPECT_EQ(0, REDAWeakReference_compare(&wr, &shared));
  EXPECT_EQ(1, typeObjects());
  EXPECT_EQ(2, localUses(wr));
  ASSERT_EQ(1, PRESParticipant_unregisterType(me_, &failReason, "ShapeToo", worker_));
  EXPECT_EQ(1, localUses(wr));

  ASSERT_EQ(1, PRESParticipant_unregisterType(me_, &failReason, "Shape", worker_));
  EXPECT_EQ(0, typeObjects());
}

TEST_F(TypeRegistrationTest, UnregisteringAllTypesGivesBackEveryTypeObject) {
  tctest::Owned a = keyedType("A");
  tctest::Owned b = keyedType("B");
  PRESTypePlugin pa = pluginOf(a.get());
  PRESTypePlugin pb = pluginOf(b.get());
  PRESTypePlugin untyped = keyedPlugin();  // without a type code: no TypeObject
  ASSERT_EQ(1, PRESParticipant_registerType(me_, nullptr, &pa, "A", nullptr, worker_));
  ASSERT_EQ(1, PRESParticipant_registerType(me_, nullptr, &pb, "B", nullptr, worker_));
  ASSERT_EQ(1, PRESParticipant_registerType(me_, nullptr, &untyped, "C", nullptr, worker_));
  const REDAWeakReference none = typeObjectOf("C");
  EXPECT_TRUE(PRESParticipant_isNullTypeObjectWR(&none));
  EXPECT_EQ(2, typeObjects());
  ASSERT_EQ(1, PRESParticipant_unregisterAllTypes(me_, nullptr, worker_));
  EXPECT_EQ(0, typeObjects());
}

// The failure of each allocation of a registration in turn, on a worker new to the participant's
// tables (so that its cursors are made on the way), until a run allocates without reaching its
// injected failure: a refused registration leaves no name use, no TypeObject, no attached
// participant data and no heap block, and one that survives its failure leaves nothing once
// unregistered. A TypeObject that cannot be stored ends the registration.
TEST_F(TypeRegistrationTest, ARegistrationThatFailsAtAnyAllocationLeavesNothingBehind) {
  tctest::Owned swept = keyedType("Swept");
  PRESTypePlugin plugin = pluginOf(swept.get());
  auto cycle = [&](int64_t failAfter, REDAWorker *w) {
    QEXOsapiHeap_setFailureCountdown(failAfter);
    const int ok = PRESParticipant_registerType(me_, nullptr, &plugin, "Swept", nullptr, w);
    QEXOsapiHeap_setFailureCountdown(-1);
    return ok;
  };
  // One whole life first, so that what the participant's pools keep is in the baseline.
  REDAWorker *first = REDAWorkerFactory_createWorker(factory_, "sweep");
  ASSERT_EQ(1, cycle(-1, first));
  ASSERT_EQ(1, PRESParticipant_unregisterType(me_, nullptr, "Swept", first));
  REDAWorkerFactory_destroyWorker(factory_, first);
  EXPECT_EQ(0, typeObjects());  // the test's own cursor, made before the baseline
  reclaim();
  const int64_t baseline = QEXOsapiHeap_g_outstandingAllocations.load();
  int refused = 0;
  bool typeObjectRefused = false;
  bool covered = false;  // a run got through every allocation: the sweep saw them all
  int64_t n = 0;
  for (; n < 1000 && !covered; ++n) {
    REDAWorker *w = REDAWorkerFactory_createWorker(factory_, "sweep");
    ASSERT_NE(nullptr, w);
    log_.clear();
    const int ok = cycle(n, w);
    covered = !log_.contains("!malloc");
    if (ok == 1) {
      EXPECT_EQ(1, PRESParticipant_unregisterType(me_, nullptr, "Swept", w)) << "allocation " << n;
    } else {
      EXPECT_FALSE(covered) << "refused without a failure";
      ++refused;
      typeObjectRefused = typeObjectRefused || log_.contains("!Assert TypeObject from typeCode: Swept");
    }
    EXPECT_EQ(g_attached, g_detached) << "allocation " << n;
    EXPECT_EQ(0, nameUses("Swept", w)) << "allocation " << n;
    EXPECT_EQ(0, typeObjects()) << "allocation " << n << "\n" << log_.text();
    REDAWorkerFactory_destroyWorker(factory_, w);
    reclaim();
    const int64_t left = QEXOsapiHeap_g_outstandingAllocations.load() - baseline;
    if (left != 0) {
      ADD_FAILURE() << left << " blocks left after failing allocation " << n << "\n" << log_.text();
      break;
    }
  }
  EXPECT_TRUE(covered) << "the sweep stopped before the last allocation";
  EXPECT_GT(n, 5) << "a registration on a new worker allocates at many steps";
  EXPECT_GT(refused, 3);
  EXPECT_TRUE(typeObjectRefused) << "no run failed to store the TypeObject";
}

}  // namespace
}  // namespace korvane::test
