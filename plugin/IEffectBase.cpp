#include "plugin/IEffectBase.h"

// One of the two deliberate cycles between layers: the plug-in base owns the graphics object
// and the controls call back into the base. The base uses only IGraphics's pure virtual
// operations (their bodies live with the graphics library), so this library links without it.
#include "graphics/IGraphics.h"
#include "core/Lanes.h"
#include "core/TextIO.h"
#include "core/UserSettings.h"
#include "plugin/StateTail.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <new>

void Trace(const char*, int, const char*, ...) {}


IEffectBase::IEffectBase(const ProductIdentity& product, const char* channelIOText)
    : effectName_{}, productName_{}, makerName_{}, uniqueId_(product.uniqueId),
      makerId_(product.makerId), version_(product.version), apiCode_(sizeof(void*) == 8 ? 1 : 0),
      hostCode_(-1), hostVersion_(0), stateChunks_(true), isInstrument_(false), doesMidi_(false),
      isBypassed_(false), currentPreset_(0), sampleRate_(44100.0), blockSize_(0), latency_(0), tailSize_(0),
      delay_(nullptr), graphics_(nullptr)
{
  Trace("IEffectBase::IEffectBase", __LINE__, "");
  for (int i = 0; i < kNumParams; ++i)
  {
    ParamRecord* p = new ParamRecord();
    if (params_.Add(p))
      delete p;
  }
  for (int i = 0; i < kNumPresets; ++i)
  {
    PresetRecord* p = new PresetRecord();
    if (presets_.Add(p))
      delete p;
  }
  CopyText(effectName_, sizeof effectName_, product.effectName);
  CopyText(productName_, sizeof productName_, "");
  CopyText(makerName_, sizeof makerName_, product.makerName);

  int maxIn = 0;
  int maxOut = 0;
  const char* p = channelIOText ? channelIOText : "";
  while (*p)
  {
    while (*p == ' ')
      ++p;
    if (!*p)
      break;
    int in = 0;
    int out = 0;
    if (std::sscanf(p, "%d-%d", &in, &out) == 2)
    {
      ChannelIO* io = new ChannelIO{in, out};
      if (channelIO_.Add(io))
        delete io;
      maxIn = std::max(maxIn, in);
      maxOut = std::max(maxOut, out);
    }
    while (*p && *p != ' ')
      ++p;
  }
  maxIn = std::min(maxIn, kMaxChannels);
  maxOut = std::min(maxOut, kMaxChannels);
  channels_ = std::make_unique<ChannelStore>();
  for (int i = 0; i < maxIn; ++i)
  {
    InChannel* c = &channels_->in[i];
    c->slot = InputSlots() + i;
    inChannels_.Add(c);
  }
  for (int i = 0; i < maxOut; ++i)
  {
    OutChannel* c = &channels_->out[i];
    c->slot = OutputSlots() + i;
    outChannels_.Add(c);
  }
}

IEffectBase::~IEffectBase()
{
  DeleteGraphics();
  for (int i = params_.GetCount() - 1; i >= 0; --i)
    delete params_.Get(i);
  for (int i = presets_.GetCount() - 1; i >= 0; --i)
    delete presets_.Get(i);
  for (int i = channelIO_.GetCount() - 1; i >= 0; --i)
    delete channelIO_.Get(i);
  inputBusNames_.Empty();
  outputBusNames_.Empty();
  delete delay_;
  delay_ = nullptr;
  params_.FreeStorage();
  presets_.FreeStorage();
  inChannels_.FreeStorage();
  outChannels_.FreeStorage();
  channelIO_.FreeStorage();
  groups_.FreeStorage();
}

void IEffectBase::DeleteGraphics()
{
  delete graphics_;
  graphics_ = nullptr;
}

void IEffectBase::Reset()
{
  MutexLock lock(mutex_);
}

void IEffectBase::OnParameterChange(int index)
{
  MutexLock lock(mutex_);
  if (const ParamRecord* p = GetParam(index))
    HandOver({kCommandParam, index, p->Value()});
}

void IEffectBase::OnActivate(bool)
{
  MutexLock lock(mutex_);
}

void IEffectBase::ProcessBlock(double** inputs, double** outputs, int frames)
{
  if (frames <= 0)
    return;
  const int nIn = NInChannels();
  const int nOut = NOutChannels();
  const int both = std::min(nIn, nOut);
  for (int i = 0; i < both; ++i)
    if (inputs[i] != outputs[i])
      std::memmove(outputs[i], inputs[i], sizeof(double) * static_cast<size_t>(frames));
  for (int i = both; i < nOut; ++i)
    std::memset(outputs[i], 0, sizeof(double) * static_cast<size_t>(frames));
}

bool IEffectBase::GetMidiNoteName(int, char* text)
{
  if (text)
    text[0] = 0;
  return false;
}

