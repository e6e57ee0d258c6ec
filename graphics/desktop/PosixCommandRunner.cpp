// The desktop dialogs' real runner: programs started with posix_spawn, no shell, their
// output read through a pipe that never blocks, so that the caller serves its own windows
// (or its host's loop) meanwhile.
#include "graphics/desktop/DesktopDialogs.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
// How often a program that closed its output is looked at until it has ended.
constexpr int kEndCheckMs = 20;

// The argument vector posix_spawn takes; the strings stay owned by args.
std::vector<char*> ArgumentVector(const std::vector<std::string>& args)
{
  std::vector<char*> out;
  for (const std::string& a : args)
    out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

// Spawns args[0] with its input from /dev/null, its output to outputFd (-1: /dev/null) and
// its errors to /dev/null. Returns the process id, or -1.
pid_t Spawn(const std::vector<std::string>& args, int outputFd)
{
  if (args.empty() || args[0].empty())
    return -1;
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0)
    return -1;
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (outputFd >= 0)
    posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  // The host's own descriptors (its display connection, its audio devices) stay its own:
  // a chooser left open must not hold them.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
  std::vector<char*> argv = ArgumentVector(args);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? pid : -1;
}

bool Executable(const std::string& path)
{
  struct stat info = {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}
} // namespace

PosixCommandRunner::~PosixCommandRunner() { Reap(); }

std::string PosixCommandRunner::Find(const char* program)
{
  if (!program || !*program || std::strchr(program, '/'))
    return std::string();
  std::string folders = Environment("PATH");
  if (folders.empty())
    folders = "/usr/local/bin:/usr/bin:/bin";
  size_t i = 0;
  while (i <= folders.size())
  {
    const size_t end = std::min(folders.find(':', i), folders.size());
    const std::string folder = folders.substr(i, end - i);
    // Only absolute folders: an empty or relative one would name the host's working folder.
    if (!folder.empty() && folder[0] == '/')
    {
      const std::string candidate = folder + (folder.back() == '/' ? "" : "/") + program;
      if (Executable(candidate))
        return candidate;
    }
    i = end + 1;
  }
  return std::string();
}

namespace
{
class PosixRunningCommand : public IRunningCommand
{
public:
  PosixRunningCommand(pid_t pid, int output, size_t limit) : pid_(pid), output_(output), limit_(limit)
  {
    result_.started = true;
  }
  ~PosixRunningCommand() override { Cancel(); }
  PosixRunningCommand(const PosixRunningCommand&) = delete;
  PosixRunningCommand& operator=(const PosixRunningCommand&) = delete;

  int Descriptor() const override { return output_; }
  // Once its output is closed, nothing marks the program's end: it is looked at now and then.
  int WaitMs() const override { return !ended_ && output_ < 0 ? kEndCheckMs : -1; }

  void Wait(int ms) override
  {
    if (ended_)
      return;
    pollfd wait = {output_, POLLIN, 0};
    poll(output_ >= 0 ? &wait : nullptr, output_ >= 0 ? 1 : 0, ms);
  }

  bool Step(CommandResult& result) override
  {
    // Everything is read, however much: a program whose pipe filled up would never end.
    char chunk[4096];
    while (output_ >= 0)
    {
      const ssize_t n = read(output_, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR)
        continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        break;
      if (n <= 0)
      {
        close(output_);
        output_ = -1;
        break;
      }
      const size_t room = limit_ - std::min(limit_, result_.output.size());
      const size_t take = std::min(room, static_cast<size_t>(n));
      result_.output.append(chunk, take);
      if (take < static_cast<size_t>(n))
        result_.truncated = true;
    }
    if (!ended_ && output_ < 0)
    {
      int status = 0;
      pid_t done = -1;
      do
        done = waitpid(pid_, &status, WNOHANG);
      while (done < 0 && errno == EINTR);
      if (done == pid_)
        result_.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      // No child to wait for (the host reaps children itself): no exit status.
      ended_ = done != 0;
    }
    if (ended_)
      result = result_;
    return ended_;
  }

  void Cancel() override
  {
    if (output_ >= 0)
      close(output_);
    output_ = -1;
    if (ended_)
      return;
    kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR)
    {
    }
    result_.exitCode = -1;
    ended_ = true;
  }

private:
  pid_t pid_;
  int output_;
  size_t limit_;
  bool ended_ = false;
  CommandResult result_;
};
} // namespace

std::unique_ptr<IRunningCommand> PosixCommandRunner::Launch(const std::vector<std::string>& argv, size_t outputLimit)
{
  int pipeFds[2] = {-1, -1};
  if (pipe2(pipeFds, O_CLOEXEC) != 0)
    return nullptr;
  const pid_t pid = Spawn(argv, pipeFds[1]);
  close(pipeFds[1]);
  if (pid < 0)
  {
    close(pipeFds[0]);
    return nullptr;
  }
  auto running = std::make_unique<PosixRunningCommand>(pid, pipeFds[0], outputLimit);
  // Only our end reads without blocking; the program writes to its output as it always does.
  if (fcntl(pipeFds[0], F_SETFL, fcntl(pipeFds[0], F_GETFL) | O_NONBLOCK) != 0)
    return nullptr; // dropped: the program ends
  return running;
}

bool PosixCommandRunner::Start(const std::vector<std::string>& argv)
{
  Reap();
  const pid_t pid = Spawn(argv, -1);
  if (pid < 0)
    return false;
  started_.push_back(pid);
  return true;
}

void PosixCommandRunner::Reap()
{
  for (size_t i = 0; i < started_.size();)
  {
    int status = 0;
    const pid_t done = waitpid(started_[i], &status, WNOHANG);
    if (done == started_[i] || (done < 0 && errno == ECHILD))
      started_.erase(started_.begin() + static_cast<std::ptrdiff_t>(i));
    else
      ++i;
  }
}

std::string PosixCommandRunner::Environment(const char* name)
{
  const char* value = name ? std::getenv(name) : nullptr;
  return value ? value : "";
}
