// Status notification of local writers and readers: the listener that takes a status, the
// delivery of the pending statuses of an endpoint and of a group's endpoints, data available and
// data on readers, and the event handlers that deliver what was pending when a listener was set.
#include "presentation/service/status/listener_dispatch.h"

#include <cstring>

#include "presentation/conditions/status_condition.h"
#include "presentation/entity.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/reader/reader_record.h"
#include "presentation/service/core/callback_cursor_slots.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_core.h"
#include "presentation/service/endpoints/endpoint_lifecycle.h"
#include "presentation/service/endpoints/group_endpoint_walk.h"
#include "presentation/service/events/service_events.h"
#include "presentation/service/records/group_record.h"
#include "presentation/writer/ps_writer.h"
#include "presentation/writer/writer_record.h"

// The argument is the table name. The record scope in endpoint_status_access.h logs this same
// message when its own unfreeze fails.
const QEXLogMessage PRESLog_UNFREEZE_FAILURE_s = {QEXLog_makeId(QEXLog_MODULE_PRES, 8, 0x701), "!unfreeze %s\n"};

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr PRESStatusKind DATA_ON_READERS = 0x04;
constexpr PRESStatusKind DATA_AVAILABLE = 0x80;
// These three are kinds in the low octet of an object id. The first two mark readers and the third
// a reader group; entities of these kinds are not passed on to the service's listener.
constexpr uint32_t VIRTUAL_SUBSCRIPTION = 0x3C;
constexpr uint32_t VIRTUAL_CST_READER = 0x3D;
constexpr uint32_t VIRTUAL_READER_GROUP = 0x3E;

// The reader statuses in the order they are handled.
constexpr PRESStatusKind READER_STATUS_ORDER[] = {0x20, 0x40, 0x08, 0x10, 0x02, 0x4000};
// The writer statuses in the order they are handled.
constexpr PRESStatusKind WRITER_STATUS_ORDER[] = {0x200, 0x400, 0x100, 0x800, 0x2000, 0x8000, 0x100000};

// Masks off the low octet and ignores the rest of the id: 0x0000013C & 0xFF is 0x3C, so that
// reader counts as virtual.
bool isVirtualReader(uint32_t objectId) {
  const uint32_t kind = objectId & 0xFF;
  return kind == VIRTUAL_SUBSCRIPTION || kind == VIRTUAL_CST_READER;
}

// The first level whose mask holds the bit decides: its listener, or nobody when it has none.
template <typename Listener>
Listener *selectListener(Listener *own, PRESStatusKind ownMask, Listener *group, PRESStatusKind groupMask,
                         Listener *service, PRESStatusKind serviceMask, bool serviceLevel, PRESStatusKind bit) {
  // A set bit with a null listener stops the search instead of falling through. With bit 0x20, an
  // own mask of 0x60 and no own listener, the result is null even if the group has a listener for
  // 0x20.
  if ((ownMask & bit) != 0) return own;
  if ((groupMask & bit) != 0) return group;
  if (serviceLevel && (serviceMask & bit) != 0) return service;
  return nullptr;
}

// Both outputs are preset, so a call that leaves them untouched reads as no listener and an empty
// mask.
void serviceListenerOf(PRESPsService *service, const PRESPsServiceListener **listener, PRESStatusKind *mask) {
  *listener = nullptr;
  *mask = 0;
  PRESPsService_getServiceListenerAndMask(service, listener, mask);
}

// A counted status: where it lies in the record, how big it is, whether it changed and how its
// change fields are cleared.
struct CountedStatus {
  // Stays null for a bit that names no counted status; the callers test this before they copy
  // anything.
  void *status = nullptr;
  size_t size = 0;
  bool changed = false;
  void clear() const;
  // These point into the record itself, so a CountedStatus may be used only while the record's
  // area is held. Four of the eight places are the most that the builders below fill, for
  // liveliness and for the reliable queue.
  int32_t *changeFields[8] = {};
  int changeFieldCount = 0;
};

// Zeroes the change fields in the record through the stored pointers, which is why a const object
// can do it. Totals, current counts and handles keep their values.
void CountedStatus::clear() const {
  for (int i = 0; i < changeFieldCount; ++i) *changeFields[i] = 0;
}

// For statuses whose single change field is totalCountChange; a value other than zero there means
// the status has changed since it was last cleared.
template <typename S>
CountedStatus totalCounted(S *status) {
  CountedStatus c;
  c.status = status;
  c.size = sizeof *status;
  c.changeFields[c.changeFieldCount++] = &status->totalCountChange;
  c.changed = status->totalCountChange != 0;
  return c;
}

// Extends the plain counted form by the current count. Either field marks a change: with
// totalCountChange 0 and currentCountChange -1 the status has changed, which the total alone would
// not show.
template <typename S>
CountedStatus matchCounted(S *status) {
  CountedStatus c = totalCounted(status);
  c.changeFields[c.changeFieldCount++] = &status->currentCountChange;
  c.changed = status->totalCountChange != 0 || status->currentCountChange != 0;
  return c;
}

// The change test uses the transition counters and not the two count changes, which can cancel
// out. An aliveCountChange of 0 with one alive transition is still a change. All four fields are
// cleared together.
CountedStatus livelinessCounted(PRESLivelinessChangedStatus *status) {
  CountedStatus c;
  c.status = status;
  c.size = sizeof *status;
  c.changeFields[c.changeFieldCount++] = &status->aliveCountChange;
  c.changeFields[c.changeFieldCount++] = &status->notAliveCountChange;
  c.changeFields[c.changeFieldCount++] = &status->aliveTransitionsSinceLastRead;
  c.changeFields[c.changeFieldCount++] = &status->notAliveTransitionsSinceLastRead;
  c.changed = status->aliveTransitionsSinceLastRead != 0 || status->notAliveTransitionsSinceLastRead != 0;
  return c;
}

