// zhost tree: fills a tree view with the tag tree (or the META list) through the localizer's
// class, by name, and prints every node in pre-order:
//   <two blanks per depth><text>\t<key or ->\t<image key>\t<tag or ->\t<E or ->\t<expanded image or ->
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "Arguments.h"
#include "Command.h"
#include "Controls/ImageList.h"
#include "Controls/TreeView.h"
#include "Options.h"

namespace zhost {
namespace {

using namespace zcom;
using zcontrols::Node;

constexpr const char* kUsage = "tree [--set Language=N] [--meta] [--without-image KEY]...";
const char16_t* const kTreeImageKeys[] = {u"Ferme", u"ScriptObject", u"Script", u"ScriptProperty", u"ScriptMethod"};
const char16_t* const kMetaImageKeys[] = {u"Author",  u"Description", u"Keywords", u"Expires",
                                          u"Refresh", u"Reply-To",    u"Pics"};

int Fail(HRESULT hr, const std::string& what) {
  if (std::int32_t number = zcontrols::ErrorNumberOf(hr))  // the tree view's own error, by number
    std::fprintf(stderr, "zhost tree: %s: status 0x%08X: error %d\n", what.c_str(), static_cast<unsigned>(hr), number);
  else
    std::fprintf(stderr, "zhost tree: %s: %s\n", what.c_str(), StatusLine(hr).c_str());
  return 1;
}

std::string Field(const std::u16string& text) { return text.empty() ? "-" : Escape(text); }

void Print(const Node& n, int depth) {
  std::string line(static_cast<std::size_t>(2 * depth), ' ');
  line += Escape(n.Text());
  line += "\t" + Field(n.Key());
  line += "\t" + Field(n.Image().ToText());
  line += "\t" + Field(n.Tag().IsEmpty() ? u"" : n.Tag().ToText());
  line += n.Expanded() ? "\tE" : "\t-";
  line += "\t" + Field(n.ExpandedImage().IsEmpty() ? u"" : n.ExpandedImage().ToText());
  std::printf("%s\n", line.c_str());
  for (const Node* c : n.DisplayedChildren()) Print(*c, depth + 1);
}

int RunTree(const std::vector<std::string>& args) {
  std::vector<PropertySet> sets;
  std::set<std::u16string> without;
  bool meta = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--meta") {
      meta = true;
    } else if (a == "--without-image") {
      std::string key;
      if (!TakeValue("tree", args, &i, &key)) return 2;
      without.insert(Utf8ToUtf16(key));
    } else if (a == "--set") {
      std::string pair;
      if (!TakeValue("tree", args, &i, &pair, nullptr, true) || !AddPropertySet("tree", pair, &sets)) return 2;
    } else {
      return UnexpectedArgument("tree", a);
    }
  }
  // A key the list does not have would leave every node as it is: refused, with the list's keys.
  const std::span<const char16_t* const> known =
      meta ? std::span<const char16_t* const>(kMetaImageKeys) : std::span<const char16_t* const>(kTreeImageKeys);
  for (const std::u16string& key : without) {
    if (std::find(known.begin(), known.end(), std::u16string_view(key)) != known.end()) continue;
    std::vector<std::string> words;
    for (const char16_t* k : known) words.push_back(Utf16ToUtf8(k));
    NumericOption option{"--without-image", {}};
    for (const std::string& w : words) option.choices.push_back({0, w, ""});
    std::fprintf(stderr, "zhost tree: %s\n", Refusal(option, Utf16ToUtf8(key)).c_str());
    return 2;
  }

  // The host's tree view and its image list: the keys the fill names (less the excluded ones,
  // which keep their place as images without a key) and, for the tag tree, an image at index 6.
  auto images = zcontrols::ImageList::Create();
  if (meta) {
    for (auto k : kMetaImageKeys) images->Add(without.count(k) ? u"" : k);
  } else {
    for (auto k : kTreeImageKeys) images->Add(without.count(k) ? u"" : k);
    images->Add();
  }
  auto tree = zcontrols::TreeView::Create();
  tree->SetImageList(images.Get());

  auto localizer = CreateOrExplain("tree", "ZelmarLocalizer.Varnel3x");
  if (!localizer) return 1;
  // A property the localizer does not take is a refused argument, as in every other command.
  if (!ApplyOrExplain("tree", localizer.Get(), sets)) return 2;

  Variant held(static_cast<IUnknown*>(tree.Get()));
  Variant arg = Variant::Ref(&held);
  const char16_t* method = meta ? u"AddMetaWizard" : u"GetAllTagsList";
  const HRESULT hr = CallMethod(localizer.Get(), method, std::span<Variant>(&arg, 1), nullptr);

  for (const Node* n : tree->DisplayedTopLevel()) Print(*n, 0);
  std::fflush(stdout);
  if (Failed(hr)) return Fail(hr, Utf16ToUtf8(method));
  return 0;
}

}  // namespace

ZHOST_COMMAND("tree", kUsage, "Fills a tree view with the tag tree (or the META list) and prints its nodes", RunTree)

}  // namespace zhost
