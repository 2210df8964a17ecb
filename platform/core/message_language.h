// The language of the program's messages on the standard error: Japanese for a user who reads
// the desktop in Japanese, English otherwise.
#pragma once

namespace platform {

bool JapaneseMessages();

}  // namespace platform
