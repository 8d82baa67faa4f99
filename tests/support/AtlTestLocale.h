// Switches the process to a German locale (decimal comma) for the locale-independence tests.
// When the system does not have it installed, it is compiled once into a temporary folder with
// localedef and found through LOCPATH; when that is not possible either, the caller skips.
#pragma once

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// Restores the locale that was in effect when it was made.
class ScopedGermanLocale {
public:
    ScopedGermanLocale() {
        const char* saved = std::setlocale(LC_ALL, nullptr);
        m_saved = saved == nullptr ? "C" : saved;
        m_active = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr || CompileAndUse();
        if (m_active) {
            // The locale must really write a decimal comma, or the test would prove nothing.
            char probe[16];
            std::snprintf(probe, sizeof probe, "%.1f", 1.5);
            m_active = std::string(probe) == "1,5";
        }
    }
    ~ScopedGermanLocale() { std::setlocale(LC_ALL, m_saved.c_str()); }
    ScopedGermanLocale(const ScopedGermanLocale&) = delete;
    ScopedGermanLocale& operator=(const ScopedGermanLocale&) = delete;

    bool active() const { return m_active; }

private:
    // The compiled locale, removed when the test program ends.
    struct Folder {
        std::string path;
        ~Folder() {
            std::error_code ec;
            if (!path.empty())
                std::filesystem::remove_all(path, ec);
        }
    };

    static bool CompileAndUse() {
        static const Folder folder{Compile()};
        if (folder.path.empty())
            return false;
        setenv("LOCPATH", folder.path.c_str(), 1);
        return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }

    static std::string Compile() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/vellmark-locale-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            return std::string();
        const std::string command =
            "localedef -i de_DE -f UTF-8 '" + pattern + "/de_DE.UTF-8' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) {
            std::error_code ec;
            std::filesystem::remove_all(pattern, ec);
            return std::string();
        }
        return pattern;
    }

    std::string m_saved;
    bool m_active = false;
};
