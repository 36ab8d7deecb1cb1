// The transport policies at the boundary to the presentation and network layers: their checks,
// their comparisons that report an attempt to change them on an enabled entity, and the
// conversions of their settings into transport alias lists, locators and encapsulation lists.
#pragma once

#include <cstdint>

#include "api/qos/transport_alias_list.h"
#include "korvane/dds_rtps_well_known_ports.h"
#include "korvane/dds_transport_qos.h"

struct PRESLocatorQosPolicy;
struct PRESMulticastLocatorQosPolicy;
struct PRESPsReaderProperty;
struct PRESPsWriterProperty;
struct PRESTransportEncapsulationPropertySeq;
struct QEXNetioConfigurator;
struct QEXNetioLocator;
struct REDAWorker;

// ---- Transport selection ----

// The alias checks the transport policies share: no null alias ("<field> (null string)"), then
// no empty one ("<field> (empty string)"), logged under method.
bool DDS_TransportQos_aliases_are_consistentI(const DDS_StringSeq *aliases, const char *field, const char *method);

// The same object or the same aliases in order; otherwise, with log set, "ERROR: Trying to change
// immutable policy %s" with "enabled_transports".
DDS_Boolean DDS_TransportSelectionQosPolicy_is_equalI(const DDS_TransportSelectionQosPolicy *left,
                                                      const DDS_TransportSelectionQosPolicy *right, DDS_Boolean log);
// No null and no empty alias ("enabled_transports (null string)" / "(empty string)").
DDS_Boolean DDS_TransportSelectionQosPolicy_is_consistentI(const DDS_TransportSelectionQosPolicy *self);
// The aliases joined into the property's enabled-transports list (see the alias-list join).
DDS_ReturnCode_t DDS_TransportSelectionQosPolicy_to_presentation_qos_policy(const DDS_TransportSelectionQosPolicy *self,
                                                                           PRESPsWriterProperty *dst);
DDS_ReturnCode_t DDS_TransportSelectionQosPolicy_to_presentation_qos_policy(const DDS_TransportSelectionQosPolicy *self,
                                                                           PRESPsReaderProperty *dst);
DDS_ReturnCode_t DDS_TransportSelectionQosPolicy_from_presentation_qos_policy(DDS_TransportSelectionQosPolicy *self,
                                                                             const PRESPsWriterProperty *src);
DDS_ReturnCode_t DDS_TransportSelectionQosPolicy_from_presentation_qos_policy(DDS_TransportSelectionQosPolicy *self,
                                                                             const PRESPsReaderProperty *src);
// The aliases of alias_list split at ','; a null list leaves transports as they are (OK).
DDS_ReturnCode_t DDS_TransportSelectionQosPolicy_StringSeq_from_AliasList(DDS_StringSeq *transports,
                                                                          const char *alias_list);

// ---- Well-known ports ----

// The four ports, computed in 64 bits so that no QoS value can overflow the sum; a result outside
// 0..65535 is no port (DDS_RtpsWellKnownPorts_is_valid_portI) and its callers refuse it.
int64_t DDS_RtpsWellKnownPorts_get_builtin_multicast_portI(const DDS_RtpsWellKnownPorts_t *self, DDS_Long domain_id);
int64_t DDS_RtpsWellKnownPorts_get_builtin_unicast_portI(const DDS_RtpsWellKnownPorts_t *self, DDS_Long domain_id,
                                                         DDS_Long participant_index);
int64_t DDS_RtpsWellKnownPorts_get_user_multicast_portI(const DDS_RtpsWellKnownPorts_t *self, DDS_Long domain_id);
int64_t DDS_RtpsWellKnownPorts_get_user_unicast_portI(const DDS_RtpsWellKnownPorts_t *self, DDS_Long domain_id,
                                                      DDS_Long participant_index);
bool DDS_RtpsWellKnownPorts_is_valid_portI(int64_t port);

// ---- Wire protocol ----

DDS_Boolean DDS_WireProtocolQosPolicy_is_consistentI(const DDS_WireProtocolQosPolicy *self);
// participant_id first (logged with log set), then silently the ports, ids, auto-id kind and CRC
// flags.
DDS_Boolean DDS_WireProtocolQosPolicy_is_equalI(const DDS_WireProtocolQosPolicy *left,
                                                const DDS_WireProtocolQosPolicy *right, DDS_Boolean log);

// ---- Unicast ----

DDS_Long DDS_TransportUnicastQosPolicy_is_equalI(const DDS_TransportUnicastQosPolicy *left,
                                                 const DDS_TransportUnicastQosPolicy *right, DDS_Boolean log);
DDS_Boolean DDS_TransportUnicastQosPolicy_is_consistentI(const DDS_TransportUnicastQosPolicy *self);
// The locators of the settings (DDS_TransportUnicastQosPolicy_to_locators_without_default), or
// with no settings the locators of every installed transport on the user (or, with
// builtin_offset, the built-in) unicast port. At most capacity of them; OK when the list filled
// up. ERROR for a negative index, a failed population or a port outside 0..65535.
DDS_ReturnCode_t DDS_TransportUnicastQosPolicy_to_default_locators(
    const DDS_TransportUnicastQosPolicy *self, PRESLocatorQosPolicy *locators, DDS_Long capacity, DDS_Long domain_id,
    DDS_Long participant_index, const DDS_RtpsWellKnownPorts_t *ports, const char *enabled_transports,
    QEXNetioConfigurator *configurator, DDS_Boolean builtin_offset, REDAWorker *worker);
