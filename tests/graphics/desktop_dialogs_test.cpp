#include "graphics/desktop/DesktopDialogs.h"
#include "graphics/desktop/PortalFileChooser.h"
#include "tests/SkipPolicy.h"
#include "tests/graphics/BusTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
using Args = std::vector<std::string>;
using Answer = DesktopDialogs::Answer;
using Picker = DesktopDialogs::Picker;

// A program that gives its answer on the second look.
class FakeRunning : public IRunningCommand
{
public:
  explicit FakeRunning(CommandResult answer) : answer_(std::move(answer)) {}
  int Descriptor() const override { return -1; }
  int WaitMs() const override { return 0; }
  void Wait(int) override {}
  bool Step(CommandResult& result) override
  {
    if (looks_++ == 0)
      return false;
    result = answer_;
    return true;
  }
  void Cancel() override {}

private:
  CommandResult answer_;
  int looks_ = 0;
};

// Programs found by name, one scripted answer for every run, and a log of what was run.
class FakeRunner : public ICommandRunner
{
public:
  std::string Find(const char* program) override
  {
    auto it = programs.find(program);
    return it == programs.end() ? std::string() : it->second;
  }
  std::unique_ptr<IRunningCommand> Launch(const Args& argv, size_t limit) override
  {
    runs.push_back(argv);
    limits.push_back(limit);
    if (!answer.started)
      return nullptr;
    return std::make_unique<FakeRunning>(answer);
  }
  bool Start(const Args& argv) override
  {
    starts.push_back(argv);
    return startWorks;
  }
  std::string Environment(const char* name) override
  {
    auto it = environment.find(name);
    return it == environment.end() ? std::string() : it->second;
  }

  std::map<std::string, std::string> programs;
  std::map<std::string, std::string> environment{{"HOME", "/home/user"}};
  CommandResult answer;
  bool startWorks = true;
  std::vector<Args> runs;
  std::vector<size_t> limits;
  std::vector<Args> starts;
};

CommandResult Exited(int32_t code, std::string output, bool truncated = false)
{
  CommandResult r;
  r.started = true;
  r.exitCode = code;
  r.output = std::move(output);
  r.truncated = truncated;
  return r;
}

struct Box
{
  std::string text, caption;
  int32_t type;
};

class Dialogs : public ::testing::Test
{
protected:
  FakeRunner runner;
  std::vector<Box> boxes;
  int32_t boxAnswer = 1;
  DesktopDialogs dialogs{runner, [this](const char* text, const char* caption, int32_t type) {
                           boxes.push_back({text ? text : "", caption ? caption : "", type});
                           return boxAnswer;
                         }};
};

TEST(DesktopDialogArguments, PickersGetEveryValueAsOneArgument)
{
  const struct
  {
    Picker picker;
    int32_t action;
    std::string folder, name;
    const char* extensions;
    Args args;
  } cases[] = {
      {Picker::Zenity, 0, "/home/u/", "", "csv",
       {"/usr/bin/zenity", "--file-selection", "--title=Open", "--filename=/home/u/", "--file-filter=*.csv"}},
      {Picker::Zenity, 1, "/home/u/", "curve.csv", "csv txt",
       {"/usr/bin/zenity", "--file-selection", "--title=Save As", "--filename=/home/u/curve.csv", "--save",
        "--confirm-overwrite", "--file-filter=*.csv *.txt"}},
      // Names that a shell or an option parser would take for something else stay plain values.
      {Picker::Zenity, 1, "/tmp/a b/", "--help; rm -rf $(x) 'q'\n", "",
       {"/usr/bin/zenity", "--file-selection", "--title=Save As", "--filename=/tmp/a b/--help; rm -rf $(x) 'q'\n",
        "--save", "--confirm-overwrite"}},
      {Picker::KDialog, 0, "/home/u/", "", "csv",
       {"/usr/bin/kdialog", "--title", "Open", "--getopenfilename", "/home/u/", "*.csv"}},
      {Picker::KDialog, 1, "/home/u/", "x.csv", "csv",
       {"/usr/bin/kdialog", "--title", "Save As", "--getsavefilename", "/home/u/x.csv", "*.csv"}},
      {Picker::KDialog, 1, "", "-rf", "", {"/usr/bin/kdialog", "--title", "Save As", "--getsavefilename", "./-rf"}},
      // Extensions that could break a filter's syntax are left out.
      {Picker::KDialog, 0, "/h/", "", "c|sv  txt *.x a_b+-",
       {"/usr/bin/kdialog", "--title", "Open", "--getopenfilename", "/h/", "*.txt *.a_b+-"}},
  };
  for (const auto& c : cases)
  {
    const std::string program = c.picker == Picker::Zenity ? "/usr/bin/zenity" : "/usr/bin/kdialog";
    EXPECT_EQ(DesktopDialogs::PickerArguments(c.picker, program, c.action, c.folder, c.name, c.extensions), c.args)
        << c.name;
  }
}

