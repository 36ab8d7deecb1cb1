#include "api/seq/locator_seq.h"

#include <algorithm>
#include <cstdint>

#include "api/base/api_log.h"
#include "api/seq/encapsulation_id_seq.h"
#include "api/seq/sequence_extras.h"
#include "netio/locator.h"

DDS_SEQUENCE_DEFINE(DDS_LocatorSeq);

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;
// The encapsulation ids a presentation locator has room for.
constexpr uint32_t kIdRoom = static_cast<uint32_t>(QEX_NETIO_LOCATOR_ENCAPSULATION_COUNT_MAX);

bool isDefaultEncapsulation(DDS_EncapsulationId_t id) {
  return id == DDS_ENCAPSULATION_ID_CDR_BE || id == DDS_ENCAPSULATION_ID_CDR_LE;
}

DDS_EncapsulationId_t encapsulationAt(const DDS_EncapsulationIdSeq &ids, uint32_t i) {
  const DDS_EncapsulationId_t *id = DDSSequence_elementOf(&ids, i);
  return id != nullptr ? *id : 0;
}

// Same ids in the same order; an empty list also equals a list holding only one of the two CDR
// encapsulations, which is what a locator without ids carries.
bool encapsulationsEqual(const DDS_EncapsulationIdSeq &a, const DDS_EncapsulationIdSeq &b) {
  const uint32_t na = DDSSequence_lengthOf(&a);
  const uint32_t nb = DDSSequence_lengthOf(&b);
  if (na == nb) {
    for (uint32_t i = 0; i < na; ++i) {
      if (encapsulationAt(a, i) != encapsulationAt(b, i)) return false;
    }
    return true;
  }
  if (na == 0 && nb == 1) return isDefaultEncapsulation(encapsulationAt(b, 0));
  if (na == 1 && nb == 0) return isDefaultEncapsulation(encapsulationAt(a, 0));
  return false;
}

bool locatorsEqual(const DDS_Locator_t &a, const DDS_Locator_t &b) {
  if (a.kind != b.kind || a.port != b.port) return false;
  for (int i = 0; i < DDS_LOCATOR_ADDRESS_LENGTH_MAX; ++i) {
    if (a.address[i] != b.address[i]) return false;
  }
  return encapsulationsEqual(a.encapsulations, b.encapsulations);
}

static_assert(sizeof(ZOVA_Transport_Address) == DDS_LOCATOR_ADDRESS_LENGTH_MAX,
              "a locator's address is the core locator's address");

}  // namespace

DDS_ReturnCode_t DDS_LocatorSeq_ensure_maximumI(DDS_LocatorSeq *self, DDS_Long n) {
  return DDSSequence_ensureMaximum(self, n);
}

DDS_ReturnCode_t DDS_LocatorSeq_ensure_maximum(DDS_LocatorSeq *self, DDS_Long n) {
  return DDS_LocatorSeq_ensure_maximumI(self, n);
}

DDS_Boolean DDS_LocatorSeq_equals(const DDS_LocatorSeq *left, const DDS_LocatorSeq *right) {
  return DDSSequence_equals(left, right, locatorsEqual);
}

