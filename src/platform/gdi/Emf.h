// Enhanced metafiles: real EMF bytes. A metafile context records the GDI calls made on it as EMF
// records; a metafile handle holds the bytes of a whole file, which can be played into a
// rectangle of any context, enumerated record by record, or copied out.
#pragma once

#include "platform/gdi/GdiTypes.h"
#include "vellmark/HostPicture.h"

struct ENHMETAHEADER {
    DWORD iType;
    DWORD nSize;
    RECTL rclBounds; // inclusive, in device units of the reference device
    RECTL rclFrame;  // inclusive, in 0.01 millimetres
    DWORD dSignature;
    DWORD nVersion;
    DWORD nBytes;
    DWORD nRecords;
    WORD nHandles;
    WORD sReserved;
    DWORD nDescription;
    DWORD offDescription;
    DWORD nPalEntries;
    SIZE szlDevice;
    SIZE szlMillimeters;
    DWORD cbPixelFormat;
    DWORD offPixelFormat;
    DWORD bOpenGL;
    SIZE szlMicrometers;
};
static_assert(sizeof(ENHMETAHEADER) == 108);
typedef ENHMETAHEADER* LPENHMETAHEADER;

struct ENHMETARECORD {
    DWORD iType;
    DWORD nSize;
    DWORD dParm[1];
};
typedef ENHMETARECORD* LPENHMETARECORD;

struct HANDLETABLE {
    HGDIOBJ objectHandle[1];
};
typedef HANDLETABLE* LPHANDLETABLE;

typedef int (*ENHMFENUMPROC)(HDC hdc, HANDLETABLE* lpht, const ENHMETARECORD* lpmr, int nHandles,
                             LPARAM data);

#define ENHMETA_SIGNATURE 0x464D4520u
#define ENHMETA_STOCK_OBJECT 0x80000000u

#define EMR_HEADER 1
#define EMR_POLYBEZIER 2
#define EMR_POLYGON 3
#define EMR_POLYLINE 4
#define EMR_POLYBEZIERTO 5
#define EMR_POLYLINETO 6
#define EMR_POLYPOLYLINE 7
#define EMR_POLYPOLYGON 8
#define EMR_SETWINDOWEXTEX 9
#define EMR_SETWINDOWORGEX 10
#define EMR_SETVIEWPORTEXTEX 11
#define EMR_SETVIEWPORTORGEX 12
#define EMR_SETBRUSHORGEX 13
#define EMR_EOF 14
#define EMR_SETPIXELV 15
#define EMR_SETMAPPERFLAGS 16
#define EMR_SETMAPMODE 17
#define EMR_SETBKMODE 18
#define EMR_SETPOLYFILLMODE 19
#define EMR_SETROP2 20
#define EMR_SETSTRETCHBLTMODE 21
#define EMR_SETTEXTALIGN 22
#define EMR_SETTEXTCOLOR 24
#define EMR_SETBKCOLOR 25
#define EMR_MOVETOEX 27
#define EMR_EXCLUDECLIPRECT 29
#define EMR_INTERSECTCLIPRECT 30
#define EMR_SCALEVIEWPORTEXTEX 31
#define EMR_SCALEWINDOWEXTEX 32
#define EMR_SAVEDC 33
#define EMR_RESTOREDC 34
#define EMR_SETWORLDTRANSFORM 35
#define EMR_MODIFYWORLDTRANSFORM 36
#define EMR_SELECTOBJECT 37
#define EMR_CREATEPEN 38
#define EMR_CREATEBRUSHINDIRECT 39
#define EMR_DELETEOBJECT 40
#define EMR_ANGLEARC 41
#define EMR_ELLIPSE 42
#define EMR_RECTANGLE 43
#define EMR_ROUNDRECT 44
#define EMR_ARC 45
#define EMR_CHORD 46
#define EMR_PIE 47
#define EMR_SELECTPALETTE 48
#define EMR_CREATEPALETTE 49
#define EMR_REALIZEPALETTE 52
#define EMR_LINETO 54
#define EMR_ARCTO 55
#define EMR_POLYDRAW 56
#define EMR_SETARCDIRECTION 57
#define EMR_BEGINPATH 59
#define EMR_ENDPATH 60
#define EMR_CLOSEFIGURE 61
#define EMR_FILLPATH 62
#define EMR_STROKEANDFILLPATH 63
#define EMR_STROKEPATH 64
#define EMR_SELECTCLIPPATH 67
#define EMR_ABORTPATH 68
#define EMR_GDICOMMENT 70
#define EMR_FILLRGN 71
#define EMR_PAINTRGN 74
#define EMR_BITBLT 76
#define EMR_STRETCHBLT 77
#define EMR_SETDIBITSTODEVICE 80
#define EMR_STRETCHDIBITS 81
#define EMR_EXTCREATEFONTINDIRECTW 82
#define EMR_EXTTEXTOUTA 83
#define EMR_EXTTEXTOUTW 84
#define EMR_POLYBEZIER16 85
#define EMR_POLYGON16 86
#define EMR_POLYLINE16 87
#define EMR_POLYBEZIERTO16 88
#define EMR_POLYLINETO16 89
#define EMR_POLYPOLYLINE16 90
#define EMR_POLYPOLYGON16 91
#define EMR_POLYDRAW16 92
#define EMR_CREATEMONOBRUSH 93
#define EMR_CREATEDIBPATTERNBRUSHPT 94
#define EMR_EXTSELECTCLIPRGN 75
#define EMR_EXTCREATEPEN 95
#define EMR_ALPHABLEND 114
#define EMR_GRADIENTFILL 118

// A metafile context referring to hdcRef (the screen when null). Only memory metafiles are made:
// a file name gives null. lprc is the picture frame in 0.01 mm; without one the frame follows
// from what was drawn. lpDesc: application and picture name, each ended by NUL, then a NUL.
HDC CreateEnhMetaFileW(HDC hdcRef, LPCWSTR lpFilename, const RECT* lprc, LPCWSTR lpDesc);
// Ends the recording, deletes the context and gives the metafile; null for any other context.
HENHMETAFILE CloseEnhMetaFile(HDC hdc);
// SetEnhMetaFileBits and DeleteEnhMetaFile are declared in vellmark/HostPicture.h: hosts call
// them too.
// The bytes of a metafile: the size when lpData is null, else the bytes copied (0 when nSize
// is too small).
UINT GetEnhMetaFileBits(HENHMETAFILE hEMF, UINT nSize, LPBYTE lpData);
// The header: its size when lpEnhMetaHeader is null, else the bytes copied (at most nSize).
UINT GetEnhMetaFileHeader(HENHMETAFILE hemf, UINT nSize, LPENHMETAHEADER lpEnhMetaHeader);

// Plays the records so that the picture frame fills lprc (inclusive corners), under the
// context's own world transform; the context's state is the same afterwards.
BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE hmf, const RECT* lprect);
// Calls the callback for each record, in order, until it returns 0. With a context and a
// rectangle, PlayEnhMetaFileRecord inside the callback plays into that rectangle.
BOOL EnumEnhMetaFile(HDC hdc, HENHMETAFILE hmf, ENHMFENUMPROC proc, LPVOID param,
                     const RECT* lpRect);
// Plays one record; records it does not know are passed over (TRUE), records whose sizes do not
// fit are refused (FALSE).
BOOL PlayEnhMetaFileRecord(HDC hdc, LPHANDLETABLE pht, const ENHMETARECORD* pmr, UINT cht);
