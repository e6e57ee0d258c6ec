// Small host-side doubles for driving the VST 3 binding: parameter queues and change
// lists, component handlers that record edits (with group edits or without), a host
// application with a chosen name, streams that fail partway or deliver slowly, and audio
// buffers for one process call.
#pragma once

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qxtest
{
using namespace Steinberg;
using namespace Steinberg::Vst;

// Stack objects: reference counting does nothing.
#define QX_STACK_UNKNOWN(Interface)                                        \
  tresult PLUGIN_API queryInterface(const TUID queried, void** obj) override \
  {                                                                        \
    QUERY_INTERFACE(queried, obj, FUnknown::iid, Interface)                \
    QUERY_INTERFACE(queried, obj, Interface::iid, Interface)               \
    *obj = nullptr;                                                        \
    return kNoInterface;                                                   \
  }                                                                        \
  uint32 PLUGIN_API addRef() override { return 1; }                        \
  uint32 PLUGIN_API release() override { return 1; }

class ParamQueue final : public IParamValueQueue
{
public:
  ParamQueue(ParamID id, std::vector<std::pair<int32, double>> points) : id_(id), points_(std::move(points)) {}
  ParamID PLUGIN_API getParameterId() override { return id_; }
  int32 PLUGIN_API getPointCount() override { return static_cast<int32>(points_.size()); }
  tresult PLUGIN_API getPoint(int32 index, int32& offset, ParamValue& value) override
  {
    if (index < 0 || index >= getPointCount())
      return kResultFalse;
    offset = points_[static_cast<size_t>(index)].first;
    value = points_[static_cast<size_t>(index)].second;
    return kResultOk;
  }
  tresult PLUGIN_API addPoint(int32, ParamValue, int32&) override { return kResultFalse; }
  QX_STACK_UNKNOWN(IParamValueQueue)

private:
  ParamID id_;
  std::vector<std::pair<int32, double>> points_;
};

// A change list that owns its queues and hands them out by index.
template <class Queue>
class QueueList : public IParameterChanges
{
public:
  QueueList() = default;
  QueueList(const QueueList&) = delete;
  QueueList& operator=(const QueueList&) = delete;
  virtual ~QueueList()
  {
    for (Queue* q : queues_)
      delete q;
  }
  int32 PLUGIN_API getParameterCount() override { return static_cast<int32>(queues_.size()); }
  IParamValueQueue* PLUGIN_API getParameterData(int32 index) override
  {
    return index >= 0 && index < getParameterCount() ? queues_[static_cast<size_t>(index)] : nullptr;
  }
  QX_STACK_UNKNOWN(IParameterChanges)

protected:
  std::vector<Queue*> queues_;
};

class ParamChanges : public QueueList<ParamQueue>
{
public:
  // A null entry stands for a queue the host fails to hand out.
  void Add(ParamID id, std::vector<std::pair<int32, double>> points)
  {
    queues_.emplace_back(new ParamQueue(id, std::move(points)));
  }
  void AddNull() { queues_.emplace_back(nullptr); }
  IParamValueQueue* PLUGIN_API addParameterData(const ParamID&, int32&) override { return nullptr; }
};

// The output side of a block: every point the plug-in adds, as (id, value) in order.
class RecordingQueue final : public IParamValueQueue
{
public:
  RecordingQueue(std::vector<std::pair<ParamID, double>>& points, ParamID id) : points_(points), id_(id) {}
  ParamID PLUGIN_API getParameterId() override { return id_; }
  int32 PLUGIN_API getPointCount() override { return 0; }
  tresult PLUGIN_API getPoint(int32, int32&, ParamValue&) override { return kResultFalse; }
  tresult PLUGIN_API addPoint(int32, ParamValue value, int32& index) override
  {
    index = 0;
    points_.emplace_back(id_, value);
    return kResultOk;
  }
  QX_STACK_UNKNOWN(IParamValueQueue)

private:
  std::vector<std::pair<ParamID, double>>& points_;
  ParamID id_;
};

class RecordingChanges : public QueueList<RecordingQueue>
{
public:
  IParamValueQueue* PLUGIN_API addParameterData(const ParamID& id, int32& index) override
  {
    index = getParameterCount();
    queues_.push_back(new RecordingQueue(points, id));
    return queues_.back();
  }
  std::vector<std::pair<ParamID, double>> points;
};

class RecordingHandler : public IComponentHandler
{
public:
  tresult PLUGIN_API beginEdit(ParamID id) override
  {
    log.push_back("begin " + std::to_string(id));
    return kResultOk;
  }
  tresult PLUGIN_API performEdit(ParamID id, ParamValue value) override
  {
    log.push_back("perform " + std::to_string(id) + " " + std::to_string(value));
    return kResultOk;
  }
  tresult PLUGIN_API endEdit(ParamID id) override
  {
    log.push_back("end " + std::to_string(id));
    return kResultOk;
  }
  tresult PLUGIN_API restartComponent(int32 flags) override
  {
    log.push_back("restart " + std::to_string(flags));
    return kResultOk;
  }
  QX_STACK_UNKNOWN(IComponentHandler)
  std::vector<std::string> log;
};

// A handler that also offers group edits, which it logs as "group start" and "group finish".
class GroupRecordingHandler : public RecordingHandler, public IComponentHandler2
{
public:
  tresult PLUGIN_API setDirty(TBool) override { return kResultOk; }
  tresult PLUGIN_API requestOpenEditor(FIDString) override { return kResultFalse; }
  tresult PLUGIN_API startGroupEdit() override
  {
    log.push_back("group start");
    return kResultOk;
  }
  tresult PLUGIN_API finishGroupEdit() override
  {
    log.push_back("group finish");
    return kResultOk;
  }
  tresult PLUGIN_API queryInterface(const TUID queried, void** obj) override
  {
    QUERY_INTERFACE(queried, obj, IComponentHandler2::iid, IComponentHandler2)
    return RecordingHandler::queryInterface(queried, obj);
  }
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }
};

