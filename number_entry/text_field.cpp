#include "text_field.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "field_style.h"
#include "ime_composition.h"
#include "ime_overlay.h"
#include "platform/handle_table.h"
#include "platform/platform.h"
#include "typed_char_queue.h"
#include "wrapped_drawing.h"

namespace {

int activeField = -1;

constexpr int kImePageSize = 5;

constexpr char kInitStartText[] =  // 文字コードバッファの初期化を行います...
    "\x95\xb6\x8e\x9a\x83R\x81[\x83h\x83o\x83"
    "b\x83t\x83@\x82\xcc\x8f\x89\x8a\xfa\x89\xbb\x82\xf0"
    "\x8ds\x82\xa2\x82\xdc\x82\xb7... ";
constexpr char kInitDoneText[] =
    "\x8a\xae\x97\xb9\x82\xb5\x82\xdc\x82\xb5\x82\xbd\n";  // 完了しました

platform::HandleTable<InputField, 256, 9> fields;

InputField* Find(int handle) {
  return fields.Find(handle);
}

// The bytes of the character at offset: 1 or 2, or 0 at the end of the text.
int CharAt(const InputField& field, int offset) {
  return platform::CharLength(field.text.get() + offset, field.textLength - offset);
}

// Whether the byte at offset is the second byte of a two-byte character, walking from the start.
bool IsSecondByte(const InputField& field, int offset) {
  int i = 0;
  for (int size = 0; i < offset && (size = CharAt(field, i)) > 0;) i += size;
  return i > offset;
}

int CharAfterCursor(const InputField& field) {
  return CharAt(field, field.cursorPos);
}

// The size of the character that ends at offset.
int CharBefore(const InputField& field, int offset) {
  return offset >= 2 && IsSecondByte(field, offset - 1) ? 2 : 1;
}

bool HasSelection(const InputField& field) {
  return field.selAnchor != -1;
}

void DropSelection(InputField& field) {
  field.selAnchor = -1;
  field.selEnd = -1;
}

// Keeps the first drawn byte inside the text and on a character after the text has changed
// under it.
void KeepScrollStartOnText(InputField& field) {
  if (field.scrollStart > field.textLength) field.scrollStart = field.textLength;
  if (IsSecondByte(field, field.scrollStart)) field.scrollStart -= 1;
}

// Removes count bytes at offset, with the text's terminating 0 moved along.
void RemoveBytes(InputField& field, int offset, int count) {
  const int tail = field.textLength - offset - count + 1;  // with the terminating 0
  std::memmove(field.text.get() + offset, field.text.get() + offset + count,
               static_cast<size_t>(tail));
  field.textLength -= count;
  KeepScrollStartOnText(field);
}

void DeleteSelection(InputField& field) {
  if (!HasSelection(field)) return;
  int lo = std::min(field.selAnchor, field.selEnd);
  int hi = std::max(field.selAnchor, field.selEnd);
  field.cursorPos = lo;
  RemoveBytes(field, lo, hi - lo);
  DropSelection(field);
}

void CopySelectionToClipboard(const InputField& field) {
  int lo = std::min(field.selAnchor, field.selEnd);
  int hi = std::max(field.selAnchor, field.selEnd);
  std::unique_ptr<char[]> copy(new (std::nothrow) char[static_cast<size_t>(hi - lo + 1)]);
  if (!copy) return;
  std::memcpy(copy.get(), field.text.get() + lo, static_cast<size_t>(hi - lo));
  copy[static_cast<size_t>(hi - lo)] = 0;
  platform::SetClipboardText(copy.get());
}

// The clipboard's text is asked for here and arrives while the window's events are dispatched
// (OnClipboardText): the window goes on meanwhile, and keys typed while it waits count.
void PasteClipboard() {
  platform::RequestClipboardText();
}

// Moves the cursor to target; with Shift the selection follows it, without Shift it goes.
void MoveCursor(InputField& field, int target, bool extend) {
  if (extend) {
    if (!HasSelection(field)) field.selAnchor = field.cursorPos;
    field.selEnd = target;
  } else {
    DropSelection(field);
  }
  field.cursorPos = target;
}

bool NumericAccepts(const InputField& field, signed char c) {
  if (c >= '0' && c <= '9') return true;
  if (c == '-') return field.cursorPos == 0;
  if (c == '.')
    return std::memchr(field.text.get(), '.', static_cast<size_t>(field.textLength)) == nullptr;
  return false;
}

// Full-width digits (０ to ９: 0x82 0x4F to 0x82 0x58) look like numbers but are not taken: a
// screen reader's user is told, so that the input method can be switched off.
void AnnounceFullWidthDigit(const char* character, int size) {
  const auto lead = static_cast<unsigned char>(character[0]);
  const auto trail = static_cast<unsigned char>(character[1]);
  if (size != 2 || lead != 0x82 || trail < 0x4F || trail > 0x58) return;
  platform::AnnounceAccessible(
      "\x91S\x8ap\x82\xcc\x90\x94\x8e\x9a\x82\xcd\x93\xfc\x97\xcd\x82\xc5\x82\xab\x82\xdc"
      "\x82\xb9\x82\xf1",  // 全角の数字は入力できません
      "full-width digits are not taken");
}

void TypeCharacter(InputField& field, const char* character, int size) {
  DeleteSelection(field);
  // A 0 byte is no character: it would end the text where the field's length says it goes on.
  if (std::memchr(character, 0, static_cast<size_t>(size)) != nullptr) return;
  if (field.numericOnly && size == 2) AnnounceFullWidthDigit(character, size);
  if (field.numericOnly && !NumericAccepts(field, static_cast<signed char>(character[0]))) return;
  if (field.singleByteOnly && size == 2) return;
  if (field.doubleByteOnly && size == 1) return;
  if (size > field.maxLength) return;
  // A full field makes room by dropping its last character.
  while (field.textLength + size > field.maxLength) {
    int last = CharBefore(field, field.textLength);
    bool cursorAtEnd = field.cursorPos == field.textLength;
    RemoveBytes(field, field.textLength - last, last);
    if (cursorAtEnd) field.cursorPos -= last;
  }
  char* at = field.text.get() + field.cursorPos;
  const int tail = field.textLength - field.cursorPos + 1;  // with the terminating 0
  std::memmove(at + size, at, static_cast<size_t>(tail));
  std::memcpy(at, character, static_cast<size_t>(size));
  field.cursorPos += size;
  field.textLength += size;
  KeepScrollStartOnText(field);
}

void EndField(InputField& field, bool cancelled) {
  platform::CancelClipboardRequest();  // a paste still on its way belongs to this entry
  field.isEnded = 1;
  if (cancelled) field.isCancelled = 1;
  activeField = -1;
}

// Shift is the state its key was pressed with, which may be over by now: a tool or a remote
// desktop sends Shift, the arrow and the release within one frame.
void ApplyCharacter(InputField& field, const char* character, int size, int mods) {
  using namespace platform::control;
  bool shift = mods & platform::kModShift;
  switch (static_cast<signed char>(character[0])) {
    case kCopy:
      if (HasSelection(field)) CopySelectionToClipboard(field);
      break;
    case kBackspace:
      if (HasSelection(field)) {
        DeleteSelection(field);
      } else if (field.cursorPos > 0) {
        int before = CharBefore(field, field.cursorPos);
        field.cursorPos -= before;
        RemoveBytes(field, field.cursorPos, before);
      }
      break;
    case kEnter:
      EndField(field, false);
      break;
    case kDelete:
      if (!HasSelection(field)) {
        if (field.cursorPos < field.textLength)
          RemoveBytes(field, field.cursorPos, CharAfterCursor(field));
      } else {
        if (shift) CopySelectionToClipboard(field);
        DeleteSelection(field);
      }
      break;
    case kPaste:
      PasteClipboard();
      break;
    case kCut:
      if (HasSelection(field)) {
        CopySelectionToClipboard(field);
        DeleteSelection(field);
      }
      break;
    case kEnd:
      MoveCursor(field, field.textLength, shift);
      break;
    case kHome:
      MoveCursor(field, 0, shift);
      break;
    case kEscape:
      if (field.cancelAllowed == 1) EndField(field, true);
      break;
    case kRight:
      if (field.cursorPos < field.textLength)
        MoveCursor(field, field.cursorPos + CharAfterCursor(field), shift);
      break;
    case kLeft:
      if (field.cursorPos > 0)
        MoveCursor(field, field.cursorPos - CharBefore(field, field.cursorPos), shift);
      break;
    case kTab:
    case kUp:
    case kDown:
      break;
    default:
      TypeCharacter(field, character, size);
      break;
  }
}

// The width in pixels that the field's text can take from (x, y) on, over the wrapped lines.
int Room(const DrawArea& area, int x, int y) {
  BringIntoArea(area, &x, &y);
  int span = area.right - area.left;
  int rows = (area.bottom - y) / LineHeight();
  return rows == 0 ? area.right - x : (area.right - x) + span * (rows - 1);
}

// Moves scrollStart so that the text from it to the cursor fits the room.
void ScrollToCursor(InputField& field, int room) {
  const char* text = field.text.get();
  if (platform::TextWidth(text, field.textLength) + 4 < room) {
    field.scrollStart = 0;
  } else if (field.scrollStart > field.cursorPos) {
    field.scrollStart = field.cursorPos;
  } else if (platform::TextWidth(text + field.scrollStart, field.cursorPos - field.scrollStart) >
             room) {
    field.scrollStart = field.cursorPos;
    int gathered = 0;
    while (field.scrollStart > 0) {
      int step = CharBefore(field, field.scrollStart);
      int width = platform::TextWidth(text + field.scrollStart - step, step);
      if (width + gathered > room) break;
      gathered += width;
      field.scrollStart -= step;
    }
  }
}

void DrawSelectedText(const InputField& field, int x, int y, int fs) {
  const FieldStyle& style = CurrentFieldStyle();
  const char* text = field.text.get();
  int lo = std::min(field.selAnchor, field.selEnd);
  int hi = std::max(field.selAnchor, field.selEnd);
  for (int offset = field.scrollStart, size = 0; (size = CharAt(field, offset)) > 0;) {
    int charX = x + platform::TextWidth(text + field.scrollStart, offset - field.scrollStart);
    if (offset >= lo && offset < hi) {
      int width = platform::TextWidth(text + offset, size);
      DrawWrappedBox(charX, y, charX + width, y + fs, style.selectionBackColor);
      DrawWrappedText(charX, y, text + offset, size, style.selectedTextColor,
                      style.selectedTextEdgeColor);
    } else {
      DrawWrappedText(charX, y, text + offset, size, style.textColor, style.textEdgeColor);
    }
    offset += size;
  }
}

}  // namespace

