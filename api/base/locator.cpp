/*
 * Gives the locator record its initialize, finalize and copy functions and builds the C++
 * constructors, assignment and destructor on them. Kind, port and address are plain values; the
 * encapsulation sequence has its own initialize, copy and finalize calls, so a record must be
 * initialized before it is copied into or finalized.
 */
#include <cstdint>

#include "api/base/api_log.h"
#include "api/seq/encapsulation_id_seq.h"
#include "korvane/dds_locator.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;
}  // namespace

void DDS_Locator_t_initialize(DDS_Locator_t *self) {
  DDSLog_checkParameter(SUB, "DDS_Locator_t_initialize", self == nullptr, "self", return);
  self->kind = DDS_LOCATOR_KIND_INVALID;
  self->port = DDS_LOCATOR_PORT_INVALID;
  for (DDS_Octet &octet : self->address) octet = 0;
  (void)DDS_EncapsulationIdSeq_initialize(&self->encapsulations);
}

void DDS_Locator_t_finalize(DDS_Locator_t *self) {
  static const char *const METHOD = "DDS_Locator_t_finalize";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return);
  if (!DDS_EncapsulationIdSeq_finalize(&self->encapsulations)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "maximum to 0");
  }
}

DDS_Locator_t *DDS_Locator_t_copy(DDS_Locator_t *self, const DDS_Locator_t *src) {
  static const char *const METHOD = "DDS_Locator_t_copy";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, src == nullptr, "src", return nullptr);
  if (self == src) return self;
  self->kind = src->kind;
  self->port = src->port;
  for (int i = 0; i < DDS_LOCATOR_ADDRESS_LENGTH_MAX; ++i) self->address[i] = src->address[i];
  // The sequence is copied last, so when it fails self already holds the kind, port and address of
  // src.
  if (DDS_EncapsulationIdSeq_copy(&self->encapsulations, &src->encapsulations) == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "encapsulations");
    return nullptr;
  }
  return self;
}

DDS_Locator_t::DDS_Locator_t() : kind(DDS_LOCATOR_KIND_INVALID), port(DDS_LOCATOR_PORT_INVALID), address{} {
  DDS_Locator_t_initialize(this);
}

// Delegating to the default constructor initializes the sequence before the copy writes into it. A
// failed copy is only logged.
DDS_Locator_t::DDS_Locator_t(const DDS_Locator_t &src) : DDS_Locator_t() { (void)DDS_Locator_t_copy(this, &src); }

DDS_Locator_t &DDS_Locator_t::operator=(const DDS_Locator_t &src) {
  (void)DDS_Locator_t_copy(this, &src);
  return *this;
}

DDS_Locator_t::~DDS_Locator_t() { DDS_Locator_t_finalize(this); }