// Maps one status bit to its place in the reader record. Exactly one bit is expected: a
// combination such as 0x60 falls to the default and gives an empty result. Data available has no
// entry here, since it is kept as a mark on the reader and not as a count.
CountedStatus readerStatus(PRESPsServiceReaderRW *rw, PRESStatusKind bit) {
  PRESPsReaderStatuses &s = rw->statuses;
  switch (bit) {
    case 0x20: return totalCounted(&s.requestedDeadlineMissed);
    case 0x40: return totalCounted(&s.requestedIncompatibleQos);
    case 0x08: return totalCounted(&s.sampleRejected);
    case 0x10: return livelinessCounted(&s.livelinessChanged);
    case 0x02: return totalCounted(&s.sampleLost);
    case 0x4000: return matchCounted(&s.subscriptionMatch);
    default: return CountedStatus{};
  }
}

// The writer's counterpart of readerStatus, with the same rule of one bit for each call and an
// empty result for a bit it does not know.
CountedStatus writerStatus(PRESPsServiceWriterRW *rw, PRESStatusKind bit) {
  PRESPsWriterStatuses &s = rw->statuses;
  switch (bit) {
    case 0x200: return totalCounted(&s.offeredDeadlineMissed);
    case 0x400: return totalCounted(&s.offeredIncompatibleQos);
    case 0x100: return totalCounted(&s.livelinessLost);
    case 0x800: return livelinessCounted(&s.livelinessChanged);
    case 0x2000: return matchCounted(&s.publicationMatch);
    case 0x8000: {
      CountedStatus c;
      c.status = &s.publicationReliableQueue;
      c.size = sizeof s.publicationReliableQueue;
      // Each of the four event kinds has its own change field, and one that is not zero is enough
      // to mark the status as changed. The current event kind and the unacknowledged sample counts
      // take no part in that test.
      for (PRESReliableQueueEventCount &e : s.publicationReliableQueue.events) {
        c.changeFields[c.changeFieldCount++] = &e.totalCountChange;
        c.changed = c.changed || e.totalCountChange != 0;
      }
      return c;
    }
    // This status has the same pair of total and current change fields as the match statuses, so
    // their builder fits it.
    case 0x100000: return matchCounted(&s.serviceRequestAccepted);
    default: return CountedStatus{};
  }
}

// The result can be null, either for an unknown bit or because the listener left that operation
// empty. The caller must test it before calling.
PRESPsReaderListener_StatusFunction readerCallback(const PRESPsReaderListener *l, PRESStatusKind bit) {
  switch (bit) {
    case 0x20: return l->onRequestedDeadlineMissed;
    case 0x40: return l->onRequestedIncompatibleQos;
    case 0x08: return l->onSampleRejected;
    case 0x10: return l->onLivelinessChanged;
    case 0x02: return l->onSampleLost;
    case 0x4000: return l->onSubscriptionMatched;
    default: return nullptr;
  }
}

// Must cover the same bits as writerStatus. A bit known there but not here would count as taken
// without any callback being made.
PRESPsWriterListener_StatusFunction writerCallback(const PRESPsWriterListener *l, PRESStatusKind bit) {
  switch (bit) {
    case 0x200: return l->onOfferedDeadlineMissed;
    case 0x400: return l->onOfferedIncompatibleQos;
    case 0x100: return l->onLivelinessLost;
    case 0x800: return l->onLivelinessChanged;
    case 0x2000: return l->onPublicationMatched;
    case 0x8000: return l->onPublicationReliableQueue;
    case 0x100000: return l->onServiceRequestAccepted;
    default: return nullptr;
  }
}

// Copies the status for the listener, clears its change fields, offers the copy, triggers the
// condition and, when nobody took it, puts the change fields back.
template <typename Call>
int deliver(const CountedStatus &c, PRESStatusCondition *condition, PRESStatusKind bit, REDAWorker *worker,
            Call call) {
  // The buffer has the size of all writer statuses together, which is enough for any single writer
  // or reader status. A new status larger than this would overrun it, so the bound must grow with
  // such a status.
  alignas(8) unsigned char copy[sizeof(PRESPsWriterStatuses)];
  std::memcpy(copy, c.status, c.size);
  // Clearing comes before the call, so a listener that reads the status again sees the changes as
  // already consumed. With a total of 5 and a change of 2, the listener's copy says 5 and 2 while
  // the record says 5 and 0.
  c.clear();
  const int taken = call(copy) ? 1 : 0;
  // The condition is triggered after the listener has been offered the status, because it is told
  // whether somebody took it.
  PRESStatusCondition_trigger(condition, bit, taken, worker);
  // The whole status can be copied back because both callers answer "not taken" before any
  // callback runs, so the record differs from the copy only in the cleared change fields. In the
  // example the change returns to 2 and stays pending.
  if (!taken) std::memcpy(c.status, copy, c.size);
  return taken;
}

}  // namespace

