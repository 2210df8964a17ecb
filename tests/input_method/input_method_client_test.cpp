// The program's input context client driven headless through a scripted framework module
// (fake_framework_module.cpp, loaded as tokinura-fcitx.so from beside this test): the order in
// which keys and reports reach the program, when a framework counts as stalled, what is closed
// when the client moves on, and which modules the loader refuses.
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/input_dispatch.h"
#include "platform/linux/input_method/input_context.h"
#include "platform/linux/input_method/key_queue.h"
#include "platform/linux/modules/module_loader.h"
#include "tests/headless_fixture.h"
#include "tests/input_method/fake_framework.h"

namespace ic = platform::input_context;

namespace {

std::vector<std::string> received;  // the keys and characters that reached the program, in order

std::string ProgramFolder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

constexpr unsigned kBackSpaceKeysym = 0xff08;
constexpr unsigned kBackSpaceKeycode = 22;
constexpr unsigned kXKeycode = 53;

class InputMethodClientTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    // The desktop names Fcitx; no IBus daemon is listed for this display.
    setenv("XMODIFIERS", "@im=fcitx", 1);
    unsetenv("IBUS_ADDRESS");
    setenv("IBUS_ADDRESS_FILE", "/nonexistent/tokinura-ibus-address", 1);
    unsetenv("DISPLAY");
    received.clear();
    platform::SetWindowHooks({
        .keyDown = [](int key, int) { received.push_back("down " + std::to_string(key)); },
        .character = [](int code, int) { received.push_back("char " + std::to_string(code)); },
        .ime =
            [](const platform::ImeEvent& event) {
              if (event.kind == platform::ImeEvent::kEndComposition)
                received.push_back("composition ends");
            },
    });
    StartPlatform();
    ASSERT_TRUE(ic::Connect());
    void* module = dlopen((ProgramFolder() + "/tokinura-fcitx.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr) << "the scripted module was not the one loaded";
    auto find = reinterpret_cast<FakeFramework* (*)()>(dlsym(module, "fake_framework"));
    ASSERT_NE(find, nullptr);
    fake = find();
    dlclose(module);
  }

  void TearDown() override {
    ic::Close();
    FakeFramework fresh;
    fresh.host = fake->host;
    *fake = std::move(fresh);
    HeadlessTest::TearDown();
  }

  // The fake answers the attempt made in SetUp, and the window has the focus.
  void MakeReady() {
    fake->script.push_back([](const ic::FrameworkHost& host) { host.connected(true); });
    ic::Pump();
    ASSERT_TRUE(ic::Ready());
    ic::SetFocus(true);
  }

  // A key as the window sends it: to the context, with SDL's event for it held.
  int Send(unsigned keysym, unsigned keycode, int scanCode, const std::string& text) {
    ic::SendKey({.keysym = keysym, .keycode = keycode}, text);
    // A letter's virtual-key code as Windows names it, so that the program can tell the keys.
    int virtualKey = keysym >= 'a' && keysym <= 'z' ? static_cast<int>(keysym) - 'a' + 'A' : 0;
    platform::InputEvent event{
        .kind = platform::InputEvent::kKeyDown, .key = scanCode, .virtualKey = virtualKey};
    EXPECT_TRUE(ic::HoldForLastKey(event));
    return fake->keySerials.empty() ? 0 : fake->keySerials.back();
  }

  FakeFramework* fake = nullptr;
};

TEST_F(InputMethodClientTest, CommitsAndAnsweredKeysReachTheProgramInTheOrderTyped) {
  MakeReady();
  received.clear();
  // Backspace, left to the program, then x, which the engine takes and commits.
  int backspace = Send(kBackSpaceKeysym, kBackSpaceKeycode, platform::key::kBackspace, "");
  int x = Send('x', kXKeycode, platform::key::kX, "x");
  fake->script.push_back([backspace, x](const ic::FrameworkHost& host) {
    host.keyAnswered(backspace, false);
    host.commit("x");
    host.keyAnswered(x, true);
  });
  ic::Pump();
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received.front(), "down 8") << "the Backspace typed first must act first";
  EXPECT_EQ(received.back(), "char 120");
  EXPECT_EQ(std::count(received.begin(), received.end(), "char 120"), 1);
}

