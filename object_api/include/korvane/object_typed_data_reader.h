// The typed data reader template: one class per sample type, deriving from DDSDataReader alone,
// that reads and takes samples of its type into the caller's typed sequence. Reads and takes into
// an empty pair of sequences (maximum 0) lend the reader's samples and infos (give them back with
// return_loan); into owning sequences of positive maximum they copy. narrow turns a DDSDataReader
// of this type into the typed reader (the same object).
//
// Ownership: the typed reader is the object create_datareader returned; it is deleted with its
// reader (delete_datareader, delete_contained_entities), never by the application. Sequences and
// samples passed in stay the caller's; lent samples stay the reader's until return_loan. One pair
// of sequences must not be used by two threads at once.
//
// An instance is declared by a traits structure:
//   struct FooReaderTraits { using Sample = Foo; using Seq = FooSeq;
//                            static constexpr const char *kTypeName = "Foo"; };
//   using FooDataReader = TDataReader<FooReaderTraits>;
#pragma once

#include <new>

#include "korvane/dds_sample_info_seq.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_types.h"
#include "korvane/object_data_reader.h"

// Logs one of narrow's and return_loan's refusals of a typed reader under name (the
// type-support submodule's error messages).
void DDSTypedDataReader_logBadParameterI(const char *name, const char *what);
// Reports an operation that broke off midway, where the function above reports a bad argument:
// return_loan calls it when the sequence refuses to let go of a loan. Both are ordinary functions
// rather than template members, so every reader type shares one definition and this header needs
// nothing of the logging code.
void DDSTypedDataReader_logFailureI(const char *name, const char *what);

