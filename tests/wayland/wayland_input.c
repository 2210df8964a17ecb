// Keys and clicks for a Wayland compositor, as a user's keyboard and mouse give them: a virtual
// keyboard with a real "us" keymap that sends evdev key codes and the modifier state with them,
// and a virtual pointer that moves to a place in the layout and presses a button.
// Usage: wayland_input STEP...   or   wayland_input -   (lines of steps on standard input)
//   key NAME[+NAME...]   presses the keys in order and releases them in reverse, e.g. shift+5,
//                        ctrl+j, Return; a NAME is a keysym name of the us layout
//   type TEXT            types each character of TEXT (letters, digits, punctuation, space)
//   click X Y            moves the pointer to layout pixel X,Y and clicks the left button
//   move X Y             moves the pointer there
//   sleep MS             waits
// Exit code 0, or 1 with the reason on standard error. One keyboard for the whole session keeps
// the window's keyboard focus: a new virtual keyboard makes the compositor hand the window its
// keymap anew, and the window sees its focus leave and come back.
#define _GNU_SOURCE
#include <linux/input-event-codes.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

static struct wl_seat* seat;
static struct zwp_virtual_keyboard_manager_v1* keyboardManager;
static struct zwlr_virtual_pointer_manager_v1* pointerManager;
static struct wl_output* output;
static int outputWidth, outputHeight, outputScale = 1;
static struct xkb_keymap* keymap;
static struct xkb_state* xkbState;

static void Mode(void* data, struct wl_output* o, uint32_t flags, int32_t width, int32_t height,
                 int32_t refresh) {
  (void)data, (void)o, (void)refresh;
  if (flags & WL_OUTPUT_MODE_CURRENT) outputWidth = width, outputHeight = height;
}
static void Geometry(void* data, struct wl_output* o, int32_t x, int32_t y, int32_t pw, int32_t ph,
                     int32_t subpixel, const char* make, const char* model, int32_t transform) {
  (void)data, (void)o, (void)x, (void)y, (void)pw, (void)ph, (void)subpixel, (void)make,
      (void)model, (void)transform;
}
static void Done(void* data, struct wl_output* o) {
  (void)data, (void)o;
}
static void Scale(void* data, struct wl_output* o, int32_t factor) {
  (void)data, (void)o;
  outputScale = factor;
}
static const struct wl_output_listener outputListener = {Geometry, Mode, Done, Scale};

static void Global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
  (void)data, (void)version;
  if (strcmp(interface, wl_seat_interface.name) == 0 && seat == NULL)
    seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
  else if (strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
    keyboardManager =
        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1);
  else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
    pointerManager =
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
  else if (strcmp(interface, wl_output_interface.name) == 0 && output == NULL) {
    output = wl_registry_bind(registry, name, &wl_output_interface, 2);
    wl_output_add_listener(output, &outputListener, NULL);
  }
}
static void GlobalRemove(void* data, struct wl_registry* registry, uint32_t name) {
  (void)data, (void)registry, (void)name;
}
static const struct wl_registry_listener registryListener = {Global, GlobalRemove};

