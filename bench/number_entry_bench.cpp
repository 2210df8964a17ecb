// The number entry: a frame with an entry open, typing through the queue into a field, and the
// drawing of a field with a long selection.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_platform.h"
#include "number_entry/ime_composition.h"
#include "number_entry/ime_overlay.h"
#include "number_entry/text_field.h"
#include "number_entry/typed_char_queue.h"

namespace {

// What the entry's loop does in one frame: the frozen picture, the mode name, the field, present.
void BM_EntryFrame(benchmark::State& state) {
  StartHeadlessPlatform();
  int picture = platform::MakeImage(640, 480);
  platform::CopyToImage(0, 0, 640, 480, picture);
  int field = MakeInputField(7, 0, 1, 1, 0);
  ActivateInputField(field);
  for (char c : std::string("1234567")) PutTypedChar(static_cast<unsigned char>(c));
  CheckInputField();
  for (auto _ : state) {
    platform::DrawImage(0, 0, picture, 0);
    DrawImeModeName(640, 480);
    DrawInputField(253, 100, field);
    platform::Present();
  }
  platform::Shutdown();
}
BENCHMARK(BM_EntryFrame);

void BM_TypeHundredThousandCharacters(benchmark::State& state) {
  StartHeadlessPlatform();
  int field = MakeInputField(7, 0, 1, 1, 0);
  ActivateInputField(field);
  for (auto _ : state) {
    for (int batch = 0; batch < 100; ++batch) {
      for (int i = 0; i < 1000; ++i) PutTypedChar(static_cast<unsigned char>('0' + i % 10));
      CheckInputField();
    }
  }
  state.SetItemsProcessed(state.iterations() * 100000);
  platform::Shutdown();
}
BENCHMARK(BM_TypeHundredThousandCharacters)->Unit(benchmark::kMillisecond);

void BM_DrawFieldWithLongSelection(benchmark::State& state) {
  StartHeadlessPlatform();
  int field = MakeInputField(400, 0, 0, 0, 0);
  ActivateInputField(field);
  for (int i = 0; i < 100; ++i) {
    PutTypedChar(static_cast<unsigned char>('a' + i % 26));
    PutTypedChar(0x82);  // あ, い, ...
    PutTypedChar(static_cast<unsigned char>(0xA0 + (i % 40) * 2));
  }
  CheckInputField();
  platform::headless::PushKeyDown(platform::key::kLeftShift);
  platform::Pump();
  PutTypedChar(26);  // Shift+Home: everything selected
  CheckInputField();
  platform::SetDrawArea(0, 0, 640, 480);
  for (auto _ : state) DrawInputField(0, 0, field);
  platform::Shutdown();
}
BENCHMARK(BM_DrawFieldWithLongSelection);

// Ctrl+V with ten megabytes of digits on the clipboard: only the 1,024 bytes that the queue
// takes are converted. The goal is well under a frame (16 ms).
void BM_PasteTenMegabyteClipboard(benchmark::State& state) {
  StartHeadlessPlatform();
  std::string digits(10'000'000, '0');
  for (size_t i = 0; i < digits.size(); ++i) digits[i] = static_cast<char>('0' + i % 10);
  platform::headless::SetClipboardUtf8(digits);
  int field = MakeInputField(2000, 0, 1, 1, 0);
  ActivateInputField(field);
  for (auto _ : state) {
    PutTypedChar(22);  // Ctrl+V
    CheckInputField();
    state.PauseTiming();
    ClearTypedChars();
    DeleteInputField(field);
    field = MakeInputField(2000, 0, 1, 1, 0);
    ActivateInputField(field);
    state.ResumeTiming();
  }
  platform::Shutdown();
}
BENCHMARK(BM_PasteTenMegabyteClipboard)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
