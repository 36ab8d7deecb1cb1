// The content-filtered topic record. It occupies the start of the user-object storage the
// presentation layer allocates with its content-filtered topic, followed by the application's
// user object.
#pragma once

#include "api/domain/topic.h"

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
