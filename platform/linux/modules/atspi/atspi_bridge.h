// What the accessibility module's files share: its state on the accessibility bus, the
// program's objects as the bus names and sees them, and the handlers that answer the bus.
// Uses: GIO's GDBus, the host the program hands the module.
// Cannot: be included outside the accessibility module: the state is the module's own.
#pragma once

#include <gio/gio.h>

#include <string>
#include <vector>

#include "platform/linux/accessibility/accessibility_module.h"

namespace platform::accessibility::atspi {

inline constexpr char kPrefix[] = "/org/a11y/atspi/accessible";
inline constexpr char kRootPath[] = "/org/a11y/atspi/accessible/root";
inline constexpr char kNullPath[] = "/org/a11y/atspi/null";

// The objects: the application, its frame, the program's objects by index.
inline constexpr int kRoot = -2;
inline constexpr int kFrame = -1;
inline constexpr int kNone = -3;
// Each announcement is a notification of its own, named by its serial ("notice7"), so that a
// screen reader that reads one late reads its message, not a newer one: the last kNotices stay,
// as the nodes kNotice down to kNotice - kNotices + 1, by serial.
inline constexpr int kNotice = -4;
inline constexpr int kNotices = 16;

struct Notice {
  int serial = -1;  // none yet
  std::string message;
};

struct Bridge {
  GMainContext* context = nullptr;
  GDBusNodeInfo* info = nullptr;
  GCancellable* cancellable = nullptr;  // of the attempt under way
  GDBusConnection* session = nullptr;
  GDBusConnection* bus = nullptr;
  guint subtree = 0;
  guint cache = 0;
  guint closedHandler = 0;
  bool embedded = false;
  int announcedActive = -1;  // the window's activation as last announced: 1, 0, or -1 none yet
  std::string desktopName;   // the registry's desktop, our root's parent, once embedded
  std::string desktopPath = kNullPath;
  int applicationId = 0;
  guint attempt = 0;               // each start is an attempt; replies to an older one are dropped
  int entrySerial = 0;             // names each entry opened, so that an old one is stale
  std::vector<std::string> shown;  // each object's text as last announced
  int noticeSerial = 0;            // of the newest announcement; 0 is the empty one before any
  Notice notices[kNotices] = {{.serial = 0, .message = {}}};  // by serial modulo kNotices
};

// The module's state, all of it kept in atspi_module.cpp.
extern const AccessibilityHost* host;
extern Bridge bridge;

// The objects (atspi_objects.cpp).
bool IsNotice(int node);
int NewestNotice();
int AddNotice(const std::string& message);  // the new announcement's node
int NodeOf(const char* node);
std::string PathOf(int node);
gpointer DataOfNode(int node);  // a node travels with a call as its user data
int NodeFromData(gpointer data);
const char* UniqueName();
GVariant* Reference(int node);
int ParentOf(int node);
int ChildCount(int node);
int ChildAt(int node, int index);
const accessible::Object* ObjectOf(int node);
std::string NameOf(int node);
guint32 RoleOf(int node);
const char* RoleName(guint32 role);
GVariant* States(int node);
GVariant* InterfacesOf(int node);
void Extents(int node, guint32 coordinates, int* x, int* y, int* width, int* height);
std::string TextOf(int node);
int Characters(const std::string& text);
std::string Slice(const std::string& text, int start, int end);
GVariant* TextAround(const std::string& text, int offset, guint32 unit, int shift);

GVariant* Relations(int node);  // a(ua(so))
std::string DescriptionOf(int node);
int FocusNode();  // the entry while one is open, else the object the program gave the focus

// Keys handed to the registry's screen readers (atspi_keys.cpp).
void WatchKeystrokeListeners();  // once on the bus
void StopKeys();                 // every key still waiting is answered as left to the program
int SendKey(const AccessibilityKey* key, int serial);

// The answers to the bus's calls (atspi_interfaces.cpp). Answer: the reply to a method of an
// interface for a node, its parameters of the method's own type (GDBus checks them), or null
// for a method not offered.
GVariant* Answer(int node, const char* interface, const char* method, GVariant* parameters);
GDBusNodeInfo* NewInterfaceInfo();  // every interface offered, for the bridge to keep
extern const GDBusInterfaceVTable kVTable;
extern const GDBusSubtreeVTable kSubtree;

}  // namespace platform::accessibility::atspi
