// Conversions of thread settings and of the participant's thread-bearing policies into the
// records the lower layers start their threads from: the OS layer's CPU bitmap, the presentation
// thread settings, the receive facade's property and the active table database's property.
#pragma once

#include "containers/active_database.h"
#include "korvane/dds_thread_settings.h"
#include "platform/thread.h"
#include "presentation/values/endpoint_qos_policy.h"
#include "protocol/facade.h"

// The CPUs of the list (0 to 1023, each once; others dropped silently) and the rotation into the
// bitmap, which is zeroed first. A rotation other than none or round robin stores none, logs
// "ERROR: Bad parameter: rotation" and gives DDS_RETCODE_BAD_PARAMETER; the bits are set anyway.
DDS_ReturnCode_t DDS_ThreadSettings_CpuListToBitmap(QEXOsapiCpuBitmap *bitmap, const DDS_LongSeq *cpuList,
                                                    DDS_ThreadSettingsCpuRotationKind_t rotation);
// The set CPUs in ascending order into the list, and the rotation. An empty bitmap releases the
// list's buffer and gives no rotation; an unknown rotation word gives none, logged, and
// DDS_RETCODE_BAD_PARAMETER. A list that cannot grow gives DDS_RETCODE_ERROR.
DDS_ReturnCode_t DDS_ThreadSettings_CpuListFromBitmap(const QEXOsapiCpuBitmap *bitmap, DDS_LongSeq *cpuList,
                                                      DDS_ThreadSettingsCpuRotationKind_t *rotation);

// The settings of one thread the presentation layer starts for an entity (the asynchronous
// publisher's three threads). A bad rotation is logged and gives DDS_RETCODE_BAD_PARAMETER; the
// other fields are converted all the same.
DDS_ReturnCode_t DDS_ThreadSettings_to_presentation_qos_policy(const DDS_ThreadSettings_t *self,
                                                               PRESThreadSettings *dst);
DDS_ReturnCode_t DDS_ThreadSettings_from_presentation_qos_policy(DDS_ThreadSettings_t *self,
                                                                 const PRESThreadSettings *src);

// The participant's thread policies into and out of the receive facade's property: the receive
// threads, the event generator, and the database's cleanup period during shutdown. Only the
// fields each policy owns are touched.
void DDS_ReceiverPoolQosPolicy_to_presentation_qos_policy(const DDS_ReceiverPoolQosPolicy *self,
                                                          COMMENDActiveFacadeProperty *dst);
void DDS_ReceiverPoolQosPolicy_from_presentation_qos_policy(DDS_ReceiverPoolQosPolicy *self,
                                                            const COMMENDActiveFacadeProperty *src);
void DDS_EventQosPolicy_to_presentation_qos_policy(const DDS_EventQosPolicy *self, COMMENDActiveFacadeProperty *dst);
void DDS_EventQosPolicy_from_presentation_qos_policy(DDS_EventQosPolicy *self, const COMMENDActiveFacadeProperty *src);
void DDS_DatabaseQosPolicy_to_presentation_qos_policy(const DDS_DatabaseQosPolicy *self,
                                                      COMMENDActiveFacadeProperty *dst);
void DDS_DatabaseQosPolicy_from_presentation_qos_policy(DDS_DatabaseQosPolicy *self,
                                                        const COMMENDActiveFacadeProperty *src);

// The table database and its cleanup thread: the property's defaults, then the policy's sizes,
// thread and cleanup period, and the three naming words the caller passes through. The two
// shutdown durations are not part of it.
void DDS_DatabaseQosPolicy_to_active_database_property(const DDS_DatabaseQosPolicy *self,
                                                       QEXEventActiveDatabaseProperty *dst, int32_t domainId,
                                                       int32_t participantId, int32_t participantIdIsIndex);
// Reads back every field the property holds; the two shutdown durations are left as they were.
void DDS_DatabaseQosPolicy_from_active_database_property(DDS_DatabaseQosPolicy *self,
                                                         const QEXEventActiveDatabaseProperty *src);
