#pragma once

#include <string_view>

// A file download is written beside its final name, under that name plus this suffix, and renamed
// over the final name only once its digest matched. The list maker refuses names that end with it,
// and the file check removes such files that a killed run left behind.
inline constexpr std::string_view kTemporaryDownloadSuffix = ".rvpart";
