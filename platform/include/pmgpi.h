/* The graphics API: presentation spaces, colours, lines, areas, text and
   fonts, bitmaps and memory devices, regions, and the window manager's
   drawing helpers (WinDrawText, WinDrawBorder, WinDrawBitmap, system
   pointers). Constants are plain numbers so that the resource compiler
   can read them. */
#ifndef QUILLON_PMGPI_H
#define QUILLON_PMGPI_H

#include "os2def.h"

/* ---- results ---- */
#define GPI_ERROR 0
/* GPI_HITS is a success too, so test drawing calls against GPI_ERROR rather than for equality with
   GPI_OK. GPI_ALTERROR serves calls for which 0 is a valid answer, such as a count of scan lines. */
#define GPI_OK 1
#define GPI_HITS 2
#define GPI_ALTERROR (-1)
#define DEV_ERROR 0
#define DEV_OK 1
/* Handles are unsigned and pointer-sized, so -1 turns into a value with all bits set when compared
   with one. It is not zero, so a test against NULLHANDLE alone misses it, and a copy kept in a
   ULONG no longer matches. */
#define HBM_ERROR (-1)
#define HRGN_ERROR (-1)

/* ---- fixed point (16.16) ---- */
typedef LONG FIXED;
typedef FIXED* PFIXED;
/* The fraction counts 65536ths and is added to the whole part: MAKEFIXED(1, 0x8000) is 0x00018000,
   or 1.5. The whole part has to fit a signed 16-bit number. */
#define MAKEFIXED(intpart, fractpart) (((LONG)(intpart) << 16) + (USHORT)(fractpart))
/* Rounds down rather than towards zero: -0.5 is stored as 0xFFFF8000, which splits into a whole
   part of -1 and a fraction of 0x8000. */
#define FIXEDINT(fx) ((SHORT)((fx) >> 16))
#define FIXEDFRAC(fx) ((USHORT)((fx) & 0xFFFF))

typedef struct _SIZEF {
    FIXED cx;
    FIXED cy;
} SIZEF, *PSIZEF;

/* Maps the unit circle to an ellipse by x' = lP*x + lR*y and y' = lS*x + lQ*y. With lP = lQ = 1
   and lR = lS = 0 the shape is a circle, and GpiFullArc scales it by its multiplier, so
   MAKEFIXED(10, 0) draws radius 10. */
typedef struct _ARCPARAMS {
    LONG lP;
    LONG lQ;
    LONG lR;
    LONG lS;
} ARCPARAMS, *PARCPARAMS;

typedef RECTL* PWRECT;
/* Exactly eight characters, so a name that fills the array has no terminating NUL and must not be
   handled as a C string. */
typedef CHAR STR8[8];
typedef STR8* PSTR8;

/* ---- index colours ---- */
#define CLR_ERROR (-255)
/* These are indices, not colours. Once a presentation space is switched to LCOLF_RGB, a plain
   number is read as 0x00RRGGBB, and CLR_RED, being 2, would come out as an almost black blue. The
   RGB_ values below belong to that mode. */
#define CLR_FALSE (-5)
#define CLR_TRUE (-4)
#define CLR_DEFAULT (-3)
#define CLR_WHITE (-2)
#define CLR_BLACK (-1)
#define CLR_BACKGROUND 0
#define CLR_BLUE 1
#define CLR_RED 2
#define CLR_PINK 3
#define CLR_GREEN 4
#define CLR_CYAN 5
#define CLR_YELLOW 6
#define CLR_NEUTRAL 7
#define CLR_DARKGRAY 8
#define CLR_DARKBLUE 9
#define CLR_DARKRED 10
#define CLR_DARKPINK 11
#define CLR_DARKGREEN 12
#define CLR_DARKCYAN 13
#define CLR_BROWN 14
#define CLR_PALEGRAY 15

#define RGB_ERROR (-255)
#define RGB_BLACK 0x00000000
#define RGB_BLUE 0x000000FF
#define RGB_GREEN 0x0000FF00
#define RGB_CYAN 0x0000FFFF
#define RGB_RED 0x00FF0000
#define RGB_PINK 0x00FF00FF
#define RGB_YELLOW 0x00FFFF00
#define RGB_WHITE 0x00FFFFFF

/* System colours (WinQuerySysColor). */
#define SYSCLR_SHADOWHILITEBGND (-50)
/* The system colours run without gaps from -50 to -10, clear of the CLR_ values from -5 to 15.
   Adding 50 therefore turns one into an array index: SYSCLR_WINDOW, -20, becomes 30. */
