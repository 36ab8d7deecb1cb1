// The forms endpoints carry for filtering: the content filter property of a reader (the filter of
// a content-filtered topic as discovery announces it), the locator filter property of a writer
// (which locators receive which samples, by filter expression) and the writer's sequence of
// locator filter policies, with their copies and comparisons.
#pragma once

#include <cstdint>

#include "presentation/values/value_types.h"

struct PRESContentFilterProperty {
  int32_t maximum;  // octets of buffer
  int32_t length;   // octets in use: the four strings with their terminators and the parameters
  char *buffer;     // discovery's one block; a copied property does not use it
  char *contentFilterName;
  char *relatedTopicName;
  char *filterName;
  char *filterExpression;
  char *parameters;  // the expression parameters, terminated strings one after another
  int32_t parameterCount;
};

// Copies into heap strings and an aligned heap block that the destination owns.
bool PRESContentFilterProperty_copy(PRESContentFilterProperty *dst, const PRESContentFilterProperty *src);
void PRESContentFilterProperty_finalize(PRESContentFilterProperty *self);

constexpr uint32_t PRES_LOCATOR_FILTER_NAME_SIZE = 256;

struct PRESLocatorFilterProperty {
  PRESLocatorQosPolicy locators;
  PRESSequenceOctet filterExpression;  // the expression and its terminator, in the owner's data area
  int32_t filterValue;                 // carried with the filter
};

struct PRESLocatorFilterQosProperty {
  uint32_t _seq_maximum;
  uint32_t _seq_length;
  PRESLocatorFilterProperty *_seq_buffer;
  char *_filter_name;  // room for 255 characters and the terminator
  uint32_t _data_maximum;
  uint32_t _data_length;
  uint8_t *_data_buffer;
};

int PRESLocatorFilterQosProperty_compare(const PRESLocatorFilterQosProperty *left,
                                         const PRESLocatorFilterQosProperty *right);
bool PRESLocatorFilterQosProperty_copy(PRESLocatorFilterQosProperty *out, const PRESLocatorFilterQosProperty *in);

// A writer's compiled channel filters. The operations have the forms of a content filter type's
// (participant_types.h), so a registered filter type's own operations are stored as they are;
// the writer calls each with classFilterData first.
typedef int (*PRESLocatorFilterPolicy_CompileFunction)(void *filterData, void **compiledData, const char *expression,
                                                       const PRESSequenceString *parameters, const void *typeCode,
                                                       const char *typeClassName, void *oldCompiledData);
typedef int (*PRESLocatorFilterPolicy_EvaluateFunction)(void *filterData, void *compiledData, const void *sample,
                                                        const void *sampleInfo);
typedef int (*PRESLocatorFilterPolicy_EvaluateOnSerializedFunction)(void *filterData, void *compiledData,
                                                                    const void *serializedSample,
                                                                    const void *sampleInfo);
// A value derived from one compiled filter (a content filter type's instance-filter query).
typedef int (*PRESLocatorFilterPolicy_PerFilterFunction)(void *filterData, void *compiledData);
typedef void (*PRESLocatorFilterPolicy_FinalizeFunction)(void *filterData, void *compiledData);

// One channel's compiled filter.
struct PRESLocatorFilterPolicyEntry {
  void *compiledFilter;     // null for an empty expression
  int32_t matchesAll;       // 1 for an empty expression: every sample passes
  int32_t perFilterValue;   // what the filter type's per-filter operation gave
  int32_t priorityMarker;   // 1 for a priority filter's channel with an expression
};

struct PRESSequenceLocatorFilterPolicy {
  void *filterData;  // null for a registered filter type; unused by the built-in filters
  PRESLocatorFilterPolicy_CompileFunction compile;
  PRESLocatorFilterPolicy_EvaluateFunction evaluate;
  PRESLocatorFilterPolicy_EvaluateOnSerializedFunction evaluateOnSerialized;
  PRESLocatorFilterPolicy_PerFilterFunction perFilter;
  PRESLocatorFilterPolicy_FinalizeFunction finalize;
  int32_t classFlag;
  void *classFilterData;  // the registered filter type's own object
  uint32_t _seq_maximum;
  uint32_t _seq_length;
  PRESLocatorFilterPolicyEntry *_seq_buffer;
};

int PRESSequenceLocatorFilterPolicy_compare(const PRESSequenceLocatorFilterPolicy *left,
                                            const PRESSequenceLocatorFilterPolicy *right);
bool PRESSequenceLocatorFilterPolicy_copy(PRESSequenceLocatorFilterPolicy *to,
                                          const PRESSequenceLocatorFilterPolicy *from);
