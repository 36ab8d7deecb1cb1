/*
 * Takes in what a participant discovery plug-in learns of a remote participant and keeps the
 * plug-in manager's record of it in step with the presentation participant. An assertion makes the
 * record under the table cursor, leaves that cursor while the presentation participant decides,
 * then starts a second cursor to fill in the record and call the discovery listeners. The shared
 * state is the record's _assertSerial, where 0 means that no assertion has completed, so
 * overlapping calls can tell a new participant from a known one. The remaining services check
 * sample signatures, forward cookie operations to the manager and read or set single values of the
 * plug-in.
 */
#include "discovery/manager/participant_plugin_services.h"

#include <cstring>

#include "containers/cursor.h"
#include "discovery/disc_log.h"
#include "discovery/manager/plugin_cookies.h"
#include "discovery/manager/plugin_manager.h"
#include "discovery/manager/remote_participant_access.h"
#include "platform/log.h"
#include "presentation/participant/dropped_input.h"
#include "presentation/participant/participant_security_state.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/remote/remote_participant_table.h"
#include "presentation/pres_log.h"
#include "presentation/reader/reader_remote_writer_queues.h"
#include "presentation/service/records/local_endpoint.h"

namespace {

constexpr uint32_t SUB = DISCLog_SUBMODULE_PLUGIN_MANAGER;
constexpr uint32_t M = QEXLog_MODULE_DISC;
const char *const TABLE = DISC_REMOTE_PARTICIPANT_TABLE_NAME;

const QEXLogMessage OWN_ENTITY_s = {QEXLog_makeId(M, 0xC, 0x01B),
                                    "plugin asserting participant's own entity (ignored): %s\n"};
const QEXLogMessage DISCOVERED_s = {QEXLog_makeId(M, 0xC, 0x01E), "plugin discovered/updated remote participant: %s\n"};
const QEXLogMessage ENTITY_REMOVED_BY_USER_s = {QEXLog_makeId(M, 0xC, 0x03A), "remote entity removed by user: %s\n"};
const QEXLogMessage ASSERT_FAILURE_s = {QEXLog_makeId(M, 0xC, 0x03C), "!assert remote participant: %s\n"};
// The assertion passes values for the first two places, the GUID text and the maximum; the
// trailing %s is left to the rate-limited emitter. The address of this message also selects the
// rate that the emitter works with.
const QEXLogMessage TABLE_FULL_sds = {QEXLog_makeId(M, 0xC, 0x045),
                                      "remote participant %s dropped: remote participant maximum %d reached%s\n"};
const QEXLogMessage COOKIE_ASSERT_FAILURE_s = {QEXLog_makeId(M, 0xC, 0x00D),
                                               "could not assert remote entity with cookie: %s\n"};

}  // namespace

namespace {

// Removes the record of guid when it is still uninitialized (no assertion completed on it): what
// a failed assertion that made it leaves behind. A record already gone is no error.
int removeUninitializedRecord(DISCPluginManager *manager, const MIGRtpsGuid *guid, const char *method,
                              REDAWorker *worker) {
  // Starts its own cursor, so the caller must already have left the one it made the record with.
  // Both users in the assertion call this after the first cursor's block has closed and before the
  // second cursor exists.
  DISCRemoteParticipantCursor cursor(manager, method, worker);
  if (!cursor.start(true)) return 0;
  int found = 0;
  DISCRemoteParticipantRW *rw = cursor.modifyRecord(guid, &found);
  // Null has two meanings here: with found set the record exists but could not be opened, which is
  // a failure; with found at 0 there is nothing left to remove, which counts as success.
  if (rw == nullptr) return found ? 0 : 1;
  // Read again under the table area because another call may have completed the record since the
  // caller made it. With a serial of, say, 7 the record is in use and stays, and the function
  // still returns 1.
  const bool uninitialized = rw->_assertSerial == 0;
  REDACursor_finishReadWriteArea(cursor.get());
  if (uninitialized && !REDACursor_removeRecord(cursor.get(), nullptr, nullptr)) {
    DISC_logError(SUB, method, &DISCLog_REMOVE_RECORD_FAILURE_s, TABLE);
    return 0;
  }
  return 1;
}

bool hasIdentityToken(const PRESParticipantParameter *p) { return !PRESDataHolder_isEmpty(&p->identityToken); }

}  // namespace

