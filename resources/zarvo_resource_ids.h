// Numbers of the main control's resources: its strings, bitmaps and dialog
// templates.
#pragma once

inline constexpr int IDS_ZARVO = 1;
inline constexpr int IDS_ZARVO_PPG = 2;
inline constexpr int IDS_ZARVO_PPG_CAPTION = 200;
inline constexpr int IDB_ZARVO = 1;
inline constexpr int IDB_ABOUT_LOGO = 203;
inline constexpr int IDB_ABOUT_PICTURE = 205;
inline constexpr int IDD_PROPPAGE_ZARVO = 200;
inline constexpr int IDD_ABOUTBOX_ZARVO = 206;
