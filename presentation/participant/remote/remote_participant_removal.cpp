/*
 * Takes a remote participant out of the local participant's state in a fixed order: its remote
 * endpoints where the call covers them, the built-in channels, the configuration listener, and the
 * table record last. Removal by key and removal by locator both copy the record's locator lists
 * first, because the channels and the listener still need them after the record's area is
 * released. Unregistration sets a mark and goes on to full removal only when purging is enabled
 * and the lease has run out. A step that fails stops the ones after it, so the record outlives an
 * incomplete clean-up.
 */
#include "presentation/participant/remote/remote_participant_removal.h"

#include "containers/cursor.h"
#include "presentation/participant/participant_config.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/participant_services.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/remote/participant_purge.h"
#include "presentation/participant/remote/remote_participant_channels.h"
#include "presentation/participant/remote/remote_participant_security.h"
#include "presentation/pres_log.h"

namespace {
constexpr uint32_t M = QEXLog_MODULE_PRES;
constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;
constexpr const char *RP = "remoteParticipant";
constexpr const char *IL = "ignoredLocator";

// The suffix of a message name spells its arguments in order: xxxs takes three hexadecimal numbers
// and then a string. A call that logs it must pass exactly those.
const QEXLogMessage CHANNEL_REMOVAL_FAILURE_xxxs = {QEXLog_makeId(M, 3, 0x421),
                                                    "Failed to remove remote participant %x %x %x to %s channel\n"};
const QEXLogMessage REMOVE_ENDPOINTS_FAILURE_xxx = {QEXLog_makeId(M, 3, 0x422),
                                                    "!remove endpoints of remote participant %x %x %x\n"};
const QEXLogMessage REMOVE_PARTICIPANT_FAILURE_xxx = {QEXLog_makeId(M, 3, 0x423),
                                                      "!remove remote participant %x %x %x\n"};

// Needs a non-null me. The acquire load lets a worker that sees ENABLED also see what was written
// before a matching release store of the state.
bool isEnabled(const PRESParticipant *me) {
  return me->_parent.state.load(std::memory_order_acquire) == PRES_ENTITY_STATE_ENABLED;
}

// Copies of a record's four locator lists.
struct Locators {
  PRESLocatorQosPolicy metatrafficUnicast;
  PRESMulticastLocatorQosPolicy metatrafficMulticast;
  PRESLocatorQosPolicy defaultUnicast;
  PRESMulticastLocatorQosPolicy defaultMulticast;
};

// Stops at the first list that cannot be copied and leaves out partly filled, so the result must
// be tested before the copies are used. Call it only while the record's read-write area is held.
bool copyLocators(Locators *out, const PRESRemoteParticipantRW &rw) {
  return PRESLocatorQosPolicy_copy(&out->metatrafficUnicast, &rw.metatrafficUnicastLocator) &&
         PRESLocatorQosPolicy_copy(&out->metatrafficMulticast, &rw.metatrafficMulticastLocator) &&
         PRESLocatorQosPolicy_copy(&out->defaultUnicast, &rw.defaultUnicastLocator) &&
         PRESLocatorQosPolicy_copy(&out->defaultMulticast, &rw.defaultMulticastLocator);
}

// The start of the removal and the unregistration: fail reason error, then the arguments and an
// enabled participant.
bool checkKeyedCall(PRESParticipant *me, int *failReason, const PRESRemoteParticipantKey *key, REDAWorker *worker,
                    const char *method) {
  // Set before any check, so each early return below leaves an error in the fail reason. Callers
  // overwrite it only when they know better: NOT_FOUND for a missing key, OK at the end.
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  // The order of the operands matters: isEnabled dereferences me and is reached only once me is
  // known to be non-null.
  PRES_precondition(SUB, method, me == nullptr || worker == nullptr || !isEnabled(me),
                    "me == ((void *)0) || worker == ((void *)0) || !((me->_parent).state == "
                    "PRES_ENTITY_STATE_ENABLED)",
                    return false);
  PRES_precondition(SUB, method, key == nullptr, "remoteParticipantKey == ((void *)0)", return false);
  return true;
}

template <typename List>
bool announces(const List &list, const QEXNetioLocator &locator) {
  // The capacity comes from the size of the array inside the list type. This works only while
  // locators is a true array member; with a pointer member the division would no longer give the
  // number of elements.
  constexpr int32_t room = static_cast<int32_t>(sizeof(list.locators) / sizeof(QEXNetioLocator));
  // The count is clamped to what the array can hold. With room for 4, a count of 9 scans 4
  // entries, and a count of -1 scans none and reports no match.
  const int32_t n = list.count < 0 ? 0 : (list.count > room ? room : list.count);
  for (int32_t i = 0; i < n; ++i) {
    if (QEXNetioLocator_compare(&list.locators[i], &locator) == 0) return true;
  }
  return false;
}

// The channels, then discovery (which stops announcing to the participant's metatraffic locators).
bool forgetParticipant(PRESParticipant *me, const MIGRtpsGuidPrefix &prefix, const Locators &l, const char *method,
                       REDAWorker *worker) {
  // The channels come first, and a failure here returns before the listener is told, so the caller
  // keeps the record and can try the removal again.
  if (!PRESParticipant_removeRemoteParticipantFromBuiltinChannels(me, &prefix, &l.metatrafficMulticast,
                                                                  &l.metatrafficUnicast, &l.defaultMulticast,
                                                                  &l.defaultUnicast, worker)) {
    PRES_logError(SUB, method, &PRESLog_ANY_FAILURE_s, "remove remote participant from builtin channels");
    return false;
  }
  // Loaded once, so the null tests and the call use the same listener. Having no listener, or a
  // listener without this callback, is not a failure.
  PRESLocalParticipantConfigListener *listener = me->localParticipantConfigListener.load(std::memory_order_acquire);
  if (listener != nullptr && listener->onBeforeRemoteParticipantRemoved != nullptr) {
    listener->onBeforeRemoteParticipantRemoved(listener, &prefix, &l.metatrafficMulticast, &l.metatrafficUnicast,
                                               worker);
  }
  return true;
}
}  // namespace

