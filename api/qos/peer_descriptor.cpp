// Peer descriptors: the parser of one peer text, the descriptor text of a peer, and the multicast
// receive addresses taken from a list of peers.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "api/base/api_log.h"
#include "api/seq/string_seq.h"
#include "containers/string.h"
#include "korvane/dds_discovery_qos.h"
#include "korvane/dds_string.h"
#include "netio/configurator.h"
#include "netio/locator.h"
#include "transports/address.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;
constexpr uint32_t M = QEXLog_MODULE_DDS;

const QEXLogMessage INDEX_OUT_OF_RANGE_sd = {
    QEXLog_makeId(M, 0, 0x8C0),
    "locator \"%s\" specifies out of range max participant index, limiting to legal range [0,%d]\n"};
const QEXLogMessage SET_MAXIMUM_FAILURE_sd = {QEXLog_makeId(M, 0, 0x8C1),
                                              "ERROR: error setting %s sequence maximum to %d\n"};

// Used only in the error text; the parser never reads it, so a change in the accepted forms has to
// be repeated here by hand.
const char *const INDEX_FORMAT = "[id_max-id_min] || id";

// The texts printed without the submodule test: shown whenever the interface's errors are.
bool errorsShown() {
  // A single flag word is read and no other data depends on it, so relaxed ordering is enough.
  return (DDSLog_g_module.instrumentationMask.load(std::memory_order_relaxed) & QEXLog_LEVEL_ERROR) != 0;
}

// Space plus the range from tab to carriage return, which also takes in newline, vertical tab and
// form feed. Plain comparisons avoid the locale and the trouble that negative char values cause in
// the ctype functions.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Stops at the terminator, since '\0' is not a space, so the result can always be dereferenced.
const char *skipSpace(const char *p) {
  while (isSpace(*p)) ++p;
  return p;
}

// Decimal digits at *p into *value; false without a digit or above the 32-bit range.
bool readIndex(const char **p, DDS_Long *value) {
  const char *s = *p;
  if (!isDigit(*s)) return false;
  int64_t v = 0;
  while (isDigit(*s)) {
    v = v * 10 + (*s - '0');
    // Tested after each digit, so v never exceeds ten times INT32_MAX plus 9 and cannot overflow
    // 64 bits however long the text is. For example, 2147483647 passes and 2147483648 fails. On
    // failure neither *p nor *value has been changed.
    if (v > INT32_MAX) return false;
    ++s;
  }
  *value = static_cast<DDS_Long>(v);
  *p = s;
  return true;
}

// Sets the state the parsers build on: a part missing from the text keeps the value given here.
// The kind is not touched; parsePeerDescriptorString sets it after choosing the form.
void resetDescriptor(DDS_PeerDescriptor_t *d) {
  d->port = -1;
  d->min_participant_index = DDS_PEER_DESCRIPTOR_MIN_PARTICIPANT_INDEX_DEFAULT;
  d->max_participant_index = DDS_PEER_DESCRIPTOR_MAX_PARTICIPANT_INDEX_DEFAULT;
  d->locator[0] = '\0';
}

// The descriptor's address as a network address, when it is one and multicast.
bool isMulticastDescriptor(DDS_PeerDescriptor_t *d, const char *text) {
  *d = DDS_PEER_DESCRIPTOR_INITIALIZER;
  // A limit of 0 switches the index clamping off, since only the locator matters here. Null, empty
  // or malformed text fails in the parser, which logs it, and so counts as not multicast.
  if (DDS_DiscoveryQosPolicy_parsePeerDescriptorString(d, text, 0) != DDS_RETCODE_OK) return false;
  char aliasBuffer[QEX_NETIO_ALIAS_LIST_SIZE];
  const char *alias = nullptr;
  const char *address = nullptr;
  if (!QEXNetioConfigurator_splitLocatorString(&alias, &address, aliasBuffer, d->locator, "://")) return false;
  ZOVA_Transport_Address a;
  // Cleared first so that the byte tests below never read indeterminate values.
  std::memset(&a, 0, sizeof a);
  if (address == nullptr || !ZOVA_Transport_Address_from_string(&a, address)) return false;
  bool firstTwelveZero = true;
  for (int i = 0; i < 12; ++i) firstTwelveZero = firstTwelveZero && a.network_ordered_value[i] == 0;
  // Twelve leading zero bytes mark an IPv4 address held in the last four. Multicast there is 224
  // to 239, whose high nibble is 0xE: 239 is 0xEF and passes, 192 is 0xC0 and does not.
  if (firstTwelveZero) return (a.network_ordered_value[12] & 0xF0) == 0xE0;
  // Any other address is taken as IPv6, where multicast addresses begin with the byte 0xFF.
  return a.network_ordered_value[0] == 0xFF;
}

