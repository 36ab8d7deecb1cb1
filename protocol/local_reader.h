// What every local reader record of the reader services shares: a read-only part (sample
// listener, reassembly pool, reader flags) at the head of its read-only area and a read-write part
// (loss-emulation settings and the reader's receive entry ports) at the head of its read-write
// area; the facade's entry-port replacement; and the two senders of acknowledgement messages.
#pragma once

#include <cstdint>

#include "containers/weak_reference.h"
#include "containers/worker.h"
#include "netio/locator.h"
#include "platform/ntp_time.h"
#include "protocol/facade.h"
#include "protocol/fragment_table.h"
#include "protocol/listener_records.h"
#include "rtps/bitmap.h"
#include "rtps/generator.h"
#include "rtps/guid.h"

struct MIGRtpsAppAck;

// "!add %s to MIG": a submessage the message generator refused.
extern const QEXLogMessage COMMENDLog_ADD_TO_MIG_FAILURE_s;

constexpr int COMMEND_LOCAL_READER_MULTICAST_ENTRYPORT_MAX = 4;
constexpr int COMMEND_LOCAL_READER_UNICAST_ENTRYPORT_MAX = 16;
constexpr int COMMEND_READER_STORAGE_SIZE = 16;

// The acknowledgement kinds of the generator.
enum : int32_t {
  COMMEND_ACK_KIND_ACK = 1,
  COMMEND_ACK_KIND_ACK_BATCH = 2,
  COMMEND_ACK_KIND_ACK_SESSION = 3,
};

// The reader property fields every reader service reads through the common parts.
struct COMMENDLocalReaderProperty {
  int32_t transportPriority;
  QEXNetioAliasList aliasList;
  QEXNetioLocator multicastLocators[COMMEND_LOCAL_READER_MULTICAST_ENTRYPORT_MAX];
  int32_t multicastLocatorCount;  // -1: keep the current multicast entry ports
  QEXNetioLocator unicastLocators[COMMEND_LOCAL_READER_UNICAST_ENTRYPORT_MAX];
  int32_t unicastLocatorCount;    // -1: keep the current unicast entry ports
  int32_t fragmentationEnabled;
  COMMENDFragmentedSampleTableResourcePoolProperty fragmentPoolProperty;
  int32_t readerFlag;
  int32_t use43LargeDataFormat;
  int32_t lossSettings;  // percentage bits 0-7, duration (s) bits 8-15, highest SN low word bits 16-31
  int32_t lossModeR;     // random drops
  int32_t timestampFirstFragOnly;
  int32_t ignoreRedundantUdpv4LoopbackDestinations;
  int32_t ignoreRedundantUdpv6LoopbackDestinations;
  int32_t noEntryports;
};

struct COMMENDLocalReaderRO {
  COMMENDReaderServiceSampleListener *sampleListener;
  int32_t fragmentationEnabled;
  COMMENDFragmentedSampleTableResourcePool *fstResourcePool;  // null without reassembly
  int32_t readerFlag;
  unsigned char readerStorage[COMMEND_READER_STORAGE_SIZE];
  int32_t use43LargeDataFormat;
  int32_t ignoreRedundantUdpv4LoopbackDestinations;
  int32_t ignoreRedundantUdpv6LoopbackDestinations;
};

struct COMMENDLocalReaderRW {
  void *statistics;  // the service's own: the reader's statistics block
  int32_t lossSettings;
  int32_t lossModeR;
  int32_t timestampFirstFragOnly;
  int32_t unicastEntryportCount;
  int32_t multicastEntryportCount;
  REDAWeakReference multicastEntryports[COMMEND_LOCAL_READER_MULTICAST_ENTRYPORT_MAX];
  REDAWeakReference unicastEntryports[COMMEND_LOCAL_READER_UNICAST_ENTRYPORT_MAX];
};

int COMMENDLocalReaderRO_init(COMMENDLocalReaderRO *ro, COMMENDFacade *facade, const COMMENDLocalReaderProperty *p,
                              COMMENDReaderServiceSampleListener *sampleListener, REDAWorker *worker);
void COMMENDLocalReaderRO_finalize(COMMENDLocalReaderRO *ro, void *ignored, REDAWorker *worker);
int COMMENDLocalReaderRW_init(COMMENDLocalReaderRW *rw, COMMENDFacade *facade, const COMMENDLocalReaderProperty *p,
                              REDAWorker *worker);
int COMMENDLocalReaderRW_updateEntryports(COMMENDLocalReaderRW *me, COMMENDFacade *facade,
                                          const COMMENDLocalReaderProperty *p, REDAWorker *worker);
void COMMENDLocalReaderRW_finalize(COMMENDLocalReaderRW *rw, COMMENDFacade *facade, REDAWorker *worker);
int32_t COMMENDLocalReaderRW_compare(const void *left, const void *right);
void COMMENDLocalReaderRW_print(const void *value, const char *description, int32_t indent);

// Replaces the entry ports in entryportArrayInOut by ports on the given locators (at most 16),
// opening the new ones before closing the old ones, so a port in both sets stays open.
int COMMENDFacade_updateEntryPorts(COMMENDFacade *me, REDAWeakReference *entryportArrayInOut,
                                   int32_t *entryportCountInOut, const QEXNetioLocator *locatorArrayIn,
                                   int32_t locatorCount, const char *transportAliasListIn, REDAWorker *worker);

// One message with one acknowledgement submessage (after INFO_DST) to the destinations.
int COMMENDFacade_sendAck(COMMENDFacade *me, int32_t *ackSize, const REDAWeakReference *destinations,
                          int32_t destinationCount, int32_t transportPriority, uint8_t flags,
                          MIGRtpsObjectId readerId, const MIGRtpsGuid *writerGuid, const MIGRtpsBitmap *bitmap,
                          int32_t count, int32_t ackKind, MIGGeneratorSecureReceivers *secureReceivers,
                          REDAWorker *worker);
int COMMENDFacade_sendAppAck(COMMENDFacade *me, void *ignored, const REDAWeakReference *destinations,
                             int32_t destinationCount, int32_t transportPriority, uint8_t flags,
                             MIGRtpsObjectId readerId, const MIGRtpsGuid *writerGuid, MIGRtpsAppAck *appAck,
                             MIGGeneratorSecureReceivers *secureReceivers, REDAWorker *worker);
