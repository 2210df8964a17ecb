// Where the log goes: the program's own Log.txt is made anew, a file of the user's is never
// touched (the log goes to the state folder and the standard error says where), a start in the
// home folder keeps the log in the state folder, and a write that fails is said once.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "headless_fixture.h"
#include "platform/core/log.h"
#include "platform/core/log_file.h"

namespace {

namespace fs = std::filesystem;
using platform::log_file::kFirstLine;

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Sets an environment variable (or unsets it, for nullopt) for the life of the object.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~ScopedVariable() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class LogPlaceTest : public HeadlessTest {
 protected:
  fs::path StateLog() const { return fs::path(Directory()) / "state/tokinura/Log.txt"; }

  // Starts the log, writes a line and stops; what the standard error said.
  static std::string StartWriteAndStop() {
    testing::internal::CaptureStderr();
    platform::StartLog();
    platform::LogUtf8("a line of this run");
    platform::StopLog();
    return testing::internal::GetCapturedStderr();
  }
};

TEST_F(LogPlaceTest, OwnLogIsMadeAnewWithoutAWord) {
  std::ofstream("Log.txt", std::ios::binary) << kFirstLine << "0:a line of the last run\r\n";
  std::string said = StartWriteAndStop();
  EXPECT_EQ(said, "");
  std::string log = LogText();
  EXPECT_EQ(log.rfind(kFirstLine, 0), 0u) << log;
  EXPECT_EQ(log.find("the last run"), std::string::npos) << log;
  EXPECT_NE(log.find(":a line of this run\r\n"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(StateLog()));
}

// Whatever stands in Log.txt's place that the program did not write stays byte for byte; the
// log goes to the state folder, and the standard error names both. A Log.txt that cannot be
// made anew gives the system's reason.
TEST_F(LogPlaceTest, FileOfTheUsersIsKeptAndTheLogGoesToTheStateFolder) {
  struct Case {
    const char* name;
    std::function<void()> plant;
    const char* said;
  };
  const std::string notOurs = "was not written by this program: it is left as it is";
  Case cases[] = {
      {"notes", [] { std::ofstream("Log.txt") << "my notes\n"; }, notOurs.c_str()},
      {"empty file", [] { std::ofstream("Log.txt") << ""; }, notOurs.c_str()},
      {"the first line cut short",
       [] { std::ofstream("Log.txt") << kFirstLine.substr(0, kFirstLine.size() - 1); },
       notOurs.c_str()},
      // The first line's words with another line end, or none, are the user's.
      {"the first line's words alone",
       [] { std::ofstream("Log.txt", std::ios::binary) << "0:tokinura log"; }, notOurs.c_str()},
      {"the first line's words with a line feed",
       [] { std::ofstream("Log.txt", std::ios::binary) << "0:tokinura log\n0:my line\r\n"; },
       notOurs.c_str()},
      {"the first line's words with a carriage return",
       [] { std::ofstream("Log.txt", std::ios::binary) << "0:tokinura log\r0:my line\r\n"; },
       notOurs.c_str()},
      {"the first line's words going on",
       [] { std::ofstream("Log.txt", std::ios::binary) << "0:tokinura logX\r\n0:my line\r\n"; },
       notOurs.c_str()},
      {"the first line further down",
       [] { std::ofstream("Log.txt", std::ios::binary) << "notes\r\n"
                                                       << kFirstLine; },
       notOurs.c_str()},
      {"a link to the user's file",
       [] {
         std::ofstream("notes.txt") << "kept\n";
         fs::create_symlink("notes.txt", "Log.txt");
       },
       notOurs.c_str()},
      {"a link to a log of the program's",
       [] {
         std::ofstream("old.txt", std::ios::binary) << kFirstLine;
         fs::create_symlink("old.txt", "Log.txt");
       },
       notOurs.c_str()},
      {"a pipe", [] { mkfifo("Log.txt", 0600); }, notOurs.c_str()},
      {"a folder", [] { fs::create_directories("Log.txt/inside"); }, "(Is a directory)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path here = fs::path(Directory()) / c.name;
    fs::create_directory(here);
    fs::current_path(here);
    c.plant();
    std::string before =
        fs::is_fifo("Log.txt") || fs::is_directory("Log.txt") ? "" : ReadFile("Log.txt");
    std::string link = fs::is_symlink("Log.txt") ? fs::read_symlink("Log.txt").string() : "";
    std::string said = StartWriteAndStop();
    EXPECT_EQ(fs::is_symlink("Log.txt") ? fs::read_symlink("Log.txt").string() : "", link);
    if (fs::is_regular_file("Log.txt")) {
      EXPECT_EQ(ReadFile("Log.txt"), before);
    }
    EXPECT_NE(said.find((here / "Log.txt").string() + " " + (c.said[0] == '(' ? "cannot" : "")),
              std::string::npos)
        << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_NE(said.find("the log is written to " + StateLog().string() + "\n"), std::string::npos)
        << said;
    std::string log = ReadFile(StateLog());
    EXPECT_EQ(log.rfind(kFirstLine, 0), 0u) << log;
    EXPECT_NE(log.find(":a line of this run\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find((here / "Log.txt").string()), std::string::npos) << "no word why: " << log;
    fs::current_path(Directory());
    fs::remove(StateLog());
  }
}

// The platform's calls, with something planted in Log.txt's place just before the next
// creation: a file or a link that takes the name between the look and the creation.
std::function<void()> plantBeforeCreate;

std::intptr_t CreateAfterThePlanting(int folder, platform::log_file::Error* error) {
  if (plantBeforeCreate) {
    std::function<void()> plant = std::move(plantBeforeCreate);
    plantBeforeCreate = nullptr;
    plant();
  }
  return platform::log_file::SystemCalls().create(folder, error);
}

// A file or link that takes Log.txt's name after the program looked is never written: at the
// start (where there was none, and where the program's own old log was just removed) the
// creation fails and the log goes to the state folder; during the run (the log deleted by the
// user) the line is not written, and the failure is said.
TEST_F(LogPlaceTest, FileThatTakesTheNameBeforeTheCreationIsNeverWritten) {
  namespace log_file = platform::log_file;
  log_file::Calls planting = log_file::SystemCalls();
  planting.create = CreateAfterThePlanting;
  struct Plant {
    const char* name;
    std::function<void()> plant;
  };
  const Plant plants[] = {
      {"the user's file", [] { std::ofstream("Log.txt", std::ios::binary) << "my notes\n"; }},
      {"a link to the user's file",
       [] {
         std::ofstream("notes.txt", std::ios::binary) << "my notes\n";
         fs::create_symlink("notes.txt", "Log.txt");
       }},
  };
  enum When { kStartWithNone, kStartWithOwnLog, kDuringTheRun };
  for (When when : {kStartWithNone, kStartWithOwnLog, kDuringTheRun}) {
    for (const Plant& p : plants) {
      SCOPED_TRACE(std::string(p.name) + (when == kStartWithNone     ? ", at a start with none"
                                          : when == kStartWithOwnLog ? ", at a start with a log"
                                                                     : ", during the run"));
      fs::path here = fs::path(Directory()) / ("case" + std::to_string(when)) / p.name;
      fs::create_directories(here);
      fs::current_path(here);
      if (when == kStartWithOwnLog)
        std::ofstream("Log.txt", std::ios::binary) << kFirstLine << "0:the last run\r\n";
      if (when != kDuringTheRun) plantBeforeCreate = p.plant;
      log_file::Place place = log_file::Recreate(planting);
      log_file::Problem problem;
      bool written = log_file::Append("1:a line\r\n", &problem);
      if (when == kDuringTheRun) {
        ASSERT_EQ(place.path, (here / "Log.txt").string());
        fs::remove("Log.txt");
        plantBeforeCreate = p.plant;
        written = log_file::Append("2:a line after the deletion\r\n", &problem);
        EXPECT_FALSE(written);
        EXPECT_EQ(problem.path, (here / "Log.txt").string());
        EXPECT_EQ(problem.why, "File exists");
      } else {
        EXPECT_TRUE(written);
        EXPECT_EQ(place.path, StateLog().string());
        ASSERT_EQ(place.passedOver.size(), 1u);
        EXPECT_EQ(place.passedOver[0].path, (here / "Log.txt").string());
        EXPECT_EQ(place.passedOver[0].why, "File exists");
        EXPECT_EQ(ReadFile(StateLog()), std::string(kFirstLine) + "1:a line\r\n");
      }
      log_file::Close();
      EXPECT_FALSE(plantBeforeCreate) << "no creation was tried";
      EXPECT_EQ(ReadFile("Log.txt"), "my notes\n");
      EXPECT_EQ(fs::is_symlink("Log.txt"), p.name[0] == 'a');
      fs::current_path(Directory());
      fs::remove(StateLog());
    }
  }
}

// Menus, launchers and file managers start programs in the home folder: the log goes to the
// state folder (XDG_STATE_HOME, by default ~/.local/state), made for the user alone, and the
// home folder keeps no Log.txt of the program's; a Log.txt of the user's there is not looked at.
TEST_F(LogPlaceTest, StartInTheHomeFolderKeepsTheLogInTheStateFolder) {
  fs::path home = fs::path(Directory()) / "home";
  struct Case {
    std::optional<std::string> stateHome;
    fs::path log;
  };
  for (const Case& c :
       {Case{std::nullopt, home / ".local/state/tokinura/Log.txt"},
        Case{Directory() + "/xdg", fs::path(Directory()) / "xdg/tokinura/Log.txt"}}) {
    SCOPED_TRACE(c.log);
    fs::create_directories(home);
    ScopedVariable homeVariable("HOME", home.string());
    ScopedVariable stateVariable("XDG_STATE_HOME", c.stateHome);
    fs::current_path(home);
    std::ofstream("Log.txt") << "my notes\n";
    std::string said = StartWriteAndStop();
    EXPECT_EQ(said, "");
    EXPECT_EQ(ReadFile(home / "Log.txt"), "my notes\n");
    std::string log = ReadFile(c.log);
    EXPECT_EQ(log.rfind(kFirstLine, 0), 0u) << log;
    EXPECT_NE(log.find(":a line of this run\r\n"), std::string::npos) << log;
    struct stat info {};
    ASSERT_EQ(stat(c.log.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(c.log.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0077, 0u);
    fs::current_path(Directory());
    fs::remove_all(home);
  }
}

// The state folder is the user's own: a link in its place, or a folder open to others that is
// not the program's to tighten, is not written into.
TEST_F(LogPlaceTest, StateFolderThatIsALinkIsNotWrittenInto) {
  std::ofstream("Log.txt") << "my notes\n";
  fs::create_directories("elsewhere");
  fs::create_directories("state");
  fs::create_directory_symlink("../elsewhere", "state/tokinura");
  std::string said = StartWriteAndStop();
  EXPECT_NE(said.find("no log is kept"), std::string::npos) << said;
  EXPECT_TRUE(fs::is_empty("elsewhere"));
  EXPECT_EQ(ReadFile("Log.txt"), "my notes\n");
}

// The messages follow the locale of messages, as --help does.
TEST_F(LogPlaceTest, MessagesAreJapaneseUnderAJapaneseLocale) {
  struct Case {
    std::optional<std::string> all, messages, lang;
    bool japanese;
  };
  std::ofstream("Log.txt") << "my notes\n";
  for (const Case& c :
       {Case{std::nullopt, std::nullopt, "ja_JP.UTF-8", true},
        Case{std::nullopt, "ja_JP.UTF-8", "C", true}, Case{"ja_JP.UTF-8", "C", "C", true},
        Case{"C", std::nullopt, "ja_JP.UTF-8", false}, Case{std::nullopt, std::nullopt, "ja", true},
        Case{std::nullopt, std::nullopt, "jam_XX", false}}) {
    ScopedVariable all("LC_ALL", c.all);
    ScopedVariable messages("LC_MESSAGES", c.messages);
    ScopedVariable lang("LANG", c.lang);
    std::string said = StartWriteAndStop();
    SCOPED_TRACE(said);
    EXPECT_EQ(said.find("はこのプログラムが書いたファイルではないので、そのままにします") !=
                  std::string::npos,
              c.japanese);
    EXPECT_EQ(said.find("ログは " + StateLog().string() + " に書き出します") != std::string::npos,
              c.japanese);
    EXPECT_EQ(said.find("the log is written to") != std::string::npos, !c.japanese);
  }
}

// A write that fails after the start (the disk full, the file replaced by the user's own) is
// said once, with its reason, however many lines follow; the user's file stays as it is.
TEST_F(LogPlaceTest, WriteThatFailsLaterIsSaidOnce) {
  struct Case {
    const char* name;
    std::function<void()> fail;
    const char* said;
  };
  Case cases[] = {
      {"a full disk",
       [] {
         rlimit full{static_cast<rlim_t>(fs::file_size("Log.txt")),
                     static_cast<rlim_t>(fs::file_size("Log.txt"))};
         signal(SIGXFSZ, SIG_IGN);
         setrlimit(RLIMIT_FSIZE, &full);
       },
       "cannot be written to"},
      {"the user's file in its place",
       [] {
         unlink("Log.txt");
         std::ofstream("Log.txt") << "my notes\n";
       },
       "was replaced by a file this program did not write"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChildRun run = RunInChild([&] {
      platform::StartLog();
      c.fail();
      for (int i = 0; i < 5; ++i) platform::LogUtf8("a line that does not fit");
      platform::StopLog();
    });
    ASSERT_TRUE(run.succeeded);
    const std::string& said = run.said;
    EXPECT_EQ(Count(said, c.said), 1) << said;
    EXPECT_EQ(Count(said, "\n"), 1) << said;
    EXPECT_NE(said.find(Directory() + "/Log.txt"), std::string::npos) << said;
    if (c.name[0] == 'a') {
      EXPECT_NE(said.find("(File too large)"), std::string::npos) << said;
      EXPECT_EQ(LogText(), kFirstLine);
    } else {
      EXPECT_EQ(LogText(), "my notes\n");
    }
    unlink("Log.txt");
  }
}

}  // namespace
