// The accessibility module's answers to a client's calls, without a bus: every number a client
// may send, the int's limits included, gets an answer within the text or the box it is about,
// with no overflow on the way (the sanitizer build aborts on one).
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/linux/modules/atspi/atspi_bridge.h"

namespace platform::accessibility::atspi {

// The module's state, which atspi_module.cpp keeps in the module.
const AccessibilityHost* host = nullptr;
Bridge bridge;

}  // namespace platform::accessibility::atspi

namespace {

namespace a11y = platform::accessibility;
namespace atspi = platform::accessibility::atspi;
using platform::accessible::Object;

// A value "12" at (100, 50), 80 by 20, a button and the open entry "42"; the window at
// (1000, 2000) on the screen.
const std::vector<Object> kObjects = {
    {.role = platform::accessible::kValue,
     .name = "合計",
     .text = "12",
     .x = 100,
     .y = 50,
     .width = 80,
     .height = 20},
    {.role = platform::accessible::kButton,
     .name = "押す",
     .x = 10,
     .y = 10,
     .width = 30,
     .height = 30},
    {.role = platform::accessible::kEntry,
     .name = "チーム数",
     .text = "42",
     .x = 200,
     .y = 100,
     .width = 60,
     .height = 24,
     .caret = 1},
};

a11y::AccessibilityHost MakeHost() {
  a11y::AccessibilityHost host{};
  host.version = a11y::kAccessibilityInterfaceVersion;
  host.size = sizeof host;
  host.sessionBusAddress = [] { return ""; };
  host.objectCount = [] { return static_cast<int>(kObjects.size()); };
  host.objectAt = [](int index) -> const Object* {
    return index >= 0 && index < static_cast<int>(kObjects.size())
               ? &kObjects[static_cast<size_t>(index)]
               : nullptr;
  };
  host.entryIndex = [] { return 2; };
  host.requestAction = [](int index) { return index == 1 ? 0 : -1; };
  host.windowPlace = [](int* x, int* y, int* scale) {
    *x = 1000;
    *y = 2000;
    *scale = 1;
  };
  host.windowActive = [] { return true; };
  host.caption = "トキヌラ";
  host.log = [](const char*) {};
  return host;
}
const a11y::AccessibilityHost kHost = MakeHost();

struct Call {
  int node;
  const char* interface;
  const char* method;
  const char* type;        // of the parameters
  const char* parameters;  // in GVariant's text form
  const char* answer;      // as g_variant_print shows it
};

std::string Answered(const Call& call) {
  GError* error = nullptr;
  GVariant* parameters =
      g_variant_parse(G_VARIANT_TYPE(call.type), call.parameters, nullptr, nullptr, &error);
  if (parameters == nullptr) {
    std::string message = error->message;
    g_error_free(error);
    return "unparsed: " + message;
  }
  g_variant_ref_sink(parameters);
  GVariant* reply = atspi::Answer(call.node, call.interface, call.method, parameters);
  g_variant_unref(parameters);
  if (reply == nullptr) return "none";
  g_variant_ref_sink(reply);
  gchar* shown = g_variant_print(reply, FALSE);
  std::string text = shown;
  g_free(shown);
  g_variant_unref(reply);
  return text;
}

constexpr char kText[] = "org.a11y.atspi.Text";
constexpr char kComponent[] = "org.a11y.atspi.Component";

TEST(AtspiAnswersTest, OffsetsAndPointsAtTheIntsLimitsAreKeptWithinTheText) {
  atspi::host = &kHost;
  const Call calls[] = {
      // One character's box: at the text's end for any offset past it, at its start before it.
      {0, kText, "GetCharacterExtents", "(iu)", "(2147483647, 0)", "(1120, 2050, 0, 20)"},
      {0, kText, "GetCharacterExtents", "(iu)", "(-2147483648, 0)", "(1100, 2050, 0, 20)"},
      {0, kText, "GetCharacterExtents", "(iu)", "(2147483646, 1)", "(120, 50, 0, 20)"},
      {0, kText, "GetCharacterExtents", "(iu)", "(-1, 1)", "(100, 50, 0, 20)"},
      {0, kText, "GetCharacterExtents", "(iu)", "(1, 1)", "(110, 50, 10, 20)"},
      {2, kText, "GetCharacterExtents", "(iu)", "(2147483647, 4294967295)", "(224, 100, 0, 24)"},
      {0, kText, "GetRangeExtents", "(iiu)", "(-2147483648, 2147483647, 1)", "(100, 50, 20, 20)"},
      {0, kText, "GetRangeExtents", "(iiu)", "(2147483647, -2147483648, 1)", "(120, 50, 0, 20)"},
      {0, kText, "GetRangeExtents", "(iiu)", "(1, 2147483647, 1)", "(110, 50, 10, 20)"},
      // A character before, at or after an offset: none outside the text.
      {0, kText, "GetTextAfterOffset", "(iu)", "(2147483647, 0)", "('', 0, 0)"},
      {0, kText, "GetTextAfterOffset", "(iu)", "(2147483646, 0)", "('', 0, 0)"},
      {0, kText, "GetTextAfterOffset", "(iu)", "(-2147483648, 0)", "('', 0, 0)"},
      {0, kText, "GetTextAfterOffset", "(iu)", "(0, 0)", "('2', 1, 2)"},
      {0, kText, "GetTextBeforeOffset", "(iu)", "(-2147483648, 0)", "('', 0, 0)"},
      {0, kText, "GetTextBeforeOffset", "(iu)", "(2147483647, 0)", "('', 0, 0)"},
      {0, kText, "GetTextBeforeOffset", "(iu)", "(2, 0)", "('2', 1, 2)"},
      {0, kText, "GetTextAtOffset", "(iu)", "(2147483647, 0)", "('', 0, 0)"},
      {0, kText, "GetTextAtOffset", "(iu)", "(-2147483648, 0)", "('', 0, 0)"},
      {0, kText, "GetStringAtOffset", "(iu)", "(-2147483648, 4294967295)", "('12', 0, 2)"},
      {0, kText, "GetText", "(ii)", "(-2147483648, 2147483647)", "('12',)"},
      {0, kText, "GetText", "(ii)", "(2147483647, -2147483648)", "('',)"},
      {0, kText, "GetCharacterAtOffset", "(i)", "(2147483647,)", "(0,)"},
      {0, kText, "GetCharacterAtOffset", "(i)", "(-2147483648,)", "(0,)"},
      {0, kText, "GetAttributes", "(i)", "(-2147483648,)", "({}, 0, 2)"},
      // Points: none at the limits lies in a box.
      {0, kComponent, "Contains", "(iiu)", "(2147483647, 2147483647, 0)", "(false,)"},
      {0, kComponent, "Contains", "(iiu)", "(-2147483648, -2147483648, 0)", "(false,)"},
      {0, kComponent, "Contains", "(iiu)", "(1179, 2069, 0)", "(true,)"},
      {0, kComponent, "Contains", "(iiu)", "(1180, 2069, 0)", "(false,)"},
      {atspi::kFrame, kComponent, "GetAccessibleAtPoint", "(iiu)", "(2147483647, 2147483647, 1)",
       "(('', '/org/a11y/atspi/null'),)"},
      {atspi::kFrame, kComponent, "GetAccessibleAtPoint", "(iiu)", "(15, 15, 1)",
       "(('', '/org/a11y/atspi/accessible/1'),)"},
      // Indices.
      {atspi::kFrame, "org.a11y.atspi.Accessible", "GetChildAtIndex", "(i)", "(2147483647,)",
       "(('', '/org/a11y/atspi/null'),)"},
      {atspi::kFrame, "org.a11y.atspi.Accessible", "GetChildAtIndex", "(i)", "(-2147483648,)",
       "(('', '/org/a11y/atspi/null'),)"},
      {1, "org.a11y.atspi.Action", "DoAction", "(i)", "(-2147483648,)", "(false,)"},
      {1, "org.a11y.atspi.Action", "GetName", "(i)", "(2147483647,)", "('',)"},
      {1, "org.a11y.atspi.Action", "DoAction", "(i)", "(0,)", "(true,)"},
  };
  for (const Call& call : calls)
    EXPECT_EQ(Answered(call), call.answer) << call.method << call.parameters << " on " << call.node;
}

}  // namespace
