// Drawing of the 3-D view: the surface in perspective, coloured by the ramp
// and lit from the upper left, its cells painted from the farthest to the
// nearest so that nearer parts hide farther ones; each contour segment is
// painted right after the cell that holds it, so nearer cells hide it too.
// Behind the surface stand the floor and the two far walls of the value box
// with their tick lines; the axes with their numbers and names, and the
// colour bar, are drawn last.
#pragma once

#include <string>

#include "components/view3d/view3d_scene.h"

namespace view3d {

inline constexpr int kPictureWidth = 1000;
inline constexpr int kPictureHeight = 760;

// Writes the picture as a PNG file at path (through a temporary file beside
// it, so that a reader never sees half a picture). False, with *error, when
// it cannot be written.
bool RenderScene(const Scene& scene, const std::string& path, std::string* error);

}  // namespace view3d