static uint32_t Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (uint32_t)(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

static void Pause(int ms) {
  struct timespec t = {ms / 1000, (long)(ms % 1000) * 1000000L};
  nanosleep(&t, NULL);
}

static int Fail(const char* what, const char* detail) {
  fprintf(stderr, "wayland_input: %s%s%s\n", what, detail ? ": " : "", detail ? detail : "");
  return 1;
}

// The key of the us layout that gives keysym at level 1 or 2; *shifted when it needs Shift.
static xkb_keycode_t KeyFor(xkb_keysym_t keysym, bool* shifted) {
  xkb_keycode_t min = xkb_keymap_min_keycode(keymap), max = xkb_keymap_max_keycode(keymap);
  for (int level = 0; level < 2; ++level) {
    for (xkb_keycode_t code = min; code <= max; ++code) {
      const xkb_keysym_t* syms = NULL;
      int n = xkb_keymap_key_get_syms_by_level(keymap, code, 0, (xkb_level_index_t)level, &syms);
      for (int i = 0; i < n; ++i) {
        if (syms[i] == keysym) {
          *shifted = level == 1;
          return code;
        }
      }
    }
  }
  return 0;
}

// Sends a key's change and the modifier state that follows it (the compositor does not derive
// the state from the virtual keyboard's keys).
static void SendKey(struct zwp_virtual_keyboard_v1* keyboard, xkb_keycode_t code, bool down) {
  zwp_virtual_keyboard_v1_key(
      keyboard, Now(), code - 8,
      down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
  xkb_state_update_key(xkbState, code, down ? XKB_KEY_DOWN : XKB_KEY_UP);
  zwp_virtual_keyboard_v1_modifiers(
      keyboard, xkb_state_serialize_mods(xkbState, XKB_STATE_MODS_DEPRESSED),
      xkb_state_serialize_mods(xkbState, XKB_STATE_MODS_LATCHED),
      xkb_state_serialize_mods(xkbState, XKB_STATE_MODS_LOCKED),
      xkb_state_serialize_layout(xkbState, XKB_STATE_LAYOUT_EFFECTIVE));
}

// Presses the chord's keys in order, holds them long enough for a frame to see them, and
// releases them in reverse.
static int Chord(struct wl_display* display, struct zwp_virtual_keyboard_v1* keyboard,
                 xkb_keycode_t* codes, int count) {
  for (int i = 0; i < count; ++i) SendKey(keyboard, codes[i], true);
  wl_display_roundtrip(display);
  Pause(60);
  for (int i = count - 1; i >= 0; --i) SendKey(keyboard, codes[i], false);
  wl_display_roundtrip(display);
  Pause(40);
  return 0;
}

static int KeyStep(struct wl_display* display, struct zwp_virtual_keyboard_v1* keyboard,
                   const char* names) {
  char copy[256];
  snprintf(copy, sizeof copy, "%s", names);
  xkb_keycode_t codes[8];
  int count = 0;
  for (char* name = strtok(copy, "+"); name != NULL && count < 7; name = strtok(NULL, "+")) {
    const char* full = strcmp(name, "shift") == 0  ? "Shift_L"
                       : strcmp(name, "ctrl") == 0 ? "Control_L"
                       : strcmp(name, "alt") == 0  ? "Alt_L"
                                                   : name;
    xkb_keysym_t keysym = xkb_keysym_from_name(full, XKB_KEYSYM_NO_FLAGS);
    bool shifted = false;
    xkb_keycode_t code = keysym == XKB_KEY_NoSymbol ? 0 : KeyFor(keysym, &shifted);
    if (code == 0) return Fail("no key for", name);
    if (shifted) codes[count++] = KeyFor(XKB_KEY_Shift_L, &shifted);
    codes[count++] = code;
  }
  return Chord(display, keyboard, codes, count);
}

static int TypeStep(struct wl_display* display, struct zwp_virtual_keyboard_v1* keyboard,
                    const char* text) {
  for (const char* c = text; *c != '\0'; ++c) {
    xkb_keysym_t keysym = xkb_utf32_to_keysym((uint32_t)(unsigned char)*c);
    bool shifted = false;
    xkb_keycode_t code = KeyFor(keysym, &shifted);
    if (code == 0) return Fail("no key types", text);
    xkb_keycode_t codes[2];
    int count = 0;
    if (shifted) codes[count++] = KeyFor(XKB_KEY_Shift_L, &shifted);
    codes[count++] = code;
    Chord(display, keyboard, codes, count);
  }
  return 0;
}

static void Move(struct zwlr_virtual_pointer_v1* pointer, int x, int y) {
  // The extent is the layout's size in layout pixels: the output's mode over its scale.
  int width = outputWidth / outputScale, height = outputHeight / outputScale;
  zwlr_virtual_pointer_v1_motion_absolute(pointer, Now(), (uint32_t)x, (uint32_t)y, (uint32_t)width,
                                          (uint32_t)height);
  zwlr_virtual_pointer_v1_frame(pointer);
}

static void Click(struct wl_display* display, struct zwlr_virtual_pointer_v1* pointer) {
  zwlr_virtual_pointer_v1_button(pointer, Now(), BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
  zwlr_virtual_pointer_v1_frame(pointer);
  wl_display_roundtrip(display);
  Pause(100);
  zwlr_virtual_pointer_v1_button(pointer, Now(), BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
  zwlr_virtual_pointer_v1_frame(pointer);
  wl_display_roundtrip(display);
  Pause(100);
}

// The keymap goes to the compositor in a sealed-size anonymous file.
static int UploadKeymap(struct zwp_virtual_keyboard_v1* keyboard) {
  char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
  if (text == NULL) return Fail("the keymap has no text", NULL);
  size_t size = strlen(text) + 1;
  int fd = memfd_create("keymap", MFD_CLOEXEC);
  if (fd < 0 || write(fd, text, size) != (ssize_t)size) {
    free(text);
    return Fail("cannot write the keymap", NULL);
  }
  free(text);
  zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, (uint32_t)size);
  close(fd);
  return 0;
}

// Runs the steps of argv[1..argc); 0, or 1 with the reason on standard error.
static int RunSteps(struct wl_display* display, struct zwp_virtual_keyboard_v1* keyboard,
                    struct zwlr_virtual_pointer_v1* pointer, int argc, char** argv) {
  int result = 0;
  for (int i = 1; i < argc && result == 0; ++i) {
    const char* step = argv[i];
    bool two = strcmp(step, "click") == 0 || strcmp(step, "move") == 0;
    int needed = two ? 2 : 1;
    if (i + needed >= argc) return Fail("missing value for", step);
    if (strcmp(step, "key") == 0) {
      result = KeyStep(display, keyboard, argv[++i]);
    } else if (strcmp(step, "type") == 0) {
      result = TypeStep(display, keyboard, argv[++i]);
    } else if (two) {
      int x = atoi(argv[i + 1]), y = atoi(argv[i + 2]);
      i += 2;
      Move(pointer, x, y);
      wl_display_roundtrip(display);
      Pause(50);
      if (strcmp(step, "click") == 0) Click(display, pointer);
    } else if (strcmp(step, "sleep") == 0) {
      Pause(atoi(argv[++i]));
    } else {
      return Fail("unknown step", step);
    }
  }
  wl_display_roundtrip(display);
  return result;
}

int main(int argc, char** argv) {
  struct wl_display* display = wl_display_connect(NULL);
  if (display == NULL) return Fail("no Wayland display", getenv("WAYLAND_DISPLAY"));
  struct wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registryListener, NULL);
  wl_display_roundtrip(display);
  wl_display_roundtrip(display);
  if (seat == NULL || keyboardManager == NULL || pointerManager == NULL)
    return Fail("the compositor lacks a seat or the virtual keyboard and pointer", NULL);
  struct xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  struct xkb_rule_names names = {"evdev", "pc105", "us", "", ""};
  keymap = context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : NULL;
  if (keymap == NULL) return Fail("no us keymap", NULL);
  xkbState = xkb_state_new(keymap);
  struct zwp_virtual_keyboard_v1* keyboard =
      zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboardManager, seat);
  struct zwlr_virtual_pointer_v1* pointer =
      zwlr_virtual_pointer_manager_v1_create_virtual_pointer(pointerManager, seat);
  if (UploadKeymap(keyboard) != 0) return 1;
  // The compositor makes this keyboard the seat's own at its first event and hands its keymap
  // to the window then; a key sent in the same moment can be lost. An empty modifier state
  // makes the change without a key.
  zwp_virtual_keyboard_v1_modifiers(keyboard, 0, 0, 0, 0);
  wl_display_roundtrip(display);
  Pause(150);
  int result = 0;
  if (argc == 2 && strcmp(argv[1], "-") == 0) {
    // One line of steps at a time; "ok" or "error" on standard output after each.
    char* line = NULL;
    size_t size = 0;
    while (getline(&line, &size, stdin) > 0) {
      char* words[64] = {"wayland_input"};
      int count = 1;
      for (char* word = strtok(line, " \t\n"); word != NULL && count < 63;
           word = strtok(NULL, " \t\n"))
        words[count++] = word;
      int status = RunSteps(display, keyboard, pointer, count, words);
      printf("%s\n", status == 0 ? "ok" : "error");
      fflush(stdout);
    }
    free(line);
  } else {
    result = RunSteps(display, keyboard, pointer, argc, argv);
  }
  wl_display_roundtrip(display);
  zwp_virtual_keyboard_v1_destroy(keyboard);
  zwlr_virtual_pointer_v1_destroy(pointer);
  wl_display_roundtrip(display);
  xkb_state_unref(xkbState);
  xkb_keymap_unref(keymap);
  xkb_context_unref(context);
  wl_display_disconnect(display);
  return result;
}