// Tries the reader's own listener, then the group's, then the service's. The own and group levels
// are read from the reader's record, which carries a copy of the group's listener and mask. The
// record must have its endpoint set, since its object id is read here.
PRESPsReaderListener *PRESPsService_selectReaderListener(PRESPsService *service, const PRESPsServiceReaderRW *rwReader,
                                                         PRESStatusKind statusBit) {
  const PRESPsServiceListener *serviceListener = nullptr;
  PRESStatusKind serviceMask = 0;
  serviceListenerOf(service, &serviceListener, &serviceMask);
  // The service level is closed to virtual readers: when neither their own mask nor the group's
  // has the bit, nobody takes the status.
  return selectListener(rwReader->listener, rwReader->listenerMask, rwReader->groupListener,
                        rwReader->groupListenerMask,
                        serviceListener != nullptr ? const_cast<PRESPsReaderListener *>(&serviceListener->reader)
                                                   : nullptr,
                        serviceMask, !isVirtualReader(rwReader->_endpoint->_parent.parent.guid.objectId), statusBit);
}

// The same three levels as for readers, but the service level is open to every writer, whatever
// its object kind.
PRESPsWriterListener *PRESPsService_selectWriterListener(PRESPsService *service, const PRESPsServiceWriterRW *rwWriter,
                                                         PRESStatusKind statusBit) {
  const PRESPsServiceListener *serviceListener = nullptr;
  PRESStatusKind serviceMask = 0;
  serviceListenerOf(service, &serviceListener, &serviceMask);
  return selectListener(rwWriter->listener, rwWriter->listenerMask, rwWriter->groupListener,
                        rwWriter->groupListenerMask,
                        serviceListener != nullptr ? const_cast<PRESPsWriterListener *>(&serviceListener->writer)
                                                   : nullptr,
                        serviceMask, true, statusBit);
}

// Data available is answered from the mark on the reader; the other bits are answered from the
// change fields in the record. A bit that is neither gives false. The const cast is harmless
// because only the computed flag is used and nothing is written.
bool PRESPsService_isReaderStatusChanged(const PRESPsServiceReaderRW *rwReader, PRESStatusKind statusBit) {
  if (statusBit == DATA_AVAILABLE) return rwReader->_endpoint->_dataAvailablePending != 0;
  return readerStatus(const_cast<PRESPsServiceReaderRW *>(rwReader), statusBit).changed;
}

bool PRESPsService_isWriterStatusChanged(const PRESPsServiceWriterRW *rwWriter, PRESStatusKind statusBit) {
  return writerStatus(const_cast<PRESPsServiceWriterRW *>(rwWriter), statusBit).changed;
}

namespace {

// Copies a status out for an explicit read. An unknown bit returns false and leaves the output
// untouched. The output is untyped, so the caller must pass the structure that belongs to the bit,
// as its full size is written.
bool readStatus(const CountedStatus &c, PRESStatusCondition *condition, PRESStatusKind bit, void *out, int clear,
                REDAWorker *worker) {
  if (c.status == nullptr) return false;
  std::memcpy(out, c.status, c.size);
  // The copy is taken before the clear, so the caller still sees the changes it consumes. Without
  // clear the status stays changed and its condition stays as it was, so a later read or delivery
  // finds the same changes.
  if (clear) {
    c.clear();
    PRESStatusCondition_reset_trigger(condition, bit, worker);
  }
  return true;
}

}  // namespace

bool PRESPsService_readReaderStatus(PRESPsServiceReaderRW *rwReader, PRESStatusKind statusBit, void *out, int clear,
                                    REDAWorker *worker) {
  return readStatus(readerStatus(rwReader, statusBit), &rwReader->_endpoint->_parent.parent.statusCondition,
                    statusBit, out, clear, worker);
}

bool PRESPsService_readWriterStatus(PRESPsServiceWriterRW *rwWriter, PRESStatusKind statusBit, void *out, int clear,
                                    REDAWorker *worker) {
  return readStatus(writerStatus(rwWriter, statusBit), &rwWriter->_endpoint->_parent.parent.statusCondition,
                    statusBit, out, clear, worker);
}

// Builds the mask from the present change fields and consumes nothing. A missed deadline together
// with waiting data gives 0x20 | 0x80 = 0xA0. Data on readers, 0x04, belongs to the group and does
// not appear here.
PRESStatusKind PRESPsService_getReaderStatusChange(const PRESPsServiceReaderRW *rwReader) {
  PRESStatusKind mask = 0;
  for (PRESStatusKind bit : READER_STATUS_ORDER) {
    if (PRESPsService_isReaderStatusChanged(rwReader, bit)) mask |= bit;
  }
  if (PRESPsService_isReaderStatusChanged(rwReader, DATA_AVAILABLE)) mask |= DATA_AVAILABLE;
  return mask;
}

// Tests each writer status in turn and clears nothing: a changed deadline and a changed match give
// 0x200 | 0x2000 = 0x2200.
PRESStatusKind PRESPsService_getWriterStatusChange(const PRESPsServiceWriterRW *rwWriter) {
  PRESStatusKind mask = 0;
  for (PRESStatusKind bit : WRITER_STATUS_ORDER) {
    if (PRESPsService_isWriterStatusChanged(rwWriter, bit)) mask |= bit;
  }
  return mask;
}

// Offers one status to the listener chosen for its bit. Returns 1 when a listener took it and 0
// when nobody did; an unknown bit also gives 0, without touching the condition. The caller should
// hold the record unfrozen, since the callback may open it again.
int PRESPsService_notifyReaderStatus(PRESPsService *service, PRESPsServiceReaderRW *rwReader,
                                     PRESStatusKind statusBit, REDAWorker *worker) {
  const CountedStatus c = readerStatus(rwReader, statusBit);
  if (c.status == nullptr) return 0;
  PRESPsReader *reader = rwReader->_endpoint;
  return deliver(c, &reader->_parent.parent.statusCondition, statusBit, worker, [&](const void *copy) {
    PRESPsReaderListener *listener = PRESPsService_selectReaderListener(service, rwReader, statusBit);
    if (listener == nullptr) return false;
    PRESPsReaderListener_StatusFunction callback = readerCallback(listener, statusBit);
    // A listener with an empty operation still takes the status. The change fields then stay
    // cleared and no further level is asked.
    if (callback != nullptr) callback(listener, reader, copy, worker);
    return true;
  });
}

