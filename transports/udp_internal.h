// Helpers that only the UDP transport's own files share; the transport's surface is
// transports/udp.h.
#pragma once

#include <sys/socket.h>

#include <cstdint>

#include "transports/udp.h"

uint32_t ZOVA_Transport_UDP_submodule(const ZOVA_Transport_UDP *self);
// Fills a socket address of the transport's family with the port; returns its length.
socklen_t ZOVA_Transport_UDP_makeSocketAddress(const ZOVA_Transport_UDP *self, struct sockaddr_storage *out,
                                               ZOVA_Transport_Port_t port);
// The same tests as the public ones, for callers that hold the mutex or the interface lock.
int ZOVA_Transport_UDP_isLocalAddressEA(const ZOVA_Transport_UDP *self, const ZOVA_Transport_Address *address);
int ZOVA_Transport_UDP_mapDestinationAddressEA(ZOVA_Transport_UDP *self, struct sockaddr_storage *socket_address_out,
                                               const ZOVA_Transport_Address *address);
// True for the errors of a join that finds the socket in the group already (Linux refuses a repeated
// join with EADDRINUSE, which the OS layer reports as already added).
bool ZOVA_Transport_UDP_isAlreadyAdded(int error);
bool ZOVA_Transport_UDP_takeMutex(ZOVA_Transport_UDP *self, const char *method);
void ZOVA_Transport_UDP_giveMutex(ZOVA_Transport_UDP *self, const char *method);