TEST(DesktopDialogAnswers, OnlyOneAbsoluteUtf8PathIsAnAnswer)
{
  CommandResult notStarted;
  const std::string huge(5000, 'a');
  const struct
  {
    const char* name;
    CommandResult result;
    Answer answer;
    std::string path;
  } cases[] = {
      {"a path and its line end", Exited(0, "/home/u/curve.csv\n"), Answer::Chosen, "/home/u/curve.csv"},
      {"no line end", Exited(0, "/home/u/c.csv"), Answer::Chosen, "/home/u/c.csv"},
      {"spaces and UTF-8", Exited(0, "/home/u/d\xC3\xA9j\xC3\xA0 vu.csv\n"), Answer::Chosen,
       "/home/u/d\xC3\xA9j\xC3\xA0 vu.csv"},
      {"cancelled", Exited(1, ""), Answer::Cancelled, ""},
      {"cancelled with output", Exited(1, "/home/u/c.csv\n"), Answer::Cancelled, ""},
      {"a zenity error", Exited(255, ""), Answer::Cancelled, ""},
      {"not started", notStarted, Answer::Unusable, ""},
      {"killed", Exited(-1, "/home/u/c.csv\n"), Answer::Unusable, ""},
      {"empty", Exited(0, ""), Answer::Unusable, ""},
      {"only a line end", Exited(0, "\n"), Answer::Unusable, ""},
      {"two paths", Exited(0, "/a.csv\n/b.csv\n"), Answer::Unusable, ""},
      {"a carriage return", Exited(0, "/a.csv\r\n"), Answer::Unusable, ""},
      {"a zero byte", Exited(0, std::string("/a\0.csv\n", 8)), Answer::Unusable, ""},
      {"relative", Exited(0, "a.csv\n"), Answer::Unusable, ""},
      {"a folder", Exited(0, "/home/u/\n"), Answer::Unusable, ""},
      {"Latin-1 bytes", Exited(0, "/home/u/caf\xE9.csv\n"), Answer::Unusable, ""},
      {"an overlong slash", Exited(0, "/home/\xC0\xAF.csv\n"), Answer::Unusable, ""},
      {"a surrogate", Exited(0, "/x\xED\xA0\x80.csv\n"), Answer::Unusable, ""},
      {"cut off by the limit", Exited(0, "/" + huge.substr(0, 4096), true), Answer::Unusable, ""},
      {"longer than any path", Exited(0, "/" + huge + "\n"), Answer::Unusable, ""},
  };
  for (const auto& c : cases)
  {
    std::string path = "stale";
    EXPECT_EQ(DesktopDialogs::ReadAnswer(c.result, path), c.answer) << c.name;
    EXPECT_EQ(path, c.path) << c.name;
  }
}

TEST(DesktopDialogAnswers, DefaultExtensions)
{
  const struct
  {
    const char* path;
    const char* extensions;
    const char* result;
  } saves[] = {
      {"/h/curve", "csv", "/h/curve.csv"},   {"/h/curve.txt", "csv", "/h/curve.txt"},
      {"/h.d/curve", "csv txt", "/h.d/curve.csv"}, {"/h/curve", "", "/h/curve"},
      {"/h/curve", "|x csv", "/h/curve.csv"},
  };
  for (const auto& c : saves)
    EXPECT_EQ(DesktopDialogs::WithDefaultExtension(c.path, c.extensions), c.result) << c.path;
}

TEST_F(Dialogs, WithoutAChooserAMessageAndNothingChosen)
{
  GrowString file("old.csv"), directory("/home/u/");
  dialogs.AskForFile(file, 1, directory, "csv");
  EXPECT_STREQ(file.Get(), "");
  EXPECT_STREQ(directory.Get(), "/home/u/");
  EXPECT_TRUE(runner.runs.empty());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, DesktopDialogs::kNoPickerMessage);
  EXPECT_EQ(boxes[0].type, 0);
}