int ActiveField() {
  return activeField;
}

const InputField* FindInputField(int handle) {
  return Find(handle);
}

int MakeInputField(int maxLength, int cancelAllowed, int singleByteOnly, int numericOnly,
                   int doubleByteOnly) {
  if (maxLength < 0) return -1;
  std::unique_ptr<char[]> text(new (std::nothrow) char[static_cast<size_t>(maxLength) + 1]());
  if (!text) return -1;
  InputField field{};
  field.text = std::move(text);
  field.maxLength = maxLength;
  field.cancelAllowed = cancelAllowed;
  field.singleByteOnly = singleByteOnly;
  field.numericOnly = numericOnly;
  field.doubleByteOnly = doubleByteOnly;
  field.selAnchor = -1;
  field.selEnd = -1;
  int handle = fields.Add(std::move(field));
  if (handle < 0) return -1;
  if (!ImeEnabled()) SetImeEnabled(1);
  FlushTypedChars();
  CancelImeComposition();
  return handle;
}

int ActivateInputField(int handle) {
  if (handle >= 0 && Find(handle) == nullptr) return -1;
  ResetCursorBlink();
  if (handle == activeField && handle >= 0 && !Find(handle)->isEnded) return 0;
  if (activeField != -1) {
    InputField* current = Find(activeField);
    if (current == nullptr) return -1;
    DropSelection(*current);
  }
  if (handle < 0) {
    activeField = -1;
    return 0;
  }
  FlushTypedChars();
  CancelImeComposition();
  platform::CancelClipboardRequest();
  activeField = handle;
  InputField& field = *Find(handle);
  field.isEnded = 0;
  field.isCancelled = 0;
  return 0;
}