#define SYSCLR_SHADOWHILITEFGND (-49)
#define SYSCLR_SHADOWTEXT (-48)
#define SYSCLR_ENTRYFIELD (-47)
#define SYSCLR_MENUDISABLEDTEXT (-46)
#define SYSCLR_MENUHILITE (-45)
#define SYSCLR_MENUHILITEBGND (-44)
#define SYSCLR_PAGEBACKGROUND (-43)
#define SYSCLR_FIELDBACKGROUND (-42)
#define SYSCLR_BUTTONLIGHT (-41)
#define SYSCLR_BUTTONMIDDLE (-40)
#define SYSCLR_BUTTONDARK (-39)
#define SYSCLR_BUTTONDEFAULT (-38)
#define SYSCLR_TITLEBOTTOM (-37)
#define SYSCLR_SHADOW (-36)
#define SYSCLR_ICONTEXT (-35)
#define SYSCLR_DIALOGBACKGROUND (-34)
#define SYSCLR_HILITEFOREGROUND (-33)
#define SYSCLR_HILITEBACKGROUND (-32)
#define SYSCLR_INACTIVETITLETEXTBGND (-31)
#define SYSCLR_ACTIVETITLETEXTBGND (-30)
#define SYSCLR_INACTIVETITLETEXT (-29)
#define SYSCLR_ACTIVETITLETEXT (-28)
#define SYSCLR_OUTPUTTEXT (-27)
#define SYSCLR_WINDOWSTATICTEXT (-26)
#define SYSCLR_SCROLLBAR (-25)
#define SYSCLR_BACKGROUND (-24)
#define SYSCLR_ACTIVETITLE (-23)
#define SYSCLR_INACTIVETITLE (-22)
#define SYSCLR_MENU (-21)
#define SYSCLR_WINDOW (-20)
#define SYSCLR_WINDOWFRAME (-19)
#define SYSCLR_MENUTEXT (-18)
#define SYSCLR_WINDOWTEXT (-17)
#define SYSCLR_TITLETEXT (-16)
#define SYSCLR_ACTIVEBORDER (-15)
#define SYSCLR_INACTIVEBORDER (-14)
#define SYSCLR_APPWORKSPACE (-13)
#define SYSCLR_HELPBACKGROUND (-12)
#define SYSCLR_HELPTEXT (-11)
#define SYSCLR_HELPHILITE (-10)
/* Equals -10 - (-50) + 1. It has to follow when a colour is added at either end, or tables sized
   by it no longer match the range. */
#define SYSCLR_CSYSCOLORS 41

/* Logical colour tables. */
#define LCOL_RESET 0x0001
#define LCOL_REALIZABLE 0x0002
#define LCOL_PURECOLOR 0x0004
#define LCOLF_DEFAULT 0
/* The format decides how GpiCreateLogColorTable reads its array: LCOLF_INDRGB takes pairs of index
   and colour, LCOLF_CONSECRGB takes colours for consecutive indices from lStart, and LCOLF_RGB
   needs no array because colour values are used directly. */
#define LCOLF_INDRGB 1
#define LCOLF_CONSECRGB 2
#define LCOLF_RGB 3
#define LCOLF_PALETTE 4
#define LCOLOPT_REALIZED 0x0001
#define LCOLOPT_INDEX 0x0002

/* Mixes. */
#define FM_ERROR (-1)
#define FM_DEFAULT 0
#define FM_OR 1
#define FM_OVERPAINT 2
/* Drawing the same shape twice with this mix restores what was there, which suits tracking frames
   and other temporary marks. */
#define FM_XOR 4
#define FM_LEAVEALONE 5
#define FM_AND 6
#define FM_SUBTRACT 7
#define FM_MASKSRCNOT 8
#define FM_ZERO 9
#define FM_NOTMERGESRC 10
#define FM_NOTXORSRC 11
#define FM_INVERT 12
#define FM_MERGESRCNOT 13
#define FM_NOTCOPYSRC 14
#define FM_MERGENOTSRC 15
#define FM_NOTMASKSRC 16
#define FM_ONE 17
#define BM_ERROR (-1)
#define BM_DEFAULT 0
#define BM_OR 1
#define BM_OVERPAINT 2
#define BM_XOR 4
/* As a background mix this leaves the gaps in text and patterns untouched; BM_OVERPAINT fills them
   with the background colour. */
#define BM_LEAVEALONE 5

/* ---- lines ---- */
#define LINETYPE_ERROR (-1)
#define LINETYPE_DEFAULT 0
#define LINETYPE_DOT 1
#define LINETYPE_SHORTDASH 2
#define LINETYPE_DASHDOT 3
#define LINETYPE_DOUBLEDOT 4
#define LINETYPE_LONGDASH 5
#define LINETYPE_DASHDOUBLEDOT 6
#define LINETYPE_SOLID 7
#define LINETYPE_INVISIBLE 8
#define LINETYPE_ALTERNATE 9
#define LINEWIDTH_DEFAULT 0
/* Widths for GpiSetLineWidth are FIXED multipliers, so this is 1.0 and LINEWIDTH_THICK is 2.0.
   GpiSetLineWidthGeom takes a plain LONG instead. */
#define LINEWIDTH_NORMAL 0x00010000
#define LINEWIDTH_THICK 0x00020000

/* ---- areas ---- */
#define PATSYM_ERROR (-1)
#define PATSYM_DEFAULT 0
#define PATSYM_DENSE1 1
#define PATSYM_DENSE2 2
#define PATSYM_DENSE3 3
#define PATSYM_DENSE4 4
#define PATSYM_DENSE5 5
#define PATSYM_DENSE6 6
#define PATSYM_DENSE7 7
#define PATSYM_DENSE8 8
#define PATSYM_VERT 9
#define PATSYM_HORIZ 10
#define PATSYM_DIAG1 11
#define PATSYM_DIAG2 12
#define PATSYM_DIAG3 13
#define PATSYM_DIAG4 14
#define PATSYM_NOSHADE 15
#define PATSYM_SOLID 16
#define PATSYM_HALFTONE 17
#define PATSYM_HATCH 18
#define PATSYM_DIAGHATCH 19
#define PATSYM_BLANK 64

#define DRO_FILL 1
#define DRO_OUTLINE 2
/* The two other values combined: 1 | 2 = 3. */
#define DRO_OUTLINEFILL 3

/* The names defined as 0 stand for the absence of the opposite bit and cannot be tested with &.
   For alternate filling, check that BA_WINDING is clear. */
#define BA_NOBOUNDARY 0
#define BA_BOUNDARY 0x0001
#define BA_ALTERNATE 0
#define BA_WINDING 0x0002
#define BA_INCL 0
#define BA_EXCL 0x0008

