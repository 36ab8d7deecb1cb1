// The compatibility predicates of matching: the type test, the requested/offered QoS tests and the
// protection test. They take no lock: the caller has the endpoint records open, and the type test
// reads the participant's tables through cursors.
#include "presentation/service/matching/endpoint_compatibility.h"

#include "platform/log.h"
#include "platform/ntp_nanoseconds.h"
#include "presentation/participant/participant_type_objects.h"
#include "presentation/participant/topics/participant_topic_types.h"
#include "presentation/pres_log.h"
#include "presentation/writer/ps_writer.h"

namespace {

// Decides whether a local and a remote endpoint may be matched. Types are compared by type object
// when both sides have one and by name otherwise. For QoS, each side is first reduced to the same
// flat view, so one routine can test a writer view against a reader view whichever of them is
// local. That routine runs its checks to the end, records the failed policies in the caller's
// status and finishes with the protection test, which can also be called on its own. Results are 1
// for compatible and 0 for incompatible, and a failed precondition also gives 0.
constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr uint32_t M = QEXLog_MODULE_PRES;

// The suffix of each message name spells the argument kinds of its format in order, here four
// strings. A changed format needs the same change in the arguments at its call.
const QEXLogMessage TYPE_NAME_MISMATCH_ssss = {
    QEXLog_makeId(M, 8, 0xD01),
    "%s: type names for topic '%s' do not match ('%s', '%s') and type information is not available\n"};
const QEXLogMessage INCOMPATIBLE_RELIABILITY_dd = {QEXLog_makeId(M, 8, 0xD02),
                                                   "incompatible reliability: writer %d reader %d\n"};
const QEXLogMessage INCOMPATIBLE_ACK_KIND_dd = {
    QEXLog_makeId(M, 8, 0xD03), "incompatible reliability acknowledgement kind: writer %d reader %d\n"};
const QEXLogMessage INCOMPATIBLE_OWNERSHIP_dd = {QEXLog_makeId(M, 8, 0xD04),
                                                 "incompatible ownership: writer %d reader %d\n"};
const QEXLogMessage INCOMPATIBLE_PRESENTATION_dddddd = {
    QEXLog_makeId(M, 8, 0xD05), "incompatible presentation: writer %d %d %d reader %d %d %d\n"};
const QEXLogMessage INCOMPATIBLE_LIVELINESS_dxxdxx = {
    QEXLog_makeId(M, 8, 0xD06), "incompatible liveliness: writer %d %x %x reader %d %x %x\n"};
const QEXLogMessage INCOMPATIBLE_DURABILITY_dd = {QEXLog_makeId(M, 8, 0xD07),
                                                  "incompatible durability: writer %d reader %d\n"};
const QEXLogMessage INCOMPATIBLE_DEADLINE_xxxx = {QEXLog_makeId(M, 8, 0xD08),
                                                  "incompatible deadline: writer %x %x reader %x %x\n"};
const QEXLogMessage INCOMPATIBLE_LATENCY_BUDGET_xxxx = {
    QEXLog_makeId(M, 8, 0xD09), "incompatible latency budget duration: writer %x %x reader %x %x\n"};
const QEXLogMessage INCOMPATIBLE_DESTINATION_ORDER_dd = {
    QEXLog_makeId(M, 8, 0xD0A), "incompatible destination order kind: writer %d reader %d\n"};
// The first string completes the text after "security."; then each side gives the four words of
// its GUID in hexadecimal and its flag as 0 or 1.
const QEXLogMessage INCOMPATIBLE_SECURITY_sxxxxdxxxxd = {
    QEXLog_makeId(M, 8, 0xD0B), "incompatible security.%s: writer (%x,%x,%x,%x) %d reader (%x,%x,%x,%x) %d\n"};

// The values one side of a pair brings to the QoS and protection tests, whichever side is local.
struct CompatibilityView {
  // Compared by order: a writer value below the reader's fails, so 0 against 1 is refused and 1
  // against 0 passes.
  int32_t isReliable;
  // Only zero or nonzero matters to the check; two different nonzero kinds are compatible.
  int32_t ackKind;
  int32_t ownershipKind;
  // On the reader's side this may be PRES_HIGHEST_OFFERED_PRESENTATION_QOS, which switches off the
  // comparison of scopes.
  int32_t accessScope;
  int32_t coherentAccess;
  int32_t orderedAccess;
  int32_t livelinessKind;
  QEXNtpTime leaseDuration;
  int32_t durabilityKind;
  QEXNtpTime deadline;
  QEXNtpTime latencyBudget;
  int32_t destinationOrderKind;
  uint32_t attributeMask;
  // Points into the caller's data and is not copied, so a view must not outlive the call that
  // built it. It must not be null, because the protection test answers 0 for a null GUID.
  const MIGRtpsGuid *guid;
};

// A local writer's or reader's values: both records name them alike, with the endpoint's GUID and
// attribute mask in the endpoint object.
template <typename RW>
CompatibilityView viewOfLocal(const RW *rw) {
  // The values are matched to the fields by position. Many neighbours are int32_t, so two swapped
  // lines would still compile and quietly compare the wrong policies. The endpoint object is read
  // here without a test; both callers check it first.
  return {rw->_isReliable,
          rw->_ackMode,
          rw->_ownershipKind,
          rw->_groupAccessScope,
          rw->_groupCoherentAccess,
          rw->_groupOrderedAccess,
          rw->_liveliness.kind,
          rw->_liveliness.leaseDuration,
          rw->_durability.kind,
          rw->_deadline,
          rw->_latencyBudget,
          rw->_destinationOrder.kind,
          rw->_endpoint->security.attributes.endpointSecurityAttributes,
          &rw->_endpoint->_parent.parent.guid};
}

// A remote endpoint's values: the fixed ones from its read-only area, deadline and latency budget
// (which may change while it lives) from its read-write area.
template <typename RO, typename RW>
CompatibilityView viewOfRemote(const MIGRtpsGuid *guid, const RO *ro, const RW *rw) {
  // Keeps the same positional order as the local view. The lease duration comes from the read-only
  // area, unlike the deadline and the latency budget, which are the two values taken from rw.
  return {ro->isReliable,
          ro->acknowledgmentKind,
          ro->ownershipQosPolicy.kind,
          ro->presentationQosPolicy.accessScope,
          ro->presentationQosPolicy.coherentAccess,
          ro->presentationQosPolicy.orderedAccess,
          ro->livelinessQosPolicy.kind,
          ro->livelinessQosPolicy.leaseDuration,
          ro->durabilityQosPolicy.kind,
          rw->deadlineQosPolicy,
          rw->latencyBudgetQosPolicy,
          ro->destinationOrderQosPolicy.kind,
          ro->securityAttributes,
          guid};
}

// The entry is an index into the policies array, while policyId is the identifier kept for the
// user of the status. Each call overwrites lastPolicyId, so when reliability and deadline both
// fail, the deadline is the one left there, because it is checked later.
void countIncompatibility(PRESIncompatibleQosStatus *status, PRESIncompatibleQosEntry entry, int32_t policyId) {
  status->lastPolicyId = policyId;
  ++status->policies[entry].count;
}

// The nine QoS checks, every one of them, then the protection test; the status counts what failed.
int checkPair(PRESIncompatibleQosStatus *status, const CompatibilityView &w, const CompatibilityView &r,
              const char *method) {
  // Cleared by any failure and never set again. No check returns early, so one call logs and
  // counts all the mismatches of a pair.
  int compatible = 1;
  auto fail = [&](PRESIncompatibleQosEntry entry, int32_t policyId) {
    countIncompatibility(status, entry, policyId);
    compatible = 0;
  };
  if (w.isReliable < r.isReliable) {
    PRES_logWarning(SUB, method, &INCOMPATIBLE_RELIABILITY_dd, w.isReliable, r.isReliable);
    fail(PRES_INCOMPATIBLE_QOS_ENTRY_RELIABILITY, PRES_RELIABILITY_QOS_POLICY_ID);
  }
  // Counted under reliability as well. A writer with values 0 and 0 against a reader with 1 and 1
  // therefore raises the reliability count by two, while the total rises by one.
  if (w.ackKind == 0 && r.ackKind != 0) {
    PRES_logWarning(SUB, method, &INCOMPATIBLE_ACK_KIND_dd, w.ackKind, r.ackKind);
    fail(PRES_INCOMPATIBLE_QOS_ENTRY_RELIABILITY, PRES_RELIABILITY_QOS_POLICY_ID);
  }
  // The only QoS check that asks for equality: a difference in either direction is refused.
  if (w.ownershipKind != r.ownershipKind) {
    PRES_logWarning(SUB, method, &INCOMPATIBLE_OWNERSHIP_dd, w.ownershipKind, r.ownershipKind);
    fail(PRES_INCOMPATIBLE_QOS_ENTRY_OWNERSHIP, PRES_OWNERSHIP_QOS_POLICY_ID);
  }
  // Three conditions share one failure, so the policy is counted once even if all of them fail. A
  // reader that takes the highest offered scope skips only the scope comparison; if it also has
  // coherentAccess 1 and the writer has 0, the pair is still refused.
  if ((r.accessScope != PRES_HIGHEST_OFFERED_PRESENTATION_QOS && w.accessScope < r.accessScope) ||
      (r.coherentAccess == 1 && w.coherentAccess == 0) || (r.orderedAccess == 1 && w.orderedAccess == 0)) {
    PRES_logWarning(SUB, method, &INCOMPATIBLE_PRESENTATION_dddddd, w.accessScope, w.coherentAccess, w.orderedAccess,
                    r.accessScope, r.coherentAccess, r.orderedAccess);
    fail(PRES_INCOMPATIBLE_QOS_ENTRY_PRESENTATION, PRES_PRESENTATION_QOS_POLICY_ID);
  }
  // The two halves run in opposite directions: the writer's kind must be at least the reader's,
  // but its lease must be no longer. A writer lease of 10 s against a reader lease of 5 s fails,
  // while 5 s against 5 s passes.
  if (w.livelinessKind < r.livelinessKind || QEXNtpTime_compareDuration(w.leaseDuration, r.leaseDuration) > 0) {
    PRES_logWarning(SUB, method, &INCOMPATIBLE_LIVELINESS_dxxdxx, w.livelinessKind, w.leaseDuration.sec,
                    w.leaseDuration.frac, r.livelinessKind, r.leaseDuration.sec, r.leaseDuration.frac);
    fail(PRES_INCOMPATIBLE_QOS_ENTRY_LIVELINESS, PRES_LIVELINESS_QOS_POLICY_ID);
  }
  // The offered kind must reach the requested one; an equal or higher writer kind passes.
  if (w.durabilityKind < r.durabilityKind) {
    PRES_logWarning(SUB, method, &INCOMPATIBLE_DURABILITY_dd, w.durabilityKind, r.durabilityKind);
    fail(PRES_INCOMPATIBLE_QOS_ENTRY_DURABILITY, PRES_DURABILITY_QOS_POLICY_ID);
  }
  // The writer's period may not be longer than the one the reader asks for: 2 s offered against 1
  // s requested fails, and 1 s against 2 s passes.
  if (QEXNtpTime_compareDuration(w.deadline, r.deadline) > 0) {
    PRES_logWarning(SUB, method, &INCOMPATIBLE_DEADLINE_xxxx, w.deadline.sec, w.deadline.frac, r.deadline.sec,
                    r.deadline.frac);
    fail(PRES_INCOMPATIBLE_QOS_ENTRY_DEADLINE, PRES_DEADLINE_QOS_POLICY_ID);
  }
  // Same direction as the deadline: the smaller offered duration satisfies the larger requested
  // one.
  if (QEXNtpTime_compareDuration(w.latencyBudget, r.latencyBudget) > 0) {
    PRES_logWarning(SUB, method, &INCOMPATIBLE_LATENCY_BUDGET_xxxx, w.latencyBudget.sec, w.latencyBudget.frac,
                    r.latencyBudget.sec, r.latencyBudget.frac);
    fail(PRES_INCOMPATIBLE_QOS_ENTRY_LATENCY_BUDGET, PRES_LATENCYBUDGET_QOS_POLICY_ID);
  }
  // Ordered like durability, so a writer kind above the reader's is accepted.
  if (w.destinationOrderKind < r.destinationOrderKind) {
    PRES_logWarning(SUB, method, &INCOMPATIBLE_DESTINATION_ORDER_dd, w.destinationOrderKind, r.destinationOrderKind);
    fail(PRES_INCOMPATIBLE_QOS_ENTRY_DESTINATION_ORDER, PRES_DESTINATIONORDER_QOS_POLICY_ID);
  }
  // A protection refusal makes the pair incompatible without naming a policy.
  if (!PRESPsService_isProtectionCompatible(w.attributeMask, r.attributeMask, w.guid, r.guid, method)) {
    compatible = 0;
  }
  // The totals count refused pairs, not failed policies: three failed checks still add one to
  // each. After a refusal by protection alone the totals rise while lastPolicyId and the policy
  // counts keep their earlier values.
  if (!compatible) {
    ++status->totalCount;
    ++status->totalCountChange;
  }
  return compatible;
}

// Reads both GUIDs without a null test, so it may be called only after the preconditions of the
// protection test have passed.
void logProtectionRefusal(const char *method, const char *what, const MIGRtpsGuid *w, int writerFlag,
                          const MIGRtpsGuid *r, int readerFlag) {
  PRES_logWarning(SUB, method, &INCOMPATIBLE_SECURITY_sxxxxdxxxxd, what, w->prefix.hostId, w->prefix.appId,
                  w->prefix.instanceId, w->objectId, writerFlag, r->prefix.hostId, r->prefix.appId,
                  r->prefix.instanceId, r->objectId, readerFlag);
}

}  // namespace

