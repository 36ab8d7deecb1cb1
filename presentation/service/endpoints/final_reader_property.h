// The final property of an enabled local reader: its complete description as endpoint discovery
// announces it and as the local assertion of the reader takes it. Enabling builds it once the
// reader is enabled.
//
// The record is filled from the reader's record: scalar values are copied, the user data, the
// group data, the topic data, the names and the content filter share the records' buffers, and the
// topic name, the type name and the partition are copied into the record's own buffers. It is
// therefore valid while the records are held, and is released with
// PRESPsAnonReaderProperty_finalize.
#pragma once

#include <cstdint>

#include "presentation/reader/reader_record.h"
#include "presentation/service/endpoints/final_writer_property.h"
#include "presentation/service/records/endpoint_property.h"
#include "presentation/service/remote/remote_endpoint_property.h"

struct PRESPsService;
struct REDAWorker;

struct PRESPsAnonReaderProperty {
  PRESPsReaderProperty reader;            // the reader's property read back from its record
  PRESPsSubscriptionParameter parameter;  // what endpoint discovery announces
  char topicName[PRES_FINAL_PROPERTY_NAME_LENGTH_MAX + 1];
  char typeName[PRES_FINAL_PROPERTY_NAME_LENGTH_MAX + 1];
  char partition[PRES_FINAL_PROPERTY_PARTITION_MAXIMUM];
  // The announced property list when the record's list holds a property that is never announced;
  // null when the record's list is shared as it stands.
  PRESProperty *ownedProperties;
};

void PRESPsAnonReaderProperty_initialize(PRESPsAnonReaderProperty *property);
void PRESPsAnonReaderProperty_finalize(PRESPsAnonReaderProperty *property);

// Fills a final reader property (initialized or filled before) from the reader's key and areas,
// the group data and the group's partition (partitionWR may be invalid: no partition). The
// reader's property-change epoch is raised by one and announced. Entries whose name ends in
// ".password" are never put into the announced property list. 0 after a logged failure ("!%s"
// with "getType/TopicName", "get topicData", "copy partition" or the copy's own).
int PRESPsService_fillFinalReaderProperty(PRESPsService *service, PRESPsAnonReaderProperty *property,
                                          const PRESPsServiceEndpointKey *key, const PRESPsServiceReaderRO *ro,
                                          PRESPsServiceReaderRW *rw, const PRESSequenceOctet *groupData,
                                          const REDAWeakReference *partitionWR, REDAWorker *worker);

// The reader described as a remote reader for local matching: a first word 0, the type plug-in's
// value after its endpoint type name, the final property's subscription parameter and the local
// topic and type names.
void PRESPsService_fillRemoteReaderPropertyFromFinal(PRESPsRemoteReaderProperty *remoteReaderProperty,
                                                     const PRESPsAnonReaderProperty *finalProperty,
                                                     const PRESPsServiceReaderRW *rw);
