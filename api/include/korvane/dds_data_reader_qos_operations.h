// A data reader's QoS: reading it back, changing it (directly or from an XML profile), and the
// epoch its property changes are counted in.
#pragma once

#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_types.h"

struct DDS_DataReader;

// Fills qos (initialized by the caller) from the presentation reader and the values the reader
// kept from its creation; rtps_object_id is the reader's actual object id.
DDS_ReturnCode_t DDS_DataReader_get_qos(DDS_DataReader *self, DDS_DataReaderQos *qos);
// Changes the reader's QoS to qos, or to the subscriber's default reader QoS for the reader's
// topic when qos is DDS_DATAREADER_QOS_DEFAULT. The transports, the reader's identity and its
// stateless kind never change (IMMUTABLE_POLICY), on an enabled reader or not.
DDS_ReturnCode_t DDS_DataReader_set_qos(DDS_DataReader *self, const DDS_DataReaderQos *qos);
// set_qos with the QoS a loaded profile gives the reader's topic; null names are the
// subscriber's defaults.
DDS_ReturnCode_t DDS_DataReader_set_qos_with_profile(DDS_DataReader *self, const char *library_name,
                                                     const char *profile_name);
// The count of the reader's property changes kept by its publish/subscribe service.
DDS_ReturnCode_t DDS_DataReader_get_property_change_epoch(DDS_DataReader *self,
                                                          DDS_UnsignedLongLong *property_change_epoch);
