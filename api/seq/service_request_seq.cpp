/*
 * Instantiates the shared sequence template's definitions for the service-request sequence.
 */
#include "api/seq/service_request_seq.h"

DDS_SEQUENCE_DEFINE(DDS_ServiceRequestSeq);