// Tries both channels even if the first one fails, and returns 0 if either did. A channel that
// does not exist counts as done. The two multicast lists share one type, as do the two unicast
// lists, so arguments swapped between metatraffic and default would still compile.
int PRESParticipant_removeRemoteParticipantFromBuiltinChannels(
    PRESParticipant *me, const MIGRtpsGuidPrefix *remoteParticipantId,
    const PRESMulticastLocatorQosPolicy *metatrafficMulticastLocator,
    const PRESLocatorQosPolicy *metatrafficUnicastLocator, const PRESMulticastLocatorQosPolicy *defaultMulticastLocator,
    const PRESLocatorQosPolicy *defaultUnicastLocator, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_removeRemoteParticipantFromBuiltinChannels";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, remoteParticipantId == nullptr, "remoteParticipantId == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, metatrafficMulticastLocator == nullptr, "metatrafficMulticastLocator == ((void *)0)",
                    return 0);
  PRES_precondition(SUB, METHOD, metatrafficUnicastLocator == nullptr, "metatrafficUnicastLocator == ((void *)0)",
                    return 0);
  PRES_precondition(SUB, METHOD, defaultMulticastLocator == nullptr, "defaultMulticastLocator == ((void *)0)",
                    return 0);
  PRES_precondition(SUB, METHOD, defaultUnicastLocator == nullptr, "defaultUnicastLocator == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return 0);
  const MIGRtpsGuidPrefix &p = *remoteParticipantId;
  int ok = 1;
  // This channel needs only the participant's prefix; the four locator lists are passed to the
  // ping channel alone.
  if (PRESInterParticipant *inter = me->_interParticipantChannel.load(std::memory_order_acquire);
      inter != nullptr && !PRESInterParticipant_removeRemoteParticipant(inter, remoteParticipantId, worker)) {
    PRES_logError(SUB, METHOD, &CHANNEL_REMOVAL_FAILURE_xxxs, p.hostId, p.appId, p.instanceId, "inter participant");
    ok = 0;
  }
  if (PRESLocatorPingChannel *ping = me->_locatorPingChannel.load(std::memory_order_acquire);
      ping != nullptr &&
      !PRESLocatorPingChannel_removeRemoteParticipant(ping, remoteParticipantId, metatrafficMulticastLocator,
                                                      metatrafficUnicastLocator, defaultMulticastLocator,
                                                      defaultUnicastLocator, worker)) {
    PRES_logError(SUB, METHOD, &CHANNEL_REMOVAL_FAILURE_xxxs, p.hostId, p.appId, p.instanceId, "locator ping");
    ok = 0;
  }
  return ok;
}

