/*
 * Answers the command line before a window exists: a known option on its own prints to standard
 * output, and other arguments are explained on standard error with a pointer to --help. The
 * environment's locale picks the Japanese or the English text, while the version line is the same
 * in both. The return value steers the caller: -1 means go on and run, and 0, 1 or 2 is the exit
 * code.
 */
#include "command_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#ifndef TOKINURA_VERSION
// Must be a string literal, also when the build defines it: --version joins it to its neighbours
// at compile time.
#define TOKINURA_VERSION "unknown"
#endif

namespace {

// The ranges repeat the limits UpdateFrame passes to EnterNumber, so a change there needs one here
// and in kUsageJa.
const char kUsage[] =
    "Usage: tokinura [--help | --version]\n"
    "A calculator of how many people go on each team: the total head count, less those who\n"
    "have left, divided by the number of teams, in whole people.\n"
    "\n"
    "Keys and mouse:\n"
    "  A + K + Space (held together)  enter the total head count (1 to 9,999,999)\n"
    "  2 (main keyboard)              enter the number of teams (2 to 99)\n"
    "  Enter                          take the typed number\n"
    "  plus box (bottom row, left)    count one more person who has left\n"
    "  + (keypad), or the key right   the same from the keyboard, while no number is being\n"
    "    of - (= on a US keyboard)    entered\n"
    "  minus box (bottom row, right)  count one fewer\n"
    "  - (keypad or main keyboard)    the same from the keyboard\n"
    "  Escape, or closing the window  quit (while a number is being entered, Escape does\n"
    "                                 nothing: only Enter ends the entry)\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "The program writes a diagnostic Log.txt into its working directory. Started in\n"
    "the home folder, or where a Log.txt there is not the program's own (which it\n"
    "never removes or overwrites), it writes it into $XDG_STATE_HOME/tokinura/ (by\n"
    "default ~/.local/state/tokinura/) instead, and says so on the standard error.\n";

const char kUsageJa[] =
    "使い方: tokinura [--help | --version]\n"
    "チーム分けの計算機です。全体人数から退散人数を引き、チーム数で割った\n"
    "片チームの人数 (端数は切り捨て) を表示します。\n"
    "\n"
    "キーとマウス:\n"
    "  A + K + スペース (同時に押す)  全体人数を入力 (1～9,999,999)\n"
    "  2 (テンキーではない方)         チーム数を入力 (2～99)\n"
    "  Enter                          入力した数を確定\n"
    "  ＋の箱 (下段の左)              退散人数を 1 増やす\n"
    "  テンキーの +、または - の右隣  同じくキーで (数の入力中は効きません)\n"
    "    のキー (日本語配列では ^)\n"
    "  －の箱 (下段の右)              退散人数を 1 減らす\n"
    "  - (テンキーかメインキーボード) 同じくキーで\n"
    "  Esc、またはウィンドウを閉じる  終了 (数の入力中は Esc は効かず、Enter でのみ\n"
    "                                 入力を終えます)\n"
    "\n"
    "オプション:\n"
    "  -h, --help     この説明を表示して終了\n"
    "      --version  バージョンを表示して終了\n"
    "\n"
    "作業フォルダーに診断用の Log.txt を書き出します。ホームフォルダーで起動したとき、\n"
    "または作業フォルダーの Log.txt がこのプログラムのものでないとき (それを消したり\n"
    "上書きしたりはしません) は、代わりに $XDG_STATE_HOME/tokinura/ (既定では\n"
    "~/.local/state/tokinura/) に書き出し、そのことを標準エラー出力に表示します。\n";

// The locale that messages follow, by the usual precedence; empty for the default.
const char* MessagesLocale() {
  // The first variable that is set and not empty wins: with LC_ALL empty and LANG=ja_JP.UTF-8 the
  // answer is ja_JP.UTF-8.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') return value;
  }
  return "";
}

// Keep this list in step with the options HandleCommandLine takes: its error branches use it to
// decide which argument to name.
bool IsOption(const char* arg) {
  return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0 ||
         std::strcmp(arg, "--version") == 0;
}

bool IsJapanese() {
  const char* locale = MessagesLocale();
  // The language code must end after two letters, so ja, ja_JP.UTF-8 and ja@x match but jam does
  // not. Reading locale[2] stays within the string because the first two characters have already
  // matched.
  return std::strncmp(locale, "ja", 2) == 0 &&
         (locale[2] == '\0' || locale[2] == '_' || locale[2] == '.' || locale[2] == '@');
}

const char* TryHelp() {
  return IsJapanese() ? "詳しくは 'tokinura --help' を見てください。\n"
                      : "Try 'tokinura --help' for more information.\n";
}

}  // namespace

int HandleCommandLine(int argc, char** argv) {
  if (argc < 2) return -1;
  const char* arg = argv[1];
  int code = -1;
  // An option counts only when it is the sole argument; with more arguments, even --help falls
  // through to the errors below.
  if (argc == 2 && (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0)) {
    std::fputs(IsJapanese() ? kUsageJa : kUsage, stdout);
    code = 0;
  } else if (argc == 2 && std::strcmp(arg, "--version") == 0) {
    std::fputs("tokinura " TOKINURA_VERSION "\n", stdout);
    code = 0;
  } else if (argc > 2 && IsOption(arg) && IsOption(argv[2])) {
    // Both are known: naming the second as unknown would mislead.
    std::fprintf(stderr,
                 IsJapanese() ? "tokinura: オプション '%s' と '%s' は一緒に使えません\n"
                              : "tokinura: options '%s' and '%s' cannot be combined\n",
                 arg, argv[2]);
    std::fputs(TryHelp(), stderr);
    return 2;
  } else {
    // The first argument that is not a lone option taken above is the one to name.
    const char* wrong = IsOption(arg) ? argv[2] : argv[1];
    // A known option standing alone was taken above, so when arg is an option argv[2] exists. Both
    // "--help foo" and "foo --help" name foo. A leading dash decides the wording; an empty
    // argument is reported as an unexpected argument.
    if (wrong[0] == '-') {
      std::fprintf(stderr,
                   IsJapanese() ? "tokinura: '%s' というオプションはありません\n"
                                : "tokinura: unknown option '%s'\n",
                   wrong);
    } else {
      std::fprintf(stderr,
                   IsJapanese() ? "tokinura: 引数 '%s' は受け付けません\n"
                                : "tokinura: unexpected argument '%s'\n",
                   wrong);
    }
    std::fputs(TryHelp(), stderr);
    return 2;
  }
  // A closed or full standard output is a failure, not a silent success.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) code = 1;
  // Only the two printing branches get here, so the code is 0, or 1 when a write or the flush
  // failed. Buffered output may fail no earlier than the flush.
  return code;
}
