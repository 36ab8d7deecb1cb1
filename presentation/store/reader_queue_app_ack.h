// Application acknowledgement as both reader stores do it: acknowledging one, several or all read
// virtual samples, handling the confirmation of an APP_ACK, and counting newly acknowledged
// samples per remote writer until an APP_ACK is due. A store describes itself in one record; its
// remote writer queues are reached through the physical writers of the virtual writers, filtered
// by the store kind that owns them, and each owning store judges its own queue.
#pragma once

#include <cstdint>

#include "platform/clock.h"
#include "platform/ntp_time.h"
#include "presentation/store/app_ack_state.h"
#include "presentation/store/virtual_reader.h"
#include "presentation/store/virtual_writer.h"
#include "presentation/store/virtual_writer_list.h"

// Counts n newly acknowledged samples for one remote writer queue of the owning store; returns 1
// when the queue was put on its store's acknowledged-writer list (an APP_ACK is due).
typedef int (*PRESReaderQueueAppAckStore_CountFunction)(void *writerQueue, uint32_t n);

struct PRESReaderQueueAppAckStore {
  PRESReaderQueueVirtualWriterList *virtualWriterList;
  PRESReaderQueueVirtualReader *virtualReader;
  QEXClock *clock;
  int32_t acknowledgmentKind;
  int32_t maxAppAckResponseLength;
  QEXNtpTime responseKeepDuration;
  int32_t samplesPerAppAck;  // -1: acknowledgements schedule no APP_ACK
  int32_t listenerSet;
  PRESReaderQueueListener *listener;
  PRESReaderQueueListenerStorage *listenerParam;
  int32_t ownerKind;  // PRES_READER_QUEUE_OWNER_KIND_* of the physical writers this store counts for
  PRESReaderQueueAppAckStore_CountFunction countFnc;
  uint32_t submodule;  // where the store logs
};

// The record of a store (the collator or the unkeyed queue, whose fields have the same names).
template <class StoreRecord>
PRESReaderQueueAppAckStore PRESReaderQueueAppAckStore_of(StoreRecord *me, int32_t ownerKind,
                                                         PRESReaderQueueAppAckStore_CountFunction countFnc,
                                                         uint32_t submodule) {
  PRESReaderQueueAppAckStore s{};
  s.virtualWriterList = me->_virtualWriterList;
  s.virtualReader = me->_virtualReader;
  s.clock = me->_clock;
  s.acknowledgmentKind = me->_property.reliabilityQos.acknowledgmentKind;
  s.maxAppAckResponseLength = me->_property.maxAppAckResponseLength;
  s.responseKeepDuration = me->_property.appAckResponseKeepDuration;
  s.samplesPerAppAck = me->_property.samplesPerAppAck;
  s.listenerSet = me->_listenerSet;
  s.listener = &me->_listener;
  s.listenerParam = &me->_listenerParam;
  s.ownerKind = ownerKind;
  s.countFnc = countFnc;
  s.submodule = submodule;
  return s;
}

// One sequence number, on the virtual writer or on the virtual writer of the GUID.
int PRESReaderQueueAppAckStore_acknowledgeVirtualSample(const PRESReaderQueueAppAckStore *store, int *modified,
                                                        PRESReaderQueueVirtualWriter *virtualWriter,
                                                        const MIGRtpsGuid *virtualWriterGuid,
                                                        const REDASequenceNumber *virtualSn,
                                                        const PRESAckResponseData *responseData, int persistNow,
                                                        const char *method);
// The interval from first to last.
int PRESReaderQueueAppAckStore_acknowledgeVirtualSamples(const PRESReaderQueueAppAckStore *store,
                                                         PRESReaderQueueVirtualWriter *virtualWriter,
                                                         const MIGRtpsGuid *virtualWriterGuid,
                                                         const REDASequenceNumber *firstSn,
                                                         const REDASequenceNumber *lastSn,
                                                         const PRESAckResponseData *responseData, const char *method);
// Every read number of every virtual writer (explicit acknowledgement only).
int PRESReaderQueueAppAckStore_acknowledgeAllReadSamples(const PRESReaderQueueAppAckStore *store,
                                                         const PRESAckResponseData *responseData, const char *method);
int PRESReaderQueueAppAckStore_confirmAcknowledgement(const PRESReaderQueueAppAckStore *store,
                                                      const MIGRtpsGuid *remoteWriterGuid, MIGRtpsAppAck *appAckConf,
                                                      const QEXNtpTime *now, const char *method);
// Counts n acknowledged samples for the remote writers of the virtual writer that feed stores of
// the store's kind; calls the send-APP_ACK listener when one became due.
void PRESReaderQueueAppAckStore_assertAckedRemoteWritersFromVirtualWriter(const PRESReaderQueueAppAckStore *store,
                                                                          PRESReaderQueueVirtualWriter *virtualWriter,
                                                                          uint32_t n, const char *method);
// The count rule of one remote writer queue: the unreported count grows by n (capped at the
// threshold); at the threshold it is reset and 1 is returned (the queue owes an APP_ACK).
int PRESReaderQueueAppAckStore_countAcknowledged(int32_t *unreported, int32_t threshold, uint32_t n);