// Returns 1 for an accepted participant and also for an ignored one, so a caller has to look at
// ignored to tell them apart. The steps are: turn away what needs no record, make or find the
// record, report the sample, let the presentation participant decide, complete the record, call
// the listeners and enter the record under the cookie. The order matters: each refusal by the
// presentation participant comes before _assertSerial is set, so a record made by this call can
// still be recognised as unfinished and removed.
int DISCParticipantDiscoveryPlugin_assertRemoteParticipant(DISCParticipantDiscoveryPlugin *me, int *failReason,
                                                           int *ignored,
                                                           const DISCBuiltinTopicParticipantData *participantData,
                                                           const DISCDiscoveredBy *discoveredBy,
                                                           const DISCCookieHandle *cookieHandle,
                                                           const DISCParticipantSourceInfo *sourceInfo,
                                                           REDAWorker *worker) {
  static const char *const METHOD = "DISCParticipantDiscoveryPlugin_assertRemoteParticipant";
  if (failReason != nullptr) *failReason = 1;
  DISC_precondition(SUB, METHOD, me == nullptr, "me == NULL", return 0);
  DISC_precondition(SUB, METHOD, participantData == nullptr || participantData->parameter == nullptr,
                    "participantData == NULL", return 0);
  DISC_precondition(SUB, METHOD, worker == nullptr, "worker == NULL", return 0);
  // Set after the precondition checks, so a call that fails one of them leaves the caller's value
  // as it was.
  if (ignored != nullptr) *ignored = 0;
  DISCPluginManager *manager = me->_parent.manager;
  const PRESParticipantParameter *parameter = participantData->parameter;
  const MIGRtpsGuid *guid = &participantData->guid;
  const int32_t localDomain = manager->property.domainId;
  // An announced domain of -1 is not treated as foreign. With local domain 5, an announcement for
  // 7 is foreign, while 5 and -1 are not.
  const bool otherDomain = parameter->domainId != localDomain && parameter->domainId != -1;
  // With the property set, a foreign participant ends here and leaves no trace. Without it, the
  // participant still gets a record and may be reported, but skips the presentation participant,
  // and a record made for it is removed again further down.
  if (otherDomain && manager->property.ignoreForeignDomainParticipants) {
    if (ignored != nullptr) *ignored = 1;
    return 1;
  }
  // The handle must come from this same plug-in, since the record is later entered under the
  // cookie in this plug-in's name. Checking before the record is made means there is nothing to
  // undo.
  if (cookieHandle != nullptr && cookieHandle->_plugin != &me->_parent) {
    DISC_logError(SUB, METHOD, &DISCLog_BAD_PARAMETER_s, "cookieHandle->_plugin");
    return 0;
  }
  DISCParticipantReport report{};
  DISCParticipantReport_make(&report, manager, discoveredBy);
  char guidText[DISC_GUID_TEXT_SIZE];
  DISCGuid_print(guidText, guid);
  // Comparing the prefix alone is enough to recognise any GUID of the local participant, whatever
  // its entity part.
  if (MIGRtpsGuidPrefix_equals(guid->prefix, manager->property.participantGuidPrefix)) {
    DISC_logWarning(SUB, METHOD, &OWN_ENTITY_s, guidText);
    if (failReason != nullptr) *failReason = DISC_FAIL_REASON_OWN_PARTICIPANT;
    return 0;
  }

  // The record, made when absent; whether it is new is decided under the table area below.
  int existedBefore = 0;
  // Filled in when the record is made or found, and used at the very end to list the record under
  // the cookie.
  REDAWeakReference recordWR{};
  {
    DISCRemoteParticipantCursor cursor(manager, METHOD, worker);
    if (!cursor.start(true)) return 0;
    // A participant not yet known takes a record only while the table is below its ceiling, so
    // that peers announcing ever new GUIDs cannot grow it without bound.
    if (!REDACursor_gotoKeyEqual(cursor.get(), nullptr, guid) &&
        !DISCPluginManager_canAddRemoteParticipant(manager, cursor.get())) {
      // A peer can announce ever new GUIDs: one line, then a count at most every 10 s.
      QEXLog_emitRateLimited(PRESParticipant_getDroppedInputRate(manager->_participant, &TABLE_FULL_sds),
                             &report.reception, DISCLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &TABLE_FULL_sds,
                             guidText, manager->property.remoteParticipantAllocation.maximal);
      PRESParticipant_armDroppedInputFlush(manager->_participant);
      // A participant that already has a record does not come this way, because the key lookup
      // above succeeds for it. Updates of known participants therefore still go through when the
      // table is at its maximum.
      if (failReason != nullptr) *failReason = DISC_FAIL_REASON_TABLE_FULL;
      return 0;
    }
    void *created = REDACursor_assertAndModifyReadWriteArea(cursor.get(), nullptr, &existedBefore, &recordWR, guid,
                                                       &DISC_REMOTE_PARTICIPANT_RO_DEFAULT, manager->tableEA);
    if (created == nullptr) {
      DISC_logError(SUB, METHOD, &DISCLog_MODIFY_FAILURE_s, TABLE);
      return 0;
    }
    REDACursor_finishReadWriteArea(cursor.get());
  }
  // Says who has to clean up after a refusal, not whether the participant is new. If call A makes
  // the record and call B completes it first, B sees serial 0 and treats it as new; A then finds a
  // non-zero serial and takes the path for a known participant, although madeHere is true for A.
  const bool madeHere = !existedBefore;

  PRESParticipant *participant = manager->_participant;
  // The sample is reported before the presentation participant decides, so a participant that is
  // ignored or refused afterwards may have been reported as well. Without an identity token it is
  // reported only where unauthenticated participants are allowed.
  if (PRESParticipant_areUnauthenticatedParticipantsAllowed(participant) || hasIdentityToken(parameter)) {
    DISCParticipantReport_deliver(&report, manager, guid, participantData, PRES_PS_READER_SAMPLE_KIND_DATA, METHOD,
                                  worker);
  }
  QEXLog_emit(DISCLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, METHOD, &DISCOVERED_s, guidText);
  QEXLog_emit(DISCLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, METHOD, &QEX_LOG_AT_xX, report.reception.sec,
              report.reception.frac);

  // The presentation participant's assertion, on a copy it may adjust.
  PRESRemoteParticipantProperty property{};
  PRESRemoteParticipantProperty_initialize(&property);
  property.parameter = *parameter;
  property.sequenceNumber = PRES_REMOTE_PARTICIPANT_SEQUENCE_NUMBER_UNKNOWN;
  // Starts out equal to property and is the copy handed over for adjustment. From here on the
  // record and the listeners get their data from verified, while the comparisons with the stored
  // values use the announced parameter.
  PRESRemoteParticipantProperty verified = property;
  // Both old locator lists are filled in by the presentation participant's assertion. They are
  // compared with the announced lists below to find out whether the locators moved.
  PRESMulticastLocatorQosPolicy oldMulticast{};
  PRESLocatorQosPolicy oldUnicast{};
  int pending = 0;
  bool ignoredParticipant = otherDomain;
  if (!otherDomain) {
    int presReason = 0;
    if (!PRESParticipant_assertRemoteParticipant(participant, &presReason, &verified, &oldMulticast, &oldUnicast,
                                                 participantData->sampleHash, participantData->signature, parameter,
                                                 &guid->prefix, &property, worker)) {
      if (presReason == PRES_RETCODE_NOT_ADMITTED) {
        // Not being admitted is no failure: the record is completed as usual and carries the fact
        // in _pendingAuthentication. A later assertion that succeeds writes 0 there.
        pending = 1;
      } else if (presReason == PRES_RETCODE_ENTITY_IGNORED) {
        DISC_logWarning(SUB, METHOD, &DISCLog_REMOTE_ENTITY_IGNORED_s, guidText);
        ignoredParticipant = true;
      } else if (presReason == PRES_RETCODE_LOCATOR_IGNORED) {
        DISC_logWarning(SUB, METHOD, &ENTITY_REMOVED_BY_USER_s, guidText);
        ignoredParticipant = true;
      } else if (presReason == PRES_RETCODE_OUT_OF_RESOURCES) {
        // The participant's table is full: its refusal is logged there, rate-limited.
        DISC_logWarning(SUB, METHOD, &ASSERT_FAILURE_s, guidText);
        // A participant that had a record before this call keeps it. The result of the removal is
        // not looked at, because the call fails with the table-full reason either way.
        if (madeHere) removeUninitializedRecord(manager, guid, METHOD, worker);
        if (failReason != nullptr) *failReason = DISC_FAIL_REASON_TABLE_FULL;
        return 0;
      } else {
        DISC_logError(SUB, METHOD, &ASSERT_FAILURE_s, guidText);
        // A record this call made, that no assertion completed, goes again: the next
        // announcement then finds the participant new.
        if (madeHere) removeUninitializedRecord(manager, guid, METHOD, worker);
        return 0;
      }
    }
  }
  DISCBuiltinTopicParticipantData data{};
  // The parameter pointer refers to a local variable of this call, so data is valid only until the
  // call returns. Whoever wants to keep the contents has to copy them.
  data.guid = *guid;
  data.parameter = &verified.parameter;

  if (ignoredParticipant) {
    // A record that existed before this call stays, and so does one that another call has
    // completed in the meantime. If a removal is due and fails, the whole call fails and ignored
    // remains 0.
    if (madeHere && !removeUninitializedRecord(manager, guid, METHOD, worker)) return 0;
    if (ignored != nullptr) *ignored = 1;
    return 1;
  }

  DISCRemoteParticipantCursor cursor(manager, METHOD, worker);
  if (!cursor.start(true)) return 0;
  int found = 0;
  // The record has to be looked up again, since the table was not held during the presentation
  // participant's assertion. If it was removed in between, found is 0 and the call fails instead
  // of making it a second time.
  DISCRemoteParticipantRW *rw = cursor.modifyRecord(guid, &found);
  if (rw == nullptr) {
    if (!found) DISC_logError(SUB, METHOD, &DISCLog_REMOTE_PARTICIPANT_NOT_ASSERTED_s, guidText);
    return 0;
  }
  // This plug-in's place in the record's per-plug-in arrays.
  const int32_t column = me->_parent.index;
  // New or known, decided here under the table area: a record that no assertion completed is new,
  // whichever call made it.
  const bool isNew = rw->_assertSerial == 0;
  // Without source information in this call, the record keeps what an earlier call stored.
  if (sourceInfo != nullptr) rw->_sourceInfo = *sourceInfo;
  bool changed = false;
  bool locatorsChanged = false;
  if (!isNew) {
    ++rw->_assertSerial;
    // Counts a plug-in once, however often it announces the participant. When a second plug-in
    // joins, _numPdpAsserters goes from 1 to 2 and changed is set; its next announcement leaves
    // the count at 2 and does not set changed here.
    if (!rw->_pdpAsserted[column]) {
      ++rw->_numPdpAsserters;
      rw->_pdpAsserted[column] = 1;
      changed = true;
    }
    if (rw->_pid800EValue != parameter->peerHostEpoch) {
      rw->_pid800EValue = parameter->peerHostEpoch;
      changed = true;
    }
    if (PRESLocatorQosPolicy_compare(&oldUnicast, &parameter->metatrafficUnicastLocators) != 0 ||
        PRESLocatorQosPolicy_compare(&oldMulticast, &parameter->metatrafficMulticastLocators) != 0) {
      changed = true;
      // Kept apart from changed because it decides which callback the participant plug-ins get
      // below.
      locatorsChanged = true;
    }
    // A changed endpoint set or a token that came or went needs endpoint discovery again.
    if (rw->_builtinEndpointMask != parameter->builtinEndpointMask ||
        rw->_hasIdentityToken != (hasIdentityToken(parameter) ? 1 : 0)) {
      changed = true;
    }
  } else {
    rw->_assertSerial = ++manager->remoteParticipantCounter;
    // Zero is reserved for unfinished records. Should the counter come round to 0, the next value,
    // 1, is taken; otherwise this record would look new to the following assertion.
    if (rw->_assertSerial == 0) rw->_assertSerial = ++manager->remoteParticipantCounter;
    for (int32_t i = 0; i < DISC_REMOTE_PARTICIPANT_PLUGIN_MAX; ++i) {
      rw->_pdpAsserted[i] = 0;
      rw->_numActivatedEdpPlugins[i] = 0;
      rw->_pdpAssertedEntity[i] = nullptr;
      rw->_edpOfferFailed[i] = 0;
    }
    rw->_numPdpAsserters = 1;
    rw->_pid800EValue = parameter->peerHostEpoch;
    rw->_pdpAsserted[column] = 1;
    // A value already set in the record is kept; the manager's property supplies it only while the
    // field is 0.
    if (rw->_endpointDiscoveryEnabled == 0) rw->_endpointDiscoveryEnabled = manager->property.enableEndpointDiscovery;
    changed = true;
  }
  // Stored after the comparisons above, which need the values of the previous assertion.
  rw->_builtinEndpointMask = parameter->builtinEndpointMask;
  rw->_hasIdentityToken = hasIdentityToken(parameter) ? 1 : 0;
  rw->_pendingAuthentication = pending;
  // An offer that failed last time is made again, whatever changed.
  const bool reoffer = rw->_edpOfferFailed[column] != 0;

  if (!DISCPluginManager_updateRemoteParticipantRW(manager, rw, &data)) {
    DISC_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "copy participant data");
    if (isNew) {
      // Nothing was told of it yet: the record goes, so that the next announcement starts afresh.
      rw->_assertSerial = 0;
      REDACursor_finishReadWriteArea(cursor.get());
      if (!REDACursor_removeRecord(cursor.get(), nullptr, nullptr)) {
        DISC_logError(SUB, METHOD, &DISCLog_REMOVE_RECORD_FAILURE_s, TABLE);
      }
    }
    return 0;
  }

  // Taken from the record and not from the argument, so listeners can also get information that an
  // earlier call supplied.
  const DISCParticipantSourceInfo *info = DISCRemoteParticipantRW_sourceInfo(rw);
  if (changed || reoffer) {
    if (!REDACursor_unfreezeReadWriteArea(cursor.get())) {
      DISC_logError(SUB, METHOD, &DISCLog_UNFREEZE_FAILURE_s, TABLE);
      return 0;
    }
  }
  // Three cases follow. Moved locators give the participant plug-ins the changed callback with old
  // and new data; another change activates their listeners; a mere repeat of a failed offer skips
  // them and goes straight to the endpoint plug-ins. An unchanged announcement with no failed
  // offer calls no listener.
  if (changed && locatorsChanged) {
    PRESParticipantParameter previousParameter{};
    DISCBuiltinTopicParticipantData previous{};
    previous.parameter = &previousParameter;
    // Apart from the two locator lists, the previous data holds default values, and its GUID is
    // zero. A listener must identify the participant by the new data and can compare nothing but
    // the metatraffic locators.
    DISCBuiltinTopicParticipantDataPluginSupport_setDefaultParameterValues(&previous);
    previous.guid = MIGRtpsGuid{{0, 0, 0}, 0};
    if (!PRESLocatorQosPolicy_copy(&previousParameter.metatrafficUnicastLocators, &oldUnicast)) {
      DISC_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "copy metatrafficUnicastLocator");
      return 0;
    }
    if (!PRESLocatorQosPolicy_copy(&previousParameter.metatrafficMulticastLocators, &oldMulticast)) {
      DISC_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "copy metatrafficMulticastLocator");
      return 0;
    }
    // Goes through the manager's participant plug-ins, including the one that made this call;
    // those without a listener or without this callback are passed over.
    for (int32_t i = 0; i < DISCPluginManager_pdpCount(manager); ++i) {
      DISCParticipantDiscoveryPlugin *pdp = &manager->_pdpPlugins[i];
      if (pdp->listener == nullptr || pdp->listener->onAfterRemoteParticipantChanged == nullptr) continue;
      pdp->listener->onAfterRemoteParticipantChanged(pdp->listener, pdp, &data, &previous, discoveredBy,
                                                     &pdp->_parent.listenerStorage, worker);
    }
  } else if (changed) {
    if (!DISCPluginManager_activatePdpListenersForRemoteParticipant(manager, &data, info, worker)) {
      DISC_logError(SUB, METHOD, &DISCLog_ACTIVATE_LISTENERS_FAILURE_s, "pdp");
      return 0;
    }
  }
  // Runs after the participant plug-ins have been told, so endpoint discovery starts from a
  // participant they already know.
  if (changed || reoffer) {
    if (!DISCPluginManager_activateEdpListenersForRemoteParticipant(manager, me, rw, &data, info, &report.reception,
                                                                    worker)) {
      DISC_logError(SUB, METHOD, &DISCLog_ACTIVATE_LISTENERS_FAILURE_s, "edp");
      return 0;
    }
  }

  // A record is listed at most once per plug-in, under the first cookie given. A later assertion
  // with a different cookie leaves the entry where it is.
  if (cookieHandle != nullptr && rw->_pdpAssertedEntity[column] == nullptr) {
    DISCCookieAssertedEntity *entity = nullptr;
    if (!DISCPluginManager_addToCookie(manager, nullptr, &entity, manager->cookieCursorPerWorker[0], &me->_parent,
                                       cookieHandle, DISC_BUILTIN_TOPIC_KIND_PARTICIPANT, &recordWR, worker)) {
      DISC_logError(SUB, METHOD, &COOKIE_ASSERT_FAILURE_s, guidText);
      return 0;
    }
    rw->_pdpAssertedEntity[column] = entity;
  }
  if (ignored != nullptr) *ignored = 0;
  return 1;
}

