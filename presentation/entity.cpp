#include "presentation/entity.h"

#include "presentation/pres_log.h"

void *PRESEntity_getUserObject(const PRESEntity *me) {
  PRES_precondition(PRESLog_SUBMODULE_PARTICIPANT, "PRESEntity_getUserObject", me == nullptr, "me == ((void *)0)",
                    return nullptr);
  return me->userObject;
}
