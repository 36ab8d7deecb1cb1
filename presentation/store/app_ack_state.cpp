#include "presentation/store/app_ack_state.h"

#include "presentation/collator/collator_common.h"
#include "presentation/store/virtual_reader.h"
#include "presentation/store/virtual_writer.h"

namespace {

using List = PRESReaderQueueVirtualWriterList;
using VW = PRESReaderQueueVirtualWriter;
using PW = PRESReaderQueuePhysicalWriter;

bool waitsForConfirmation(const VW *vw) { return vw->awaitingConfirmationList._size > 0 && vw->waitingForAppAckConf; }

bool keepsDurableState(const PRESReaderQueueVirtualReader *virtualReader) {
  return virtualReader != nullptr && PRESReaderQueueVirtualReader_usesOdbc(virtualReader);
}

uint32_t countOf(REDASequenceNumberIntervalList *list) {
  const uint64_t n = REDASequenceNumberIntervalList_getSampleCount(list);
  return n > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(n);
}

// A new acknowledgement cycle: every physical writer that takes part announces it again and has
// to confirm it.
void startNewEpoch(VW *vw) {
  ++vw->epoch;
  REDAInlineList_removeAllNodesEA(&vw->awaitingConfirmationList);
  REDASkiplistNode *node = nullptr;
  REDASkiplist_gotoTopNode(&vw->physicalWriterList, &node);
  while (REDASkiplist_gotoNextNode(&vw->physicalWriterList, &node)) {
    PW *pw = static_cast<PW *>(node->userData);
    if (!pw->appAckFlag) {
      continue;
    }
    MIGRtpsAppAckPerVirtualWriter_addToParent(&pw->appAck);
    pw->appAck.epoch = vw->epoch;
    REDAInlineList_addNodeToBackEA(&vw->awaitingConfirmationList, &pw->awaitingConfirmationNode.node);
  }
}

void listAsUpdated(REDAInlineList *updateList, VW *vw) {
  REDAInlineList_assertNodeToBackEA(updateList, &vw->updateNode.node);
}

}  // namespace

VW *PRESReaderQueueVirtualWriter_fromUpdateNode(REDAInlineListNode *node) {
  return node == nullptr ? nullptr : reinterpret_cast<PRESReaderQueueVirtualWriterNode *>(node)->virtualWriter;
}

int PRESReaderQueueVirtualWriterList_assertReadSequenceNumber(List *self, VW *virtualWriter,
                                                              const REDASequenceNumber *vSn) {
  constexpr const char *METHOD = "PRESReaderQueueVirtualWriterList_assertReadSequenceNumber";
  PRES_COLLATOR_PRECONDITION(
      METHOD,
      self == nullptr || virtualWriter == nullptr || vSn == nullptr || !virtualWriter->appAckIntervalListInitialized ||
          virtualWriter->virtualWriterList != self,
      "self == ((void *)0) || virtualWriter == ((void *)0) || vSn == ((void *)0) || "
      "!virtualWriter->appAckIntervalListInitialized || virtualWriter->virtualWriterList != self",
      return 0);
  if (REDASequenceNumberIntervalList_assertSequenceNumberWithUserData(&virtualWriter->readSampleList, nullptr, vSn,
                                                                      nullptr, nullptr) == nullptr) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ADD_FAILURE_s, "read sequence number to interval list");
    return 0;
  }
  REDAInlineList_assertNodeToBackEA(&self->pendingAppAckList, &virtualWriter->_pendingAppAckListNode.node);
  return 1;
}

void PRESReaderQueueVirtualWriterList_deleteReadSequenceNumber(VW *virtualWriter, const REDASequenceNumber *vSn) {
  PRES_COLLATOR_PRECONDITION(
      "PRESReaderQueueVirtualWriterList_deleteReadSequenceNumber",
      virtualWriter == nullptr || vSn == nullptr || !virtualWriter->appAckIntervalListInitialized,
      "virtualWriter == ((void *)0) || vSn == ((void *)0) || "
      "!virtualWriter->appAckIntervalListInitialized",
      return );
  REDASequenceNumberIntervalList_deleteSequenceNumber(&virtualWriter->readSampleList, vSn);
}