// Returns 1 when the sample may be accepted. The answer is settled here if signatures are not
// required or the sample carries the local mark; otherwise the presentation participant decides.
int DISCParticipantDiscoveryPlugin_verifyRemoteParticipantDiscoverySampleSignatureI(
    DISCParticipantDiscoveryPlugin *me, const MIGRtpsGuid *guid, const PRESSampleHash *sampleHash,
    const PRESSampleSignature *signature, int32_t sampleKind, REDAWorker *worker) {
  static const char *const METHOD = "DISCParticipantDiscoveryPlugin_verifyRemoteParticipantDiscoverySampleSignatureI";
  DISC_precondition(SUB, METHOD, me == nullptr, "me == NULL", return 0);
  DISC_precondition(SUB, METHOD, guid == nullptr, "guid == NULL", return 0);
  DISC_precondition(SUB, METHOD, sampleHash == nullptr, "sampleHash == NULL", return 0);
  DISC_precondition(SUB, METHOD, worker == nullptr, "worker == NULL", return 0);
  DISCPluginManager *manager = me->_parent.manager;
  DISC_precondition(SUB, METHOD, manager == nullptr, "manager == NULL", return 0);
  if (!manager->participantDiscoverySampleSignatureRequired) return 1;
  // A not-alive sample the reader stored without a signature carries the store's mark.
  if (signature != nullptr && signature->localState != 0) return 1;
  const int32_t flags = sampleKind == DISC_SAMPLE_KIND_DISPOSED       ? 3
                        : sampleKind == DISC_SAMPLE_KIND_UNREGISTERED ? 2
                                                                      : 0;
  // A null signature is not refused above but passed on, so its outcome too is the presentation
  // participant's decision. The flags let that decision tell disposed and unregistered samples
  // from the others.
  return PRESParticipant_verifyRemoteParticipantDiscoverySampleSignatureI(manager->_participant, &guid->prefix,
                                                                          signature, flags, sampleHash, worker);
}