// Follows the reader version step by step: the copy goes to the selected listener, and the changes
// return to the record if there is none.
int PRESPsService_notifyWriterStatus(PRESPsService *service, PRESPsServiceWriterRW *rwWriter,
                                     PRESStatusKind statusBit, REDAWorker *worker) {
  const CountedStatus c = writerStatus(rwWriter, statusBit);
  if (c.status == nullptr) return 0;
  PRESPsWriter *writer = rwWriter->_endpoint;
  return deliver(c, &writer->_parent.parent.statusCondition, statusBit, worker, [&](const void *copy) {
    PRESPsWriterListener *listener = PRESPsService_selectWriterListener(service, rwWriter, statusBit);
    if (listener == nullptr) return false;
    PRESPsWriterListener_StatusFunction callback = writerCallback(listener, statusBit);
    if (callback != nullptr) callback(listener, writer, copy, worker);
    return true;
  });
}

// Decides between two notifications for new data. If the group or the service has data on readers
// in its mask, only that one is offered; otherwise data available is offered. With a group mask of
// 0x84 and a listener, onDataOnReaders is called and onDataAvailable has to wait for
// PRESPsService_notifyPsReaders. Returns 1 when a listener took the notification.
int PRESPsService_notifyReaderDataAvailable(PRESPsService *service, PRESPsServiceReaderRW *rwReader,
                                            REDAWorker *worker) {
  PRESPsReader *reader = rwReader->_endpoint;
  PRESPsReaderGroup *subscriber = reader->_group;
  const PRESPsServiceListener *serviceListener = nullptr;
  PRESStatusKind serviceMask = 0;
  serviceListenerOf(service, &serviceListener, &serviceMask);
  int taken = 0;
  bool dataOnReaders = false;
  // Builtin readers, and readers without a group, go straight to data available.
  if (!rwReader->_builtinFlag && subscriber != nullptr) {
    PRESPsReaderListener *groupLevel = nullptr;
    // The group's mask decides before the service's. If it holds the bit but the group has no
    // listener, the service is not asked and the notification remains untaken.
    if ((rwReader->groupListenerMask & DATA_ON_READERS) != 0) {
      dataOnReaders = true;
      groupLevel = rwReader->groupListener;
    } else if ((serviceMask & DATA_ON_READERS) != 0 &&
               (subscriber->_parent._parent.guid.objectId & 0xFF) != VIRTUAL_READER_GROUP) {
      // This is set even when the listener turns out to be null, so data available is not offered
      // in its place.
      dataOnReaders = true;
      groupLevel = serviceListener != nullptr ? const_cast<PRESPsReaderListener *>(&serviceListener->reader) : nullptr;
    }
    if (dataOnReaders) {
      if (groupLevel != nullptr) {
        if (groupLevel->onDataOnReaders != nullptr) groupLevel->onDataOnReaders(groupLevel, subscriber, worker);
        taken = 1;
      }
      // The reader keeps its mark, for the subscriber's notify-readers to deliver data available.
      subscriber->_dataOnReadersPending = taken ? 0 : 1;
    }
  }
  // Reached only when neither mask claimed data on readers. Here the marks of both the reader and
  // the group follow the outcome: 0 when a listener took the data, 1 when it is still waiting.
  if (!dataOnReaders) {
    PRESPsReaderListener *listener = PRESPsService_selectReaderListener(service, rwReader, DATA_AVAILABLE);
    if (listener != nullptr) {
      if (listener->onDataAvailable != nullptr) listener->onDataAvailable(listener, reader, worker);
      taken = 1;
    }
    reader->_dataAvailablePending = taken ? 0 : 1;
    if (subscriber != nullptr) subscriber->_dataOnReadersPending = taken ? 0 : 1;
  }
  // The reader's and the group's conditions are both triggered with the same outcome, whichever of
  // the two notifications was offered.
  PRESStatusCondition_trigger(&reader->_parent.parent.statusCondition, DATA_AVAILABLE, taken, worker);
  if (subscriber != nullptr) {
    PRESStatusCondition_trigger(&subscriber->_parent._parent.statusCondition, DATA_ON_READERS, taken, worker);
  }
  return taken;
}

namespace {

// The statuses of the mask in their order, each delivered by the selection rule; with changedOnly
// only those that changed, and data available only while the reader's mark is set. Otherwise
// data available is delivered as though data had arrived.
void notifyReaderStatuses(PRESPsService *service, PRESPsServiceReaderRW *rwReader, PRESStatusKind mask,
                          bool changedOnly, REDAWorker *worker) {
  // The order comes from the table and not from the bit values. The change test is made just
  // before each delivery, so a status that an earlier listener has already read and cleared is
  // skipped.
  for (PRESStatusKind bit : READER_STATUS_ORDER) {
    if ((mask & bit) == 0 || (changedOnly && !PRESPsService_isReaderStatusChanged(rwReader, bit))) continue;
    PRESPsService_notifyReaderStatus(service, rwReader, bit, worker);
  }
  PRESPsReader *reader = rwReader->_endpoint;
  if ((mask & DATA_AVAILABLE) == 0) return;
  if (changedOnly && !reader->_dataAvailablePending) return;
  // The mark has to be set before the call, because the data on readers branch does not write it.
  // Without this, a forced delivery through that branch would leave nothing for the later
  // notify-readers to find.
  reader->_dataAvailablePending = 1;
  PRESPsService_notifyReaderDataAvailable(service, rwReader, worker);
}

// The writer form of the loop above; writers have no data available step, so the counted statuses
// are all there is.
void notifyWriterStatuses(PRESPsService *service, PRESPsServiceWriterRW *rwWriter, PRESStatusKind mask,
                          bool changedOnly, REDAWorker *worker) {
  for (PRESStatusKind bit : WRITER_STATUS_ORDER) {
    if ((mask & bit) == 0 || (changedOnly && !PRESPsService_isWriterStatusChanged(rwWriter, bit))) continue;
    PRESPsService_notifyWriterStatus(service, rwWriter, bit, worker);
  }
}

}  // namespace