// Removes the record by key inside the participant's area, but not the remote endpoints, which
// removeRemoteParticipantWithEndpoints drops beforehand. Returns 1 only when the record was
// removed; the fail reason is then OK, NOT_FOUND for an unknown key, and otherwise the error set
// at the start.
int PRESParticipant_removeRemoteParticipant(PRESParticipant *me, int *failReason,
                                            const PRESRemoteParticipantKey *remoteParticipantKey, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_removeRemoteParticipant";
  if (!checkKeyedCall(me, failReason, remoteParticipantKey, worker, METHOD)) return 0;
  if (!PRESParticipant_enterArea(me, worker, METHOD)) return 0;
  int ok = 0;
  // The last argument is true where the cursor goes on to remove or add a record. Unregistration
  // only modifies a record and passes false.
  REDACursor *cursor = PRESParticipantTable_startCursor(me->remoteParticipantCursorPerWorker, worker, METHOD, RP, true);
  if (cursor != nullptr) {
    Locators locators{};
    if (!REDACursor_gotoKeyEqual(cursor, nullptr, remoteParticipantKey)) {
      PRES_logWarning(SUB, METHOD, &PRESLog_GOTO_KEY_FAILURE_s, RP);
      PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_NOT_FOUND);
    } else if (REDACursor_getReadOnlyArea(cursor) == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_GET_READ_ONLY_AREA_FAILURE_s, RP);
    } else if (auto *rw = static_cast<PRESRemoteParticipantRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
               rw == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, RP);
    } else {
      // The channels and the listener get copies: the record's area is not held while they run.
      const bool copied = copyLocators(&locators, *rw);
      // Must run whether or not the copy succeeded, since the area was entered by the modify call
      // above. The copy result is looked at only afterwards.
      REDACursor_finishReadWriteArea(cursor);
      if (copied && forgetParticipant(me, *remoteParticipantKey, locators, METHOD, worker)) {
        // The record goes last: had the channels failed, it would still be there to supply the key
        // and the locators for another attempt.
        if (!REDACursor_removeRecord(cursor, nullptr, nullptr)) {
          PRES_logError(SUB, METHOD, &PRESLog_REMOVE_RECORD_FAILURE_s, RP);
        } else {
          PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
          ok = 1;
        }
      }
    }
    REDACursor_finish(cursor);
  }
  // Reached on every path after enterArea succeeded, including a cursor that could not be started.
  // A new early return above would leave the area entered.
  PRESParticipant_leaveArea(me, worker, METHOD);
  return ok;
}

