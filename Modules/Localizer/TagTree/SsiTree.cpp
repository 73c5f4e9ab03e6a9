// The Server Side Include branch: a top-level root, one category, 24 directives.
// Generated once from the branch listing and reviewed by hand; rows are added in this order.
#include "TagTree/TagTreeRows.h"

namespace zelmar::localizer::tagtree {

namespace {

// Same texts in both languages.
constexpr Row kSsiTags[] = {
    // parent, key, French text, English text (nullptr: the same), image, tag, flags
    {nullptr, u"Ssi", u"Server Side Include", nullptr, u"Ferme", 0, kExpandedImage6},
    {u"Ssi", nullptr, u"Echo", nullptr, u"ScriptObject", 382, 0},
    {u"Ssi", nullptr, u"Include Direct", nullptr, u"ScriptObject", 391, 0},
    {u"Ssi", nullptr, u"Include Virtual", nullptr, u"ScriptObject", 392, 0},
    {u"Ssi", nullptr, u"FSize Direct", nullptr, u"ScriptObject", 387, 0},
    {u"Ssi", nullptr, u"FSize Virtual", nullptr, u"ScriptObject", 388, 0},
    {u"Ssi", nullptr, u"FLastMod Direct", nullptr, u"ScriptObject", 385, 0},
    {u"Ssi", nullptr, u"FLastMod Virtual", nullptr, u"ScriptObject", 386, 0},
    {u"Ssi", nullptr, u"Break", nullptr, u"ScriptObject", 374, 0},
    {u"Ssi", u"SsiConfig", u"Config", nullptr, u"ScriptObject", 0, 0},
    {u"SsiConfig", nullptr, u"CmdEcho", nullptr, u"ScriptObject", 376, 0},
    {u"SsiConfig", nullptr, u"CmdPostFix", nullptr, u"ScriptObject", 379, 0},
    {u"SsiConfig", nullptr, u"CmdPrefix", nullptr, u"ScriptObject", 378, 0},
    {u"SsiConfig", nullptr, u"ErrMsg", nullptr, u"ScriptObject", 375, 0},
    {u"SsiConfig", nullptr, u"OnErr", nullptr, u"ScriptObject", 377, 0},
    {u"SsiConfig", nullptr, u"SizeFmt", nullptr, u"ScriptObject", 380, 0},
    {u"SsiConfig", nullptr, u"TimeFmt", nullptr, u"ScriptObject", 381, 0},
    {u"Ssi", nullptr, u"Email", nullptr, u"ScriptObject", 383, 0},
    {u"Ssi", nullptr, u"Exec", nullptr, u"ScriptObject", 384, 0},
    {u"Ssi", nullptr, u"If... Goto", nullptr, u"ScriptObject", 390, 0},
    {u"Ssi", nullptr, u"Goto", nullptr, u"ScriptObject", 389, 0},
    {u"Ssi", nullptr, u"Label", nullptr, u"ScriptObject", 393, 0},
    {u"Ssi", nullptr, u"ODBC Debug", nullptr, u"ScriptObject", 395, 0},
    {u"Ssi", nullptr, u"ODBC Connect", nullptr, u"ScriptObject", 394, 0},
    {u"Ssi", nullptr, u"ODBC Sql Statement", nullptr, u"ScriptObject", 397, 0},
    {u"Ssi", nullptr, u"ODBC Format", nullptr, u"ScriptObject", 396, 0},
};

}  // namespace

std::span<const Row> SsiTags() { return kSsiTags; }

}  // namespace zelmar::localizer::tagtree