bool IEffectBase::CompareState(const double* data, int position)
{
  for (int i = 0; i < NParams(); ++i)
  {
    const float a = static_cast<float>(GetParam(i)->Value());
    const float b = static_cast<float>(data[position + i]);
    if (!(std::fabs(a - b) < 0.00001f))
      return false;
  }
  return true;
}

void IEffectBase::BeginEditorEdit(int index)
{
  editorEdit_ = index;
  BeginParamEdit(index);
}

void IEffectBase::EndEditorEdit(int index)
{
  if (editorEdit_ == index)
    editorEdit_ = -1;
  EndParamEdit(index);
}

void IEffectBase::SetParamFromEditor(int index, double normalized)
{
  if (!GetParam(index) || !std::isfinite(normalized))
    return;
  const bool ownEdit = editorEdit_ != index;
  if (ownEdit)
    BeginParamEdit(index);
  SetParamFromPlugIn(index, normalized);
  if (ownEdit)
    EndParamEdit(index);
}

void IEffectBase::SetParamFromPlugIn(int index, double normalized)
{
  if (OnAudioSide())
  {
    SetParamFromAudio(index, normalized);
    return;
  }
  {
    MutexLock lock(mutex_);
    ParamRecord* p = GetParam(index);
    if (!p || !std::isfinite(normalized))
      return;
    p->SetNormalized(normalized);
    OnParameterChange(index);
  }
  // The host may take its time over the value (automation, undo): no lock is held. What
  // the audio side set meanwhile while audio was stopped (tempo sync) goes with it.
  SendParamToHost(index, normalized);
  SendAudioParamsToHost();
}

void IEffectBase::SetParamFromAudio(int index, double normalized)
{
  ParamRecord* p = GetParam(index);
  if (!p || !std::isfinite(normalized))
    return;
  p->SetNormalized(normalized);
  MarkParamChangedWithoutMutex(index);
  MarkParamDisplayStale(index);
  ApplyParamOnAudio(index, p->Value());
  audioParamsForHost_.fetch_or(uint64_t(1) << index, std::memory_order_acq_rel);
}

void IEffectBase::SendAllParamsWithBlock()
{
  const uint64_t all = NParams() >= 64 ? ~uint64_t(0) : (uint64_t(1) << NParams()) - 1;
  audioParamsForHost_.fetch_or(all, std::memory_order_acq_rel);
}

void IEffectBase::SendAudioParamsToHost()
{
  uint64_t bits = audioParamsForHost_.exchange(0, std::memory_order_acq_rel);
  for (int i = 0; bits != 0; ++i, bits >>= 1)
    if (bits & 1)
      SendParamToHost(i, GetParam(i)->GetNormalized());
}

void IEffectBase::SetParamFromHost(int index, double value, bool normalized)
{
  ParamRecord* p = GetParam(index);
  if (!p || !std::isfinite(value))
    return;
  if (normalized)
    p->SetNormalized(value);
  else
    p->Set(value);
  MarkParamChangedWithoutMutex(index);
  MarkParamDisplayStale(index);
  const AudioCommand command{kCommandParam, index, p->Value()};
  if (OnAudioSide())
    ApplyCommand(command);
  else
    HandOverFromAnyThread(command);
}

void IEffectBase::MarkParamChangedWithoutMutex(int index)
{
  if (index >= 0 && index < 64)
    paramsChangedWithoutMutex_.fetch_or(uint64_t(1) << index, std::memory_order_acq_rel);
}

// ---- The audio side

IEffectBase::AudioSideScope::AudioSideScope(IEffectBase& plug, Wait wait) : plug_(plug), wait_(wait)
{
  if (plug_.OnAudioSide())
    return;
  if (wait_ == kIfFree)
  {
    if (!plug_.audioGate_.TryEnterOther())
      return;
  }
  else
  {
    plug_.audioGate_.EnterOther();
  }
  entered_ = true;
  plug_.audioSideThread_.store(CurrentThreadToken(), std::memory_order_relaxed);
  // Whatever was handed over before comes first.
  plug_.DrainHandOvers();
}

IEffectBase::AudioSideScope::~AudioSideScope()
{
  if (!entered_)
    return;
  plug_.audioSideThread_.store(0, std::memory_order_relaxed);
  plug_.audioGate_.LeaveOther();
  // What other threads handed over while this one waited inside, while audio is stopped.
  if (wait_ == kWait)
    plug_.ApplyAtOnceWhileStopped();
}

IEffectBase::HandOverBatch::HandOverBatch(IEffectBase& plug) : plug_(plug)
{
  // On the audio side every command is applied at once: no batch is needed.
  if (plug_.batchDepth_++ == 0 && !plug_.OnAudioSide())
    plug_.batch_ = std::make_unique<CommandBatch>();
}

