// The communication statuses that local writers and readers keep in their records, and the
// listener records through which the service hands them to the function interface. Counts are
// signed 32-bit; a handle is the 16 key-hash octets, a length and a valid flag, and starts as the
// nil handle (16 zero octets, length 16, not valid).
#pragma once

#include <cstdint>

#include "cdr/type_plugin.h"

struct PRESPsWriter;
struct PRESPsReader;
struct PRESPsReaderGroup;
struct REDAWorker;

typedef PRESTypePluginInstanceHandle PRESInstanceHandle;

// The nil handle.
void PRESInstanceHandle_setNil(PRESInstanceHandle *handle);

// QoS policy ids of the incompatible-QoS statuses, in the fixed order of their eight counts.
constexpr int32_t PRES_RELIABILITY_QOS_POLICY_ID = 11;
constexpr int32_t PRES_OWNERSHIP_QOS_POLICY_ID = 6;
constexpr int32_t PRES_PRESENTATION_QOS_POLICY_ID = 3;
constexpr int32_t PRES_LIVELINESS_QOS_POLICY_ID = 8;
constexpr int32_t PRES_DURABILITY_QOS_POLICY_ID = 2;
constexpr int32_t PRES_DEADLINE_QOS_POLICY_ID = 4;
constexpr int32_t PRES_LATENCYBUDGET_QOS_POLICY_ID = 5;
constexpr int32_t PRES_DESTINATIONORDER_QOS_POLICY_ID = 12;
constexpr int32_t PRES_INCOMPATIBLE_QOS_POLICY_COUNT = 8;

struct PRESQosPolicyCount {
  int32_t policyId;
  int32_t count;
};

struct PRESIncompatibleQosStatus {
  int32_t totalCount;
  int32_t totalCountChange;
  int32_t lastPolicyId;
  PRESQosPolicyCount policies[PRES_INCOMPATIBLE_QOS_POLICY_COUNT];
};
typedef PRESIncompatibleQosStatus PRESOfferedIncompatibleQosStatus;
typedef PRESIncompatibleQosStatus PRESRequestedIncompatibleQosStatus;

// Zero counts, last policy id 0, and the eight policy ids 11, 6, 3, 8, 2, 4, 5, 12.
void PRESIncompatibleQosStatus_initialize(PRESIncompatibleQosStatus *status);

// ---------------------------------------------------------------------------------------------
// Writer statuses, in their record order.
// ---------------------------------------------------------------------------------------------
struct PRESOfferedDeadlineMissedStatus {
  int32_t totalCount;
  int32_t totalCountChange;
  PRESInstanceHandle lastInstanceHandle;
};

struct PRESLivelinessLostStatus {
  int32_t totalCount;
  int32_t totalCountChange;
};

// Writers: the activity of the matched reliable readers; readers: the liveliness of the matched
// writers.
struct PRESLivelinessChangedStatus {
  int32_t aliveCount;
  int32_t notAliveCount;
  int32_t aliveCountChange;
  int32_t notAliveCountChange;
  int32_t aliveTransitionsSinceLastRead;
  int32_t notAliveTransitionsSinceLastRead;
  PRESInstanceHandle lastHandle;
};

struct PRESPublicationMatchStatus {
  int32_t totalCount;
  int32_t totalCountChange;
  int32_t currentCount;
  int32_t currentCountPeak;
  int32_t currentCountChange;
  PRESInstanceHandle lastSubscriptionHandle;
};

// Reliable queue event kinds.
constexpr int32_t PRES_RELIABLE_QUEUE_EVENT_NONE = -1;
constexpr int32_t PRES_RELIABLE_QUEUE_EVENT_EMPTY = 0;
constexpr int32_t PRES_RELIABLE_QUEUE_EVENT_FULL = 1;
constexpr int32_t PRES_RELIABLE_QUEUE_EVENT_LOW_WATERMARK = 2;
constexpr int32_t PRES_RELIABLE_QUEUE_EVENT_HIGH_WATERMARK = 3;

struct PRESReliableQueueEventCount {
  int32_t eventKind;
  int32_t totalCount;
  int32_t totalCountChange;
};

struct PRESPublicationReliableQueueStatus {
  int32_t currentEventKind;
  PRESReliableQueueEventCount events[4];  // empty, full, low watermark, high watermark
  int32_t unacknowledgedSampleCount;
  int32_t unacknowledgedSampleCountPeak;
};

struct PRESServiceRequestAcceptedStatus {
  int32_t totalCount;
  int32_t totalCountChange;
  int32_t currentCount;
  int32_t currentCountChange;
  PRESInstanceHandle lastRequestHandle;
  int32_t serviceId;
};