/* Attribute bundles (GpiSetAttrs). */
#define PRIM_LINE 1
#define PRIM_CHAR 2
#define PRIM_MARKER 3
#define PRIM_AREA 4
#define PRIM_IMAGE 5

/* The masks name fields of their own bundle. The first four bits agree across LBB_, ABB_ and CBB_,
   but from 0x0010 on they part: that bit is the width of a line and the set of an area or a
   character. */
#define LBB_COLOR 0x0001
#define LBB_BACK_COLOR 0x0002
#define LBB_MIX_MODE 0x0004
#define LBB_BACK_MIX_MODE 0x0008
#define LBB_WIDTH 0x0010
#define LBB_GEOM_WIDTH 0x0020
#define LBB_TYPE 0x0040
#define LBB_END 0x0080
#define LBB_JOIN 0x0100

#define ABB_COLOR 0x0001
#define ABB_BACK_COLOR 0x0002
#define ABB_MIX_MODE 0x0004
#define ABB_BACK_MIX_MODE 0x0008
#define ABB_SET 0x0010
#define ABB_SYMBOL 0x0020
#define ABB_REF_POINT 0x0040

#define CBB_COLOR 0x0001
#define CBB_BACK_COLOR 0x0002
#define CBB_MIX_MODE 0x0004
#define CBB_BACK_MIX_MODE 0x0008
#define CBB_SET 0x0010
#define CBB_MODE 0x0020
#define CBB_BOX 0x0040
#define CBB_ANGLE 0x0080
#define CBB_SHEAR 0x0100
#define CBB_DIRECTION 0x0200
#define CBB_TEXT_ALIGN 0x0400
#define CBB_EXTRA 0x0800
#define CBB_BREAK_EXTRA 0x1000

/* Only fields named in the attribute mask are used, so the others may stay unset. To change a
   line's colour alone, fill lColor and pass LBB_COLOR. */
typedef struct _LINEBUNDLE {
    LONG lColor;
    LONG lBackColor;
    USHORT usMixMode;
    USHORT usBackMixMode;
    FIXED fxWidth;
    LONG lGeomWidth;
    USHORT usType;
    USHORT usEnd;
    USHORT usJoin;
    USHORT usReserved;
} LINEBUNDLE, *PLINEBUNDLE;

typedef struct _AREABUNDLE {
    LONG lColor;
    LONG lBackColor;
    USHORT usMixMode;
    USHORT usBackMixMode;
    USHORT usSet;
    USHORT usSymbol;
    POINTL ptlRefPoint;
} AREABUNDLE, *PAREABUNDLE;

typedef struct _CHARBUNDLE {
    LONG lColor;
    LONG lBackColor;
    USHORT usMixMode;
    USHORT usBackMixMode;
    USHORT usSet;
    USHORT usPrecision;
    SIZEF sizfxCell;
    POINTL ptlAngle;
    POINTL ptlShear;
    USHORT usDirection;
    USHORT usTextAlign;
    FIXED fxExtra;
    FIXED fxBreakExtra;
} CHARBUNDLE, *PCHARBUNDLE;

/* ---- text and fonts ---- */
#define FACESIZE 32
#define LCID_ERROR (-1)
#define LCID_DEFAULT 0
/* FONT_DEFAULT and FONT_MATCH are results of GpiCreateLogFont. The first means that no font fitted
   and the default stands in, so a nonzero result does not prove that the requested face was found. */
#define FONT_DEFAULT 1
#define FONT_MATCH 2

/* The SEL, TYPE and FONTUSE groups belong to three different fields of FATTRS and reuse the same
   bits: 0x0010 is strikeout, DBCS or outline depending on the field. The SEL bits equal the
   FM_SEL_ bits of the same name. */
#define FATTR_SEL_ITALIC 0x0001
#define FATTR_SEL_UNDERSCORE 0x0002
#define FATTR_SEL_OUTLINE 0x0008
#define FATTR_SEL_STRIKEOUT 0x0010
#define FATTR_SEL_BOLD 0x0020
#define FATTR_TYPE_KERNING 0x0004
#define FATTR_TYPE_MBCS 0x0008
#define FATTR_TYPE_DBCS 0x0010
#define FATTR_TYPE_ANTIALIASED 0x0020
#define FATTR_FONTUSE_NOMIX 0x0002
#define FATTR_FONTUSE_OUTLINE 0x0010
#define FATTR_FONTUSE_TRANSFORMABLE 0x0020

/* Set usRecordLength to sizeof(FATTRS) and clear the rest before filling in a request. With lMatch
   0 the font is chosen by name and size; a nonzero value copied from a FONTMETRICS asks for that
   very font. */
typedef struct _FATTRS {
    USHORT usRecordLength;
    USHORT fsSelection;
    LONG lMatch;
    /* Holds at most 31 bytes of name and the NUL. A UTF-8 name with multibyte characters reaches
       the limit with fewer characters. */
    CHAR szFacename[FACESIZE];
    USHORT idRegistry;
    USHORT usCodePage;
    LONG lMaxBaselineExt;
    LONG lAveCharWidth;
    USHORT fsType;
    USHORT fsFontUse;
} FATTRS, *PFATTRS;

