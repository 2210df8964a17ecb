// The calls a client may have waiting (atspi_limits.h). The filter runs in GDBus's thread for
// every message in and out: a call is counted under its sender and serial as it arrives, and
// let go when its answer leaves; a call that the module would never answer is made one that it
// answers, so that each call counted is let go once.
#include "platform/linux/modules/atspi/atspi_limits.h"

#include <map>
#include <mutex>
#include <set>
#include <string>

namespace platform::accessibility::atspi {
namespace {

constexpr char kRefused[] = "org.freedesktop.DBus.Error.LimitsExceeded";

// Refusals not written yet: past this many, a call past the bounds is dropped unanswered, so
// that a flood costs neither memory nor the bus's time for the refusals themselves.
constexpr int kRefusalsUnsent = 64;

std::mutex mutex;
std::map<std::string, std::set<guint32>> waiting;  // serials of the calls not answered, by sender
int waitingInAll = 0;
int refusalsUnsent = 0;

std::string SenderOf(GDBusMessage* message, bool incoming) {
  const char* name =
      incoming ? g_dbus_message_get_sender(message) : g_dbus_message_get_destination(message);
  return name != nullptr ? name : "";
}

// False for a call past the bounds, or one whose serial is already waiting.
bool Admit(const std::string& sender, guint32 serial) {
  std::lock_guard<std::mutex> lock(mutex);
  std::set<guint32>& calls = waiting[sender];
  const bool admitted = static_cast<int>(calls.size()) < kCallsWaitingPerClient &&
                        waitingInAll < kCallsWaitingInAll && calls.insert(serial).second;
  if (admitted) ++waitingInAll;
  if (calls.empty()) waiting.erase(sender);
  return admitted;
}

// True when a refusal may be sent now; it is counted until it leaves.
bool MayRefuse() {
  std::lock_guard<std::mutex> lock(mutex);
  if (refusalsUnsent >= kRefusalsUnsent) return false;
  ++refusalsUnsent;
  return true;
}

void RefusalSent() {
  std::lock_guard<std::mutex> lock(mutex);
  if (refusalsUnsent > 0) --refusalsUnsent;
}

void Answered(const std::string& sender, guint32 serial) {
  std::lock_guard<std::mutex> lock(mutex);
  auto found = waiting.find(sender);
  if (found == waiting.end() || found->second.erase(serial) == 0) return;
  --waitingInAll;
  if (found->second.empty()) waiting.erase(found);
}

GDBusMessage* Filter(GDBusConnection* bus, GDBusMessage* message, gboolean incoming, gpointer) {
  const GDBusMessageType type = g_dbus_message_get_message_type(message);
  if (!incoming) {
    // A refusal answers a call that was never counted: it may share its serial with one that was.
    const bool refusal = type == G_DBUS_MESSAGE_TYPE_ERROR &&
                         g_strcmp0(g_dbus_message_get_error_name(message), kRefused) == 0;
    if (refusal)
      RefusalSent();
    else if (type == G_DBUS_MESSAGE_TYPE_METHOD_RETURN || type == G_DBUS_MESSAGE_TYPE_ERROR)
      Answered(SenderOf(message, false), g_dbus_message_get_reply_serial(message));
    return message;
  }
  if (type != G_DBUS_MESSAGE_TYPE_METHOD_CALL) return message;
  const bool noReply =
      (g_dbus_message_get_flags(message) & G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED) != 0;
  if (!Admit(SenderOf(message, true), g_dbus_message_get_serial(message))) {
    if (!noReply && MayRefuse()) {
      GDBusMessage* refusal =
          g_dbus_message_new_method_error(message, kRefused, "Too many calls waiting");
      g_dbus_connection_send_message(bus, refusal, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr,
                                     nullptr);
      g_object_unref(refusal);
    }
    g_object_unref(message);
    return nullptr;
  }
  if (!noReply) return message;
  // Answered like any call (the bus drops an answer nobody asked for), and so let go.
  GDBusMessage* answered = g_dbus_message_copy(message, nullptr);
  g_object_unref(message);
  if (answered == nullptr) return nullptr;
  g_dbus_message_set_flags(answered,
                           static_cast<GDBusMessageFlags>(g_dbus_message_get_flags(answered) &
                                                          ~G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED));
  return answered;
}

}  // namespace

guint LimitCalls(GDBusConnection* bus) {
  return g_dbus_connection_add_filter(bus, Filter, nullptr, nullptr);
}

void StopLimitingCalls(GDBusConnection* bus, guint filter) {
  if (filter != 0) g_dbus_connection_remove_filter(bus, filter);
  std::lock_guard<std::mutex> lock(mutex);
  waiting.clear();
  waitingInAll = 0;
  refusalsUnsent = 0;
}

}  // namespace platform::accessibility::atspi