// The DDSDataReader operations a typed reader re-declares as direct calls of DDSDataReader's.
#define KORVANE_TYPED_READER_FORWARDS                                                                             \
  DDSEntity_impl *get_implI() override { return DDSDataReader::get_implI(); }                                    \
  DDS_ReturnCode_t enable() override { return DDSDataReader::enable(); }                                         \
  DDSStatusCondition *get_statuscondition() override { return DDSDataReader::get_statuscondition(); }            \
  DDS_StatusMask get_status_changes() override { return DDSDataReader::get_status_changes(); }                   \
  DDS_InstanceHandle_t get_instance_handle() override { return DDSDataReader::get_instance_handle(); }           \
  DDS_ReturnCode_t lock() override { return DDSDataReader::lock(); }                                             \
  DDS_ReturnCode_t unlock() override { return DDSDataReader::unlock(); }                                         \
  DDSReadCondition *create_readcondition(DDS_SampleStateMask s, DDS_ViewStateMask v,                             \
                                         DDS_InstanceStateMask i) override {                                     \
    return DDSDataReader::create_readcondition(s, v, i);                                                         \
  }                                                                                                              \
  DDSReadCondition *create_readcondition_w_params(const DDS_ReadConditionParams &p) override {                   \
    return DDSDataReader::create_readcondition_w_params(p);                                                      \
  }                                                                                                              \
  DDSQueryCondition *create_querycondition(DDS_SampleStateMask s, DDS_ViewStateMask v, DDS_InstanceStateMask i,  \
                                           const char *e, const DDS_StringSeq &p) override {                     \
    return DDSDataReader::create_querycondition(s, v, i, e, p);                                                  \
  }                                                                                                              \
  DDSQueryCondition *create_querycondition_w_params(const DDS_QueryConditionParams &p) override {                \
    return DDSDataReader::create_querycondition_w_params(p);                                                     \
  }                                                                                                              \
  DDSIndexCondition *create_indexcondition(DDS_SampleStateMask s, DDS_ViewStateMask v, DDS_InstanceStateMask i,  \
                                           const char *n, const DDS_SampleInfo *info) override {                 \
    return DDSDataReader::create_indexcondition(s, v, i, n, info);                                               \
  }                                                                                                              \
  DDS_ReturnCode_t create_index(const char *n) override { return DDSDataReader::create_index(n); }              \
  DDS_ReturnCode_t create_index_2(const char *n) override { return DDSDataReader::create_index_2(n); }          \
  DDS_ReturnCode_t delete_index(const char *n) override { return DDSDataReader::delete_index(n); }              \
  DDS_ReturnCode_t delete_readcondition(DDSReadCondition *c) override {                                          \
    return DDSDataReader::delete_readcondition(c);                                                               \
  }                                                                                                              \
  DDS_ReturnCode_t delete_contained_entities() override { return DDSDataReader::delete_contained_entities(); }   \
  DDS_ReturnCode_t wait_for_historical_data(const DDS_Duration_t &w) override {                                  \
    return DDSDataReader::wait_for_historical_data(w);                                                           \
  }                                                                                                              \
  DDS_ReturnCode_t get_matched_publications(DDS_InstanceHandleSeq &h) override {                                 \
    return DDSDataReader::get_matched_publications(h);                                                           \
  }                                                                                                              \
  DDS_ReturnCode_t get_matched_publication_data(DDS_PublicationBuiltinTopicData &d,                              \
                                                const DDS_InstanceHandle_t &h) override {                        \
    return DDSDataReader::get_matched_publication_data(d, h);                                                    \
  }                                                                                                              \
  DDS_ReturnCode_t get_matched_publication_participant_data(DDS_ParticipantBuiltinTopicData &d,                  \
                                                            const DDS_InstanceHandle_t &h) override {            \
    return DDSDataReader::get_matched_publication_participant_data(d, h);                                        \
  }                                                                                                              \
  DDSTopicDescription *get_topicdescription() override { return DDSDataReader::get_topicdescription(); }        \
  DDSSubscriber *get_subscriber() override { return DDSDataReader::get_subscriber(); }                          \
  DDS_ReturnCode_t get_sample_rejected_status(DDS_SampleRejectedStatus &s) override {                            \
    return DDSDataReader::get_sample_rejected_status(s);                                                         \
  }                                                                                                              \
  DDS_ReturnCode_t get_liveliness_changed_status(DDS_LivelinessChangedStatus &s) override {                      \
    return DDSDataReader::get_liveliness_changed_status(s);                                                      \
  }                                                                                                              \
  DDS_ReturnCode_t get_requested_deadline_missed_status(DDS_RequestedDeadlineMissedStatus &s) override {         \
    return DDSDataReader::get_requested_deadline_missed_status(s);                                               \
  }                                                                                                              \
  DDS_ReturnCode_t get_requested_incompatible_qos_status(DDS_RequestedIncompatibleQosStatus &s) override {       \
    return DDSDataReader::get_requested_incompatible_qos_status(s);                                              \
  }                                                                                                              \
  DDS_ReturnCode_t get_sample_lost_status(DDS_SampleLostStatus &s) override {                                    \
    return DDSDataReader::get_sample_lost_status(s);                                                             \
  }                                                                                                              \
  DDS_ReturnCode_t get_subscription_matched_status(DDS_SubscriptionMatchedStatus &s) override {                  \
    return DDSDataReader::get_subscription_matched_status(s);                                                    \
  }                                                                                                              \
  DDS_ReturnCode_t set_qos(const DDS_DataReaderQos &q) override { return DDSDataReader::set_qos(q); }           \
  DDS_ReturnCode_t get_qos(DDS_DataReaderQos &q) override { return DDSDataReader::get_qos(q); }                 \
  DDS_ReturnCode_t set_listener(DDSDataReaderListener *l, DDS_StatusMask m) override {                           \
    return DDSDataReader::set_listener(l, m);                                                                    \
  }                                                                                                              \
  DDSDataReaderListener *get_listener() override { return DDSDataReader::get_listener(); }

// Each public read or take fixes one flag and calls a read_or_take...I method. The sequence forms
// wrap the matching untyped call of DDSDataReader in a lambda and give it to finishI, which runs
// it and settles received_data; the single-sample form goes straight to the untyped call. Traits
// supplies the sample type, the sequence type and the type name; Seq must offer the length,
// maximum, ownership, buffer, loan and unloan operations used below. The class adds no data
// members, so all its state is in DDSDataReader.
template <typename Traits>
class TDataReader : public DDSDataReader {
 public:
  using Sample = typename Traits::Sample;
  using Seq = typename Traits::Seq;
  // The untyped calls see the caller's buffer without its type, so this byte size is passed along
  // with the buffer in each sequence read. A 24-byte Sample gives 24.
  static constexpr DDS_Long kElementSize = static_cast<DDS_Long>(sizeof(Sample));
  // 0x7FFFFFFF is 2147483647, the largest signed 32-bit value. One byte more would no longer fit
  // the cast above and would come out negative, so such a type stops the build instead of reaching
  // the reader with a wrong size.
  static_assert(sizeof(Sample) <= 0x7FFFFFFF, "the untyped read takes the element size as a 32-bit count");