// Keys held for a screen reader wait in the same queue: one it consumed does nothing, with the
// text the window typed for it; one it left goes on to the framework under its serial, whose
// answer decides, and types after the keys before it.
TEST_F(InputMethodClientTest, AKeyTheScreenReaderLeftGoesToTheFrameworkAndOneItTookDoesNothing) {
  namespace kq = ic::key_queue;
  using platform::InputEvent;
  MakeReady();
  received.clear();
  const int taken = kq::Push(false, "");
  EXPECT_TRUE(ic::HoldForLastKey({.kind = InputEvent::kKeyDown, .key = platform::key::kX}));
  EXPECT_TRUE(kq::HoldWithLastKey({.kind = InputEvent::kText, .text = "x"}));
  const int left = kq::Push(false, "");
  EXPECT_TRUE(ic::HoldForLastKey({.kind = InputEvent::kKeyDown, .key = platform::key::kBackspace}));
  kq::Answer(taken, true);
  ASSERT_TRUE(
      ic::SendHeldKey({.keysym = kBackSpaceKeysym, .keycode = kBackSpaceKeycode}, "", left));
  ASSERT_FALSE(fake->keySerials.empty());
  EXPECT_EQ(fake->keySerials.back(), left) << "the framework answers under the key's own serial";
  ic::Pump();
  EXPECT_TRUE(received.empty()) << "the key left by the screen reader waits for the framework";
  fake->script.push_back([left](const ic::FrameworkHost& host) { host.keyAnswered(left, false); });
  ic::Pump();
  const std::vector<std::string> expected = {"down 8", "char 8"};  // Backspace alone
  EXPECT_EQ(received, expected);
}

TEST_F(InputMethodClientTest, AFrameworkWorkingThroughABacklogIsNotTakenForStalled) {
  MakeReady();
  std::vector<int> keys;
  for (int i = 0; i < 3; ++i) keys.push_back(Send('a', 38, platform::key::kA, "a"));
  // It answers a key now and then, but the last keys wait longer than the deadline since they
  // were sent.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  fake->script.push_back(
      [&keys](const ic::FrameworkHost& host) { host.keyAnswered(keys[0], true); });
  ic::Pump();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ic::Pump();
  EXPECT_TRUE(ic::Ready()) << "a framework that answered 1.5 s ago is alive";
  EXPECT_EQ(fake->closes, 0);
  fake->script.push_back([&keys](const ic::FrameworkHost& host) {
    host.keyAnswered(keys[1], true);
    host.keyAnswered(keys[2], true);
  });
  ic::Pump();
  EXPECT_TRUE(ic::Ready());
}

TEST_F(InputMethodClientTest, AfterAStallTheFreshContextGetsTheInputMethodTheUserHad) {
  MakeReady();
  fake->script.push_back([](const ic::FrameworkHost& host) { host.fcitxInputMethod("mozc"); });
  ic::Pump();
  received.clear();
  Send('a', 38, platform::key::kA, "a");
  // Nothing more is heard: the context is abandoned, the key types as without an input method.
  std::this_thread::sleep_for(std::chrono::milliseconds(2300));
  ic::Pump();
  EXPECT_EQ(fake->closes, 1);
  EXPECT_EQ(fake->connects, 2) << "a fresh context is asked for";
  EXPECT_NE(std::find(received.begin(), received.end(), "char 97"), received.end());
  fake->calls.clear();
  fake->script.push_back([](const ic::FrameworkHost& host) { host.connected(true); });
  ic::Pump();
  ASSERT_TRUE(ic::Ready());
  EXPECT_EQ(fake->restored, std::vector<std::string>{"mozc"});
  // Given before the focus: the framework switches the context that has it.
  EXPECT_EQ(fake->calls, (std::vector<std::string>{"restore mozc", "focus-in"}));
}

