// A placeholder: its behaviour comes with the triangulated-network family.
// The front end of the triangle-mesh contourer that every grid contour
// engine holds.
#pragma once

class CTinContourHost {
 public:
  virtual ~CTinContourHost() = default;
};
