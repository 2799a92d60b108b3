// CompensationServer: takes a node grid and gives back compensated values.
// It fills nodes that hold no value (1000000) from the valued nodes around
// them by inverse-distance weighting; valued nodes come back as they went in.
#pragma once

#include <cstdint>

#include "platform/com/unknown.h"

struct ICompensationServer : IUnknown {
  virtual HRESULT Initialize(int32_t rows, int32_t cols, float xMin, float yMin, float xMax, float yMax,
                             int32_t compensateValue) = 0;
  virtual HRESULT SetNode(int32_t row, int32_t col, float z) = 0;
  virtual HRESULT Run() = 0;
  virtual HRESULT GetNode(int32_t row, int32_t col, float* z) = 0;
  virtual HRESULT Finish() = 0;

 protected:
  ~ICompensationServer() = default;
};

inline constexpr CLSID CLSID_CompensationServer = {
    0xBC9E8D09, 0xA475, 0x41CA, {0xBA, 0x3B, 0x2B, 0xEB, 0xD9, 0xE7, 0x19, 0xBD}};
inline constexpr IID IID_ICompensationServer = {
    0xBAAC6FA5, 0x295A, 0x4350, {0xBA, 0xCB, 0xE3, 0xF2, 0x5D, 0x14, 0x01, 0x7}};
