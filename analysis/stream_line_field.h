// The stream-line field of the process: turns a two-component vector field
// on a regular grid into stream lines, and keeps the drawing settings of the
// vector family. Every control of the process shares the one field.
#pragma once

#include <memory>

#include "analysis/auxiliary_control.h"

class CStreamLineField {
 public:
  CStreamLineField();
  virtual ~CStreamLineField();
  CStreamLineField(const CStreamLineField&) = delete;
  CStreamLineField& operator=(const CStreamLineField&) = delete;

  // Deletes the field's auxiliary control, if it holds one.
  void ReleaseAuxiliaryControl();

  std::unique_ptr<IAuxiliaryControl> auxiliaryControl;
  int maxWhirlIndex = 0;
  int arrowMaxLength = 10;
  int arrowMinLength = 1;
  int arrowHeadLength = 8;
  int arrowHeadAngle = 20;
  float shpHeadLength = -1.0f;
  int arrowPenWidth = 1;
  int arrowColor = 0;
  float lineHeadAngle = 20.0f;
  signed char componentIndex = 0;
  float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

CStreamLineField& GlobalStreamLineField();
