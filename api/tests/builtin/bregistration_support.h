// Test helper of the built-in types registered on a presentation participant: the type code of
// the TypeObject the participant stored for a type.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "presentation/participant/participant_local_types.h"
#include "presentation/participant/participant_type_objects.h"
#include "types/type_code.h"
#include "types/type_object_conversion.h"

namespace korvane::test {

// *announced becomes the type code converted from the TypeObject participant me stored for
// typeName, checked to carry that name (the caller deletes it); log is shown when there is none.
inline void storedTypeObjectCode(PRESParticipant *me, const char *typeName, REDAWorker *worker,
                                 const std::string &log, QEXCdrTypeCode **announced) {
  *announced = nullptr;
  REDAWeakReference wr{};
  ASSERT_EQ(1, PRESParticipant_lookupLocalTypeTypeObjectWR(me, &wr, typeName, worker));
  ASSERT_FALSE(PRESParticipant_isNullTypeObjectWR(&wr)) << "no TypeObject stored: " << log;
  QEXCdrTypeObject *stored = PRESParticipant_getTypeObject(me, nullptr, &wr, nullptr, worker);
  ASSERT_NE(nullptr, stored);
  ASSERT_TRUE(QEXCdrTypeObject_convertToTypeCode(stored, announced));
  ASSERT_NE(nullptr, *announced);
  EXPECT_STREQ(typeName, QEXCdrTypeCode_get_name(*announced));
}

}  // namespace korvane::test