TEST_F(Dialogs, ChooserAnswersBecomeTheFileAndItsFolder)
{
  runner.programs["zenity"] = "/usr/bin/zenity";
  int waits = 0;
  dialogs.SetWhileWaiting([&] { ++waits; });
  runner.answer = Exited(0, "/data/curves/soft\n");
  GrowString file("start.csv"), directory("");
  dialogs.AskForFile(file, 1, directory, "csv");
  ASSERT_EQ(runner.runs.size(), 1u);
  // No folder given: the home folder; the run waits with the hook and reads a path's worth.
  EXPECT_EQ(runner.runs[0][3], "--filename=/home/user/start.csv");
  EXPECT_EQ(runner.limits[0], DesktopDialogs::kMaxPathBytes + 1);
  EXPECT_EQ(waits, 1);
  EXPECT_STREQ(file.Get(), "/data/curves/soft.csv");
  EXPECT_STREQ(directory.Get(), "/data/curves/");
  EXPECT_TRUE(boxes.empty());

  // Opening keeps the name as chosen; the folder given is where the chooser starts.
  runner.answer = Exited(0, "/data/x\n");
  file.Set("");
  directory.Set("/data/curves");
  dialogs.AskForFile(file, 0, directory, "csv");
  EXPECT_EQ(runner.runs[1][3], "--filename=/data/curves/");
  EXPECT_STREQ(file.Get(), "/data/x");
  EXPECT_STREQ(directory.Get(), "/data/");

  // The last file's whole path starts the chooser there, whatever folder is given.
  runner.answer = Exited(0, "/data/y.csv\n");
  file.Set("/elsewhere/last.csv");
  dialogs.AskForFile(file, 1, directory, "csv");
  EXPECT_EQ(runner.runs[2][3], "--filename=/elsewhere/last.csv");
  EXPECT_STREQ(file.Get(), "/data/y.csv");
  file.Set("/elsewhere/last.csv");
  directory.Set("");
  dialogs.AskForFile(file, 1, directory, "csv");
  EXPECT_EQ(runner.runs[3][3], "--filename=/elsewhere/last.csv");
  directory.Set("/data/");

  // Cancelled: nothing chosen, nothing said, the folder kept.
  runner.answer = Exited(1, "");
  file.Set("keep.csv");
  dialogs.AskForFile(file, 0, directory, "csv");
  EXPECT_STREQ(file.Get(), "");
  EXPECT_STREQ(directory.Get(), "/data/");
  EXPECT_TRUE(boxes.empty());

  // An answer that is no path: nothing chosen, and a message.
  runner.answer = Exited(0, "/a\n/b\n");
  file.Set("keep.csv");
  dialogs.AskForFile(file, 0, directory, "csv");
  EXPECT_STREQ(file.Get(), "");
  EXPECT_STREQ(directory.Get(), "/data/");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, DesktopDialogs::kUnusableMessage);
}

TEST_F(Dialogs, TheDesktopChoosesBetweenThePickers)
{
  const struct
  {
    bool zenity, kdialog;
    const char* desktop;
    Picker picker;
  } cases[] = {
      {true, true, "GNOME", Picker::Zenity},   {true, true, "KDE", Picker::KDialog},
      {true, true, "kde:plasma", Picker::KDialog}, {true, false, "KDE", Picker::Zenity},
      {false, true, "XFCE", Picker::KDialog},  {false, false, "KDE", Picker::None},
  };
  for (const auto& c : cases)
  {
    runner.programs.clear();
    if (c.zenity)
      runner.programs["zenity"] = "/usr/bin/zenity";
    if (c.kdialog)
      runner.programs["kdialog"] = "/usr/bin/kdialog";
    runner.environment["XDG_CURRENT_DESKTOP"] = c.desktop;
    std::string path;
    EXPECT_EQ(dialogs.FindPicker(path), c.picker) << c.desktop << c.zenity << c.kdialog;
    EXPECT_EQ(path, c.picker == Picker::None      ? ""
                    : c.picker == Picker::Zenity ? "/usr/bin/zenity"
                                                 : "/usr/bin/kdialog");
  }
}