// Appends text to the buffer as far as its room (size bytes, terminator included) allows.
void appendBounded(char *buffer, size_t size, const char *text) {
  // The buffer must already hold a terminated string, because the write position comes from its
  // length.
  const size_t used = std::strlen(buffer);
  if (used + 1 >= size) return;
  const size_t room = size - 1 - used;
  size_t n = std::strlen(text);
  // Text that does not fit is cut, not refused. With size 8 and "ab" in the buffer, room is 8 - 1
  // - 2 = 5, so at most five more characters are added before the terminator.
  if (n > room) n = room;
  std::memcpy(buffer + used, text, n);
  buffer[used + n] = '\0';
}

}  // namespace

// Turns the text before '@' into an inclusive index range. A bare "5" or "+5" gives 0 to 5, "[3]"
// gives 3 to 3 and "[1-4]" gives 1 to 4. The descriptor is written only once a form has matched,
// so a failure leaves its earlier range in place.
DDS_ReturnCode_t DDS_DiscoveryQosPolicy_parseParticipantIndexDescriptor(DDS_PeerDescriptor_t *descriptor,
                                                                        const char *index_text) {
  static const char *const METHOD = "DDS_DiscoveryQosPolicy_parseParticipantIndexDescriptor";
  DDSLog_precondition(SUB, METHOD, descriptor == nullptr, return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(SUB, METHOD, index_text == nullptr, return DDS_RETCODE_BAD_PARAMETER);
  const char *p = skipSpace(index_text);
  bool ok = false;
  DDS_Long a = 0;
  DDS_Long b = 0;
  if (*p == '+' || isDigit(*p)) {
    if (*p == '+') ++p;
    // Only spaces may follow the number, so "5x" is refused.
    if (readIndex(&p, &b) && *skipSpace(p) == '\0') {
      // A bare number is the upper bound, not a single index; one index alone needs the brackets.
      descriptor->min_participant_index = 0;
      descriptor->max_participant_index = b;
      ok = true;
    }
  } else if (*p == '[') {
    p = skipSpace(p + 1);
    if (readIndex(&p, &a)) {
      p = skipSpace(p);
      if (*p == ']') {
        descriptor->min_participant_index = a;
        descriptor->max_participant_index = a;
        ok = true;
      } else if (*p == '-') {
        p = skipSpace(p + 1);
        if (readIndex(&p, &b) && *skipSpace(p) == ']') {
          // Not reordered: a lower bound above the upper one is an empty range.
          descriptor->min_participant_index = a;
          descriptor->max_participant_index = b;
          ok = true;
        }
      }
    }
  }
  if (!ok) {
    if (errorsShown()) {
      QEXLog_printf("%s: unrecognized participant id descriptor format. Expected: %s\n", METHOD, INDEX_FORMAT);
    }
    return DDS_RETCODE_BAD_PARAMETER;
  }
  return DDS_RETCODE_OK;
}

// Splits "index@locator" at the first '@'. It does not reset the descriptor, so the caller must
// have put the default range in place before the call, as parsePeerDescriptorString does. Without
// an '@' the whole text is the locator.
DDS_ReturnCode_t DDS_DiscoveryQosPolicy_parseParticipantPeerDescriptor(DDS_PeerDescriptor_t *descriptor,
                                                                       const char *text,
                                                                       DDS_Long max_participant_index) {
  static const char *const METHOD = "DDS_DiscoveryQosPolicy_parseParticipantPeerDescriptor";
  if (descriptor == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_PRECONDITION_s, "descriptor == (0)");
    return DDS_RETCODE_ERROR;
  }
  if (text == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_PRECONDITION_s, "participantPeerDescriptorString == (0)");
    return DDS_RETCODE_ERROR;
  }
  if (text[0] == '\0') {
    DDSLog_error(SUB, METHOD, &QEX_LOG_PRECONDITION_s, "*participantPeerDescriptorString == '\\0'");
    return DDS_RETCODE_ERROR;
  }
  const char *at = std::strchr(text, '@');
  const char *locator = text;
  if (at != nullptr) {
    const size_t length = static_cast<size_t>(at - text);
    // Checked before the copy because the local buffer holds just this many characters and a
    // terminator.
    if (length > static_cast<size_t>(DDS_PEER_DESCRIPTOR_INDEX_LENGTH_MAX)) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_INSUFFICIENT_SPACE_dd, DDS_PEER_DESCRIPTOR_INDEX_LENGTH_MAX,
                   static_cast<int>(length > INT32_MAX ? INT32_MAX : length));
      return DDS_RETCODE_ERROR;
    }
    if (length > 0) {
      char index[DDS_PEER_DESCRIPTOR_INDEX_LENGTH_MAX + 1];
      std::memcpy(index, text, length);
      index[length] = '\0';
      if (DDS_DiscoveryQosPolicy_parseParticipantIndexDescriptor(descriptor, index) != DDS_RETCODE_OK) {
        DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "parse participant index descriptor");
        return DDS_RETCODE_BAD_PARAMETER;
      }
    }
    locator = at + 1;
  }
  // A limit of zero or less means no clamping. Otherwise the whole range is replaced, lower bound
  // included: with a limit of 10, "[5-20]" becomes 0 to 10, not 5 to 10. The call goes on after
  // the warning. A default range above the limit is clamped too.
  if (max_participant_index > 0 && descriptor->max_participant_index > max_participant_index) {
    DDSLog_warning(SUB, METHOD, &INDEX_OUT_OF_RANGE_sd, text, max_participant_index);
    descriptor->min_participant_index = 0;
    descriptor->max_participant_index = max_participant_index;
  }
  // This test is what keeps the unbounded strcpy below inside the locator array.
  if (std::strlen(locator) > static_cast<size_t>(DDS_PEER_DESCRIPTOR_LOCATOR_LENGTH_MAX)) {
    if (errorsShown()) QEXLog_printf("%s: locator string too long: %s\n", METHOD, text);
    return DDS_RETCODE_BAD_PARAMETER;
  }
  std::strcpy(descriptor->locator, locator);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DiscoveryQosPolicy_parseRtpsPeerDescriptor(DDS_PeerDescriptor_t *descriptor, const char *body) {
  static const char *const METHOD = "DDS_DiscoveryQosPolicy_parseRtpsPeerDescriptor";
  if (descriptor == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_PRECONDITION_s, "descriptor == (0)");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  if (body == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_PRECONDITION_s, "rtpsPeerDescriptorString == (0)");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  if (body[0] == '\0') {
    DDSLog_error(SUB, METHOD, &QEX_LOG_PRECONDITION_s, "*rtpsPeerDescriptorString == '\\0'");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  // The last colon is the separator, because the locator may contain colons itself, as in "://".
  const char *colon = std::strrchr(body, ':');
  if (colon == nullptr) {
    if (errorsShown()) QEXLog_printf("%s: RTPS peer descriptor must specify a port. Found: %s\n", METHOD, body);
    return DDS_RETCODE_BAD_PARAMETER;
  }
  const char *portText = colon + 1;
  int64_t port = 0;
  if (!REDAString_strToLong(portText, &port)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_UNRECOGNIZED_FORMAT_ss, "port descriptor ", portText);
    return DDS_RETCODE_BAD_PARAMETER;
  }
  // Read in 64 bits so that no text wraps into the range.
  if (port < 0 || port >= 65535) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_UNRECOGNIZED_FORMAT_ss, "port out of range: ", portText);
    return DDS_RETCODE_BAD_PARAMETER;
  }
  // Stored before the locator length is checked, so a call that fails there leaves the new port in
  // the descriptor.
  descriptor->port = static_cast<DDS_Long>(port);
  const size_t length = static_cast<size_t>(colon - body);
  if (length > static_cast<size_t>(DDS_PEER_DESCRIPTOR_LOCATOR_LENGTH_MAX)) {
    if (errorsShown()) {
      QEXLog_printf("%s: locator string too long: %.*s\n", METHOD, DDS_PEER_DESCRIPTOR_LOCATOR_LENGTH_MAX, body);
    }
    return DDS_RETCODE_BAD_PARAMETER;
  }
  std::memcpy(descriptor->locator, body, length);
  descriptor->locator[length] = '\0';
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DiscoveryQosPolicy_parsePeerDescriptorString(DDS_PeerDescriptor_t *descriptor, const char *text,
                                                                  DDS_Long max_participant_index) {
  static const char *const METHOD = "DDS_DiscoveryQosPolicy_parsePeerDescriptorString";
  if (descriptor == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_PRECONDITION_s, "descriptor == (0)");
    return DDS_RETCODE_ERROR;
  }
  if (text == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_PRECONDITION_s, "peerDescriptorString == (0)");
    return DDS_RETCODE_ERROR;
  }
  // Done before the text is examined, so even an empty text leaves default values rather than
  // those of an earlier parse.
  resetDescriptor(descriptor);
  if (text[0] == '\0') {
    DDSLog_error(SUB, METHOD, &QEX_LOG_INVALID_s, "empty peer descriptor");
    return DDS_RETCODE_ERROR;
  }
  const char *at = std::strchr(text, '@');
  DDS_ReturnCode_t rc;
  // Both conditions are needed: text that starts with "rtps" but has no '@' is parsed as a
  // participant descriptor. The index limit does not apply to the rtps form.
  if (at != nullptr && std::strncmp(text, "rtps", 4) == 0) {
    descriptor->kind = DDS_RTPS_PEER_DESCRIPTOR_KIND;
    rc = DDS_DiscoveryQosPolicy_parseRtpsPeerDescriptor(descriptor, at + 1);
  } else {
    descriptor->kind = DDS_PARTICIPANT_PEER_DESCRIPTOR_KIND;
    rc = DDS_DiscoveryQosPolicy_parseParticipantPeerDescriptor(descriptor, text, max_participant_index);
  }
  if (rc != DDS_RETCODE_OK) DDSLog_error(SUB, METHOD, &QEX_LOG_UNRECOGNIZED_FORMAT_ss, "peer descriptor ", text);
  return rc;
}