DDS_ReturnCode_t DDS_LocatorSeq_from_presentation_qos_policy(DDS_LocatorSeq *self, const PRESLocatorQosPolicy *src) {
  static const char *const METHOD = "DDS_LocatorSeq_from_presentation_qos_policy";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, src == nullptr, "src", return DDS_RETCODE_BAD_PARAMETER);
  // A list never holds more than its array; an entry never more ids than its room.
  DDSLog_checkParameter(SUB, METHOD, src->count > PRES_LOCATOR_LIST_MAX_SIZE, "src",
                        return DDS_RETCODE_BAD_PARAMETER);
  const int32_t count = std::max<int32_t>(src->count, 0);
  for (int32_t i = 0; i < count; ++i) {
    DDSLog_checkParameter(SUB, METHOD, src->locators[i].encapsulationCount > kIdRoom, "encapsulations",
                          return DDS_RETCODE_BAD_PARAMETER);
  }
  // An empty list empties the target: what it held belongs to whatever it described before.
  if (count == 0) {
    if (!DDS_LocatorSeq_set_length(self, 0)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "length to 0");
      return DDS_RETCODE_ERROR;
    }
    return DDS_RETCODE_OK;
  }
  if (DDS_LocatorSeq_get_maximum(self) < count) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "buffer not large enough");
    return DDS_RETCODE_ERROR;
  }
  if (!DDS_LocatorSeq_set_length(self, count)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "length");
    return DDS_RETCODE_ERROR;
  }
  for (int32_t i = 0; i < count; ++i) {
    DDS_Locator_t *to = DDS_LocatorSeq_get_reference(self, i);
    if (to == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "locator reference");
      return DDS_RETCODE_ERROR;
    }
    const QEXNetioLocator &from = src->locators[i];
    to->kind = from.kind;
    to->port = from.port;
    for (int j = 0; j < DDS_LOCATOR_ADDRESS_LENGTH_MAX; ++j) to->address[j] = from.address.network_ordered_value[j];
    // Exactly the entry's ids, none for an entry without: ids left from an earlier locator would
    // be taken for this one's.
    const DDS_Long ids = static_cast<DDS_Long>(from.encapsulationCount);
    if (!DDS_EncapsulationIdSeq_ensure_length(&to->encapsulations, ids, ids)) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "set encapsulation sequence maximum");
      return DDS_RETCODE_ERROR;
    }
    for (DDS_Long j = 0; j < ids; ++j) {
      DDS_EncapsulationId_t *id = DDS_EncapsulationIdSeq_get_reference(&to->encapsulations, j);
      if (id == nullptr) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "encapsulation reference");
        return DDS_RETCODE_ERROR;
      }
      *id = from.encapsulation[j];
    }
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_LocatorSeq_to_presentation_qos_policy(const DDS_LocatorSeq *self, PRESLocatorQosPolicy *dst,
                                                           DDS_Long capacity) {
  static const char *const METHOD = "DDS_LocatorSeq_to_presentation_qos_policy";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, dst == nullptr, "dst", return DDS_RETCODE_BAD_PARAMETER);
  const uint32_t room = static_cast<uint32_t>(std::clamp<DDS_Long>(capacity, 0, PRES_LOCATOR_LIST_MAX_SIZE));
  const uint32_t n = DDSSequence_lengthOf(self);
  DDSLog_checkParameter(SUB, METHOD, n > room, "length", return DDS_RETCODE_BAD_PARAMETER);
  // A presentation locator holds at most 8 ids: a locator with more is refused before anything
  // is written, rather than passed on without some of its encapsulations.
  for (uint32_t i = 0; i < n; ++i) {
    const DDS_Locator_t *from = DDSSequence_elementOf(self, i);
    DDSLog_checkParameter(SUB, METHOD,
                          from != nullptr && DDSSequence_lengthOf(&from->encapsulations) > kIdRoom, "encapsulations",
                          return DDS_RETCODE_BAD_PARAMETER);
  }
  dst->count = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const DDS_Locator_t *from = DDSSequence_elementOf(self, i);
    if (from == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "locator reference");
      return DDS_RETCODE_ERROR;
    }
    QEXNetioLocator &to = dst->locators[i];
    to.kind = from->kind;
    to.port = from->port;
    for (int j = 0; j < DDS_LOCATOR_ADDRESS_LENGTH_MAX; ++j) to.address.network_ordered_value[j] = from->address[j];
    to.encapsulationCount = 0;
    const uint32_t ids = DDSSequence_lengthOf(&from->encapsulations);
    for (uint32_t j = 0; j < ids; ++j) {
      to.encapsulation[to.encapsulationCount++] = encapsulationAt(from->encapsulations, j);
    }
    ++dst->count;
  }
  return DDS_RETCODE_OK;
}
