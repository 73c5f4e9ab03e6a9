// Folder trees and file texts of the dialogs that show local folders and files.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Com/Variant.h"
#include "Files/FileSystem.h"
#include "Controls/TreeView.h"

namespace zelmar::shared {

// The text before its first NUL character; all of it when it holds none.
std::u16string StripNull(std::u16string_view text);

// Fills `parent` with the whole folder hierarchy below the folder it stands for: the texts of the
// nodes from the top node down joined by "/" (the tree's FullPath when its PathSeparator is "/",
// which every folder tree should use), with "/" appended unless it ends with "/". "/" is the only
// separator: a "\" in a name is part of the name. Each level's sub-folders are read in full before
// the first is descended into; each becomes a child keyed <folder path><name>"Dir" (a sibling whose
// name differs from another's only in case gets "#2", "#3"... after that key, as keys compare
// without case), with the given image and selected image, filled at once (depth first). Symbolic
// links to folders are not followed. Last the parent is made Sorted, also when it got no children.
// A folder that cannot be read gets no children. Errors of the tree view (a node filled twice,
// whose keys are already in the tree) end the fill and reach the caller.
void AddSubFolders(zcontrols::TreeView& tree, zcontrols::Node& parent, const zcom::Variant& image,
                   const zcom::Variant& selectedImage);
// The names of a folder's sub-folders (the folder's path ends with "/"), sorted by name (bytes),
// symbolic links left out; false (and nothing) when the folder cannot be read.
using SubFolderLister = std::function<bool(const std::u16string& folder, std::vector<std::u16string>* names)>;
// The converter's variant: nodes without images, every node it fills left collapsed, and each
// folder's sub-folders given by `list` (the converter opens every folder from the one above it,
// never through a symbolic link).
void AddSubFolders(zcontrols::TreeView& tree, zcontrols::Node& parent, const SubFolderLister& list);

// The date of a file time (UTC) in the user's short date format, in local time; "" for a time
// the calendar conversion refuses.
std::u16string FileDateText(const zfiles::FileTime& time);
// bytes / 1000 + 0.5, formatted "#,###,###", then " Ko" (0 bytes give "1 Ko").
std::u16string FileSizeText(std::uint64_t bytes);

// True when `path`, with every symbolic link on the way resolved, is `folder` or lies below it,
// with every link of `folder` resolved too. The names may agree while a link leads elsewhere; a
// path that does not exist is not inside.
bool LiesReallyInside(const std::u16string& path, const std::u16string& folder);

}  // namespace zelmar::shared
