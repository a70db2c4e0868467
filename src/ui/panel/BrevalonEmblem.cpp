#include "ui/panel/BrevalonEmblem.h"

// Outer rim, ring gap, inner disc and the clipped wave cut out of the disc, filled even-odd.
const char* const BrevalonEmblem::svgText =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100" width="100" height="100">)svg"
    R"svg(<path fill="#27374D" fill-rule="evenodd" d=")svg"
    R"svg(M3 50 A47 47 0 1 0 97 50 A47 47 0 1 0 3 50 Z )svg"
    R"svg(M9 50 A41 41 0 1 0 91 50 A41 41 0 1 0 9 50 Z )svg"
    R"svg(M15 50 A35 35 0 1 0 85 50 A35 35 0 1 0 15 50 Z )svg"
    R"svg(M22 51.5 L31 38.5 L41 38.5 L50 46.5 L59 54.5 L69 54.5 L78 41.5 )svg"
    R"svg(L78 48.5 L69 61.5 L59 61.5 L50 53.5 L41 45.5 L31 45.5 L22 58.5 Z"/>)svg"
    R"svg(</svg>)svg";