  // Only passes the untyped reader on to the base class. It is explicit so that a plain
  // DDSDataReader pointer never turns into a new typed reader by implicit conversion; narrow is
  // the way to get from one to the other.
  explicit TDataReader(DDSDataReader *untyped_reader) : DDSDataReader(untyped_reader) {}
  // There is nothing to release at this level, as the class has no members of its own. The
  // destructor is virtual through the base, so deleting by a DDSDataReader pointer also runs it.
  ~TDataReader() override = default;

  // The same object as this reader type when reader's topic has the type's name; null (logged)
  // for null and for a reader of another type.
  static TDataReader *narrow(DDSDataReader *reader) {
    // The text is the same for every instantiation, so a log entry names the operation but not the
    // sample type concerned.
    static const char *const METHOD = "TDataReader::narrow";
    // This test has to come first, because the type check below is a call through the pointer.
    if (reader == nullptr) {
      DDSTypedDataReader_logBadParameterI(METHOD, "null reader");
      return nullptr;
    }
    // Compares by the registered type name, not by the C++ class. Doing it before the cast lets a
    // reader of another type be logged; the cast alone would just give null without a word.
    if (!reader->check_type_nameI(Traits::kTypeName)) {
      DDSTypedDataReader_logBadParameterI(METHOD, "wrong type reader");
      return nullptr;
    }
    // The name can match while the object is of another class, for example a reader built from a
    // different traits structure with the same kTypeName. The cast then yields null, and this case
    // is not logged, so callers must test the result even when the log is silent.
    return dynamic_cast<TDataReader *>(reader);
  }
  // Made and deleted only by the type support of the type.
  static TDataReader *createI(DDSDataReader *untyped_reader) { return new (std::nothrow) TDataReader(untyped_reader); }
  // Deleting null does nothing, so null also gives OK. The parameter is the typed pointer, so a
  // caller holding a DDSDataReader pointer has to convert it first. The pointer must come from
  // createI, whose nothrow new pairs with this plain delete.
  static DDS_ReturnCode_t deleteI(TDataReader *reader) {
    // After this, every pointer to the reader dangles, including those narrow returned, since they
    // all name this one object.
    delete reader;
    return DDS_RETCODE_OK;
  }

  // Must stay in the public section, because the overrides it expands to take the access level in
  // force here. Each one names DDSDataReader:: explicitly, which switches off virtual dispatch; an
  // unqualified call would find the override itself and recurse without end. The last line of the
  // macro ends in a function body, so no semicolon follows.
  KORVANE_TYPED_READER_FORWARDS

