// The match statuses of local endpoints.
#include "presentation/service/status/match_status.h"

#include "presentation/participant/topics/topic.h"
#include "presentation/reader/reader_record.h"
#include "presentation/service/status/listener_dispatch.h"
#include "presentation/writer/writer_record.h"

namespace {

constexpr PRESStatusKind LIVELINESS_CHANGED = 0x10;
constexpr PRESStatusKind SUBSCRIPTION_MATCHED = 0x4000;
constexpr PRESStatusKind RELIABLE_READER_ACTIVITY_CHANGED = 0x800;
constexpr PRESStatusKind PUBLICATION_MATCHED = 0x2000;

// The counters of a match status for a match that became active (kind 0) or went (kinds 2, 4).
template <typename S>
void updateMatchCounts(S *status, PRESInstanceHandle *lastHandle, const MIGRtpsGuid *remoteGuid, int32_t kind) {
  if (kind == PRES_PS_SERVICE_MATCH_NEW_ACTIVE) {
    ++status->totalCount;
    ++status->totalCountChange;
    ++status->currentCount;
    if (status->currentCount > status->currentCountPeak) status->currentCountPeak = status->currentCount;
    ++status->currentCountChange;
  } else {
    --status->currentCount;
    --status->currentCountChange;
  }
  PRESTopic_guidToInstanceHandle(lastHandle, remoteGuid);
}

bool isRemoval(int32_t kind) {
  return kind == PRES_PS_SERVICE_MATCH_ACTIVE_DELETED || kind == PRES_PS_SERVICE_MATCH_INACTIVE_DROPPED;
}

}  // namespace

void PRESPsService_updateLivelinessChangedStatus(PRESLivelinessChangedStatus *status, const MIGRtpsGuid *remoteGuid,
                                                 int32_t kind) {
  switch (kind) {
    case PRES_PS_SERVICE_MATCH_BECAME_ACTIVE:
      --status->notAliveCount;
      --status->notAliveCountChange;
      [[fallthrough]];
    case PRES_PS_SERVICE_MATCH_NEW_ACTIVE:
      ++status->aliveCount;
      ++status->aliveCountChange;
      ++status->aliveTransitionsSinceLastRead;
      break;
    case PRES_PS_SERVICE_MATCH_ACTIVE_DELETED:
      --status->aliveCount;
      --status->aliveCountChange;
      break;
    case PRES_PS_SERVICE_MATCH_BECAME_INACTIVE:
      --status->aliveCount;
      --status->aliveCountChange;
      ++status->notAliveTransitionsSinceLastRead;
      ++status->notAliveCount;
      ++status->notAliveCountChange;
      break;
    case PRES_PS_SERVICE_MATCH_INACTIVE_DROPPED:
      --status->notAliveCount;
      --status->notAliveCountChange;
      break;
    default:
      return;
  }
  PRESTopic_guidToInstanceHandle(&status->lastHandle, remoteGuid);
}

void PRESPsService_updateLocalReaderMatchStatus(PRESPsService *service, PRESPsServiceReaderRW *rwReader,
                                                const MIGRtpsGuid *remoteWriterGuid, int32_t kind,
                                                REDAWorker *worker) {
  if (service == nullptr || rwReader == nullptr || remoteWriterGuid == nullptr) return;
  PRESSubscriptionMatchStatus &match = rwReader->statuses.subscriptionMatch;
  if (kind == PRES_PS_SERVICE_MATCH_NEW_ACTIVE) {
    updateMatchCounts(&match, &match.lastPublicationHandle, remoteWriterGuid, kind);
    PRESPsService_notifyReaderStatus(service, rwReader, SUBSCRIPTION_MATCHED, worker);
  }
  PRESPsService_updateLivelinessChangedStatus(&rwReader->statuses.livelinessChanged, remoteWriterGuid, kind);
  PRESPsService_notifyReaderStatus(service, rwReader, LIVELINESS_CHANGED, worker);
  if (isRemoval(kind)) {
    updateMatchCounts(&match, &match.lastPublicationHandle, remoteWriterGuid, kind);
    PRESPsService_notifyReaderStatus(service, rwReader, SUBSCRIPTION_MATCHED, worker);
  }
}

void PRESPsService_updateLocalWriterMatchStatus(PRESPsService *service, PRESPsServiceWriterRW *rwWriter,
                                                const MIGRtpsGuid *remoteReaderGuid, int updateActivity,
                                                int32_t kind, REDAWorker *worker) {
  if (service == nullptr || rwWriter == nullptr || remoteReaderGuid == nullptr) return;
  PRESPublicationMatchStatus &match = rwWriter->statuses.publicationMatch;
  if (kind == PRES_PS_SERVICE_MATCH_NEW_ACTIVE) {
    updateMatchCounts(&match, &match.lastSubscriptionHandle, remoteReaderGuid, kind);
    PRESPsService_notifyWriterStatus(service, rwWriter, PUBLICATION_MATCHED, worker);
  }
  if (updateActivity) {
    PRESPsService_updateLivelinessChangedStatus(&rwWriter->statuses.livelinessChanged, remoteReaderGuid, kind);
    PRESPsService_notifyWriterStatus(service, rwWriter, RELIABLE_READER_ACTIVITY_CHANGED, worker);
  }
  if (isRemoval(kind)) {
    updateMatchCounts(&match, &match.lastSubscriptionHandle, remoteReaderGuid, kind);
    PRESPsService_notifyWriterStatus(service, rwWriter, PUBLICATION_MATCHED, worker);
  }
}
