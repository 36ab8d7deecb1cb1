// The transport policies' life cycle: initialize, finalize, copy and the class members over them.
#include "api/qos/transport_qos.h"

#include "api/base/api_log.h"
#include "api/seq/string_seq.h"
#include "api/seq/transport_seq.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;

// Finalizes a policy's sequence, logging a refusal (a lent buffer) under method.
template <typename Seq>
void finalizeValue(Seq *seq, const char *method) {
  if (!DDSSequenceOps<Seq>::finalize(seq)) DDSLog_error(SUB, method, &DDS_LOG_SEQUENCE_NOT_OWNER);
}

// The copy every sequence policy shares: a deep copy of the sequence, reported by field name.
template <typename Policy, typename Seq>
Policy *copyValue(Policy *self, const Policy *from, Seq Policy::*field, const char *fieldName, const char *method) {
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, method, from == nullptr, "from", return nullptr);
  if (self == from) return self;
  if (DDSSequenceOps<Seq>::copy(&(self->*field), &(from->*field)) == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_COPY_FAILURE_s, fieldName);
    return nullptr;
  }
  return self;
}

}  // namespace

// ---- Transport selection ----

void DDS_TransportSelectionQosPolicy_initialize(DDS_TransportSelectionQosPolicy *self) {
  DDSLog_checkParameter(SUB, "DDS_TransportSelectionQosPolicy_initialize", self == nullptr, "self", return);
  (void)DDS_StringSeq_initialize(&self->enabled_transports);
}

void DDS_TransportSelectionQosPolicy_finalize(DDS_TransportSelectionQosPolicy *self) {
  static const char *const METHOD = "DDS_TransportSelectionQosPolicy_finalize";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return);
  finalizeValue(&self->enabled_transports, METHOD);
}

DDS_TransportSelectionQosPolicy *DDS_TransportSelectionQosPolicy_copy(DDS_TransportSelectionQosPolicy *self,
                                                                      const DDS_TransportSelectionQosPolicy *from) {
  return copyValue(self, from, &DDS_TransportSelectionQosPolicy::enabled_transports, "enabled_transports",
                   "DDS_TransportSelectionQosPolicy_copy");
}

DDS_TransportSelectionQosPolicy::DDS_TransportSelectionQosPolicy() { DDS_TransportSelectionQosPolicy_initialize(this); }
DDS_TransportSelectionQosPolicy::~DDS_TransportSelectionQosPolicy() { DDS_TransportSelectionQosPolicy_finalize(this); }

// ---- Unicast ----

void DDS_TransportUnicastQosPolicy_initialize(DDS_TransportUnicastQosPolicy *self) {
  DDSLog_checkParameter(SUB, "DDS_TransportUnicastQosPolicy_initialize", self == nullptr, "self", return);
  (void)DDS_TransportUnicastSettingsSeq_initialize(&self->value);
}

void DDS_TransportUnicastQosPolicy_finalize(DDS_TransportUnicastQosPolicy *self) {
  static const char *const METHOD = "DDS_TransportUnicastQosPolicy_finalize";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return);
  finalizeValue(&self->value, METHOD);
}

DDS_TransportUnicastQosPolicy *DDS_TransportUnicastQosPolicy_copy(DDS_TransportUnicastQosPolicy *self,
                                                                  const DDS_TransportUnicastQosPolicy *from) {
  return copyValue(self, from, &DDS_TransportUnicastQosPolicy::value, "value", "DDS_TransportUnicastQosPolicy_copy");
}

DDS_TransportUnicastQosPolicy::DDS_TransportUnicastQosPolicy() { DDS_TransportUnicastQosPolicy_initialize(this); }
DDS_TransportUnicastQosPolicy::~DDS_TransportUnicastQosPolicy() { DDS_TransportUnicastQosPolicy_finalize(this); }
DDS_TransportUnicastQosPolicy &DDS_TransportUnicastQosPolicy::operator=(const DDS_TransportUnicastQosPolicy &src) {
  (void)DDS_TransportUnicastQosPolicy_copy(this, &src);
  return *this;
}

// ---- Multicast ----

void DDS_TransportMulticastQosPolicy_initialize(DDS_TransportMulticastQosPolicy *self) {
  DDSLog_checkParameter(SUB, "DDS_TransportMulticastQosPolicy_initialize", self == nullptr, "self", return);
  (void)DDS_TransportMulticastSettingsSeq_initialize(&self->value);
  self->kind = DDS_AUTOMATIC_TRANSPORT_MULTICAST_QOS;
}