  virtual DDS_ReturnCode_t read(Seq &received_data, DDS_SampleInfoSeq &info_seq, DDS_Long max_samples,
                                DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,
                                DDS_InstanceStateMask instance_states) {
    // The false flag is what makes this a read: the samples stay in the reader and can be read
    // again. All other arguments go through unchanged, so limits and masks are judged by the
    // untyped call.
    return read_or_takeI(received_data, info_seq, max_samples, sample_states, view_states, instance_states,
                         DDS_BOOLEAN_FALSE);
  }
  // Same path as read, but samples handed out are removed from the reader. If they were lent, they
  // still need return_loan: taking a sample does not make its memory the caller's.
  virtual DDS_ReturnCode_t take(Seq &received_data, DDS_SampleInfoSeq &info_seq, DDS_Long max_samples,
                                DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,
                                DDS_InstanceStateMask instance_states) {
    // read_or_takeI is virtual and serves read as well, so an override of it in a derived class
    // changes both operations.
    return read_or_takeI(received_data, info_seq, max_samples, sample_states, view_states, instance_states,
                         DDS_BOOLEAN_TRUE);
  }
  // The condition stands in for the three masks of read; with a query condition the sample's
  // content counts too. The pointer is not tested here but passed on as it is.
  virtual DDS_ReturnCode_t read_w_condition(Seq &received_data, DDS_SampleInfoSeq &info_seq, DDS_Long max_samples,
                                            DDSReadCondition *condition) {
    return read_or_take_w_conditionI(received_data, info_seq, max_samples, condition, DDS_BOOLEAN_FALSE);
  }
  // Takes only what the condition selects; samples it does not match remain in the reader for a
  // later call.
  virtual DDS_ReturnCode_t take_w_condition(Seq &received_data, DDS_SampleInfoSeq &info_seq, DDS_Long max_samples,
                                            DDSReadCondition *condition) {
    return read_or_take_w_conditionI(received_data, info_seq, max_samples, condition, DDS_BOOLEAN_TRUE);
  }
  // Copies the next sample into received_data.
  virtual DDS_ReturnCode_t read_next_sample(Sample &received_data, DDS_SampleInfo &sample_info) {
    // One sample goes into the caller's own object, so no sequence and no loan are involved and
    // return_loan must not follow. This form therefore bypasses finishI.
    return read_or_take_next_sampleI(received_data, sample_info, DDS_BOOLEAN_FALSE);
  }
  // Repeating this call until it gives NO_DATA drains the unread samples one at a time, with a
  // copy for each.
  virtual DDS_ReturnCode_t take_next_sample(Sample &received_data, DDS_SampleInfo &sample_info) {
    return read_or_take_next_sampleI(received_data, sample_info, DDS_BOOLEAN_TRUE);
  }
  // Restricts the read to the samples of the one instance a_handle names; the masks then choose
  // among those.
  virtual DDS_ReturnCode_t read_instance(Seq &received_data, DDS_SampleInfoSeq &info_seq, DDS_Long max_samples,
                                         const DDS_InstanceHandle_t &a_handle, DDS_SampleStateMask sample_states,
                                         DDS_ViewStateMask view_states, DDS_InstanceStateMask instance_states) {
    return read_or_take_instanceI(received_data, info_seq, max_samples, a_handle, sample_states, view_states,
                                  instance_states, DDS_BOOLEAN_FALSE);
  }
  // Differs from read_instance in the flag alone; samples of other instances are left in the
  // reader.
  virtual DDS_ReturnCode_t take_instance(Seq &received_data, DDS_SampleInfoSeq &info_seq, DDS_Long max_samples,
                                         const DDS_InstanceHandle_t &a_handle, DDS_SampleStateMask sample_states,
                                         DDS_ViewStateMask view_states, DDS_InstanceStateMask instance_states) {
    return read_or_take_instanceI(received_data, info_seq, max_samples, a_handle, sample_states, view_states,
                                  instance_states, DDS_BOOLEAN_TRUE);
  }
  // Both filters apply together: a sample must belong to a_handle's instance and also satisfy the
  // condition.
  virtual DDS_ReturnCode_t read_instance_w_condition(Seq &received_data, DDS_SampleInfoSeq &info_seq,
                                                     DDS_Long max_samples, const DDS_InstanceHandle_t &a_handle,
                                                     DDSReadCondition *condition) {
    return read_or_take_instance_w_conditionI(received_data, info_seq, max_samples, a_handle, condition,
                                              DDS_BOOLEAN_FALSE);
  }
  // Removes the samples that pass both filters, and leaves the instance's other samples where they
  // are.
  virtual DDS_ReturnCode_t take_instance_w_condition(Seq &received_data, DDS_SampleInfoSeq &info_seq,
                                                     DDS_Long max_samples, const DDS_InstanceHandle_t &a_handle,
                                                     DDSReadCondition *condition) {
    return read_or_take_instance_w_conditionI(received_data, info_seq, max_samples, a_handle, condition,
                                              DDS_BOOLEAN_TRUE);
  }
  // Allows walking through the instances without knowing their handles: start with the nil handle,
  // then pass the instance handle found in the last call's infos, until NO_DATA. Each call returns
  // samples of a single instance. When the pair was lent, give it back between two steps.
  virtual DDS_ReturnCode_t read_next_instance(Seq &received_data, DDS_SampleInfoSeq &info_seq, DDS_Long max_samples,
                                              const DDS_InstanceHandle_t &previous_handle,
                                              DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,
                                              DDS_InstanceStateMask instance_states) {
    // previous_handle is where the search starts, not the instance to read. Swapping this call
    // with read_or_take_instanceI would still compile, as the parameter types are identical, but
    // would return the wrong instance's samples.
    return read_or_take_next_instanceI(received_data, info_seq, max_samples, previous_handle, sample_states,
                                       view_states, instance_states, DDS_BOOLEAN_FALSE);
  }
  // The walk of read_next_instance with removal. Copy the instance handle out of the infos before
  // return_loan, because lent infos are no longer the caller's afterwards.
  virtual DDS_ReturnCode_t take_next_instance(Seq &received_data, DDS_SampleInfoSeq &info_seq, DDS_Long max_samples,
                                              const DDS_InstanceHandle_t &previous_handle,
                                              DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,
                                              DDS_InstanceStateMask instance_states) {
    return read_or_take_next_instanceI(received_data, info_seq, max_samples, previous_handle, sample_states,
                                       view_states, instance_states, DDS_BOOLEAN_TRUE);
  }
  // Moves on to the next instance that has samples matching the condition, so instances without a
  // match are passed over during the walk.
  virtual DDS_ReturnCode_t read_next_instance_w_condition(Seq &received_data, DDS_SampleInfoSeq &info_seq,
                                                          DDS_Long max_samples,
                                                          const DDS_InstanceHandle_t &previous_handle,
                                                          DDSReadCondition *condition) {
    return read_or_take_next_instance_w_conditionI(received_data, info_seq, max_samples, previous_handle, condition,
                                                   DDS_BOOLEAN_FALSE);
  }
  // The removing form of the same walk; what the condition rejects stays behind in the reader.
  virtual DDS_ReturnCode_t take_next_instance_w_condition(Seq &received_data, DDS_SampleInfoSeq &info_seq,
                                                          DDS_Long max_samples,
                                                          const DDS_InstanceHandle_t &previous_handle,
                                                          DDSReadCondition *condition) {
    return read_or_take_next_instance_w_conditionI(received_data, info_seq, max_samples, previous_handle, condition,
                                                   DDS_BOOLEAN_TRUE);
  }
  // Gives back what a read or take lent to the pair; OK at once when both own their buffers.
  virtual DDS_ReturnCode_t return_loan(Seq &received_data, DDS_SampleInfoSeq &info_seq) {
    // Both must own their buffers for the shortcut. If just one of them is on loan the call goes
    // on, and the untyped reader judges the mismatched pair. Thanks to this line an application
    // may call return_loan after every read, whether it lent or copied.
    if (received_data.has_ownership() && info_seq.has_ownership()) return DDS_RETCODE_OK;
    // The count passed is maximum(), not length(): finishI sets both to the number of lent
    // samples, but the application may shorten the length afterwards. With 5 samples lent and the
    // length cut to 2, maximum() still says 5, so the whole loan is returned. The buffer and the
    // count are read here while the sequence still holds them, hence before unloan.
    const DDS_ReturnCode_t result = return_loan_untypedI(
        reinterpret_cast<void **>(received_data.get_discontiguous_buffer()), received_data.maximum(), info_seq);
    // When the reader refuses, received_data keeps its hold on the lent buffer. Unloading it here
    // would lose the only pointer with which the loan can still be returned.
    if (result != DDS_RETCODE_OK) return result;
    // By now the samples belong to the reader again; this step only detaches the sequence from
    // them, so that it cannot be used to reach returned memory. ERROR here therefore concerns the
    // sequence and not the reader's loan.
    if (!received_data.unloan()) {
      DDSTypedDataReader_logFailureI("TDataReader::return_loan", "unloan sequence");
      return DDS_RETCODE_ERROR;
    }
    return DDS_RETCODE_OK;
  }
  virtual DDS_ReturnCode_t get_key_value(Sample &key_holder, const DDS_InstanceHandle_t &handle) {
    // The untyped call gets the address of the caller's object as a plain pointer and writes into
    // it. Nothing checks the type at that point; it is right because Sample is this reader's own
    // type.
    return DDSDataReader::get_key_value_untypedI(&key_holder, handle);
  }
  // The nil handle when there is no such instance.
  virtual DDS_InstanceHandle_t lookup_instance(const Sample &key_holder) {
    // Only the address of key_holder is passed on, as pointer to const, so the caller's sample
    // serves purely as input.
    return DDSDataReader::lookup_instance_untypedI(&key_holder);
  }

