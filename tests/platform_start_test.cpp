// What the platform does as it starts and runs beside other copies: the log file, the font
// face, and a start that cannot be made.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "headless_fixture.h"
#include "platform/core/log.h"
#include "platform/core/log_file.h"

namespace {

namespace fs = std::filesystem;

class PlatformStartTest : public HeadlessTest {};

// A second copy started in the same folder deletes and recreates Log.txt; the first copy's
// later lines go into the new file, never through a link planted in its place.
TEST_F(PlatformStartTest, LogLinesGoToTheLogFileOfTheMoment) {
  StartPlatform();
  ASSERT_EQ(unlink("Log.txt"), 0);
  std::ofstream("Log.txt", std::ios::binary)
      << platform::log_file::kFirstLine << "0:the second copy\r\n";
  platform::Log("after the second start\n");
  EXPECT_NE(LogText().find("0:the second copy\r\n"), std::string::npos);
  EXPECT_NE(LogText().find(":after the second start\r\n"), std::string::npos) << LogText();

  ASSERT_EQ(unlink("Log.txt"), 0);
  fs::create_symlink("elsewhere.txt", "Log.txt");
  platform::Log("not through a link");
  EXPECT_FALSE(fs::exists("elsewhere.txt"));

  fs::remove("Log.txt");
  platform::Shutdown();
  EXPECT_NE(LogText().find(":shutdown\r\n"), std::string::npos) << LogText();
}

TEST_F(PlatformStartTest, FolderThatCannotBeWrittenKeepsNoLogAndSaysSoOnce) {
  std::ofstream("not a folder") << "";
  setenv("XDG_STATE_HOME", (Directory() + "/not a folder").c_str(), 1);  // nor can the state folder
  fs::create_directory("gone");
  fs::current_path("gone");
  fs::remove("../gone");  // no file can be made in a folder that is gone
  testing::internal::CaptureStderr();
  StartPlatform();
  platform::Log("a line");
  platform::Shutdown();
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("no log is kept"), std::string::npos) << said;
  EXPECT_EQ(said.find("no log is kept"), said.rfind("no log is kept"));
  fs::current_path("..");
}