// Chooses one of two comparisons and returns its result. The cursors are handed on as they come,
// with no null check here, and localTopicWR is checked for null but takes no part in the decision.
int PRESPsService_matchTopics(PRESPsService *me, const REDAWeakReference *remoteTopicTypeWR,
                              const REDAWeakReference *remoteTypeObjectWR,
                              const REDAWeakReference *localTopicTypeWR,
                              const REDAWeakReference *localTypeObjectWR, const REDAWeakReference *localTopicWR,
                              int32_t typeConsistencyKind,
                              const QEXCdrTypeObjectAssignabilityProperty *assignabilityProperty, int localIsReader,
                              REDACursor *topicTypeCursor, REDACursor *typeObjectCursor, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_matchTopics";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, remoteTopicTypeWR == nullptr, "remoteTopicTypeWR == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, remoteTypeObjectWR == nullptr, "remoteTypeObjectWR == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, localTopicTypeWR == nullptr, "localTopicTypeWR == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, localTypeObjectWR == nullptr, "localTypeObjectWR == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, localTopicWR == nullptr, "localTopicWR == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, assignabilityProperty == nullptr, "assignabilityProperty == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return 0);
  // Must follow the test of me, which it reads through.
  PRES_precondition(SUB, METHOD, me->_participant == nullptr, "me->_participant == ((void *)0)", return 0);

  // Both sides must have a type object. If just one of them does, there is nothing to compare it
  // with and the decision falls to the type names.
  if (!PRESParticipant_isNullTypeObjectWR(remoteTypeObjectWR) &&
      !PRESParticipant_isNullTypeObjectWR(localTypeObjectWR)) {
    // The reader's type first: it must take what the writer sends.
    const REDAWeakReference *readerType = localIsReader ? localTypeObjectWR : remoteTypeObjectWR;
    // The roles follow the data, not which side is local: with localIsReader 1 the local type is
    // the reader's and the remote type the writer's, and with 0 they change places. Swapping them
    // would test assignability in the wrong direction.
    const REDAWeakReference *writerType = localIsReader ? remoteTypeObjectWR : localTypeObjectWR;
    // This answer is final: the type names are not consulted afterwards, so neither equal nor
    // different names can change it. Any nonzero consistency kind is passed on as 1.
    return PRESParticipant_compareTypeObjects(me->_participant, readerType, writerType,
                                              typeConsistencyKind != 0 ? 1 : 0, assignabilityProperty,
                                              typeObjectCursor, worker);
  }
  if (PRESParticipant_equalTypeName(me->_participant, remoteTopicTypeWR, localTopicTypeWR, topicTypeCursor, worker)) {
    return 1;
  }
  // Only reports the mismatch; the pair is refused whether or not the names can be read.
  PRESPsService_logTypeNameMismatch(me, remoteTopicTypeWR, localTopicTypeWR, topicTypeCursor, METHOD, worker);
  return 0;
}

