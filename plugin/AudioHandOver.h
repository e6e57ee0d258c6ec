// What other threads hand over to the audio thread: a parameter's new value, a batch of
// commands that must take effect together (a whole state, a program), and commands of
// the plug-in's own. The audio thread applies them at the start of its next block, in the
// order they were made, and never waits for them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// Something a command carries that the thread handing it over built and owns: the audio
// thread only reads it and marks it taken; the plug mutex's side frees it afterwards.
struct HandOverObject
{
  virtual ~HandOverObject() = default;
  std::atomic<bool> taken{false};
};

enum AudioCommandKind : int32_t
{
  kCommandNone = 0,
  // index: the parameter; value: its plain value.
  kCommandParam = 1,
  // object: a CommandBatch, applied whole in one block.
  kCommandBatch = 2,
  // The plug-in's own kinds start here.
  kCommandPlugIn = 16,
};

struct AudioCommand
{
  int32_t kind = kCommandNone;
  int32_t index = 0;
  double value = 0.0;
  // What the command reads: owned by the command's object (or by the batch it is in), or,
  // when the audio side applies the command at once, borrowed from the caller.
  const void* data = nullptr;
  HandOverObject* object = nullptr;
};

struct CommandBatch : HandOverObject
{
  std::vector<AudioCommand> commands;
  std::vector<std::unique_ptr<HandOverObject>> objects;
};
