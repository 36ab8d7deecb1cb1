// An application's content filter class as an object: derive from DDSContentFilter (reader side
// only) or DDSWriterContentFilter (with the writer-side operations), and register it with a
// participant under a filter name. The operations are called on middleware threads with the
// arguments the middleware's own filter record receives.
//
// Ownership: the application owns the filter object and keeps it alive while it is registered
// and while any content-filtered topic uses it. An exception thrown by an operation is caught and
// logged, and the middleware goes on with the operation's failure result.
#pragma once

#include "korvane/dds_cookie.h"
#include "korvane/dds_filter_sample_info.h"
#include "korvane/dds_participant_content_filters.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_types.h"

class DDSContentFilter {
 public:
  virtual ~DDSContentFilter() = default;
  // Compiles expression with parameters for the type; *new_compile_data is what evaluate and
  // finalize later receive (old_compile_data: the previous compilation, or null).
  virtual DDS_ReturnCode_t compile(void **new_compile_data, const char *expression, const DDS_StringSeq *parameters,
                                   const DDS_TypeCode *type_code, const char *type_class_name,
                                   void *old_compile_data) = 0;
  // Whether sample passes the compiled filter.
  virtual DDS_Boolean evaluate(void *compile_data, const void *sample, const DDS_FilterSampleInfo *sample_info) = 0;
  virtual void finalize(void *compile_data) = 0;
  // Fills record with this filter's operations (filter_data: this object).
  virtual void fill_content_filterI(DDS_ContentFilter &record);

 protected:
  DDSContentFilter() = default;
  DDSContentFilter(const DDSContentFilter &) = default;
  DDSContentFilter &operator=(const DDSContentFilter &) = default;
};

// A filter that writers can also evaluate for their matched readers.
class DDSWriterContentFilter : public DDSContentFilter {
 public:
  virtual DDS_ReturnCode_t writer_compile(void *writer_filter_data, DDS_ExpressionProperty *property,
                                          const char *expression, const DDS_StringSeq *parameters,
                                          const DDS_TypeCode *type_code, const char *type_class_name,
                                          const DDS_Cookie_t *reader_cookie) = 0;
  // The cookies of the readers sample passes for; returned later through writer_return_loan.
  virtual DDS_CookieSeq *writer_evaluate(void *writer_filter_data, const void *sample,
                                         const DDS_FilterSampleInfo *sample_info) = 0;
  virtual void writer_finalize(void *writer_filter_data, const DDS_Cookie_t *reader_cookie) = 0;
  virtual DDS_ReturnCode_t writer_attach(void **writer_filter_data, void *reserved) = 0;
  virtual void writer_detach(void *writer_filter_data) = 0;
  virtual void writer_return_loan(void *writer_filter_data, DDS_CookieSeq *cookies) = 0;
  void fill_content_filterI(DDS_ContentFilter &record) override;
};