// Fetches the names from the participant's topic type records just for the warning and returns
// nothing. Messages about the names carry methodName, so they appear under the caller's method,
// while a failed precondition is logged under this one.
void PRESPsService_logTypeNameMismatch(PRESPsService *me, const REDAWeakReference *remoteTopicTypeWR,
                                       const REDAWeakReference *localTopicTypeWR, REDACursor *topicTypeCursor,
                                       const char *methodName, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_logTypeNameMismatch";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return);
  PRES_precondition(SUB, METHOD, remoteTopicTypeWR == nullptr, "remoteTopicTypeWR == ((void *)0)", return);
  PRES_precondition(SUB, METHOD, localTopicTypeWR == nullptr, "localTopicTypeWR == ((void *)0)", return);
  PRES_precondition(SUB, METHOD, methodName == nullptr, "methodName == ((void *)0)", return);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return);
  // Tested before the names are copied, so no table is read when the warning would not be printed.
  if (!QEXLog_gate(&PRESLog_g_module, SUB, QEXLog_LEVEL_WARNING)) return;

  // The limit leaves out the terminator: each buffer has 256 characters and the copy is told 255.
  constexpr int32_t NAME_LENGTH_MAX = 255;
  char topicName[NAME_LENGTH_MAX + 1] = "";
  char localTypeName[NAME_LENGTH_MAX + 1] = "";
  char remoteTypeName[NAME_LENGTH_MAX + 1] = "";
  // The topic name is taken from the local record alone; the second call passes null and 0 in its
  // place. If the first copy fails, the second is not attempted.
  if (!PRESParticipant_copyStringsFromTopicType(me->_participant, topicName, NAME_LENGTH_MAX, localTypeName,
                                                NAME_LENGTH_MAX, nullptr, localTopicTypeWR, topicTypeCursor, worker) ||
      !PRESParticipant_copyStringsFromTopicType(me->_participant, nullptr, 0, remoteTypeName, NAME_LENGTH_MAX,
                                                nullptr, remoteTopicTypeWR, topicTypeCursor, worker)) {
    PRES_logError(SUB, methodName, &QEX_LOG_GET_FAILURE_s, "type name");
    return;
  }
  // methodName is given twice: once as the method of the log entry and once for the first %s of
  // the text.
  PRES_logWarning(SUB, methodName, &TYPE_NAME_MISMATCH_ssss, methodName, topicName, localTypeName, remoteTypeName);
}

