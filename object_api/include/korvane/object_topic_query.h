// A topic query: a request a data reader sends to its matched writers for the samples of their
// histories that pass a selection. Made, found and deleted through the reader
// (create_topic_query, lookup_topic_query, delete_topic_query).
//
// Ownership: the query belongs to its reader. delete_topic_query or the reader's
// delete_contained_entities deletes it (and this object); the pointer is dangling from then on.
// Never delete it through this pointer.
#pragma once

#include "korvane/dds_time.h"
#include "korvane/dds_types.h"

struct DDS_TopicQuery;
class DDSTopicQuery_impl;

class DDSTopicQuery {
 public:
  // A query that forwards to target (never null, never changed).
  explicit DDSTopicQuery(DDSTopicQuery *target) : target_(target) {}
  DDSTopicQuery(const DDSTopicQuery &) = delete;
  DDSTopicQuery &operator=(const DDSTopicQuery &) = delete;

  // Copies the query's GUID into guid.
  virtual DDS_ReturnCode_t get_guid(DDS_GUID_t &guid) { return target_->get_guid(guid); }
  // The middleware's topic query.
  virtual DDS_TopicQuery *get_c_topic_queryI() { return target_->get_c_topic_queryI(); }
  virtual DDSTopicQuery_impl *get_implI() { return target_->get_implI(); }
  virtual ~DDSTopicQuery() = default;

 private:
  DDSTopicQuery *target_;
};
