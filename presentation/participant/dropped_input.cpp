#include "presentation/participant/dropped_input.h"

#include "presentation/collator/reader_collator.h"
#include "presentation/participant/participant_core.h"
#include "presentation/pres_log.h"

const QEXLogMessage PRESLog_DROPPED_SAMPLE_XXXXXss = {
    QEXLog_makeId(QEXLog_MODULE_PRES, 1, 0x0E0),
    "dropped DATA of writer 0x%08X,0x%08X,0x%08X,0x%08X for reader 0x%08X: %s%s\n"};

const QEXLogMessage PRESLog_REMOTE_PARTICIPANT_REFUSED_xxxds = {
    QEXLog_makeId(QEXLog_MODULE_PRES, 1, 0x0E1),
    "refused remote participant host=0x%08x, app=0x%08x, instance=0x%08x: the remote participant table holds its "
    "maximum of %d%s\n"};

const QEXLogMessage PRESLog_LIMIT_LOSS_XXXXdss = {
    QEXLog_makeId(QEXLog_MODULE_PRES, 1, 0x0E2),
    "reliable writer 0x%08X,0x%08X,0x%08X,0x%08X: %d sample%s given up after reception: %s (later ones of this "
    "writer are counted as rejected only)\n"};

QEXLogRate *PRESParticipant_getDroppedInputRate(PRESParticipant *me, const void *kind) {
  return QEXLogRateTable_find(&me->droppedInputLog, kind);
}

void PRESParticipant_logDroppedSample(PRESParticipant *me, const MIGRtpsGuid *writerGuid, uint32_t readerObjectId,
                                      const char *fault, const QEXNtpTime *now, const char *method) {
  if (me == nullptr || writerGuid == nullptr || fault == nullptr || now == nullptr) return;
  QEXLog_emitRateLimited(PRESParticipant_getDroppedInputRate(me, fault), now, PRESLog_g_module,
                         PRESLog_SUBMODULE_PS_SERVICE, QEXLog_LEVEL_ERROR, method, &PRESLog_DROPPED_SAMPLE_XXXXXss,
                         writerGuid->prefix.hostId, writerGuid->prefix.appId, writerGuid->prefix.instanceId,
                         writerGuid->objectId, readerObjectId, fault);
}

const char *PRESParticipant_rejectedReasonText(int32_t rejectedReason) {
  switch (rejectedReason) {
    case 0:
      return nullptr;
    case PRES_SAMPLE_REJECTED_BY_INSTANCES_LIMIT:
      return "the reader holds its maximum of instances";
    case PRES_SAMPLE_REJECTED_BY_SAMPLES_LIMIT:
      return "the reader holds its maximum of samples";
    case PRES_SAMPLE_REJECTED_BY_SAMPLES_PER_INSTANCE_LIMIT:
      return "the instance holds its maximum of samples";
    case PRES_SAMPLE_REJECTED_BY_REMOTE_WRITERS_PER_INSTANCE_LIMIT:
      return "the instance has its maximum of writers";
    case PRES_SAMPLE_REJECTED_BY_SAMPLES_PER_REMOTE_WRITER_LIMIT:
      return "the writer holds its maximum of samples in the reader";
    case PRES_SAMPLE_REJECTED_BY_REMOTE_VIRTUAL_WRITERS_LIMIT:
      return "the reader has its maximum of virtual writers";
    case PRES_SAMPLE_REJECTED_BY_VIRTUAL_SAMPLE_LIMIT:
      return "the reader holds its maximum of virtual samples";
    default:
      return "a resource limit of the reader";
  }
}

void PRESParticipant_logRefusedRemoteParticipant(PRESParticipant *me, const MIGRtpsGuidPrefix *prefix, int32_t limit,
                                                 const char *method) {
  if (me == nullptr || prefix == nullptr) return;
  QEXNtpTime now = {0, 0};
  if (me->clock != nullptr) me->clock->getTime(me->clock, &now);
  QEXLog_emitRateLimited(PRESParticipant_getDroppedInputRate(me, &PRESLog_REMOTE_PARTICIPANT_REFUSED_xxxds), &now,
                         PRESLog_g_module, PRESLog_SUBMODULE_PARTICIPANT, QEXLog_LEVEL_ERROR, method,
                         &PRESLog_REMOTE_PARTICIPANT_REFUSED_xxxds, prefix->hostId, prefix->appId, prefix->instanceId,
                         limit);
}

void PRESReaderStore_logLimitLoss(int32_t *logged, const MIGRtpsGuid *writerGuid, int32_t count,
                                  int32_t rejectedReason, uint32_t submodule, const char *method) {
  if (logged == nullptr || writerGuid == nullptr || *logged || count <= 0) return;
  *logged = 1;
  const char *limit = PRESParticipant_rejectedReasonText(rejectedReason);
  PRES_logError(submodule, method, &PRESLog_LIMIT_LOSS_XXXXdss, writerGuid->prefix.hostId, writerGuid->prefix.appId,
                writerGuid->prefix.instanceId, writerGuid->objectId, count, count == 1 ? "" : "s",
                limit != nullptr ? limit : "a resource limit of the reader");
}
