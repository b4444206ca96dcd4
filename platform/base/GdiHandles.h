#pragma once
// The opaque handles of drawing objects, shared by the window manager and drawing.

namespace win {

struct HDC__;
struct HGDIOBJ__ {};

using HDC = HDC__*;
// Every drawing object (brush, pen, font, bitmap) is an HGDIOBJ; the typed handles below convert
// to it implicitly, as SelectObject and DeleteObject take any of them.
using HGDIOBJ = HGDIOBJ__*;

struct HBRUSH__ : HGDIOBJ__ {};
struct HPEN__ : HGDIOBJ__ {};
struct HFONT__ : HGDIOBJ__ {};
struct HBITMAP__ : HGDIOBJ__ {};

using HBRUSH = HBRUSH__*;
using HPEN = HPEN__*;
using HFONT = HFONT__*;
using HBITMAP = HBITMAP__*;

} // namespace win