IEffectBase::HandOverBatch::~HandOverBatch()
{
  if (--plug_.batchDepth_ != 0 || !plug_.batch_)
    return;
  std::unique_ptr<CommandBatch> batch = std::move(plug_.batch_);
  if (batch->commands.empty())
    return;
  AudioCommand command{kCommandBatch};
  command.data = batch.get();
  plug_.PushHandOver(command, std::move(batch));
}

bool IEffectBase::OnAudioSide() const
{
  // Only the thread inside the gate stores its own token there, so a thread reads its own
  // token only while it is inside.
  return audioSideThread_.load(std::memory_order_relaxed) == CurrentThreadToken();
}

void IEffectBase::HandOver(AudioCommand command, std::unique_ptr<HandOverObject> object)
{
  if (object && !command.data)
    command.data = object.get();
  if (OnAudioSide())
  {
    ApplyCommand(command);
    return;
  }
  if (batch_)
  {
    if (object)
      batch_->objects.push_back(std::move(object));
    batch_->commands.push_back(command);
    return;
  }
  PushHandOver(command, std::move(object));
}

void IEffectBase::HandOverFromAnyThread(const AudioCommand& command)
{
  if (OnAudioSide())
    ApplyCommand(command);
  else
    PushCommand(command);
}

void IEffectBase::PushHandOver(AudioCommand command, std::unique_ptr<HandOverObject> object)
{
  // What the audio side took since the last hand-over is freed here, off the audio thread.
  std::erase_if(inFlight_, [](const std::unique_ptr<HandOverObject>& o) { return o->taken.load(std::memory_order_acquire); });
  if (object)
  {
    command.object = object.get();
    inFlight_.push_back(std::move(object));
  }
  PushCommand(command);
}

void IEffectBase::PushCommand(const AudioCommand& command)
{
  while (!handOvers_.Push(command))
  {
    // Full: no block has run for a thousand hand-overs. They are applied here, after any
    // block in progress, and the queue has room again.
    AudioSideScope audioSide(*this);
  }
  ApplyAtOnceWhileStopped();
}

void IEffectBase::ApplyAtOnceWhileStopped()
{
  // While the host runs no blocks nothing would take the hand-over: it is applied at once,
  // unless a block is in progress after all (then that block's successor takes it).
  if (!AudioRunning())
    AudioSideScope applyNow(*this, AudioSideScope::kIfFree);
}

void IEffectBase::ApplyCommand(const AudioCommand& command)
{
  switch (command.kind)
  {
  case kCommandParam:
    ApplyParamOnAudio(command.index, command.value);
    break;
  case kCommandBatch:
    for (const AudioCommand& inner : static_cast<const CommandBatch*>(command.data)->commands)
      ApplyCommand(inner);
    break;
  default:
    ApplyPlugInCommand(command);
    break;
  }
  if (command.object)
    command.object->taken.store(true, std::memory_order_release);
}

void IEffectBase::AttachGraphics(IGraphics* graphics)
{
  if (!graphics)
    return;
  MutexLock lock(mutex_);
  for (int i = 0; i < NParams(); ++i)
    graphics->UpdateParamControls(i, GetParam(i)->GetNormalized(), true);
  graphics->CreateDrawBitmaps();
  if (graphics_ && graphics_ != graphics)
    delete graphics_;
  graphics_ = graphics;
}

void IEffectBase::CreateLatencyDelay()
{
  if (delay_ || NInChannels() == 0)
    return;
  delay_ = new (std::nothrow) LatencyDelay();
  if (delay_)
  {
    delay_->inputChannels = NInChannels();
    delay_->outputChannels = NOutChannels();
  }
}

void IEffectBase::SetLatency(int samples)
{
  latency_ = std::max(samples, 0);
  if (!delay_)
    return;
  delay_->length = latency_;
  const int64_t bytes = int64_t(delay_->length) * delay_->inputChannels * int64_t(sizeof(double));
  delay_->samples.Resize(bytes > 0x7FFFFFFF ? 0 : static_cast<int32_t>(bytes), true);
  if (delay_->samples.Size() != bytes)
    delay_->length = 0;
  if (delay_->samples.Get())
    std::memset(delay_->samples.Get(), 0, static_cast<size_t>(delay_->samples.Size()));
  delay_->writePosition = 0;
}

void IEffectBase::RefreshControls()
{
  MarkAllParamDisplaysStale();
}

void IEffectBase::MarkParamDisplayStale(int index)
{
  if (index < 0)
    return;
  if (index >= kStaleWords * 64)
    allStale_.store(true, std::memory_order_release);
  else
    staleParams_[index / 64].fetch_or(uint64_t(1) << (index % 64), std::memory_order_release);
}

void IEffectBase::MarkAllParamDisplaysStale()
{
  allStale_.store(true, std::memory_order_release);
}

