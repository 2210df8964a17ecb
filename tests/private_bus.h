// A message bus of the test's own (dbus-daemon) for tests that play services on D-Bus.
#pragma once

#include <gio/gio.h>
#include <sys/prctl.h>

#include <csignal>
#include <string>

// Starts the bus, which ends with the test however the test ends. *daemon is its process (null
// where dbus-daemon is missing or does not start); the bus's address, or "" where it gave none.
inline std::string StartPrivateBus(GSubprocess** daemon) {
  *daemon = nullptr;
  gchar* program = g_find_program_in_path("dbus-daemon");
  if (program == nullptr) return "";
  g_free(program);
  GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE);
  g_subprocess_launcher_set_child_setup(
      launcher, [](gpointer) { prctl(PR_SET_PDEATHSIG, SIGTERM); }, nullptr, nullptr);
  *daemon = g_subprocess_launcher_spawn(launcher, nullptr, "dbus-daemon", "--session", "--nofork",
                                        "--print-address=1", nullptr);
  g_object_unref(launcher);
  if (*daemon == nullptr) return "";
  GDataInputStream* out = g_data_input_stream_new(g_subprocess_get_stdout_pipe(*daemon));
  gchar* address = g_data_input_stream_read_line(out, nullptr, nullptr, nullptr);
  g_object_unref(out);
  if (address == nullptr) return "";
  std::string kept = address;
  g_free(address);
  return kept;
}

// Ends the bus that StartPrivateBus started, if any.
inline void StopPrivateBus(GSubprocess** daemon) {
  if (*daemon == nullptr) return;
  g_subprocess_force_exit(*daemon);
  g_subprocess_wait(*daemon, nullptr, nullptr);
  g_clear_object(daemon);
}
