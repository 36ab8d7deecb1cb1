// The presentation forms of the QoS policies that local writers, readers and groups carry beside
// those of qos_policy.h: the timing policies, the endpoint resource limits, batching, the data
// lifecycles, the publish mode, topic-query dispatch, the presentation partition text, the
// asynchronous publisher settings with their thread settings, and the type-support setting. They
// are plain values: the function interface fills them, the publish/subscribe service copies them
// into its records, and records that compare areas byte by byte hold them without padding.
#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/ntp_time.h"
#include "platform/thread.h"

struct PRESFlowController;

struct PRESDeadlineQosPolicy {
  QEXNtpTime period;
};

struct PRESLatencyBudgetQosPolicy {
  QEXNtpTime duration;
};

struct PRESLifespanQosPolicy {
  QEXNtpTime duration;
};

struct PRESTimeBasedFilterQosPolicy {
  QEXNtpTime minimumSeparation;
};

struct PRESOwnershipStrengthQosPolicy {
  int32_t value;
};

struct PRESTransportPriorityQosPolicy {
  int32_t value;
};

struct PRESEntityFactoryQosPolicy {
  int32_t autoenableCreatedEntities;
};

// The reliability of a local endpoint: kind (1 best effort, 2 reliable), the longest a write may
// block, the acknowledgment kind (0 protocol, 1 application auto, 2 application ordered, 3
// application explicit), a word carried for the function interface and the max_samples that the
// property reads back into the reliability area.
struct PRESEndpointReliabilityQosPolicy {
  int32_t kind;
  QEXNtpTime maxBlockingTime;
  int32_t acknowledgmentKind;
  int32_t carriedWord;
  int32_t maxSamples;
};

// The writer's data lifecycle: five words.
struct PRESWriterDataLifecycleQosPolicy {
  int32_t autodisposeUnregisteredInstances;
  QEXNtpTime autopurgeUnregisteredInstancesDelay;
  QEXNtpTime autopurgeDisposedInstancesDelay;
};
static_assert(sizeof(PRESWriterDataLifecycleQosPolicy) == 5 * 4);

// The reader's data lifecycle: three core times.
struct PRESReaderDataLifecycleQosPolicy {
  QEXNtpTime autopurgeNowriterSamplesDelay;
  QEXNtpTime autopurgeDisposedSamplesDelay;
  QEXNtpTime autopurgeDisposedInstancesDelay;
};
static_assert(sizeof(PRESReaderDataLifecycleQosPolicy) == 6 * 4);

// The writer resource limits: 18 words in the property's order.
struct PRESWriterResourceLimitsQosPolicy {
  int32_t initialConcurrentBlockingThreads;
  int32_t maxConcurrentBlockingThreads;
  int32_t concurrentBlockingThreadsIncrement;
  int32_t maxRemoteReaderFiltersLimit;  // 0 to 0x7FFFFFFD; default 128
  int32_t maxRemoteReaderFilters;       // -1, or 0 to 0x7FFFFFFD
  int32_t initialBatches;
  int32_t maxBatches;
  int32_t batchIncrement;
  int32_t instanceReplacement;  // 0 to 5
  int32_t replaceEmptyInstances;
  int32_t autoregisterInstances;
  int32_t initialVirtualWriters;
  int32_t maxVirtualWriters;
  int32_t maxRemoteReaders;
  int32_t maxAppAckRemoteReaders;
  int32_t initialActiveTopicQueries;
  int32_t maxActiveTopicQueries;
  int32_t activeTopicQueryIncrement;
};
static_assert(sizeof(PRESWriterResourceLimitsQosPolicy) == 18 * 4);