void IEffectBase::OnEditorTick()
{
  // Before the plug mutex: a change of scale may call the host.
  if (editorScaleStale_.exchange(false, std::memory_order_acquire))
    FollowEditorScale();
  uint64_t stale[kStaleWords];
  bool any = false;
  for (int w = 0; w < kStaleWords; ++w)
  {
    stale[w] = staleParams_[w].exchange(0, std::memory_order_acquire);
    any = any || stale[w] != 0;
  }
  const bool all = allStale_.exchange(false, std::memory_order_acquire);
  if (!graphics_ || (!any && !all))
    return;
  MutexLock lock(mutex_);
  for (int i = 0; i < NParams(); ++i)
    if (all || (i < kStaleWords * 64 && (stale[i / 64] >> (i % 64) & 1) != 0))
      RefreshParamDisplay(i);
}

void IEffectBase::RefreshParamDisplay(int index)
{
  if (graphics_)
    if (const ParamRecord* param = GetParam(index))
      graphics_->UpdateParamControls(index, param->GetNormalized(), true);
}

void IEffectBase::SetBlockSize(int frames)
{
  // A size that is not positive names no block: the plug-in stays prepared for the last
  // good one rather than fall silent.
  if (frames <= 0)
    return;
  frames = std::min(frames, kMaxBlockSize);
  if (frames == blockSize_)
    return;
  // The scratch buffers a block writes are replaced: never while a block runs.
  AudioSideScope audioSide(*this);
  const int32_t bytes = frames * static_cast<int32_t>(sizeof(double));
  bool ok = true;
  auto prepare = [&](HeapBuffer& scratch) {
    scratch.Resize(bytes, true);
    if (scratch.Size() != bytes)
      ok = false;
    if (scratch.Get())
      std::memset(scratch.Get(), 0, static_cast<size_t>(scratch.Size()));
  };
  for (int i = 0; i < NInChannels(); ++i)
    prepare(GetInChannel(i)->scratch);
  for (int i = 0; i < NOutChannels(); ++i)
    prepare(GetOutChannel(i)->scratch);
  // A scratch buffer that could not grow must never be written past: fall back to nothing prepared.
  blockSize_ = ok ? frames : 0;
  // The scratch buffers may have moved: slots never keep a stale address.
  for (int i = 0; i < NInChannels(); ++i)
    *GetInChannel(i)->slot = static_cast<double*>(GetInChannel(i)->scratch.Get());
  for (int i = 0; i < NOutChannels(); ++i)
  {
    *GetOutChannel(i)->slot = static_cast<double*>(GetOutChannel(i)->scratch.Get());
    GetOutChannel(i)->floatDestination = nullptr;
  }
}

ParamRecord* IEffectBase::GetParam(int index) const
{
  return params_.Get(index);
}

void IEffectBase::SetProductName(const char* name)
{
  CopyText(productName_, sizeof productName_, name);
}

bool IEffectBase::LegalIO(int inputs, int outputs) const
{
  Trace("IEffectBase::LegalIO", __LINE__, "%d:%d", inputs, outputs);
  for (int i = 0; i < channelIO_.GetCount(); ++i)
  {
    const ChannelIO* io = channelIO_.Get(i);
    if ((inputs < 0 || inputs == io->inputs) && (outputs < 0 || outputs == io->outputs))
      return true;
  }
  return false;
}

void IEffectBase::ConnectInputChannels(int first, int count, bool connected)
{
  const int last = static_cast<int>(std::min<int64_t>(int64_t(first) + count, NInChannels()));
  for (int i = std::max(first, 0); i < last; ++i)
  {
    InChannel* c = GetInChannel(i);
    if (c->connected && !connected)
    {
      // An unconnected input reads silence, never what a former host buffer left.
      if (c->scratch.Get())
        std::memset(c->scratch.Get(), 0, static_cast<size_t>(c->scratch.Size()));
    }
    connectedInputs_ += int(connected) - int(c->connected);
    c->connected = connected;
    if (!connected)
      *c->slot = static_cast<double*>(c->scratch.Get());
  }
}

void IEffectBase::ConnectOutputChannels(int first, int count, bool connected)
{
  const int last = static_cast<int>(std::min<int64_t>(int64_t(first) + count, NOutChannels()));
  for (int i = std::max(first, 0); i < last; ++i)
  {
    OutChannel* c = GetOutChannel(i);
    connectedOutputs_ += int(connected) - int(c->connected);
    c->connected = connected;
    if (!connected)
    {
      *c->slot = static_cast<double*>(c->scratch.Get());
      c->floatDestination = nullptr;
    }
  }
}

void IEffectBase::ZeroScratchBuffers()
{
  for (int i = 0; i < NInChannels(); ++i)
  {
    HeapBuffer& b = GetInChannel(i)->scratch;
    if (b.Get())
      std::memset(b.Get(), 0, static_cast<size_t>(blockSize_) * sizeof(double));
  }
  for (int i = 0; i < NOutChannels(); ++i)
  {
    HeapBuffer& b = GetOutChannel(i)->scratch;
    if (b.Get())
      std::memset(b.Get(), 0, static_cast<size_t>(blockSize_) * sizeof(double));
  }
}

