// Re-matching the local endpoints after their group data, partition or topic data changed, and
// the closing steps every change of an enabled endpoint's announced description shares.
// (PRESPsService_notifyOfGroupDataOrPartitionChange is declared in endpoint_lifecycle.h.)
#pragma once

#include <cstdint>

#include "containers/weak_reference.h"
#include "platform/ntp_time.h"
#include "rtps/guid.h"

struct PRESPsAnonReaderProperty;
struct PRESPsRemoteReaderProperty;
struct PRESPsService;
struct PRESPsServiceEndpointKey;
struct PRESPsServiceEndpointRO;
struct PRESPsServiceReaderRW;
struct PRESSequenceOctet;
struct REDACursor;
struct REDAWorker;

// Re-asserts every local writer (first) and reader of the topic type with the new topic data;
// 1 when all were walked, 0 also when an endpoint could not be described (the walk goes on).
int PRESPsService_notifyOfTopicDataChangeWithStrings(PRESPsService *service, const REDAWeakReference *topicTypeWR,
                                                     const PRESSequenceOctet *topicData, const char *topicName,
                                                     const char *typeName, REDAWorker *worker);

// What the closing steps of a changed endpoint need once its record is given up.
struct PRESPsServiceEndpointAnnouncement {
  MIGRtpsGuid guid{};
  REDAWeakReference endpointWR{};
  bool matching = false;            // takes part in matching
  bool selfAsserted = false;        // also asserted among the service's own remote endpoints
  const void *finalProperty = nullptr;
  const void *remoteProperty = nullptr;  // set when selfAsserted
};

// Describes an enabled reader on its open record: its final property (the property-change epoch
// raised by one, restored when the fill fails), and its remote form when it is asserted locally.
// groupData null: the group data of the reader's group record, opened through groupCursor. false
// after a logged failure.
bool PRESPsService_describeEnabledReader(PRESPsService *service, PRESPsServiceReaderRW *rw,
                                         const PRESPsServiceEndpointKey *key, const PRESPsServiceEndpointRO *ro,
                                         const PRESSequenceOctet *groupData, REDACursor *groupCursor,
                                         PRESPsAnonReaderProperty *finalProperty,
                                         PRESPsRemoteReaderProperty *remoteProperty,
                                         PRESPsServiceEndpointAnnouncement *out, const char *method,
                                         REDAWorker *worker);

// Posts, as a new event at `time` (snooze zero), the re-evaluation of the local endpoint's matches
// with remote endpoints. false after "!add %s" with "event" under method.
bool PRESPsService_postModifyLocalEndpointEvent(PRESPsService *service, const REDAWeakReference *endpointWR,
                                                uint32_t objectId, const QEXNtpTime *time, const char *method);

// The announcement of an enabled endpoint's changed description: the local-endpoint configuration
// listener, when one is installed, gets the final property (discovery re-announces the endpoint);
// with remoteProperty (an endpoint asserted among the service's own remote endpoints) that
// assertion is renewed, so the participant's other endpoints match it again. A refused assertion
// is logged under method ("!assert %s" with "remote endpoint") unless the endpoint is ignored.
void PRESPsService_announceChangedLocalEndpoint(PRESPsService *service, const MIGRtpsGuid *guid,
                                                const void *finalProperty, const void *remoteProperty,
                                                const char *method, REDAWorker *worker);
