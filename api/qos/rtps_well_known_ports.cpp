// The wire protocol policy and the well-known ports computed from it.
#include <cstdlib>

#include "api/base/api_log.h"
#include "api/qos/qos_policy_support.h"
#include "api/qos/transport_qos.h"
#include "korvane/dds_xml_helper.h"
#include "xml/save_context.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;

// The part every port shares: the base and the domain's share.
int64_t domainBase(const DDS_RtpsWellKnownPorts_t *p, DDS_Long domain_id) {
  return static_cast<int64_t>(p->port_base) + static_cast<int64_t>(p->domain_id_gain) * domain_id;
}

int64_t participantShare(const DDS_RtpsWellKnownPorts_t *p, DDS_Long participant_index) {
  return static_cast<int64_t>(p->participant_id_gain) * participant_index;
}

bool samePorts(const DDS_RtpsWellKnownPorts_t &a, const DDS_RtpsWellKnownPorts_t &b) {
  return a.port_base == b.port_base && a.domain_id_gain == b.domain_id_gain &&
         a.participant_id_gain == b.participant_id_gain &&
         a.builtin_multicast_port_offset == b.builtin_multicast_port_offset &&
         a.builtin_unicast_port_offset == b.builtin_unicast_port_offset &&
         a.user_multicast_port_offset == b.user_multicast_port_offset &&
         a.user_unicast_port_offset == b.user_unicast_port_offset;
}

// An id as the XML reader takes it back: the automatic id by name, any other as a number.
void saveId(const char *tag, DDS_UnsignedLong id, QEXXMLSaveContext *dst) {
  if (id == DDS_RTPS_AUTO_ID) {
    DDS_XMLHelper_save_string(tag, "RTPS_AUTO_ID", dst);
  } else {
    DDS_XMLHelper_save_unsigned_long(tag, id, dst);
  }
}

void saveReservedPortMask(DDS_RtpsReservedPortKindMask mask, QEXXMLSaveContext *dst) {
  static constexpr struct {
    DDS_RtpsReservedPortKindMask bit;
    const char *name;
  } NAMES[] = {{DDS_RTPS_RESERVED_PORT_BUILTIN_UNICAST, "RTPS_RESERVED_PORT_BUILTIN_UNICAST"},
               {DDS_RTPS_RESERVED_PORT_BUILTIN_MULTICAST, "RTPS_RESERVED_PORT_BUILTIN_MULTICAST"},
               {DDS_RTPS_RESERVED_PORT_USER_UNICAST, "RTPS_RESERVED_PORT_USER_UNICAST"},
               {DDS_RTPS_RESERVED_PORT_USER_MULTICAST, "RTPS_RESERVED_PORT_USER_MULTICAST"}};
  DDS_XMLHelper_save_tag("rtps_reserved_port_mask", DDS_XML_TAG_VALUE_OPEN, dst);
  const char *separator = "";
  for (const auto &n : NAMES) {
    if ((mask & n.bit) == 0) continue;
    DDS_XMLHelper_save_freeform(dst, "%s%s", separator, n.name);
    separator = " | ";
  }
  // The reader takes MASK_NONE back as no bit.
  if (separator[0] == '\0') DDS_XMLHelper_save_freeform(dst, "MASK_NONE");
  DDS_XMLHelper_save_tag("rtps_reserved_port_mask", DDS_XML_TAG_VALUE_CLOSE, dst);
}

const char *autoIdKindName(DDS_RtpsAutoIdKind kind) {
  switch (kind) {
    case DDS_RTPS_AUTO_ID_FROM_IP:
      return "RTPS_AUTO_ID_FROM_IP";
    case DDS_RTPS_AUTO_ID_FROM_MAC:
      return "RTPS_AUTO_ID_FROM_MAC";
    case DDS_RTPS_AUTO_ID_FROM_UUID:
      return "RTPS_AUTO_ID_FROM_UUID";
  }
  return nullptr;
}

}  // namespace

// ---- Well-known ports ----

int64_t DDS_RtpsWellKnownPorts_get_builtin_multicast_portI(const DDS_RtpsWellKnownPorts_t *self, DDS_Long domain_id) {
  return domainBase(self, domain_id) + self->builtin_multicast_port_offset;
}

int64_t DDS_RtpsWellKnownPorts_get_builtin_unicast_portI(const DDS_RtpsWellKnownPorts_t *self, DDS_Long domain_id,
                                                         DDS_Long participant_index) {
  return domainBase(self, domain_id) + participantShare(self, participant_index) + self->builtin_unicast_port_offset;
}

