// The codes of mouse input: a button's event in a mouse call, and the action a mouse call
// reports back to the host.
#pragma once

#include <cstdint>

enum ButtonEvent : int16_t {
    BUTTON_NONE = 0, // no change of this button: a move
    BUTTON_DOWN = 1,
    BUTTON_UP = 2,
    BUTTON_DOUBLE = 3, // double click
};

enum MouseAction : int {
    MOUSE_ACTION_NONE = 0,
    MOUSE_ACTION_OVER_LINK = 1,
    MOUSE_ACTION_LEFT_LINK = 2,
    MOUSE_ACTION_LINK_TARGET = 3,
    // 4 is never reported
    MOUSE_ACTION_NOTE_TEXT = 5,
    MOUSE_ACTION_STARTED = 6,
    MOUSE_ACTION_SELECTED_ONE = 7,
    MOUSE_ACTION_SELECTED_MANY = 8,
    MOUSE_ACTION_OUTSIDE_SELECTION = 9,
    MOUSE_ACTION_INSIDE_SELECTION = 10,
    MOUSE_ACTION_ON_GRIP = 11,
    MOUSE_ACTION_MOVE_STARTED = 12,
    MOUSE_ACTION_CHANGED = 13,
    MOUSE_ACTION_EDIT_REQUEST = 14,
};