#define FM_TYPE_FIXED 0x0001
#define FM_TYPE_LICENSED 0x0002
#define FM_TYPE_KERNING 0x0004
#define FM_DEFN_OUTLINE 0x0001
#define FM_DEFN_IFI 0x0002
#define FM_DEFN_WIN 0x0004
#define FM_DEFN_GENERIC 0x8000
#define FM_SEL_ITALIC 0x0001
#define FM_SEL_UNDERSCORE 0x0002
#define FM_SEL_NEGATIVE 0x0004
#define FM_SEL_OUTLINE 0x0008
#define FM_SEL_STRIKEOUT 0x0010
#define FM_SEL_BOLD 0x0020
#define FM_CAP_NOMIX 0x0001

typedef struct _PANOSE {
    BYTE bFamilyType;
    BYTE bSerifStyle;
    BYTE bWeight;
    BYTE bProportion;
    BYTE bContrast;
    BYTE bStrokeVariation;
    BYTE bArmStyle;
    BYTE bLetterform;
    BYTE bMidline;
    BYTE bXHeight;
    BYTE fbPassedISO;
    BYTE fbFailedISO;
} PANOSE, *PPANOSE;

/* The vertical measures are positive distances from the baseline, descenders included.
   lMaxBaselineExt is the ascender plus the descender, and lines are spaced by that plus
   lExternalLeading: 12 + 3 + 1 puts baselines 16 units apart. */
typedef struct _FONTMETRICS {
    CHAR szFamilyname[FACESIZE];
    CHAR szFacename[FACESIZE];
    USHORT idRegistry;
    USHORT usCodePage;
    LONG lEmHeight;
    LONG lXHeight;
    LONG lMaxAscender;
    LONG lMaxDescender;
    LONG lLowerCaseAscent;
    LONG lLowerCaseDescent;
    LONG lInternalLeading;
    LONG lExternalLeading;
    LONG lAveCharWidth;
    LONG lMaxCharInc;
    LONG lEmInc;
    LONG lMaxBaselineExt;
    SHORT sCharSlope;
    SHORT sInlineDir;
    SHORT sCharRot;
    USHORT usWeightClass;
    USHORT usWidthClass;
    SHORT sXDeviceRes;
    SHORT sYDeviceRes;
    SHORT sFirstChar;
    SHORT sLastChar;
    SHORT sDefaultChar;
    SHORT sBreakChar;
    SHORT sNominalPointSize;  /* decipoints */
    SHORT sMinimumPointSize;
    SHORT sMaximumPointSize;
    USHORT fsType;
    USHORT fsDefn;
    USHORT fsSelection;
    USHORT fsCapabilities;
    LONG lSubscriptXSize;
    LONG lSubscriptYSize;
    LONG lSubscriptXOffset;
    LONG lSubscriptYOffset;
    LONG lSuperscriptXSize;
    LONG lSuperscriptYSize;
    LONG lSuperscriptXOffset;
    LONG lSuperscriptYOffset;
    LONG lUnderscoreSize;
    LONG lUnderscorePosition;
    LONG lStrikeoutSize;
    LONG lStrikeoutPosition;
    SHORT sKerningPairs;
    SHORT sFamilyClass;
    LONG lMatch;
    LONG FamilyNameAtom;  /* 0: szFamilyname holds the name */
    LONG FaceNameAtom;
    PANOSE panose;
} FONTMETRICS, *PFONTMETRICS;

#define QF_PUBLIC 0x0001
#define QF_PRIVATE 0x0002
#define QF_NO_GENERIC 0x0004
#define QF_NO_DEVICE 0x0008

#define FWEIGHT_DONT_CARE 0
#define FWEIGHT_ULTRA_LIGHT 1
#define FWEIGHT_EXTRA_LIGHT 2
#define FWEIGHT_LIGHT 3
#define FWEIGHT_SEMI_LIGHT 4
#define FWEIGHT_NORMAL 5
#define FWEIGHT_SEMI_BOLD 6
#define FWEIGHT_BOLD 7
#define FWEIGHT_EXTRA_BOLD 8
#define FWEIGHT_ULTRA_BOLD 9
#define FWIDTH_DONT_CARE 0
#define FWIDTH_ULTRA_CONDENSED 1
#define FWIDTH_EXTRA_CONDENSED 2
#define FWIDTH_CONDENSED 3
#define FWIDTH_SEMI_CONDENSED 4
#define FWIDTH_NORMAL 5
#define FWIDTH_SEMI_EXPANDED 6
#define FWIDTH_EXPANDED 7
#define FWIDTH_EXTRA_EXPANDED 8
#define FWIDTH_ULTRA_EXPANDED 9
#define FTYPE_ITALIC 0x0001
#define FTYPE_ITALIC_DONT_CARE 0x0002
#define FTYPE_OBLIQUE 0x0004
#define FTYPE_OBLIQUE_DONT_CARE 0x0008
#define FTYPE_ROUNDED 0x0010
#define FTYPE_ROUNDED_DONT_CARE 0x0020

/* Describes the wanted variant of a family for GpiQueryFaceString. The FWEIGHT_, FWIDTH_ and
   FTYPE_ values fill usWeightClass, usWidthClass and flOptions, and usSize is the size of this
   structure. */
typedef struct _FACENAMEDESC {
    USHORT usSize;
    USHORT usWeightClass;
    USHORT usWidthClass;
    USHORT usReserved;
    ULONG flOptions;
} FACENAMEDESC, *PFACENAMEDESC;

/* GpiQueryTextBox corners. */
#define TXTBOX_TOPLEFT 0
/* Indices into the points filled by GpiQueryTextBox, which are relative to where the string
   starts. The width of the box is the x of TXTBOX_TOPRIGHT minus the x of TXTBOX_TOPLEFT, while
   TXTBOX_CONCAT is where a following string would begin. */
