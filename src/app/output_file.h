// Files the player names on the command line for the game to write (--record, --export).
#pragma once

#include <string>

namespace tdx {

// Where `path` may be written: a new name, or a plain file (replaced as a whole when the
// writing is done). A link is followed to the plain file it names. A folder, named pipe,
// device or socket is never replaced, nor a link to nothing: false with `error` naming
// the path and what is there.
bool ResolveOutputFile(const std::string& path, std::string& resolved, std::string& error);

}  // namespace tdx
