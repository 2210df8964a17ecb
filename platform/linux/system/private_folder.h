// Folders that only this user can write to: where the program keeps its lock and its log, so
// that nobody else can put a file or a link there first.
#pragma once

#include <string>

namespace platform {

// The value of an environment variable that names a folder: only an absolute path counts.
std::string FolderFromEnvironment(const char* name);

// Opens a folder that only this user can write to: ours, a real folder (no link), and writable
// by neither group nor others. A folder of the program's own (ownFolder) is made where it is
// missing and tightened where its rights are looser. -1 with errno
// otherwise (EPERM for a folder that is someone else's or open to others).
int OpenPrivateFolder(const std::string& path, bool ownFolder);

}  // namespace platform