// A FIFO standing in Log.txt's place is passed over: no line waits for a reader, none goes into
// the pipe of one that listens, and the program ends.
TEST_F(PlatformStartTest, FifoInTheLogFilesPlaceNeitherBlocksNorIsWritten) {
  StartPlatform();
  ASSERT_EQ(unlink("Log.txt"), 0);
  ASSERT_EQ(mkfifo("Log.txt", 0644), 0);
  for (bool listening : {false, true}) {
    int reader = listening ? open("Log.txt", O_RDONLY | O_NONBLOCK) : -1;
    pid_t child = fork();
    if (child == 0) {
      alarm(5);  // a blocked open ends the child by the signal
      platform::Log("into the pipe?");
      platform::Shutdown();
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (listening ? "with" : "without") << " a reader, the log line blocked";
    if (reader >= 0) {
      char buffer[64];
      EXPECT_LE(read(reader, buffer, sizeof buffer), 0) << "a line went into the pipe";
      close(reader);
    }
  }
  unlink("Log.txt");
}

// Where the old Log.txt cannot be removed, the message names why, not the refusal to create a
// second file of the name.
TEST_F(PlatformStartTest, LogThatCannotBeMadeAnewSaysTheRealReason) {
  struct Case {
    const char* name;
    const char* reason;
  };
  std::ofstream("not a folder") << "";
  setenv("XDG_STATE_HOME", (Directory() + "/not a folder").c_str(), 1);  // nor can the state folder
  for (Case c : {Case{"a folder named Log.txt", "Is a directory"},
                 Case{"an old Log.txt in a folder that cannot be written", "Permission denied"},
                 Case{"a full disk", "File too large"}}) {
    fs::create_directory(c.name);
    fs::current_path(c.name);
    if (std::string(c.reason) == "Is a directory") {
      fs::create_directories("Log.txt/inside");
    } else if (std::string(c.reason) == "File too large") {
      // No byte more fits: the new file's first line cannot be written.
    } else {
      std::ofstream("Log.txt") << "0:the old log\r\n";
      chmod(".", 0555);
    }
    ChildRun run = RunInChild([&] {
      // Permissions do not bind root: the start runs as nobody.
      if (getuid() == 0 && c.reason[0] == 'P' && setuid(65534) != 0) _exit(2);
      if (c.reason[0] == 'F') {
        rlimit full{0, 0};
        signal(SIGXFSZ, SIG_IGN);
        if (setrlimit(RLIMIT_FSIZE, &full) != 0) _exit(2);
      }
      platform::StartLog();
    });
    fs::current_path("..");
    chmod(c.name, 0755);
    ASSERT_TRUE(run.succeeded) << c.name;
    const std::string& said = run.said;
    EXPECT_NE(said.find(c.reason), std::string::npos) << c.name << ": " << said;
    EXPECT_NE(said.find("no log is kept"), std::string::npos) << c.name << ": " << said;
    if (c.reason[0] == 'F') {
      EXPECT_FALSE(fs::exists(fs::path(c.name) / "Log.txt")) << "an empty log is left";
    }
  }
}

// With no thread to spare, the start fails with -1 and says why, instead of ending the process.
TEST_F(PlatformStartTest, WorkerThreadThatCannotStartFailsTheStartCleanly) {
  chmod(".", 0777);
  pid_t child = fork();
  if (child == 0) {
    rlimit none{0, 0};
    setrlimit(RLIMIT_NPROC, &none);
    if (getuid() == 0 && setuid(65534) != 0) _exit(2);  // the limit does not bind root
    _exit(platform::Init() == -1 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "the start ended the process";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(LogText().find("thread cannot be started"), std::string::npos) << LogText();
}

// A real backend writes the environment before the window system starts, and setenv races
// with any thread that reads the environment (the font loader's fontconfig does): no thread of
// the platform's own runs then. The face loads alongside the window system's start, and is
// loaded all the same.
TEST_F(PlatformStartTest, NoThreadOfThePlatformRunsWhileTheEnvironmentIsWritten) {
  StartPlatform();
  EXPECT_FALSE(platform::headless::ThreadRanWhileEnvironmentWritten());
  EXPECT_TRUE(platform::headless::ThreadRanDuringOpen()) << "the face loads while it opens";
  EXPECT_GT(platform::TextWidth("1", 1), 0) << "the face was loaded";
}

// A proportional Japanese face that fontconfig likes best fails the width check; the next face
// that passes it draws the text.
TEST_F(PlatformStartTest, ProportionalBestMatchGivesWayToAFixedPitchFace) {
  std::ofstream("fonts.conf") << R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <match target="pattern">
    <edit name="family" mode="prepend" binding="strong"><string>IPAPGothic</string></edit>
  </match>
</fontconfig>
)";
  const char* saved = std::getenv("FONTCONFIG_FILE");
  std::string previous = saved ? saved : "";
  setenv("FONTCONFIG_FILE", (fs::current_path() / "fonts.conf").c_str(), 1);
  StartPlatform();
  if (previous.empty())
    unsetenv("FONTCONFIG_FILE");
  else
    setenv("FONTCONFIG_FILE", previous.c_str(), 1);
  std::string log = LogText();
  EXPECT_NE(log.find("passed over /usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("font: /"), std::string::npos) << log;
  platform::SetFontSize(32);
  EXPECT_EQ(platform::TextWidth("0\x82\xa0", 3), 48);
  platform::Clear();
  platform::DrawText(0, 0, "\x82\xa0", platform::MakeColor(255, 255, 255), 0);
  EXPECT_GT(CountPixels(platform::headless::BackPixels(), 0, 0, 31, 31, kWhite), 50);
}

}  // namespace