namespace
{
// Where a channel's converted samples are this block, and how many of frames fit there:
// the pool's memory lent for the block (a whole block's worth), or its own buffer.
template <class Channel>
std::pair<double*, int> ConversionBuffer(const Channel& c, int frames, int blockSize)
{
  if (c.lent)
    return {c.lent, std::min(frames, blockSize)};
  return {static_cast<double*>(c.scratch.Get()),
          std::min(frames, c.scratch.Size() / static_cast<int>(sizeof(double)))};
}

// Every connected channel of channels[from .. to-1] takes the next host buffer, k:
// unconnected channels consume none.
template <class Channel, class Fn>
void ForConnectedIn(Channel* channels, int from, int to, Fn fn)
{
  int next = 0;
  for (int i = from; i < to; ++i)
  {
    Channel* c = &channels[i];
    if (c->connected)
      fn(c, next++);
  }
}

// The bindings' channel walk: the channels from first to first + count, held to the list.
template <class Channel, class Fn>
void ForConnected(Channel* channels, int channelCount, int first, int count, Fn fn)
{
  const int last = static_cast<int>(std::min<int64_t>(int64_t(first) + count, channelCount));
  ForConnectedIn(channels, std::max(first, 0), last, fn);
}

// What the attachments do to a connected channel c with host buffer k: the public
// operations and the host path (which walks every channel) share them.
auto AttachInput(double** host, int offset)
{
  return [=](InChannel* c, int k) { *c->slot = host[k] + offset; };
}

auto AttachInputFromFloat(float** host, int frames, int offset, int blockSize)
{
  return [=](InChannel* c, int k) {
    const auto [scratch, n] = ConversionBuffer(*c, frames, blockSize);
    IEffectBase::FloatToDouble(scratch, host[k] + offset, n);
    *c->slot = scratch;
  };
}

auto AttachOutput(double** host, int offset)
{
  return [=](OutChannel* c, int k) {
    *c->slot = host[k] + offset;
    c->floatDestination = nullptr;
  };
}

auto AttachOutputToFloat(float** host, int offset)
{
  return [=](OutChannel* c, int k) {
    *c->slot = c->lent ? c->lent : static_cast<double*>(c->scratch.Get());
    c->floatDestination = host[k] + offset;
  };
}
} // namespace

void IEffectBase::AttachInputBuffers(int first, int count, double** host, int offset)
{
  ForConnected(channels_->in, NInChannels(), first, count, AttachInput(host, offset));
}

void IEffectBase::AttachInputBuffersFromFloat(int first, int count, float** host, int frames, int offset)
{
  ForConnected(channels_->in, NInChannels(), first, count, AttachInputFromFloat(host, frames, offset, blockSize_));
}

void IEffectBase::AttachOutputBuffers(int first, int count, double** host, int offset)
{
  ForConnected(channels_->out, NOutChannels(), first, count, AttachOutput(host, offset));
}

void IEffectBase::AttachOutputBuffersToFloat(int first, int count, float** host, int offset)
{
  ForConnected(channels_->out, NOutChannels(), first, count, AttachOutputToFloat(host, offset));
}

void IEffectBase::CopyScratchToFloatOutputs(int frames)
{
  for (int i = 0; i < NOutChannels(); ++i)
  {
    OutChannel* c = &channels_->out[i];
    if (!c->connected || !c->floatDestination)
      continue;
    const auto [scratch, n] = ConversionBuffer(*c, frames, blockSize_);
    DoubleToFloat(c->floatDestination, scratch, n);
  }
}

void IEffectBase::PassThroughBuffers(int frames)
{
  if (frames <= 0)
    return;
  double** in = InputSlots();
  double** out = OutputSlots();
  const int nIn = NInChannels();
  const int nOut = NOutChannels();
  if (latency_ > 0 && delay_ && delay_->length > 0)
  {
    // Each output is its input delayed by the latency: the line keeps length samples per
    // input channel, channel after channel.
    double* line = static_cast<double*>(delay_->samples.Get());
    const int length = delay_->length;
    const int both = std::min(nIn, nOut);
    for (int s = 0; s < frames; ++s)
    {
      for (int c = 0; c < both; ++c)
      {
        double* cell = line + static_cast<size_t>(c) * static_cast<size_t>(length) + delay_->writePosition;
        const double input = in[c][s];
        out[c][s] = *cell;
        *cell = input;
      }
      delay_->writePosition = (delay_->writePosition + 1) % length;
    }
    for (int c = both; c < nOut; ++c)
      std::memset(out[c], 0, sizeof(double) * static_cast<size_t>(frames));
    return;
  }
  for (int c = 0; c < nOut; ++c)
  {
    if (c < nIn)
    {
      if (out[c] != in[c])
        std::memmove(out[c], in[c], sizeof(double) * static_cast<size_t>(frames));
    }
    else
    {
      std::memset(out[c], 0, sizeof(double) * static_cast<size_t>(frames));
    }
  }
}