TEST_F(InputMethodClientTest, AnAttemptThatFindsNoContextIsClosedWhenTheClientMovesOn) {
  fake->script.push_back([](const ic::FrameworkHost& host) { host.connected(false); });
  ic::Pump();
  EXPECT_FALSE(ic::Ready());
  EXPECT_EQ(fake->closes, 1) << "its connection, subscriptions and handlers must go";
  EXPECT_FALSE(fake->open);
  // Whatever that framework does later, the client no longer listens for it.
  EXPECT_STREQ(ic::FrameworkName(), "");
}

TEST_F(InputMethodClientTest, AKeyAnsweredAfterItsContextWasAbandonedTypesOnce) {
  MakeReady();
  received.clear();
  int key = Send('a', 38, platform::key::kA, "a");
  std::this_thread::sleep_for(std::chrono::milliseconds(2300));
  ic::Pump();  // abandoned: the key types as without an input method
  ASSERT_FALSE(ic::Ready());
  EXPECT_EQ(std::count(received.begin(), received.end(), "char 97"), 1);
  // A module that answered anyway would be heard by a fresh attempt's queue: nothing happens.
  fake->script.push_back([key](const ic::FrameworkHost& host) {
    host.connected(true);
    host.keyAnswered(key, false);
  });
  ic::Pump();
  EXPECT_EQ(std::count(received.begin(), received.end(), "char 97"), 1);
}

// A report goes out after every key answered before it came and before the first key still
// waiting, the key it came of; so also when that key is then left to the program, by the
// framework or by its stall.
struct ReportOrderCase {
  const char* name;
  bool stalls;                     // else the framework answers the key: left to the program
  std::vector<std::string> after;  // what reaches the program once the waiting key is left
};

void PrintTo(const ReportOrderCase& c, std::ostream* out) {
  *out << c.name;
}

class ReportOrderTest : public InputMethodClientTest,
                        public ::testing::WithParamInterface<ReportOrderCase> {};

TEST_P(ReportOrderTest, AReportGoesBetweenTheKeysAnsweredBeforeItAndTheKeyStillWaiting) {
  MakeReady();
  received.clear();
  int z = Send('z', 52, platform::key::kZ, "z");
  int a = Send('a', 38, platform::key::kA, "a");
  fake->script.push_back([z](const ic::FrameworkHost& host) {
    host.keyAnswered(z, false);
    host.fcitxPreedit({{"か", platform::ime::kFcitxUnderline}}, 3);
    host.commit("x");
  });
  ic::Pump();
  std::vector<std::string> expected = {"down 90", "char 122", "char 120"};
  EXPECT_EQ(received, expected)
      << "the commit goes after z, answered, and before a, which still waits";
  if (GetParam().stalls) {
    // The framework says nothing more: the context is abandoned once the deadline has passed.
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ic::Ready() && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ic::Pump();
    }
    ASSERT_FALSE(ic::Ready()) << "the stalled context was kept";
  } else {
    fake->script.push_back([a](const ic::FrameworkHost& host) { host.keyAnswered(a, false); });
    ic::Pump();
  }
  expected.insert(expected.end(), GetParam().after.begin(), GetParam().after.end());
  EXPECT_EQ(received, expected);
}