void DDS_DiscoveryQosPolicy_appendLocatorPortString(DDS_PeerDescriptor_t *descriptor) {
  if (descriptor == nullptr) {
    DDSLog_error(SUB, "DDS_DiscoveryQosPolicy_appendLocatorPortString", &QEX_LOG_PRECONDITION_s, "descriptor == (0)");
    return;
  }
  char port[128];
  std::snprintf(port, sizeof port, ":%d", static_cast<int>(descriptor->port));
  // The locator may come unterminated from a caller's own filling: bound it first.
  descriptor->locator[DDS_PEER_DESCRIPTOR_LOCATOR_LENGTH_MAX] = '\0';
  // When the locator has too little room left, the port text is cut short without any report.
  appendBounded(descriptor->locator, sizeof descriptor->locator, port);
}

DDS_Long DDS_DiscoveryQosPolicy_count_multicast_addresses(const DDS_StringSeq *peers) {
  if (peers == nullptr) return 0;
  auto *seq = const_cast<DDS_StringSeq *>(peers);
  const DDS_Long n = DDS_StringSeq_get_length(seq);
  DDS_Long count = 0;
  for (DDS_Long i = 0; i < n; ++i) {
    DDS_PeerDescriptor_t d = DDS_PEER_DESCRIPTOR_INITIALIZER;
    if (isMulticastDescriptor(&d, DDS_StringSeq_get(seq, i))) ++count;
  }
  return count;
}

