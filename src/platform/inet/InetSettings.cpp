#include "platform/inet/InetSettings.h"

#include <cstdlib>

namespace {

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// Whole seconds from 1 to the maximum; anything else leaves the default.
uint32_t ParseSeconds(const std::string& text, uint32_t fallback) {
    if (text.empty() || text.size() > 6)
        return fallback;
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return fallback;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    if (value == 0 || value > InetSettings::kMaxTimeoutSeconds)
        return fallback;
    return value;
}

} // namespace

uint64_t InetSettings::TransferLimitMs(uint64_t bytes) const {
    // Far above any body taken, low enough that the milliseconds cannot overflow.
    const uint64_t counted = bytes < (uint64_t{1} << 48) ? bytes : (uint64_t{1} << 48);
    const uint64_t sized = counted / kSlowestBytesPerSecond;
    return (uint64_t{timeoutSeconds} + sized) * 1000;
}

uint32_t InetSettings::StallSeconds() const {
    return timeoutSeconds < kLongestStallSeconds ? timeoutSeconds : kLongestStallSeconds;
}

InetSettings ReadInetSettings() {
    InetSettings settings;
    settings.timeoutSeconds =
        ParseSeconds(Variable("VELLMARK_HTTP_TIMEOUT"), InetSettings::kDefaultTimeoutSeconds);
    // The order the curl tool uses: its own variable first, then OpenSSL's.
    settings.caBundle = Variable("CURL_CA_BUNDLE");
    if (settings.caBundle.empty())
        settings.caBundle = Variable("SSL_CERT_FILE");
    settings.caFolder = Variable("SSL_CERT_DIR");
    return settings;
}