int PRESReaderQueueVirtualWriterList_acknowledgeAllReadSamples(List *self, REDAInlineList *updateAppAckList,
                                                               PRESReaderQueueVirtualReader *virtualReader,
                                                               const PRESAckResponseData *responseData,
                                                               const QEXNtpTime *responseExpiration) {
  constexpr const char *METHOD = "PRESReaderQueueVirtualWriterList_acknowledgeAllReadSamples";
  PRES_COLLATOR_PRECONDITION(METHOD, self == nullptr, "self == ((void *)0)", return 0);
  PRES_COLLATOR_PRECONDITION(METHOD, updateAppAckList == nullptr, "updateAppAckList == ((void *)0)", return 0);
  REDAInlineList_removeAllNodesEA(updateAppAckList);
  for (REDAInlineListNode *node = REDAInlineList_getFirst(&self->pendingAppAckList); node != nullptr;
       node = REDAInlineList_getFirst(&self->pendingAppAckList)) {
    VW *virtualWriter = PRESReaderQueueVirtualWriter_fromUpdateNode(node);
    PRES_COLLATOR_PRECONDITION(
        METHOD,
        virtualWriter == nullptr || (void *)&virtualWriter->_pendingAppAckListNode != (void *)node ||
            !virtualWriter->appAckIntervalListInitialized || virtualWriter->virtualWriterList != self,
        "virtualWriter == ((void *)0) || (void*)&virtualWriter->_pendingAppAckListNode != (void*)node || "
        "!virtualWriter->appAckIntervalListInitialized || virtualWriter->virtualWriterList != self",
        return 0);
    if (keepsDurableState(virtualReader)) {
      int changed = 0;
      if (!REDASequenceNumberIntervalList_merge(&virtualWriter->persistList, &changed,
                                                &virtualWriter->readSampleList)) {
        PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ADD_FAILURE_s, "merge sequence number interval lists");
        return 0;
      }
      if (changed && !PRESReaderQueueVirtualReader_persistVirtualWriter(virtualReader, virtualWriter, 1)) {
        PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "persist virtual writer");
        return 0;
      }
    }
    if (waitsForConfirmation(virtualWriter)) {
      if (!REDASequenceNumberIntervalList_mergeWithUserData(&virtualWriter->pendingAppAckList, nullptr,
                                                            &virtualWriter->readSampleList, responseData,
                                                            responseExpiration)) {
        PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ADD_FAILURE_s, "merge sequence number interval lists");
        return 0;
      }
    } else {
      int changed = 0;
      if (!REDASequenceNumberIntervalList_mergeWithUserData(
              &virtualWriter->appAckList, &changed, &virtualWriter->readSampleList, responseData, responseExpiration)) {
        PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ADD_FAILURE_s, "merge sequence number interval lists");
        return 0;
      }
      if (changed) {
        virtualWriter->acknowledgedSampleCount = countOf(&virtualWriter->readSampleList);
        startNewEpoch(virtualWriter);
        listAsUpdated(updateAppAckList, virtualWriter);
      }
    }
    REDASequenceNumberIntervalList_clear(&virtualWriter->readSampleList);
    REDAInlineList_removeNodeEA(&self->pendingAppAckList, node);
  }
  return 1;
}

