/*
 * Converts between a group property and the read-write area of a publisher's or subscriber's group
 * record, in both directions. The four public functions are thin wrappers that pick a part type
 * and pass their own name for logging; two templates do the work for both group kinds, and the
 * part type supplies what differs between them. Going into the record, settings fixed at enabling
 * are either stored or compared, and the changeable ones are written afterwards. Going out, plain
 * values are copied unconditionally, while variable-length values are copied only into buffers the
 * caller provided.
 */
#include "presentation/service/records/group_record.h"

#include <cstring>

#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/matching/partition_table.h"
#include "presentation/service/records/record_copy.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;

// The members of the writer group property that only the writer group has.
struct WriterGroupPart {
  // Names the table in the message logged when an immutable change is refused.
  static constexpr const char *TABLE = "pres psWriterGroup";
  static constexpr const char *NAME_FAILURE = "copyPublisherName";
  // The const overload serves the property as a source in copyFromProperty, the other one serves
  // it as a destination in copyToProperty.
  static const PRESEntityNameQosPolicy &name(const PRESPsWriterGroupProperty &p) { return p.publisherName; }
  static PRESEntityNameQosPolicy &name(PRESPsWriterGroupProperty &p) { return p.publisherName; }
  // Compares the raw bytes of the whole policy, so a difference in any member counts as a change
  // of an immutable setting.
  static bool asynchronousEqual(const PRESPsServiceWriterGroupRW &rw, const PRESPsWriterGroupProperty &p) {
    return std::memcmp(&rw._asynchronousPublisher, &p.asynchronousPublisher, sizeof p.asynchronousPublisher) == 0;
  }
  // The destination comes first in both overloads, so argument order alone selects the direction
  // of the copy.
  static void copyAsynchronous(PRESPsServiceWriterGroupRW &rw, const PRESPsWriterGroupProperty &p) {
    rw._asynchronousPublisher = p.asynchronousPublisher;
  }
  static void copyAsynchronous(PRESPsWriterGroupProperty &p, const PRESPsServiceWriterGroupRW &rw) {
    p.asynchronousPublisher = rw._asynchronousPublisher;
  }
};

// Subscribers have no asynchronous publisher settings: the comparison reports equality and the
// copies do nothing, which lets the shared templates call them unconditionally.
struct ReaderGroupPart {
  static constexpr const char *TABLE = "pres psReaderGroup";
  static constexpr const char *NAME_FAILURE = "copySubscriberName";
  static const PRESEntityNameQosPolicy &name(const PRESPsReaderGroupProperty &p) { return p.subscriberName; }
  static PRESEntityNameQosPolicy &name(PRESPsReaderGroupProperty &p) { return p.subscriberName; }
  static bool asynchronousEqual(const PRESPsServiceReaderGroupRW &, const PRESPsReaderGroupProperty &) { return true; }
  static void copyAsynchronous(PRESPsServiceReaderGroupRW &, const PRESPsReaderGroupProperty &) {}
  static void copyAsynchronous(PRESPsReaderGroupProperty &, const PRESPsServiceReaderGroupRW &) {}
};

// Returns 1 on success and 0 on failure. Only the refusal of an immutable change receives
// failReason; the other failures return 0 without passing it on. There is no rollback: if the
// group data copy fails, the partition and the autoenable setting have already been updated.
template <typename Part, typename RW, typename Property>
int copyFromProperty(int *failReason, RW *rw, PRESPsService *service, const Property *property, int enabled,
                     REDAWorker *worker, const char *method) {
  PRES_precondition(SUB, method, rw == nullptr || service == nullptr || property == nullptr,
                    "rw == (0) || service == (0) || property == (0)", return 0);
  if (!enabled) {
    Part::copyAsynchronous(*rw, *property);
    rw->_accessScope = property->presentation.accessScope;
    rw->_coherentAccess = property->presentation.coherentAccess;
    rw->_orderedAccess = property->presentation.orderedAccess;
    rw->_exclusiveAreaSetting = property->exclusiveAreaSetting;
    rw->vendorSpecificEntity = property->vendorSpecificEntity;
    // A failure here leaves the fixed settings above already stored in the record.
    if (!PRESPsServiceRecord_copyEntityName(&rw->_groupName, &Part::name(*property), Part::NAME_FAILURE, method)) {
      return 0;
    }
  } else if (rw->_accessScope != property->presentation.accessScope ||
             rw->_coherentAccess != property->presentation.coherentAccess ||
             rw->_orderedAccess != property->presentation.orderedAccess || !Part::asynchronousEqual(*rw, *property) ||
             rw->_exclusiveAreaSetting != property->exclusiveAreaSetting ||
             rw->vendorSpecificEntity != property->vendorSpecificEntity ||
             PRESPsServiceRecord_compareEntityName(&rw->_groupName, &Part::name(*property)) != 0) {
    // This check must stay ahead of the partition update. For example, if an enabled group has
    // _orderedAccess 0 and the property brings 1 together with a new partition, the call ends here
    // and the old partition remains in force.
    PRESPsServiceRecord_refuseImmutableChange(failReason, Part::TABLE, method);
    return 0;
  }
  // Reached for a new group and for an enabled one whose fixed settings all match, since
  // partition, autoenable and group data may change at any time.
  if (!PRESPsService_updateGroupPartition(service, &rw->_partition, &property->partition, worker)) {
    PRES_logError(SUB, method, &PRESLog_ANY_FAILURE_s, "copy partition from property to rw");
    return 0;
  }
  rw->_entityFactoryAutoenable = property->entityFactory.autoenableCreatedEntities;
  if (!PRESSequenceOctet_copy(&rw->_groupData, &property->groupData)) {
    PRES_logError(SUB, method, &PRESLog_ANY_FAILURE_s, "copySequenceOctet");
    return 0;
  }
  return 1;
}