// The clipboard's text goes into the typed character queue, so that it passes every filter and
// the length rule like typed text. Control characters (DEL too) are left out: line breaks have
// no place in a line, and the others would act as editing keys (a pasted Ctrl+V code would
// paste again, without end). A two-byte character goes in only whole: a lone lead byte would
// pair with the next key typed. Once the queue is full no more is asked for: a clipboard of
// megabytes pastes as fast as a line.
int OnClipboardText(const char* text) {
  if (activeField == -1 || Find(activeField) == nullptr || Find(activeField)->isEnded) return 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  int length = static_cast<int>(std::strlen(text));
  for (int i = 0, size = 0;
       TypedCharRoom() > 0 && (size = platform::CharLength(text + i, length - i)) > 0; i += size) {
    if (size == 2) {
      if (TypedCharRoom() >= 2) {
        PutTypedChar(bytes[i]);
        PutTypedChar(bytes[i + 1]);
      }
    } else if (bytes[i] >= 32 && bytes[i] != 0x7F) {
      PutTypedChar(bytes[i]);
    }
  }
  return TypedCharRoom() > 0 ? 1 : 0;
}

int CheckInputField() {
  RunImeRestoreStep();
  if (activeField == -1) return 0;
  InputField* field = Find(activeField);
  if (field == nullptr) return -1;
  char character[3];
  while (!field->isEnded) {
    int mods = 0;
    int size = TakeTypedChar(character, &mods);
    if (size == 0) break;
    ResetCursorBlink();
    ApplyCharacter(*field, character, size, mods);
  }
  return 0;
}

