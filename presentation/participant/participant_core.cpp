/*
 * Supplies the property a participant starts from and answers small queries about a living one,
 * such as its session values, instance handle and enabled state. Drawing the nonce touches no
 * participant: the drawn value has to be stored in sessionNonce before the getter can return it.
 * The queries take no lock; the epoch and the entity state are atomics, the rest are plain reads.
 */
#include "presentation/participant/participant_core.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "presentation/pres_log.h"

namespace {
// The increment of -1 leaves the step to the pool, so growth(8, 1024) starts at 8 entries and
// stops at 1024.
constexpr REDAFastBufferPoolGrowthProperty growth(int32_t initial, int32_t maximal) { return {initial, maximal, -1}; }
}  // namespace

void PRESParticipantProperty_getDefault(PRESParticipantProperty *p) {
  // Must come first, since it would wipe anything set earlier. Fields not assigned below keep
  // zero, for example securityEnabled and the user object sizes, so a new field needs a line here
  // only if its default is not zero.
  std::memset(static_cast<void *>(p), 0, sizeof *p);
  PRESParticipantParameter &d = p->parameter;
  d.protocolVersion = 0x0201;
  d.vendorId = 0x0F01;
  // This is the lease the participant announces for itself; the one-hour cap below applies to what
  // peers announce.
  d.participantLivelinessLeaseDuration = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
  d.productVersion = {0, 0, '0', 0};
  d.pluginPromiscuityKind = 1;
  d.locatorReachabilityLeaseDuration = {60, 0};
  p->remoteParticipantPurgeEnabled = 1;
  p->maxLivelinessLossDetectionPeriod = {100, 0};
  p->remoteParticipantLeaseDurationMax = {3600, 0};
  COMMENDActiveFacadeProperty_getDefault(&p->facadeProperty);
  // What the participant's default resource limits give.
  p->asynchronousPublication = {{128, -1, -1}, {64, -1, -1}, {160, -1, -1}, {64, -1, -1},
                                {4, -1, -1},   {4, -1, -1},  {{64, -1, -1}, 64}};
  p->autoenableCreatedEntities = 1;
  // Of these tables only the local topics (1024) and the remote participants (4096) have a
  // ceiling.
  p->stringTable = {growth(8, -1), 1};
  p->flowControllerTable = {growth(4, -1), 1};
  p->typeObjectTable = {growth(8, -1), 1};
  p->localTypeTable = {growth(8, -1), 1};
  p->localTopicTable = {growth(8, 1024), 1};
  p->topicTypeTable = {growth(8, -1), 1};
  p->contentFilteredTopicTable = {growth(4, -1), 1};
  p->contentFilterTypeTable = {growth(4, -1), 1};
  p->remoteParticipantTable = {growth(8, 4096), 1};
  p->ignoredEntityTable = {growth(8, -1), 1};
  p->ignoredLocatorTable = {growth(8, -1), 1};
  p->ignoredDeniedParticipantMax = 1024;
  p->participantUserDataMaxLength = 256;
  p->topicDataMaxLength = 256;
  p->typeCodeMaxSerializedLength = 1024;
  p->typeObjectMaxSerializedLength = 1024;
  p->serializedTypeObjectDynamicAllocationThreshold = 1024;
  p->typeObjectMaxDeserializedLength = 1024;
  p->deserializedTypeObjectDynamicAllocationThreshold = 1024;
  p->contentFilterPropertyMaxLength = 256;
  p->participantPropertyListMaxLength = 32;
  p->participantPropertyStringMaxLength = 1024;
  p->channelSeqMaxLength = 32;
  p->channelFilterExpressionMaxLength = 255;
  p->transportInfoListMaxLength = 12;
  p->typeSupportCdrPaddingKind = 2;
}

uint32_t PRESParticipant_drawSessionNonce() {
  // The nonce binds signed discovery data and the trusted state: it must not be guessable.
  for (;;) {
    uint32_t r = 0;
    // With flags 0 the call waits until the kernel's source is ready, and a signal may interrupt
    // that wait.
    const ssize_t n = getrandom(&r, sizeof r, 0);
    if (n == static_cast<ssize_t>(sizeof r)) {
      // Clearing the top bit keeps the value positive as an int32_t. A draw of 0x80000001 becomes
      // 1; 0x80000000 becomes 0, which is reserved for failure, so the loop draws again.
      r &= 0x7FFFFFFFu;
      if (r != 0) {
        return r;
      }
    } else if (n < 0 && errno != EINTR) {
      // An interrupted call or a short read goes round the loop again; any other error ends here.
      PRES_logError(PRESLog_SUBMODULE_PARTICIPANT, "PRESParticipant_drawSessionNonce", &QEX_LOG_ANY_FAILURE_s,
                    "getrandom");
      return 0;
    }
  }
}

uint32_t PRESParticipant_getSessionNonce(const PRESParticipant *me) { return me->sessionNonce; }

int32_t PRESParticipant_getSessionEpoch(PRESParticipant *me) {
  // fetch_add returns the old value, hence the + 1. Relaxed order is enough because the counter
  // publishes no other data.
  const uint64_t epoch = me->sessionEpoch.fetch_add(1, std::memory_order_relaxed) + 1;
  return static_cast<int32_t>(static_cast<uint32_t>(epoch));
}

void PRESParticipant_getInstanceHandle(const PRESParticipant *me, PRESTypePluginInstanceHandle *handle) {
  PRES_precondition(PRESLog_SUBMODULE_PARTICIPANT, "PRESParticipant_getInstanceHandle", me == nullptr || handle == nullptr,
                    "me == ((void *)0)", return);
  // The words are written most significant byte first whatever the host's byte order: a hostId of
  // 0x0A0B0C0D gives 0A 0B 0C 0D in bytes 0 to 3, and objectId fills bytes 12 to 15.
  const MIGRtpsGuid &g = me->_parent.guid;
  const uint32_t words[4] = {g.prefix.hostId, g.prefix.appId, g.prefix.instanceId, g.objectId};
  for (int w = 0; w < 4; ++w) {
    for (int b = 0; b < 4; ++b) {
      handle->keyHash[4 * w + b] = static_cast<unsigned char>(words[w] >> (24 - 8 * b));
    }
  }
  handle->length = 16;
  handle->isValid = 1;
}

uint32_t PRESParticipant_getStatusChanges(const PRESParticipant *me, REDAWorker *worker) {
  PRES_precondition(PRESLog_SUBMODULE_PARTICIPANT, "PRESParticipant_getStatusChanges", me == nullptr || worker == nullptr,
                    "me == ((void *)0) || worker == ((void *)0)", return 0);
  return 0;
}

void *PRESParticipant_getUserObject(const PRESParticipant *me) {
  PRES_precondition(PRESLog_SUBMODULE_PARTICIPANT, "PRESParticipant_getUserObject", me == nullptr, "me == ((void *)0)",
                    return nullptr);
  return me->_parent.userObject;
}

COMMENDFacade *PRESParticipant_getFacade(const PRESParticipant *me) { return me == nullptr ? nullptr : me->facade; }

int PRESParticipant_isEnabled(const PRESParticipant *me) {
  PRES_precondition(PRESLog_SUBMODULE_PARTICIPANT, "PRESParticipant_isEnabled", me == nullptr, "me == ((void *)0)",
                    return 0);
  // Acquire lets a caller that sees the enabled state also see what was written before a release
  // store of it.
  return me->_parent.state.load(std::memory_order_acquire) == PRES_ENTITY_STATE_ENABLED ? 1 : 0;
}