void IEffectBase::FloatToDouble(double* out, const float* in, int n)
{
  for (int i = 0; i < n; ++i)
    out[i] = static_cast<double>(in[i]);
}

void IEffectBase::DoubleToFloat(float* out, const double* in, int n)
{
  using namespace Halvaren;
  ForEachLane(0, n, [=](auto lane, int i) { StoreFloats(out + i, LoadLike(lane, in + i)); });
}

void IEffectBase::ZeroHostOutputs(double** hostOut, int frames, int offset)
{
  const int n = NConnectedOutputs();
  for (int i = 0; i < n; ++i)
    if (hostOut && hostOut[i])
      std::memset(hostOut[i] + offset, 0, sizeof(double) * static_cast<size_t>(frames));
}

void IEffectBase::ZeroHostOutputs(float** hostOut, int frames, int offset)
{
  const int n = NConnectedOutputs();
  for (int i = 0; i < n; ++i)
    if (hostOut && hostOut[i])
      std::memset(hostOut[i] + offset, 0, sizeof(float) * static_cast<size_t>(frames));
}

namespace
{
// The pool's memory for the conversions of the connected channels of a list: whether any
// channel got some.
template <class Channel>
bool LendConversions(Channel* channels, int count, ScratchPool::Lease& lease, size_t frames)
{
  bool any = false;
  for (int i = 0; i < count; ++i)
    if (channels[i].connected)
    {
      channels[i].lent = lease.Take(frames);
      any = any || channels[i].lent != nullptr;
    }
  return any;
}

// Between blocks every slot holds the channel's own buffer again, as before the block.
template <class Channel>
void ReturnConversions(Channel* channels, int count)
{
  for (int i = 0; i < count; ++i)
    if (Channel& c = channels[i]; c.lent)
    {
      c.lent = nullptr;
      *c.slot = static_cast<double*>(c.scratch.Get());
    }
}
} // namespace

class IEffectBase::LentScratch
{
public:
  // readsInput: the plug-in reads the host's input itself. nIn and nOut: the channels.
  LentScratch(IEffectBase& plug, bool conversions, bool readsInput, int nIn, int nOut)
      : plug_(plug), nIn_(nIn), nOut_(nOut)
  {
    plug_.blockScratch_ = ScratchPool::Claim();
    if (!conversions || !plug_.blockScratch_)
      return;
    const size_t frames = static_cast<size_t>(plug_.blockSize_);
    // A plug-in that reads the host's input itself needs no converted copy of it (only a
    // bypassed block would, and that one converts into the channels' own buffers).
    if (!readsInput)
      lentIn_ = LendConversions(plug_.channels_->in, nIn_, plug_.blockScratch_, frames);
    lentOut_ = LendConversions(plug_.channels_->out, nOut_, plug_.blockScratch_, frames);
  }
  ~LentScratch()
  {
    // Only a list that was lent anything has channels to give back.
    if (lentIn_)
      ReturnConversions(plug_.channels_->in, nIn_);
    if (lentOut_)
      ReturnConversions(plug_.channels_->out, nOut_);
    plug_.blockScratch_.Release();
  }
  LentScratch(const LentScratch&) = delete;
  LentScratch& operator=(const LentScratch&) = delete;

private:
  IEffectBase& plug_;
  const int nIn_;
  const int nOut_;
  bool lentIn_ = false;
  bool lentOut_ = false;
};

