// The built-in channel forwarder: six operations of the function interface through which the
// service and the participant's built-in channels (locator ping, security channel, topic-query
// reception) create, fill and release the samples of their channels. Every operation receives the
// channel's topic name ("DDSServiceRequest", "[ParticipantGenericMessage]") and the service id or
// message kind first, so that one record serves every channel.
#pragma once

#include <cstdint>

#include "platform/log.h"

// Creates a sample of the channel: data is the channel's initial content (a GUID for a service
// request, the generic message's payload); poolParameter is the channel's pool. Null on failure.
typedef void *(*PRESPsServiceBuiltinChannelForwarder_CreateSampleFunction)(const char *channelTopicName,
                                                                         int32_t serviceId, void *poolParameter,
                                                                         const void *data);
// Gives a sample made by createSample back.
typedef void (*PRESPsServiceBuiltinChannelForwarder_DeleteSampleFunction)(const char *channelTopicName,
                                                                        int32_t serviceId, void *poolParameter,
                                                                        void *sample);
// Fills an outgoing sample from its presentation form; 1 or 0.
typedef int (*PRESPsServiceBuiltinChannelForwarder_TransformSampleFromPresFunction)(const char *channelTopicName,
                                                                                  int32_t serviceId,
                                                                                  void *poolParameter, void *sample,
                                                                                  const void *presSample);
// Gives back what transformSampleFromPres lent the sample; 1 or 0.
typedef int (*PRESPsServiceBuiltinChannelForwarder_ReturnSampleLoanFunction)(const char *channelTopicName,
                                                                           int32_t serviceId, void *poolParameter,
                                                                           void *sample);
// Fills the presentation form of a received sample, borrowing storage from poolParameter; 1 or 0.
typedef int (*PRESPsServiceBuiltinChannelForwarder_TransformSampleToPresFunction)(const char *channelTopicName,
                                                                                int32_t serviceId,
                                                                                void *poolParameter,
                                                                                void *presSampleOut,
                                                                                const void *sample);
// Gives back what transformSampleToPres borrowed; 1 or 0.
typedef int (*PRESPsServiceBuiltinChannelForwarder_ReturnPresSampleLoanFunction)(const char *channelTopicName,
                                                                               int32_t serviceId,
                                                                               void *poolParameter,
                                                                               void *presSample);

struct PRESPsServiceBuiltinChannelForwarder {
  PRESPsServiceBuiltinChannelForwarder_CreateSampleFunction createSample;
  PRESPsServiceBuiltinChannelForwarder_DeleteSampleFunction deleteSample;
  PRESPsServiceBuiltinChannelForwarder_TransformSampleFromPresFunction transformSampleFromPres;
  PRESPsServiceBuiltinChannelForwarder_ReturnSampleLoanFunction returnSampleLoan;
  PRESPsServiceBuiltinChannelForwarder_TransformSampleToPresFunction transformSampleToPres;
  PRESPsServiceBuiltinChannelForwarder_ReturnPresSampleLoanFunction returnPresSampleLoan;
};
static_assert(sizeof(PRESPsServiceBuiltinChannelForwarder) == 6 * sizeof(void *),
              "the built-in channel forwarder holds six operations");

// What the service logs when the forwarder cannot turn a received sample of the channel into its
// presentation form, or cannot take back what it lent for it (the channel topic name).
extern const QEXLogMessage PRES_PS_SERVICE_BUILTIN_CHANNEL_TRANSFORM_FAILURE_s;    // "failed to transform %s sample"
extern const QEXLogMessage PRES_PS_SERVICE_BUILTIN_CHANNEL_RETURN_LOAN_FAILURE_s;  // "failed to return loan for %s sample"

// 1 when the forwarder has all six operations. Every missing one is logged ("!get %s" with
// "createSample function" and so on, in the order createSample, deleteSample, transformSampleToPres,
// returnPresSampleLoan, transformSampleFromPres, returnSampleLoan), so one call names them all.
int PRESPsServiceBuiltinChannelForwarder_isValid(const PRESPsServiceBuiltinChannelForwarder *forwarder);