// Delivers what is still pending, as is needed after a listener has been set: statuses without
// changes are left out. The result is 1 whether or not a listener took anything.
int PRESPsService_onNotifyPsReader(PRESPsService *service, PRESPsServiceReaderRW *rwReader, PRESStatusKind mask,
                                   REDAWorker *worker) {
  notifyReaderStatuses(service, rwReader, mask, true, worker);
  return 1;
}

int PRESPsService_onNotifyPsWriter(PRESPsService *service, PRESPsServiceWriterRW *rwWriter, PRESStatusKind mask,
                                   REDAWorker *worker) {
  notifyWriterStatuses(service, rwWriter, mask, true, worker);
  return 1;
}

// The explicit form: every status in the mask is offered, even one whose change fields are all
// zero. PRESPsServiceEndpoint_callListener reaches it through the endpoint kind's deliver.
void PRESPsService_deliverReaderStatuses(PRESPsService *service, PRESPsServiceReaderRW *rwReader,
                                         PRESStatusKind mask, REDAWorker *worker) {
  notifyReaderStatuses(service, rwReader, mask, false, worker);
}

// As for readers, delivers the whole mask without a change test.
void PRESPsService_deliverWriterStatuses(PRESPsService *service, PRESPsServiceWriterRW *rwWriter,
                                         PRESStatusKind mask, REDAWorker *worker) {
  notifyWriterStatuses(service, rwWriter, mask, false, worker);
}

namespace {

// Every enabled endpoint of the group, its area opened and unfrozen for the call; the first
// failure to open, unfreeze or read a key ends the walk. The walk changes no set of records, so
// the endpoint table is not locked: the callers hold their group's area, and a worker enters areas
// upwards only, the table's below a group's own.
template <typename RW, typename Notify>
int notifyGroupEndpoints(PRESPsService *service, int32_t groupType, uint32_t groupObjectId, const char *method,
                         REDAWorker *worker, Notify notify) {
  const char *table = PRESPsService_getEndpointTableName(groupType);
  PRESPsService_walkGroupEndpoints(
      service, groupType, groupObjectId, PRES_PS_SERVICE_ENDPOINT_CURSOR_NOTIFY, false, true, method, worker,
      [&](REDACursor *cursor) {
        // Returning false from this function ends the walk, while true goes on to the next
        // endpoint. The outer function returns 1 either way, so a failure shows only in the log.
        auto *rw = static_cast<RW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
        if (rw == nullptr) {
          PRES_logError(SUB, method, &PRESLog_MODIFY_FAILURE_s, table);
          return false;
        }
        // Unfreezing lets a callback on this thread open the same record again while the area
        // stays held. If it fails, the area is closed here, since the normal close further down is
        // not reached.
        if (!REDACursor_unfreezeReadWriteArea(cursor)) {
          PRES_logError(SUB, method, &PRESLog_UNFREEZE_FAILURE_s, table);
          REDACursor_finishReadWriteArea(cursor);
          return false;
        }
        // An endpoint that is not enabled is passed over without ending the walk; its area is
        // still closed below.
        if (rw->_endpoint->_parent.parent.state.load(std::memory_order_acquire) == PRES_ENTITY_STATE_ENABLED) {
          notify(rw);
        }
        REDACursor_finishReadWriteArea(cursor);
        return true;
      });
  return 1;
}

}  // namespace

// Passes pending statuses on to the enabled readers of one group. The group is identified by its
// object id, and the caller must hold the group's area during the walk.
int PRESPsService_onNotifyPsReaderGroup(PRESPsService *service, PRESPsServiceReaderGroupRW *rwGroup,
                                        PRESStatusKind mask, REDAWorker *worker) {
  return notifyGroupEndpoints<PRESPsServiceReaderRW>(
      service, MIG_RTPS_RW_TYPE_READER, rwGroup->_groupEntity->_parent._parent.guid.objectId,
      "PRESPsService_onNotifyPsReaderGroup", worker,
      [&](PRESPsServiceReaderRW *rw) { PRESPsService_onNotifyPsReader(service, rw, mask, worker); });
}

// The writer group counterpart, with the same need for the caller to hold the group's area.
int PRESPsService_onNotifyPsWriterGroup(PRESPsService *service, PRESPsServiceWriterGroupRW *rwGroup,
                                        PRESStatusKind mask, REDAWorker *worker) {
  return notifyGroupEndpoints<PRESPsServiceWriterRW>(
      service, MIG_RTPS_RW_TYPE_WRITER, rwGroup->_groupEntity->_parent._parent.guid.objectId,
      "PRESPsService_onNotifyPsWriterGroup", worker,
      [&](PRESPsServiceWriterRW *rw) { PRESPsService_onNotifyPsWriter(service, rw, mask, worker); });
}

