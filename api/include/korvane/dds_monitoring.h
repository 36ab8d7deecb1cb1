// The interface of a monitoring plug-in: the class record a plug-in library's create function
// returns, and the event codes the participant hands to its notify operation. A participant loads
// the library its property "qex.monitor.library" names, once per factory and library name.
#pragma once

#include <cstdint>

#include "korvane/dds_product_version.h"
#include "korvane/dds_types.h"

struct DDS_DomainParticipant;
struct DDS_DomainParticipantFactoryImpl;
typedef DDS_DomainParticipantFactoryImpl DDS_DomainParticipantFactory;

extern "C" {

// The status word of the create function and of attach and detach: only this value is success.
inline constexpr int32_t DDS_MONITORING_STATUS_OK = 2;

// The class a monitoring plug-in provides and owns. reserved is never called by the participant;
// delete_ frees the class once its last participant is gone; attach gives the plug-in's handle of
// one participant (with *status set to DDS_MONITORING_STATUS_OK on success); detach ends it;
// notify reports one event (code, entity, extra; see the codes below) and must accept calls from
// several threads at once.
struct DDS_MonitoringClass {
  void (*reserved)(void);
  void (*delete_)(DDS_MonitoringClass *self);
  void *(*attach)(int32_t *status, DDS_MonitoringClass *self, DDS_DomainParticipant *participant);
  int32_t (*detach)(void *participant_handle);
  void (*notify)(void *participant_handle, int32_t event_code, void *entity, void *extra);
};

// A plug-in library's create function: *status is 1 on entry; the class counts only when it is
// non-null and *status is DDS_MONITORING_STATUS_OK. The version is that of the middleware.
typedef DDS_MonitoringClass *(*DDS_MonitoringClass_CreateFunction)(int32_t *status,
                                                                    DDS_DomainParticipantFactory *factory,
                                                                    DDS_ProductVersion_t version);

}  // extern "C"

// Event codes: the entity kind times 0x100 plus the event.
inline constexpr int32_t DDS_MONITORING_KIND_PARTICIPANT = 0x000;
inline constexpr int32_t DDS_MONITORING_KIND_TOPIC = 0x100;
inline constexpr int32_t DDS_MONITORING_KIND_PUBLISHER = 0x200;
inline constexpr int32_t DDS_MONITORING_KIND_SUBSCRIBER = 0x300;
inline constexpr int32_t DDS_MONITORING_KIND_DATAWRITER = 0x400;
inline constexpr int32_t DDS_MONITORING_KIND_DATAREADER = 0x500;
// The entity of a writer-locator pair is the local writer, its extra the locator
// (a QEXNetioLocator); the entity of a matching pair is the local endpoint, its extra the remote
// endpoint's GUID (an MIGRtpsGuid).
inline constexpr int32_t DDS_MONITORING_KIND_WRITER_LOCATOR_PAIR = 0x600;
inline constexpr int32_t DDS_MONITORING_KIND_MATCHING_PAIR = 0x700;

inline constexpr int32_t DDS_MONITORING_EVENT_CREATED = 0x00;
inline constexpr int32_t DDS_MONITORING_EVENT_ENABLED = 0x10;
inline constexpr int32_t DDS_MONITORING_EVENT_QOS_SET = 0x20;
inline constexpr int32_t DDS_MONITORING_EVENT_DELETING = 0x31;
inline constexpr int32_t DDS_MONITORING_EVENT_DELETING_CONTAINED = 0x41;
// The pairs' events.
inline constexpr int32_t DDS_MONITORING_EVENT_PAIR_NEW = 0x00;
inline constexpr int32_t DDS_MONITORING_EVENT_PAIR_REMOVED = 0x30;
