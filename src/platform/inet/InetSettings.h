// How long http and https transfers may take, how much they may bring, and which certificate
// authorities they trust. The settings come from the environment, read again for every request,
// so a host can change them between loads and saves.
//
// VELLMARK_HTTP_TIMEOUT  seconds a transfer may take beyond the time its size needs at the
//                        slowest rate allowed (default 60). It also bounds how long connecting
//                        and a stall below the low-speed floor may last.
// CURL_CA_BUNDLE         a file of PEM certificates trusted instead of the system bundle;
// SSL_CERT_FILE          the same, used when CURL_CA_BUNDLE is not set;
// SSL_CERT_DIR           a folder of hashed certificates trusted besides the bundle.
#pragma once

#include <cstdint>
#include <string>

// A markup file brought from an address is held in memory whole, twice during a save (the
// merge reads the stored markup back): anything larger than this is refused. A page's markup
// with its pictures stays far below it.
constexpr uint64_t kMaxInetBody = uint64_t{128} << 20;

struct InetSettings {
    static constexpr uint32_t kDefaultTimeoutSeconds = 60;
    static constexpr uint32_t kMaxTimeoutSeconds = 24 * 60 * 60;
    // Each this many bytes of the body (announced or sent) add one second to the limit.
    static constexpr uint64_t kSlowestBytesPerSecond = 64 * 1024;
    // A transfer slower than this for the stall time is cut off, whatever its size.
    static constexpr uint32_t kLowSpeedBytesPerSecond = 1024;
    static constexpr uint32_t kLongestStallSeconds = 30;

    uint32_t timeoutSeconds = kDefaultTimeoutSeconds;
    std::string caBundle; // empty: libcurl's own bundle
    std::string caFolder; // empty: none besides the bundle

    // The time a transfer of `bytes` may take in all, in milliseconds.
    uint64_t TransferLimitMs(uint64_t bytes) const;
    // Connecting, and a stall below the low-speed floor, end within this many seconds.
    uint32_t StallSeconds() const;
};

InetSettings ReadInetSettings();
