// The readers of a thread settings element (mask, priority, stack_size, cpu_list, cpu_rotation),
// called by the end-element handlers of the policies that hold thread settings (event,
// receiver_pool, database, asynchronous_publisher) for every member that closes inside one.
#pragma once

#include "api/xml/xml_qos.h"
#include "korvane/dds_thread_settings.h"

// True when the tag names a member of a thread settings element (mask, priority, stack_size,
// cpu_list or its element, cpu_rotation), compared without regard to case.
bool DDS_XMLQos_isThreadSettingsMemberI(const char *tag);
// Reads the closing member tag into thread. defaultThread is the enclosing policy's default
// settings (only its stack_size is read, for THREAD_STACK_SIZE_DEFAULT). The first cpu_list or
// element closing while the object's _appendToSequence is 0 empties the inherited CPU list and
// sets the flag; each element appends one processor number. Other tags change nothing. A
// refusal logs and sets the context's error flag.
void DDS_XMLQos_onEndThreadSettingsElement(DDS_XMLQos *self, DDS_ThreadSettings_t *thread,
                                           const DDS_ThreadSettings_t *defaultThread, const char *tag,
                                           const char *text, DDS_XMLContext *context);
// The mask member: kind names joined by "|"; a refused text keeps the mask, and is reported a
// second time naming the tag.
void DDS_XMLQos_onEndThreadSettingsKindMaskElement(DDS_XMLQos *self, DDS_ThreadSettingsKindMask *mask,
                                                   const char *tag, const char *text, DDS_XMLContext *context);
