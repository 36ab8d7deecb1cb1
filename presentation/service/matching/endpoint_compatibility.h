// Whether a local endpoint and a remote one may be matched: the type test of two endpoints of one
// topic (type names, or the stored TypeObjects under the reader's type-consistency rule), the
// requested/offered QoS tests in both directions, which count every incompatible pair in the local
// endpoint's incompatible-QoS status, and the protection test of the two endpoints' security
// attribute masks. The predicates only judge and count: the link and re-evaluation operations call
// them with the endpoint records open and act on the answer.
#pragma once

#include <cstdint>

#include "containers/cursor.h"
#include "containers/weak_reference.h"
#include "containers/worker.h"
#include "presentation/reader/reader_record.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/records/endpoint_property.h"
#include "presentation/service/records/remote_endpoint_record.h"
#include "presentation/service/remote/remote_endpoint_property.h"
#include "presentation/service/status/endpoint_status.h"
#include "presentation/writer/writer_record.h"
#include "rtps/guid.h"
#include "types/type_object_assignability.h"

// Attribute-mask bits the protection test reads (besides PRES_ENDPOINT_SECURITY_ATTRIBUTES_UNSET,
// with which either side passes it).
constexpr uint32_t PRES_ENDPOINT_SECURITY_PAYLOAD_PROTECTED = 0x8u | 0x10u;
constexpr uint32_t PRES_ENDPOINT_SECURITY_SUBMESSAGE_OR_PAYLOAD_PROTECTED = 0x4u | 0x8u | 0x10u;

// Entries of the incompatible-QoS status's policy counts, in their fixed order.
enum PRESIncompatibleQosEntry : int32_t {
  PRES_INCOMPATIBLE_QOS_ENTRY_RELIABILITY = 0,  // also the acknowledgement kind
  PRES_INCOMPATIBLE_QOS_ENTRY_OWNERSHIP = 1,
  PRES_INCOMPATIBLE_QOS_ENTRY_PRESENTATION = 2,
  PRES_INCOMPATIBLE_QOS_ENTRY_LIVELINESS = 3,
  PRES_INCOMPATIBLE_QOS_ENTRY_DURABILITY = 4,
  PRES_INCOMPATIBLE_QOS_ENTRY_DEADLINE = 5,
  PRES_INCOMPATIBLE_QOS_ENTRY_LATENCY_BUDGET = 6,
  PRES_INCOMPATIBLE_QOS_ENTRY_DESTINATION_ORDER = 7
};

// The type test: 1 when the two endpoints' types match. With a TypeObject on both sides the
// stored TypeObjects decide (the reader's first): equal for typeConsistencyKind 0, the reader's
// assignable from the writer's under assignabilityProperty otherwise. Without one on either side
// the type names decide, and differing names log a warning naming the topic and both types.
// typeConsistencyKind is the reader's, assignabilityProperty the local endpoint's; localIsReader is
// 1 when the local endpoint is the reader. localTopicWR is carried for the caller and not read.
// The cursors may be null: the worker's cursors on the participant's tables are then used.
int PRESPsService_matchTopics(PRESPsService *me, const REDAWeakReference *remoteTopicTypeWR,
                              const REDAWeakReference *remoteTypeObjectWR,
                              const REDAWeakReference *localTopicTypeWR,
                              const REDAWeakReference *localTypeObjectWR, const REDAWeakReference *localTopicWR,
                              int32_t typeConsistencyKind,
                              const QEXCdrTypeObjectAssignabilityProperty *assignabilityProperty, int localIsReader,
                              REDACursor *topicTypeCursor, REDACursor *typeObjectCursor, REDAWorker *worker);

// The warning that the type names of a topic's two endpoints differ while type information is
// missing; written only while the module's warnings are on.
void PRESPsService_logTypeNameMismatch(PRESPsService *me, const REDAWeakReference *remoteTopicTypeWR,
                                       const REDAWeakReference *localTopicTypeWR, REDACursor *topicTypeCursor,
                                       const char *methodName, REDAWorker *worker);

// The QoS and protection tests of a local writer and a remote reader: 1 when compatible. Every
// failed QoS check counts in its policy's entry and sets lastPolicyId; an incompatible pair raises
// totalCount and totalCountChange by one, however many checks failed.
int PRESPsService_isLocalWriterRemoteReaderCompatible(PRESOfferedIncompatibleQosStatus *offeredIncompatibleQosStatus,
                                                      const PRESPsServiceWriterRW *rwWriter,
                                                      const MIGRtpsGuid *remoteReaderGuid,
                                                      const PRESPsServiceRemoteReaderRO *roRemoteReader,
                                                      const PRESPsServiceRemoteReaderRW *rwRemoteReader);
// The same for a remote writer and a local reader.
int PRESPsService_isRemoteWriterLocalReaderCompatible(
    PRESRequestedIncompatibleQosStatus *requestedIncompatibleQosStatus, const MIGRtpsGuid *remoteWriterGuid,
    const PRESPsServiceRemoteWriterRO *roRemoteWriter, const PRESPsServiceRemoteWriterRW *rwRemoteWriter,
    const PRESPsServiceReaderRW *rwReader);

// The protection test of a writer's and a reader's attribute masks: 1 when they may be matched;
// a refusal is logged under methodName.
int PRESPsService_isProtectionCompatible(uint32_t writerAttributeMask, uint32_t readerAttributeMask,
                                         const MIGRtpsGuid *writerGuid, const MIGRtpsGuid *readerGuid,
                                         const char *methodName);
