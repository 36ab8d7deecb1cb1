// The internal operations of a topic description: filling it, its presentation object, its user
// object, its kind, and the "T=%s" entry of the log context.
#pragma once

#include "api/domain/topic.h"
#include "containers/worker.h"
#include "korvane/dds_topic.h"

// Fills the description. A null presentation topic is logged and kept (a multitopic has none).
// False, with only _presentationTopic set and the other fields zero, when the participant has no
// worker for the calling thread or no type plug-in of type_name. name is not used.
DDS_Boolean DDS_TopicDescription_initializeI(DDS_TopicDescription *self, DDS_DomainParticipant *participant,
                                             DDS_Long kind, const char *name, const char *type_name,
                                             void *presentation_topic, void *user_object);
void *DDS_TopicDescription_get_presentation_topicI(DDS_TopicDescription *self);
void *DDS_TopicDescription_get_user_objectI(const DDS_TopicDescription *self);
DDS_Boolean DDS_TopicDescription_is_topicI(const DDS_TopicDescription *self);
DDS_Boolean DDS_TopicDescription_is_multitopicI(const DDS_TopicDescription *self);
DDS_Boolean DDS_TopicDescription_is_contentfilteredtopicI(const DDS_TopicDescription *self);
// Pushes "T=%s" with the description's name ("" when it has none) on context; leave pops it.
void DDS_TopicDescription_enter_contextI(DDS_TopicDescription *self, REDAWorker *context);
void DDS_TopicDescription_leave_contextI(REDAWorker *context);
