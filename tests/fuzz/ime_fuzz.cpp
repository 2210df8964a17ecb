// What IBus and Fcitx5 may send, however odd, turned into compositions and candidate pages:
// no fault, every offset within its text, and the mirror that takes them stays sound.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "number_entry/ime_composition.h"
#include "platform/linux/input_method/ime_translation.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

using fuzz::Require;
using namespace platform::ime;

// The translated composition is judged before it goes on, so a broken offset is reported at the
// translation and not as damage in the mirror. OnImeMessage then takes the same composition as an
// event.
void Check(const Composition& composition) {
  fuzz::RequireComposition(composition.text, composition.cursorBytes, composition.clauses,
                           composition.attributes);
  for (unsigned char attribute : composition.attributes)
    Require(attribute <= 1, "an attribute is 0 or 1");
  OnImeMessage(composition.Event());
}

// Judges the page twice: first by itself, then by what CurrentImeComposition holds once
// OnImeMessage has taken it. An empty page has no first or selected candidate to judge.
void Check(const CandidatePage& page) {
  for (const std::string& text : page.texts) fuzz::RequireShownText(text);
  const int count = static_cast<int>(page.texts.size());
  if (count > 0) {
    Require(page.first >= 0, "the page starts within the list");
    Require(page.selected >= page.first && page.selected < page.first + count,
            "the selected candidate is on the page");
    Require(page.total >= page.first + count, "the list holds the page");
  }
  // Declared here so that the array Event is given outlives the OnImeMessage call that takes the
  // event.
  std::vector<const char*> pointers;
  OnImeMessage(page.Event(&pointers));
  // The mirror: the known texts within the list, the selected candidate in it.
  if (CurrentImeComposition().hasCandidates) {
    // The mirror may know fewer texts than the list has: candidates 10 to 18 of 38 would be known
    // = 9, firstCandidate = 9 and candidateCount = 38, and 9 + 9 <= 38 holds.
    const int known = static_cast<int>(CurrentImeComposition().candidates.size());
    Require(known > 0 && CurrentImeComposition().firstCandidate >= 0 &&
                CurrentImeComposition().firstCandidate + known <=
                    CurrentImeComposition().candidateCount,
            "the mirror's known texts lie within the list");
    Require(CurrentImeComposition().selectedCandidate >= 0 &&
                CurrentImeComposition().selectedCandidate < CurrentImeComposition().candidateCount,
            "the mirror's selected candidate lies within the list");
    // The mirror may know more than this page, so the page has to lie inside the known range, not
    // equal it.
    Require(CurrentImeComposition().firstCandidate <= page.first &&
                page.first + count <= CurrentImeComposition().firstCandidate + known,
            "the mirror knows the page just sent");
  }
}

// Gives 0 to 11 texts. Once the input has run out the remaining ones are empty, so a short case
// still makes a full list.
std::vector<std::string> Texts(fuzz::Input& input) {
  std::vector<std::string> texts(input.Byte() % 12);
  for (std::string& text : texts) text = input.Text();
  return texts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  // Reset once for each case and not for each step, so that up to 16 reports build on the state
  // the earlier ones left.
  ResetImeState();
  // A run of reports, as one conversion sends them.
  for (int step = 0; step < 16 && !input.Empty(); ++step) {
    switch (input.Byte() % 5) {
      case 0: {
        std::string text = input.Text();
        std::vector<IbusAttribute> attributes(input.Byte() % 6);
        for (IbusAttribute& attribute : attributes) {
          attribute.type = input.Byte() % 4;
          attribute.value = input.Byte() % 4;
          // The two offsets are read independently, so a range may be reversed, empty or far past
          // the text.
          attribute.start = input.Offset();
          attribute.end = input.Offset();
        }
        // An offset of 0x80000000 or more turns into a negative cursor here, which the translation
        // must also bear.
        Check(FromIbusPreedit(text, attributes, static_cast<int>(input.Offset())));
        break;
      }
      case 1: {
        std::vector<FcitxSegment> segments(input.Byte() % 5);
        for (FcitxSegment& segment : segments) {
          segment.text = input.Text();
          segment.format = static_cast<int>(input.Byte());
        }
        Check(FromFcitxPreedit(segments, static_cast<int>(input.Offset())));
        break;
      }
      case 2: {
        std::vector<std::string> texts = Texts(input);
        int cursor = static_cast<int>(input.Offset());
        bool cursorVisible = input.Byte() & 1;
        Check(FromIbusLookupTable(texts, cursor, cursorVisible, input.Text()));
        break;
      }
      case 3: {
        std::vector<std::string> texts = Texts(input);
        int cursor = static_cast<int>(input.Offset());
        // Read into a local first, because the order in which arguments are evaluated is
        // unspecified. With one read left in the call, the same bytes give the same case
        // everywhere.
        std::string auxiliary = input.Text();
        Check(FromFcitxPanel(texts, cursor, auxiliary, static_cast<int>(input.Offset())));
        break;
      }
      case 4: {
        std::string text = input.Text();
        int position = 0, total = 0;
        // The position is judged only when the parser accepts the text.
        if (ParsePagePosition(text, &position, &total))
          Require(position >= 1 && position <= total, "a position lies within its list");
        std::string_view bare = WithoutComment(text);
        Require(!bare.empty() || text.empty(), "a candidate is never all comment");
        // The results of these two calls are dropped; they only have to return without a fault.
        FromIbusProperty(text, input.Text());
        KeysymToUtf8(input.Word());
        break;
      }
    }
  }
  return 0;
}