// Endpoints go first, so a failure there leaves the participant's record in place and the whole
// call can be repeated. If only the second step fails, the endpoints are already gone. The enabled
// state is not tested here but in the nested removal.
int PRESParticipant_removeRemoteParticipantWithEndpoints(PRESParticipant *me, int *failReason,
                                                         const PRESRemoteParticipantKey *remoteParticipantKey,
                                                         REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_removeRemoteParticipantWithEndpoints";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr || remoteParticipantKey == nullptr || worker == nullptr,
                    "me == ((void *)0) || remoteParticipantKey == ((void *)0) || worker == ((void *)0)", return 0);
  const PRESRemoteParticipantKey &k = *remoteParticipantKey;
  if (!PRESParticipant_removeRemoteEndpointsOfRemoteParticipant(me, remoteParticipantKey, worker)) {
    PRES_logError(SUB, METHOD, &REMOVE_ENDPOINTS_FAILURE_xxx, k.hostId, k.appId, k.instanceId);
    return 0;
  }
  if (!PRESParticipant_removeRemoteParticipant(me, failReason, remoteParticipantKey, worker)) {
    PRES_logError(SUB, METHOD, &REMOVE_PARTICIPANT_FAILURE_xxx, k.hostId, k.appId, k.instanceId);
    return 0;
  }
  return 1;
}

// Marks the record as unregistered and returns 1 even if it stays in the table. Only with purging
// enabled and the lease already expired does the same call remove the participant and its
// endpoints.
int PRESParticipant_unregisterRemoteParticipant(PRESParticipant *me, int *failReason,
                                                const PRESRemoteParticipantKey *remoteParticipantKey,
                                                REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_unregisterRemoteParticipant";
  if (!checkKeyedCall(me, failReason, remoteParticipantKey, worker, METHOD)) return 0;
  REDACursor *cursor =
      PRESParticipantTable_startCursor(me->remoteParticipantCursorPerWorker, worker, METHOD, RP, false);
  if (cursor == nullptr) return 0;
  if (!REDACursor_gotoKeyEqual(cursor, nullptr, remoteParticipantKey)) {
    PRES_logWarning(SUB, METHOD, &PRESLog_GOTO_KEY_FAILURE_s, RP);
    PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_NOT_FOUND);
    REDACursor_finish(cursor);
    return 0;
  }
  auto *rw = static_cast<PRESRemoteParticipantRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
  if (rw == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, RP);
    REDACursor_finish(cursor);
    return 0;
  }
  // Set before the lease is looked at, so the mark is in the record even when the read-only area
  // cannot be read and the call returns 0.
  rw->unregistered = 1;
  bool expired = false;
  if (me->_property.remoteParticipantPurgeEnabled) {
    const auto *ro = static_cast<const PRESRemoteParticipantRO *>(REDACursor_getReadOnlyArea(cursor));
    if (ro == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_GET_READ_ONLY_AREA_FAILURE_s, RP);
      REDACursor_finishReadWriteArea(cursor);
      REDACursor_finish(cursor);
      return 0;
    }
    // The lease starts from the read-only area and the last liveliness time sits in the read-write
    // area, so the test is made before either is given up. Only the resulting flag is carried past
    // the cursor.
    const QEXNtpTime lease = PRESParticipant_getRemoteParticipantLease(me, ro->leaseDuration);
    expired = PRESParticipant_isLivelinessExpired(me, &rw->autoLivelinessTs, &lease) != 0;
  }
  REDACursor_finishReadWriteArea(cursor);
  // The cursor has to be finished before the removal below, which starts the same per-worker
  // cursor on the same table.
  REDACursor_finish(cursor);
  // The nested removal is given no fail reason, so when it fails the caller still reads the error
  // set by checkKeyedCall.
  if (expired && !PRESParticipant_removeRemoteParticipantWithEndpoints(me, nullptr, remoteParticipantKey, worker)) {
    const PRESRemoteParticipantKey &k = *remoteParticipantKey;
    PRES_logError(SUB, METHOD, &REMOVE_ENDPOINTS_FAILURE_xxx, k.hostId, k.appId, k.instanceId);
    return 0;
  }
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  return 1;
}

