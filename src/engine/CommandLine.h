// The tokens of a command line of the command interpreter: fields split at ":" and ";", a run of
// separators counting as one. Arguments are taken one after another; taking one past the end
// answers false and never reads beyond the text.
#pragma once

#include "vellmark/WinTypes.h"

#include <cstddef>
#include <string_view>
#include <vector>

class CommandLine {
public:
    explicit CommandLine(std::u16string_view text);

    bool Empty() const { return m_Tokens.empty(); }
    // The command number: the first token as a whole number.
    LONG Number() const;
    // Tokens after the command number not yet taken.
    size_t Remaining() const { return m_Tokens.size() > m_Next ? m_Tokens.size() - m_Next : 0; }

    // A whole number: optional blanks, an optional sign, digits up to the first other character;
    // no digits read as 0 and a number beyond 32 bits is held at its end.
    bool Int(LONG& value);
    // A decimal real number; false as well for one that is not finite.
    bool Real(double& value);
    // The token as it stands.
    bool Text(std::u16string_view& value);
    // An optional whole number: the default when the line ends first.
    LONG IntOr(LONG fallback);

    static LONG ParseInt(std::u16string_view token);
    static bool ParseReal(std::u16string_view token, double& value);

private:
    std::vector<std::u16string_view> m_Tokens;
    size_t m_Next = 1;
};
