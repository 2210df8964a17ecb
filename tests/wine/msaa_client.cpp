// A screen reader's view of the calculator through Microsoft Active Accessibility, run under
// Wine beside the program: finds its window, asks it for its client object and reads or works
// the children. Output is UTF-8, one line an object: ROLE|NAME|VALUE|LEFT,TOP,WIDTH,HEIGHT|STATE.
// Usage: msaa_client tree | press NAME | focus | relations (each "CHILD label-for CHILD" and
// "CHILD labelled-by CHILD" that accNavigate gives) | caret (the window's system caret, as
// screen readers and magnifiers follow it: "caret LEFT,TOP,WIDTH,HEIGHT" on the screen, or
// "no caret") | listen SECONDS (prints the window's focus and value changes as they are
// announced: "focus CHILD", "value CHILD"; an alert as a screen reader speaks it, from the
// object it names: "alert ROLE NAME") | hook DLL SECONDS (a global message hook from DLL, so
// that the system loads DLL into the program as a screen reader's helper is loaded; prints
// "hooked", and holds the hook while it runs)
#include <oleacc.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// IAccessible's interface id, given here: the import library's symbol for it is a function
// stub in a static link, not the id.
constexpr GUID kAccessibleId = {
    0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

std::string Utf8(const wchar_t* wide) {
  if (wide == nullptr) return "";
  int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(size > 0 ? size - 1 : 0), '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
  return text;
}

std::string Take(BSTR text) {
  std::string utf8 = Utf8(text);
  SysFreeString(text);
  return utf8;
}

VARIANT Child(long id) {
  VARIANT child;
  VariantInit(&child);
  child.vt = VT_I4;
  child.lVal = id;
  return child;
}

std::string Describe(IAccessible* object, long id) {
  VARIANT child = Child(id);
  BSTR name = nullptr;
  BSTR value = nullptr;
  VARIANT role;
  VARIANT state;
  VariantInit(&role);
  VariantInit(&state);
  long left = 0, top = 0, width = 0, height = 0;
  object->get_accName(child, &name);
  object->get_accValue(child, &value);
  object->get_accRole(child, &role);
  object->get_accState(child, &state);
  object->accLocation(&left, &top, &width, &height, child);
  return std::to_string(role.vt == VT_I4 ? role.lVal : -1) + "|" + Take(name) + "|" + Take(value) +
         "|" + std::to_string(left) + "," + std::to_string(top) + "," + std::to_string(width) +
         "," + std::to_string(height) + "|" + std::to_string(state.vt == VT_I4 ? state.lVal : -1);
}

void Print(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

HWND watched = nullptr;

struct Heard {
  DWORD event;
  LONG child;
};
// Events wait here for the loop: reading an alert's object calls the program, and the calls
// that come in meanwhile must not be printed before it.
std::vector<Heard> heard;

void CALLBACK Hear(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD) {
  if (window == watched && object == OBJID_CLIENT) heard.push_back({event, child});
}

void Tell(const Heard& event) {
  if (event.event == EVENT_SYSTEM_ALERT) {
    IAccessible* object = nullptr;
    VARIANT child;
    VariantInit(&child);
    if (FAILED(AccessibleObjectFromEvent(watched, static_cast<DWORD>(OBJID_CLIENT),
                                         static_cast<DWORD>(event.child), &object, &child)) ||
        object == nullptr) {
      Print("alert unread");
      return;
    }
    BSTR name = nullptr;
    VARIANT role;
    VariantInit(&role);
    object->get_accName(child, &name);
    object->get_accRole(child, &role);
    object->Release();
    Print("alert " + std::to_string(role.vt == VT_I4 ? role.lVal : -1) + " " + Take(name));
    return;
  }
  const char* kind = event.event == EVENT_OBJECT_FOCUS         ? "focus"
                     : event.event == EVENT_OBJECT_VALUECHANGE ? "value"
                     : event.event == EVENT_OBJECT_NAMECHANGE  ? "name"
                                                               : nullptr;
  if (kind != nullptr) Print(std::string(kind) + " " + std::to_string(event.child));
}

// Prints the announcements of the window for a while, running the message loop that brings
// them.
int Listen(HWND window, int seconds) {
  watched = window;
  HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_VALUECHANGE, nullptr, Hear,
                                       0, 0, WINEVENT_OUTOFCONTEXT);
  HWINEVENTHOOK alertHook = SetWinEventHook(EVENT_SYSTEM_ALERT, EVENT_SYSTEM_ALERT, nullptr, Hear,
                                            0, 0, WINEVENT_OUTOFCONTEXT);
  if (hook == nullptr || alertHook == nullptr) return 1;
  Print("listening");
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
  while (GetTickCount64() < end) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    // By index: telling one may bring more.
    for (size_t i = 0; i < heard.size(); ++i) {
      const Heard event = heard[i];
      Tell(event);
    }
    heard.clear();
  }
  UnhookWinEvent(alertHook);
  UnhookWinEvent(hook);
  return 0;
}

