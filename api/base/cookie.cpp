/*
 * Manages a cookie, a record around one octet sequence, from set-up through copy and comparison to
 * release, and hands it across the presentation boundary. The C++ constructors, assignment and
 * destructor go through the same C functions, so both styles of use share one behaviour. Crossing
 * the boundary lends buffers and does not copy them, so the lender's octets must outlive the
 * borrower's use.
 */
#include <cstdint>

#include "api/base/api_log.h"
#include "api/base/cookie_conversions.h"
#include "api/base/octet_seq_conversions.h"
#include "api/seq/primitive_sequences.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;
}  // namespace

void DDS_Cookie_t_initialize(DDS_Cookie_t *self) {
  DDSLog_checkParameter(SUB, "DDS_Cookie_t_initialize", self == nullptr, "self", return);
  (void)DDS_OctetSeq_initialize(&self->value);
}

// Both flags are ignored; the function differs from the plain initializer in reporting a null
// record through its result.
DDS_Boolean DDS_Cookie_initialize_ex(DDS_Cookie_t *self, DDS_Boolean, DDS_Boolean) {
  if (self == nullptr) {
    DDSLog_error(SUB, "DDS_Cookie_initialize_ex", &DDS_LOG_INITIALIZE_FAILURE_s, "sample");
    return DDS_BOOLEAN_FALSE;
  }
  DDS_Cookie_t_initialize(self);
  return DDS_BOOLEAN_TRUE;
}

void DDS_Cookie_t_finalize(DDS_Cookie_t *self) {
  static const char *const METHOD = "DDS_Cookie_t_finalize";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return);
  // Finalizing returns nothing, so a sequence that cannot be brought down to no buffer shows only
  // in this message.
  if (!DDS_OctetSeq_finalize(&self->value)) DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "maximum to 0");
}

void DDS_Cookie_finalize_ex(DDS_Cookie_t *self, DDS_Boolean) { DDS_Cookie_t_finalize(self); }

DDS_Cookie_t *DDS_Cookie_t_copy(DDS_Cookie_t *self, const DDS_Cookie_t *src) {
  static const char *const METHOD = "DDS_Cookie_t_copy";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, src == nullptr, "src", return nullptr);
  if (DDS_OctetSeq_copy(&self->value, &src->value) == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "value");
    return nullptr;
  }
  return self;
}

DDS_Boolean DDS_Cookie_equals(const DDS_Cookie_t *left, const DDS_Cookie_t *right) {
  // Two null cookies are equal, and a null one differs from any real one; the sequences are
  // compared only when both exist.
  if (left == nullptr || right == nullptr) return left == right ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  return DDS_OctetSeq_equals(&left->value, &right->value);
}

void DDS_Cookie_to_presentation_cookieI(DDS_Cookie_t *self, PRESSequenceOctet *dst) {
  // After this call dst refers to the cookie's own octets, so the cookie must not be changed or
  // finalized while dst is in use.
  DDSLog_precondition(SUB, "DDS_Cookie_to_presentation_cookieI", self == (0) || dst == (0), return);
  DDS_OctetSeq_to_presentation_sequenceI(&self->value, dst);
}

int DDS_Cookie_from_presentation_cookieI(DDS_Cookie_t *self, const PRESSequenceOctet *src) {
  // Null arguments report 1, the same result as a refused loan, so the caller has one failure
  // value to test.
  DDSLog_precondition(SUB, "DDS_Cookie_from_presentation_cookieI", self == (0) || src == (0), return 1);
  // Counts beyond the signed range are refused by the loan as negative arguments.
  return DDS_OctetSeq_loan_contiguous(&self->value, src->_buffer, static_cast<DDS_Long>(src->_length),
                                      static_cast<DDS_Long>(src->_maximum))
             ? 0
             : 1;
}

DDS_Cookie_t::DDS_Cookie_t() : value() { DDS_Cookie_t_initialize(this); }

// Delegating to the default constructor first gives the copy a valid empty sequence to work on.
// The copy's result is dropped because a constructor has none to return, so a failure shows only
// in the log.
DDS_Cookie_t::DDS_Cookie_t(const DDS_Cookie_t &src) : DDS_Cookie_t() { (void)DDS_Cookie_t_copy(this, &src); }

DDS_Cookie_t &DDS_Cookie_t::operator=(const DDS_Cookie_t &src) {
  if (this != &src) (void)DDS_Cookie_t_copy(this, &src);
  return *this;
}

// Octets still on loan from the presentation layer must have been given back before the cookie
// goes out of scope.
DDS_Cookie_t::~DDS_Cookie_t() { DDS_Cookie_t_finalize(this); }