int PRESReaderQueueVirtualWriter_acknowledgeVirtualSample(VW *self, PRESReaderQueueVirtualReader *virtualReader,
                                                          int *modified, const REDASequenceNumber *vSn,
                                                          const PRESAckResponseData *responseData,
                                                          const QEXNtpTime *responseExpiration, int persistNow) {
  constexpr const char *METHOD = "PRESReaderQueueVirtualWriter_acknowledgeVirtualSample";
  PRES_COLLATOR_PRECONDITION(METHOD, self == nullptr || vSn == nullptr || !self->appAckIntervalListInitialized,
                             "self == ((void *)0) || vSn == ((void *)0) || !self->appAckIntervalListInitialized",
                             return 0);
  if (modified != nullptr) {
    *modified = 0;
  }
  if (REDASequenceNumber_compare(*vSn, PRES_READER_QUEUE_SEQUENCE_NUMBER_UNKNOWN) == 0) {
    return 1;
  }
  if (keepsDurableState(virtualReader)) {
    int existed = 0;
    if (REDASequenceNumberIntervalList_assertSequenceNumberWithUserData(&self->persistList, &existed, vSn, nullptr,
                                                                        nullptr) == nullptr) {
      PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ADD_FAILURE_s, "virtual sequence number to persist app ack interval list");
      return 0;
    }
    if (!existed && persistNow && !PRESReaderQueueVirtualReader_persistVirtualWriter(virtualReader, self, 1)) {
      PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "persist virtual writer");
      return 0;
    }
  }
  if (waitsForConfirmation(self)) {
    if (REDASequenceNumberIntervalList_assertSequenceNumberWithUserData(&self->pendingAppAckList, nullptr, vSn,
                                                                        responseData, responseExpiration) == nullptr) {
      PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ADD_FAILURE_s, "virtual sequence number to pending ack interval list");
      return 0;
    }
    return 1;
  }
  int existed = 0;
  if (REDASequenceNumberIntervalList_assertSequenceNumberWithUserData(&self->appAckList, &existed, vSn, responseData,
                                                                      responseExpiration) == nullptr) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ADD_FAILURE_s, "virtual sequence number to ack interval list");
    return 0;
  }
  if (!existed) {
    if (modified != nullptr) {
      *modified = 1;
    }
    startNewEpoch(self);
  }
  return 1;
}

int PRESReaderQueueVirtualWriter_acknowledgeVirtualSamples(
    VW *self, int *modified, PRESReaderQueueVirtualReader *virtualReader, const REDASequenceNumber *snStart,
    const REDASequenceNumber *snEnd, const PRESAckResponseData *responseData, const QEXNtpTime *responseExpiration) {
  constexpr const char *METHOD = "PRESReaderQueueVirtualWriter_acknowledgeVirtualSamples";
  PRES_COLLATOR_PRECONDITION(
      METHOD, self == nullptr || snStart == nullptr || snEnd == nullptr || !self->appAckIntervalListInitialized,
      "self == ((void *)0) || snStart == ((void *)0) || snEnd == ((void *)0) || !self->appAckIntervalListInitialized",
      return 0);
  if (modified != nullptr) {
    *modified = 0;
  }
  // An inverted interval is refused on every path, before any set changes.
  if (REDASequenceNumber_compare(*snStart, *snEnd) > 0) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "startSn > endSn");
    return 0;
  }
  if (keepsDurableState(virtualReader)) {
    int changed = 0;
    if (!REDASequenceNumberIntervalList_assertInterval(&self->persistList, &changed, snStart, snEnd, nullptr,
                                                       nullptr)) {
      PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ADD_FAILURE_s,
                          "virtual sequence number interval to persist ack interval list");
      return 0;
    }
    if (changed && !PRESReaderQueueVirtualReader_persistVirtualWriter(virtualReader, self, 1)) {
      PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "persist virtual writer");
      return 0;
    }
  }
  if (waitsForConfirmation(self)) {
    if (!REDASequenceNumberIntervalList_assertInterval(&self->pendingAppAckList, nullptr, snStart, snEnd, responseData,
                                                       responseExpiration)) {
      PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ADD_FAILURE_s,
                          "virtual sequence number interval to pending ack interval list");
      return 0;
    }
    return 1;
  }
  int changed = 0;
  if (!REDASequenceNumberIntervalList_assertInterval(&self->appAckList, &changed, snStart, snEnd, responseData,
                                                     responseExpiration)) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ADD_FAILURE_s, "sequence number interval to ack interval list");
    return 0;
  }
  if (changed) {
    if (modified != nullptr) {
      *modified = 1;
    }
    startNewEpoch(self);
  }
  return 1;
}