// The reader resource limits: 36 words in the property's order. The "increment" words follow an
// initial/maximum pair as the pools' growth steps.
struct PRESReaderResourceLimitsQosPolicy {
  int32_t maxSamplesPerRemoteWriter;
  int32_t initialRemoteWriters;
  int32_t maxRemoteWriters;
  int32_t remoteWriterIncrement;
  int32_t initialInfos;
  int32_t maxInfos;
  int32_t infoIncrement;
  int32_t initialRemoteWritersPerInstance;
  int32_t maxRemoteWritersPerInstance;
  int32_t remoteWritersPerInstanceIncrement;
  int32_t initialOutstandingReads;
  int32_t maxOutstandingReads;
  int32_t outstandingReadIncrement;
  int32_t maxSamplesPerRead;
  int32_t disableFragmentationSupport;
  int32_t initialFragmentedSamples;
  int32_t maxFragmentedSamples;
  int32_t fragmentedSampleIncrement;
  int32_t maxFragmentedSamplesPerRemoteWriter;
  int32_t maxFragmentsPerSample;
  int32_t dynamicallyAllocateFragmentedSamples;
  int32_t maxTotalInstances;
  int32_t initialRemoteVirtualWriters;
  int32_t maxRemoteVirtualWriters;
  int32_t remoteVirtualWriterIncrement;
  int32_t initialRemoteVirtualWritersPerInstance;
  int32_t maxRemoteVirtualWritersPerInstance;
  int32_t remoteVirtualWritersPerInstanceIncrement;
  int32_t maxQueryConditionFilters;
  int32_t maxRemoteWritersPerSample;  // received copies of one virtual sample a store keeps apart
  int32_t carriedWord2;
  int32_t maxAppAckResponseLength;
  int32_t keepMinimumStateForInstances;
  int32_t initialTopicQueries;
  int32_t maxTopicQueries;
  int32_t topicQueryIncrement;
};
static_assert(sizeof(PRESReaderResourceLimitsQosPolicy) == 36 * 4);

// Batching: nine words.
struct PRESBatchQosPolicy {
  int32_t enable;
  int32_t maxDataBytes;
  int32_t maxMetaDataBytes;
  int32_t maxSamples;
  QEXNtpTime maxFlushDelay;
  QEXNtpTime sourceTimestampResolution;
  int32_t threadSafeWrite;
};
static_assert(sizeof(PRESBatchQosPolicy) == 9 * 4);

// Topic-query dispatch of a writer: four words.
struct PRESTopicQueryDispatchQosPolicy {
  int32_t enable;
  QEXNtpTime publicationPeriod;
  int32_t samplesPerPeriod;
};
static_assert(sizeof(PRESTopicQueryDispatchQosPolicy) == 4 * 4);

// Asynchronous publishing: the flow controller (null: synchronous) and the priority (-1
// automatic, 0 undefined).
struct PRESPublishModeQosPolicy {
  PRESFlowController *flowController;
  int32_t priority;
};

// The presentation partition: the partition names joined with ',' in one string. _maximum is the
// capacity of str in bytes (terminator included), _length the characters in use; the empty string
// is the default partition.
struct PRESPartitionQosPolicy {
  uint32_t _maximum;
  uint32_t _length;
  char *str;
};

// The settings of a thread the middleware starts for an entity: its options, priority, stack size
// and the CPUs it may run on with their rotation (the OS layer's bitmap).
struct PRESThreadSettings {
  int32_t mask;
  int32_t priority;
  int32_t stackSize;  // -1: the platform default
  QEXOsapiCpuBitmap cpuBitmap;
};

// The asynchronous-publisher part of a writer group. Enabled groups compare it byte for byte.
struct PRESAsynchronousPublisherQosPolicy {
  int32_t disableAsynchronousWrite;
  int32_t disableAsynchronousBatch;
  PRESThreadSettings thread;
  PRESThreadSettings asynchronousBatchThread;
  int32_t asynchronousBatchBlockingKind;
  int32_t disableTopicQueryPublication;
  PRESThreadSettings topicQueryPublicationThread;
};
static_assert(std::has_unique_object_representations_v<PRESAsynchronousPublisherQosPolicy>,
              "the asynchronous publisher settings are compared byte for byte: no padding");

// The type-support setting of an endpoint: the plug-in's data (pointer-wide) and the CDR padding
// kind (0 zero, 1 not set, 2 auto).
struct PRESTypeSupportQosPolicy {
  void *pluginData;
  int32_t cdrPaddingKind;
};

// 1 when both settings are absent, or both are present with equal plug-in data and padding kind;
// 0 otherwise.
int PRESTypeSupportQosPolicy_equals(const PRESTypeSupportQosPolicy *left, const PRESTypeSupportQosPolicy *right);
