#pragma once
// Turns Arabic text into its display form with FriBiDi: letters become their joined
// presentation forms and each line is put in visual order, left to right, so a renderer that
// neither reorders nor joins can lay it out as it stands. README.md in this folder defines the
// output exactly.
#include <string>
#include <string_view>

namespace jamgrid {

// Shapes every line of `text` on its own (lines split at line feeds, empty lines kept) and joins
// them again with line feeds. Paired rich-text tags ("<color=#fff>...</color>") are read as
// styles of the characters they cover and written again around the visual runs, so the output
// nests correctly; unpaired tags ("<sprite name=...>") and format placeholders ("{0}",
// "{1:00}") stay whole and move with their position. Digits are kept as written.
std::string ShapeArabicText(std::string_view text);

}  // namespace jamgrid
