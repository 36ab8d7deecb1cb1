// The record of a local data reader in "pres psReader": key and read-only area as the writer's,
// and the read-write area with the reader's settings, the service core's bookkeeping, the sample
// stores, the protocol side, the statuses and the reader object; with the conversions between the
// area and the reader property and the property check.
#pragma once

#include <cstdint>

#include "cdr/type_plugin.h"
#include "containers/inline_list.h"
#include "containers/sequence_number.h"
#include "containers/weak_reference.h"
#include "platform/ntp_time.h"
#include "platform/semaphore.h"
#include "presentation/service/records/endpoint_property.h"
#include "presentation/service/records/local_endpoint.h"
#include "presentation/service/status/endpoint_status.h"
#include "presentation/values/endpoint_qos_policy.h"
#include "presentation/values/filter_property.h"
#include "presentation/values/property.h"
#include "presentation/values/qos_policy.h"
#include "presentation/values/value_types.h"
#include "presentation/writer/writer_record.h"
#include "rtps/guid.h"

struct PRESContentFilterPolicy;
struct PRESCstReaderCollator;
struct PRESOdbcDatabaseConnectionGroup;
struct PRESPsReaderGroupProperty;
struct PRESPsReaderQueue;
struct PRESPsService;
struct PRESPsQueryConditionFilter;
struct PRESTopicQuery;
struct REDAWorker;

typedef PRESPsServiceEndpointRO PRESPsServiceReaderRO;

// Query conditions a reader's read-condition state record tracks.
constexpr int32_t PRES_QUERY_CONDITION_STATE_COUNT = 32;

// The reader's read-condition state, and the per-query-filter states.
struct PRESPsServiceReadConditionState {
  uint32_t currentState;
  uint32_t watchedStates;
  uint32_t lastAppliedState;
  int32_t armed;
};

struct PRESPsServiceQueryConditionState {
  uint32_t changeMask;
  uint32_t states[PRES_QUERY_CONDITION_STATE_COUNT];  // per filter index: the combinations present now
  // Per filter index: the union of its query conditions' masks, and the bits they were last
  // brought up to date for.
  uint32_t watchedStates[PRES_QUERY_CONDITION_STATE_COUNT];
  uint32_t lastAppliedStates[PRES_QUERY_CONDITION_STATE_COUNT];
};

struct PRESPsServiceReaderRW {
  // Service core (creation).
  PRESPsReaderListener *listener;
  PRESStatusKind listenerMask;
  PRESPsReaderListener *groupListener;
  PRESStatusKind groupListenerMask;
  PRESTypePlugin *_typePlugin;
  void *endpointData;
  PRESPsReader *_endpoint;
  REDAWeakReference typeObjectWR;
  PRESContentFilterPolicy *contentFilter;  // from readerContentFilterPolicyBufferPool
  PRESContentFilterProperty _contentFilterProperty;  // buffer from readerFilterPropertyBufferPool
  int32_t carriedWordOne;  // 1
  REDAInlineList carriedLists[3];
  PRESPsQueryConditionFilter *queryConditionFilters;  // heap array of the filter maximum, or null
  PRESOdbcDatabaseConnectionGroup *odbcConnectionGroup;    // the group's
  int64_t _propertyChangeEpoch;  // kept by the service core

