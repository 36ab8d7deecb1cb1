// Transport alias lists: the comma-separated text that the network layer matches against the
// aliases under which transport plug-ins were installed.
#pragma once

#include "korvane/dds_string_seq.h"
#include "korvane/dds_types.h"

// Room for an alias list: 128 characters and the terminator.
inline constexpr int DDS_TRANSPORT_ALIAS_LIST_SIZE = 129;

// The aliases joined by "," into alias_list (DDS_TRANSPORT_ALIAS_LIST_SIZE characters): OK (an
// empty sequence gives an empty text); OUT_OF_RESOURCES when the text would exceed 127
// characters, BAD_PARAMETER for a null alias. On failure the list is empty and a warning logged.
DDS_ReturnCode_t DDS_TransportSelectionQosPolicy_AliasList_from_StringSeq(char *alias_list,
                                                                          const DDS_StringSeq *transports);
