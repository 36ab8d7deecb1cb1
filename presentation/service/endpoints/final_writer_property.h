// The final property of an enabled local writer: its complete description as endpoint discovery
// announces it and as the local re-assertion of the writer takes it. Enabling builds it once the
// writer is enabled, a property change and a re-announcement build it again.
//
// The record is filled from the writer's record and its group's: scalar values are copied, the
// user data, the group data, the topic data, the names and the locator-filter policy share the
// records' buffers, and the topic name, the type name and the partition are copied into the
// record's own buffers. It is therefore valid while the records are held, and is released with
// PRESPsSrWriterProperty_finalize.
#pragma once

#include <cstdint>

#include "presentation/service/records/endpoint_property.h"
#include "presentation/service/remote/remote_endpoint_property.h"
#include "presentation/writer/writer_record.h"

struct PRESPsService;
struct PRESPsServiceWriterGroupRW;
struct REDAWorker;

// Characters of the topic and type names, and bytes of the partition text with its terminator.
constexpr int32_t PRES_FINAL_PROPERTY_NAME_LENGTH_MAX = 255;
constexpr uint32_t PRES_FINAL_PROPERTY_PARTITION_MAXIMUM = 256;

struct PRESPsSrWriterProperty {
  PRESPsWriterProperty writer;           // the writer's property read back from its record
  PRESPsPublicationParameter parameter;  // what endpoint discovery announces
  char topicName[PRES_FINAL_PROPERTY_NAME_LENGTH_MAX + 1];
  char typeName[PRES_FINAL_PROPERTY_NAME_LENGTH_MAX + 1];
  char partition[PRES_FINAL_PROPERTY_PARTITION_MAXIMUM];
  // The announced property list when the record's list holds a property that is never announced;
  // null when the record's list is shared as it stands.
  PRESProperty *ownedProperties;
};
// An anonymous writer's final property has the same layout; only its writer part differs.
typedef PRESPsSrWriterProperty PRESPsAnonWriterProperty;

// The property list an endpoint announces: the record's list as it stands (*owned null), or, when
// it holds the durable history's key ("dds.data_writer.history.key_material_key") or an entry whose
// name ends in ".password", a list of the other entries in *owned (the caller deletes it with
// delete[]; the entries' strings stay the record's). Such entries are never announced, whatever
// their propagate flag. False when the list cannot be allocated.
bool PRESPsService_announcedPropertyList(PRESPropertyQosPolicy *announced, PRESProperty **owned,
                                         const PRESPropertyQosPolicy &list, const char *method);

// What the final properties of writers and readers take from the participant and the group: the
// topic and type names, the topic data, the partition (its text copied into partitionBuffer, of
// PRES_FINAL_PROPERTY_PARTITION_MAXIMUM octets, when partitionWR names one), the type code and
// the type object. 0 after the logged failure ("!%s" with "getType/TopicName", "get topicData" or
// "copy partition").
struct PRESPsServiceFinalPropertyShared {
  char *topicName;
  char *typeName;
  PRESSequenceOctet *topicData;
  PRESPartitionQosPolicy *partition;
  char *partitionBuffer;
  QEXCdrTypeCode **typeCode;
  QEXCdrTypeObject **typeObject;
};
int PRESPsService_fillFinalPropertyShared(PRESPsService *service, const PRESPsServiceFinalPropertyShared &out,
                                          const REDAWeakReference &topicTypeWR, const REDAWeakReference &localTopicWR,
                                          const REDAWeakReference *partitionWR, const PRESTypePlugin *typePlugin,
                                          const REDAWeakReference &typeObjectWR, const char *method,
                                          REDAWorker *worker);

// The defaults: the default writer property, the default publication parameter (best effort,
// volatile with direct communication, unset security attributes, no locator), empty names.
void PRESPsSrWriterProperty_initialize(PRESPsSrWriterProperty *property);
// Gives back what the record owns.
void PRESPsSrWriterProperty_finalize(PRESPsSrWriterProperty *property);

// The publication parameter from the property's writer part and the writer's key: the QoS, the
// writer part's locators and names, the group's object id, and the property's own name buffers.
void PRESPsSrWriterProperty_fillParameter(PRESPsSrWriterProperty *property, const PRESPsServiceEndpointKey *key);

// Fills a final property (initialized or filled before: each fill starts from the defaults) from
// the writer's key and areas and its group's area. The
// partition is copied only when the group has one; a partition fits when its length and the
// terminator fit the buffer. The durable history's key ("dds.data_writer.history.key_material_key")
// is never put into the announced property list, whatever its propagate flag. 0 after a logged
// failure ("!%s" with "getType/TopicName", "get topicData", "copy partition" or the copy's own).
int PRESPsService_fillFinalWriterProperty(PRESPsService *service, PRESPsSrWriterProperty *property,
                                          const PRESPsServiceEndpointKey *key, const PRESPsServiceWriterRO *ro,
                                          const PRESPsServiceWriterRW *rw, const PRESPsServiceWriterGroupRW *groupRW,
                                          REDAWorker *worker);

// The writer described as a remote writer for local matching: a first word 0, the final
// property's publication parameter, and the channels' last sequence numbers with the channel count
// that enabling stored in the record.
void PRESPsService_fillRemoteWriterPropertyFromFinal(PRESPsRemoteWriterProperty *remoteWriterProperty,
                                                     const PRESPsSrWriterProperty *finalProperty,
                                                     const PRESPsServiceWriterRW *rw);
