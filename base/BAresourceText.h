// The user interface's resource strings, for the layers below it that name what they show (window
// level and LUT names): the user-interface layer installs the lookup with its resource libraries, so
// that those layers need no user-interface header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The string resource `id` as written; empty for an unknown id.
using BAresourceTextFn = std::string (*)(int32_t id);
// A string template filled printf-style from text arguments.
using BAresourceFormatFn = std::string (*)(const std::string& tmpl, const std::vector<std::string>& args);

// Installed once, before any other thread looks a string up.
void BAsetResourceStrings(BAresourceTextFn text, BAresourceFormatFn format);
// Empty without a lookup installed (no resource library can be loaded then).
std::string BAresourceText(int32_t id);
// The template as written without a lookup installed.
std::string BAresourceFormat(const std::string& tmpl, const std::vector<std::string>& args);