TEST_F(Dialogs, LinksOpenWithXdgOpenAfterTheQuestion)
{
  runner.programs["xdg-open"] = "/usr/bin/xdg-open";
  EXPECT_TRUE(dialogs.OpenURL("https://example.org/a?b=c&d", "Title", nullptr, nullptr));
  ASSERT_EQ(runner.starts.size(), 1u);
  EXPECT_EQ(runner.starts[0], (Args{"/usr/bin/xdg-open", "https://example.org/a?b=c&d"}));
  EXPECT_TRUE(boxes.empty());

  // Asked first: only a yes opens.
  boxAnswer = 7;
  EXPECT_FALSE(dialogs.OpenURL("https://example.org", "Title", "Open it?", "Failed"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].type, 4);
  EXPECT_EQ(boxes[0].caption, "Title");
  EXPECT_EQ(runner.starts.size(), 1u);
  boxAnswer = 6;
  EXPECT_TRUE(dialogs.OpenURL("https://example.org", "Title", "Open it?", "Failed"));
  EXPECT_EQ(runner.starts.size(), 2u);

  // Addresses that are no address, a missing opener or one that fails: the error text.
  boxes.clear();
  for (const char* bad : {"", "--version", "https://x\n--y", "https://x\x7F"})
    EXPECT_FALSE(dialogs.OpenURL(bad, "Title", nullptr, "Failed")) << bad;
  EXPECT_EQ(runner.starts.size(), 2u);
  EXPECT_EQ(boxes.size(), 4u);
  EXPECT_FALSE(dialogs.OpenURL(std::string(3000, 'a').c_str(), "Title", nullptr, nullptr));
  runner.startWorks = false;
  boxes.clear();
  EXPECT_FALSE(dialogs.OpenURL("https://example.org", "Title", nullptr, "Failed"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Failed");
  EXPECT_EQ(boxes[0].type, 0);
  runner.programs.clear();
  runner.startWorks = true;
  EXPECT_FALSE(dialogs.OpenURL("https://example.org", "Title", nullptr, nullptr));
  EXPECT_FALSE(dialogs.OpenURL(nullptr, "Title", nullptr, "Failed"));
  EXPECT_EQ(runner.starts.size(), 3u);
}

// ---- The real runner

TEST(PosixRunner, FindsProgramsOnThePathOnly)
{
  PosixCommandRunner runner;
  const std::string sh = runner.Find("sh");
  ASSERT_FALSE(sh.empty());
  EXPECT_EQ(sh[0], '/');
  EXPECT_EQ(sh.substr(sh.size() - 3), "/sh");
  EXPECT_EQ(runner.Find("no-such-program-quarnix"), "");
  EXPECT_EQ(runner.Find("/bin/sh"), ""); // a name, not a path
  EXPECT_EQ(runner.Find(""), "");
  EXPECT_EQ(runner.Find(nullptr), "");
}

TEST(PosixRunner, ArgumentsReachTheProgramUntouched)
{
  PosixCommandRunner runner;
  const std::string printf = runner.Find("printf");
  ASSERT_FALSE(printf.empty());
  const CommandResult r =
      runner.Run({printf, "%s|", "a b", "'q'", "$(echo x)", "*", "line\nbreak", "-n"}, 1000, nullptr);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output, "a b|'q'|$(echo x)|*|line\nbreak|-n|");
  EXPECT_FALSE(r.truncated);

  const CommandResult failed = runner.Run({runner.Find("false")}, 10, nullptr);
  EXPECT_TRUE(failed.started);
  EXPECT_EQ(failed.exitCode, 1);
  const CommandResult missing = runner.Run({"/no/such/program"}, 10, nullptr);
  EXPECT_FALSE(missing.started);
  EXPECT_FALSE(runner.Run({}, 10, nullptr).started);
}

TEST(PosixRunner, TheProgramGetsNoneOfTheHostsDescriptors)
{
  // A descriptor the host left inheritable (as a display connection may be).
  const int opened = open("/dev/null", O_RDONLY);
  ASSERT_GE(opened, 0);
  const int fd = fcntl(opened, F_DUPFD, 20); // well above what ls opens for itself
  close(opened);
  ASSERT_GE(fd, 20);
  PosixCommandRunner runner;
  const CommandResult r = runner.Run({runner.Find("ls"), "/proc/self/fd"}, 10000, nullptr);
  close(fd);
  ASSERT_EQ(r.exitCode, 0);
  // ls itself opens the folder it lists: 0, 1, 2 and that one.
  std::vector<std::string> listed;
  for (size_t i = 0; i < r.output.size();)
  {
    const size_t end = r.output.find('\n', i);
    listed.push_back(r.output.substr(i, end - i));
    i = end == std::string::npos ? r.output.size() : end + 1;
  }
  EXPECT_EQ(std::count(listed.begin(), listed.end(), std::to_string(fd)), 0) << r.output;
  EXPECT_LE(listed.size(), 4u) << r.output;
}

TEST(PosixRunner, HugeOutputIsCutButDrainedToTheEnd)
{
  PosixCommandRunner runner;
  const std::string head = runner.Find("head");
  ASSERT_FALSE(head.empty());
  // A megabyte into a 100-byte limit: the program still ends (its pipe never fills up).
  const CommandResult r = runner.Run({head, "-c", "1000000", "/dev/zero"}, 100, nullptr);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.truncated);
  EXPECT_EQ(r.output, std::string(100, '\0'));
}

TEST(PosixRunner, TheWaitingHookRunsWhileTheProgramRuns)
{
  // The program ends only once the hook has run: it waits for the file the hook makes.
  char folder[] = "/tmp/qx_runner_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string flag = std::string(folder) + "/go";
  PosixCommandRunner runner;
  int calls = 0;
  const CommandResult r = runner.Run(
      {runner.Find("sh"), "-c", "while [ ! -e \"$1\" ]; do sleep 0.01; done; echo done", "sh", flag}, 100, [&] {
        if (calls++ == 0)
          std::fclose(std::fopen(flag.c_str(), "w"));
      });
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output, "done\n");
  EXPECT_GE(calls, 1);
  std::remove(flag.c_str());
  rmdir(folder);

  // Started without waiting: a program that cannot start says so.
  EXPECT_TRUE(runner.Start({runner.Find("true")}));
  EXPECT_FALSE(runner.Start({"/no/such/program"}));
  EXPECT_FALSE(runner.Start({}));
}
// ---- The chooser programs without blocking

// The real runner with PATH naming only a folder of fake programs.
class FolderRunner : public PosixCommandRunner
{
public:
  explicit FolderRunner(std::string folder) : folder_(std::move(folder)) {}
  std::string Environment(const char* name) override
  {
    const std::string n = name;
    return n == "PATH" ? folder_ : n == "HOME" ? "/home/u" : std::string();
  }

private:
  std::string folder_;
};

