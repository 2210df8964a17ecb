// Connects the number entry to the platform's window: key and character messages feed the typed
// character queue, input method reports feed the composition mirror, and the active field's
// edit step runs after every pump pass.
#pragma once

void InstallNumberEntryHooks();
