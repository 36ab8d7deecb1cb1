// Remote writers and readers that discovery reports, asserted in the service: screened (access
// control, the ignore table, the counted-endpoint limits, announcements no record can hold),
// stored with the values fixed at creation and those every announcement rewrites, registered with
// their topic, type and TypeObject in the participant, and linked with the local endpoints at once
// or through the link event. Also the ignoring of a remote endpoint, the read-back of a known
// remote endpoint's locators and the security attributes of a remote endpoint.
#pragma once

#include <cstdint>

#include "containers/worker.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/values/value_types.h"
#include "rtps/guid.h"

// Fail reason of an assertion that was ignored: the caller treats it as a success that made nothing.
constexpr int32_t PRES_RETCODE_IGNORED = 0x020D1013;

// The most sessions a remote writer may announce; a larger count is refused whole.
constexpr int32_t PRES_REMOTE_WRITER_MAX_SESSION_COUNT = 34;

// Slot 5: the assertion with the link through an event.
int PRESPsService_assertRemoteEndpointWithLinkEvent(PRESService *service, int *failReason, const MIGRtpsGuid *guid,
                                                    const void *property, REDAWorker *worker);

// Enters the GUID in the participant's ignore table and removes the remote endpoint (an unknown one
// is no failure). 0 otherwise.
int PRESPsService_ignoreRemoteEndpoint(PRESPsService *me, const MIGRtpsGuid *guidIn, REDAWorker *worker);

// The stored locators of a known remote reader (multicast at most 4, unicast with its derived flag)
// or writer. failReason 0x020D1000 on success, the table's not-found reason for an unknown GUID.
int PRESPsService_getRemoteReaderLocators(PRESPsService *me, int *failReason,
                                          PRESMulticastLocatorQosPolicy *multicastLocators,
                                          PRESLocatorDerivableQosPolicy *unicastLocators,
                                          const MIGRtpsGuid *remoteReaderGuid, REDAWorker *worker);
int PRESPsService_getRemoteWriterLocators(PRESPsService *me, int *failReason,
                                          PRESLocatorDerivableQosPolicy *unicastLocators,
                                          const MIGRtpsGuid *remoteWriterGuid, REDAWorker *worker);

// The attributes a remote endpoint is held to: the announced ones when their top bit is clear;
// else 0 without authentication or for a built-in endpoint; else what access control gives.
int PRESPsService_getEndpointSecurityAttributes(PRESPsService *me, uint32_t *finalSecurityAttributes,
                                                const uint32_t *receivedSecurityAttributes, const MIGRtpsGuid *guid,
                                                const char *topicName, REDAWorker *worker);
