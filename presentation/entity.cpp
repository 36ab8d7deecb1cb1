/*
 * Reads the user object from an entity record and classifies object ids by bit tests on their low
 * octet, keeping no state.
 */
#include "presentation/entity.h"

#include "presentation/pres_log.h"

void *PRESEntity_getUserObject(const PRESEntity *me) {
  PRES_precondition(PRESLog_SUBMODULE_PARTICIPANT, "PRESEntity_getUserObject", me == nullptr, "me == ((void *)0)",
                    return nullptr);
  return me->userObject;
}

bool PRESEntity_isCountedKind(uint32_t objectIdOrKind) {
  // The mask lets a full object id or a bare kind give the same answer: 0x107 and 0x07 both count.
  const uint32_t kind = objectIdOrKind & 0xFFu;
  return (kind & 0x80u) == 0 && (kind & 0x40u) == 0 && (kind < 0x3Cu || kind > 0x3Fu);
}

bool PRESEntity_hasUserObject(uint32_t objectId) {
  if (!PRESEntity_isBuiltinKind(objectId)) return true;
  // Bit 0x80 is set here; the exceptions compare whole ids, so a bare kind 0x82 would pass where
  // 0x00020182 does not.
  if ((objectId & 0x40u) == 0 && objectId != 0x00020182u && objectId != 0x00020187u) return true;
  return objectId == 0x000201C3u || objectId == 0x000201C4u || objectId == 0xFF0202C3u || objectId == 0xFF0202C4u;
}
