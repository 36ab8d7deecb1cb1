// Socket utilities of the transports: conversions between socket addresses, address texts and
// transport addresses; binding with the transports' logs; and a few plain IPv4 datagram operations.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

#include "transports/address.h"
#include "transports/plugin.h"

// The room a socket-address text needs: "[" address "," port "]" and the terminator.
constexpr int ZOVA_TRANSPORT_SOCKETUTIL_SOCKET_ADDRESS_STRING_SIZE = 48;

// Family 1: the IPv4 address into the last 4 bytes (the rest zeroed); family 2: the 16 IPv6 bytes.
void ZOVA_Transport_SocketUtil_Address_to_transportAddress(const struct sockaddr *socket_address,
                                                           ZOVA_Transport_Address *address_out, int family);
// An address text or a host name (this host's when null), by family 1 or 2.
int ZOVA_Transport_SocketUtil_StringAddress_to_transportAddress(ZOVA_Transport_Address *address_out,
                                                                const char *host, int family);
int ZOVA_Transport_SocketUtil_V4StringAddress_to_transportAddress(ZOVA_Transport_Address *address_out,
                                                                  const char *host);
int ZOVA_Transport_SocketUtil_V6StringAddress_to_transportAddress(ZOVA_Transport_Address *address_out,
                                                                  const char *host);

// Binding: the bound port, or 0.
int ZOVA_Transport_UDPv4_Socket_bindWithIp(int socket, int port, uint32_t ip);
int ZOVA_Transport_UDPv4_Socket_bind(int socket, int port);
int ZOVA_Transport_UDPv6_Socket_bind_with_ip(int socket, int port, const uint8_t *ip_in);
int ZOVA_Transport_UDPv6_Socket_bind(int socket, int port);

// Plain IPv4 datagram sockets.
int ZOVA_Transport_SocketUtil_create(uint32_t ip, int port, int send_buffer_size, int receive_buffer_size);
int ZOVA_Transport_SocketUtil_bind(int socket, uint32_t ip, int port);
int ZOVA_Transport_SocketUtil_send_message(int socket, const ZOVA_Transport_Buffer *message,
                                           const struct sockaddr_in *destination);
// The message's length is replaced by the received size (-1 on failure).
int ZOVA_Transport_SocketUtil_receive_message(int socket, ZOVA_Transport_Buffer *message,
                                              struct sockaddr_in *source);
int ZOVA_Transport_SocketUtil_destroy(int socket);

// "[address,port]"; out has room for ZOVA_TRANSPORT_SOCKETUTIL_SOCKET_ADDRESS_STRING_SIZE characters.
void ZOVA_Transport_SocketUtil_v4SocketAddress_to_string(const struct sockaddr_in *address, char *out);
void ZOVA_Transport_SocketUtil_v6SocketAddress_to_string(const struct sockaddr_in6 *address, char *out);
