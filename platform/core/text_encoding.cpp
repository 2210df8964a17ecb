#include "platform/core/text_encoding.h"

#include "platform/platform.h"

namespace platform {

int IsLeadByte(unsigned char byte) {
  if (CodePageLeadsWithEveryHighByte()) return byte >= 0x80;
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

}  // namespace platform
