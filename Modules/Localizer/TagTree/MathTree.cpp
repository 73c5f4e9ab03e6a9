// The math markup branch: a top-level root, five categories, 27 elements.
// Generated once from the branch listing and reviewed by hand; rows are added in this order.
#include "TagTree/TagTreeRows.h"

namespace zelmar::localizer::tagtree {

namespace {

// Same order in both languages.
constexpr Row kMathTags[] = {
    // parent, key, French text, English text (nullptr: the same), image, tag, flags
    {nullptr, u"ScriptObject", u"Mathématiques", u"Math", u"Ferme", 0, kExpandedImage6},
    {u"ScriptObject", nullptr, u"Insertion d'une Formule", u"Math", u"ScriptObject", 182, 0},
    {u"ScriptObject", nullptr, u"Symbole au dessus de la Formule", u"Above", u"ScriptObject", 170, 0},
    {u"ScriptObject", u"MathMatrices", u"Matrices", u"Array", u"ScriptObject", 0, 0},
    {u"MathMatrices", nullptr, u"Matrice", u"Array", u"ScriptObject", 171, 0},
    {u"MathMatrices", nullptr, u"Element", u"Item", u"ScriptObject", 180, 0},
    {u"MathMatrices", nullptr, u"Ligne", u"Row", u"ScriptObject", 191, 0},
    {u"ScriptObject", nullptr, u"Soulignement de la Formule", u"Below", u"ScriptObject", 174, 0},
    {u"ScriptObject", u"MathParentheses", u"Parenthèses", u"Box", u"ScriptObject", 0, 0},
    {u"MathParentheses", nullptr, u"Parenthèses", u"Box", u"ScriptObject", 175, 0},
    {u"MathParentheses", nullptr, u"Superposition sans Tirêt", u"Atop", u"ScriptObject", 172, 0},
    {u"MathParentheses", nullptr, u"Superposition avec Parenthèses", u"Choose", u"ScriptObject", 176, 0},
    {u"MathParentheses", nullptr, u"Superposition avec Tirêt", u"Over", u"ScriptObject", 188, 0},
    {u"MathParentheses", nullptr, u"Agrandie à Gauche", u"Left", u"ScriptObject", 181, 0},
    {u"MathParentheses", nullptr, u"Agrandie à Droite", u"Right", u"ScriptObject", 189, 0},
    {u"ScriptObject", u"MathRacines", u"Racines", u"Root", u"ScriptObject", 0, 0},
    {u"MathRacines", nullptr, u"Racine", u"Root", u"ScriptObject", 190, 0},
    {u"MathRacines", nullptr, u"Expression Concernée", u"Of", u"ScriptObject", 187, 0},
    {u"MathRacines", nullptr, u"Racine Carrée", u"Square Root", u"ScriptObject", 192, 0},
    {u"ScriptObject", nullptr, u"Indice", u"Subscript", u"ScriptObject", 184, 0},
    {u"ScriptObject", nullptr, u"Exposant", u"Superscript", u"ScriptObject", 185, 0},
    {u"ScriptObject", u"MathSymboles", u"Symboles", u"Symbols", u"ScriptObject", 0, 0},
    {u"MathSymboles", nullptr, u"Barre", u"Bar", u"ScriptObject", 173, 0},
    {u"MathSymboles", nullptr, u"Point", u"Dot", u"ScriptObject", 177, 0},
    {u"MathSymboles", nullptr, u"Deux Points", u"DDot", u"ScriptObject", 178, 0},
    {u"MathSymboles", nullptr, u"Chapeau", u"Hat", u"ScriptObject", 179, 0},
    {u"MathSymboles", nullptr, u"Tilde", nullptr, u"ScriptObject", 193, 0},
    {u"MathSymboles", nullptr, u"Flèche de Vecteur", u"Vec", u"ScriptObject", 196, 0},
    {u"ScriptObject", u"MathPolices", u"Polices", u"Font", u"ScriptObject", 0, 0},
    {u"MathPolices", nullptr, u"Gras", u"Bold", u"ScriptObject", 183, 0},
    {u"MathPolices", nullptr, u"Caractères Droits", u"Upright", u"ScriptObject", 195, 0},
    {u"MathPolices", nullptr, u"Caractères Droits et Gras", u"Upright Bold", u"ScriptObject", 194, 0},
    {u"ScriptObject", nullptr, u"Table des Symboles", u"Math Symbols Set", u"ScriptObject", 186, 0},
};

}  // namespace

// Returns a view of a static array, so the span stays valid for the program's lifetime, and
// callers add its rows in array order. Each category row, with a key and tag 0, comes before the
// rows naming that key as parent, and the root row keyed "ScriptObject" comes first. The 27
// element rows carry tags 170 to 196, each exactly once. A null English text, as on the "Tilde"
// row, means the French text is used in both languages.
std::span<const Row> MathTags() { return kMathTags; }

}  // namespace zelmar::localizer::tagtree