// Returns 1 on success and 0 on failure; a failure part way leaves the values copied so far in the
// caller's property.
template <typename Part, typename RW, typename Property>
int copyToProperty(const RW *rw, Property *property, PRESPsService *service, REDAWorker *worker, const char *method) {
  PRES_precondition(SUB, method, rw == nullptr || property == nullptr, "rw == (0) || property == (0)", return 0);
  // The user object travels only in this direction; copyFromProperty does not store it.
  property->userObject = rw->_groupUserObject;
  // The braces fill the policy by position, so these three values must follow the declaration
  // order of its members.
  property->presentation = {rw->_accessScope, rw->_coherentAccess, rw->_orderedAccess};
  Part::copyAsynchronous(*property, *rw);
  property->entityFactory.autoenableCreatedEntities = rw->_entityFactoryAutoenable;
  property->exclusiveAreaSetting = rw->_exclusiveAreaSetting;
  property->vendorSpecificEntity = rw->vendorSpecificEntity;
  // A null buffer means the caller does not want the group data: it is skipped without an error,
  // and the property's sequence stays as it was.
  if (property->groupData._buffer != nullptr && !PRESSequenceOctet_copy(&property->groupData, &rw->_groupData)) {
    PRES_logError(SUB, method, &PRESLog_ANY_FAILURE_s, "copy group data");
    return 0;
  }
  // The record holds only a reference to the partition, so the service and worker are needed to
  // obtain its string.
  if (property->partition.str != nullptr &&
      !PRESPsService_copyGroupPartition(service, &property->partition, &rw->_partition, worker)) {
    PRES_logError(SUB, method, &PRESLog_ANY_FAILURE_s, "copy partition to property");
    return 0;
  }
  PRESEntityNameQosPolicy &name = Part::name(*property);
  // One non-null pointer of the two is enough to request the copy; with both null the name is
  // skipped and the call still succeeds.
  if ((name.name != nullptr || name.roleName != nullptr) &&
      !PRESPsServiceRecord_copyEntityName(&name, &rw->_groupName, Part::NAME_FAILURE, method)) {
    return 0;
  }
  return 1;
}

}  // namespace

int PRESPsServiceWriterGroupRW_copyFromProperty(int *failReason, PRESPsServiceWriterGroupRW *rw,
                                                PRESPsService *service, const PRESPsWriterGroupProperty *property,
                                                int enabled, REDAWorker *worker) {
  // Only the part type needs naming, because the record and property types are deduced from the
  // arguments.
  return copyFromProperty<WriterGroupPart>(failReason, rw, service, property, enabled, worker,
                                           "PRESPsServiceWriterGroupRW_copyFromProperty");
}

int PRESPsServiceReaderGroupRW_copyFromProperty(int *failReason, PRESPsServiceReaderGroupRW *rw,
                                                PRESPsService *service, const PRESPsReaderGroupProperty *property,
                                                int enabled, REDAWorker *worker) {
  return copyFromProperty<ReaderGroupPart>(failReason, rw, service, property, enabled, worker,
                                           "PRESPsServiceReaderGroupRW_copyFromProperty");
}

int PRESPsServiceWriterGroupRW_copyToProperty(const PRESPsServiceWriterGroupRW *rw,
                                              PRESPsWriterGroupProperty *property, PRESPsService *service,
                                              REDAWorker *worker) {
  return copyToProperty<WriterGroupPart>(rw, property, service, worker, "PRESPsServiceWriterGroupRW_copyToProperty");
}

int PRESPsServiceReaderGroupRW_copyToProperty(const PRESPsServiceReaderGroupRW *rw,
                                              PRESPsReaderGroupProperty *property, PRESPsService *service,
                                              REDAWorker *worker) {
  return copyToProperty<ReaderGroupPart>(rw, property, service, worker, "PRESPsServiceReaderGroupRW_copyToProperty");
}
