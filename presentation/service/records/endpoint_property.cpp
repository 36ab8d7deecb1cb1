#include "presentation/service/records/endpoint_property.h"

#include <cstring>

#include "netio/locator.h"

namespace {

constexpr QEXNtpTime INFINITE = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
constexpr QEXNtpTime ZERO = {0, 0};
constexpr QEXNtpTime ONE_SECOND = {1, 0};
constexpr QEXNtpTime AUTO_WAITING_TIME = {-1, 0};
constexpr uint32_t ONE_MILLISECOND = QEX_NTP_TIME_FRAC_PER_MILLISECOND;
constexpr QEXNtpTime FAST_HEARTBEAT_PERIOD = {0, 200 * ONE_MILLISECOND};
// A writer keeps at most this many samples unacknowledged (a write waits for room, for as long as
// its blocking time lets it), and heartbeats within it: a window of the largest samples fits a
// reader's default UDP receive buffer (2 MiB, where a datagram of 8 KiB takes 16 KiB), so a
// stream between two processes of one host does not overflow its reader's socket.
constexpr int32_t DEFAULT_SEND_WINDOW_SIZE = PRES_PS_WRITER_DEFAULT_SEND_WINDOW_SIZE;
// The samples between two heartbeats piggybacked in that window: writers heartbeat at least 16
// times a send window.
constexpr int32_t SAMPLES_PER_HEARTBEAT_IN_WINDOW = DEFAULT_SEND_WINDOW_SIZE / 16;

template <typename Policy>
void zero(Policy *policy) {
  std::memset(static_cast<void *>(policy), 0, sizeof(*policy));
}

// What writers and readers share: versions, liveliness, durability, history, resource limits,
// locators, timing, availability.
template <typename Property>
void setCommonDefaults(Property *p) {
  p->protocolVersion = 0x0201;
  p->vendorId = 0;
  p->productVersion = {0, 0, 0x30, 0};
  p->reliability = {PRES_BEST_EFFORT_RELIABILITY_QOS, ZERO, PRES_PROTOCOL_ACKNOWLEDGMENT_MODE, 0, 4};
  p->liveliness = {0, INFINITE, 3};
  p->durability = {0, 1};
  p->history = {0, 1, 1};  // keep last, depth 1, refilter 1
  p->resourceLimits = {1, 4, -1, 1, 4, -1, 4, 1};
  p->deadline.period = INFINITE;
  p->unicastLocators.isDerived = 1;
  PRESPsServiceLocatorList_setEmpty(&p->unicastLocators.value);
  p->typeSupport = {nullptr, 2};
  p->availability.max_data_availability_waiting_time = AUTO_WAITING_TIME;
  p->availability.max_endpoint_availability_waiting_time = AUTO_WAITING_TIME;
}

}  // namespace