// A scratch folder holding a program named zenity, as the script says.
class FakeZenity : public ::testing::Test
{
protected:
  void SetUp() override
  {
    char folder[] = "/tmp/qx_zenity_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
  }
  void TearDown() override
  {
    for (const char* name : {"/zenity", "/zenity.args", "/zenity.pid"})
      std::remove((folder_ + name).c_str());
    rmdir(folder_.c_str());
  }
  void Program(const std::string& body)
  {
    const std::string path = folder_ + "/zenity";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(("#!/bin/sh\n" + body).c_str(), f);
    std::fclose(f);
    chmod(path.c_str(), 0755);
  }
  std::string Read(const char* name)
  {
    std::string text;
    if (FILE* f = std::fopen((folder_ + name).c_str(), "r"))
    {
      char chunk[256];
      size_t n;
      while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        text.append(chunk, n);
      std::fclose(f);
    }
    return text;
  }
  // Serves the request as a host's loop would: waits for its descriptor or its time.
  DesktopDialogs::FileAnswer Serve(DesktopDialogs& dialogs)
  {
    DesktopDialogs::FileAnswer answer;
    while ((answer = dialogs.StepAskForFile()).state == DesktopDialogs::FileAnswer::State::Waiting)
    {
      pollfd wait = {dialogs.Descriptor(), POLLIN, 0};
      poll(&wait, wait.fd >= 0 ? 1 : 0, dialogs.WaitMs());
    }
    return answer;
  }

  std::string folder_;
};

TEST_F(FakeZenity, AnAnswerComesThroughTheHostsLoop)
{
  Program("printf '%s\\n' \"$@\" > \"$0.args\"\necho /data/chosen\n");
  FolderRunner runner(folder_);
  DesktopDialogs dialogs(runner, nullptr);
  dialogs.BeginAskForFile("curve.csv", 1, "/data", "csv");
  EXPECT_GE(dialogs.Descriptor(), 0);
  const DesktopDialogs::FileAnswer answer = Serve(dialogs);
  EXPECT_EQ(answer.state, DesktopDialogs::FileAnswer::State::Chosen);
  EXPECT_EQ(answer.file, "/data/chosen.csv");
  EXPECT_EQ(answer.directory, "/data/");
  EXPECT_EQ(Read("/zenity.args"), "--file-selection\n--title=Save As\n--filename=/data/curve.csv\n--save\n"
                                  "--confirm-overwrite\n--file-filter=*.csv\n");
  EXPECT_EQ(dialogs.Descriptor(), -1);

  // Cancelled in the chooser, and an answer that is no path.
  Program("exit 1\n");
  dialogs.BeginAskForFile("", 0, "/data", "csv");
  EXPECT_EQ(Serve(dialogs).state, DesktopDialogs::FileAnswer::State::Cancelled);
  Program("echo relative\n");
  dialogs.BeginAskForFile("", 0, "/data", "csv");
  const DesktopDialogs::FileAnswer unusable = Serve(dialogs);
  EXPECT_EQ(unusable.state, DesktopDialogs::FileAnswer::State::Failed);
  EXPECT_STREQ(unusable.message, DesktopDialogs::kUnusableMessage);
}

TEST_F(FakeZenity, AChooserThatNeverAnswersIsCancelled)
{
  Program("echo $$ > \"$0.pid\"\nexec sleep 1000\n");
  FolderRunner runner(folder_);
  DesktopDialogs dialogs(runner, nullptr);
  dialogs.BeginAskForFile("", 0, "/data", "csv");
  // Waits until the program has said who it is (it then only sleeps).
  std::string pid;
  for (int i = 0; i < 2000 && pid.find('\n') == std::string::npos; ++i)
  {
    EXPECT_EQ(dialogs.StepAskForFile().state, DesktopDialogs::FileAnswer::State::Waiting);
    pollfd wait = {dialogs.Descriptor(), POLLIN, 0};
    poll(&wait, 1, 5);
    pid = Read("/zenity.pid");
  }
  ASSERT_NE(pid.find('\n'), std::string::npos);
  const pid_t program = static_cast<pid_t>(std::stol(pid));
  ASSERT_EQ(kill(program, 0), 0);
  dialogs.CancelAskForFile();
  EXPECT_EQ(dialogs.StepAskForFile().state, DesktopDialogs::FileAnswer::State::Cancelled);
  EXPECT_EQ(dialogs.Descriptor(), -1);
  // Killed and collected: no such process any more, not even a zombie.
  EXPECT_EQ(kill(program, 0), -1);
  EXPECT_EQ(errno, ESRCH);

  // Dropping a request that runs ends its program too.
  std::remove((folder_ + "/zenity.pid").c_str());
  const std::unique_ptr<IRunningCommand> running = runner.Launch({folder_ + "/zenity"}, 100);
  ASSERT_NE(running, nullptr);
  CommandResult result;
  EXPECT_FALSE(running->Step(result));
  running->Cancel();
  EXPECT_TRUE(running->Step(result));
  EXPECT_EQ(result.exitCode, -1);
}
} // namespace

// ---- The session bus's socket

