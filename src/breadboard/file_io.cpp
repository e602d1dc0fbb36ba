/*
 * Turns an errno value into the sentence shown to the user: a switch groups the codes by cause,
 * and Substitute puts the path into the chosen text.
 */
#include "breadboard/file_io.h"

#include <cerrno>
#include <string_view>

namespace velmora {

namespace {

// Only text is scanned, so a "%1" inside the path itself is copied literally and never expanded
// again.
std::string Substitute(std::string_view text, const std::string& path) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The length test comes first, so a '%' that ends the text is copied as it is.
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '1') {
            out += path;
            // Steps onto the '1'; the loop's own increment then passes it.
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::string OpenErrorMessage(int error, const std::string& path) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:
            return Substitute(
                "%1\nCannot find this file.\nPlease verify that the correct path and file name are "
                "given.",
                path);
        case EACCES:
        case EPERM:
        case EBUSY:
        case ETXTBSY:
        case EAGAIN:
            return Substitute("Unable to read from %1, it is opened by someone else.", path);
        default:
            return Substitute("An unexpected error occurred while reading %1.", path);
    }
}

std::string SaveErrorMessage(int error, const std::string& path) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            // Names no path, so Substitute is not needed.
            return "Destination disk drive is full.";
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY:
        case EBUSY:
            return Substitute("Unable to write to %1, it is read-only or opened by someone else.",
                              path);
        // EAGAIN lands here, though reading treats it as a file in use.
        default:
            return Substitute("An unexpected error occurred while writing %1.", path);
    }
}

}  // namespace velmora
