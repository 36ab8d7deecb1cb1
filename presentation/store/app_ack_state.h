// The application-acknowledgement state of virtual writers. With an application acknowledgment
// kind each virtual writer keeps the virtual sequence numbers the application has read and not
// yet acknowledged (read-sample list), acknowledged and to be announced to the writers (app-ack
// list, with the response data of each interval), acknowledged while a confirmation was still
// outstanding (pending list) and, with durable state, every acknowledged number (persist list).
// The epoch numbers the acknowledgement cycles: every change of the app-ack list starts a new one,
// which the physical writers taking part then have to confirm.
#pragma once

#include <cstdint>

#include "containers/buffer.h"
#include "containers/inline_list.h"
#include "containers/sequence_number.h"
#include "platform/ntp_time.h"
#include "rtps/app_ack.h"
#include "rtps/guid.h"

struct PRESReaderQueueVirtualReader;
struct PRESReaderQueueVirtualWriter;
struct PRESReaderQueueVirtualWriterList;

// The response data an application attaches to an acknowledgement: its length and octets.
typedef REDABuffer PRESAckResponseData;

// The virtual writer of a node of an update list (a list of changed virtual writers).
PRESReaderQueueVirtualWriter *PRESReaderQueueVirtualWriter_fromUpdateNode(REDAInlineListNode *node);

int PRESReaderQueueVirtualWriterList_assertReadSequenceNumber(PRESReaderQueueVirtualWriterList *self,
                                                              PRESReaderQueueVirtualWriter *virtualWriter,
                                                              const REDASequenceNumber *vSn);
void PRESReaderQueueVirtualWriterList_deleteReadSequenceNumber(PRESReaderQueueVirtualWriter *virtualWriter,
                                                               const REDASequenceNumber *vSn);
// Acknowledges every read number of every virtual writer that has some; the virtual writers whose
// app-ack list changed are put into updateAppAckList (emptied first).
int PRESReaderQueueVirtualWriterList_acknowledgeAllReadSamples(PRESReaderQueueVirtualWriterList *self,
                                                               REDAInlineList *updateAppAckList,
                                                               PRESReaderQueueVirtualReader *virtualReader,
                                                               const PRESAckResponseData *responseData,
                                                               const QEXNtpTime *responseExpiration);
// The unknown number is accepted and ignored; modified tells whether the app-ack list grew.
int PRESReaderQueueVirtualWriter_acknowledgeVirtualSample(PRESReaderQueueVirtualWriter *self,
                                                          PRESReaderQueueVirtualReader *virtualReader, int *modified,
                                                          const REDASequenceNumber *vSn,
                                                          const PRESAckResponseData *responseData,
                                                          const QEXNtpTime *responseExpiration, int persistNow);
// An interval whose first number is above its last is refused.
int PRESReaderQueueVirtualWriter_acknowledgeVirtualSamples(PRESReaderQueueVirtualWriter *self, int *modified,
                                                           PRESReaderQueueVirtualReader *virtualReader,
                                                           const REDASequenceNumber *snStart,
                                                           const REDASequenceNumber *snEnd,
                                                           const PRESAckResponseData *responseData,
                                                           const QEXNtpTime *responseExpiration);
// After the owner sent an APP_ACK message: every virtual writer named in it waits for confirmation.
void PRESReaderQueueVirtualWriterList_setWaitingForAppAckConf(PRESReaderQueueVirtualWriterList *me,
                                                              MIGRtpsAppAck *appAckState);
// Applies the APP_ACK_CONF of the remote writer; the virtual writers whose app-ack list changed
// (pending acknowledgements joined it) are put into updateAppAckList (emptied first).
int PRESReaderQueueVirtualWriterList_confirmAcknowledgement(PRESReaderQueueVirtualWriterList *virtualWriterList,
                                                            REDAInlineList *updateAppAckList,
                                                            PRESReaderQueueVirtualReader *virtualReader,
                                                            const MIGRtpsGuid *remoteWriterGuid,
                                                            MIGRtpsAppAck *appAckConf, const QEXNtpTime *now);
int PRESReaderQueueVirtualWriterList_movePendingAppAckToAppAckList(PRESReaderQueueVirtualWriterList *self,
                                                                   int *modified,
                                                                   PRESReaderQueueVirtualReader *virtualReader,
                                                                   PRESReaderQueueVirtualWriter *virtualWriter);
REDAInlineList *PRESReaderQueueVirtualWriterList_getPendingAppAckList(PRESReaderQueueVirtualWriterList *me);
void PRESReaderQueueVirtualWriterList_removeVirtualWriterFromPendingAppAckList(
    PRESReaderQueueVirtualWriterList *me, PRESReaderQueueVirtualWriter *virtualWriter);
