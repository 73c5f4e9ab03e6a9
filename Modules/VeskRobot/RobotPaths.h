// The path a Disallow line names for a folder or page of the site: its place below the site
// folder, as a URL path. Pure text work on POSIX paths: "/" is the only separator and "\" an
// ordinary character of a name.
//
//   RelativeUrlPath(u"/srv/site/", u"/srv/site/docs/index.htm")  ->  u"docs/index.htm"
//   EncodeDisallowPath(u"/my docs/a#1*.htm")                      ->  "/my%20docs/a%231%2A.htm"
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace zelmar::robot {

// Number of "/" in the text.
std::int32_t CountSeparators(std::u16string_view text);

// The 1-based position of the last "/" inside the leading part that a and b share (compared
// exactly, case included), 0 when that part holds none. *sharedSeparators receives the number of
// "/" in the first (result) characters.
std::int32_t CommonFolderEnd(std::u16string_view a, std::u16string_view b, std::int32_t* sharedSeparators);

// The target (a folder path ending with "/", or a page path) relative to the base folder (ending
// with "/"), without a leading "/": the part after the base for a target inside it, else "../"
// once per level of the base below the folder both share, then the rest of the target. Paths
// that share no folder give the target unchanged.
std::u16string RelativeUrlPath(std::u16string_view base, std::u16string_view target);

// The path as a Disallow line writes it: UTF-8 (a name that is not UTF-8 keeps its own bytes), every byte
// percent-encoded (upper-case hex) but for letters, digits, "/" and "-._~!&'()+,;=:@", which a URL path carries as
// they are. So blanks, controls, "#" (a comment), "*" and "$" (patterns), "%", "?" and every byte outside printable
// ASCII are encoded, and the line refuses exactly that one path and nothing else.
std::u16string EncodeDisallowPath(std::u16string_view path);

}  // namespace zelmar::robot