  // The common core of read and take. The methods with this ending are public and virtual, but
  // applications are served by the named pairs above, which set the take flag for them.
  virtual DDS_ReturnCode_t read_or_takeI(Seq &received_data, DDS_SampleInfoSeq &info_seq, DDS_Long max_samples,
                                         DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,
                                         DDS_InstanceStateMask instance_states, DDS_Boolean take) {
    // The lambda holds what is particular to this call, while finishI supplies the three outputs
    // and treats them alike for every variant. Capturing by reference is sound because finishI
    // runs the lambda before it returns and does not keep it.
    return finishI(received_data, info_seq, [&](DDS_Boolean &isLoan, void **&data, DDS_Long &count) {
      // Length, maximum, ownership and contiguous buffer describe the caller's sequence as it
      // stands before the call; from them the untyped reader decides whether to lend or to copy.
      // An owning sequence of maximum 0 asks for a loan, one of maximum 10 for copies into its
      // buffer. info_seq goes in whole and is filled by the untyped call itself.
      return DDSDataReader::read_or_take_untypedI(isLoan, data, count, info_seq, received_data.length(),
                                                  received_data.maximum(), received_data.has_ownership(),
                                                  received_data.get_contiguous_buffer(), kElementSize, max_samples,
                                                  sample_states, view_states, instance_states, take);
    });
  }
  virtual DDS_ReturnCode_t read_or_take_w_conditionI(Seq &received_data, DDS_SampleInfoSeq &info_seq,
                                                     DDS_Long max_samples, DDSReadCondition *condition,
                                                     DDS_Boolean take) {
    // The same arrangement as in read_or_takeI, with the condition in place of the masks.
    return finishI(received_data, info_seq, [&](DDS_Boolean &isLoan, void **&data, DDS_Long &count) {
      return DDSDataReader::read_or_take_w_condition_untypedI(
          isLoan, data, count, info_seq, received_data.length(), received_data.maximum(),
          received_data.has_ownership(), received_data.get_contiguous_buffer(), kElementSize, max_samples, condition,
          take);
    });
  }
  virtual DDS_ReturnCode_t read_or_take_next_sampleI(Sample &received_data, DDS_SampleInfo &sample_info,
                                                     DDS_Boolean take) {
    // Without a sequence there is no ownership to weigh and no length to set, so the untyped
    // result is returned as it is, NO_DATA included.
    return DDSDataReader::read_or_take_next_sample_untypedI(&received_data, sample_info, take);
  }
  virtual DDS_ReturnCode_t read_or_take_instanceI(Seq &received_data, DDS_SampleInfoSeq &info_seq,
                                                  DDS_Long max_samples, const DDS_InstanceHandle_t &a_handle,
                                                  DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,
                                                  DDS_InstanceStateMask instance_states, DDS_Boolean take) {
    // a_handle is captured by reference too; it needs to live only until this call returns.
    return finishI(received_data, info_seq, [&](DDS_Boolean &isLoan, void **&data, DDS_Long &count) {
      return DDSDataReader::read_or_take_instance_untypedI(
          isLoan, data, count, info_seq, received_data.length(), received_data.maximum(),
          received_data.has_ownership(), received_data.get_contiguous_buffer(), kElementSize, max_samples, a_handle,
          sample_states, view_states, instance_states, take);
    });
  }
  virtual DDS_ReturnCode_t read_or_take_instance_w_conditionI(Seq &received_data, DDS_SampleInfoSeq &info_seq,
                                                              DDS_Long max_samples,
                                                              const DDS_InstanceHandle_t &a_handle,
                                                              DDSReadCondition *condition, DDS_Boolean take) {
    // Of the untyped calls this is the one taking both an exact handle and a condition; the
    // sequence is described as in the other variants.
    return finishI(received_data, info_seq, [&](DDS_Boolean &isLoan, void **&data, DDS_Long &count) {
      return DDSDataReader::read_or_take_instance_w_condition_untypedI(
          isLoan, data, count, info_seq, received_data.length(), received_data.maximum(),
          received_data.has_ownership(), received_data.get_contiguous_buffer(), kElementSize, max_samples, a_handle,
          condition, take);
    });
  }
  virtual DDS_ReturnCode_t read_or_take_next_instanceI(Seq &received_data, DDS_SampleInfoSeq &info_seq,
                                                       DDS_Long max_samples,
                                                       const DDS_InstanceHandle_t &previous_handle,
                                                       DDS_SampleStateMask sample_states,
                                                       DDS_ViewStateMask view_states,
                                                       DDS_InstanceStateMask instance_states, DDS_Boolean take) {
    // The untyped reader looks for the instance that follows previous_handle; this layer keeps no
    // position between calls, so the caller's handle is the whole state of the walk.
    return finishI(received_data, info_seq, [&](DDS_Boolean &isLoan, void **&data, DDS_Long &count) {
      return DDSDataReader::read_or_take_next_instance_untypedI(
          isLoan, data, count, info_seq, received_data.length(), received_data.maximum(),
          received_data.has_ownership(), received_data.get_contiguous_buffer(), kElementSize, max_samples,
          previous_handle, sample_states, view_states, instance_states, take);
    });
  }
  virtual DDS_ReturnCode_t read_or_take_next_instance_w_conditionI(Seq &received_data, DDS_SampleInfoSeq &info_seq,
                                                                   DDS_Long max_samples,
                                                                   const DDS_InstanceHandle_t &previous_handle,
                                                                   DDSReadCondition *condition, DDS_Boolean take) {
    // Joins the walk over instances with a condition. Settling the result is again left to
    // finishI, so a change to the loan handling is made there once and holds for all sequence
    // reads.
    return finishI(received_data, info_seq, [&](DDS_Boolean &isLoan, void **&data, DDS_Long &count) {
      return DDSDataReader::read_or_take_next_instance_w_condition_untypedI(
          isLoan, data, count, info_seq, received_data.length(), received_data.maximum(),
          received_data.has_ownership(), received_data.get_contiguous_buffer(), kElementSize, max_samples,
          previous_handle, condition, take);
    });
  }