// Delivers the data available that was held back while data on readers was offered. Returns 0 for
// a bad argument, a cursor or record that cannot be opened, or an area that cannot be entered. A
// group that is gone or not enabled is no failure: it is logged at status level and gives 1.
int PRESPsService_notifyPsReaders(PRESPsService *service, const REDAWeakReference *subscriberWR, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_notifyPsReaders";
  PRES_precondition(SUB, METHOD, service == nullptr || subscriberWR == nullptr || worker == nullptr,
                    "service == ((void *)0) || subscriberWR == ((void *)0) || worker == ((void *)0)", return 0);
  const char *groupTable = PRESPsService_getGroupTableName(MIG_RTPS_RW_TYPE_READER);
  PRESPsServiceCursors groupCursors(worker, METHOD);
  REDACursor *groupCursor = groupCursors.start(
      PRESPsService_getGroupCursor(service, MIG_RTPS_RW_TYPE_READER, PRES_PS_SERVICE_GROUP_CURSOR_ITERATION),
      groupTable, false);
  if (groupCursor == nullptr) return 0;
  if (!REDACursor_gotoWeakReference(groupCursor, nullptr, subscriberWR)) {
    QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD, &PRESLog_GOTO_WR_FAILURE_s, groupTable);
    return 1;
  }
  auto *rwGroup = static_cast<PRESPsServiceReaderGroupRW *>(REDACursor_modifyReadWriteArea(groupCursor, nullptr));
  if (rwGroup == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, groupTable);
    return 0;
  }
  PRESPsReaderGroup *subscriber = rwGroup->_groupEntity;
  if (subscriber->_parent._parent.state.load(std::memory_order_acquire) != PRES_ENTITY_STATE_ENABLED) {
    QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD, &QEX_LOG_ALREADY_DESTROYED_s, groupTable);
    return 1;
  }
  REDAExclusiveArea *ea = REDACursor_getRecordEA(groupCursor);
  // The worker enters the group's area itself before the cursors are finished below. In this order
  // the area stays held for the whole walk, although the group's cursor is no longer needed.
  if (!REDAWorker_enterExclusiveArea(worker, nullptr, ea)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_SEMAPHORE_TAKE_FAILURE);
    return 0;
  }
  // Read before finishAll, while the group's record is still open.
  const uint32_t groupObjectId = subscriber->_parent._parent.guid.objectId;
  groupCursors.finishAll();
  notifyGroupEndpoints<PRESPsServiceReaderRW>(
      service, MIG_RTPS_RW_TYPE_READER, groupObjectId, METHOD, worker, [&](PRESPsServiceReaderRW *rw) {
        PRESPsReader *reader = rw->_endpoint;
        // Only a reader with data still marked gets the callback. If no listener is selected, both
        // marks are left as they are; if one is, its operation is called where it has one, and
        // then the reader's and the group's marks are cleared.
        if (reader->_dataAvailablePending) {
          PRESPsReaderListener *listener = PRESPsService_selectReaderListener(service, rw, DATA_AVAILABLE);
          if (listener != nullptr) {
            if (listener->onDataAvailable != nullptr) listener->onDataAvailable(listener, reader, worker);
            reader->_dataAvailablePending = 0;
            subscriber->_dataOnReadersPending = 0;
          }
        }
        // These resets stand outside the mark test, so they are made for each enabled reader the
        // walk reaches, even when no callback was made.
        PRESStatusCondition_reset_trigger(&reader->_parent.parent.statusCondition, DATA_AVAILABLE, worker);
        PRESStatusCondition_reset_trigger(&subscriber->_parent._parent.statusCondition, DATA_ON_READERS, worker);
      });
  // By now the notifications have been delivered, so a failure to leave the area is logged and the
  // result stays 1.
  if (!REDAWorker_leaveExclusiveArea(worker, nullptr, ea)) PRES_logError(SUB, METHOD, &QEX_LOG_SEMAPHORE_GIVE_FAILURE);
  return 1;
}

