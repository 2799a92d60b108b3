// Identifiers of the plaque control ZarvoPlus: its type library, interfaces,
// control class and property page, with its ProgIDs and resource numbers.
// Hosts create it by these, so they never change.
#pragma once

#include "platform/com/guid.h"
#include "platform/com/unknown.h"

inline constexpr GUID LIBID_ZarvoPlusLib = {
    0x88BD489C, 0xE493, 0x467B, {0x92, 0x09, 0xDC, 0x9D, 0x6A, 0x28, 0x94, 0x7B}};
inline constexpr IID DIID__DZarvoPlus = {
    0xDB8E8F2B, 0x579F, 0x4FCA, {0xA4, 0x7C, 0xCE, 0xC9, 0x0F, 0x0E, 0xB8, 0xCF}};
inline constexpr IID DIID__DZarvoPlusEvents = {
    0xC153B29E, 0x3C1E, 0x498A, {0x87, 0x06, 0x7C, 0x1E, 0x02, 0xF9, 0x47, 0xA3}};
inline constexpr CLSID CLSID_ZarvoPlus = {
    0x1EFDC1C9, 0x365B, 0x4748, {0x88, 0xCF, 0x65, 0xB7, 0xE3, 0x03, 0x3C, 0xEF}};
inline constexpr CLSID CLSID_ZarvoPlusPropPage = {
    0x15EB7A71, 0x600A, 0x460A, {0x96, 0xCB, 0x03, 0xDE, 0x53, 0x9D, 0x43, 0x13}};

inline constexpr const char* kZarvoPlusProgId = "ZARVOPLUS.ZarvoPlusCtrl.1";
inline constexpr const char* kZarvoPlusPropPageProgId = "ZARVOPLUS.ZarvoPlusPropPage.1";

// OLEMISC_RECOMPOSEONRESIZE | CANTLINKINSIDE | INSIDEOUT | ACTIVATEWHENVISIBLE | SETCLIENTSITEFIRST
inline constexpr DWORD kZarvoPlusMiscStatus = 0x20191;

// Resource numbers.
inline constexpr int IDS_ZARVOPLUS = 1;
inline constexpr int IDS_ZARVOPLUS_PPG = 2;
inline constexpr int IDS_ZARVOPLUS_PPG_CAPTION = 200;
inline constexpr int IDB_ZARVOPLUS = 1;
inline constexpr int IDD_PROPPAGE_ZARVOPLUS = 200;
