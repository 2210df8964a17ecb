// What a platform provides for Log.txt: the file in the working directory of the moment the
// log starts, never written through a link standing in its place.
#pragma once

#include <string>
#include <string_view>

namespace platform::log_file {

// Deletes Log.txt and creates it anew; false (with *why) when the folder cannot be written.
bool Recreate(std::string* why);
// Appends a whole line at the end of the file that is Log.txt at this moment.
void Append(std::string_view line);
void Close();

}  // namespace platform::log_file
