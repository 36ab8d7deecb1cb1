// Entry-port reservation through a facade's slots (see facade.h).
#include <cstring>

#include "protocol/facade.h"

// Copies the locator into a key of transport priority 0 and leaves the opening to the form's own
// slot. The entryport pointer must not be null, since it is written before the other arguments are
// checked.
int COMMENDFacade_reserveEntryport(COMMENDFacade *me, REDAWeakReference *entryport, const char *aliasList,
                                   const QEXNetioLocator *locator, REDAWorker *worker) {
  REDAWeakReference_setInvalid(entryport);
  if (me == nullptr || me->addEntryport == nullptr || locator == nullptr) return 0;
  QEXNetioLocatorInfo key{};
  key.locator = *locator;
  key.transport_priority = 0;
  // strncpy leaves no terminator when the list fills the field, so the last octet is set by hand;
  // a longer list is cut.
  if (aliasList != nullptr) {
    std::strncpy(key.aliasList, aliasList, sizeof key.aliasList - 1);
    key.aliasList[sizeof key.aliasList - 1] = '\0';
  }
  if (!me->addEntryport(me, entryport, &key, worker)) {
    // A failing slot may already have written to the reference, so it is made invalid again.
    REDAWeakReference_setInvalid(entryport);
    return 0;
  }
  return 1;
}

int COMMENDFacade_reserveEntryports(COMMENDFacade *me, REDAWeakReference *entryports, int32_t *reserved,
                                    const char *aliasList, const QEXNetioLocator *locators, int32_t count,
                                    REDAWorker *worker) {
  *reserved = 0;
  // The count grows only after a success, so a failure at index 2 releases entries 0 and 1. A
  // count of 0 succeeds with nothing reserved.
  for (int32_t i = 0; i < count; ++i) {
    if (!COMMENDFacade_reserveEntryport(me, &entryports[i], aliasList, &locators[i], worker)) {
      COMMENDFacade_releaseEntryports(me, entryports, reserved, worker);
      return 0;
    }
    ++*reserved;
  }
  return 1;
}

bool COMMENDFacade_isEntryportValid(const REDAWeakReference *entryport) {
  return entryport->_manager != nullptr && entryport->_referentIndex != static_cast<uint32_t>(-1);
}

void COMMENDFacade_releaseEntryport(COMMENDFacade *me, REDAWeakReference *entryport, REDAWorker *worker) {
  if (!COMMENDFacade_isEntryportValid(entryport)) return;
  // The slot's result is not looked at: the reference becomes invalid either way, and a second
  // release does nothing.
  if (me != nullptr && me->removeEntryport != nullptr) me->removeEntryport(me, entryport, worker);
  REDAWeakReference_setInvalid(entryport);
}

void COMMENDFacade_releaseEntryports(COMMENDFacade *me, REDAWeakReference *entryports, int32_t *reserved,
                                     REDAWorker *worker) {
  for (int32_t i = 0; i < *reserved; ++i) COMMENDFacade_releaseEntryport(me, &entryports[i], worker);
  *reserved = 0;
}