template <class Sample>
void IEffectBase::ProcessHostBlockT(Sample** hostIn, Sample** hostOut, int frames)
{
  if (frames <= 0)
    return;
  if (blockSize_ <= 0)
  {
    ZeroHostOutputs(hostOut, frames, 0);
    return;
  }
  int offset = 0;
  try
  {
    // Whether the plug-in reads the host's 32-bit input and writes its output itself,
    // asked once for the host block.
    constexpr bool kFloats = !std::is_same_v<Sample, double>;
    const bool readsFloatInput = kFloats && ReadsHostFloatInputs();
    const bool writesFloatOutput = kFloats && WritesHostFloatOutputs();
    // The channel lists, walked whole in every piece.
    const int nIn = NInChannels();
    const int nOut = NOutChannels();
    InChannel* const in = channels_->in;
    OutChannel* const out = channels_->out;
    LentScratch lent(*this, kFloats, readsFloatInput, nIn, nOut);
    for (; offset < frames;)
    {
      const int n = std::min(blockSize_, frames - offset);
      if constexpr (std::is_same_v<Sample, double>)
      {
        ForConnectedIn(in, 0, nIn, AttachInput(hostIn, offset));
        ForConnectedIn(out, 0, nOut, AttachOutput(hostOut, offset));
      }
      const bool bypassed = IsBypassed();
      // The plug-in's own reading of the host's 32-bit input and writing of its output,
      // where it takes them on.
      const float* floatIn[kMaxChannels];
      float* floatOut[kMaxChannels];
      bool readsFloat = false;
      bool writesFloat = false;
      if constexpr (!std::is_same_v<Sample, double>)
      {
        readsFloat = !bypassed && readsFloatInput;
        if (readsFloat)
          for (int k = 0; k < nIn; ++k)
            floatIn[k] = hostIn[k] + offset;
        else
          ForConnectedIn(in, 0, nIn, AttachInputFromFloat(hostIn, n, offset, blockSize_));
        writesFloat = !bypassed && writesFloatOutput;
        // floatOut takes what the outputs' walk gives each connected output: the host's
        // channels in order when every output is connected, which writesFloat requires.
        ForConnectedIn(out, 0, nOut, [&, attach = AttachOutputToFloat(hostOut, offset)](OutChannel* c, int k) {
          attach(c, k);
          floatOut[k] = c->floatDestination;
        });
      }
      floatOutputsTaken_ = false;
      if (bypassed)
      {
        PassThroughBuffers(n);
      }
      else
      {
        hostFloatIn_ = readsFloat ? floatIn : nullptr;
        hostFloatOut_ = writesFloat ? floatOut : nullptr;
        ProcessBlock(InputSlots(), OutputSlots(), n);
        hostFloatIn_ = nullptr;
        hostFloatOut_ = nullptr;
      }
      if constexpr (!std::is_same_v<Sample, double>)
        if (!floatOutputsTaken_)
          CopyScratchToFloatOutputs(n);
      offset += n;
    }
  }
  catch (...)
  {
    hostFloatIn_ = nullptr;
    hostFloatOut_ = nullptr;
    ZeroHostOutputs(hostOut, frames - offset, offset);
  }
}

void IEffectBase::ProcessHostBlock(double** hostIn, double** hostOut, int frames)
{
  ProcessHostBlockT(hostIn, hostOut, frames);
}

void IEffectBase::ProcessHostBlock(float** hostIn, float** hostOut, int frames)
{
  ProcessHostBlockT(hostIn, hostOut, frames);
}

bool IEffectBase::MakePresetFromChunk(const char* name, const StateChunk& chunk)
{
  for (int i = 0; i < NPresets(); ++i)
  {
    PresetRecord* p = GetPreset(i);
    if (p->initialised)
      continue;
    p->initialised = true;
    CopyText(p->presetName, sizeof p->presetName, name);
    p->chunk.PutChunk(chunk);
    return true;
  }
  return false;
}

bool IEffectBase::RestorePreset(int index)
{
  // The editor's preset controls call this on the window thread, the host on its own.
  MutexLock lock(mutex_);
  PresetRecord* p = GetPreset(index);
  if (!p)
    return false;
  bool ok = false;
  if (p->initialised)
  {
    ok = UnserializeState(p->chunk, 0) > 0;
  }
  else
  {
    p->initialised = true;
    int n = 0;
    for (int i = 0; i < NPresets(); ++i)
      if (std::strstr(GetPreset(i)->presetName, "user preset"))
        ++n;
    std::snprintf(p->presetName, sizeof p->presetName, "%s %d", "user preset", n + 1);
    p->chunk.Clear();
    ok = SerializeState(p->chunk);
  }
  if (ok)
  {
    currentPreset_.store(index, std::memory_order_relaxed);
    OnPresetChanged();
    RefreshControls();
  }
  return ok;
}

void IEffectBase::ModifyCurrentPreset(const char* name)
{
  MutexLock lock(mutex_);
  const int current = GetCurrentPresetIdx();
  PresetRecord* p = GetPreset(current);
  if (!p)
    return;
  Trace("IEffectBase::ModifyCurrentPreset", __LINE__, "%d %s", current, name ? name : "");
  p->chunk.Clear();
  SerializeState(p->chunk);
  if (name && name[0])
    CopyText(p->presetName, sizeof p->presetName, name);
}

void IEffectBase::SendAllParamsToHost()
{
  // The records are read atomically; the host is called with no lock held.
  for (int i = 0; i < NParams(); ++i)
    SendParamToHost(i, GetParam(i)->GetNormalized());
}

bool IEffectBase::SerializeParams(StateChunk& chunk)
{
  MutexLock lock(mutex_);
  for (int i = 0; i < NParams(); ++i)
  {
    Trace("IEffectBase::SerializeParams", __LINE__, "%d", i);
    const int32_t before = chunk.Size();
    if (chunk.PutDouble(GetParam(i)->Value()) != before + 8)
      return false;
  }
  return true;
}

int IEffectBase::PrepareState(const StateChunk& chunk, int position, StateChunk& out) const
{
  const int32_t before = out.Size();
  const int next = CheckState(chunk, position);
  if (next < 0 || PrepareParams(chunk, position, out) < 0 || out.Size() != before + StateSize())
    return -1;
  return next;
}

