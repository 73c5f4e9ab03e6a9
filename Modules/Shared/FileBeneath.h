// A local file opened for reading from inside a chosen folder, in one step, so that what is read
// is what was checked: the path is resolved by the kernel below the folder (a symbolic link on the
// way may lead to another place inside it, never out of it, and ".." cannot climb out; on a
// kernel without openat2 no link is followed at all: zfiles::OpenBeneath), and the
// open never blocks (a named pipe or a device opens at once and is then refused). Only a regular
// file is kept open. Readers use the descriptor itself, or ProcPath(), a name that opens the same
// file whatever happens to the path meanwhile.
#pragma once
#include <string>

#include "Files/Descriptor.h"

namespace zelmar::shared {

class FileBeneath {
 public:
  enum class Problem {
    None,
    Missing,     // nothing of that name, or a symbolic link that leads nowhere
    Outside,     // the path, or a link on its way, leads out of the folder
    NotRegular,  // a folder, a named pipe, a device, a socket
    Unreadable,  // any other failure (rights, the folder itself); Error() holds the errno
  };

  // `path` names the file; it must begin with `folder` (the folder's own links are followed: it is
  // the one the user chose).
  FileBeneath(const std::u16string& folder, const std::u16string& path);

  bool IsOpen() const { return static_cast<bool>(fd_); }
  int Fd() const { return fd_.Get(); }
  Problem Why() const { return problem_; }
  int Error() const { return error_; }
  // "/proc/self/fd/N" while open, else "".
  std::u16string ProcPath() const;

 private:
  zfiles::UniqueFd fd_;
  Problem problem_ = Problem::None;
  int error_ = 0;
};

}  // namespace zelmar::shared
