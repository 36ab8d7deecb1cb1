// The operations on one content-filtered topic: its accessors, the readers associated with it
// ("contentFilteredGroup": one record per topic and reader), the change of its expression and
// parameters pushed to every associated reader through the reader's service, and the content
// filter property that describes it to discovery and matching.
#pragma once

#include <cstdint>

#include "containers/cursor.h"
#include "containers/weak_reference.h"
#include "containers/worker.h"
#include "presentation/values/filter_property.h"
#include "presentation/participant/filters/content_filtered_topic_table.h"

struct PRESPsReader;  // the service's reader; it begins with the local endpoint head (PRESLocalEndpoint)
struct PRESService;

extern const char *const PRES_CONTENT_FILTERED_GROUP_TABLE_NAME;  // "contentFilteredGroup"

// Ordered by name, then the topic record, then the reader's address.
struct PRESContentFilteredGroupKey {
  REDAWeakReference nameWR;
  REDAWeakReference topicRecordWR;  // the topic's "contentFilteredTopic" record
  PRESPsReader *reader;
};
// Read-only area: the reader's service.
struct PRESContentFilteredGroupRO {
  PRESService *service;
};

int32_t PRESContentFilteredGroupKey_compare(const void *left, const void *right);
int32_t PRESContentFilteredGroupRO_compare(const void *left, const void *right);
void PRESContentFilteredGroupRO_print(const void *ro, const char *description, int32_t indent);

// The table (sized as the content-filtered topic table) and the worker's cursor on it.
int PRESParticipant_createContentFilteredGroupTable(PRESParticipant *me, REDAWorker *worker);
void PRESParticipant_destroyContentFilteredGroupTable(PRESParticipant *me, REDAWorker *worker);

// Readers. Associate offers the topic's filter to the reader's service and returns its answer; an
// association that exists already is not counted again. Disassociate is 1 when no association of
// the reader is left.
int PRESContentFilteredTopic_associateReader(PRESContentFilteredTopic *topic, PRESPsReader *reader, int *failReason,
                                             REDAWorker *worker);
int PRESContentFilteredTopic_disassociateReader(PRESParticipant *participant, PRESPsReader *reader,
                                                int *failReason, REDAWorker *worker);

// Changes the expression (null: keep it) and the parameters. The new expression (a heap string)
// and parameter buffer (an aligned heap buffer of pointers followed by the strings) pass to this
// operation: kept on success, freed on failure, when the topic and its readers keep the old filter.
int PRESContentFilteredTopic_updateFilterExpression(PRESContentFilteredTopic *topic, int *failReason,
                                                    char *newExpression, char **newParameters,
                                                    int32_t newParameterLength, REDAWorker *worker);
int PRESContentFilteredTopic_updateFilterParameters(PRESContentFilteredTopic *topic, int *failReason,
                                                    char **newParameters, int32_t newParameterLength,
                                                    REDAWorker *worker);
// Offers the topic's filter to every associated reader. groupCursor is the worker's group cursor,
// started and locked; groupKey is the template (name, topic record, null reader).
int PRESContentFilteredTopic_updateContentFilteredGroup(PRESContentFilteredTopic *topic, REDACursor *groupCursor,
                                                        const PRESContentFilteredGroupKey *groupKey,
                                                        const PRESContentFilteredTopicKey *topicKey,
                                                        const PRESContentFilteredTopicRO *topicRO,
                                                        PRESContentFilteredTopicRW *topicRW, REDAWorker *worker);

// The topic's content filter property in a buffer of the participant's content-filter property
// pool: 1 when the whole description fitted; the buffer goes back with deleteFilterProperty.
int PRESContentFilteredTopic_createFilterProperty(PRESParticipant *me, PRESContentFilterProperty *property,
                                                  const PRESContentFilteredTopicKey *topicKey,
                                                  const PRESContentFilteredTopicRO *topicRO,
                                                  const PRESContentFilteredTopicRW *topicRW, REDAWorker *worker);
void PRESContentFilteredTopic_deleteFilterProperty(PRESParticipant *me, PRESContentFilterProperty *property);
// Copies src into dst's own buffer (dst->buffer, dst->maximum octets); 0 when it does not fit.
int PRESContentFilterProperty_copyToBuffer(PRESContentFilterProperty *dst, const PRESContentFilterProperty *src);

// Accessors.
void PRESContentFilteredTopic_getContentFilterPolicy(PRESParticipant *me, PRESContentFilteredTopic *topic,
                                                     PRESContentFilterPolicy *policy, REDAWorker *worker);
const char *PRESContentFilteredTopic_getFilterExpression(PRESContentFilteredTopic *me, REDAWorker *worker);
const char *PRESContentFilteredTopic_getFilterName(PRESContentFilteredTopic *me, REDAWorker *worker);
char **PRESContentFilteredTopic_getFilterParameters(PRESContentFilteredTopic *me, int32_t *paramLength,
                                                    int *failReason, REDAWorker *worker);
PRESTopic *PRESContentFilteredTopic_getRelatedTopic(PRESContentFilteredTopic *me, REDAWorker *worker);
const char *PRESContentFilteredTopic_getTopicName(PRESContentFilteredTopic *me, REDAWorker *worker);
const char *PRESContentFilteredTopic_getTypeName(PRESContentFilteredTopic *me, REDAWorker *worker);
void *PRESContentFilteredTopic_getUserObject(const PRESContentFilteredTopic *me);
// A reader associated with the content-filtered topic of that name (isRelated 0), or with one
// whose related topic has that name (isRelated 1); null when none.
PRESPsReader *PRESContentFilteredTopic_lookupDataReader(PRESParticipant *participant, const char *topicName,
                                                        int *isRelated, REDAWorker *worker);