// ---------------------------------------------------------------------------------------------
// The notification events
// ---------------------------------------------------------------------------------------------
namespace {

// Delivers the storage's statuses of the endpoint its weak reference names.
template <typename RW, typename Notify>
void notifyEndpointOfEvent(PRESPsService *service, int32_t rwType, const QEXEventGeneratorListenerStorage *storage,
                           const char *method, REDAWorker *worker, Notify notify) {
  // The storage carries a weak reference and a status mask, so the event does not hold the
  // endpoint itself and has to find it again when it runs.
  const auto s = PRESPsServiceEvent_fromStorage<PRESPsServiceNotifyListenerEventStorage>(storage);
  const char *table = PRESPsService_getEndpointTableName(rwType);
  PRESPsServiceCursors cursors(worker, method);
  REDACursor *cursor =
      cursors.start(PRESPsService_getEndpointCursor(service, rwType, PRES_PS_SERVICE_ENDPOINT_CURSOR_NOTIFY), table,
                    false);
  if (cursor == nullptr) return;
  // An endpoint may be gone by the time its event runs, so a reference that leads nowhere is a
  // warning and not an error.
  if (!REDACursor_gotoWeakReference(cursor, nullptr, &s.entityWR)) {
    PRES_logWarning(SUB, method, &PRESLog_GOTO_WR_FAILURE_s, table);
    return;
  }
  auto *rw = static_cast<RW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
  if (rw == nullptr) {
    PRES_logError(SUB, method, &PRESLog_MODIFY_FAILURE_s, table);
    return;
  }
  // An endpoint that is not enabled gets nothing, and its record is not unfrozen. The close below
  // serves this case, a failed unfreeze and a delivery alike.
  if (rw->_endpoint->_parent.parent.state.load(std::memory_order_acquire) == PRES_ENTITY_STATE_ENABLED) {
    if (!REDACursor_unfreezeReadWriteArea(cursor)) {
      PRES_logError(SUB, method, &PRESLog_UNFREEZE_FAILURE_s, table);
    } else {
      notify(rw, s.mask);
    }
  }
  REDACursor_finishReadWriteArea(cursor);
}

// Delivers the statuses to the endpoints of the group the storage's weak reference names.
template <typename GroupRW, typename Notify>
void notifyGroupOfEvent(PRESPsService *service, int32_t groupType, const REDAWeakReference &groupWR,
                        PRESStatusKind mask, const char *method, REDAWorker *worker, Notify notify) {
  const char *table = PRESPsService_getGroupTableName(groupType);
  PRESPsServiceCursors cursors(worker, method);
  REDACursor *cursor =
      cursors.start(PRESPsService_getGroupCursor(service, groupType, PRES_PS_SERVICE_GROUP_CURSOR_ITERATION), table,
                    false);
  if (cursor == nullptr) return;
  // As with endpoints, a group that can no longer be reached ends the event with a warning.
  if (!REDACursor_gotoWeakReference(cursor, nullptr, &groupWR)) {
    PRES_logWarning(SUB, method, &PRESLog_GOTO_WR_FAILURE_s, table);
    return;
  }
  auto *rw = static_cast<GroupRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
  if (rw == nullptr) {
    PRES_logError(SUB, method, &PRESLog_MODIFY_FAILURE_s, table);
    return;
  }
  const bool enabled =
      rw->_groupEntity->_parent._parent.state.load(std::memory_order_acquire) == PRES_ENTITY_STATE_ENABLED;
  // The record is unfrozen only for an enabled group, and the walk starts only if that succeeds.
  // The group's area stays held until the close below, which is what the endpoint walk relies on.
  if (enabled && REDACursor_unfreezeReadWriteArea(cursor)) notify(rw, mask);
  REDACursor_finishReadWriteArea(cursor);
}

// Also answers false for a null service, so callers need no separate test.
bool enabledService(PRESPsService *service) {
  return service != nullptr && service->_enabled.load(std::memory_order_acquire) != 0;
}

// The service of a notification event whose arguments are checked, or null: after the logged
// precondition, or (requireEnabled) while the service is not enabled.
PRESPsService *eventService(QEXEventGeneratorListener *listener, const QEXEventGeneratorListenerStorage *storage,
                            REDAWorker *worker, bool requireEnabled, const char *method) {
  PRES_precondition(SUB, method, listener == nullptr || storage == nullptr || worker == nullptr,
                    "listener == ((void *)0) || storage == ((void *)0) || worker == ((void *)0)", return nullptr);
  // The service is recovered from the listener object that the event was registered with. With
  // requireEnabled false it is returned whatever its state, and the caller has to make its own
  // test.
  PRESPsService *service = PRESPsServiceEventListener_getService(listener);
  return !requireEnabled || enabledService(service) ? service : nullptr;
}

}  // namespace

// Event handler for one reader. It ignores the time arguments and returns 0 on every path, so
// failures appear only in the log. The mask comes from the storage, and of its statuses only those
// still pending when the event runs are delivered.
int32_t PRESPsService_onNotifyPsReaderEndPointListener(QEXEventGeneratorListener *listener, QEXNtpTime *, QEXNtpTime *,
                                                       const QEXNtpTime *, const QEXNtpTime *, const QEXNtpTime *,
                                                       QEXEventGeneratorListenerStorage *storage, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_onNotifyPsReaderEndPointListener";
  PRESPsService *service = eventService(listener, storage, worker, true, METHOD);
  if (service == nullptr) return 0;
  notifyEndpointOfEvent<PRESPsServiceReaderRW>(
      service, MIG_RTPS_RW_TYPE_READER, storage, METHOD, worker,
      [&](PRESPsServiceReaderRW *rw, PRESStatusKind mask) { PRESPsService_onNotifyPsReader(service, rw, mask, worker); });
  return 0;
}

// The same path for one writer: check the arguments and the service, find the record by its weak
// reference, then deliver the pending statuses of the mask.
int32_t PRESPsService_onNotifyPsWriterEndPointListener(QEXEventGeneratorListener *listener, QEXNtpTime *, QEXNtpTime *,
                                                       const QEXNtpTime *, const QEXNtpTime *, const QEXNtpTime *,
                                                       QEXEventGeneratorListenerStorage *storage, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_onNotifyPsWriterEndPointListener";
  PRESPsService *service = eventService(listener, storage, worker, true, METHOD);
  if (service == nullptr) return 0;
  notifyEndpointOfEvent<PRESPsServiceWriterRW>(
      service, MIG_RTPS_RW_TYPE_WRITER, storage, METHOD, worker,
      [&](PRESPsServiceWriterRW *rw, PRESStatusKind mask) { PRESPsService_onNotifyPsWriter(service, rw, mask, worker); });
  return 0;
}