#define TXTBOX_BOTTOMLEFT 1
#define TXTBOX_TOPRIGHT 2
#define TXTBOX_BOTTOMRIGHT 3
#define TXTBOX_CONCAT 4
/* Size of the array needed for all five points, not an index. */
#define TXTBOX_COUNT 5

/* ---- devices and presentation spaces ---- */
#define OD_QUEUED 2
#define OD_DIRECT 5
#define OD_INFO 6
#define OD_METAFILE 7
#define OD_MEMORY 8

/* The units are values of a two-bit field and not separate flags: PU_LOMETRIC, 0x000C, contains
   the bits of both PU_ARBITRARY and PU_PELS. Mask with 0x000C and compare. */
#define PU_ARBITRARY 0x0004
#define PU_PELS 0x0008
#define PU_LOMETRIC 0x000C
#define GPIF_DEFAULT 0
#define GPIT_NORMAL 0
#define GPIT_MICRO 0x1000
#define GPIA_NOASSOC 0
#define GPIA_ASSOC 0x4000

typedef PVOID PDEVOPENDATA;

/* ---- bitmaps ---- */
#define CBM_INIT 0x0004
#define BFT_BMAP 0x4D42
#define BFT_ICON 0x4349
#define BFT_POINTER 0x5450
#define BFT_COLORICON 0x4943
#define BFT_COLORPOINTER 0x5043
#define BFT_BITMAPARRAY 0x4142
#define BCA_UNCOMP 0
#define BRU_METRIC 0
#define BRA_BOTTOMUP 0
#define BCE_RGB 0
#define BCE_PALETTE (-1)

typedef struct _RGB {
    BYTE bBlue;
    BYTE bGreen;
    BYTE bRed;
} RGB, *PRGB;

/* Blue comes first in memory, so on a little-endian machine the four bytes read as one ULONG give
   0x00RRGGBB when fcOptions is 0. Colour tables behind the older, short header use the three-byte
   RGB instead, so the step between entries differs. */
typedef struct _RGB2 {
    BYTE bBlue;
    BYTE bGreen;
    BYTE bRed;
    BYTE fcOptions;
} RGB2, *PRGB2;

/* The older header, 12 bytes long, with sizes limited to 65535. Readers tell it from
   BITMAPINFOHEADER2 by cbFix, so that field must be set before the structure is passed on. */
