// The input family: streams and their sources, and their palette buttons.
#pragma once

namespace velmora {

// The family's Inspector pages, named once for the components and the pages.
inline constexpr char kStreamPage[] = "Stream";
inline constexpr char kFunctionPage[] = "Function";
inline constexpr char kNoisePage[] = "Noise";
inline constexpr char kFilePage[] = "File";

// Makes the family's classes and descriptions known.
void RegisterInputFamily();

}  // namespace velmora