// Works in two passes: the first counts the multicast peers to size dst, the second fills it. Each
// peer is therefore parsed twice, and one that cannot be parsed is logged in both passes.
DDS_Boolean DDS_DiscoveryQosPolicy_copy_multicast_addresses(DDS_StringSeq *dst, const DDS_StringSeq *peers) {
  static const char *const METHOD = "DDS_DiscoveryQosPolicy_copy_multicast_addresses";
  DDSLog_precondition(SUB, METHOD, dst == nullptr || peers == nullptr, return DDS_BOOLEAN_FALSE);
  const DDS_Long n = DDS_DiscoveryQosPolicy_count_multicast_addresses(peers);
  if (!DDS_StringSeq_set_maximum(dst, n) || !DDS_StringSeq_set_length(dst, n)) {
    DDSLog_warning(SUB, METHOD, &SET_MAXIMUM_FAILURE_sd, "multicast_receive_addresses", n);
    return DDS_BOOLEAN_FALSE;
  }
  auto *seq = const_cast<DDS_StringSeq *>(peers);
  const DDS_Long length = DDS_StringSeq_get_length(seq);
  DDS_Long next = 0;
  DDS_Boolean copied = DDS_BOOLEAN_TRUE;
  // The bound on next keeps the writes within the length set above.
  for (DDS_Long i = 0; i < length && next < n; ++i) {
    DDS_PeerDescriptor_t d = DDS_PEER_DESCRIPTOR_INITIALIZER;
    if (!isMulticastDescriptor(&d, DDS_StringSeq_get(seq, i))) continue;
    if (DDS_String_replace(DDS_StringSeq_get_reference(dst, next), d.locator) == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "multicast_receive_addresses");
      copied = DDS_BOOLEAN_FALSE;
    }
    // Advances after a failed replace too, so later addresses keep their own slots while the
    // result reports the failure.
    ++next;
  }
  return copied;
}

void DDS_DiscoveryQosPolicy_to_peer_descriptor_string(char *buffer, DDS_Long size, DDS_Long participant_index,
                                                      const char *alias, const char *address) {
  if (buffer == nullptr || size <= 0) return;
  // Needed before the first append, which measures the string already there. It also means that a
  // size from 1 to 5 yields an empty string.
  buffer[0] = '\0';
  if (size < 6) return;
  const size_t room = static_cast<size_t>(size);
  if (participant_index >= 0) {
    char index[16];
    std::snprintf(index, sizeof index, "%d@", static_cast<int>(participant_index));
    appendBounded(buffer, room, index);
  }
  appendBounded(buffer, room, alias != nullptr ? alias : "");
  appendBounded(buffer, room, "://");
  if (address != nullptr) appendBounded(buffer, room, address);
}