typedef struct _BITMAPINFOHEADER {
    ULONG cbFix;
    USHORT cx;
    USHORT cy;
    USHORT cPlanes;
    USHORT cBitCount;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER;

/* The full header takes 64 bytes. Rows of pixel data are padded to four bytes: a row of 10 pixels
   at 24 bits has 240 bits, so (240 + 31) / 32 = 8 words, or 32 bytes. Buffers sized without the
   padding are too short. */
typedef struct _BITMAPINFOHEADER2 {
    ULONG cbFix;
    ULONG cx;
    ULONG cy;
    USHORT cPlanes;
    USHORT cBitCount;
    ULONG ulCompression;
    ULONG cbImage;
    ULONG cxResolution;
    ULONG cyResolution;
    ULONG cclrUsed;
    ULONG cclrImportant;
    USHORT usUnits;
    USHORT usReserved;
    USHORT usRecording;
    USHORT usRendering;
    ULONG cSize1;
    ULONG cSize2;
    ULONG ulColorEncoding;
    ULONG ulIdentifier;
} BITMAPINFOHEADER2, *PBITMAPINFOHEADER2;

/* A header followed by its colour table; allocate room for the table. */
typedef struct _BITMAPINFO2 {
    /* The size of the fixed part, 64 when the whole header is used, and not sizeof(BITMAPINFO2),
       which also counts one colour. The fields up to argbColor repeat BITMAPINFOHEADER2 and must
       stay in step with it, as the two are used for the same data. */
    ULONG cbFix;
    ULONG cx;
    ULONG cy;
    USHORT cPlanes;
    USHORT cBitCount;
    ULONG ulCompression;
    ULONG cbImage;
    ULONG cxResolution;
    ULONG cyResolution;
    ULONG cclrUsed;
    ULONG cclrImportant;
    USHORT usUnits;
    USHORT usReserved;
    USHORT usRecording;
    USHORT usRendering;
    ULONG cSize1;
    ULONG cSize2;
    ULONG ulColorEncoding;
    ULONG ulIdentifier;
    /* Declared with one entry but used as the start of a longer table. For 16 colours allocate 64
       + 16 * 4 = 128 bytes. */
    RGB2 argbColor[1];
} BITMAPINFO2, *PBITMAPINFO2;

/* Raster operations (GpiBitBlt). */
#define ROP_SRCCOPY 0x00CC
/* The low byte is the truth table of the operation, found by applying it to 0xF0 for the pattern,
   0xCC for the source and 0xAA for the target. Source OR target gives 0xCC | 0xAA = 0xEE, and
   ROP_SRCINVERT gives 0xCC ^ 0xAA = 0x66. */
#define ROP_SRCPAINT 0x00EE
#define ROP_SRCAND 0x0088
#define ROP_SRCINVERT 0x0066
#define ROP_SRCERASE 0x0044
#define ROP_NOTSRCCOPY 0x0033
#define ROP_NOTSRCERASE 0x0011
#define ROP_MERGECOPY 0x00C0
#define ROP_MERGEPAINT 0x00BB
#define ROP_PATCOPY 0x00F0
#define ROP_PATPAINT 0x00FB
#define ROP_PATINVERT 0x005A
#define ROP_DSTINVERT 0x0055
#define ROP_ZERO 0x0000
#define ROP_ONE 0x00FF

/* The first three are alternatives for rows and columns lost when an image shrinks: OR keeps white
   details on black, AND keeps black details on white, and IGNORE drops them, which suits colour
   images. BBO_PAL_COLORS and BBO_NO_COLOR_INFO are separate bits. */
#define BBO_OR 0
#define BBO_AND 1
#define BBO_IGNORE 2
#define BBO_PAL_COLORS 4
#define BBO_NO_COLOR_INFO 8

/* ---- regions ---- */
#define RGN_ERROR 0
/* An empty region is a valid result and not a failure, so RGN_NULL must be told apart from
   RGN_ERROR. */
#define RGN_NULL 1
#define RGN_RECT 2
#define RGN_COMPLEX 3
#define CRGN_OR 1
#define CRGN_COPY 2
#define CRGN_XOR 4
#define CRGN_AND 6
#define CRGN_DIFF 7
#define PRGN_ERROR 0
#define PRGN_OUTSIDE 1
#define PRGN_INSIDE 2

/* ---- window drawing helpers ---- */
/* WinDrawText */
#define DT_LEFT 0x0000
/* Measures instead of drawing: the rectangle passed in is changed to the one the text would take
   up. */
#define DT_QUERYEXTENT 0x0002
#define DT_UNDERSCORE 0x0010
#define DT_STRIKEOUT 0x0020
#define DT_TEXTATTRS 0x0040
#define DT_EXTERNALLEADING 0x0080
/* DT_LEFT and DT_TOP are 0, so they hold when no other alignment bit is set. The alignment bits
   start at 0x0100, which lets a static control keep them in its style next to SS_TEXT and
   SS_AUTOSIZE. */
#define DT_CENTER 0x0100
#define DT_RIGHT 0x0200
#define DT_TOP 0x0000
#define DT_VCENTER 0x0400
#define DT_BOTTOM 0x0800
#define DT_HALFTONE 0x1000
#define DT_MNEMONIC 0x2000
#define DT_WORDBREAK 0x4000
#define DT_ERASERECT 0x8000

/* WinDrawBorder */
#define DB_PATCOPY 0x0000
#define DB_PATINVERT 0x0001
#define DB_DESTINVERT 0x0002
#define DB_AREAMIXMODE 0x0003
/* A mask for the operation in the low bits, not an operation itself. DB_AREAMIXMODE, 3, has the
   bits of both DB_PATINVERT and DB_DESTINVERT, so compare flCmd & DB_ROP with a value rather than
   testing single bits. */
#define DB_ROP 0x0007
#define DB_INTERIOR 0x0008
#define DB_AREAATTRS 0x0010
#define DB_STANDARD 0x0100
#define DB_DLGBORDER 0x0200
/* Our own: a 3-D border, light top-left and dark bottom-right (or the
   reverse with DB_DEPRESSED). */
#define DB_RAISED 0x0400
#define DB_DEPRESSED 0x0800

/* WinDrawBitmap */
#define DBM_NORMAL 0x0000
#define DBM_INVERT 0x0001
#define DBM_HALFTONE 0x0002
#define DBM_STRETCH 0x0004
#define DBM_IMAGEATTRS 0x0008

/* WinDrawPointer */
#define DP_NORMAL 0x0000
#define DP_HALFTONED 0x0001
#define DP_INVERTED 0x0002
#define DP_MINI 0x0004

/* The two masks share one bitmap, which is therefore twice as high as the picture: a 32 by 32 icon
   needs an hbmPointer of 32 by 64. hbmColor has the normal height and may be 0 for a black and
   white pointer. */
typedef struct _POINTERINFO {
    ULONG fPointer;  /* TRUE: pointer, FALSE: icon */
    LONG xHotspot;
    LONG yHotspot;
    HBITMAP hbmPointer;  /* monochrome AND mask (lower half) and XOR mask (upper half) */
    HBITMAP hbmColor;
    HBITMAP hbmMiniPointer;
    HBITMAP hbmMiniColor;
} POINTERINFO, *PPOINTERINFO;

/* C linkage keeps the function names the same for C and C++ callers. The block ends at
   OS2_END_DECLS, so new functions belong between the two. */
OS2_BEGIN_DECLS

/* Devices and presentation spaces. hab may be 0. */
HDC APIENTRY DevOpenDC(HAB hab, LONG lType, PCSZ pszToken, LONG lCount, PDEVOPENDATA pdopData,
                       HDC hdcComp);
HMODULE APIENTRY DevCloseDC(HDC hdc);
/* To draw into a bitmap, open an OD_MEMORY device, create a space on it with GPIA_ASSOC and select
   the bitmap with GpiSetBitmap. Take it down in reverse: deselect the bitmap, destroy the space,
   then close the device. */
HPS APIENTRY GpiCreatePS(HAB hab, HDC hdc, PSIZEL psizlSize, ULONG flOptions);
BOOL APIENTRY GpiDestroyPS(HPS hps);
BOOL APIENTRY GpiAssociate(HPS hps, HDC hdc);
HDC APIENTRY GpiQueryDevice(HPS hps);
BOOL APIENTRY GpiErase(HPS hps);
LONG APIENTRY GpiSavePS(HPS hps);
/* Takes the number returned by GpiSavePS, or a negative one counted back from the latest save, so
   -1 undoes the last. Going back to an older save also drops those made after it. */
BOOL APIENTRY GpiRestorePS(HPS hps, LONG lPSid);

/* Colours and mixes. */
BOOL APIENTRY GpiSetColor(HPS hps, LONG lColor);
LONG APIENTRY GpiQueryColor(HPS hps);
BOOL APIENTRY GpiSetBackColor(HPS hps, LONG lColor);
LONG APIENTRY GpiQueryBackColor(HPS hps);
BOOL APIENTRY GpiSetMix(HPS hps, LONG lMixMode);
LONG APIENTRY GpiQueryMix(HPS hps);
BOOL APIENTRY GpiSetBackMix(HPS hps, LONG lMixMode);
LONG APIENTRY GpiQueryBackMix(HPS hps);
BOOL APIENTRY GpiCreateLogColorTable(HPS hps, ULONG flOptions, LONG lFormat, LONG lStart,
                                     LONG lCount, PLONG alTable);
LONG APIENTRY GpiQueryColorData(HPS hps, LONG lCount, PLONG alArray);
LONG APIENTRY GpiQueryRGBColor(HPS hps, ULONG flOptions, LONG lColorIndex);
LONG APIENTRY GpiQueryColorIndex(HPS hps, ULONG flOptions, LONG lRgbColor);
/* flAttrMask picks the attributes to take from the bundle and flDefMask those to put back to their
   defaults. */
BOOL APIENTRY GpiSetAttrs(HPS hps, LONG lPrimType, ULONG flAttrMask, ULONG flDefMask,
                          PVOID ppbunAttrs);

/* Lines, boxes, arcs, pels. */
BOOL APIENTRY GpiMove(HPS hps, PPOINTL pptlPoint);
BOOL APIENTRY GpiSetCurrentPosition(HPS hps, PPOINTL pptlPoint);
BOOL APIENTRY GpiQueryCurrentPosition(HPS hps, PPOINTL pptlPoint);
/* Draws from the current position and leaves that position at the end point, so consecutive calls
   join up into a path. */
LONG APIENTRY GpiLine(HPS hps, PPOINTL pptlEndPoint);
LONG APIENTRY GpiPolyLine(HPS hps, LONG lCount, PPOINTL aptlPoints);
BOOL APIENTRY GpiSetLineType(HPS hps, LONG lLineType);
LONG APIENTRY GpiQueryLineType(HPS hps);
BOOL APIENTRY GpiSetLineWidth(HPS hps, FIXED fxLineWidth);
BOOL APIENTRY GpiSetLineWidthGeom(HPS hps, LONG lLineWidth);
/* The current position is one corner and pptlPoint the opposite one. Call GpiMove first, or the
   box starts wherever the last drawing ended. */
LONG APIENTRY GpiBox(HPS hps, LONG lControl, PPOINTL pptlPoint, LONG lHRound, LONG lVRound);
BOOL APIENTRY GpiSetArcParams(HPS hps, PARCPARAMS parcpArcParams);
/* The current position is the centre; the shape comes from GpiSetArcParams. */
LONG APIENTRY GpiFullArc(HPS hps, LONG lControl, FIXED fxMultiplier);
LONG APIENTRY GpiSetPel(HPS hps, PPOINTL pptlPoint);
LONG APIENTRY GpiQueryPel(HPS hps, PPOINTL pptlPoint);

/* Areas. */
BOOL APIENTRY GpiBeginArea(HPS hps, ULONG flOptions);
/* Fills the figures drawn since GpiBeginArea, closing open ones with a straight line. Each
   GpiBeginArea needs this call, because lines drawn before it count as part of the area's outline. */
LONG APIENTRY GpiEndArea(HPS hps);
BOOL APIENTRY GpiSetPattern(HPS hps, LONG lPatternSymbol);
LONG APIENTRY GpiQueryPattern(HPS hps);

/* Text and fonts. Texts are UTF-8; counts are bytes. */
LONG APIENTRY GpiCharStringAt(HPS hps, PPOINTL pptlPoint, LONG lCount, PCSZ pchString);
/* Starts at the current position and moves it past the text, so pieces in different colours can
   follow one another. As counts are bytes, a string cut at a fixed count may split a character: an
   accented letter often takes two. */
LONG APIENTRY GpiCharString(HPS hps, LONG lCount, PCSZ pchString);
BOOL APIENTRY GpiQueryTextBox(HPS hps, LONG lCount1, PCSZ pchString, LONG lCount2,
                              PPOINTL aptlPoints);
/* Just ties the font to the id lLcid; text changes after GpiSetCharSet selects that id. Before
   GpiDeleteSetId, select LCID_DEFAULT again, since an id in use cannot be deleted. */
LONG APIENTRY GpiCreateLogFont(HPS hps, PSTR8 pName, LONG lLcid, PFATTRS pfatAttrs);
BOOL APIENTRY GpiDeleteSetId(HPS hps, LONG lLcid);
BOOL APIENTRY GpiSetCharSet(HPS hps, LONG llcid);
LONG APIENTRY GpiQueryCharSet(HPS hps);
BOOL APIENTRY GpiSetCharBox(HPS hps, PSIZEF psizfxBox);
BOOL APIENTRY GpiQueryFontMetrics(HPS hps, LONG lMetricsLength, PFONTMETRICS pfmMetrics);
/* On entry plReqFonts holds the number of entries afmMetrics has room for, on return the number
   filled; the result is the number of fonts left over. Calling with 0 first thus gives the size to
   allocate. lMetricsLength is the size of one entry. */
LONG APIENTRY GpiQueryFonts(HPS hps, ULONG flOptions, PCSZ pszFacename, PLONG plReqFonts,
                            LONG lMetricsLength, PFONTMETRICS afmMetrics);
ULONG APIENTRY GpiQueryFaceString(HPS hps, PCSZ pszFamilyName, PFACENAMEDESC pfaceatrs,
                                  LONG lLength, PSZ pszCompoundFaceName);

/* Bitmaps. */
HBITMAP APIENTRY GpiCreateBitmap(HPS hps, PBITMAPINFOHEADER2 pbmpNew, ULONG flOptions,
                                 PBYTE pbInitData, PBITMAPINFO2 pbmiInfoTable);
BOOL APIENTRY GpiDeleteBitmap(HBITMAP hbm);
/* Returns the bitmap selected before. A bitmap can be selected into one memory device at a time,
   so pass NULLHANDLE to release it before selecting it elsewhere or deleting it. */
HBITMAP APIENTRY GpiSetBitmap(HPS hps, HBITMAP hbm);
BOOL APIENTRY GpiQueryBitmapInfoHeader(HBITMAP hbm, PBITMAPINFOHEADER2 pbmpData);
BOOL APIENTRY GpiQueryBitmapParameters(HBITMAP hbm, PBITMAPINFOHEADER pbmpData);
LONG APIENTRY GpiSetBitmapBits(HPS hps, LONG lScanStart, LONG lScans, PBYTE pbBuffer,
                               PBITMAPINFO2 pbmiInfoTable);
LONG APIENTRY GpiQueryBitmapBits(HPS hps, LONG lScanStart, LONG lScans, PBYTE pbBuffer,
                                 PBITMAPINFO2 pbmiInfoTable);
/* The points are the target's lower left and upper right corners, then the source's lower left.
   Three points copy at the same size, and a fourth, the source's upper right, makes the image
   stretch to fit. */
LONG APIENTRY GpiBitBlt(HPS hpsTarget, HPS hpsSource, LONG lCount, PPOINTL aptlPoints,
                        LONG lRop, ULONG flOptions);
/* Takes the source bitmap itself, so no memory device is needed for it. */
LONG APIENTRY GpiWCBitBlt(HPS hpsTarget, HBITMAP hbmSource, LONG lCount, PPOINTL aptlPoints,
                          LONG lRop, ULONG flOptions);

/* Regions (rectangle lists). */
HRGN APIENTRY GpiCreateRegion(HPS hps, LONG lCount, PRECTL arclRectangles);
BOOL APIENTRY GpiDestroyRegion(HPS hps, HRGN hrgn);
BOOL APIENTRY GpiSetRegion(HPS hps, HRGN hrgn, LONG lCount, PRECTL arclRectangles);
/* CRGN_DIFF keeps what is in hrgnSrc1 but not in hrgnSrc2, so the order of the sources matters
   there; CRGN_COPY uses hrgnSrc1 alone. */
LONG APIENTRY GpiCombineRegion(HPS hps, HRGN hrgnDest, HRGN hrgnSrc1, HRGN hrgnSrc2, LONG lMode);
LONG APIENTRY GpiQueryRegionBox(HPS hps, HRGN hrgn, PRECTL prclBound);
LONG APIENTRY GpiPtInRegion(HPS hps, HRGN hrgn, PPOINTL pptlPoint);
/* A region cannot be changed or destroyed while it is the clip region. Set another one or
   NULLHANDLE first; phrgnOld then hands back the earlier region, which the caller still has to
   destroy. */
LONG APIENTRY GpiSetClipRegion(HPS hps, HRGN hrgn, HRGN* phrgnOld);
LONG APIENTRY GpiIntersectClipRectangle(HPS hps, PRECTL prclRectangle);

/* Window drawing helpers. */
BOOL APIENTRY WinFillRect(HPS hps, PRECTL prcl, LONG lColor);
/* Inverting the same rectangle a second time restores it, so calls that show and hide a highlight
   have to be balanced. */
BOOL APIENTRY WinInvertRect(HPS hps, PRECTL prcl);
/* With DT_WORDBREAK the result tells how much of the text fitted on the line. A caller draws a
   paragraph by moving on by that amount and lowering the rectangle until nothing is left.
   DT_TEXTATTRS uses the colours of the presentation space and ignores clrFore and clrBack. */
LONG APIENTRY WinDrawText(HPS hps, LONG cchText, PCSZ lpchText, PRECTL prcl, LONG clrFore,
                          LONG clrBack, ULONG flCmd);
BOOL APIENTRY WinDrawBorder(HPS hps, PRECTL prcl, LONG cx, LONG cy, LONG clrFore, LONG clrBack,
                            ULONG flCmd);
BOOL APIENTRY WinDrawBitmap(HPS hpsDst, HBITMAP hbm, PRECTL pwrcSrc, PPOINTL pptlDst,
                            LONG clrFore, LONG clrBack, ULONG fl);
BOOL APIENTRY WinDrawPointer(HPS hps, LONG x, LONG y, HPOINTER hptr, ULONG fs);

/* Pointers and icons (SPTR_* ids are the window manager's). */
HPOINTER APIENTRY WinQuerySysPointer(HWND hwndDesktop, LONG lIdentifier, BOOL fCopy);
HPOINTER APIENTRY WinCreatePointer(HWND hwndDesktop, HBITMAP hbmPointer, BOOL fPointer,
                                   LONG xHotspot, LONG yHotspot);
HPOINTER APIENTRY WinCreatePointerIndirect(HWND hwndDesktop, PPOINTERINFO pptri);
/* Meant for pointers the program created or had copied with fCopy TRUE. A system pointer obtained
   without a copy is shared and must be left alone. */
BOOL APIENTRY WinDestroyPointer(HPOINTER hptr);
BOOL APIENTRY WinQueryPointerInfo(HPOINTER hptr, PPOINTERINFO pPointerInfo);

OS2_END_DECLS

#endif