int64_t DDS_RtpsWellKnownPorts_get_user_multicast_portI(const DDS_RtpsWellKnownPorts_t *self, DDS_Long domain_id) {
  return domainBase(self, domain_id) + self->user_multicast_port_offset;
}

int64_t DDS_RtpsWellKnownPorts_get_user_unicast_portI(const DDS_RtpsWellKnownPorts_t *self, DDS_Long domain_id,
                                                      DDS_Long participant_index) {
  return domainBase(self, domain_id) + participantShare(self, participant_index) + self->user_unicast_port_offset;
}

bool DDS_RtpsWellKnownPorts_is_valid_portI(int64_t port) { return port >= 0 && port <= 65535; }

void DDS_RtpsWellKnownPorts_save(const DDS_RtpsWellKnownPorts_t *rwkp, QEXXMLSaveContext *dst) {
  if (rwkp == nullptr || dst == nullptr) {
    DDSLog_error(SUB, "DDS_WireProtocolPolicy_save", &QEX_LOG_PRECONDITION_s, "(rwkp == (0) || dst == (0))");
    return;
  }
  if (dst->failed != 0) return;
  DDS_XMLHelper_save_tag("rtps_well_known_ports", DDS_XML_TAG_BLOCK_OPEN, dst);
  DDS_XMLHelper_save_long("port_base", rwkp->port_base, dst);
  DDS_XMLHelper_save_long("domain_id_gain", rwkp->domain_id_gain, dst);
  DDS_XMLHelper_save_long("participant_id_gain", rwkp->participant_id_gain, dst);
  DDS_XMLHelper_save_long("builtin_multicast_port_offset", rwkp->builtin_multicast_port_offset, dst);
  DDS_XMLHelper_save_long("builtin_unicast_port_offset", rwkp->builtin_unicast_port_offset, dst);
  DDS_XMLHelper_save_long("user_multicast_port_offset", rwkp->user_multicast_port_offset, dst);
  DDS_XMLHelper_save_long("user_unicast_port_offset", rwkp->user_unicast_port_offset, dst);
  DDS_XMLHelper_save_tag("rtps_well_known_ports", DDS_XML_TAG_BLOCK_CLOSE, dst);
}

// ---- Wire protocol ----

