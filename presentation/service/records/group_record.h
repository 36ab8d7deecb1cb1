// The records of the tables "pres psWriterGroup" and "pres psReaderGroup": the key (the group's
// object id), the read-write area that holds what a group's writers or readers share and what
// matching reads from the group, and the conversions between that area and the group property.
//
// Presentation, asynchronous publisher settings, exclusive-area setting, vendor flag and name are
// fixed once the group is enabled; partition, group data and the entity factory setting may
// change at any time.
#pragma once

#include <cstdint>

#include "containers/inline_list.h"
#include "containers/weak_reference.h"
#include "presentation/pres_log.h"
#include "presentation/service/records/endpoint_property.h"
#include "presentation/service/records/local_endpoint.h"
#include "presentation/values/endpoint_qos_policy.h"
#include "presentation/values/value_types.h"

struct PRESOdbcDatabaseConnectionGroup;
struct PRESPsService;
struct PRESReaderQueueVirtualWriterList;
struct REDAWorker;

struct PRESPsServiceGroupKey {
  uint32_t objectId;
};

struct PRESPsServiceWriterGroupRW {
  int32_t _endpointCount;
  PRESPsWriterGroup *_groupEntity;  // the group object below
  void *_groupUserObject;           // the creator's pointer
  void *listener;
  PRESStatusKind listenerMask;
  int32_t _accessScope;
  int32_t _coherentAccess;
  int32_t _orderedAccess;
  PRESSequenceOctet _groupData;  // buffer from writerGroupGroupDataBufferPool
  PRESAsynchronousPublisherQosPolicy _asynchronousPublisher;
  int32_t _entityFactoryAutoenable;
  int32_t _exclusiveAreaSetting;
  int32_t vendorSpecificEntity;
  PRESEntityNameQosPolicy _groupName;  // buffers from writerGroupPublisherNameBufferPool
  REDAWeakReference _partition;        // invalid for the default partition
  int32_t coherentChangesDepth;
  int32_t suspendedPublicationsDepth;
  PRESPsWriterGroup group;
  // The threads waiting until the group's writers are acknowledged: PRESPsWriterGroupWaitNode
  // buffers of the service's "WriterGroup WaitFor BufferPool", oldest first.
  REDAInlineList waitForList;
};

struct PRESPsServiceReaderGroupRW {
  int32_t _endpointCount;
  PRESPsReaderGroup *_groupEntity;
  void *_groupUserObject;
  void *listener;
  PRESStatusKind listenerMask;
  int32_t _accessScope;
  int32_t _coherentAccess;
  int32_t _orderedAccess;
  PRESSequenceOctet _groupData;  // buffer from readerGroupGroupDataBufferPool
  int32_t _entityFactoryAutoenable;
  int32_t _exclusiveAreaSetting;
  int32_t vendorSpecificEntity;
  PRESEntityNameQosPolicy _groupName;  // buffers from readerGroupSubscriberNameBufferPool
  REDAWeakReference _partition;
  int32_t carriedWord;
  PRESPsReaderGroup group;
  PRESOdbcDatabaseConnectionGroup *odbcConnectionGroup;
  PRESReaderQueueVirtualWriterList *virtualWriterList;
};

// Property → record. Not enabled: copies presentation, asynchronous publisher settings, exclusive
// area setting, vendor flag and name. Enabled: those must equal the record's, else the warning
// "!modify immutable property of %s", failReason 0x020D1005 and 0 with nothing changed. Both:
// partition, entity factory setting, group data.
int PRESPsServiceWriterGroupRW_copyFromProperty(int *failReason, PRESPsServiceWriterGroupRW *rw,
                                                PRESPsService *service, const PRESPsWriterGroupProperty *property,
                                                int enabled, REDAWorker *worker);
int PRESPsServiceReaderGroupRW_copyFromProperty(int *failReason, PRESPsServiceReaderGroupRW *rw,
                                                PRESPsService *service, const PRESPsReaderGroupProperty *property,
                                                int enabled, REDAWorker *worker);
// Record → property; group data, partition and name only where the caller's property has room.
int PRESPsServiceWriterGroupRW_copyToProperty(const PRESPsServiceWriterGroupRW *rw,
                                              PRESPsWriterGroupProperty *property, PRESPsService *service,
                                              REDAWorker *worker);
int PRESPsServiceReaderGroupRW_copyToProperty(const PRESPsServiceReaderGroupRW *rw,
                                              PRESPsReaderGroupProperty *property, PRESPsService *service,
                                              REDAWorker *worker);
