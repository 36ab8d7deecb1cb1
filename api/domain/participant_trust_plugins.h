// The participant's security plug-ins: binding the suite's create function from the participant's
// "com.qex.serv.load_plugin" properties (or an address set in code), the check that the suite
// offers every required operation, the pools of discovery samples handed to access control, and
// the two logs of a failed suite call.
#pragma once

#include "api/domain/participant_modules.h"
#include "platform/log.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_participant_resource_limits.h"
#include "korvane/dds_trust_plugins.h"

struct DDS_DomainParticipant;

// Messages of the security records (log group 0x8E).
extern const QEXLogMessage DDS_LOG_SECURITY_FUNCTION_FAILURE_s;  // "!security function %s"
extern const QEXLogMessage DDS_LOG_FUNCTION_POINTER_NULL_s;      // "function pointer %s is set to NULL"
extern const QEXLogMessage DDS_LOG_INVALID_s;                    // "invalid %s"
extern const QEXLogMessage DDS_LOG_META_ENDPOINT_UNKNOWN_x;      // "meta endpoint objectId 0x%x is unknown"
extern const QEXLogMessage DDS_LOG_SEQUENCE_SET_MAXIMUM_FAILURE_sd;  // "ERROR: error setting %s sequence maximum to %d"

// Properties of the suite.
extern const char *const DDS_TRUST_PLUGINS_LOAD_PLUGIN_PROPERTY;  // "com.qex.serv.load_plugin"

// Binds and creates the suite named by the QoS and checks it: 0 when it is created and valid,
// 1 otherwise. On return trustPlugins holds whatever the create function produced (a suite
// found invalid stays there for DDS_DomainParticipantTrustPlugins_finalize).
DDS_ReturnCode_t DDS_DomainParticipantTrustPlugins_initialize(DDS_DomainParticipantTrustPlugins *self,
                                                              const DDS_DomainParticipantQos *qos);
// Gives back the permissions credential token, deletes the suite and the pools; accepts a null
// record and one never initialized.
void DDS_DomainParticipantTrustPlugins_finalize(DDS_DomainParticipantTrustPlugins *self);

// Whether every required operation is present; each missing one is logged.
DDS_Boolean DDS_DomainParticipantTrustPlugins_checkValidity(const TrustPluginSuite *trustPlugins);
DDS_Boolean DDS_DomainParticipantTrustPlugins_checkLoggingValidity(const TrustLoggingPlugin *plugin);
DDS_Boolean DDS_DomainParticipantTrustPlugins_checkAuthenticationValidity(const TrustAuthenticationPlugin *plugin);
DDS_Boolean DDS_DomainParticipantTrustPlugins_checkAccessControlValidity(const TrustAccessControlPlugin *plugin);
DDS_Boolean DDS_DomainParticipantTrustPlugins_checkInterceptorValidity(const TrustInterceptorPlugin *plugin);

// The three pools of remote discovery samples (participant, publication, subscription), sized
// from the resource limits; pools made before a failure stay until their finalize twins.
DDS_Boolean DDS_DomainParticipantTrustPlugins_initializePools(DDS_DomainParticipantTrustPlugins *self,
                                                              const DDS_DomainParticipantResourceLimitsQosPolicy *limits);
DDS_Boolean DDS_DomainParticipantTrustPlugins_initializeParticipantPool(
    DDS_DomainParticipantTrustPlugins *self, const DDS_DomainParticipantResourceLimitsQosPolicy *limits);
DDS_Boolean DDS_DomainParticipantTrustPlugins_initializePublicationPool(
    DDS_DomainParticipantTrustPlugins *self, const DDS_DomainParticipantResourceLimitsQosPolicy *limits);
DDS_Boolean DDS_DomainParticipantTrustPlugins_initializeSubscriptionPool(
    DDS_DomainParticipantTrustPlugins *self, const DDS_DomainParticipantResourceLimitsQosPolicy *limits);
void DDS_DomainParticipantTrustPlugins_finalizeParticipantPool(DDS_DomainParticipantTrustPlugins *self);
void DDS_DomainParticipantTrustPlugins_finalizePublicationPool(DDS_DomainParticipantTrustPlugins *self);
void DDS_DomainParticipantTrustPlugins_finalizeSubscriptionPool(DDS_DomainParticipantTrustPlugins *self);

// A failed suite call under functionName: "!%s" with the exception's message when it has one,
// else "!security function %s" with operation; at error level (log) or remote-status level
// (logStatus).
void DDS_SecurityException_log(const char *message, const char *functionName, const char *operation);
void DDS_SecurityException_logStatus(const char *message, const char *functionName, const char *operation);

// The participant's security records; null (after "ERROR: Bad parameter: self") for a null self.
DDS_DomainParticipantTrustPlugins *DDS_DomainParticipant_getTrustPlugins(DDS_DomainParticipant *self);
DDS_DomainParticipantTrustPluginsChannel *DDS_DomainParticipant_getTrustPluginsChannel(DDS_DomainParticipant *self);
