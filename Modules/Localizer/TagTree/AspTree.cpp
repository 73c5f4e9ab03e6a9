// The Active Server Pages branch: a top-level root and 18 commands.
// Generated once from the branch listing and reviewed by hand; rows are added in this order.
#include "TagTree/TagTreeRows.h"

namespace zelmar::localizer::tagtree {

namespace {

// Same texts in both languages.
constexpr Row kAspTags[] = {
    // parent, key, French text, English text (nullptr: the same), image, tag, flags
    {nullptr, u"ASP", u"Active Server Pages", nullptr, u"Ferme", 0, kExpandedImage6},
    {u"ASP", nullptr, u"<%= ... %>", nullptr, u"ScriptObject", 809, 0},
    {u"ASP", nullptr, u"Application", nullptr, u"ScriptObject", 810, 0},
    {u"ASP", nullptr, u"Do While", nullptr, u"ScriptObject", 811, 0},
    {u"ASP", nullptr, u"Do While Not", nullptr, u"ScriptObject", 812, 0},
    {u"ASP", nullptr, u"If", nullptr, u"ScriptObject", 814, 0},
    {u"ASP", nullptr, u"Include", nullptr, u"ScriptObject", 813, 0},
    {u"ASP", nullptr, u"Request.Cookies", nullptr, u"ScriptObject", 815, 0},
    {u"ASP", nullptr, u"Request.Form", nullptr, u"ScriptObject", 816, 0},
    {u"ASP", nullptr, u"Request.QueryString", nullptr, u"ScriptObject", 817, 0},
    {u"ASP", nullptr, u"Request.ServerVariables", nullptr, u"ScriptObject", 818, 0},
    {u"ASP", nullptr, u"Response.Write", nullptr, u"ScriptObject", 819, 0},
    {u"ASP", nullptr, u"Server.CreateObject", nullptr, u"ScriptObject", 820, 0},
    {u"ASP", nullptr, u"Server.HTMLEncode", nullptr, u"ScriptObject", 821, 0},
    {u"ASP", nullptr, u"Server.MapPath", nullptr, u"ScriptObject", 822, 0},
    {u"ASP", nullptr, u"Server.Redirect", nullptr, u"ScriptObject", 823, 0},
    {u"ASP", nullptr, u"Server.URLEncode", nullptr, u"ScriptObject", 824, 0},
    {u"ASP", nullptr, u"Session", nullptr, u"ScriptObject", 825, 0},
    {u"ASP", nullptr, u"Title", nullptr, u"ScriptObject", 826, 0},
};

}  // namespace

std::span<const Row> AspTags() { return kAspTags; }

}  // namespace zelmar::localizer::tagtree
