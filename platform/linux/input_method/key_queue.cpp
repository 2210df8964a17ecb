// The one ordered queue of keys and reports from the input context (key_queue.h).
// Uses: the standard library only.
// Cannot: answer a key for the framework: a key leaves only once it has been answered.
#include "platform/linux/input_method/key_queue.h"

#include <algorithm>
#include <deque>
#include <vector>

namespace platform::input_context::key_queue {
namespace {

// Keys and reports wait here in one order, and DispatchReady plays them from the front until it
// meets a key without an answer. Push adds a key and returns the serial by which Answer later
// finds it; window events are attached to an item so that they go out with it or right after it.
// The queue and the serial counter are shared by all the functions and have no lock, so calls must
// not overlap between threads.
struct Item {
  bool isKey = false;
  // A key:
  int serial = 0;
  Clock::time_point sent;
  bool release = false;
  bool answered = false;
  bool handled = false;
  bool awaitingWindowEvent = false;
  std::vector<InputEvent> held;
  std::string text;
  // A report:
  std::function<void()> report;
  // Window events that came after the item, in their order.
  std::vector<InputEvent> after;
};

std::deque<Item> items;
int nextSerial = 1;

std::deque<Item>::iterator FirstUnanswered() {
  return std::find_if(items.begin(), items.end(),
                      [](const Item& item) { return item.isKey && !item.answered; });
}

}  // namespace

int Push(bool release, std::string text) {
  Item key;
  key.isKey = true;
  key.serial = nextSerial++;
  key.sent = Clock::now();
  key.release = release;
  key.awaitingWindowEvent = true;
  key.text = std::move(text);
  items.push_back(std::move(key));
  return items.back().serial;
}

bool HoldForLastKey(const InputEvent& event) {
  auto last =
      std::find_if(items.rbegin(), items.rend(), [](const Item& item) { return item.isKey; });
  if (last == items.rend() || !last->awaitingWindowEvent) return false;
  // A release takes only a key-up event, a press any other kind.
  if (last->release != (event.kind == InputEvent::kKeyUp)) return false;
  last->awaitingWindowEvent = false;
  last->held.push_back(event);
  return true;
}

bool HoldBehindQueue(const InputEvent& event) {
  if (items.empty()) return false;
  items.back().after.push_back(event);
  return true;
}

void Answer(int serial, bool handled) {
  for (Item& item : items) {
    if (!item.isKey || item.serial != serial) continue;
    item.answered = true;
    item.handled = handled;
    // A window event arriving after the answer is no longer claimed by HoldForLastKey.
    item.awaitingWindowEvent = false;
  }
}

void Resend(int serial, std::string text) {
  for (Item& item : items) {
    if (!item.isKey || item.serial != serial) continue;
    item.sent = Clock::now();
    item.text = std::move(text);
    return;
  }
}

// Only the item at the very back can go, along with any events attached to it.
void Withdraw(int serial) {
  if (!items.empty() && items.back().isKey && items.back().serial == serial) items.pop_back();
}

bool HoldWithLastKey(const InputEvent& event) {
  if (items.empty()) return false;
  Item& last = items.back();
  // Held events play before those in after, so adding one once after is filled would reorder them.
  if (!last.isKey || last.release || last.answered || last.held.empty() || !last.after.empty())
    return false;
  last.held.push_back(event);
  return true;
}

void PushReport(std::function<void()> report) {
  Item item;
  item.report = std::move(report);
  // The report goes behind answered keys but ahead of waiting ones; successive reports keep their
  // order.
  items.insert(FirstUnanswered(), std::move(item));
}

void AnswerAll() {
  for (Item& item : items) {
    if (item.isKey && !item.answered) {
      item.answered = true;
      item.handled = false;
      item.awaitingWindowEvent = false;
    }
  }
}

// A key the framework left does what it would have done without an input method.
void DispatchReady() {
  while (!items.empty() && (!items.front().isKey || items.front().answered)) {
    // The item leaves the queue before anything runs, so a callback may change the queue.
    Item item = std::move(items.front());
    items.pop_front();
    if (!item.isKey) {
      item.report();
    } else if (item.release || !item.handled) {
      // A handled press drops its held events, but those in after still go out.
      for (const InputEvent& event : item.held) DispatchInput(event);
      if (!item.release && !item.text.empty())
        DispatchInput({.kind = InputEvent::kText, .text = item.text});
    }
    for (const InputEvent& event : item.after) DispatchInput(event);
  }
}

// This goes by queue order: after Resend, a key further back may have the earlier time.
bool OldestUnanswered(Clock::time_point* sent) {
  auto first = FirstUnanswered();
  if (first == items.end()) return false;
  *sent = first->sent;
  return true;
}

void Clear() {
  // The serial counter runs on, so a late answer to a dropped key cannot match a new one.
  items.clear();
}

}  // namespace platform::input_context::key_queue
