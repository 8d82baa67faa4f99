// Keyboard state as the engine asks for it. There is no keyboard here: the host (or a test)
// reports which keys are down with SetKeyState, and GetKeyState answers from that.
#pragma once

#include "vellmark/WinTypes.h"

#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_F1 0x70
#define VK_F12 0x7B
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5

// High bit (the value is negative) while the key is down; low bit toggles with every press.
// VK_SHIFT, VK_CONTROL and VK_MENU are down while either of their left or right keys is.
// Codes outside 0 to 255 answer 0.
SHORT GetKeyState(int nVirtKey);
// High bit while the key is down; no toggle and no "pressed since" bit.
SHORT GetAsyncKeyState(int vKey);

// Host and test side: reports a key going down or up. Codes outside 0 to 255 are ignored.
void SetKeyState(int vk, bool down);
// Every key up and untoggled.
void ResetKeyStates();
