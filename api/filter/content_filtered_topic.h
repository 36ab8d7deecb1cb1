// The content-filtered topic record. It occupies the start of the user-object storage the
// presentation layer allocates with its content-filtered topic, followed by the application's
// user object.
#pragma once

#include "api/domain/topic.h"
#include "containers/worker.h"
#include "korvane/dds_content_filtered_topic.h"
#include "presentation/participant/filters/content_filtered_topic_table.h"

struct DDS_Subscriber;
struct DDS_DataReader;

struct DDS_ContentFilteredTopic {
  // Points at _description: the address handed out as a topic description.
  DDS_TopicDescription *_descriptionPart{};
  DDS_ContentFilteredTopic *_contentFilteredTopic{};
  // Of kind DDS_TOPIC_DESCRIPTION_KIND_CONTENT_FILTERED_TOPIC.
  DDS_TopicDescription _description{};
  // The application's user object; null when the participant reserves none.
  void *_userObject{};
  DDS_DomainParticipant *_participant{};
  DDS_Topic *_relatedTopic{};
  // The related topic is an internal topic of the middleware.
  DDS_Boolean _isVendorSpecific{};
};

// The allocation size and alignment of a content-filtered topic with the
// content_filtered_topic_user_object settings.
DDS_Long DDS_ContentFilteredTopic_calculate_user_object_sizeI(const DDS_UserObjectSettings_t *settings);
DDS_Long DDS_ContentFilteredTopic_calculate_user_object_alignmentI(const DDS_UserObjectSettings_t *settings);

// The presentation content-filtered topic of a new topic; VENDOR_SPECIFIC marks the related topic
// as internal. Null on failure (the presentation layer logs why).
PRESContentFilteredTopic *DDS_ContentFileteredTopic_create_presentation_topicI(
    DDS_DomainParticipant *participant, const char *name, DDS_Topic *related_topic, const char *filter_expression,
    const DDS_StringSeq *filter_parameters, const char *filter_name, DDS_Boolean vendor_specific);
// The common road of set_expression (expression given) and set_expression_parameters (null).
DDS_ReturnCode_t DDS_ContentFilteredTopic_set_expression_or_parametersI(DDS_ContentFilteredTopic *self,
                                                                       const char *expression,
                                                                       const DDS_StringSeq *parameters);
// Undoes DDS_ContentFilteredTopic_associate_readerI for a reader of subscriber; OK or ERROR.
DDS_ReturnCode_t DDS_ContentFilteredTopic_disassociate_readerI(DDS_Subscriber *subscriber, DDS_DataReader *reader);
// The presentation topic, the application's user-object area (null when none) and the related
// topic's description; no checks.
PRESContentFilteredTopic *DDS_ContentFilteredTopic_get_presentation_topicI(DDS_ContentFilteredTopic *self);
void *DDS_ContentFilteredTopic_get_user_objectI(DDS_ContentFilteredTopic *self);
DDS_TopicDescription *DDS_ContentFilteredTopic_get_related_topic_descriptionI(DDS_ContentFilteredTopic *self);
// The content-filtered topic entry of the finalize callbacks the factory hands to a presentation
// participant: FINALIZE_RECORD is a PRESPsServiceEntityFinalizer whose callback receives the
// topic's user object, unless the topic's related topic is internal.
void DDS_ContentFilteredTopic_finalizeI(void *finalize_record, void *topic_record, REDAWorker *worker);