// The seven writer statuses as they lie in the writer record.
struct PRESPsWriterStatuses {
  PRESOfferedDeadlineMissedStatus offeredDeadlineMissed;
  PRESOfferedIncompatibleQosStatus offeredIncompatibleQos;
  PRESLivelinessLostStatus livelinessLost;
  PRESLivelinessChangedStatus livelinessChanged;
  PRESPublicationMatchStatus publicationMatch;
  PRESPublicationReliableQueueStatus publicationReliableQueue;
  PRESServiceRequestAcceptedStatus serviceRequestAccepted;
};

// Every count 0 and every handle nil, the incompatible-QoS policy ids, the reliable queue's current
// event kind -1 and its four event kinds 0 to 3.
void PRESPsWriterStatuses_initialize(PRESPsWriterStatuses *statuses);

// ---------------------------------------------------------------------------------------------
// Reader statuses, in their record order.
// ---------------------------------------------------------------------------------------------
struct PRESSampleLostStatus {
  int32_t totalCount;
  int32_t totalCountChange;
  int32_t lastReason;  // 0 to 11
};

struct PRESSampleRejectedStatus {
  int32_t totalCount;
  int32_t totalCountChange;
  int32_t lastReason;  // 0 to 9
  PRESInstanceHandle lastInstanceHandle;
};

struct PRESRequestedDeadlineMissedStatus {
  int32_t totalCount;
  int32_t totalCountChange;
  PRESInstanceHandle lastInstanceHandle;
};

struct PRESSubscriptionMatchStatus {
  int32_t totalCount;
  int32_t totalCountChange;
  int32_t currentCount;
  int32_t currentCountPeak;
  int32_t currentCountChange;
  PRESInstanceHandle lastPublicationHandle;
};

struct PRESPsReaderStatuses {
  PRESSampleLostStatus sampleLost;
  PRESSampleRejectedStatus sampleRejected;
  PRESRequestedIncompatibleQosStatus requestedIncompatibleQos;
  PRESRequestedDeadlineMissedStatus requestedDeadlineMissed;
  PRESLivelinessChangedStatus livelinessChanged;
  PRESSubscriptionMatchStatus subscriptionMatch;
};

void PRESPsReaderStatuses_initialize(PRESPsReaderStatuses *statuses);

// ---------------------------------------------------------------------------------------------
// Listener records.
// ---------------------------------------------------------------------------------------------
struct PRESPsWriterListener;
typedef void (*PRESPsWriterListener_StatusFunction)(PRESPsWriterListener *listener, PRESPsWriter *writer,
                                                    const void *status, REDAWorker *worker);
typedef void (*PRESPsWriterListener_Operation)();

// Thirteen operations; each status operation takes the listener, the writer, a copy of the status
// and the worker. The six data operations are typed by the writer that calls them.
struct PRESPsWriterListener {
  PRESPsWriterListener_StatusFunction onOfferedDeadlineMissed;
  PRESPsWriterListener_StatusFunction onOfferedIncompatibleQos;
  PRESPsWriterListener_StatusFunction onLivelinessLost;
  PRESPsWriterListener_StatusFunction onLivelinessChanged;
  PRESPsWriterListener_StatusFunction onPublicationMatched;
  PRESPsWriterListener_StatusFunction onPublicationReliableQueue;
  PRESPsWriterListener_Operation onDataRequest;
  PRESPsWriterListener_Operation onDataReturn;
  PRESPsWriterListener_Operation onSampleRemoved;
  PRESPsWriterListener_Operation onDestinationUnreachable;
  PRESPsWriterListener_Operation onInstanceReplaced;
  PRESPsWriterListener_Operation onApplicationAcknowledgment;
  PRESPsWriterListener_StatusFunction onServiceRequestAccepted;
};

struct PRESPsReaderListener;
typedef void (*PRESPsReaderListener_StatusFunction)(PRESPsReaderListener *listener, PRESPsReader *reader,
                                                    const void *status, REDAWorker *worker);
typedef void (*PRESPsReaderListener_DataAvailableFunction)(PRESPsReaderListener *listener, PRESPsReader *reader,
                                                           REDAWorker *worker);
typedef void (*PRESPsReaderListener_DataOnReadersFunction)(PRESPsReaderListener *listener,
                                                           PRESPsReaderGroup *group, REDAWorker *worker);
typedef void (*PRESPsReaderListener_Operation)();

// Nine operations; a group's listener has the same form.
struct PRESPsReaderListener {
  PRESPsReaderListener_StatusFunction onRequestedDeadlineMissed;
  PRESPsReaderListener_StatusFunction onRequestedIncompatibleQos;
  PRESPsReaderListener_StatusFunction onSampleRejected;
  PRESPsReaderListener_StatusFunction onLivelinessChanged;
  PRESPsReaderListener_StatusFunction onSampleLost;
  PRESPsReaderListener_StatusFunction onSubscriptionMatched;
  PRESPsReaderListener_DataAvailableFunction onDataAvailable;
  PRESPsReaderListener_Operation unused;  // left empty by the function interface
  PRESPsReaderListener_DataOnReadersFunction onDataOnReaders;
};
