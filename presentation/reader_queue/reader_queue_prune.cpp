// The unkeyed reader queue's deadline and exclusive ownership: one owner for the queue's single
// instance, the strongest active writer (the lowest GUID among equals), passed on when the owner
// misses the deadline.
#include "presentation/reader_queue/reader_queue_prune.h"

#include <climits>
#include <cstring>

#include "presentation/collator/reader_collator_internal.h"
#include "presentation/pres_log.h"
#include "presentation/reader_queue/reader_queue.h"
#include "rtps/guid.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr int32_t EXCLUSIVE_OWNERSHIP = 1;

bool isZeroGuid(const MIGRtpsGuid &g) { return MIGRtpsGuid_compare(&g, &GUID_UNKNOWN) == 0; }

void clearOwner(PRESPsReaderQueue *me) {
  std::memset(&me->_ownerGuid, 0, sizeof me->_ownerGuid);
  std::memset(&me->_ownerVirtualGuid, 0, sizeof me->_ownerVirtualGuid);
  me->_ownerStrength = INT_MIN;
}

// The ownership rule against the owner record: higher strength wins, then no owner, then the
// lower GUID word by word (the owner itself passes).
bool passesOwnershipRule(const PRESPsReaderQueue *me, const PRESPsReaderQueueRemoteWriterQueue *w) {
  if (w->ownershipStrength != me->_ownerStrength) return w->ownershipStrength > me->_ownerStrength;
  if (isZeroGuid(me->_ownerGuid)) return true;
  return MIGRtpsGuid_compare(&w->writerGuid, &me->_ownerGuid) <= 0;
}

}  // namespace

int PRESPsReaderQueue_shouldBeOwner(PRESPsReaderQueue *me, PRESPsReaderQueueRemoteWriterQueue *remoteWriterQueue) {
  const char *const METHOD = "PRESPsReaderQueue_shouldBeOwner";
  PRES_precondition(SUB, METHOD, me == nullptr || remoteWriterQueue == nullptr,
                    "me == ((void *)0) || remoteWriterQueue == ((void *)0)", return 0);
  return passesOwnershipRule(me, remoteWriterQueue) ? 1 : 0;
}

void PRESPsReaderQueue_recalculateOwnership(PRESPsReaderQueue *me, int excludeOwner) {
  const char *const METHOD = "PRESPsReaderQueue_recalculateOwnership";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return);
  MIGRtpsGuid excluded{};
  const bool exclude = excludeOwner == 1 && !isZeroGuid(me->_ownerGuid);
  if (exclude) excluded = me->_ownerGuid;
  clearOwner(me);
  for (PRESPsReaderQueueRemoteWriterQueue *w = me->_remoteWriterQueueChainFirst; w != nullptr; w = w->next) {
    if (exclude && MIGRtpsGuid_compare(&w->writerGuid, &excluded) == 0) {
      w->deadlineMissed = 1;
      continue;
    }
    if (!w->isActive || w->deadlineMissed || !passesOwnershipRule(me, w)) continue;
    me->_ownerGuid = w->writerGuid;
    me->_ownerVirtualGuid = w->virtualGuid;
    me->_ownerStrength = w->ownershipStrength;
  }
}

int PRESPsReaderQueue_checkDeadline(PRESPsReaderQueue *me, QEXNtpTime *nextDeadline, const QEXNtpTime *now) {
  const char *const METHOD = "PRESPsReaderQueue_checkDeadline";
  PRES_precondition(SUB, METHOD, me == nullptr || nextDeadline == nullptr || now == nullptr,
                    "me == ((void *)0) || nextDeadline == ((void *)0) || now == ((void *)0)", return 0);
  const QEXNtpTime &period = me->_property.deadlineQos.period;
  if (pres_collator::isInfinite(period)) {
    *nextDeadline = pres_collator::kInfinite;
    return 0;
  }
  *nextDeadline = pres_collator::addTime(me->_lastSampleTime, period);
  if (!me->_isEnabled || pres_collator::compareTime(*nextDeadline, *now) > 0) return 0;
  me->_lastSampleTime = *now;
  *nextDeadline = pres_collator::addTime(*now, period);
  if (me->_property.ownershipQos.kind == EXCLUSIVE_OWNERSHIP) PRESPsReaderQueue_recalculateOwnership(me, 1);
  return 1;
}
