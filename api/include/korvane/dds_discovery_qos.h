// The discovery policy of a participant: which transports discovery traffic may use, the peers a
// participant contacts when it starts, the multicast addresses on which it hears participant
// announcements, the transport priority of discovery traffic, whether announcements from
// participants outside the peer list are accepted and whether endpoint discovery runs. Also the
// peer descriptor: the parsed form of one peer text ("[index part]@locator", or
// "rtps@locator:port" with a fixed port).
#pragma once

#include "korvane/dds_string_seq.h"
#include "korvane/dds_types.h"

struct QEXXMLSaveContext;

// At most this many multicast receive addresses.
inline constexpr DDS_Long DDS_DISCOVERY_MULTICAST_RECEIVE_ADDRESSES_MAX = 4;

struct DDS_DiscoveryQosPolicy {
  DDS_StringSeq enabled_transports;           // empty: every installed transport
  DDS_StringSeq initial_peers;                // peer descriptors contacted at start
  DDS_StringSeq multicast_receive_addresses;  // at most DDS_DISCOVERY_MULTICAST_RECEIVE_ADDRESSES_MAX
  DDS_Long metatraffic_transport_priority;
  DDS_Boolean accept_unknown_peers;
  DDS_Boolean enable_endpoint_discovery;

  // Three empty owning sequences, priority 0, both flags TRUE (DDS_DiscoveryQosPolicy_initialize);
  // allocates nothing.
  DDS_DiscoveryQosPolicy();
  ~DDS_DiscoveryQosPolicy();
  DDS_DiscoveryQosPolicy(const DDS_DiscoveryQosPolicy &) = delete;
  // A deep copy (DDS_DiscoveryQosPolicy_copy; a failure leaves what the copy left).
  DDS_DiscoveryQosPolicy &operator=(const DDS_DiscoveryQosPolicy &src);
};

void DDS_DiscoveryQosPolicy_initialize(DDS_DiscoveryQosPolicy *self);
// Initialize, then the initial peers from the file "ZOVA_DISCOVERY_PEERS" in the working directory,
// else the environment variable of that name, else the three built-in peers
// "builtin.udpv4://239.255.0.1", "builtin.udpv4://127.0.0.1" and "builtin.shmem://"; the multicast
// receive addresses are the locators of the multicast peers. self must hold no storage (an
// initialized or finalized policy). OK, BAD_PARAMETER or OUT_OF_RESOURCES.
DDS_ReturnCode_t DDS_DiscoveryQosPolicy_get_default(DDS_DiscoveryQosPolicy *self);
// Each sequence on loan is reported and left; the others are still released.
void DDS_DiscoveryQosPolicy_finalize(DDS_DiscoveryQosPolicy *self);
// A deep copy; self, or null after its message (null argument, failed sequence copy).
DDS_DiscoveryQosPolicy *DDS_DiscoveryQosPolicy_copy(DDS_DiscoveryQosPolicy *self, const DDS_DiscoveryQosPolicy *from);
DDS_Boolean DDS_DiscoveryQosPolicy_equals(const DDS_DiscoveryQosPolicy *left, const DDS_DiscoveryQosPolicy *right);
// "discovery" with its six children; the initial peers followed by the save context's extra peers
// (base is ignored).
void DDS_DiscoveryQosPolicy_save(const DDS_DiscoveryQosPolicy *self, const DDS_DiscoveryQosPolicy *base,
                                 QEXXMLSaveContext *dst);

// ---------------------------------------------------------------------------------------------
// Peer descriptors
// ---------------------------------------------------------------------------------------------

inline constexpr DDS_Long DDS_PARTICIPANT_PEER_DESCRIPTOR_KIND = 1;  // [index part]@locator
inline constexpr DDS_Long DDS_RTPS_PEER_DESCRIPTOR_KIND = 2;         // rtps@locator:port

// The longest locator text and the longest index part.
inline constexpr int DDS_PEER_DESCRIPTOR_LOCATOR_LENGTH_MAX = 177;
inline constexpr int DDS_PEER_DESCRIPTOR_INDEX_LENGTH_MAX = 63;
// The index range of a descriptor without index part.
inline constexpr DDS_Long DDS_PEER_DESCRIPTOR_MIN_PARTICIPANT_INDEX_DEFAULT = 0;
inline constexpr DDS_Long DDS_PEER_DESCRIPTOR_MAX_PARTICIPANT_INDEX_DEFAULT = 4;

struct DDS_PeerDescriptor_t {
  DDS_Long kind;
  DDS_Long port;  // an RTPS descriptor's port; -1: derived from the participant index
  DDS_Long min_participant_index;
  DDS_Long max_participant_index;  // inclusive; below min: an empty range
  char locator[DDS_PEER_DESCRIPTOR_LOCATOR_LENGTH_MAX + 1];
};

// Participant kind, port -1, range 0..4, empty locator.
#define DDS_PEER_DESCRIPTOR_INITIALIZER {DDS_PARTICIPANT_PEER_DESCRIPTOR_KIND, -1, 0, 4, {0}}

// Parses one peer text into descriptor. max_participant_index > 0 limits the range to 0..max
// (logged); 0 or less: no limit. OK, ERROR (empty text, index part too long) or BAD_PARAMETER. On
// failure the descriptor is partly filled and must not be used.
DDS_ReturnCode_t DDS_DiscoveryQosPolicy_parsePeerDescriptorString(DDS_PeerDescriptor_t *descriptor, const char *text,
                                                                  DDS_Long max_participant_index);
DDS_ReturnCode_t DDS_DiscoveryQosPolicy_parseParticipantPeerDescriptor(DDS_PeerDescriptor_t *descriptor,
                                                                       const char *text,
                                                                       DDS_Long max_participant_index);
// "N" / "+N" (0..N), "[N]" (N..N), "[A-B]" (A..B); numbers above 0x7FFFFFFF are refused.
DDS_ReturnCode_t DDS_DiscoveryQosPolicy_parseParticipantIndexDescriptor(DDS_PeerDescriptor_t *descriptor,
                                                                        const char *index_text);
// "locator:port" with 0 <= port <= 65534 (decimal, 0x hexadecimal or 0 octal).
DDS_ReturnCode_t DDS_DiscoveryQosPolicy_parseRtpsPeerDescriptor(DDS_PeerDescriptor_t *descriptor,
                                                                const char *body);
// Appends ":" and the decimal port to the locator, cut at DDS_PEER_DESCRIPTOR_LOCATOR_LENGTH_MAX.
void DDS_DiscoveryQosPolicy_appendLocatorPortString(DDS_PeerDescriptor_t *descriptor);
// How many descriptors of peers parse to a multicast (IPv4 224/4 or IPv6 ff00::/8) address.
DDS_Long DDS_DiscoveryQosPolicy_count_multicast_addresses(const DDS_StringSeq *peers);
// dst becomes the locators of the multicast descriptors of peers, in order. False when dst could
// not be sized (dst unchanged) or a locator could not be copied.
DDS_Boolean DDS_DiscoveryQosPolicy_copy_multicast_addresses(DDS_StringSeq *dst, const DDS_StringSeq *peers);
// "index@alias://address" into buffer (size bytes): no index part for a negative index, no address
// for a null one; cut to the buffer; a buffer of fewer than 6 bytes gets the empty text.
void DDS_DiscoveryQosPolicy_to_peer_descriptor_string(char *buffer, DDS_Long size, DDS_Long participant_index,
                                                      const char *alias, const char *address);
