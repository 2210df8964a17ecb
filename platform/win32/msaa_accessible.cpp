// The window's client area as Active Accessibility sees it (msaa_accessible.h).
// Uses: oleacc's IAccessible, WM_GETOBJECT and NotifyWinEvent; the modules loaded, for a
// screen reader that reads the input method itself.
// Cannot: answer through IDispatch's own methods: clients call IAccessible directly.
#include "platform/win32/msaa_accessible.h"

#include <oleacc.h>
#include <windows.h>

#include <array>
#include <string>

#include "platform/core/accessible_tree.h"
#include "platform/core/backend.h"
#include "platform/core/session.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_window.h"

namespace platform::backend {
namespace {

// IAccessible's interface id, given here: the import library's symbol for it is a function
// stub in a static link, not the id.
constexpr GUID kAccessibleId = {
    0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

HWND accessibleWindow = nullptr;

// COM and Active Accessibility's own functions, loaded when a client first asks for the
// object: a program that no screen reader reads loads neither.
struct OleFunctions {
  bool tried = false;
  bool loaded = false;
  bool comStarted = false;
  HRESULT(WINAPI* coInitializeEx)(void*, DWORD) = nullptr;
  void(WINAPI* coUninitialize)() = nullptr;
  HRESULT(WINAPI* coDisconnectObject)(IUnknown*, DWORD) = nullptr;
  BSTR(WINAPI* sysAllocStringLen)(const OLECHAR*, UINT) = nullptr;
  LRESULT(WINAPI* lresultFromObject)(REFIID, WPARAM, IUnknown*) = nullptr;
  HRESULT(WINAPI* accessibleObjectFromWindow)(HWND, DWORD, REFIID, void**) = nullptr;
} ole;

template <typename Function>
bool Find(HMODULE module, const char* name, Function* function) {
  *function =
      module != nullptr
          ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)))
          : nullptr;
  return *function != nullptr;
}