void DDS_TransportMulticastQosPolicy_finalize(DDS_TransportMulticastQosPolicy *self) {
  static const char *const METHOD = "DDS_TransportMulticastQosPolicy_finalize";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return);
  finalizeValue(&self->value, METHOD);
  self->kind = DDS_AUTOMATIC_TRANSPORT_MULTICAST_QOS;
}

DDS_TransportMulticastQosPolicy *DDS_TransportMulticastQosPolicy_copy(DDS_TransportMulticastQosPolicy *self,
                                                                      const DDS_TransportMulticastQosPolicy *from) {
  if (copyValue(self, from, &DDS_TransportMulticastQosPolicy::value, "value",
                "DDS_TransportMulticastQosPolicy_copy") == nullptr) {
    return nullptr;
  }
  self->kind = from->kind;
  return self;
}

DDS_TransportMulticastQosPolicy::DDS_TransportMulticastQosPolicy() { DDS_TransportMulticastQosPolicy_initialize(this); }
DDS_TransportMulticastQosPolicy::~DDS_TransportMulticastQosPolicy() { DDS_TransportMulticastQosPolicy_finalize(this); }

// ---- Multicast mapping ----

void DDS_TransportMulticastMappingQosPolicy_initialize(DDS_TransportMulticastMappingQosPolicy *self) {
  DDSLog_checkParameter(SUB, "DDS_TransportMulticastMappingQosPolicy_initialize", self == nullptr, "self", return);
  (void)DDS_TransportMulticastMappingSeq_initialize(&self->value);
}

void DDS_TransportMulticastMappingQosPolicy_finalize(DDS_TransportMulticastMappingQosPolicy *self) {
  static const char *const METHOD = "DDS_TransportMulticastMappingQosPolicy_finalize";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return);
  // A lent value stays with its lender.
  if (!DDS_TransportMulticastMappingSeq_has_ownership(&self->value)) return;
  finalizeValue(&self->value, METHOD);
}

DDS_TransportMulticastMappingQosPolicy *DDS_TransportMulticastMappingQosPolicy_copy(
    DDS_TransportMulticastMappingQosPolicy *self, const DDS_TransportMulticastMappingQosPolicy *from) {
  return copyValue(self, from, &DDS_TransportMulticastMappingQosPolicy::value, "value",
                   "DDS_TransportMulticastMappingQosPolicy_copy");
}

DDS_TransportMulticastMappingQosPolicy::DDS_TransportMulticastMappingQosPolicy() {
  DDS_TransportMulticastMappingQosPolicy_initialize(this);
}
DDS_TransportMulticastMappingQosPolicy::~DDS_TransportMulticastMappingQosPolicy() {
  DDS_TransportMulticastMappingQosPolicy_finalize(this);
}
DDS_TransportMulticastMappingQosPolicy &DDS_TransportMulticastMappingQosPolicy::operator=(
    const DDS_TransportMulticastMappingQosPolicy &src) {
  (void)DDS_TransportMulticastMappingQosPolicy_copy(this, &src);
  return *this;
}

// ---- Encapsulation ----

void DDS_TransportEncapsulationQosPolicy_initialize(DDS_TransportEncapsulationQosPolicy *self) {
  DDSLog_checkParameter(SUB, "DDS_TransportEncapsulationQosPolicy_initialize", self == nullptr, "self", return);
  (void)DDS_TransportEncapsulationSettingsSeq_initialize(&self->value);
}

void DDS_TransportEncapsulationQosPolicy_finalize(DDS_TransportEncapsulationQosPolicy *self) {
  static const char *const METHOD = "DDS_TransportEncapsulationQosPolicy_finalize";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return);
  finalizeValue(&self->value, METHOD);
}

DDS_TransportEncapsulationQosPolicy *DDS_TransportEncapsulationQosPolicy_copy(
    DDS_TransportEncapsulationQosPolicy *self, const DDS_TransportEncapsulationQosPolicy *from) {
  return copyValue(self, from, &DDS_TransportEncapsulationQosPolicy::value, "value",
                   "DDS_TransportEncapsulationQosPolicy_copy");
}

DDS_TransportEncapsulationQosPolicy::DDS_TransportEncapsulationQosPolicy() {
  DDS_TransportEncapsulationQosPolicy_initialize(this);
}
DDS_TransportEncapsulationQosPolicy::~DDS_TransportEncapsulationQosPolicy() {
  DDS_TransportEncapsulationQosPolicy_finalize(this);
}
