#include "modal_entry.h"

#include "field_style.h"
#include "ime_composition.h"
#include "ime_overlay.h"
#include "ime_speech.h"
#include "platform/platform.h"
#include "text_field.h"

namespace {

// The drawing state that the entry changes, put back as it was when it returns normally.
struct SavedDrawingState {
  int target;
  int left, top, right, bottom;
  int transparentRed, transparentGreen, transparentBlue;
  int imeEnabled;
};

// Tells a screen reader what the field holds and where its caret is.
void DescribeField(int field) {
  const InputField* shown = FindInputField(field);
  if (shown != nullptr) platform::SetAccessibleEntryText(shown->text.get(), shown->cursorPos);
}

SavedDrawingState SaveDrawingState() {
  SavedDrawingState saved{};
  saved.target = platform::GetDrawTarget();
  platform::GetDrawArea(&saved.left, &saved.top, &saved.right, &saved.bottom);
  platform::GetTransparentColor(&saved.transparentRed, &saved.transparentGreen,
                                &saved.transparentBlue);
  saved.imeEnabled = ImeEnabled();
  return saved;
}

void RestoreDrawingState(const SavedDrawingState& saved) {
  platform::SetDrawTarget(saved.target);
  SetImeEnabled(saved.imeEnabled);
  platform::SetTransparentColor(saved.transparentRed, saved.transparentGreen,
                                saved.transparentBlue);
  platform::SetDrawArea(saved.left, saved.top, saved.right, saved.bottom);
}

}  // namespace

int EnterText(int x, int y, int maxLength, char* destination, int cancelAllowed, int singleByteOnly,
              int numericOnly, int doubleByteOnly) {
  const SavedDrawingState saved = SaveDrawingState();
  int w = 0;
  int h = 0;
  platform::ScreenSize(&w, &h);
  platform::SetTransparentColor(0, 0, 0);
  SetImeEnabled(1);

  // The picture on display and the frame drawn so far, to be shown and put back.
  const int frontPicture = platform::MakeImage(w, h);
  const int backPicture = platform::MakeImage(w, h);
  platform::SetDrawTarget(platform::kFrontScreen);
  platform::SetDrawArea(0, 0, w, h);
  platform::CopyToImage(0, 0, w, h, frontPicture);
  platform::SetDrawTarget(platform::kBackBuffer);
  platform::SetDrawArea(0, 0, w, h);
  platform::CopyToImage(0, 0, w, h, backPicture);

  int result = 0;
  const int field =
      MakeInputField(maxLength, cancelAllowed, singleByteOnly, numericOnly, doubleByteOnly);
  if (field != -1) {
    ActivateInputField(field);  // drops everything typed before now
    platform::RefreshFont();
    DrawInputField(x, y, field);
    platform::SetDrawTarget(platform::kBackBuffer);
    // The field's room: maxLength half-width characters and the cursor.
    platform::OpenAccessibleEntry(x, y, maxLength * FieldFontSize() / 2 + 2, FieldFontSize());
    DescribeField(field);
    StartImeSpeech();
    if (platform::Pump() == 0) {
      for (;;) {
        DescribeField(field);
        SpeakImeChanges();
        result = GetInputFieldState(field);
        if (result != 0) break;
        platform::DrawImage(0, 0, frontPicture, 0);
        DrawImeModeName(saved.right, saved.bottom);
        platform::SetDrawArea(saved.left, saved.top, saved.right, saved.bottom);
        DrawInputField(x, y, field);
        platform::SetDrawArea(0, 0, w, h);
        platform::Present();
        if (platform::Pump() != 0) break;
      }
    }
  }

  if (field != -1) {
    DescribeField(field);
    platform::CloseAccessibleEntry();
  }
  // Closing: the field and the pictures are left for the platform's shutdown.
  if (platform::Pump() == -1) return -1;
  if (result == 1) GetInputFieldText(field, destination);
  platform::SetDrawArea(0, 0, w, h);
  platform::DrawImage(0, 0, backPicture, 0);
  platform::SetDrawTarget(platform::kFrontScreen);
  platform::DrawImage(0, 0, frontPicture, 0);
  DeleteInputField(field);
  platform::DeleteImage(frontPicture);
  platform::DeleteImage(backPicture);
  RestoreDrawingState(saved);
  return result;
}
