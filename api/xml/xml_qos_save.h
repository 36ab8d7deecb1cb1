// Writing QoS profiles back as XML: a qos_profile with its children, and a QoS element as the
// differences between its QoS and the QoS it inherits (its base element, or the defaults of its
// kind). Neither writes anything once the save context has failed, nor an object read from an
// included document.
#pragma once

#include "korvane/dds_xml_object.h"

void DDS_XMLQosProfile_save(DDS_XMLObject *self, QEXXMLSaveContext *dst);
// A participant_factory_qos is written as its two tags only (its class has no save operation).
void DDS_XMLQos_save(DDS_XMLObject *self, QEXXMLSaveContext *dst);
