// Test fixture for the participant's TypeObject table: the participant record of the harness
// with its record area, the "typeObject" table and a TypeObject factory whose copies all come from
// the heap (deserialized threshold 0), so that heap blocks show what the table holds.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "presentation/participant/participant_type_objects.h"
#include "presentation/tests/participant_harness.h"
#include "types/tests/type_code_builder.h"
#include "types/type_object_factory.h"

namespace korvane::test {

using tctest::M;
using tctest::Owned;

inline Owned structType(const char *name, std::initializer_list<const char *> longMembers) {
  std::vector<M> members;
  for (const char *m : longMembers) members.push_back(M{m, &QEX_CDR_LONG_TYPE_CODE});
  return Owned(tctest::structOf(name, members));
}

class ParticipantTypeObjectsTest : public ParticipantRecordTest {
 protected:
  void SetUp() override {
    ParticipantRecordTest::SetUp();
    me_->recordEa = REDADatabase_createExclusiveArea(database_, 40, worker_);
    me_->_parent.state = PRES_ENTITY_STATE_ENABLED;
    me_->_property.typeObjectMaxDeserializedLength = -1;
    me_->typeObjectFactory = QEXCdrTypeObjectFactory_new(65536, -1, -1, 0, nullptr);
    ASSERT_NE(nullptr, me_->typeObjectFactory);
    ASSERT_EQ(1, PRESParticipant_createTypeObjectTable(me_.get(), worker_));
  }
  void TearDown() override {
    PRESParticipant_destroyTypeObjectTable(me_.get(), worker_);
    // The records' TypeObjects go back to the factory when the database reclaims them.
    int canBeDeleted = 0;
    EXPECT_EQ(1, REDADatabase_cleanup(database_, &canBeDeleted, worker_));
    QEXCdrTypeObjectFactory_delete(me_->typeObjectFactory);
    REDADatabase_destroyExclusiveArea(database_, me_->recordEa, worker_);
    ParticipantRecordTest::TearDown();
  }

  // A TypeObject built from the type code, with its identifier; the caller deletes it.
  QEXCdrTypeObject *build(const QEXCdrTypeCode *tc, unsigned char key[16]) {
    QEXCdrTypeObject *to = QEXCdrTypeObjectFactory_createTypeObjectBufferFromTypeCode(me_->typeObjectFactory, key, tc);
    EXPECT_NE(nullptr, to);
    return to;
  }
  void drop(QEXCdrTypeObject *to) { QEXCdrTypeObjectFactory_deleteTypeObject(me_->typeObjectFactory, to); }

  PRESTypeObjectRW counts(const REDAWeakReference &wr) {
    auto *c = static_cast<REDACursor *>(REDAWorker_assertObject(worker_, me_->typeObjectCursorPerWorker->_objectPerWorker));
    PRESTypeObjectRW rw{-100, -100};
    EXPECT_TRUE(REDACursor_start(c, nullptr));
    if (REDACursor_gotoWeakReference(c, nullptr, &wr)) REDACursor_copyReadWriteArea(c, nullptr, &rw, sizeof rw, 0, 0);
    REDACursor_finish(c);
    return rw;
  }
  int32_t count() { return PRESParticipant_getTypeObjectCount(me_.get(), worker_); }
  void reclaim() {
    int canBeDeleted = 0;
    EXPECT_EQ(1, REDADatabase_cleanup(database_, &canBeDeleted, worker_));
  }
};

}  // namespace korvane::test