class NamedHost : public IHostApplication
{
public:
  explicit NamedHost(std::u16string name) : name_(std::move(name)) {}
  tresult PLUGIN_API getName(String128 name) override
  {
    std::memset(name, 0, sizeof(String128));
    for (size_t i = 0; i < name_.size() && i < 128; ++i)
      name[i] = static_cast<TChar>(name_[i]);
    return kResultOk;
  }
  tresult PLUGIN_API createInstance(TUID, TUID, void** obj) override
  {
    *obj = nullptr;
    return kResultFalse;
  }
  QX_STACK_UNKNOWN(IHostApplication)

private:
  std::u16string name_;
};

// A context that offers no host interface at all.
class BareContext : public FUnknown
{
public:
  tresult PLUGIN_API queryInterface(const TUID queried, void** obj) override
  {
    QUERY_INTERFACE(queried, obj, FUnknown::iid, FUnknown)
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }
};

// A stream over bytes that reads what it holds and accepts at most `capacity` bytes.
// Reads hand over at most `perRead` bytes a call, as streams may; from byte `failAt` on
// every read fails and delivers nothing.
class ByteStream : public IBStream
{
public:
  explicit ByteStream(std::vector<uint8> content = {}, size_t capacity = SIZE_MAX)
  : bytes(std::move(content)), capacity_(capacity)
  {
  }
  tresult PLUGIN_API read(void* buffer, int32 n, int32* done) override
  {
    if (done)
      *done = 0;
    if (cursor_ >= failAt)
      return kResultFalse;
    if (readDelay.count() > 0)
      std::this_thread::sleep_for(readDelay);
    const size_t count = std::min({static_cast<size_t>(n < 0 ? 0 : n), bytes.size() - cursor_, perRead, failAt - cursor_});
    if (count)
      std::memcpy(buffer, bytes.data() + cursor_, count);
    cursor_ += count;
    if (done)
      *done = static_cast<int32>(count);
    return kResultOk;
  }
  tresult PLUGIN_API write(void* buffer, int32 n, int32* done) override
  {
    if (writeDelay.count() > 0)
      std::this_thread::sleep_for(writeDelay);
    const size_t room = capacity_ > bytes.size() ? capacity_ - bytes.size() : 0;
    const size_t count = std::min(static_cast<size_t>(n < 0 ? 0 : n), room);
    const auto* p = static_cast<const uint8*>(buffer);
    bytes.insert(bytes.end(), p, p + count);
    if (done)
      *done = static_cast<int32>(count);
    return kResultOk;
  }
  tresult PLUGIN_API seek(int64, int32, int64*) override { return kNotImplemented; }
  tresult PLUGIN_API tell(int64* pos) override
  {
    if (pos)
      *pos = static_cast<int64>(cursor_);
    return kResultOk;
  }
  QX_STACK_UNKNOWN(IBStream)
  std::vector<uint8> bytes;
  size_t perRead = SIZE_MAX;
  size_t failAt = SIZE_MAX;
  // A slow host: each read and each write takes at least this long.
  std::chrono::microseconds readDelay{0};
  std::chrono::microseconds writeDelay{0};

private:
  size_t cursor_ = 0;
  size_t capacity_;
};

// Host buffers for one process call: per channel exactly `frames` samples (so that any
// write past them is caught), one input bus and one output bus.
template <class Sample>
struct HostBus
{
  std::vector<std::vector<Sample>> channels;
  std::vector<Sample*> pointers;
  AudioBusBuffers buffers;

  HostBus(int nChannels, int frames, Sample fill)
  {
    channels.assign(static_cast<size_t>(nChannels), std::vector<Sample>(static_cast<size_t>(frames > 0 ? frames : 1), fill));
    for (auto& c : channels)
      pointers.push_back(c.data());
    buffers.numChannels = nChannels;
    buffers.silenceFlags = 0;
    if constexpr (sizeof(Sample) == 4)
      buffers.channelBuffers32 = pointers.data();
    else
      buffers.channelBuffers64 = pointers.data();
  }
};

// One process call over the buses given (either may be missing).
template <class Sample>
ProcessData BlockData(HostBus<Sample>* in, HostBus<Sample>* out, int32 frames, IParameterChanges* changes = nullptr)
{
  ProcessData data;
  data.symbolicSampleSize = sizeof(Sample) == 4 ? kSample32 : kSample64;
  data.numSamples = frames;
  data.numInputs = in ? 1 : 0;
  data.inputs = in ? &in->buffers : nullptr;
  data.numOutputs = out ? 1 : 0;
  data.outputs = out ? &out->buffers : nullptr;
  data.inputParameterChanges = changes;
  return data;
}
} // namespace qxtest
