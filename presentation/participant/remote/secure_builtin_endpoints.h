// The built-in endpoints of a remote participant that the participant pairs with its own in every
// service: the authentication channel's stateless message reader, the key-exchange channel's
// volatile secure message writer and reader, and the plain and secure service-request writers and
// readers that its vendor built-in endpoint mask announces.
#pragma once

#include <cstdint>

#include "presentation/participant/participant_core.h"
#include "rtps/guid.h"

constexpr uint32_t PRES_STATELESS_MESSAGE_WRITER_ENTITY_ID = 0x000201C3;
constexpr uint32_t PRES_STATELESS_MESSAGE_READER_ENTITY_ID = 0x000201C4;
constexpr uint32_t PRES_VOLATILE_SECURE_MESSAGE_WRITER_ENTITY_ID = 0xFF0202C3;
constexpr uint32_t PRES_VOLATILE_SECURE_MESSAGE_READER_ENTITY_ID = 0xFF0202C4;
constexpr uint32_t PRES_SERVICE_REQUEST_WRITER_ENTITY_ID = 0x00020082;
constexpr uint32_t PRES_SERVICE_REQUEST_READER_ENTITY_ID = 0x00020087;
constexpr uint32_t PRES_SECURE_SERVICE_REQUEST_WRITER_ENTITY_ID = 0xFF020082;
constexpr uint32_t PRES_SECURE_SERVICE_REQUEST_READER_ENTITY_ID = 0xFF020087;

// Vendor built-in endpoint mask bits of the service-request endpoints.
constexpr uint32_t PRES_VENDOR_BUILTIN_SERVICE_REQUEST_WRITER = 0x1;
constexpr uint32_t PRES_VENDOR_BUILTIN_SERVICE_REQUEST_READER = 0x2;
constexpr uint32_t PRES_VENDOR_BUILTIN_SECURE_SERVICE_REQUEST_WRITER = 0x10;
constexpr uint32_t PRES_VENDOR_BUILTIN_SECURE_SERVICE_REQUEST_READER = 0x20;

// Each asserts its endpoints of the remote participant in every service; failReason (may be
// null) holds what the assertion reported, or error when nothing was asserted. 1 / 0.
int PRESParticipant_assertAuthenticationEndpoints(PRESParticipant *me, int *failReason,
                                                  const MIGRtpsGuidPrefix *remoteParticipantId,
                                                  const PRESParticipantParameter *property, REDAWorker *worker);
int PRESParticipant_assertKeyExchangeEndpoints(PRESParticipant *me, int *failReason,
                                               const MIGRtpsGuidPrefix *remoteParticipantId,
                                               const PRESParticipantParameter *property, REDAWorker *worker);
int PRESParticipant_assertServiceRequestEndpoints(PRESParticipant *me, int *failReason,
                                                  const MIGRtpsGuidPrefix *remoteParticipantId,
                                                  const PRESParticipantParameter *property, REDAWorker *worker);