namespace
{
// Reads from the socket until the text holds until (or the peer hangs up).
std::string ReadUntil(int fd, const std::string& until)
{
  std::string got;
  char c;
  while (got.find(until) == std::string::npos && read(fd, &c, 1) == 1)
    got.push_back(c);
  return got;
}

// The next whole message from the socket; false once the peer hung up.
bool ReadMessage(int fd, std::string& pending, bus::Message& m)
{
  char chunk[256];
  while (bus::MessageLength(pending) == 0 || pending.size() < size_t(bus::MessageLength(pending)))
  {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0)
      return false;
    pending.append(chunk, size_t(n));
  }
  const size_t length = size_t(bus::MessageLength(pending));
  EXPECT_TRUE(bus::Decode(pending.substr(0, length), m));
  pending.erase(0, length);
  return true;
}

// A listening Unix socket in a scratch folder; a bus served by a thread of its own: it
// takes the sign-in, then answers each message as the script says and logs it, until
// the client hangs up.
class SocketBus : public ::testing::Test
{
protected:
  void SetUp() override
  {
    char folder[] = "/tmp/qx_bus_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    path_ = folder_ + "/bus";
    server_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un where = {};
    where.sun_family = AF_UNIX;
    std::strcpy(where.sun_path, path_.c_str());
    ASSERT_EQ(bind(server_, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
    ASSERT_EQ(listen(server_, 4), 0);
  }
  void TearDown() override
  {
    if (peer_.joinable())
      peer_.join();
    close(server_);
    unlink(path_.c_str());
    rmdir(folder_.c_str());
  }
  void Serve(std::function<std::vector<std::string>(const bus::Message&)> script)
  {
    peer_ = std::thread([this, script] {
      const int fd = accept(server_, nullptr, nullptr);
      authLine_ = ReadUntil(fd, "\r\n");
      const std::string ok = "OK 0123456789abcdef0123456789abcdef\r\n";
      EXPECT_EQ(write(fd, ok.data(), ok.size()), ssize_t(ok.size()));
      begin_ = ReadUntil(fd, "\r\n");
      std::string pending;
      bus::Message m;
      while (ReadMessage(fd, pending, m))
      {
        received_.push_back(m);
        for (const std::string& out : script(m))
          EXPECT_EQ(write(fd, out.data(), out.size()), ssize_t(out.size()));
      }
      close(fd);
    });
  }
  bus::Endpoint Where() const { return {bus::Endpoint::Kind::Path, path_}; }

  std::string folder_, path_;
  int server_ = -1;
  std::thread peer_;
  std::string authLine_, begin_;
  std::vector<bus::Message> received_;
};

TEST_F(SocketBus, SignsInAndExchangesMessages)
{
  Serve([](const bus::Message& m) {
    return std::vector<std::string>{bustest::Reply(m.serial, "s", bustest::StringValue(":1.7"))};
  });
  PosixBusTransport transport;
  ASSERT_TRUE(transport.Open(Where()));
  // Sent before the bus took the sign-in: it waits for it.
  bus::Message call;
  call.type = bus::kMethodCall;
  call.serial = 5;
  call.member = "Hello";
  call.path = "/org/freedesktop/DBus";
  ASSERT_TRUE(transport.Send(bus::Encode(call)));
  std::string received;
  while (bus::MessageLength(received) == 0 || received.size() < size_t(bus::MessageLength(received)))
  {
    transport.Wait(1000);
    ASSERT_TRUE(transport.Receive(received));
  }
  bus::Message reply;
  ASSERT_TRUE(bus::Decode(received, reply));
  bus::Reader r(reply.body, reply.bigEndian);
  EXPECT_EQ(r.String(), ":1.7");
  EXPECT_EQ(reply.replySerial, 5u);
  transport.Close();
  peer_.join();

  // A zero byte, then EXTERNAL with the user id in hex digits of its decimal form.
  std::string hex;
  for (char c : std::to_string(getuid()))
  {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
    hex += pair;
  }
  EXPECT_EQ(authLine_, std::string(1, '\0') + "AUTH EXTERNAL " + hex + "\r\n");
  EXPECT_EQ(begin_, "BEGIN\r\n");
  ASSERT_EQ(received_.size(), 1u);
  EXPECT_EQ(received_[0].member, "Hello");

  // Nothing listens at a path that is gone; refusals and overlong paths are not tried.
  EXPECT_FALSE(transport.Open({bus::Endpoint::Kind::Path, folder_ + "/none"}));
  EXPECT_FALSE(transport.Open({bus::Endpoint::Kind::Refused, path_}));
  EXPECT_FALSE(transport.Open({bus::Endpoint::Kind::Path, "/" + std::string(200, 'a')}));
  EXPECT_EQ(transport.Descriptor(), -1);
}

TEST_F(SocketBus, ABusThatNeverAnswersEndsTheRequestAtItsTimeOut)
{
  // The connection is taken (queued by the listening socket), and nothing is ever said.
  PosixBusTransport transport;
  PortalFileChooser chooser(transport, 150);
  std::string path = "stale";
  // Far past the time-out the wait is cut short, so that a request that never ends fails
  // here rather than hanging the run.
  const auto start = std::chrono::steady_clock::now();
  const auto cutShort = [&] {
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(20))
      chooser.Cancel();
  };
  EXPECT_EQ(chooser.Ask({Where()}, 0, "", "", "csv", "", cutShort, path), PortalFileChooser::Outcome::Unavailable);
  EXPECT_EQ(path, "");
  EXPECT_NE(chooser.Trouble().find("in time"), std::string::npos) << chooser.Trouble();
  EXPECT_EQ(transport.Descriptor(), -1);
}

TEST_F(SocketBus, APortalServedThroughTheHostsLoop)
{
  const std::string handle = "/org/freedesktop/portal/desktop/request/1_42/quarnix1";
  std::atomic<bool> answer{true};
  const auto portal = [&](const bus::Message& m) -> std::vector<std::string> {
    using namespace bustest;
    if (m.member == "Hello")
      return {Reply(m.serial, "s", StringValue(":1.42"))};
    if (m.member == "GetNameOwner")
      return {Reply(m.serial, "s", StringValue(kPortalUnique))};
    if (m.member != "OpenFile")
      return {};
    std::vector<std::string> out{Reply(m.serial, "o", StringValue(handle), bus::kMethodReturn, kPortalUnique)};
    if (answer)
      out.push_back(Response(handle, 0, {"file:///home/u/chosen.csv"}));
    return out;
  };
  Serve(portal);
  PosixBusTransport transport;
  PortalFileChooser chooser(transport, 10000);
  std::string path;
  ASSERT_EQ(chooser.Start({Where()}, 0, "/home/u/", "", "csv", ""), PortalFileChooser::Outcome::Waiting);
  PortalFileChooser::Outcome outcome = PortalFileChooser::Outcome::Waiting;
  while (outcome == PortalFileChooser::Outcome::Waiting)
  {
    pollfd wait = {chooser.Descriptor(), POLLIN, 0};
    ASSERT_GE(wait.fd, 0);
    poll(&wait, 1, chooser.WaitMs());
    outcome = chooser.Step(path);
  }
  EXPECT_EQ(outcome, PortalFileChooser::Outcome::Chosen) << chooser.Trouble();
  EXPECT_EQ(path, "/home/u/chosen.csv");
  peer_.join(); // the connection was dropped: the bus saw it go

  // A chooser left open is closed when the request is cancelled.
  received_.clear();
  answer = false;
  Serve(portal);
  ASSERT_EQ(chooser.Start({Where()}, 0, "/home/u/", "", "csv", ""), PortalFileChooser::Outcome::Waiting);
  // Until the portal has taken the request, a call's answer is awaited.
  while (chooser.WaitMs() >= 0)
  {
    pollfd wait = {chooser.Descriptor(), POLLIN, 0};
    poll(&wait, 1, chooser.WaitMs());
    ASSERT_EQ(chooser.Step(path), PortalFileChooser::Outcome::Waiting) << chooser.Trouble();
  }
  chooser.Cancel();
  peer_.join();
  ASSERT_FALSE(received_.empty());
  EXPECT_EQ(received_.back().member, "Close");
  EXPECT_EQ(received_.back().path, handle);
  EXPECT_EQ(chooser.Step(path), PortalFileChooser::Outcome::Cancelled);
}
} // namespace

