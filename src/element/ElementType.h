// The numbers stored in an element's Type, SubType and Alternative. They are written as numbers
// to every markup format, so the values never change; unknown values are kept as read.
#pragma once

#include <cstdint>

enum ElementType : int16_t {
    ELEMENT_FREEHAND = 1,
    ELEMENT_POLYLINE = 2,
    ELEMENT_SHAPE = 3,
    ELEMENT_LINE = 4,
    ELEMENT_TEXT = 5,
    ELEMENT_NOTE = 6,
    ELEMENT_PICTURE = 7,
    ELEMENT_SELECTION_FRAME = 10, // device coordinates; never stored
    ELEMENT_MARKER = 12,
    ELEMENT_CHECKMARK = 13,
    ELEMENT_RING = 15,   // read from the "R360" dialect only; not drawn
    ELEMENT_FRAME = 100, // converted from old records
};

enum PolylineSubType : int16_t {
    POLYLINE_DRAGGED = 0,
    POLYLINE_CLICKED = 1,
    POLYLINE_CURVE = 2, // smoothed curve, odd point count
    POLYLINE_AREA = 3,
    POLYLINE_LENGTH = 4,
};

// Alternative of polylines: how the path is closed and filled.
enum PolylineFill : int16_t {
    POLYLINE_FILL_OPEN = 0,
    POLYLINE_FILL_CLOSED = 1,
    POLYLINE_FILL_SOLID = 2,
    POLYLINE_FILL_COLOR_OUTLINE = 3,
    POLYLINE_FILL_HATCH = 4,
    POLYLINE_FILL_ONLY = 5,
};

enum ShapeSubType : int16_t {
    SHAPE_RECTANGLE = 0,
    SHAPE_ROUNDED_RECTANGLE = 1,
    SHAPE_ELLIPSE = 2,
    SHAPE_REVISION_CLOUD = 3,
    SHAPE_CLOUD = 4,
};

enum LineSubType : int16_t {
    LINE_ARROW = 0,
    LINE_DIMENSION_ALIGNED = 1,
    LINE_DIMENSION_HORIZONTAL = 2,
    LINE_DIMENSION_VERTICAL = 3,
};

// Alternative of LINE_ARROW.
enum LineEnds : int16_t {
    LINE_ARROW_OPEN_START = 0,
    LINE_ARROW_FILLED_START = 1,
    LINE_ARROW_OPEN_BOTH = 2,
    LINE_ARROW_FILLED_BOTH = 3,
};

// Alternative of the dimension lines.
enum DimensionEnds : int16_t {
    DIMENSION_END_TICK = 0,
    DIMENSION_END_DOT = 1,
    DIMENSION_END_OPEN_ARROW = 2,
    DIMENSION_END_FILLED_ARROW = 3,
};

enum TextSubType : int16_t {
    TEXT_BOX = 0,
    TEXT_CALLOUT = 1,
    TEXT_NOTE = 2,
};

// Alternative of texts.
enum TextFrame : int16_t {
    TEXT_FRAME_NONE = 0,
    TEXT_FRAME_RECTANGLE = 1,
    TEXT_FRAME_ROUNDED = 2,
    TEXT_FRAME_REVISION_CLOUD = 3,
    TEXT_FRAME_RECTANGLE_FILLED = 4,
    TEXT_FRAME_ROUNDED_FILLED = 5,
    TEXT_FRAME_REVISION_CLOUD_FILLED = 6,
    TEXT_FRAME_ELLIPSE = 7,
    TEXT_FRAME_ELLIPSE_FILLED = 8,
    TEXT_FRAME_CLOUD = 9,
    TEXT_FRAME_CLOUD_FILLED = 10,
};

enum PictureSubType : int16_t {
    PICTURE_METAFILE = 0, // enhanced-metafile bits
    PICTURE_DIB = 1,      // packed DIB
    PICTURE_SYMBOL = 2,
    PICTURE_STAMP = 3,
};

enum CheckMarkSubType : int16_t {
    CHECKMARK_TICK = 0,
    CHECKMARK_CROSS = 1,
};

// Alternative of markers.
enum MarkerFigure : int16_t {
    MARKER_CIRCLE = 0,
    MARKER_SQUARE = 1,
    MARKER_DIAMOND = 2,
    MARKER_TRIANGLE = 3,
    MARKER_STAR = 4,
    MARKER_PLUS = 5,
    MARKER_CHECK = 6,
    MARKER_CROSS = 7,
};