// Walks the whole table rather than looking up a key, since several participants can announce one
// locator. It stops at the first failure; participants removed until then stay removed, and the
// locator is not ignored. If none announces it, guid is left untouched and the locator is still
// ignored.
int PRESParticipant_removeRemoteParticipantFromLocator(PRESParticipant *me, const QEXNetioLocator *locator,
                                                       MIGRtpsGuid *guid, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_removeRemoteParticipantFromLocator";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, !isEnabled(me), "!((me->_parent).state == PRES_ENTITY_STATE_ENABLED)", return 0);
  PRES_precondition(SUB, METHOD, locator == nullptr || guid == nullptr,
                    "locator == ((void *)0) || guid == ((void *)0)", return 0);
  if (!PRESParticipant_enterArea(me, worker, METHOD)) return 0;
  bool ok = false;
  REDACursor *cursor = PRESParticipantTable_startCursor(me->remoteParticipantCursorPerWorker, worker, METHOD, RP, true);
  if (cursor != nullptr) {
    ok = true;
    // Testing ok first keeps the cursor from moving to another record once a removal has failed.
    for (REDACursor_gotoTop(cursor); ok && REDACursor_gotoNext(cursor);) {
      const PRESRemoteParticipantKey key = *static_cast<const PRESRemoteParticipantKey *>(REDACursor_getKey(cursor));
      Locators locators{};
      if (REDACursor_getReadOnlyArea(cursor) == nullptr) {
        PRES_logError(SUB, METHOD, &PRESLog_GET_READ_ONLY_AREA_FAILURE_s, RP);
        ok = false;
        break;
      }
      auto *rw = static_cast<PRESRemoteParticipantRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
      if (rw == nullptr) {
        PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, RP);
        ok = false;
        break;
      }
      const bool found = announces(rw->metatrafficUnicastLocator, *locator) ||
                         announces(rw->metatrafficMulticastLocator, *locator) ||
                         announces(rw->defaultUnicastLocator, *locator) ||
                         announces(rw->defaultMulticastLocator, *locator);
      // The copy must be made before the area is finished, so it is taken for each record, but its
      // result counts only for those that announce the locator.
      const bool copied = copyLocators(&locators, *rw);
      REDACursor_finishReadWriteArea(cursor);
      if (!found) continue;
      *guid = {key, 0};
      // guid carries object id 0 at this point; it gets the participant's own entity id only for
      // the listener call further down.
      if (!copied || !PRESParticipant_removeRemoteEndpointsFromServices(me, guid, 1, worker)) {
        PRES_logError(SUB, METHOD, &PRESLog_REMOVE_RECORD_FAILURE_s, RP);
        ok = false;
      } else if (!forgetParticipant(me, key, locators, METHOD, worker)) {
        ok = false;
      } else {
        // Tells a record removed by this call from one that was gone already, so the listener
        // hears of a participant only when this call removed it.
        int alreadyRemoved = 0;
        if (!REDACursor_removeRecord(cursor, nullptr, &alreadyRemoved)) {
          PRES_logError(SUB, METHOD, &PRESLog_REMOVE_RECORD_FAILURE_s, RP);
          ok = false;
        } else if (PRESLocalParticipantConfigListener *listener =
                       me->localParticipantConfigListener.load(std::memory_order_acquire);
                   !alreadyRemoved && listener != nullptr) {
          guid->objectId = PRES_PARTICIPANT_ENTITY_ID;
          listener->onBeforeRemoteParticipantIgnored(listener, guid, worker);
        }
      }
    }
    // The locator is ignored only after every announcing participant was removed. This second
    // cursor is opened while the first is still open, and both are finished before the area is
    // left.
    if (ok) {
      REDACursor *ignored =
          PRESParticipantTable_startCursor(me->ignoredLocatorCursorPerWorker, worker, METHOD, IL, true);
      if (ignored == nullptr) {
        ok = false;
      } else {
        if (!REDACursor_assertRecord(ignored, nullptr, nullptr, nullptr, locator, nullptr)) {
          PRES_logError(SUB, METHOD, &PRESLog_ASSERT_FAILURE_s, IL);
          ok = false;
        }
        REDACursor_finish(ignored);
      }
    }
    REDACursor_finish(cursor);
  }
  PRESParticipant_leaveArea(me, worker, METHOD);
  return ok ? 1 : 0;
}