int32_t PRESPsService_onNotifyPsReaderGroupListener(QEXEventGeneratorListener *listener, QEXNtpTime *, QEXNtpTime *,
                                                    const QEXNtpTime *, const QEXNtpTime *, const QEXNtpTime *,
                                                    QEXEventGeneratorListenerStorage *storage, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_onNotifyPsReaderGroupListener";
  PRESPsService *service = eventService(listener, storage, worker, true, METHOD);
  if (service == nullptr) return 0;
  // The storage type is the one used for single endpoints, but here its weak reference must name a
  // record of the group table.
  const auto s = PRESPsServiceEvent_fromStorage<PRESPsServiceNotifyListenerEventStorage>(storage);
  notifyGroupOfEvent<PRESPsServiceReaderGroupRW>(
      service, MIG_RTPS_RW_TYPE_READER, s.entityWR, s.mask, METHOD, worker,
      [&](PRESPsServiceReaderGroupRW *rw, PRESStatusKind mask) {
        PRESPsService_onNotifyPsReaderGroup(service, rw, mask, worker);
      });
  return 0;
}

// Runs through two levels: the group's record is opened and unfrozen first, then each enabled
// writer of the group is opened and notified in turn.
int32_t PRESPsService_onNotifyPsWriterGroupListener(QEXEventGeneratorListener *listener, QEXNtpTime *, QEXNtpTime *,
                                                    const QEXNtpTime *, const QEXNtpTime *, const QEXNtpTime *,
                                                    QEXEventGeneratorListenerStorage *storage, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_onNotifyPsWriterGroupListener";
  PRESPsService *service = eventService(listener, storage, worker, true, METHOD);
  if (service == nullptr) return 0;
  const auto s = PRESPsServiceEvent_fromStorage<PRESPsServiceNotifyListenerEventStorage>(storage);
  notifyGroupOfEvent<PRESPsServiceWriterGroupRW>(
      service, MIG_RTPS_RW_TYPE_WRITER, s.entityWR, s.mask, METHOD, worker,
      [&](PRESPsServiceWriterGroupRW *rw, PRESStatusKind mask) {
        PRESPsService_onNotifyPsWriterGroup(service, rw, mask, worker);
      });
  return 0;
}

// Delivers pending statuses after a listener change at service level, to the groups of both kinds.
// It asks for no enabled service and tests the participant instead.
int32_t PRESPsService_onNotifyPsParticipantListener(QEXEventGeneratorListener *listener, QEXNtpTime *, QEXNtpTime *,
                                                    const QEXNtpTime *, const QEXNtpTime *, const QEXNtpTime *,
                                                    QEXEventGeneratorListenerStorage *storage, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_onNotifyPsParticipantListener";
  PRESPsService *service = eventService(listener, storage, worker, false, METHOD);
  if (service == nullptr) return 0;
  PRES_precondition(SUB, METHOD, service == nullptr || !PRESParticipant_isEnabled(service->_participant),
                    "!PRESParticipant_isEnabled(service->_participant)", return 0);
  // This event has a storage type of its own; only the mask is read from it, since all groups are
  // visited and no weak reference is needed.
  const PRESStatusKind mask = PRESPsServiceEvent_fromStorage<PRESPsServiceNotifyServiceListenerEventStorage>(storage).mask;
  // Writer groups are handled before reader groups. A cursor that fails to start ends the whole
  // event, so a failure for writers leaves the readers without notification. A record that fails
  // to open ends only the walk of its own kind.
  for (int32_t type : {MIG_RTPS_RW_TYPE_WRITER, MIG_RTPS_RW_TYPE_READER}) {
    const char *table = PRESPsService_getGroupTableName(type);
    PRESPsServiceCursors cursors(worker, METHOD);
    REDACursor *cursor =
        cursors.start(PRESPsService_getGroupCursor(service, type, PRES_PS_SERVICE_GROUP_CURSOR_ITERATION), table, true);
    if (cursor == nullptr) return 0;
    REDACursor_gotoTop(cursor);
    while (REDACursor_gotoNext(cursor)) {
      void *rw = REDACursor_modifyReadWriteArea(cursor, nullptr);
      if (rw == nullptr) {
        PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, table);
        break;
      }
      // The group's record is unfrozen and kept open while its endpoints are notified, so their
      // callbacks can reach the group again. The group's own state is not tested here; the
      // endpoint walk filters by the state of each endpoint.
      REDACursor_unfreezeReadWriteArea(cursor);
      if (type == MIG_RTPS_RW_TYPE_WRITER) {
        PRESPsService_onNotifyPsWriterGroup(service, static_cast<PRESPsServiceWriterGroupRW *>(rw), mask, worker);
      } else {
        PRESPsService_onNotifyPsReaderGroup(service, static_cast<PRESPsServiceReaderGroupRW *>(rw), mask, worker);
      }
      REDACursor_finishReadWriteArea(cursor);
    }
  }
  return 0;
}

// Event form of PRESPsService_notifyPsReaders. The weak reference in the storage names the reader
// group, and the mask is not used, since only data available is delivered on this path.
int32_t PRESPsService_onNotifyPsReadersListener(QEXEventGeneratorListener *listener, QEXNtpTime *, QEXNtpTime *,
                                                const QEXNtpTime *, const QEXNtpTime *, const QEXNtpTime *,
                                                QEXEventGeneratorListenerStorage *storage, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_onNotifyPsReadersListener";
  PRESPsService *service = eventService(listener, storage, worker, true, METHOD);
  if (service == nullptr) return 0;
  const auto s = PRESPsServiceEvent_fromStorage<PRESPsServiceNotifyListenerEventStorage>(storage);
  // A group that has vanished or is not enabled returns 1, so this error is logged only for a real
  // failure. The event's own result is 0 in both cases.
  if (!PRESPsService_notifyPsReaders(service, &s.entityWR, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "PRESPsService_notifyPsReaders");
  }
  return 0;
}