// The local writer is the offering side, so its view goes first and the remote reader's second. A
// failed precondition returns 0 with the status untouched, whereas a real mismatch also raises the
// status totals.
int PRESPsService_isLocalWriterRemoteReaderCompatible(PRESOfferedIncompatibleQosStatus *offeredIncompatibleQosStatus,
                                                      const PRESPsServiceWriterRW *rwWriter,
                                                      const MIGRtpsGuid *remoteReaderGuid,
                                                      const PRESPsServiceRemoteReaderRO *roRemoteReader,
                                                      const PRESPsServiceRemoteReaderRW *rwRemoteReader) {
  const char *const METHOD = "PRESPsService_isLocalWriterRemoteReaderCompatible";
  PRES_precondition(SUB, METHOD, offeredIncompatibleQosStatus == nullptr,
                    "offeredIncompatibleQosStatus == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, rwWriter == nullptr, "rwWriter == ((void *)0)", return 0);
  // Needed because the local view takes the GUID and the attribute mask through the endpoint
  // object.
  PRES_precondition(SUB, METHOD, rwWriter->_endpoint == nullptr, "rwWriter->_endpoint == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, remoteReaderGuid == nullptr, "remoteReaderGuid == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, roRemoteReader == nullptr, "roRemoteReader == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, rwRemoteReader == nullptr, "rwRemoteReader == ((void *)0)", return 0);
  return checkPair(offeredIncompatibleQosStatus, viewOfLocal(rwWriter),
                   viewOfRemote(remoteReaderGuid, roRemoteReader, rwRemoteReader), METHOD);
}

// Mirrors the function above with the remote side as the writer: its view must still be the first
// argument, since most checks would give the opposite answer with the two exchanged. The failures
// go to the reader's requested status.
int PRESPsService_isRemoteWriterLocalReaderCompatible(
    PRESRequestedIncompatibleQosStatus *requestedIncompatibleQosStatus, const MIGRtpsGuid *remoteWriterGuid,
    const PRESPsServiceRemoteWriterRO *roRemoteWriter, const PRESPsServiceRemoteWriterRW *rwRemoteWriter,
    const PRESPsServiceReaderRW *rwReader) {
  const char *const METHOD = "PRESPsService_isRemoteWriterLocalReaderCompatible";
  PRES_precondition(SUB, METHOD, requestedIncompatibleQosStatus == nullptr,
                    "requestedIncompatibleQosStatus == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, remoteWriterGuid == nullptr, "remoteWriterGuid == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, roRemoteWriter == nullptr, "roRemoteWriter == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, rwRemoteWriter == nullptr, "rwRemoteWriter == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, rwReader == nullptr, "rwReader == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, rwReader->_endpoint == nullptr, "rwReader->_endpoint == ((void *)0)", return 0);
  return checkPair(requestedIncompatibleQosStatus, viewOfRemote(remoteWriterGuid, roRemoteWriter, rwRemoteWriter),
                   viewOfLocal(rwReader), METHOD);
}

// Works on the two masks alone; the GUIDs serve only the warnings. Payload protection must agree
// exactly, while the wider test that follows refuses in one direction only.
int PRESPsService_isProtectionCompatible(uint32_t writerAttributeMask, uint32_t readerAttributeMask,
                                         const MIGRtpsGuid *writerGuid, const MIGRtpsGuid *readerGuid,
                                         const char *methodName) {
  const char *const METHOD = "PRESPsService_isProtectionCompatible";
  PRES_precondition(SUB, METHOD, writerGuid == nullptr, "writerGuid == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, readerGuid == nullptr, "readerGuid == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, methodName == nullptr, "methodName == ((void *)0)", return 0);
  // One mask with this bit is enough to accept the pair, whatever other bits either side has, so
  // the test has to come first.
  if (((writerAttributeMask | readerAttributeMask) & PRES_ENDPOINT_SECURITY_ATTRIBUTES_UNSET) != 0) return 1;

  int compatible = 1;
  // Reduced to 0 or 1, both for the comparison and because the warning prints the flag as a
  // number.
  const int writerPayload = (writerAttributeMask & PRES_ENDPOINT_SECURITY_PAYLOAD_PROTECTED) != 0 ? 1 : 0;
  const int readerPayload = (readerAttributeMask & PRES_ENDPOINT_SECURITY_PAYLOAD_PROTECTED) != 0 ? 1 : 0;
  if (writerPayload != readerPayload) {
    logProtectionRefusal(methodName, "payload protection is incompatible", writerGuid, writerPayload, readerGuid,
                         readerPayload);
    // Does not return yet, so that the second test can log its own warning for the same pair.
    compatible = 0;
  }
  // A reader that protects its traffic refuses a writer that protects nothing; the reverse (a
  // writer protecting only its submessages for an unprotected reader) is allowed.
  const int writerProtected =
      (writerAttributeMask & PRES_ENDPOINT_SECURITY_SUBMESSAGE_OR_PAYLOAD_PROTECTED) != 0 ? 1 : 0;
  // Any one bit of the combined mask sets the flag. A reader protecting only submessages gets 1;
  // against a writer with no protection the payload flags agree at 0 and 0, and it is the next
  // test that refuses the pair.
  const int readerProtected =
      (readerAttributeMask & PRES_ENDPOINT_SECURITY_SUBMESSAGE_OR_PAYLOAD_PROTECTED) != 0 ? 1 : 0;
  if (!writerProtected && readerProtected) {
    logProtectionRefusal(methodName, "is submessage or payload protected", writerGuid, writerProtected, readerGuid,
                         readerProtected);
    return 0;
  }
  // Still 0 after a payload mismatch that passed the second test. With a payload-protecting writer
  // and an unprotected reader, the payload flags are 1 and 0, the one-way rule has no objection,
  // and the refusal comes from here.
  return compatible;
}
