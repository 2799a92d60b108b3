// Identifiers of the main control: its type library, interfaces, control
// class and property page. The second control creates the main one by
// CLSID_Zarvo, so these never change.
#pragma once

#include "platform/com/guid.h"
#include "platform/com/unknown.h"
#include "resources/zarvo_resource_ids.h"

inline constexpr GUID LIBID_ZARVOLib = {
    0xA5855F0A, 0xBD8E, 0x43C9, {0x9D, 0x89, 0xAE, 0x15, 0x18, 0x93, 0x4C, 0x11}};
inline constexpr IID DIID__DZarvo = {
    0xB5246023, 0x29D5, 0x4712, {0xAE, 0x90, 0x67, 0x4B, 0x92, 0xB7, 0x69, 0xFB}};
inline constexpr IID DIID__DZarvoEvents = {
    0x450D0B1D, 0xCA47, 0x40D0, {0x97, 0x7A, 0xAE, 0x71, 0x29, 0x42, 0x6D, 0x69}};
inline constexpr CLSID CLSID_Zarvo = {
    0xA6DC5430, 0x8227, 0x4CAE, {0xA7, 0xB7, 0xC5, 0x4F, 0x6E, 0x64, 0x6F, 0x15}};
inline constexpr CLSID CLSID_ZarvoPropPage = {
    0xF2D65B2F, 0x0DEF, 0x44AE, {0xA0, 0x87, 0xA8, 0xD3, 0x79, 0x44, 0xAD, 0x54}};

inline constexpr const char* kZarvoProgId = "ZARVO.ZarvoCtrl.1";
inline constexpr const char* kZarvoPropPageProgId = "ZARVO.ZarvoPropPage.1";

// OLEMISC_RECOMPOSEONRESIZE | CANTLINKINSIDE | INSIDEOUT | ACTIVATEWHENVISIBLE | SETCLIENTSITEFIRST
inline constexpr DWORD kZarvoMiscStatus = 0x20191;

// The version text that the placeholder drawing shows.
inline constexpr const char* kZarvoVersionText = "5.93";