void PRESPsWriterProperty_initialize(PRESPsWriterProperty *p) {
  zero(p);
  setCommonDefaults(p);
  p->writerKindMask = PRES_PS_SERVICE_WRITER_PROPERTY_MATCHED;
  p->carriedWordA = 1;
  p->carriedWordB = -1;
  p->ownershipStrength.value = 1;
  p->destinationOrder = {0, 0, {0, 0x19999999}};
  p->durabilityService.serviceCleanupDelay = ZERO;
  p->durabilityService.history = {0, 1, 1};
  p->durabilityService.resourceLimits = {2, -1, -1, 2, -1, -1, -1, 1};
  p->lifespan.duration = INFINITE;
  p->writerResourceLimits = {1, 4, -1, 128, -1, 8, -1, -1, 0, 0, 0, 1, -1, -1, -1, 1, -1, -1};
  p->writerDataLifecycle = {1, INFINITE, INFINITE};
  p->batch = {0, -1, -1, 1024, INFINITE, INFINITE, 1};
  p->topicQueryDispatch = {0, ONE_SECOND, -1};
  p->protocol.initialVirtualSn = {-1, 0xFFFFFFFFu};
  p->anonDomainBroadcastLocator.kind = QEX_NETIO_LOCATOR_KIND_INVALID;
  PRESPsReliableWriterProtocol &r = p->protocol.rtpsReliableWriter;
  // Samples wait for their acknowledgements from the high watermark on: once more are
  // unacknowledged than two heartbeats of the window announce, the last of them unanswered. Below
  // that the samples are only between two heartbeats, and a lower mark would switch the writer into
  // its fast heartbeats, and out again, every few samples, each switch a heartbeat of its own.
  r.lowWatermark = 0;
  r.highWatermark = 2 * SAMPLES_PER_HEARTBEAT_IN_WINDOW;
  // A fifth of the heartbeat period while samples wait (from the high watermark on): a loss of
  // the datagram whose heartbeat would have asked for the acknowledgements is found then rather
  // than a whole period later (the end of a burst has the trailing heartbeat). A reader that
  // answers none of the heartbeats for max_heartbeat_retries of them is taken as inactive after
  // about 2 s.
  r.fastHeartbeatPeriod = FAST_HEARTBEAT_PERIOD;
  r.heartbeatPeriod = ONE_SECOND;
  r.lateJoinerHeartbeatPeriod = ONE_SECOND;
  r.virtualHeartbeatPeriod = INFINITE;
  r.samplesPerVirtualHeartbeat = -1;
  r.maxHeartbeatRetries = 10;
  r.heartbeatsPerMaxSamples = 1;
  r.maxBytesPerNackResponse = 9216;
  r.pushOnWrite = 1;
  r.carriedPositiveCount = 1;
  r.disablePositiveAcksMinSampleKeepDuration = {0, ONE_MILLISECOND};
  r.disablePositiveAcksMaxSampleKeepDuration = ONE_SECOND;
  r.disablePositiveAcksSampleMinSeparation = {0, ONE_MILLISECOND / 10};
  r.disablePositiveAcksIncreaseSampleKeepDurationFactor = 150;
  r.disablePositiveAcksDecreaseSampleKeepDurationFactor = 95;
  r.disablePositiveAcksEnableAdaptiveSampleKeepDuration = 1;
  r.carriedWord1 = 3;
  r.minSendWindowSize = DEFAULT_SEND_WINDOW_SIZE;
  r.maxSendWindowSize = DEFAULT_SEND_WINDOW_SIZE;
  r.sendWindowUpdatePeriod = ONE_SECOND;
  r.sendWindowIncreaseFactor = 105;
  r.sendWindowDecreaseFactor = 50;
  r.multicastResendThreshold = 2;
  r.propagateAppAckWithNoResponse = 1;
}

void PRESPsReaderProperty_initialize(PRESPsReaderProperty *p) {
  zero(p);
  setCommonDefaults(p);
  p->readerKindMask = PRES_PS_SERVICE_READER_PROPERTY_MATCHED;
  p->carriedFlagE = 1;
  p->destinationOrder = {0, 0, {30, 0}};
  PRESPsServiceLocatorList_setEmpty(&p->multicastLocators);
  p->readerResourceLimits = {-1, 1,   -1,   -1, 32, -1, -1, 1, -1, -1, 1, -1, -1, 1024, 1, 4, 1024, -1,
                             256, 512, 0, 0, 1,  -1, -1, 1,  -1, -1, 4,  3,  256, 0, 1, 1, -1, -1};
  p->readerDataLifecycle = {INFINITE, INFINITE, INFINITE};
  p->typeConsistency.kind = 1;
  PRESPsReliableReaderProtocol &r = p->protocol.rtpsReliableReader;
  r.carriedWord1 = 256;
  r.nackPeriod = {5, 0};
  r.carriedWord2 = 1;
  r.heartbeatSuppressionDuration = {0, 0x10000000};
  r.receiveWindowSize = 256;
  r.appAckPeriod = {5, 0};
  r.samplesPerAppAck = 1;
}

void PRESPsWriterGroupProperty_initialize(PRESPsWriterGroupProperty *p) {
  zero(p);
  p->entityFactory.autoenableCreatedEntities = 1;
  p->asynchronousPublisher.disableAsynchronousBatch = 1;
  p->asynchronousPublisher.thread.stackSize = -1;
  p->asynchronousPublisher.asynchronousBatchThread.stackSize = -1;
  p->asynchronousPublisher.topicQueryPublicationThread.stackSize = -1;
}

void PRESPsReaderGroupProperty_initialize(PRESPsReaderGroupProperty *p) {
  zero(p);
  p->entityFactory.autoenableCreatedEntities = 1;
}