// ---- Against a real bus daemon

namespace
{
// A client of our own on the bus, waiting as a test may: for the portal and for others.
class BusPeer
{
public:
  bool Connect(const bus::Endpoint& where)
  {
    if (!transport_.Open(where))
      return false;
    bus::Message reply;
    if (!Call(BusCall("Hello", "", ""), reply))
      return false;
    bus::Reader r(reply.body, reply.bigEndian);
    unique = r.String();
    return !unique.empty();
  }
  static bus::Message BusCall(const char* member, const std::string& signature, const std::string& body)
  {
    bus::Message m;
    m.type = bus::kMethodCall;
    m.destination = "org.freedesktop.DBus";
    m.path = "/org/freedesktop/DBus";
    m.interface = "org.freedesktop.DBus";
    m.member = member;
    m.signature = signature;
    m.body = body;
    return m;
  }
  void Send(bus::Message m)
  {
    m.serial = ++serial_;
    EXPECT_TRUE(transport_.Send(bus::Encode(m)));
  }
  // Sends a call and waits (a bounded time) for its answer; what else comes is kept.
  bool Call(bus::Message m, bus::Message& reply)
  {
    Send(std::move(m));
    const uint32_t serial = serial_;
    std::deque<bus::Message> others;
    bool answered = false;
    while (!answered && Next(reply, 5000))
      if (reply.replySerial == serial)
        answered = true;
      else
        others.push_back(reply);
    inbox_.insert(inbox_.begin(), others.begin(), others.end());
    return answered && reply.type == bus::kMethodReturn;
  }
  // The next message, waiting at most about ms for it.
  bool Next(bus::Message& m, int ms)
  {
    if (!inbox_.empty())
    {
      m = inbox_.front();
      inbox_.pop_front();
      return true;
    }
    for (int waited = 0; waited <= ms; waited += 10)
    {
      const int64_t length = bus::MessageLength(buffer_);
      if (length > 0 && buffer_.size() >= size_t(length))
      {
        const bool read = bus::Decode(buffer_.substr(0, size_t(length)), m);
        buffer_.erase(0, size_t(length));
        return read;
      }
      transport_.Wait(10);
      if (!transport_.Receive(buffer_))
        return false;
    }
    return false;
  }

