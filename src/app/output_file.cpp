/*
 * Decides where a named output path may be written. A missing name is accepted as it is, a
 * symbolic link is followed to its real target, and anything but a regular file is refused with a
 * message naming the path, any link target and what lies there.
 */
#include "app/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tdx {

namespace {

const char* WhatIsThere(mode_t mode) {
  if (S_ISDIR(mode)) return "is a folder";
  if (S_ISFIFO(mode)) return "is a named pipe";
  if (S_ISSOCK(mode)) return "is a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device";
  return "is not a plain file";
}

std::string LinkTarget(const std::string& path) {
  // readlink writes no terminator and returns -1 on failure, so the buffer is cut to the byte
  // count, or to empty when the link cannot be read.
  std::string to(4096, '\0');
  const ssize_t n = ::readlink(path.c_str(), to.data(), to.size());
  to.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return to;
}

}  // namespace

bool ResolveOutputFile(const std::string& path, std::string& resolved, std::string& error) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) {
      resolved = path;  // a new file; a missing folder is said when it is written
      return true;
    }
    error = path + ": cannot be written (" + std::strerror(errno) + ")";
    return false;
  }
  std::string target = path;
  if (S_ISLNK(st.st_mode)) {
    // realpath follows every link in a chain, so a link to a link ends at the final file; ENOENT
    // means some link leads nowhere.
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) {
      const int why = errno;
      error = why == ENOENT ? path + " links to a file that does not exist: " + LinkTarget(path)
                            : path + ": its link to " + LinkTarget(path) + " cannot be followed (" +
                                  std::strerror(why) + ")";
      return false;
    }
    target = real;
    std::free(real);
    // Stat the resolved target again, so the type check below judges the file the link leads to,
    // not the link.
    if (::stat(target.c_str(), &st) != 0) {
      error = path + ": cannot be written (" + std::strerror(errno) + ")";
      return false;
    }
  }
  if (!S_ISREG(st.st_mode)) {
    error = path + (target == path ? std::string() : " links to " + target + ", which") + " " +
            WhatIsThere(st.st_mode) + ", not a file the game may write: nothing was written";
    return false;
  }
  resolved = target;
  return true;
}

}  // namespace tdx
