// What the frame of enabling a local endpoint shares with its writer and reader steps: the values
// the opening steps read, the type plug-in's attach, the release of what a failed attempt made,
// and the closing steps' inputs (the final property, its remote copy and the link choice).
#pragma once

#include <cstdint>

#include "cdr/type_plugin.h"
#include "containers/cursor.h"
#include "containers/event_generator.h"
#include "containers/weak_reference.h"
#include "platform/ntp_time.h"
#include "presentation/service/endpoints/final_reader_property.h"
#include "presentation/service/endpoints/final_writer_property.h"
#include "presentation/service/remote/remote_endpoint_property.h"
#include "presentation/values/endpoint_qos_policy.h"
#include "presentation/values/property.h"
#include "presentation/values/qos_policy.h"
#include "presentation/writer/writer_record.h"
#include "rtps/guid.h"

// The participant properties (an endpoint's own properties override them) that bound what its
// reliable writers and readers send to a peer that has never answered: the number of requests
// (0 or less: no bound) and the ceiling of the back-off between them, in whole seconds.
constexpr const char *PRES_SILENT_PEER_MAX_REQUESTS_PROPERTY =
    "dds.participant.discovery_config.silent_peer_max_requests";
constexpr const char *PRES_SILENT_PEER_MAX_PERIOD_SEC_PROPERTY =
    "dds.participant.discovery_config.silent_peer_max_period.sec";

struct PRESParticipant;
struct PRESPsService;
struct PRESPsServiceReaderRW;
struct PRESPsServiceWriterRW;
struct REDAExclusiveArea;
struct REDAWorker;

// Characters of a topic or type name, and the bytes of a partition text with its terminator.
constexpr int32_t PRES_PS_SERVICE_ENABLE_NAME_LENGTH_MAX = 255;

// One enabling of one endpoint.
struct PRESPsServiceEnableFrame {
  PRESPsService *service;
  PRESParticipant *participant;
  QEXNtpTime now;
  const PRESSequenceOctet *groupData;
  const REDAWeakReference *partitionWR;
  const PRESPresentationQosPolicy *presentationQos;
  const PRESAsynchronousPublisherQosPolicy *asynchronousPublisher;  // null for readers
  REDACursor *endpointCursor;
  REDACursor *groupCursor;
  void *rwGroup;  // the group's area, open for change
  PRESPsServiceEndpointKey key;
  const PRESPsServiceEndpointRO *ro;
  REDAExclusiveArea *recordEa;
  REDAWeakReference endpointWR;
  REDAWeakReference localTopicWR;
  MIGRtpsGuid guid;
  uint32_t entityKind;  // the low octet of the object id, masked with 0x3F
  bool matching;        // endpoint flag bit 0
  bool anonymous;       // endpoint flag bit 1
  bool localMatch;      // also asserted among the service's own remote endpoints
  int32_t keyKind;      // the type's key kind
  char topicName[PRES_PS_SERVICE_ENABLE_NAME_LENGTH_MAX + 1];
  char typeName[PRES_PS_SERVICE_ENABLE_NAME_LENGTH_MAX + 1];
  PRESLocatorDerivableQosPolicy unicastLocators;  // the endpoint's own, unless derived
  // For the closing steps.
  QEXNtpTime linkEventTime;
  PRESPsSrWriterProperty *finalWriterProperty;  // heap, released by the frame
  PRESPsAnonReaderProperty *finalReaderProperty;
  PRESPsRemoteWriterProperty remoteWriterProperty;
  PRESPsRemoteReaderProperty remoteReaderProperty;
  bool internalReader;  // kinds 0x3C, 0x3D: no RTPS reader, no closing steps
  REDAWorker *worker;
};

// The plug-in's view of an endpoint's property list (the entries' strings stay the list's); the
// array is the caller's, with room for the list's length.
PRESTypePluginAttributeList PRESPsService_toAttributeList(const PRESPropertyQosPolicy *list,
                                                          PRESTypePluginAttribute *array);

// Attaches the endpoint to its type plug-in with the information the caller filled (the user
// object and the property list are set here): the plug-in's endpoint data, or none when the
// plug-in has no attach operation. False after the logged failure.
bool PRESPsService_attachTypePlugin(PRESPsServiceEnableFrame *frame, PRESTypePlugin *plugin,
                                    PRESTypePluginEndpointInfo *info, const PRESPropertyQosPolicy *properties,
                                    void **endpointData, const char *method);

// The writer's and the reader's steps, after the opening steps; 1 when the endpoint is enabled
// (or, for an isolated reader, its store is), 0 after a logged failure with what this attempt made
// released again, so that the record is as it was before.
int PRESPsService_enableLocalWriterSteps(PRESPsServiceEnableFrame *frame, PRESPsServiceWriterRW *rw);
int PRESPsService_enableLocalReaderSteps(PRESPsServiceEnableFrame *frame, PRESPsServiceReaderRW *rw);

// The writer batching's flush event, the handler of a writer group's batch-flush thread.
int32_t PRESPsWriter_onFlushBatch(QEXEventGeneratorListener *listener, QEXNtpTime *newTime, QEXNtpTime *newSnooze,
                                  const QEXNtpTime *now, const QEXNtpTime *time, const QEXNtpTime *snooze,
                                  QEXEventGeneratorListenerStorage *storage, REDAWorker *worker);

// A 32-bit product of settings where -1 (unlimited) in any factor, or a product beyond the 32-bit
// range, is -1.
int32_t PRESPsService_unlimitedProduct(int64_t a, int64_t b);
