#include "platform/sys/KeyState.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace {

constexpr int kKeyCount = 256;
constexpr uint8_t kDown = 0x80;
constexpr uint8_t kToggled = 0x01;

// Read from the engine's thread and written by the host's input thread: atomics keep both sound.
std::array<std::atomic<uint8_t>, kKeyCount> g_keys{};

struct SidedKey {
    int generic;
    int left;
    int right;
};
constexpr SidedKey kSidedKeys[] = {
    {VK_SHIFT, VK_LSHIFT, VK_RSHIFT},
    {VK_CONTROL, VK_LCONTROL, VK_RCONTROL},
    {VK_MENU, VK_LMENU, VK_RMENU},
};

bool InRange(int vk) {
    return vk >= 0 && vk < kKeyCount;
}

uint8_t Flags(int vk) {
    return g_keys[static_cast<size_t>(vk)].load(std::memory_order_relaxed);
}

bool IsDown(int vk) {
    if ((Flags(vk) & kDown) != 0)
        return true;
    for (const SidedKey& k : kSidedKeys)
        if (k.generic == vk)
            return (Flags(k.left) & kDown) != 0 || (Flags(k.right) & kDown) != 0;
    return false;
}

SHORT Answer(bool down, bool toggled) {
    uint16_t bits = static_cast<uint16_t>((down ? 0x8000u : 0u) | (toggled ? 1u : 0u));
    return static_cast<SHORT>(bits);
}

} // namespace

SHORT GetKeyState(int nVirtKey) {
    if (!InRange(nVirtKey))
        return 0;
    return Answer(IsDown(nVirtKey), (Flags(nVirtKey) & kToggled) != 0);
}

SHORT GetAsyncKeyState(int vKey) {
    if (!InRange(vKey))
        return 0;
    return Answer(IsDown(vKey), false);
}

void SetKeyState(int vk, bool down) {
    if (!InRange(vk))
        return;
    std::atomic<uint8_t>& key = g_keys[static_cast<size_t>(vk)];
    uint8_t old = key.load(std::memory_order_relaxed);
    uint8_t next;
    do {
        bool pressed = down && (old & kDown) == 0;
        next = static_cast<uint8_t>((down ? kDown : 0) |
                                    ((old & kToggled) ^ (pressed ? kToggled : 0)));
    } while (!key.compare_exchange_weak(old, next, std::memory_order_relaxed));
}

void ResetKeyStates() {
    for (std::atomic<uint8_t>& key : g_keys)
        key.store(0, std::memory_order_relaxed);
}