void DDS_WireProtocolQosPolicy_get_default(DDS_WireProtocolQosPolicy *self) {
  DDSLog_checkParameter(SUB, "DDS_WireProtocolQosPolicy_get_default", self == nullptr, "self", return);
  self->participant_id = -1;
  self->rtps_host_id = DDS_RTPS_AUTO_ID;
  self->rtps_app_id = DDS_RTPS_AUTO_ID;
  self->rtps_instance_id = DDS_RTPS_AUTO_ID;
  self->rtps_well_known_ports = DDS_RTPS_WELL_KNOWN_PORTS_DEFAULT;
  self->rtps_reserved_port_mask = DDS_RTPS_RESERVED_PORT_MASK_DEFAULT;
  self->rtps_auto_id_kind = DDS_RTPS_AUTO_ID_FROM_IP;
  self->compute_crc = DDS_BOOLEAN_FALSE;
  self->check_crc = DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_WireProtocolQosPolicy_is_consistentI(const DDS_WireProtocolQosPolicy *self) {
  static const char *const METHOD = "DDS_WireProtocolQosPolicy_is_consistentI";
  const DDS_RtpsWellKnownPorts_t &p = self->rtps_well_known_ports;
  auto fail = [](const char *text) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICY_s, text);
    return DDS_BOOLEAN_FALSE;
  };
  if (p.port_base <= 0) return fail("port_base > 0");
  if (p.domain_id_gain <= 0 || p.participant_id_gain <= 0) return fail("X_id_gain > 0");
  if (p.domain_id_gain > p.participant_id_gain && self->participant_id != -1 &&
      self->participant_id >= p.domain_id_gain / p.participant_id_gain) {
    return fail("participant_index < (domain_id_gain / participant_id_gain)");
  }
  const DDS_Long offsets[] = {p.builtin_multicast_port_offset, p.builtin_unicast_port_offset,
                              p.user_multicast_port_offset, p.user_unicast_port_offset};
  for (DDS_Long o : offsets) {
    if (o < 0) return fail("X_port_offset >= 0");
  }
  for (size_t i = 0; i < 4; ++i) {
    for (size_t j = i + 1; j < 4; ++j) {
      if (offsets[i] == offsets[j]) return fail("X_port_offset unique");
    }
  }
  // Both offsets of each pair are non-negative here, so their difference fits.
  if (p.domain_id_gain <= std::abs(p.builtin_multicast_port_offset - p.user_multicast_port_offset)) {
    return fail("domain_id_gain > abs(builtin_multicast_port_offset - user_multicast_port_offset)");
  }
  if (p.domain_id_gain <= std::abs(p.builtin_unicast_port_offset - p.user_unicast_port_offset)) {
    return fail("domain_id_gain > abs(builtin_unicast_port_offset - user_unicast_port_offset)");
  }
  if (p.participant_id_gain <= std::abs(p.builtin_unicast_port_offset - p.user_unicast_port_offset)) {
    return fail("participant_id_gain > abs(builtin_unicast_port_offset - user_unicast_port_offset)");
  }
  if (autoIdKindName(self->rtps_auto_id_kind) == nullptr) {
    return fail(
        "rtps_auto_id_kind should be DDS_RTPS_AUTO_ID_FROM_IP, DDS_RTPS_AUTO_ID_FROM_MAC or "
        "DDS_RTPS_AUTO_ID_FROM_UUID");
  }
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_WireProtocolQosPolicy_is_equalI(const DDS_WireProtocolQosPolicy *left,
                                                const DDS_WireProtocolQosPolicy *right, DDS_Boolean log) {
  DDS_EQUALS_NULLS(left, right);
  if (left->participant_id != right->participant_id) {
    if (log) {
      DDSLog_error(SUB, "DDS_WireProtocolQosPolicy_is_equalI", &DDS_LOG_IMMUTABLE_POLICY_s, "participant_id");
    }
    return DDS_BOOLEAN_FALSE;
  }
  const bool same = samePorts(left->rtps_well_known_ports, right->rtps_well_known_ports) &&
                    left->rtps_host_id == right->rtps_host_id && left->rtps_app_id == right->rtps_app_id &&
                    left->rtps_instance_id == right->rtps_instance_id &&
                    left->rtps_auto_id_kind == right->rtps_auto_id_kind && left->compute_crc == right->compute_crc &&
                    left->check_crc == right->check_crc;
  return same ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_WireProtocolQosPolicy_equals(const DDS_WireProtocolQosPolicy *left,
                                             const DDS_WireProtocolQosPolicy *right) {
  return DDS_WireProtocolQosPolicy_is_equalI(left, right, DDS_BOOLEAN_FALSE);
}

void DDS_WireProtocolQosPolicy_save(const DDS_WireProtocolQosPolicy *self, const DDS_WireProtocolQosPolicy *base,
                                    QEXXMLSaveContext *dst) {
  if (self == nullptr || dst == nullptr) {
    DDSLog_error(SUB, "DDS_WireProtocolPolicy_save", &QEX_LOG_PRECONDITION_s, "(self == (0) || dst == (0))");
    return;
  }
  if (dst->failed != 0) return;
  DDS_XMLHelper_save_tag("wire_protocol", DDS_XML_TAG_BLOCK_OPEN, dst);
  if (base == nullptr || base->participant_id != self->participant_id) {
    DDS_XMLHelper_save_long("participant_id", self->participant_id, dst);
  }
  if (base == nullptr || base->rtps_host_id != self->rtps_host_id) saveId("rtps_host_id", self->rtps_host_id, dst);
  if (base == nullptr || base->rtps_app_id != self->rtps_app_id) saveId("rtps_app_id", self->rtps_app_id, dst);
  if (base == nullptr || base->rtps_instance_id != self->rtps_instance_id) {
    saveId("rtps_instance_id", self->rtps_instance_id, dst);
  }
  if (base == nullptr || !samePorts(base->rtps_well_known_ports, self->rtps_well_known_ports)) {
    DDS_RtpsWellKnownPorts_save(&self->rtps_well_known_ports, dst);
  }
  if (base == nullptr || base->rtps_reserved_port_mask != self->rtps_reserved_port_mask) {
    saveReservedPortMask(self->rtps_reserved_port_mask, dst);
  }
  if (base == nullptr || base->rtps_auto_id_kind != self->rtps_auto_id_kind) {
    DDS_XMLHelper_save_string("rtps_auto_id_kind", autoIdKindName(self->rtps_auto_id_kind), dst);
  }
  if (base == nullptr || base->compute_crc != self->compute_crc) {
    DDS_XMLHelper_save_bool("compute_crc", self->compute_crc, dst);
  }
  if (base == nullptr || base->check_crc != self->check_crc) {
    DDS_XMLHelper_save_bool("check_crc", self->check_crc, dst);
  }
  DDS_XMLHelper_save_tag("wire_protocol", DDS_XML_TAG_BLOCK_CLOSE, dst);
}