INSTANTIATE_TEST_SUITE_P(
    LeftKeys, ReportOrderTest,
    ::testing::Values(ReportOrderCase{"answered", false, {"down 65", "char 97"}},
                      // The context's end closes the composition before the key types.
                      ReportOrderCase{"stalled", true, {"composition ends", "down 65", "char 97"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A release goes to the window even where the framework took it: else the key stays held.
TEST_F(InputMethodClientTest, AReleaseTheFrameworkTookStillLetsTheKeyGo) {
  MakeReady();
  received.clear();
  int press = Send('a', 38, platform::key::kA, "a");
  fake->script.push_back(
      [press](const ic::FrameworkHost& host) { host.keyAnswered(press, false); });
  ic::Pump();
  ASSERT_EQ(platform::KeyState(platform::key::kA), 1);
  ic::SendKey({.keysym = 'a', .keycode = 38, .release = true}, "a");
  ASSERT_TRUE(ic::HoldForLastKey({.kind = platform::InputEvent::kKeyUp, .key = platform::key::kA}));
  int release = fake->keySerials.back();
  fake->script.push_back(
      [release](const ic::FrameworkHost& host) { host.keyAnswered(release, true); });
  ic::Pump();
  EXPECT_EQ(platform::KeyState(platform::key::kA), 0) << "the key is left held";
  EXPECT_EQ(received, (std::vector<std::string>{"down 65", "char 97"}))
      << "a release typed something";
}

// Which framework is asked, from what the desktop names: Fcitx5 only where an input method
// variable names it, and then first; IBus wherever its daemon is listed for the display, after
// a Fcitx5 that gives no context. Both are the scripted module (tokinura-fcitx.so and
// tokinura-ibus.so beside this test).
class FrameworkChoiceTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    unsetenv("DISPLAY");
    setenv("IBUS_ADDRESS_FILE", "/nonexistent/tokinura-ibus-address", 1);
    StartPlatform();
    fcitx = Find("tokinura-fcitx.so");
    ibus = Find("tokinura-ibus.so");
  }
  void TearDown() override {
    ic::Close();
    for (const char* variable : kVariables) unsetenv(variable);
    unsetenv("IBUS_ADDRESS");
    HeadlessTest::TearDown();
  }
  static FakeFramework* Find(const char* file) {
    // The same file as the loader opens: the same module.
    void* module = dlopen((ProgramFolder() + "/" + file).c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(module, nullptr) << dlerror();
    auto find = reinterpret_cast<FakeFramework* (*)()>(dlsym(module, "fake_framework"));
    EXPECT_NE(find, nullptr);
    return find != nullptr ? find() : nullptr;
  }
  static constexpr const char* kVariables[] = {"XMODIFIERS", "GTK_IM_MODULE", "QT_IM_MODULE"};
  FakeFramework* fcitx = nullptr;
  FakeFramework* ibus = nullptr;
};

TEST_F(FrameworkChoiceTest, FcitxOnlyWhereTheDesktopNamesItIBusWhereverItsDaemonIsListed) {
  ASSERT_NE(fcitx, nullptr);
  ASSERT_NE(ibus, nullptr);
  struct Case {
    const char* variables[3];  // XMODIFIERS, GTK_IM_MODULE, QT_IM_MODULE; null: unset
    bool ibusListed;
    bool fcitxFindsContext;
    const char* asked;  // the frameworks asked for a context, in order
    const char* kept;   // the one whose attempt goes on, "" for none
  };
  const Case cases[] = {
      {{"@im=fcitx", nullptr, nullptr}, true, true, "fcitx", "Fake"},
      {{nullptr, "fcitx", nullptr}, true, true, "fcitx", "Fake"},
      {{nullptr, nullptr, "fcitx5"}, true, true, "fcitx", "Fake"},
      {{"@im=ibus", "ibus", "ibus"}, true, true, "ibus", "FakeIBus"},
      {{nullptr, nullptr, nullptr}, true, true, "ibus", "FakeIBus"},
      {{"@im=none", "xim", "xim"}, true, true, "ibus", "FakeIBus"},
      {{"@im=fcitx", nullptr, nullptr}, true, false, "fcitx ibus", "FakeIBus"},
      {{"@im=fcitx", nullptr, nullptr}, false, false, "fcitx", ""},
      {{"@im=ibus", "ibus", nullptr}, false, true, "", ""},
      {{nullptr, nullptr, nullptr}, false, true, "", ""},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (int i = 0; i < 3; ++i) {
      trace +=
          std::string(kVariables[i]) + "=" + (c.variables[i] ? c.variables[i] : "(unset)") + " ";
      if (c.variables[i] != nullptr)
        setenv(kVariables[i], c.variables[i], 1);
      else
        unsetenv(kVariables[i]);
    }
    if (c.ibusListed)
      setenv("IBUS_ADDRESS", "unix:path=/nonexistent/ibus", 1);
    else
      unsetenv("IBUS_ADDRESS");
    SCOPED_TRACE(trace + (c.ibusListed ? "IBus listed" : "no IBus") +
                 (c.fcitxFindsContext ? "" : ", Fcitx5 gives no context"));
    for (FakeFramework* fake : {fcitx, ibus}) {
      fake->connects = 0;
    }
    EXPECT_EQ(ic::DesktopNamesFramework(), std::string(c.asked) != "");
    EXPECT_EQ(ic::Connect(), std::string(c.asked) != "");
    std::string asked = fcitx->connects > 0 ? "fcitx" : ibus->connects > 0 ? "ibus" : "";
    if (fcitx->open && !c.fcitxFindsContext) {
      fcitx->script.push_back([](const ic::FrameworkHost& host) { host.connected(false); });
      ic::Pump();
      if (ibus->connects > 0) asked += " ibus";
    }
    EXPECT_EQ(asked, c.asked);
    EXPECT_STREQ(ic::FrameworkName(), c.kept);
    ic::Close();
  }
}

// The loader's folders, each with a tokinura-fcitx.so of its kind.
class ModuleLoaderTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    StartPlatform();
  }
  static ic::FrameworkHost ProgramHost() {
    ic::FrameworkHost host{};
    host.version = ic::kFrameworkInterfaceVersion;
    host.size = sizeof host;
    return host;
  }
  const ic::FrameworkHost host = ProgramHost();
};

TEST_F(ModuleLoaderTest, AModuleOfAnotherVersionIsRefusedAndNamed) {
  std::string stale = ProgramFolder() + "/stale";
  EXPECT_EQ(ic::LoadFrameworkModule("fcitx", host, {stale}), nullptr);
  std::string log = LogText();
  EXPECT_NE(log.find(stale + "/tokinura-fcitx.so not used"), std::string::npos) << log;
  EXPECT_NE(log.find("another version"), std::string::npos) << log;
}

TEST_F(ModuleLoaderTest, EveryFolderTriedIsLoggedWithItsOwnReason) {
  std::string broken = std::filesystem::current_path().string() + "/broken";
  std::filesystem::create_directory(broken);
  std::ofstream(broken + "/tokinura-fcitx.so") << "not a library\n";
  std::string noEntry = ProgramFolder() + "/no_entry";
  std::string missing = std::filesystem::current_path().string() + "/missing";
  EXPECT_EQ(ic::LoadFrameworkModule("fcitx", host, {broken, noEntry, missing}), nullptr);
  std::string log = LogText();
  for (const std::string& expected :
       {broken + "/tokinura-fcitx.so not used: " + broken + "/tokinura-fcitx.so: ",
        noEntry + "/tokinura-fcitx.so not used: it has no tokinura_input_method_framework",
        missing + "/tokinura-fcitx.so not used: " + missing +
            "/tokinura-fcitx.so: cannot open shared object file: No such file or directory"})
    EXPECT_NE(log.find(expected), std::string::npos) << expected << "\n" << log;
}

TEST_F(ModuleLoaderTest, TheModuleBesideTheProgramIsTakenFirst) {
  const ic::Framework* framework =
      ic::LoadFrameworkModule("fcitx", host, {ProgramFolder(), ProgramFolder() + "/stale"});
  ASSERT_NE(framework, nullptr);
  EXPECT_STREQ(framework->name, "Fake");
}

}  // namespace