// Each setting's locators in order, appended without duplicates (port 0: the user unicast
// port). ERROR also when a setting naming transports gave no locator.
DDS_ReturnCode_t DDS_TransportUnicastQosPolicy_to_locators_without_default(
    const DDS_TransportUnicastQosPolicy *self, PRESLocatorQosPolicy *locators, DDS_Long capacity, DDS_Long domain_id,
    DDS_Long participant_index, const DDS_RtpsWellKnownPorts_t *ports, const char *enabled_transports,
    QEXNetioConfigurator *configurator, REDAWorker *worker);

// ---- Multicast ----

DDS_Boolean DDS_TransportMulticastQosPolicy_is_equalI(const DDS_TransportMulticastQosPolicy *left,
                                                      const DDS_TransportMulticastQosPolicy *right);
// May change the policy: a null receive address becomes the empty text.
DDS_Boolean DDS_TransportMulticastQosPolicy_is_consistentI(DDS_TransportMulticastQosPolicy *self);
// The multicast locators of the settings (port 0: the user multicast port); the kind is not
// looked at.
DDS_ReturnCode_t DDS_TransportMulticastQosPolicy_to_locators(const DDS_TransportMulticastQosPolicy *self,
                                                             PRESLocatorQosPolicy *locators, DDS_Long capacity,
                                                             DDS_Long domain_id, const DDS_RtpsWellKnownPorts_t *ports,
                                                             const char *enabled_transports,
                                                             QEXNetioConfigurator *configurator, REDAWorker *worker);

// ---- Multicast mapping ----

DDS_Boolean DDS_TransportMulticastMappingQosPolicy_is_equalI(const DDS_TransportMulticastMappingQosPolicy *left,
                                                             const DDS_TransportMulticastMappingQosPolicy *right,
                                                             DDS_Boolean log);
// Every mapping has a readable address list, and its library function (when named) can be found.
DDS_Boolean DDS_TransportMulticastMappingQosPolicy_is_consistentI(const DDS_TransportMulticastMappingQosPolicy *self);

// ---- Encapsulation ----

// Whether the locator's address lies in the network of the 16-octet network_address, for a
// transport that uses the low address_bit_count bits of an address.
DDS_Boolean DDS_TransportEncapsulationSettings_network_address_matches(const uint8_t *network_address,
                                                                       DDS_Long address_bit_count,
                                                                       const QEXNetioLocator *locator);
DDS_Boolean DDS_TransportEncapsulationQosPolicy_is_equalI(const DDS_TransportEncapsulationQosPolicy *left,
                                                          const DDS_TransportEncapsulationQosPolicy *right);
DDS_Boolean DDS_TransportEncapsulationQosPolicy_is_consistentI(const DDS_TransportEncapsulationQosPolicy *self);
// One entry per installed transport the settings name (or one for every transport), each with up
// to 8 ids; with merge, settings of one transport share its entry. OK, BAD_PARAMETER for a null
// argument, ERROR for an allocation failure or an alias no installed transport has.
DDS_ReturnCode_t DDS_TransportEncapsulationQosPolicy_to_presentation_qos_policy(
    const DDS_TransportEncapsulationQosPolicy *self, PRESTransportEncapsulationPropertySeq *dst, DDS_Boolean merge,
    QEXNetioConfigurator *configurator, REDAWorker *worker);
// Frees the entries; count and capacity become 0.
void DDS_TransportEncapsulationQosPolicy_finalize_presentation_qos_policy(PRESTransportEncapsulationPropertySeq *dst);
// Adds the ids to the reader's own locators of the transports they are given for (an empty
// unicast list is first filled with the default unicast locators, at most capacity of them; the
// argument before the domain id is not used). Both lists hold the reader's own locators: the
// multicast one has the room of the reader property's list or of an endpoint list.
DDS_ReturnCode_t DDS_TransportEncapsulationQosPolicy_to_presentation_locators(
    const DDS_TransportEncapsulationQosPolicy *self, PRESLocatorQosPolicy *unicast_locators, DDS_Long capacity,
    PRESMulticastLocatorQosPolicy *multicast_locators, DDS_Long ignored, DDS_Long domain_id,
    DDS_Long participant_index, const DDS_RtpsWellKnownPorts_t *ports, const char *enabled_transports,
    QEXNetioConfigurator *configurator, REDAWorker *worker);
DDS_ReturnCode_t DDS_TransportEncapsulationQosPolicy_to_presentation_locators(
    const DDS_TransportEncapsulationQosPolicy *self, PRESLocatorQosPolicy *unicast_locators, DDS_Long capacity,
    PRESLocatorQosPolicy *multicast_locators, DDS_Long ignored, DDS_Long domain_id, DDS_Long participant_index,
    const DDS_RtpsWellKnownPorts_t *ports, const char *enabled_transports, QEXNetioConfigurator *configurator,
    REDAWorker *worker);
