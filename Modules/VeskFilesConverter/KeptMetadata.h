// What a rewrite carries from the original to the new file besides its bytes and its permission
// bits: inode flags and extended attributes (access list, labels, capabilities, the user's notes).
#pragma once
#include <string>

namespace zelmar::converter {

// The inode flags a rewrite carries over: those a file's owner may set (no dump, no access time,
// synchronous, no copy-on-write, compression, ...) and data journalling, which needs a privilege.
// The others belong to the file system (extents, inline data) or come from the folder (encryption).
extern const int kKeptFlags;

// A file's inode flags; 0 where the file system keeps none. 0 or the errno.
int InodeFlags(int fd, int* flags);

// Gives the new file, which came with the flags `have` from its folder, the original's kept inode
// flags `original` (and takes away those of its folder that the original has not). Called while
// the new file is empty: no copy-on-write can only be set then. 0, or the errno of flags that
// cannot be kept.
int KeepFlags(int to, int have, int original);

// The extended-attribute names of a file, each ending with a NUL (empty where the file system
// keeps none): 0 or the errno.
int AttributeNames(int fd, std::string* names);

// Gives the new file the original's extended attributes: its access list (a rewrite without it
// would hand the list's mask to the owning group and take their rights from the users it names),
// labels and the user's own notes. An access list the new file got from its folder's default
// list, which the original does not have, is removed. `given`: the new file may have come with
// attributes of its own (from its folder, or a security label); when it has none and the original
// none either, one look at the original's list is all. 0 or the errno.
int CopyAttributes(int from, int to, bool given);

}  // namespace zelmar::converter
