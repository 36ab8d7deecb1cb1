// The wrapper-finalize entries of the kinds whose wrappers hold something outside their area (the
// writer's and reader's typed objects, the topic query's wrapper) and of the groups. Each runs
// just before the function interface finalizes an entity that carries a wrapper, with the
// entity's user object; each is defined with its kind's wrapper.
#pragma once

struct REDAWorker;

// Publishers and subscribers: their wrappers hold nothing outside their areas.
void DDSPublisher_impl_finalizeI(void *listener_data, void *user_object, REDAWorker *worker);
void DDSSubscriber_impl_finalizeI(void *listener_data, void *user_object, REDAWorker *worker);
// Deletes the typed writer or reader the type support made for the wrapper.
void DDSDataWriter_impl_finalizeI(void *listener_data, void *user_object, REDAWorker *worker);
void DDSDataReader_impl_finalizeI(void *listener_data, void *user_object, REDAWorker *worker);
// Deletes the topic query's wrapper.
void DDSTopicQuery_impl_finalizeI(void *listener_data, void *user_object, REDAWorker *worker);
