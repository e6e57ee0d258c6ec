#include "graphics/DesktopDialogs.h"
#include "graphics/PortalFileChooser.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
using Args = std::vector<std::string>;
using Answer = DesktopDialogs::Answer;
using Picker = DesktopDialogs::Picker;

// Programs found by name, one scripted answer for every run, and a log of what was run.
class FakeRunner : public ICommandRunner
{
public:
  std::string Find(const char* program) override
  {
    auto it = programs.find(program);
    return it == programs.end() ? std::string() : it->second;
  }
  CommandResult Run(const Args& argv, size_t limit, const std::function<void()>& whileWaiting) override
  {
    runs.push_back(argv);
    limits.push_back(limit);
    if (whileWaiting)
      whileWaiting();
    return answer;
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

TEST(DesktopDialogAnswers, Utf8AndDefaultExtensions)
{
  const struct
  {
    std::string bytes;
    bool valid;
  } utf8[] = {
      {"plain", true},           {"\xC3\xA9", true},         {"\xE2\x82\xAC", true},     {"\xF0\x9F\x98\x80", true},
      {"\xC3", false},           {"\xE2\x82", false},        {"\x80", false},            {"\xC1\xBF", false},
      {"\xE0\x9F\xBF", false},   {"\xF4\x90\x80\x80", false}, {"\xED\xBF\xBF", false},   {"\xFF", false},
  };
  for (const auto& c : utf8)
    EXPECT_EQ(DesktopDialogs::ValidUtf8(c.bytes), c.valid) << c.bytes;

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
} // namespace

// ---- The session bus's socket

namespace
{
TEST(PosixBus, SocketsNamedByBusAddresses)
{
  const struct
  {
    const char* address;
    bool found;
    const char* name;
    bool abstract;
  } cases[] = {
      {"unix:path=/run/user/1000/bus", true, "/run/user/1000/bus", false},
      {"unix:abstract=/tmp/dbus-abc,guid=0123", true, "/tmp/dbus-abc", true},
      {"unix:guid=1,path=/a%20b", true, "/a b", false},
      {"tcp:host=localhost,port=1;unix:path=/second", true, "/second", false},
      {"unix:path=/bad%2;unix:path=/good", true, "/good", false},
      {"unix:runtime=yes", false, "", false},
      {"unix:path=", false, "", false},
      {"", false, "", false},
  };
  for (const auto& c : cases)
  {
    std::string name = "stale";
    bool abstract = false;
    EXPECT_EQ(PosixBusTransport::SocketOf(c.address, name, abstract), c.found) << c.address;
    EXPECT_EQ(name, c.name) << c.address;
    EXPECT_EQ(abstract, c.abstract) << c.address;
  }
}

// Reads from the socket until the text holds until (or the peer hangs up).
std::string ReadUntil(int fd, const std::string& until)
{
  std::string got;
  char c;
  while (got.find(until) == std::string::npos && read(fd, &c, 1) == 1)
    got.push_back(c);
  return got;
}

TEST(PosixBus, SignsInAndExchangesMessages)
{
  char folder[] = "/tmp/qx_bus_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string socketPath = std::string(folder) + "/bus";
  const int server = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un where = {};
  where.sun_family = AF_UNIX;
  std::strcpy(where.sun_path, socketPath.c_str());
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
  ASSERT_EQ(listen(server, 1), 0);

  // The bus: checks the sign-in, then answers one Hello and hangs up.
  std::string authLine, begin;
  bus::Message hello;
  std::thread peer([&] {
    const int fd = accept(server, nullptr, nullptr);
    authLine = ReadUntil(fd, "\r\n");
    const std::string ok = "OK 0123456789abcdef0123456789abcdef\r\n";
    EXPECT_EQ(write(fd, ok.data(), ok.size()), ssize_t(ok.size()));
    begin = ReadUntil(fd, "\r\n");
    std::string bytes;
    char chunk[256];
    while (bus::MessageLength(bytes) == 0 || bytes.size() < size_t(bus::MessageLength(bytes)))
    {
      const ssize_t n = read(fd, chunk, sizeof chunk);
      if (n <= 0)
        break;
      bytes.append(chunk, size_t(n));
    }
    EXPECT_TRUE(bus::Decode(bytes, hello));
    bus::Writer body;
    body.String(":1.7");
    bus::Message reply;
    reply.type = bus::kMethodReturn;
    reply.serial = 1;
    reply.replySerial = hello.serial;
    reply.signature = "s";
    reply.body = body.Data();
    const std::string out = bus::Encode(reply);
    EXPECT_EQ(write(fd, out.data(), out.size()), ssize_t(out.size()));
    close(fd);
  });

  PosixBusTransport transport;
  ASSERT_TRUE(transport.Open("unix:path=" + socketPath + ",guid=1", nullptr));
  bus::Message call;
  call.type = bus::kMethodCall;
  call.serial = 5;
  call.member = "Hello";
  call.path = "/org/freedesktop/DBus";
  ASSERT_TRUE(transport.Send(bus::Encode(call)));
  std::string received;
  while (bus::MessageLength(received) == 0 || received.size() < size_t(bus::MessageLength(received)))
    if (!transport.Receive(received, nullptr))
      break;
  bus::Message reply;
  ASSERT_TRUE(bus::Decode(received, reply));
  bus::Reader r(reply.body, reply.bigEndian);
  EXPECT_EQ(r.String(), ":1.7");
  EXPECT_EQ(reply.replySerial, 5u);
  // Hung up: the next receive says so.
  std::string more;
  bool open = true;
  for (int i = 0; i < 1000 && open && more.empty(); ++i)
    open = transport.Receive(more, nullptr);
  EXPECT_FALSE(open);
  peer.join();

  // A zero byte, then EXTERNAL with the user id in hex digits of its decimal form.
  std::string hex;
  for (char c : std::to_string(getuid()))
  {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
    hex += pair;
  }
  EXPECT_EQ(authLine, std::string(1, '\0') + "AUTH EXTERNAL " + hex + "\r\n");
  EXPECT_EQ(begin, "BEGIN\r\n");
  EXPECT_EQ(hello.member, "Hello");
  close(server);
  unlink(socketPath.c_str());
  rmdir(folder);
  // Nothing listens there any more.
  EXPECT_FALSE(transport.Open("unix:path=" + socketPath, nullptr));
  EXPECT_FALSE(transport.Open("tcp:host=x", nullptr));
}
} // namespace