void PRESReaderQueueVirtualWriterList_setWaitingForAppAckConf(List *me, MIGRtpsAppAck *appAckState) {
  constexpr const char *METHOD = "PRESReaderQueueVirtualWriterList_setWaitingForAppAckConf";
  PRES_COLLATOR_PRECONDITION(METHOD, me == nullptr, "me == ((void *)0)", return );
  PRES_COLLATOR_PRECONDITION(METHOD, appAckState == nullptr, "appAckState == ((void *)0)", return );
  for (MIGRtpsAppAckPerVirtualWriter *entry = MIGRtpsAppAck_getFirstVirtualWriter(appAckState); entry != nullptr;
       entry = MIGRtpsAppAck_getNextVirtualWriter(appAckState)) {
    VW *vw = PRESReaderQueueVirtualWriterList_findVirtualWriter(me, &entry->virtualGuid);
    if (vw == nullptr) {
      PRES_COLLATOR_WARNING(METHOD, &QEX_LOG_ANY_s, "unknown virtual writer");
      continue;
    }
    vw->waitingForAppAckConf = 1;
  }
}

int PRESReaderQueueVirtualWriterList_confirmAcknowledgement(List *virtualWriterList, REDAInlineList *updateAppAckList,
                                                            PRESReaderQueueVirtualReader *virtualReader,
                                                            const MIGRtpsGuid *remoteWriterGuid,
                                                            MIGRtpsAppAck *appAckConf, const QEXNtpTime *now) {
  constexpr const char *METHOD = "PRESReaderQueueVirtualWriterList_confirmAcknowledgement";
  PRES_COLLATOR_PRECONDITION(METHOD,
                             virtualWriterList == nullptr || remoteWriterGuid == nullptr || appAckConf == nullptr ||
                                 now == nullptr || updateAppAckList == nullptr,
                             "virtualWriterList == ((void *)0) || remoteWriterGuid == ((void *)0) || appAckConf == "
                             "((void *)0) || now == ((void *)0) || updateAppAckList == ((void *)0)",
                             return 0);
  REDAInlineList_removeAllNodesEA(updateAppAckList);
  for (MIGRtpsAppAckPerVirtualWriter *entry = MIGRtpsAppAck_getFirstVirtualWriter(appAckConf); entry != nullptr;
       entry = MIGRtpsAppAck_getNextVirtualWriter(appAckConf)) {
    VW *vw = PRESReaderQueueVirtualWriterList_findVirtualWriter(virtualWriterList, &entry->virtualGuid);
    if (vw == nullptr) {
      PRES_COLLATOR_WARNING(METHOD, &QEX_LOG_GET_FAILURE_s, "unknown virtual writer");
      return 0;
    }
    PW *pw = PRESReaderQueueVirtualWriter_findPhysicalWriter(vw, remoteWriterGuid);
    if (pw == nullptr) {
      PRES_COLLATOR_WARNING(METHOD, &QEX_LOG_GET_FAILURE_s, "unknown physical remote writer");
      return 0;
    }
    if (!pw->appAckFlag) {
      PRES_COLLATOR_WARNING(METHOD, &QEX_LOG_ANY_FAILURE_s, "unexpected acknowledgment from non reliable writer");
      return 1;
    }
    if (entry->epoch > vw->epoch) {
      PRES_COLLATOR_WARNING(METHOD, &QEX_LOG_ANY_FAILURE_s, "incorrect epoch received");
      return 1;
    }
    if (entry->epoch != pw->appAck.epoch || pw->appAck.node.inlineList == nullptr) {
      continue;  // an older cycle, or one confirmed already
    }
    MIGRtpsAppAckPerVirtualWriter_removeFromParent(&pw->appAck);
    if (REDAInlineList_isNodeInList(&vw->awaitingConfirmationList, &pw->awaitingConfirmationNode.node)) {
      REDAInlineList_removeNodeEA(&vw->awaitingConfirmationList, &pw->awaitingConfirmationNode.node);
    }
    if (vw->awaitingConfirmationList._size > 0) {
      continue;
    }
    vw->waitingForAppAckConf = 0;
    REDASequenceNumberIntervalList_invalidateExpiredUserData(&vw->appAckList, now);
    int modified = 0;
    if (!PRESReaderQueueVirtualWriterList_movePendingAppAckToAppAckList(virtualWriterList, &modified, virtualReader,
                                                                        vw)) {
      PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "move pending app ack samples to app ack list");
      continue;
    }
    if (modified) {
      listAsUpdated(updateAppAckList, vw);
    }
  }
  return 1;
}

