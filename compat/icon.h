// Icons and cursors of the headless screen: handles that remember what
// they were loaded from (a resource module's RT_GROUP_ICON or
// RT_GROUP_CURSOR resource, or one of the system's own) and the size asked
// for, drawn as recorded calls (compat/testing/gdi.h: IconsDrawn). The
// resource's bytes are not read.
//
// Shared icons (LR_SHARED, LoadIconW, LoadCursorW) are made once per
// source and size and never destroyed; every other icon must be destroyed
// with DestroyIcon (the display counts the live ones).
#pragma once

#include "compat/resource.h"
#include "compat/win_types.h"

// LoadImageW kinds and flags.
constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT IMAGE_CURSOR = 2;
constexpr UINT LR_DEFAULTCOLOR = 0x00000000;
constexpr UINT LR_LOADFROMFILE = 0x00000010;
constexpr UINT LR_DEFAULTSIZE = 0x00000040;
constexpr UINT LR_CREATEDIBSECTION = 0x00002000;
constexpr UINT LR_SHARED = 0x00008000;

// DrawIconEx flags.
constexpr UINT DI_MASK = 0x0001;
constexpr UINT DI_IMAGE = 0x0002;
constexpr UINT DI_NORMAL = 0x0003;
constexpr UINT DI_COMPAT = 0x0004;
constexpr UINT DI_DEFAULTSIZE = 0x0008;

// The system's icons (with a null instance).
#define IDI_APPLICATION MAKEINTRESOURCEW(32512)
#define IDI_ERROR MAKEINTRESOURCEW(32513)
#define IDI_HAND IDI_ERROR
#define IDI_QUESTION MAKEINTRESOURCEW(32514)
#define IDI_WARNING MAKEINTRESOURCEW(32515)
#define IDI_EXCLAMATION IDI_WARNING
#define IDI_INFORMATION MAKEINTRESOURCEW(32516)
#define IDI_ASTERISK IDI_INFORMATION
#define IDI_WINLOGO MAKEINTRESOURCEW(32517)
#define IDI_SHIELD MAKEINTRESOURCEW(32518)

// The system's cursors (with a null instance).
#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#define IDC_UPARROW MAKEINTRESOURCEW(32516)
#define IDC_SIZENWSE MAKEINTRESOURCEW(32642)
#define IDC_SIZENESW MAKEINTRESOURCEW(32643)
#define IDC_SIZEWE MAKEINTRESOURCEW(32644)
#define IDC_SIZENS MAKEINTRESOURCEW(32645)
#define IDC_SIZEALL MAKEINTRESOURCEW(32646)
#define IDC_NO MAKEINTRESOURCEW(32648)
#define IDC_HAND MAKEINTRESOURCEW(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEW(32650)
#define IDC_HELP MAKEINTRESOURCEW(32651)

extern "C" {
// IMAGE_ICON and IMAGE_CURSOR: the icon or cursor `name` (MAKEINTRESOURCEW
// or a name) of the resource module `instance`, found as its
// RT_GROUP_ICON or RT_GROUP_CURSOR resource; with a null instance one of
// the system's (IDI_*, IDC_*). The size is cx by cy; 0 means SM_CXICON by
// SM_CYICON (32; cursors SM_CXCURSOR), with or without LR_DEFAULTSIZE.
// LR_SHARED answers the same handle for the same source and size. Null
// with the error of FindResourceW (compat/resource.h) when the module has
// no such resource, ERROR_RESOURCE_NAME_NOT_FOUND for an unknown system
// icon, ERROR_NOT_SUPPORTED for LR_LOADFROMFILE.
// IMAGE_BITMAP with LR_LOADFROMFILE: the .bmp file `name` (a Windows path;
// the instance is not used) as compat/gdi_dib.h reads it, at its own size
// when cx and cy are 0, else scaled as below; null with the error of
// CreateFileW, or ERROR_INVALID_DATA for a file that is no such bitmap.
// IMAGE_BITMAP: a colour bitmap (compat/gdi.h, deleted with DeleteObject)
// of the module's RT_BITMAP resource `name` (compat/gdi_pixels.h tells the
// payloads taken), at its own size when cx and cy are 0, else scaled to cx
// by cy (a 0 keeps that side); LR_SHARED is not honoured for bitmaps. Null
// with the error of FindResourceW, or ERROR_INVALID_DATA for a payload
// that is no such bitmap or claims more than it holds; a null instance has
// no bitmaps (ERROR_RESOURCE_NAME_NOT_FOUND).
KP_API HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
// The bitmap resource `name` of `instance` at its own size, as
// LoadImageW(IMAGE_BITMAP) loads it.
KP_API HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name);
// The shared icon `name` at SM_CXICON by SM_CYICON.
KP_API HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
// An icon of its own (not shared) at cx by cy into `icon`: S_OK, or
// E_INVALIDARG for a null `icon`, or the HRESULT of LoadImageW's error.
KP_API HRESULT LoadIconWithScaleDown(HINSTANCE instance, PCWSTR name, int cx, int cy, HICON* icon);
// The shared cursor `name`.
KP_API HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
// Destroys an icon or cursor that is not shared; a shared one answers TRUE
// and stays. FALSE with ERROR_INVALID_CURSOR_HANDLE for a handle that is
// neither.
KP_API BOOL DestroyIcon(HICON icon);
KP_API BOOL DestroyCursor(HCURSOR cursor);

// Records the drawing of the icon at (x, y) in the device context, cx by
// cy (0: the icon's size, or SM_CXICON with DI_DEFAULTSIZE). FALSE with
// ERROR_INVALID_CURSOR_HANDLE for a handle that is no icon, with
// ERROR_INVALID_HANDLE for one that is no device context.
KP_API BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flickerFree,
                       UINT flags);
// DrawIconEx at SM_CXICON by SM_CYICON with DI_NORMAL.
KP_API BOOL DrawIcon(HDC dc, int x, int y, HICON icon);

// The display's cursor: SetCursor answers the one it replaces (null, the
// cursor unchanged, with ERROR_INVALID_CURSOR_HANDLE for a handle that is
// no cursor or icon).
KP_API HCURSOR SetCursor(HCURSOR cursor);
KP_API HCURSOR GetCursor();
}
