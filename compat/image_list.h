// Image lists: a list of icons of one size for the list view's rows
// (LVIF_IMAGE names a row's image; an image the list lacks shows nothing).
// The icons are kept by handle and not drawn.
#pragma once

#include "compat/common_controls.h"
#include "compat/win_types.h"

struct KpImageList;
using HIMAGELIST = KpImageList*;
constexpr UINT ILC_MASK = 0x00000001;
constexpr UINT ILC_COLOR32 = 0x00000020;
// Null for a size below 1.
KP_API HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
KP_API BOOL ImageList_Destroy(HIMAGELIST list);
// `index` -1 appends: the icon's place, -1 for a null list or icon.
KP_API int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon);
inline int ImageList_AddIcon(HIMAGELIST list, HICON icon) { return ImageList_ReplaceIcon(list, -1, icon); }
KP_API int ImageList_GetImageCount(HIMAGELIST list);
KP_API BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);

// The list view's image lists: wParam the kind, lParam the list. The list
// view does not own the list; SETIMAGELIST answers the one before.
constexpr int LVSIL_NORMAL = 0;
constexpr int LVSIL_SMALL = 1;
constexpr UINT LVM_GETIMAGELIST = LVM_FIRST + 2;
constexpr UINT LVM_SETIMAGELIST = LVM_FIRST + 3;