  // Settings from the property, in copy order.
  MIGRtpsGuid _virtualGuid;
  int32_t _transportPriority;
  char _enabledTransports[PRES_ENABLED_TRANSPORTS_LENGTH_MAX + 1];
  uint32_t _readerKindMask;
  int32_t _carriedFlagE;
  int32_t _expectsInlineQos;
  int32_t _propagateDisposeOfUnregisteredInstances;
  int32_t _propagateUnregisterOfDisposedInstances;
  int32_t _carriedWordF;
  PRESTypeSupportQosPolicy _typeSupport;
  int32_t _isReliable;
  QEXNtpTime _maxBlockingTime;
  int32_t _ackMode;
  int32_t _maxSamples;
  PRESReaderResourceLimitsQosPolicy _readerResourceLimits;
  int32_t _builtinFlag;
  PRESLivelinessQosPolicy _liveliness;
  PRESDurabilityQosPolicy _durability;
  PRESDestinationOrderQosPolicy _destinationOrder;
  int32_t _ownershipKind;
  PRESHistoryQosPolicy _history;
  PRESResourceLimitsQosPolicy _resourceLimits;
  int32_t _groupAccessScope;
  int32_t _groupCoherentAccess;
  int32_t _groupOrderedAccess;
  REDAWeakReference _groupPartition;
  int32_t _serviceKind;
  int32_t _disablePositiveAcks;
  int32_t _typeConsistency;
  QEXNtpTime _timeBasedFilterMinSeparation;
  PRESLocatorDerivableQosPolicy _unicastLocators;
  PRESMulticastLocatorQosPolicy _multicastLocators;
  QEXNtpTime _deadline;
  QEXNtpTime _latencyBudget;
  PRESReaderDataLifecycleQosPolicy _readerDataLifecycle;
  PRESSequenceOctet _userData;         // buffer from readerUserDataBufferPool
  PRESPropertyQosPolicy _propertyList;  // buffer from readerPropertyBufferPool
  PRESAvailabilityQosPolicy _availability;  // its endpoint groups in a buffer of readerEndpointGroupBufferPool
  PRESPsReliableReaderProtocol _reliableReader;  // bit 0x2 or reliable
  uint32_t _anonSourceObjectId;                  // bit 0x2

  // Stores and matching.
  PRESPsReaderQueue *_queue;
  PRESCstReaderCollator *_collator;
  PRESTopicQuery *_topicQueryList;
  int32_t _matchRecordCount;
  int32_t _historicalPendingCount;
  QEXOsapiSemaphore *_historicalWaitSemaphore;
  int32_t _takeSnapshot;
  int32_t _delegateReliability;
  int32_t _deadlineUpdatePending;
  // Raised with every new deadline chain: a pending deadline event of an older epoch ends.
  uint32_t _deadlineEpoch;
  REDAWeakReference _beRtpsReaderWR;
  REDAWeakReference _srRtpsReaderWR;
  PRESPsServiceReadConditionState _readConditionState;
  PRESPsServiceQueryConditionState _queryConditionState;
  int32_t _readConditionCount;
  int32_t _hasIndexCondition;
  int32_t _assignabilityIgnoreMemberNames;
  int32_t _assignabilityIgnoreSequenceBounds;
  // Also asserted among the service's own remote endpoints (set when the reader is enabled).
  int32_t _localMatch;

  PRESPsReaderStatuses statuses;
  PRESPsReader endpoint;

  // Compared as a name, after the bytes of everything above.
  PRESEntityNameQosPolicy _subscriptionName;  // buffers from readerSubscriptionNameBufferPool
};

int PRESPsServiceReaderRO_copyFromProperty(PRESPsServiceReaderRO *ro, const PRESPsReaderProperty *property);
int PRESPsServiceReaderRO_copyToProperty(const PRESPsServiceReaderRO *ro, PRESPsReaderProperty *property);
// Property → record, as the writer's; a reader without a virtual GUID takes its own GUID.
int PRESPsServiceReaderRW_copyFromProperty(int *failReason, PRESPsServiceReaderRW *rw, PRESPsService *service,
                                           const PRESPsReaderProperty *property,
                                           const PRESPsReaderGroupProperty *readerGroupProperty,
                                           const REDAWeakReference *readerGroupPartitionWR, int enabled);
int PRESPsServiceReaderRW_copyToProperty(const PRESPsServiceReaderRW *rw, PRESPsService *service,
                                         PRESPsReaderProperty *property);
int PRESPsServiceReaderProperty_checkProperty(PRESPsService *service, int *failReason,
                                              const PRESPsReaderProperty *property);