int IEffectBase::PrepareParams(const StateChunk& chunk, int position, StateChunk& out) const
{
  for (int i = 0; i < NParams() && position >= 0; ++i)
  {
    double v = 0.0;
    position = chunk.GetDouble(&v, position);
    out.PutDouble(GetParam(i)->Held(v));
  }
  return position;
}

int IEffectBase::CheckNumbers(const StateChunk& chunk, int position, int count)
{
  for (int i = 0; i < count && position >= 0; ++i)
  {
    double v = 0.0;
    position = chunk.GetDouble(&v, position);
    if (!std::isfinite(v))
      return -1;
  }
  return position;
}

int IEffectBase::UnserializeParams(const StateChunk& chunk, int position)
{
  MutexLock lock(mutex_);
  // The audio side takes every value in one block.
  HandOverBatch batch(*this);
  for (int i = 0; i < NParams() && position >= 0; ++i)
  {
    Trace("IEffectBase::UnserializeParams", __LINE__, "%d", i);
    double v = 0.0;
    position = chunk.GetDouble(&v, position);
    GetParam(i)->Set(position >= 0 ? v : 0.0);
  }
  for (int i = 0; i < NParams(); ++i)
    OnParameterChange(i);
  return position;
}

// ---- The editor's scale

int32_t IEffectBase::EditorScalePercent() const
{
  for (const std::atomic<int32_t>* source : {&chosenScale_, &hostScale_, &userDefaultScale_, &screenScale_})
    if (const int32_t percent = source->load(std::memory_order_relaxed); percent > 0)
      return DrawScale::Nearest(percent);
  return 100;
}

bool IEffectBase::SetHostContentScale(double factor)
{
  if (!std::isfinite(factor))
    return false;
  hostScale_.store(factor == 0.0 ? 0 : DrawScale::NearestToFactor(factor), std::memory_order_relaxed);
  FollowEditorScale();
  return true;
}

void IEffectBase::ChooseEditorScale(int32_t percent)
{
  const int32_t chosen = DrawScale::Nearest(percent);
  chosenScale_.store(chosen, std::memory_order_relaxed);
  FollowEditorScale();
  // A default that cannot be written only leaves new instances as they were.
  if (!settingsPath_.empty())
    WriteUserSetting(settingsPath_, kEditorScaleKey, std::to_string(chosen));
}

void IEffectBase::UseSettingsFile(const std::string& path)
{
  settingsPath_ = path;
  std::string value;
  int32_t percent = 0;
  if (!ReadUserSetting(path, kEditorScaleKey, value) ||
      std::from_chars(value.data(), value.data() + value.size(), percent).ptr != value.data() + value.size() ||
      !DrawScale::IsDrawn(percent))
    percent = 0;
  userDefaultScale_.store(percent, std::memory_order_relaxed);
}

void IEffectBase::FollowEditorScale()
{
  if (!graphics_)
    return;
  screenScale_.store(std::max(graphics_->ScreenScalePercent(), 0), std::memory_order_relaxed);
  const int32_t percent = EditorScalePercent();
  if (graphics_->GetScale().percent == percent)
    return;
  graphics_->SetDrawScale(percent);
  if (graphics_->WindowIsOpen())
    ResizeEditor(graphics_->DeviceWidth(), graphics_->DeviceHeight());
}

// ---- The state's tail

namespace
{
// The editor's size the instance chose: 100, 150 or 200, or 0 for none of its own.
constexpr uint32_t kEditorScaleTag = StateTail::Tag('e', 'd', 's', 'z');
// The current preset's index.
constexpr uint32_t kPresetIndexTag = StateTail::Tag('c', 'p', 'r', 'g');
} // namespace

bool IEffectBase::PutStateTail(StateChunk& chunk) const
{
  return StateTail::PutInt32(chunk, kPresetIndexTag, GetCurrentPresetIdx()) &&
         StateTail::PutInt32(chunk, kEditorScaleTag, ChosenEditorScale());
}

IEffectBase::StateTailValues IEffectBase::ReadStateTail(const StateChunk& chunk, int position) const
{
  StateTailValues values;
  StateTail::Walk(chunk, position, [&](const StateTail::Record& record) {
    int32_t percent = 0;
    if (record.tag == kEditorScaleTag && StateTail::GetInt32(chunk, record, percent) &&
        (percent == 0 || DrawScale::IsDrawn(percent)))
      values.editorScale = percent;
    int32_t index = -1;
    if (record.tag == kPresetIndexTag)
    {
      if (StateTail::GetInt32(chunk, record, index) && index >= 0 && index < NPresets())
        values.presetIndex = index;
      else
        values.presetDamaged = true;
    }
  });
  return values;
}

void IEffectBase::TakeStateTail(const StateTailValues& values)
{
  if (values.editorScale < 0 || values.editorScale == chosenScale_.exchange(values.editorScale))
    return;
  editorScaleStale_.store(true, std::memory_order_release);
}
