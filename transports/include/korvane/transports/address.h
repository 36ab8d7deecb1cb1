// Transport addresses: one 16-byte form for every transport, with its text forms and parsers, the
// comparison of low-order address bits and the comma-separated address lists (with ranges) that
// configuration values hold.
//
// An address is one 128-bit number in network order, most significant byte first. An IPv4 address
// sits in the last 4 bytes behind 12 zero bytes; an IPv6 address fills all 16.
#pragma once

#include <cstddef>
#include <cstdint>

struct ZOVA_Transport_Address {
  uint8_t network_ordered_value[16];
};
static_assert(sizeof(ZOVA_Transport_Address) == 16);

constexpr int ZOVA_TRANSPORT_ADDRESS_STRING_BUFFER_SIZE = 40;  // the IPv6 text and its terminator

// One receive interface: its transport class id, its address and one further word (the listener's
// change record puts there whether the address is among the plug-in's interfaces after a change).
struct ZOVA_Transport_Interface {
  int32_t transport_classid;
  ZOVA_Transport_Address address;
  int32_t status;
};

// Parses dotted-decimal IPv4 text into the last 4 bytes and, when that fails, IPv6 text into all 16.
// All 16 bytes are zero after a failure.
int ZOVA_Transport_Address_from_string(ZOVA_Transport_Address *address_out, const char *text);
// The two parsers; each writes only when the whole text was accepted.
int ZOVA_Transport_Address_parseIpv4(ZOVA_Transport_Address *address_out, const char *text);
int ZOVA_Transport_Address_parseIpv6(ZOVA_Transport_Address *address_out, const char *text);

void ZOVA_Transport_Address_setIpv4(ZOVA_Transport_Address *address_out, uint32_t value);
uint32_t ZOVA_Transport_Address_getIpv4(const ZOVA_Transport_Address *address);

// "%d.%d.%d.%d" of the last four bytes; length at least 16.
int ZOVA_Transport_v4Address_to_string(const ZOVA_Transport_Address *address, char *buffer, int length);
// Eight groups of four upper-case hexadecimal digits separated by ':'; length at least 40.
int ZOVA_Transport_v6Address_to_string(const ZOVA_Transport_Address *address, char *buffer, int length);
int ZOVA_Transport_Address_to_string(const ZOVA_Transport_Address *address, char *buffer, int length);
// Family 1 gives the IPv4 form, family 2 the IPv6 form; "<>" is written first, so a failure leaves it.
int ZOVA_Transport_Address_to_string_with_protocol_family_format(const ZOVA_Transport_Address *address,
                                                                 char *buffer, int length, int family);
void ZOVA_Transport_Address_print(const ZOVA_Transport_Address *address, const char *name, int indent);

// True when the bit_count low-order bits of the two addresses are equal (0 to 128).
int ZOVA_Transport_Address_bits_are_equal(const ZOVA_Transport_Address *l, const ZOVA_Transport_Address *r,
                                          int bit_count);

// True when the address is an IPv4 multicast address (224.0.0.0/4 behind 12 zero bytes) or an IPv6
// multicast address (first byte 0xFF). A null address is not multicast.
int ZOVA_Transport_Address_isMulticast(const ZOVA_Transport_Address *address);

void ZOVA_Transport_Interface_print(const ZOVA_Transport_Interface *interface, const char *name, int indent);

// Address lists: "a,b,[first,last],..." with blanks around the pieces ignored.
int ZOVA_Transport_get_number_of_addresses_in_string(const char *text, int32_t *count_out);
// Writes the text of the address at index (from 0) of the expanded list into address_out, which has
// room for address_out_length characters with the terminator; a piece longer than that fails.
int ZOVA_Transport_get_address(const char *text, int32_t index, char *address_out, size_t address_out_length);
// The size of the range [first, last] and, when address_out is given and wanted_index lies inside
// the range that starts at base_index, the text of that address (address_out_length characters of
// room with the terminator).
int ZOVA_Transport_get_range_size(const char *first, const char *last, int32_t base_index, int32_t wanted_index,
                                  char *address_out, size_t address_out_length, int32_t *size_out);

// A heap copy of the text (string form); null for null or when memory runs out.
char *ZOVA_Transport_duplicateString(const char *text);
