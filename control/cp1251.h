// Conversion of the crate library's Windows-1251 text to UTF-8.
#pragma once

#include <string>
#include <string_view>

std::string Cp1251ToUtf8(std::string_view Text);
