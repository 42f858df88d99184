#pragma once
// Widget path names.

#include <string>
#include <string_view>

namespace tk {

/// The path of child `name` of the widget `parent` ("." is the root window).
inline std::string child(std::string_view parent, std::string_view name) {
    std::string out(parent);
    if (out != ".") out += '.';
    out += name;
    return out;
}

}  // namespace tk
