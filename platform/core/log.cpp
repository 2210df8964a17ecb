/*
 * Stamps each diagnostic line with the milliseconds since the start and hands it to log_file,
 * which picks the file and writes to it. Text in code page 932 comes in through Log, is converted,
 * and joins the UTF-8 text in LogUtf8. Before StartLog has found a place, and after StopLog, lines
 * are dropped silently. Trouble with the file itself goes to the standard error through Notice.
 */
#include "platform/core/log.h"

#include <chrono>
#include <string>

#include "platform/core/log_file.h"
#include "platform/core/notice.h"
#include "platform/core/text_encoding.h"
#include "platform/platform.h"

namespace platform {
namespace {

bool logging = false;
bool failureReported = false;  // a write that fails is said once a run, not at every line
std::chrono::steady_clock::time_point logStart;

// Why a Log.txt was not used, in the user's language.
std::string PassedOverMessage(const log_file::Problem& problem, bool japanese) {
  // why is empty in this case, so the other wording would end in empty brackets.
  if (problem.notOwnFile)
    return japanese
               ? problem.path + " はこのプログラムが書いたファイルではないので、そのままにします"
               : problem.path + " was not written by this program: it is left as it is";
  return japanese ? problem.path + " を新しく作れません (" + problem.why + ")"
                  : problem.path + " cannot be made anew (" + problem.why + ")";
}

}  // namespace

int StartLog() {
  StopLog();
  logStart = std::chrono::steady_clock::now();
  failureReported = false;
  log_file::Place place = log_file::Recreate();
  // Set before the loop below, because LogUtf8 drops lines while it is false: the log that was
  // found also records the places passed over.
  logging = !place.path.empty();
  if (!place.passedOver.empty()) {
    for (const log_file::Problem& problem : place.passedOver) {
      Notice(PassedOverMessage(problem, false), PassedOverMessage(problem, true));
      LogUtf8(PassedOverMessage(problem, false));
    }
    if (logging)
      Notice("the log is written to " + place.path, "ログは " + place.path + " に書き出します");
    else
      Notice("no log is kept", "ログは残しません");
  }
  return logging ? 0 : -1;
}

void StopLog() {
  log_file::Close();
  logging = false;
}

void LogUtf8(std::string_view text) {
  if (!logging) return;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                  logStart);
  // "ready\n" logged 12 ms after the start becomes "12:ready" with CR LF; line breaks inside the
  // text stay.
  std::string line = std::to_string(ms.count()) + ":";
  line += text;
  line += "\r\n";
  log_file::Problem problem;
  // A failure leaves logging on: later lines are still tried, and only the notice is not repeated.
  if (log_file::Append(line, &problem) || failureReported) return;
  failureReported = true;
  if (problem.notOwnFile)
    Notice(problem.path +
               " was replaced by a file this program did not write; no more lines go "
               "into it",
           problem.path +
               " はこのプログラムが書いたものではないファイルに置き換えられました。"
               "これ以降の行は書き込みません");
  else
    Notice("the log cannot be written to " + problem.path + " (" + problem.why +
               "); later lines may be lost",
           "ログ " + problem.path + " に書き込めません (" + problem.why +
               ")。これ以降の行は失われることがあります");
}

int Log(const char* text) {
  if (text == nullptr) return -1;
  // The 0 returned below means only that text was not null, not that a line was written.
  LogUtf8(Cp932ToUtf8(text));
  return 0;
}

}  // namespace platform