int DISCParticipantDiscoveryPlugin_assertCookie(DISCParticipantDiscoveryPlugin *me, int *failReason,
                                                DISCCookieHandle *cookieHandle, const void *cookieValue,
                                                REDAWorker *worker) {
  static const char *const METHOD = "DISCParticipantDiscoveryPlugin_assertCookie";
  // Only me is checked here, because it is needed to reach the manager. When it is null,
  // failReason and the handle stay untouched.
  DISC_precondition(SUB, METHOD, me == nullptr, "me == NULL", return 0);
  DISCPluginManager *manager = me->_parent.manager;
  // Uses cookie cursor 0, the same one the assertion uses to list a record under a cookie. The
  // value is read through a listener storage type, so cookieValue must point to a complete one and
  // not to a shorter buffer.
  return DISCPluginManager_assertCookie(manager, failReason, cookieHandle, manager->cookieCursorPerWorker[0],
                                        &me->_parent,
                                        static_cast<const QEXEventGeneratorListenerStorage *>(cookieValue), worker);
}

int DISCParticipantDiscoveryPlugin_removeCookie(DISCParticipantDiscoveryPlugin *me, int *failReason,
                                                DISCCookieHandle *cookieHandle, REDAWorker *worker) {
  static const char *const METHOD = "DISCParticipantDiscoveryPlugin_removeCookie";
  DISC_precondition(SUB, METHOD, me == nullptr, "me == NULL", return 0);
  DISCPluginManager *manager = me->_parent.manager;
  // The plug-in is passed along with the handle, so the manager knows on whose behalf the cookie
  // is to be removed.
  return DISCPluginManager_removeCookie(manager, failReason, manager->cookieCursorPerWorker[0], &me->_parent,
                                        cookieHandle, worker);
}

