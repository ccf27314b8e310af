#pragma once

// Distribution codes as the tests write and compare them.

#include <string>
#include <string_view>

#include "model/distribution.h"

namespace zw::test {

// The code's characters up to its empty slots.
inline std::string CodeString(const DistributionCode& code)
{
    std::string s;
    for (char c : code)
        if (c != '\0')
            s += c;
    return s;
}

// `text` compiled into a code that held something else before.
inline DistributionCode Compile(const Model& m, std::string_view text)
{
    DistributionCode code;
    code.fill('x');   // compiling must clear it
    DistributionTextToCode(m, code, text);
    return code;
}

} // namespace zw::test
