// What a reader store tells the topic-query code about itself: the store that serves a topic
// query (or the reader's own store), with the topic query's GUID. The store embeds one and hands
// its address out; the reader's topic-query queue list links it.
#pragma once

#include <cstdint>

#include "containers/inline_list.h"
#include "rtps/guid.h"

struct PRESTopicQueryQueueInfo {
  REDAInlineListNode node;  // in the reader's topic-query queue list; first member
  void *queue;              // the store
  MIGRtpsGuid topicQueryGuid;  // all zero for the reader's own store
  int32_t deleted;             // set when the topic query is deleted while the store has loans
};
