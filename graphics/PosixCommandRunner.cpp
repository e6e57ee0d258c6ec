// The desktop dialogs' real runner: programs started with posix_spawn, no shell, their
// output read through a pipe while the caller's waiting hook keeps its windows served.
#include "graphics/DesktopDialogs.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
// How long one wait for output or for the program's end lasts before the hook runs again.
constexpr int kWaitSliceMs = 50;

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

CommandResult PosixCommandRunner::Run(const std::vector<std::string>& argv, size_t outputLimit,
                                      const std::function<void()>& whileWaiting)
{
  CommandResult result;
  int pipeFds[2] = {-1, -1};
  if (pipe2(pipeFds, O_CLOEXEC) != 0)
    return result;
  const pid_t pid = Spawn(argv, pipeFds[1]);
  close(pipeFds[1]);
  if (pid < 0)
  {
    close(pipeFds[0]);
    return result;
  }
  result.started = true;
  // Everything is read, however much: a program whose pipe filled up would never end.
  char chunk[4096];
  while (true)
  {
    pollfd wait = {pipeFds[0], POLLIN, 0};
    const int ready = poll(&wait, 1, kWaitSliceMs);
    if (ready < 0 && errno != EINTR)
      break;
    if (ready <= 0)
    {
      if (whileWaiting)
        whileWaiting();
      continue;
    }
    const ssize_t n = read(pipeFds[0], chunk, sizeof chunk);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    const size_t room = outputLimit - std::min(outputLimit, result.output.size());
    const size_t take = std::min(room, static_cast<size_t>(n));
    result.output.append(chunk, take);
    if (take < static_cast<size_t>(n))
      result.truncated = true;
  }
  close(pipeFds[0]);
  int status = 0;
  while (true)
  {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid)
    {
      result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    if (done < 0 && errno != EINTR)
      break; // no child to wait for (the host reaps children itself): no exit status
    if (whileWaiting)
      whileWaiting();
    poll(nullptr, 0, kWaitSliceMs);
  }
  return result;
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
