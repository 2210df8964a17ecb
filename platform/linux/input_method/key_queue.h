// The one queue through which everything the input context gives the program leaves, in the
// order it happened: keys sent to the framework (each with the window's events for it, held
// until the framework has answered), and what the framework reports meanwhile (commits, the
// composition, candidates, the mode). A report goes out after every key answered before it
// came and before the first key still unanswered, which is the key it came of.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "platform/core/input_dispatch.h"

namespace platform::input_context::key_queue {

using Clock = std::chrono::steady_clock;

// A key sent to the framework; text is what it types if the framework leaves it. The serial
// returned names it in Answer.
int Push(bool release, std::string text);
// An event the window system made of the last key pushed: it goes with that key, dropped when
// the framework takes a press. False when the last key is not waiting for one.
bool HoldForLastKey(const InputEvent& event);
// A window event that comes while anything waits in the queue: it goes after all of it.
bool HoldBehindQueue(const InputEvent& event);
void Answer(int serial, bool handled);
// The key goes on to the framework after another's answer (the screen reader's): its wait and
// its text start afresh.
void Resend(int serial, std::string text);
// Takes back the key last pushed when nothing was sent for it after all.
void Withdraw(int serial);
// The text that the window system typed with the last key, when nothing came between: it goes
// with that key, dropped with it. False otherwise.
bool HoldWithLastKey(const InputEvent& event);
// Runs the report once every key before it has gone.
void PushReport(std::function<void()> report);
// The framework will answer nothing more: the keys still waiting type as without it.
void AnswerAll();
// Sends the program what is ready, from the front, in order.
void DispatchReady();
// When the oldest key still unanswered was sent; false when every key is answered.
bool OldestUnanswered(Clock::time_point* sent);
void Clear();

}  // namespace platform::input_context::key_queue
