// The topic query's wrapper: an ordinary heap object bound to its function-interface topic query
// as that query's user object, deleted by the factory's topic-query finalize hook when the
// function interface finalizes the query.
#pragma once

#include "korvane/object_topic_query.h"

struct DDS_DataReader;
struct DDS_TopicQuery;
struct REDAWorker;

class DDSTopicQuery_impl : public DDSTopicQuery {
 public:
  explicit DDSTopicQuery_impl(DDS_TopicQuery *topic_query) : DDSTopicQuery(this), topicQuery_(topic_query) {}
  ~DDSTopicQuery_impl() override { topicQuery_ = nullptr; }

  DDS_ReturnCode_t get_guid(DDS_GUID_t &guid) override;
  DDS_TopicQuery *get_c_topic_queryI() override { return topicQuery_; }
  DDSTopicQuery_impl *get_implI() override { return this; }

  // The wrapper of topic_query (not null), bound as its user object; null when it cannot be made.
  static DDSTopicQuery *createI(DDS_TopicQuery *topic_query);
  // Deletes the query through its reader (the finalize hook then deletes the wrapper);
  // BAD_PARAMETER for a null wrapper.
  static DDS_ReturnCode_t deleteI(DDS_DataReader *reader, DDSTopicQuery_impl *topic_query);
  // The wrapper bound to topic_query; null for null.
  static DDSTopicQuery *get_wrapperI(DDS_TopicQuery *topic_query);
  // The factory's topic-query finalize hook: deletes the wrapper.
  static void finalizeI(void *listener_data, void *user_object, REDAWorker *worker);

 private:
  DDS_TopicQuery *topicQuery_;
};