  std::string unique;

private:
  PosixBusTransport transport_;
  std::string buffer_;
  std::deque<bus::Message> inbox_;
  uint32_t serial_ = 0;
};

// dbus-daemon on a socket in a scratch folder, as a configuration of the test's own has it:
// no services it could start, every connection allowed everything.
class RealBus : public ::testing::Test
{
protected:
  void SetUp() override
  {
    const std::string daemon = runner_.Find("dbus-daemon");
    if (daemon.empty())
      QX_SKIP_UNLESS_REQUIRED("dbus-daemon is not installed");
    char folder[] = "/tmp/qx_realbus_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    where_ = {bus::Endpoint::Kind::Path, folder_ + "/bus"};
    FILE* f = std::fopen((folder_ + "/bus.conf").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f,
                 "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                 "<busconfig><type>session</type><listen>unix:path=%s</listen><auth>EXTERNAL</auth>\n"
                 "<policy context=\"default\"><allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
                 "<allow own=\"*\"/></policy>"
                 "</busconfig>\n",
                 where_.name.c_str());
    std::fclose(f);
    daemon_ = runner_.Launch({daemon, "--config-file=" + folder_ + "/bus.conf", "--nofork"}, 4096);
    ASSERT_NE(daemon_, nullptr);
    // Ready once its socket takes a connection.
    PosixBusTransport probe;
    for (int i = 0; i < 1000 && !probe.Open(where_); ++i)
      poll(nullptr, 0, 5);
    ASSERT_GE(probe.Descriptor(), 0) << "dbus-daemon did not start";
  }
  void TearDown() override
  {
    if (portal_.joinable())
      portal_.join();
    daemon_.reset(); // ends it
    for (const char* name : {"/bus", "/bus.conf"})
      std::remove((folder_ + name).c_str());
    rmdir(folder_.c_str());
  }

  PosixCommandRunner runner_;
  std::unique_ptr<IRunningCommand> daemon_;
  std::string folder_;
  bus::Endpoint where_;
  std::thread portal_;
};

TEST_F(RealBus, WithoutAPortalAnotherChooserServes)
{
  PosixBusTransport transport;
  PortalFileChooser chooser(transport, 5000);
  std::string path;
  EXPECT_EQ(chooser.Ask({where_}, 0, "", "", "csv", "", nullptr, path), PortalFileChooser::Outcome::Unavailable);
  // The bus was asked to start the portal and has none to start.
  EXPECT_NE(chooser.Trouble().find("could not start"), std::string::npos) << chooser.Trouble();
}

TEST_F(RealBus, ASignalSentStraightToUsIsNotThePortals)
{
  // The portal, on a connection of its own; and another client that sends the chooser a
  // Response of its own first (the bus delivers a signal with a destination whatever the
  // match rules say).
  std::atomic<bool> ready{false};
  portal_ = std::thread([&] {
    BusPeer portal, intruder;
    bus::Writer name;
    name.String("org.freedesktop.portal.Desktop");
    name.U32(4); // no queueing
    bus::Message reply;
    ASSERT_TRUE(portal.Connect(where_));
    ASSERT_TRUE(intruder.Connect(where_));
    ASSERT_TRUE(portal.Call(BusPeer::BusCall("RequestName", "su", name.Data()), reply));
    ready = true;
    bus::Message call;
    while (portal.Next(call, 10000) && call.member != "OpenFile")
    {
    }
    ASSERT_EQ(call.member, "OpenFile");
    const std::string handle = PortalFileChooser::RequestPath(call.sender, "quarnix1");
    auto response = [&](const char* uri) {
      bus::Message m;
      EXPECT_TRUE(bus::Decode(bustest::Response(handle, 0, {uri}, ""), m));
      return m; // its sender is set by the bus
    };
    bus::Message injected = response("file:///injected/by/another");
    injected.destination = call.sender;
    intruder.Send(injected);
    // A round trip after it: the bus has passed the intruder's signal on before this answer.
    ASSERT_TRUE(intruder.Call(BusPeer::BusCall("GetId", "", ""), reply));
    bus::Message taken;
    taken.type = bus::kMethodReturn;
    taken.replySerial = call.serial;
    taken.destination = call.sender;
    taken.signature = "o";
    taken.body = bustest::StringValue(handle);
    portal.Send(taken);
    portal.Send(response("file:///home/u/real.csv"));
  });
  for (int i = 0; i < 2000 && !ready; ++i)
    poll(nullptr, 0, 5);
  ASSERT_TRUE(ready);
  PosixBusTransport transport;
  PortalFileChooser chooser(transport, 5000);
  std::string path;
  EXPECT_EQ(chooser.Ask({where_}, 0, "/home/u/", "", "csv", "", nullptr, path), PortalFileChooser::Outcome::Chosen)
      << chooser.Trouble();
  EXPECT_EQ(path, "/home/u/real.csv");
}
} // namespace