int PrintCaret(HWND window) {
  GUITHREADINFO thread{};
  thread.cbSize = sizeof thread;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread) ||
      thread.hwndCaret == nullptr) {
    Print("no caret");
    return 0;
  }
  POINT corner{thread.rcCaret.left, thread.rcCaret.top};
  ClientToScreen(thread.hwndCaret, &corner);
  Print("caret " + std::to_string(corner.x) + "," + std::to_string(corner.y) + "," +
        std::to_string(thread.rcCaret.right - thread.rcCaret.left) + "," +
        std::to_string(thread.rcCaret.bottom - thread.rcCaret.top));
  return 0;
}

// Holds a global message hook from the DLL for a while: the system loads the DLL into each
// program whose thread takes a message meanwhile.
int Hook(const wchar_t* path, int seconds) {
  HMODULE module = LoadLibraryW(path);
  auto* proc = module != nullptr ? reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(
                                       GetProcAddress(module, "PassMessage")))
                                 : nullptr;
  HHOOK hook = proc != nullptr ? SetWindowsHookExW(WH_GETMESSAGE, proc, module, 0) : nullptr;
  if (hook == nullptr) return 1;
  PostMessageW(watched, WM_NULL, 0, 0);  // a message for the program to take
  Print("hooked");
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
  while (GetTickCount64() < end) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  UnhookWindowsHookEx(hook);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  HWND window = FindWindowW(L"トキヌラ", nullptr);
  if (window == nullptr) {
    std::fprintf(stderr, "no window\n");
    return 1;
  }
  if (std::wstring(argv[1]) == L"listen" && argc > 2) return Listen(window, _wtoi(argv[2]));
  if (std::wstring(argv[1]) == L"caret") return PrintCaret(window);
  if (std::wstring(argv[1]) == L"hook" && argc > 3) {
    watched = window;
    return Hook(argv[2], _wtoi(argv[3]));
  }
  IAccessible* client = nullptr;
  if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), kAccessibleId,
                                        reinterpret_cast<void**>(&client))) ||
      client == nullptr) {
    std::fprintf(stderr, "no client object\n");
    return 1;
  }
  long count = 0;
  client->get_accChildCount(&count);
  std::vector<VARIANT> children(static_cast<size_t>(count));
  long obtained = 0;
  if (count > 0 && FAILED(AccessibleChildren(client, 0, count, children.data(), &obtained))) {
    std::fprintf(stderr, "AccessibleChildren failed\n");
    return 1;
  }
  std::wstring command = argv[1];
  int result = 0;
  if (command == L"tree") {
    Print(Describe(client, CHILDID_SELF));
    for (long i = 0; i < obtained; ++i)
      Print(children[static_cast<size_t>(i)].vt == VT_I4
                ? Describe(client, children[static_cast<size_t>(i)].lVal)
                : "not a simple element");
  } else if (command == L"press" && argc > 2) {
    result = 1;
    std::string wanted = Utf8(argv[2]);
    for (long i = 0; i < obtained; ++i) {
      if (children[static_cast<size_t>(i)].vt != VT_I4) continue;
      VARIANT child = children[static_cast<size_t>(i)];
      BSTR name = nullptr;
      client->get_accName(child, &name);
      if (Take(name) != wanted) continue;
      BSTR action = nullptr;
      client->get_accDefaultAction(child, &action);
      Print("action " + Take(action));
      result = SUCCEEDED(client->accDoDefaultAction(child)) ? 0 : 1;
    }
  } else if (command == L"relations") {
    // oleacc's NAVRELATION_LABEL_FOR and NAVRELATION_LABELLED_BY.
    const std::pair<long, const char*> relations[] = {{0x1002, "label-for"},
                                                      {0x1003, "labelled-by"}};
    for (long i = 0; i < obtained; ++i) {
      VARIANT child = children[static_cast<size_t>(i)];
      if (child.vt != VT_I4) continue;
      for (const auto& [relation, word] : relations) {
        VARIANT end;
        VariantInit(&end);
        if (client->accNavigate(relation, child, &end) == S_OK && end.vt == VT_I4)
          Print(std::to_string(child.lVal) + " " + word + " " + std::to_string(end.lVal));
      }
    }
  } else if (command == L"focus") {
    VARIANT focus;
    VariantInit(&focus);
    client->get_accFocus(&focus);
    if (focus.vt == VT_I4)
      Print(Describe(client, focus.lVal));
    else
      Print("no focus");
  } else {
    result = 2;
  }
  client->Release();
  CoUninitialize();
  return result;
}