int PRESReaderQueueVirtualWriterList_movePendingAppAckToAppAckList(List *self, int *modified,
                                                                   PRESReaderQueueVirtualReader *virtualReader,
                                                                   VW *virtualWriter) {
  constexpr const char *METHOD = "PRESReaderQueueVirtualWriterList_movePendingAppAckToAppAckList";
  PRES_COLLATOR_PRECONDITION(METHOD, self == nullptr, "self == ((void *)0)", return 0);
  PRES_COLLATOR_PRECONDITION(METHOD, virtualWriter == nullptr, "virtualWriter == ((void *)0)", return 0);
  PRES_COLLATOR_PRECONDITION(METHOD, virtualReader == nullptr, "virtualReader == ((void *)0)", return 0);
  PRES_COLLATOR_PRECONDITION(METHOD, modified == nullptr, "modified == ((void *)0)", return 0);
  PRES_COLLATOR_PRECONDITION(METHOD, !virtualWriter->appAckIntervalListInitialized,
                             "!virtualWriter->appAckIntervalListInitialized", return 0);
  *modified = 0;
  int changed = 0;
  if (!REDASequenceNumberIntervalList_merge(&virtualWriter->appAckList, &changed, &virtualWriter->pendingAppAckList)) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ADD_FAILURE_s, "merge sequence number interval lists");
    return 0;
  }
  if (changed) {
    *modified = 1;
    virtualWriter->acknowledgedSampleCount = countOf(&virtualWriter->pendingAppAckList);
    startNewEpoch(virtualWriter);
    if (keepsDurableState(virtualReader) &&
        !PRESReaderQueueVirtualReader_persistVirtualWriter(virtualReader, virtualWriter, 1)) {
      PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "persist virtual writer");
    }
  }
  REDASequenceNumberIntervalList_clear(&virtualWriter->pendingAppAckList);
  return 1;
}

REDAInlineList *PRESReaderQueueVirtualWriterList_getPendingAppAckList(List *me) {
  PRES_COLLATOR_PRECONDITION("PRESReaderQueueVirtualWriterList_getPendingAppAckList", me == nullptr,
                             "me == ((void *)0)", return nullptr);
  return &me->pendingAppAckList;
}

void PRESReaderQueueVirtualWriterList_removeVirtualWriterFromPendingAppAckList(List *me, VW *virtualWriter) {
  PRES_COLLATOR_PRECONDITION("PRESReaderQueueVirtualWriterList_removeVirtualWriterFromPendingAppAckList",
                             me == nullptr || virtualWriter == nullptr,
                             "me == ((void *)0) || virtualWriter == ((void *)0)", return );
  if (REDAInlineList_isNodeInList(&me->pendingAppAckList, &virtualWriter->_pendingAppAckListNode.node)) {
    REDAInlineList_removeNodeEA(&me->pendingAppAckList, &virtualWriter->_pendingAppAckListNode.node);
  }
}