int DrawInputField(int x, int y, int handle) {
  const FieldStyle& style = CurrentFieldStyle();
  InputField* found = Find(handle);
  if (found == nullptr || found->isEnded) return -1;
  InputField& field = *found;
  const int fs = FieldFontSize();
  UpdateCursorBlink();
  DrawArea area = CurrentDrawArea();
  if (area.left == area.right || area.top == area.bottom) return -1;
  ScrollToCursor(field, Room(area, x, y));

  const char* text = field.text.get();
  const bool active = handle == activeField;
  int cursorX =
      x + platform::TextWidth(text + field.scrollStart, field.cursorPos - field.scrollStart);
  if (style.cursorVisible == 1 && active)
    DrawWrappedBox(cursorX, y, cursorX + 2, y + fs, style.cursorColor);
  if (HasSelection(field)) {
    DrawSelectedText(field, x, y, fs);
  } else {
    DrawWrappedText(x, y, text + field.scrollStart, field.textLength - field.scrollStart,
                    style.textColor, style.textEdgeColor);
  }
  if (active) {
    platform::SetImeCursorRect(cursorX, y, 2, fs);  // where the input method's own window goes
    DrawImeComposition(cursorX, y, kImePageSize);
  }
  return 0;
}

int GetInputFieldState(int handle) {
  const InputField* field = Find(handle);
  if (field == nullptr) return -1;
  if (field->isCancelled) return 2;
  return field->isEnded ? 1 : 0;
}

int GetInputFieldText(int handle, char* destination) {
  const InputField* field = Find(handle);
  if (field == nullptr || destination == nullptr) return -1;
  std::memcpy(destination, field->text.get(), static_cast<size_t>(field->textLength) + 1);
  return 0;
}

int DeleteInputField(int handle) {
  if (fields.Remove(handle) != 0) return -1;
  if (handle == activeField) {
    activeField = -1;
    platform::CancelClipboardRequest();
  }
  if (fields.Empty()) SetImeEnabled(0);
  return 0;
}

int DeleteAllInputFields() {
  fields.ForEachHandle(DeleteInputField);
  activeField = -1;
  return 0;
}

void InitInputFieldSystem() {
  platform::Log(kInitStartText);
  ClearTypedChars();
  ResetImeState();
  fields = {};
  InitFieldStyle();
  activeField = -1;
  platform::Log(kInitDoneText);
}
