#pragma once

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

// Reading the PDF documents back with poppler-utils (pdftotext, pdfinfo, pdfimages).

namespace vk6 {

inline constexpr const char* kNoPdfTools = "pdftotext, pdfinfo and pdfimages (poppler-utils) are "
                                           "not installed; scripts/deps installs them";

inline bool HavePdfTools()
{
    return std::system("{ command -v pdftotext && command -v pdfinfo && command -v pdfimages; } "
                       ">/dev/null 2>&1") == 0;
}

// What a shell command prints on its standard output.
inline std::string Output(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

inline std::string Quoted(const std::string& path)
{
    std::string q = "'";
    for (char c : path)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The text of the whole document, or of page `page` (from 1), in UTF-8.
inline std::string PdfText(const std::string& path, int page = 0)
{
    std::string range;
    if (page > 0)
        range = " -f " + std::to_string(page) + " -l " + std::to_string(page);
    return Output("pdftotext -enc UTF-8" + range + " " + Quoted(path) + " - 2>/dev/null");
}

// A field of pdfinfo ("Pages", "Page size"), without its name; empty when missing.
inline std::string PdfInfo(const std::string& path, const std::string& field)
{
    const std::string info = Output("pdfinfo " + Quoted(path) + " 2>/dev/null");
    std::smatch m;
    if (std::regex_search(info, m, std::regex("(^|\n)" + field + ":\\s*([^\n]*)")))
        return m[2];
    return {};
}

inline int PdfPages(const std::string& path)
{
    const std::string pages = PdfInfo(path, "Pages");
    return pages.empty() ? 0 : std::atoi(pages.c_str());
}

// Where a document has one image: its size in pixels and the resolution it is shown at on the
// page, in pixels an inch across and down (as pdfimages rounds them).
struct PdfImage {
    int width = 0, height = 0, xPpi = 0, yPpi = 0;
    int count = 0; // images in the document
};

inline PdfImage PdfImages(const std::string& path)
{
    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
    const std::string list = Output("pdfimages -list " + Quoted(path) + " 2>/dev/null");
    static const std::regex row(
        "\\n\\s*\\d+\\s+\\d+\\s+\\w+\\s+(\\d+)\\s+(\\d+)(?:\\s+\\S+){6}\\s+\\d+"
        "\\s+(\\d+)\\s+(\\d+)");
    PdfImage image;
    for (auto it = std::sregex_iterator(list.begin(), list.end(), row);
         it != std::sregex_iterator(); ++it, ++image.count) {
        image.width = std::stoi((*it)[1]);
        image.height = std::stoi((*it)[2]);
        image.xPpi = std::stoi((*it)[3]);
        image.yPpi = std::stoi((*it)[4]);
    }
    return image;
}

} // namespace vk6
