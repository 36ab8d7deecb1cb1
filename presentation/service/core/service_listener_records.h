// The records through which the publish/subscribe service calls up into the layers above it: the
// service listener (a reader part and a writer part, the same entries as the endpoint and group
// listeners), the local-endpoint configuration listener that endpoint discovery installs, the
// entity finalize listener the participant factory hands every service, and the topic-query
// listener enabler. The service only stores and calls them; the layers above fill them.
#pragma once

#include <cstdint>

#include "presentation/service/status/endpoint_status.h"
#include "rtps/guid.h"

struct REDAWorker;

// The service listener: the reader entries, then the writer entries. A writer status is handed
// to &listener->writer, a reader status to &listener->reader.
struct PRESPsServiceListener {
  PRESPsReaderListener reader;
  PRESPsWriterListener writer;
};

// The local-endpoint configuration listener: called after an endpoint was enabled, after an
// enabled endpoint's property changed (both with the endpoint's final property) and after an
// endpoint was destroyed.
struct PRESPsServiceLocalEndpointConfigListener;
typedef void (*PRESPsServiceLocalEndpointConfigListener_PropertyFunction)(
    PRESPsServiceLocalEndpointConfigListener *listener, const MIGRtpsGuid *guid, const void *finalProperty,
    REDAWorker *worker);
typedef void (*PRESPsServiceLocalEndpointConfigListener_DestructionFunction)(
    PRESPsServiceLocalEndpointConfigListener *listener, const MIGRtpsGuid *guid, REDAWorker *worker);
struct PRESPsServiceLocalEndpointConfigListener {
  PRESPsServiceLocalEndpointConfigListener_PropertyFunction onAfterLocalEndpointEnabled;
  PRESPsServiceLocalEndpointConfigListener_PropertyFunction onAfterLocalEndpointPropertyChanged;
  PRESPsServiceLocalEndpointConfigListener_DestructionFunction onAfterLocalEndpointDestruction;
};

// The remote-endpoint configuration listener (filled by endpoint discovery): called after a new
// remote endpoint was asserted (with its property), after a known one was asserted again (with a
// property holding its locators of before, then the new property) and after one was removed.
// Built-in endpoints are never reported.
struct PRESPsServiceRemoteEndpointConfigListener;
typedef void (*PRESPsServiceRemoteEndpointConfigListener_CreationFunction)(
    PRESPsServiceRemoteEndpointConfigListener *listener, const MIGRtpsGuid *guid, const void *property,
    REDAWorker *worker);
typedef void (*PRESPsServiceRemoteEndpointConfigListener_PropertyChangedFunction)(
    PRESPsServiceRemoteEndpointConfigListener *listener, const MIGRtpsGuid *guid, const void *previousLocators,
    const void *property, REDAWorker *worker);
typedef void (*PRESPsServiceRemoteEndpointConfigListener_DestructionFunction)(
    PRESPsServiceRemoteEndpointConfigListener *listener, const MIGRtpsGuid *guid, REDAWorker *worker);
struct PRESPsServiceRemoteEndpointConfigListener {
  PRESPsServiceRemoteEndpointConfigListener_CreationFunction onAfterRemoteEndpointCreation;
  PRESPsServiceRemoteEndpointConfigListener_PropertyChangedFunction onAfterRemoteEndpointPropertyChanged;
  PRESPsServiceRemoteEndpointConfigListener_DestructionFunction onAfterRemoteEndpointDestruction;
};

// The entity finalize listener: one {callback, parameter} pair per kind of entity, called with
// the parameter, the entity's user object and the worker when the entity's record is released.
typedef void (*PRESPsServiceEntityFinalizeFunction)(void *parameter, void *userObject, REDAWorker *worker);
struct PRESPsServiceEntityFinalizer {
  PRESPsServiceEntityFinalizeFunction finalize;  // may be null
  void *parameter;
};
struct PRESPsServiceEntityFinalizeListener {
  PRESPsServiceEntityFinalizer reader;
  PRESPsServiceEntityFinalizer writer;
  PRESPsServiceEntityFinalizer readerGroup;
  PRESPsServiceEntityFinalizer writerGroup;
  PRESPsServiceEntityFinalizer readCondition;
  PRESPsServiceEntityFinalizer topicQuery;
  PRESPsServiceEntityFinalizer topic;
  PRESPsServiceEntityFinalizer contentFilteredTopic;
  PRESPsServiceEntityFinalizer flowController;
};

// What enabling a topic query calls so that the function interface announces it: (parameter,
// the topic query's user object, worker); 0 refuses.
typedef int (*PRESPsServiceTopicQueryListenerEnableFunction)(void *parameter, void *userObject, REDAWorker *worker);
struct PRESPsServiceTopicQueryListenerEnabler {
  PRESPsServiceTopicQueryListenerEnableFunction enable;  // may be null
  void *parameter;
};