 private:
  // One sequence read: the untyped call, then the loan into received_data, or its new length.
  template <typename Call>
  DDS_ReturnCode_t finishI(Seq &received_data, DDS_SampleInfoSeq &info_seq, Call call) {
    // The three outputs get defined values first. They are used only after an OK result, so the
    // initial true does not by itself cause a loan.
    DDS_Boolean isLoan = DDS_BOOLEAN_TRUE;
    void **dataPtrArray = nullptr;
    DDS_Long dataCount = 0;
    // Runs the untyped read. On OK, isLoan tells whether dataPtrArray holds pointers to the
    // reader's samples or the samples were copied into received_data's buffer; dataCount is their
    // number in both cases.
    DDS_ReturnCode_t result = call(isLoan, dataPtrArray, dataCount);
    // Having no data is an ordinary outcome, yet the sequence may still show the samples of an
    // earlier copying read. Setting its length to 0 keeps a caller from taking those for new ones.
    // The code is passed on, so callers can tell it from OK.
    if (result == DDS_RETCODE_NO_DATA) {
      (void)received_data.length(0);
      return result;
    }
    // On any other failure received_data is left as it was, so its old contents and length say
    // nothing about this call.
    if (result != DDS_RETCODE_OK) return result;
    // Example with dataCount 3: a loan gives the sequence length 3 and maximum 3 over the reader's
    // samples; a copying read into a sequence of maximum 10 changes only the length to 3 and
    // leaves the maximum at 10.
    if (isLoan) {
      // Lent samples need not lie side by side, so the sequence borrows an array of pointers, not
      // one block. Length and maximum are both dataCount, which return_loan relies on. If the
      // sequence refuses the loan, it is handed straight back to the reader: received_data does
      // not hold the pointers, so the caller would have no means of returning it.
      if (!received_data.loan_discontiguous(reinterpret_cast<Sample **>(dataPtrArray), dataCount, dataCount)) {
        (void)return_loan_untypedI(dataPtrArray, dataCount, info_seq);
        // result is still OK at this point, so the failure has to be named here.
        return DDS_RETCODE_ERROR;
      }
    } else if (!received_data.length(dataCount)) {
      // The untyped call fills the buffer but cannot set the length of a typed sequence, so that
      // is done here. If it is refused, the caller must not be told OK with a length that does not
      // match the samples.
      return DDS_RETCODE_ERROR;
    }
    return DDS_RETCODE_OK;
  }
};
