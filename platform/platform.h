// The flat operations through which the calculator and the number entry reach the window,
// drawing, text, input, clipboard and input method. Every operation returns an int: 0 (or a
// handle) on success, -1 on failure, unless its comment says otherwise. Texts are 0-terminated
// Shift-JIS (code page 932) byte strings.
#pragma once

#include <cstdint>

namespace platform {

using Color = std::uint32_t;

// Draw targets.
constexpr int kFrontScreen = -4;
constexpr int kBackBuffer = -2;

// Key codes: PC keyboard scan codes (set 1), extended keys as 0x80 + code; those the program
// and its tests name.
namespace key {
constexpr int kEscape = 1;
constexpr int k1 = 2;
constexpr int k2 = 3;
constexpr int kMinus = 12;   // - on the main keyboard
constexpr int kEquals = 13;  // right of -: = and + on a US keyboard
constexpr int kBackspace = 14;
constexpr int kTab = 15;
constexpr int kI = 23;
constexpr int kP = 25;
constexpr int kLeftBracket = 26;
constexpr int kEnter = 28;
constexpr int kLeftCtrl = 29;
constexpr int kA = 30;
constexpr int kH = 35;
constexpr int kJ = 36;
constexpr int kK = 37;
constexpr int kLeftShift = 42;
constexpr int kZ = 44;
constexpr int kX = 45;
constexpr int kC = 46;
constexpr int kV = 47;
constexpr int kM = 50;
constexpr int kRightShift = 54;
constexpr int kSpace = 57;
constexpr int kKeypad7 = 71;  // Home while NumLock is off
constexpr int kKeypad8 = 72;  // Up
constexpr int kKeypad9 = 73;  // Page Up
constexpr int kKeypadMinus = 74;
constexpr int kKeypad4 = 75;  // Left
constexpr int kKeypad6 = 77;  // Right
constexpr int kKeypadPlus = 78;
constexpr int kKeypad1 = 79;       // End
constexpr int kKeypad2 = 80;       // Down
constexpr int kKeypad3 = 81;       // Page Down
constexpr int kKeypad0 = 82;       // Insert
constexpr int kKeypadPeriod = 83;  // Delete
constexpr int kKeypadEnter = 0x9C;
constexpr int kRightCtrl = 0x9D;
constexpr int kHome = 0xC7;
constexpr int kUp = 0xC8;
constexpr int kPageUp = 0xC9;
constexpr int kLeft = 0xCB;
constexpr int kRight = 0xCD;
constexpr int kEnd = 0xCF;
constexpr int kDown = 0xD0;
constexpr int kPageDown = 0xD1;
constexpr int kDelete = 0xD3;
}  // namespace key

// Windows virtual-key codes, what the keyDown hook reports: those the program names.
namespace virtual_key {
constexpr int kBackspace = 0x08;
constexpr int kTab = 0x09;
constexpr int kEnter = 0x0D;
constexpr int kShift = 0x10;
constexpr int kCtrl = 0x11;
constexpr int kEscape = 0x1B;
constexpr int kSpace = 0x20;
constexpr int kPageUp = 0x21;
constexpr int kPageDown = 0x22;
constexpr int kEnd = 0x23;
constexpr int kHome = 0x24;
constexpr int kLeft = 0x25;
constexpr int kUp = 0x26;
constexpr int kRight = 0x27;
constexpr int kDown = 0x28;
constexpr int kDelete = 0x2E;
constexpr int kProcessKey = 0xE5;  // a key that the input method took
}  // namespace virtual_key

// The control codes of the typed character queue, the one table of them: what the character
// hook hands on for the editing keys and Ctrl combinations (the codes of Windows' character
// messages), and the program's own codes for the keys that type no character, which the
// queue takes from their key-down.
namespace control {
constexpr unsigned char kCtrlA = 1;
constexpr unsigned char kCopy = 3;       // Ctrl+C
constexpr unsigned char kBackspace = 8;  // Backspace, Ctrl+H
constexpr unsigned char kTab = 9;        // Tab, Ctrl+I
constexpr unsigned char kLineFeed = 10;  // Ctrl+Enter, Ctrl+J: the queue holds it as kEnter
constexpr unsigned char kEnter = 13;     // Enter, Ctrl+M
constexpr unsigned char kDelete = 16;    // Delete, Ctrl+P
constexpr unsigned char kPageDown = 21;
constexpr unsigned char kPaste = 22;  // Ctrl+V
constexpr unsigned char kPageUp = 23;
constexpr unsigned char kCut = 24;  // Ctrl+X
constexpr unsigned char kEnd = 25;
constexpr unsigned char kHome = 26;
constexpr unsigned char kEscape = 27;  // Escape, Ctrl+[
constexpr unsigned char kRight = 28;
constexpr unsigned char kLeft = 29;
constexpr unsigned char kUp = 30;
constexpr unsigned char kDown = 31;

// The Ctrl combinations that type a control code, by the character that the layout puts on
// the key. A character message below 32 that is none of these codes is not taken.
struct CtrlCode {
  char character;
  unsigned char code;
};
inline constexpr CtrlCode kCtrlCodes[] = {
    {'a', kCtrlA}, {'c', kCopy},   {'h', kBackspace}, {'i', kTab}, {'j', kLineFeed},
    {'m', kEnter}, {'p', kDelete}, {'v', kPaste},     {'x', kCut}, {'[', kEscape},
};

// The keys that type no character, by virtual-key code, and the code of each one's key-down.
struct KeyCode {
  int virtualKey;
  unsigned char code;
};
inline constexpr KeyCode kKeyCodes[] = {
    {virtual_key::kDelete, kDelete},     {virtual_key::kLeft, kLeft},
    {virtual_key::kRight, kRight},       {virtual_key::kUp, kUp},
    {virtual_key::kDown, kDown},         {virtual_key::kHome, kHome},
    {virtual_key::kEnd, kEnd},           {virtual_key::kPageUp, kPageUp},
    {virtual_key::kPageDown, kPageDown},
};
}  // namespace control

// What the input method reports, turned into the program's encoding. Offsets count bytes.
struct ImeEvent {
  enum Kind { kStartComposition, kComposition, kEndComposition, kCandidates, kOpenStatus };
  Kind kind = kComposition;
  const char* text = "";         // composition string (kComposition)
  int cursorBytes = 0;           // composition cursor
  const int* clauses = nullptr;  // clause boundaries, first 0, last the length
  int clauseCount = 0;
  const unsigned char* attributes = nullptr;  // one per byte; 1 = being converted
  int attributeCount = 0;
  // kCandidates: the texts of candidates firstCandidate to firstCandidate + candidateCount - 1
  // of a list of totalCandidates (0: just those given); no list when candidateCount is 0.
  const char* const* candidates = nullptr;
  int candidateCount = 0;
  int selectedCandidate = 0;  // its index in the whole list
  int firstCandidate = 0;
  int totalCandidates = 0;
  int open = 0;  // kOpenStatus: 1 while the input method is open (converting)
};

// The Shift and Ctrl state that a key went down with: it travels with the key's messages, so
// that Shift released before the program looks still counts for the key it was held for.
constexpr int kModShift = 1;
constexpr int kModCtrl = 2;

// What the platform hands to the program's own code while it dispatches window messages; mods
// are the kModShift and kModCtrl bits of the key.
struct WindowHooks {
  void (*keyDown)(int virtualKey, int mods) = nullptr;  // Windows virtual-key code
  void (*character)(int code, int mods) = nullptr;      // one byte of typed text, or a control code
  void (*ime)(const ImeEvent& event) = nullptr;
  void (*activated)() = nullptr;   // the window became active again
  int (*afterPump)() = nullptr;    // once after each pump pass, never nested
  void (*initialise)() = nullptr;  // at the end of a successful Init
  void (*shutdown)() = nullptr;    // at the start of Shutdown
  // A piece of the clipboard's text asked for by RequestClipboardText, whole characters;
  // returns 1 to take more, 0 once it has what it can take.
  int (*clipboardText)(const char* text) = nullptr;
};
void SetWindowHooks(const WindowHooks& hooks);

// Life cycle.
int SetGraphicsMode(int width, int height, int colorBits, int refreshRate);
int SetCaption(const char* caption);
int SetWindowed(int windowed);
int Init();
int Shutdown();
int Pump();  // 0, or -1 once the window has been closed
int Present();
// The frame loop runs again by this moment of the Millis clock, also where it would otherwise
// rest: for what changes with time alone (a blinking cursor). Asked for anew by each frame.
int WakeBy(int millis);
int IsWindowOpen();

// Drawing state.
int SetDrawTarget(int target);
int GetDrawTarget();
int SetFilterMode(int mode);
int SetDrawArea(int left, int top, int right, int bottom);
int GetDrawArea(int* left, int* top, int* right, int* bottom);
int SetTransparentColor(int r, int g, int b);
int GetTransparentColor(int* r, int* g, int* b);
int ScreenSize(int* width, int* height);

// Drawing.
int SetBackgroundColor(int r, int g, int b);
Color MakeColor(int r, int g, int b);
int Clear();
int DrawBox(int x1, int y1, int x2, int y2, Color color, int filled);
int DrawLine(int x1, int y1, int x2, int y2, Color color, int thickness);

// Text in the default font.
int SetFontSize(int size);  // -1 stands for 16
int FontSize();             // the size in pixels of the current default font
int RefreshFont();          // rebuilds the font now if its settings changed
int DrawText(int x, int y, const char* text, Color color, Color edgeColor);
int DrawTextBytes(int x, int y, const char* text, int byteCount, Color color, Color edgeColor);
int DrawFormattedText(int x, int y, Color color, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int TextWidth(const char* text, int byteCount);
int IsLeadByte(unsigned char byte);  // starts a two-byte character in the current code page
// The bytes of the character at text: 1 or 2, or 0 where no whole character starts within
// byteCount bytes (the walk through code page 932 text: core/text_encoding.h).
int CharLength(const char* text, int byteCount);

// Images: handles with a serial and a type tag.
int MakeImage(int width, int height);
int CopyToImage(int x1, int y1, int x2, int y2, int image);  // from the current draw target
// With transparent 1, pixels of the transparent colour are left out.
int DrawImage(int x, int y, int image, int transparent);
int DeleteImage(int image);

// Input.
// 1 while held, or when pressed in this frame or the one before (a tap shorter than a frame
// counts; an older one is forgotten); 0 when not, and 0 for a key that last went down while a
// field took the keys (it typed there). Dispatches the waiting events first.
int KeyHeld(int keyCode);
int KeyState(int keyCode);  // 1 while held, as of the events dispatched so far; no taps
int MousePosition(int* x, int* y);
int MouseButtons();
int Millis();

// Clipboard (texts in code page 932).
int ClipboardTextSize();  // bytes with the terminating 0, or -1 when it holds no text
int GetClipboardText(char* destination, int size);
int SetClipboardText(const char* text);
// Asks for the clipboard's text without waiting for it: it arrives in pieces through the
// clipboardText hook while the window's events are dispatched, now or at later pumps, until the
// hook has what it can take, the text ends, or the clipboard's owner leaves it unanswered for a
// bounded time. A new request, or CancelClipboardRequest, drops the one under way: no more of
// its text arrives.
int RequestClipboardText();
int CancelClipboardRequest();

// Input method.
int SetImeAvailable(int enabled);  // lets the input method compose for the window, or not
int ClearImeComposition();         // the input method drops its composition
int ImeConversionMode();
int SetImeCursorRect(int x, int y, int width, int height);
// Asks the input method to page its candidates by pageSize, with the page at pageStart shown.
int SetImeCandidatePage(int pageSize, int pageStart);
// 1 when a screen reader inside the program's own process reads the input method itself (its
// mode, composition and candidates), so that the program saying them too would be a second
// voice; 0 when not. Cheap enough to ask each time an entry opens.
int ScreenReaderReadsIme();

// Accessibility: the objects that a screen reader reads, in reading order, with their places on
// the picture. Names and texts are code page 932 like every text here.
constexpr int kAccessibleValue = 1;   // a labelled read-only value; its text is the number shown
constexpr int kAccessibleButton = 2;  // a push button with one action
constexpr int kAccessibleLabel = 3;   // a label drawn beside a value; LabelAccessible links them
// A handle (with a serial and a type tag), or -1.
int AddAccessible(int role, const char* name, int x, int y, int width, int height);
int SetAccessibleText(int handle, const char* text);  // announced when it changes
// The label names the value: a screen reader reads them together.
int LabelAccessible(int label, int value);
// Texts given in Japanese and in English: the platform keeps the user's language.
// What the window is and which keys work.
int SetAccessibleWindowDescription(const char* japanese, const char* english);
// The object that has the focus while no entry is open: told again after an entry closed.
int FocusAccessible(int handle);
// A message spoken once, whatever has the focus.
int AnnounceAccessible(const char* japanese, const char* english);
// The button's actions that a screen reader asked for since the last call: 0 or more.
int TakeAccessibleActions(int handle);
// The open entry: a focused editable text named by the prompt, its text and caret (in bytes)
// following the field. The name is set before the entry opens.
int SetAccessibleEntryName(const char* name);
int SetAccessibleEntryDescription(const char* japanese, const char* english);
int OpenAccessibleEntry(int x, int y, int width, int height);
int SetAccessibleEntryText(const char* text, int caretBytes);
int CloseAccessibleEntry();

// Log.txt: a line of Shift-JIS text; a trailing line feed is dropped.
int Log(const char* text);

}  // namespace platform