int DISCParticipantDiscoveryPlugin_removeCookieByValue(DISCParticipantDiscoveryPlugin *me, int *failReason,
                                                       const void *cookieValue, REDAWorker *worker) {
  static const char *const METHOD = "DISCParticipantDiscoveryPlugin_removeCookieByValue";
  DISC_precondition(SUB, METHOD, me == nullptr, "me == NULL", return 0);
  DISCPluginManager *manager = me->_parent.manager;
  // For a caller that has the cookie's value but no handle. The value must have the same layout as
  // the one given to assertCookie.
  return DISCPluginManager_removeCookieByValue(manager, failReason, manager->cookieCursorPerWorker[0], &me->_parent,
                                               static_cast<const QEXEventGeneratorListenerStorage *>(cookieValue),
                                               worker);
}

int32_t DISCParticipantDiscoveryPlugin_getDomainId(DISCParticipantDiscoveryPlugin *me) {
  // The -1 returned for a null plug-in is also the announced domain that the assertion does not
  // treat as foreign, so callers should not pass it on as a real domain.
  DISC_precondition(SUB, "DISCParticipantDiscoveryPlugin_getDomainId", me == nullptr, "me == NULL", return -1);
  return me->_parent.manager->property.domainId;
}

PRESParticipant *DISCParticipantDiscoveryPlugin_getParticipant(DISCParticipantDiscoveryPlugin *me) {
  DISC_precondition(SUB, "DISCParticipantDiscoveryPlugin_getParticipant", me == nullptr, "me == NULL",
                    return nullptr);
  // Hands out the manager's own pointer; the caller does not become its owner.
  return me->_parent.manager->_participant;
}

REDAExclusiveArea *DISCParticipantDiscoveryPlugin_getTableEa(DISCParticipantDiscoveryPlugin *me) {
  DISC_precondition(SUB, "DISCParticipantDiscoveryPlugin_getTableEa", me == nullptr, "me == NULL", return nullptr);
  // This is the area given to the table when the assertion makes or opens a record.
  return me->_parent.manager->tableEA;
}

void *DISCParticipantDiscoveryPlugin_getUserData(DISCParticipantDiscoveryPlugin *me) {
  DISC_precondition(SUB, "DISCParticipantDiscoveryPlugin_getUserData", me == nullptr, "me == NULL", return nullptr);
  // A plain read without a lock. If one thread sets the slot and another reads it, the callers
  // have to provide the ordering.
  return me->_parent.userData;
}

void DISCParticipantDiscoveryPlugin_setUserData(DISCParticipantDiscoveryPlugin *me, void *userData) {
  DISC_precondition(SUB, "DISCParticipantDiscoveryPlugin_setUserData", me == nullptr, "me == NULL", return);
  // Overwrites the pointer without releasing the previous one, so whoever stored that remains
  // responsible for it.
  me->_parent.userData = userData;
}