bool LoadOle() {
  if (ole.tried) return ole.loaded;
  ole.tried = true;
  HMODULE com = LoadLibraryW(L"ole32.dll");
  HMODULE automation = LoadLibraryW(L"oleaut32.dll");
  HMODULE accessibility = LoadLibraryW(L"oleacc.dll");
  ole.loaded = Find(com, "CoInitializeEx", &ole.coInitializeEx) &&
               Find(com, "CoUninitialize", &ole.coUninitialize) &&
               Find(com, "CoDisconnectObject", &ole.coDisconnectObject) &&
               Find(automation, "SysAllocStringLen", &ole.sysAllocStringLen) &&
               Find(accessibility, "LresultFromObject", &ole.lresultFromObject) &&
               Find(accessibility, "AccessibleObjectFromWindow", &ole.accessibleObjectFromWindow);
  // Clients in other processes reach the object through COM, in this thread's apartment.
  if (ole.loaded) ole.comStarted = SUCCEEDED(ole.coInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  return ole.loaded;
}

void Empty(VARIANT* variant) {
  variant->vt = VT_EMPTY;
}

// accNavigate's relations (oleacc's NAVRELATION_LABEL_FOR and NAVRELATION_LABELLED_BY, which
// MinGW's headers lack): a label names its value, and the value is named by it.
constexpr long kNavigateLabelFor = 0x1002;
constexpr long kNavigateLabelledBy = 0x1003;

// A child's number: its index in the tree plus one; 0 (CHILDID_SELF) is the client area.
int IndexOf(const VARIANT& child) {
  if (child.vt != VT_I4) return -2;
  if (child.lVal == CHILDID_SELF) return -1;
  int index = child.lVal - 1;
  return accessible::ObjectAt(index) != nullptr ? index : -2;
}

// Each announcement is an alert of its own, a child outside the reading order numbered -1, -2,
// ... in the order they were made: a client that reads an alert after later ones still reads
// its own message. The last few are kept.
constexpr int kKeptAlerts = 16;
constexpr long kAlertNumbers = 0x40000000;
struct Alerts {
  std::array<std::string, kKeptAlerts> messages{};
  long made = 0;  // alerts made, counted modulo kAlertNumbers
} alerts;

long NewAlert(const std::string& message) {
  const long number = alerts.made;
  alerts.messages[static_cast<size_t>(number % kKeptAlerts)] = message;
  alerts.made = (number + 1) % kAlertNumbers;
  return -1 - number;
}

// The message of an alert's child, or nullptr when the child is no alert kept.
const std::string* AlertOf(const VARIANT& child) {
  if (child.vt != VT_I4 || child.lVal >= 0 || child.lVal < -kAlertNumbers) return nullptr;
  const long number = -1 - child.lVal;
  const long age = (alerts.made - number + kAlertNumbers) % kAlertNumbers;
  if (age < 1 || age > kKeptAlerts) return nullptr;
  return &alerts.messages[static_cast<size_t>(number % kKeptAlerts)];
}

BSTR Text(const std::string& utf8) {
  std::wstring wide = WideFromUtf8(utf8);
  return ole.sysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

// The client area and its children, as one object: the children are simple elements.
class ClientAccessible final : public IAccessible {
 public:
  // IUnknown: one object for the window's life, never freed (its storage is static).
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
        IsEqualIID(riid, kAccessibleId)) {
      *object = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references_); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--references_); }

  // IDispatch: not offered; clients call IAccessible directly.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return E_NOTIMPL;
  }

  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    if (parent == nullptr) return E_POINTER;
    *parent = nullptr;
    if (accessibleWindow == nullptr) return E_FAIL;
    return ole.accessibleObjectFromWindow(accessibleWindow, static_cast<DWORD>(OBJID_WINDOW),
                                          IID_IDispatch, reinterpret_cast<void**>(parent));
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
    if (count == nullptr) return E_POINTER;
    *count = accessible::ObjectCount();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    // Simple elements, the alerts too.
    return IndexOf(child) >= 0 || AlertOf(child) != nullptr ? S_FALSE : E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (name == nullptr) return E_POINTER;
    *name = nullptr;
    if (const std::string* message = AlertOf(child)) {
      *name = Text(*message);
      return S_OK;
    }
    int index = IndexOf(child);
    if (index == -2) return E_INVALIDARG;
    if (index == -1) {
      *name = Text(Caption());
      return S_OK;
    }
    *name = Text(accessible::ObjectAt(index)->name);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    if (value == nullptr) return E_POINTER;
    *value = nullptr;
    if (AlertOf(child) != nullptr) return S_FALSE;
    int index = IndexOf(child);
    if (index == -2) return E_INVALIDARG;
    if (index == -1 || accessible::ObjectAt(index)->role == accessible::kButton) return S_FALSE;
    *value = Text(accessible::ObjectAt(index)->text);
    return S_OK;
  }
  // What the window does and its keys; an entry's range.
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
    if (text == nullptr) return E_POINTER;
    *text = nullptr;
    if (AlertOf(child) != nullptr) return S_FALSE;
    int index = IndexOf(child);
    if (index == -2) return E_INVALIDARG;
    const std::string& description =
        index == -1 ? accessible::WindowDescription() : accessible::ObjectAt(index)->description;
    if (description.empty()) return S_FALSE;
    *text = Text(description);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    if (role == nullptr) return E_POINTER;
    Empty(role);
    if (AlertOf(child) != nullptr) {
      role->vt = VT_I4;
      role->lVal = ROLE_SYSTEM_ALERT;
      return S_OK;
    }
    int index = IndexOf(child);
    if (index == -2) return E_INVALIDARG;
    role->vt = VT_I4;
    role->lVal = ROLE_SYSTEM_CLIENT;
    if (index >= 0) {
      switch (accessible::ObjectAt(index)->role) {
        case accessible::kButton:
          role->lVal = ROLE_SYSTEM_PUSHBUTTON;
          break;
        case accessible::kEntry:
          role->lVal = ROLE_SYSTEM_TEXT;
          break;
        default:
          role->lVal = ROLE_SYSTEM_STATICTEXT;
          break;
      }
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    if (state == nullptr) return E_POINTER;
    Empty(state);
    if (AlertOf(child) != nullptr) {
      state->vt = VT_I4;
      state->lVal = 0;
      return S_OK;
    }
    int index = IndexOf(child);
    if (index == -2) return E_INVALIDARG;
    state->vt = VT_I4;
    state->lVal = STATE_SYSTEM_FOCUSABLE;
    const bool idleFocus = accessible::EntryIndex() < 0 && CurrentSession().active;
    if (index == -1 && idleFocus && accessible::FocusIndex() < 0)
      state->lVal |= STATE_SYSTEM_FOCUSED;
    if (index >= 0) {
      accessible::Role role = accessible::ObjectAt(index)->role;
      state->lVal = role == accessible::kValue ? STATE_SYSTEM_READONLY : 0;
      // The value that the program gave the focus after an entry.
      if (role == accessible::kValue && idleFocus && index == accessible::FocusIndex())
        state->lVal |= STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED;
      if (role == accessible::kEntry)
        state->lVal = STATE_SYSTEM_FOCUSABLE | (CurrentSession().active ? STATE_SYSTEM_FOCUSED : 0);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* text) override {
    return NoText(child, text);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, long* topic) override {
    if (file != nullptr) *file = nullptr;
    if (topic != nullptr) *topic = 0;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
    return NoText(child, shortcut);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
    if (focus == nullptr) return E_POINTER;
    Empty(focus);
    if (!CurrentSession().active) return S_FALSE;  // VT_EMPTY: the focus is elsewhere
    focus->vt = VT_I4;
    const int focused =
        accessible::EntryIndex() >= 0 ? accessible::EntryIndex() : accessible::FocusIndex();
    focus->lVal = focused >= 0 ? focused + 1 : CHILDID_SELF;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    if (selection == nullptr) return E_POINTER;
    Empty(selection);
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    if (action == nullptr) return E_POINTER;
    *action = nullptr;
    if (AlertOf(child) != nullptr) return S_FALSE;
    int index = IndexOf(child);
    if (index == -2) return E_INVALIDARG;
    if (index < 0 || accessible::ObjectAt(index)->role != accessible::kButton) return S_FALSE;
    *action = Text("押す");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accSelect(long, VARIANT) override { return DISP_E_MEMBERNOTFOUND; }
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                        VARIANT child) override {
    if (left == nullptr || top == nullptr || width == nullptr || height == nullptr)
      return E_POINTER;
    // An alert speaks for the whole window.
    int index = AlertOf(child) != nullptr ? -1 : IndexOf(child);
    if (index == -2 || accessibleWindow == nullptr) return E_INVALIDARG;
    RECT area{};
    if (index == -1) {
      GetClientRect(accessibleWindow, &area);
    } else {
      // The tree holds the picture's pixels; the window shows each as scale by scale.
      const accessible::Object& object = *accessible::ObjectAt(index);
      const int scale = WindowScale();
      area = {object.x * scale, object.y * scale, (object.x + object.width) * scale,
              (object.y + object.height) * scale};
    }
    POINT corner{area.left, area.top};
    ClientToScreen(accessibleWindow, &corner);
    *left = corner.x;
    *top = corner.y;
    *width = area.right - area.left;
    *height = area.bottom - area.top;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
    if (end == nullptr) return E_POINTER;
    Empty(end);
    if (AlertOf(start) != nullptr) return S_FALSE;  // outside the reading order
    int index = IndexOf(start);
    if (index == -2) return E_INVALIDARG;
    int count = accessible::ObjectCount();
    int to = -2;
    if (index == -1 && direction == NAVDIR_FIRSTCHILD && count > 0) to = 0;
    if (index == -1 && direction == NAVDIR_LASTCHILD && count > 0) to = count - 1;
    if (index >= 0 && (direction == NAVDIR_NEXT || direction == NAVDIR_DOWN) && index + 1 < count)
      to = index + 1;
    if (index >= 0 && (direction == NAVDIR_PREVIOUS || direction == NAVDIR_UP) && index > 0)
      to = index - 1;
    if (index >= 0 && direction == kNavigateLabelFor) to = accessible::ObjectAt(index)->labelFor;
    if (index >= 0 && direction == kNavigateLabelledBy)
      to = accessible::ObjectAt(index)->labelledBy;
    if (to < 0) return S_FALSE;
    end->vt = VT_I4;
    end->lVal = to + 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override {
    if (child == nullptr) return E_POINTER;
    Empty(child);
    if (accessibleWindow == nullptr) return E_FAIL;
    POINT point{x, y};
    ScreenToClient(accessibleWindow, &point);
    RECT client{};
    GetClientRect(accessibleWindow, &client);
    if (!PtInRect(&client, point)) return S_FALSE;
    child->vt = VT_I4;
    child->lVal = CHILDID_SELF;
    const int scale = WindowScale();
    point.x /= scale;  // in the picture's pixels, as the tree holds them
    point.y /= scale;
    for (int i = accessible::ObjectCount() - 1; i >= 0; --i) {
      const accessible::Object& o = *accessible::ObjectAt(i);
      if (point.x >= o.x && point.y >= o.y && point.x < o.x + o.width && point.y < o.y + o.height) {
        child->lVal = i + 1;
        break;
      }
    }
    return S_OK;
  }
  // A button's press: counted for the program, which takes it up in its next frame.
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    if (AlertOf(child) != nullptr) return DISP_E_MEMBERNOTFOUND;
    int index = IndexOf(child);
    if (index == -2) return E_INVALIDARG;
    if (index < 0 || accessible::RequestAction(index) != 0) return DISP_E_MEMBERNOTFOUND;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  static std::string Caption();
  static HRESULT NoText(VARIANT child, BSTR* text) {
    if (text == nullptr) return E_POINTER;
    *text = nullptr;
    return IndexOf(child) == -2 && AlertOf(child) == nullptr ? E_INVALIDARG : S_FALSE;
  }
  long references_ = 1;
};

std::string ClientAccessible::Caption() {
  if (accessibleWindow == nullptr) return "";
  wchar_t caption[256] = {};
  GetWindowTextW(accessibleWindow, caption, 256);
  return Utf8FromWide(caption);
}

ClientAccessible client;

// The open entry's caret as the system caret, never shown (the program draws its own cursor):
// screen readers and magnifiers follow the system caret, and Windows tells them where it moves.
// The caret stands before its character, in cells of half the line's height.
void PlaceCaret(int index) {
  const accessible::Object* entry = accessible::ObjectAt(index);
  if (entry == nullptr) return;
  const int scale = WindowScale();
  SetCaretPos((entry->x + entry->caret * (entry->height / 2)) * scale, entry->y * scale);
}

// Tells Windows' accessibility of each change as it happens.
void Announce(int index, accessible::Change change) {
  if (accessibleWindow == nullptr) return;
  const LONG child = index + 1;
  switch (change) {
    case accessible::kTextChanged:
      NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, accessibleWindow, OBJID_CLIENT, child);
      if (index == accessible::EntryIndex()) PlaceCaret(index);
      break;
    case accessible::kCaretMoved:
      PlaceCaret(index);
      NotifyWinEvent(EVENT_OBJECT_LOCATIONCHANGE, accessibleWindow, OBJID_CARET, CHILDID_SELF);
      break;
    case accessible::kNameChanged:
      NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, accessibleWindow, OBJID_CLIENT, child);
      break;
    case accessible::kEntryOpened:
      if (const accessible::Object* entry = accessible::ObjectAt(index))
        CreateCaret(accessibleWindow, nullptr, 1, entry->height * WindowScale());
      PlaceCaret(index);
      NotifyWinEvent(EVENT_OBJECT_CREATE, accessibleWindow, OBJID_CLIENT, child);
      NotifyWinEvent(EVENT_OBJECT_FOCUS, accessibleWindow, OBJID_CLIENT, child);
      break;
    case accessible::kEntryClosing:
      DestroyCaret();
      // The focus goes where the program puts it once it has the number (kFocusMoved).
      NotifyWinEvent(EVENT_OBJECT_DESTROY, accessibleWindow, OBJID_CLIENT, child);
      break;
    case accessible::kFocusMoved:
      NotifyWinEvent(EVENT_OBJECT_FOCUS, accessibleWindow, OBJID_CLIENT,
                     index >= 0 ? child : CHILDID_SELF);
      break;
    case accessible::kAnnounced:
      // Screen readers speak an alert whatever has the focus, by the name of the object it
      // comes from: a child of its own, so the focused object keeps its name.
      NotifyWinEvent(EVENT_SYSTEM_ALERT, accessibleWindow, OBJID_CLIENT,
                     NewAlert(accessible::Announcement()));
      break;
  }
}

}  // namespace

void StartAccessibility(HWND window) {
  accessibleWindow = window;
  accessible::SetListener(Announce);
}

void StopAccessibility() {
  accessible::SetListener(nullptr);
  if (accessibleWindow == nullptr) return;
  accessibleWindow = nullptr;
  if (!ole.loaded) return;
  ole.coDisconnectObject(static_cast<IAccessible*>(&client), 0);
  if (ole.comStarted) ole.coUninitialize();
  ole.comStarted = false;
  ole.tried = false;  // a later window starts COM again
}

// NVDA reads IMM32's composition, candidates and mode itself, from its helper that it loads
// into each program it reads; with the helper here the program's own saying of them would be
// a second voice.
bool ScreenReaderReadsInputMethod() {
  return GetModuleHandleW(L"nvdaHelperRemote.dll") != nullptr;
}

LRESULT AccessibleObjectMessage(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  if (hwnd != accessibleWindow || static_cast<LONG>(lParam) != OBJID_CLIENT || !LoadOle())
    return DefWindowProcW(hwnd, WM_GETOBJECT, wParam, lParam);
  return ole.lresultFromObject(kAccessibleId, wParam, static_cast<IAccessible*>(&client));
}

}  // namespace platform::backend
